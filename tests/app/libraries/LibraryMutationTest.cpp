// Every template reader takes damaged files: bytes changed, cut off or
// inserted give a clear error or a library that writes and reads back alike,
// never a crash or an allocation the data does not hold.

#include "libraries/ChordDescription.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/SymbolDescription.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"
#include "LibraryFiles.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/items/Text.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>

namespace LibraryMutationTestCases {

namespace {

// Feeds damaged copies of small valid library files to their readers and accepts two outcomes: the
// program's own Exception, or an object whose written bytes read and write back unchanged.
// Readers() builds the valid bytes and pairs them with a read-and-write function from ReadWriteOf.
// The test first checks the undamaged bytes, then loops over copies made by Damaged(). One random
// generator runs through all readers, so adding or reordering a reader changes the damage given to
// those after it.
struct TReader {
    const char* Name;
    std::vector<uint8_t> Valid;
    // Reads the bytes into a new object and returns what it writes.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> ReadWrite;
};

template <class T> std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> ReadWriteOf()
{
    // The object is made anew on each call, so nothing left by a failed read reaches the next
    // round. Exceptions from reading pass through to the test, which sorts them.
    return [](const std::vector<uint8_t>& Bytes) {
        T object;
        TMemoryStream stream(Bytes);
        object.ReadFromStream(stream);
        return LibTest::Written([&](TStream& s) { object.WriteToStream(s); });
    };
}

std::vector<TReader> Readers()
{
    std::vector<TReader> readers;
    {
        TCvTransports t;
        t.Add()->Name = "Clarinet";
        t.Get(0)->Entries() = {Transport::MakeEntry(-2), Transport::MakeEntry(12)};
        t.Add()->Name = "Horn";
        readers.push_back({"transpositions", LibTest::Written([&](TStream& s) { t.WriteToStream(s); }),
                           ReadWriteOf<TCvTransports>()});
    }
    {
        TCvInstruments t;
        t.Add()->Name = "Piano";
        t.Get(0)->SetStaffCount(2);
        const TCvTransportEntry e = Transport::MakeEntry(-7);
        t.Add()->SetTransposition(1, &e);
        readers.push_back(
            {"instruments", LibTest::Written([&](TStream& s) { t.WriteToStream(s); }), ReadWriteOf<TCvInstruments>()});
    }
    {
        TCvTones t;
        t.Add()->MajorName = "Own";
        t.Get(0)->SetEntry(1, ToneEntry::Make(1, 6, 4));
        t.Add()->MinorName = "minor";
        readers.push_back(
            {"key signatures", LibTest::Written([&](TStream& s) { t.WriteToStream(s); }), ReadWriteOf<TCvTones>()});
    }
    {
        TCvGuitarDescription g;
        g.Name = "Guitar";
        for (int f = 0; f < 2; ++f) {
            Guitars::TCvFrame* frame = g.AddFrame();
            frame->SetFretRowCount(4);
            frame->ChordCode() = {3, 1, 0x00, 0x12, 0x20, 0x04};
            frame->SetStringMark(2, 0x020140);
        }
        const TCvTransportEntry e = Transport::MakeEntry(12);
        g.SetTransposition(1, &e);
        readers.push_back(
            {"guitar", LibTest::Written([&](TStream& s) { g.WriteToStream(s); }), ReadWriteOf<TCvGuitarDescription>()});
    }
    {
        TCvChordDescription c;
        c.Tokens.resize(2);
        c.Tokens[0].Text = "m";
        c.Tokens[1].Text = "7";
        c.Description = "d";
        for (int i = 0; i < 2; ++i) CvEditor::CreateItem(ikNote, &c)->PutU8(NoteBlock::Pitch, 0x40);
        readers.push_back(
            {"chord", LibTest::Written([&](TStream& s) { c.WriteToStream(s); }), ReadWriteOf<TCvChordDescription>()});
        // The older layout of notes and marks.
        LibTest::TBytes old;
        // The count 2 is met by two records, each led by its length byte 2. The first carries one
        // further entry, the second none, so both a filled and an empty inner list stand in the
        // bytes.
        old.Header(51, "", 700, 5).Str("maj").Str("").U16(2);
        old.U8(2).U8s({25, 4}).U16(1).U8(1).U8('i');
        old.U8(2).U8s({22, 5}).U16(0);
        old.Str("g").U8(1);
        readers.push_back({"old chord", old.Data, ReadWriteOf<TCvChordDescription>()});
    }
    {
        TCvSymbolDescription s;
        s.Name = "Sym";
        static_cast<TCvText*>(CvEditor::CreateItem(ikText, &s))->Lines() = {"a", "b"};
        CvEditor::CreateItem(ikRectangle, &s);
        CvEditor::CreateItem(ikSegment, &s);
        readers.push_back({"symbol", LibTest::Written([&](TStream& st) { s.WriteToStream(st); }),
                           ReadWriteOf<TCvSymbolDescription>()});
        LibTest::TBytes old;
        // The count 3 covers a text (61), a picture (62) and a line (63), led by their record
        // lengths 16, 12 and 20. The picture's length field of 4 matches the four bytes after it,
        // which gives the damage a data length to falsify.
        old.Header(200, "", 800, 5).Str("o").Str("g").I32(1).I32(1).U16(3);
        old.U8(16).U8s({61, 0, 3, 0, 4, 0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0}).Str("Arial").U16(1).Str("t");
        old.U8(12).U8s({62, 0, 1, 0, 1, 0, 4, 0, 4, 0, 0, 0}).U16(1).U16(256).I32(4).U8s({1, 2, 3, 4});
        old.U8(20).U8s({63, 0, 1, 0, 1, 0, 9, 0, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        readers.push_back({"old symbol", old.Data, ReadWriteOf<TCvSymbolDescription>()});
    }
    return readers;
}

// One damage of the bytes: a changed byte, a count or length at its extreme,
// the end cut off, or bytes put in.
std::vector<uint8_t> Damaged(std::vector<uint8_t> Bytes, std::mt19937& Random)
{
    // Yields an index from 0 to N - 1. Zero is handled apart because N - 1 would wrap round to the
    // largest size_t.
    auto pick = [&](size_t N) { return N ? std::uniform_int_distribution<size_t>(0, N - 1)(Random) : size_t{0}; };
    const int damages = 1 + static_cast<int>(pick(3));
    // Cutting at index 0 leaves no bytes, and the next damage would then index into an empty
    // vector; the check for empty ends the loop first.
    for (int d = 0; d < damages && !Bytes.empty(); ++d) {
        const size_t at = pick(Bytes.size());
        switch (pick(5)) {
        case 0: Bytes[at] = static_cast<uint8_t>(Random()); break;
        // Two 0xFF bytes read as 65535 in an unsigned 16-bit field or -1 in a signed one. The min
        // keeps the last byte from being overrun: there only one byte is set.
        case 1:
            for (size_t k = at; k < std::min(Bytes.size(), at + 2); ++k) Bytes[k] = 0xFF;
            break;
        // Bytes 00 00 00 80 make 0x80000000 with the low byte first, the most negative signed
        // 32-bit value. With fewer than four bytes left only the zeros are written.
        case 2:
            for (size_t k = at; k < std::min(Bytes.size(), at + 4); ++k) Bytes[k] = k == at + 3 ? 0x80 : 0;
            break;
        // The index is below the size, so this drops at least one byte.
        case 3: Bytes.resize(at); break;
        // Inserting before the chosen index moves the later bytes by one, so the fields behind it
        // are read out of step.
        default: Bytes.insert(Bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(Random())); break;
        }
    }
    return Bytes;
}

TEST(LibraryMutation, DamagedFilesReadSafelyAndWriteBackStably)
{
    // The constant seed repeats the same damage on each run with the same standard library; the
    // distribution's results may differ between library implementations.
    std::mt19937 random(66);
    const int rounds = CvTest::Rounds(250);
    for (const TReader& reader : Readers()) {
        SCOPED_TRACE(reader.Name);
        // The undamaged file writes back byte for byte (an older layout as today's).
        const std::vector<uint8_t> today = reader.ReadWrite(reader.Valid);
        // The first byte tells the layout. An older file is written in today's layout, so its
        // output cannot equal its input; instead that output must reproduce itself.
        if (reader.Valid[0] == Template::OldChordMarker || reader.Valid[0] == Template::OldSymbolMarker)
            ASSERT_EQ(reader.ReadWrite(today), today);
        else
            ASSERT_EQ(today, reader.Valid);
        int refused = 0, taken = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::vector<uint8_t> bytes = Damaged(reader.Valid, random);
            std::vector<uint8_t> written;
            try {
                written = reader.ReadWrite(bytes);
            } catch (const Exception&) {
                ++refused; // a clear error of our own
                continue;
            } catch (const std::exception& e) {
                // A standard exception such as std::bad_alloc or std::length_error is not an
                // accepted refusal. FAIL returns from the test, so the remaining readers are not
                // run.
                FAIL() << "round " << round << ": " << e.what();
            }
            // The second reading stands outside the try, so an Exception there fails the test
            // instead of counting as a refusal.
            ++taken;
            // What was taken from a damaged file is whole: it writes and reads back alike.
            EXPECT_EQ(reader.ReadWrite(written), written) << "round " << round;
        }
        // Without one accepted file the comparison above would never have run, and the rounds
        // would show nothing about writing back.
        EXPECT_GT(taken, 0);
        (void)refused;
    }
}

} // namespace

} // namespace LibraryMutationTestCases
