// The three list-shaped libraries (transpositions, instruments, key
// signatures) and the file scheme they share: header, records that carry
// their length, field counts, saving through a temporary file.

#include "LibraryFiles.h"
#include "libraries/Instruments.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace LibraryFilesTestCases {

namespace {

using LibTest::TBytes;
namespace fs = std::filesystem;

// A record: i32 length of what follows, u16 field count, the fields.
std::vector<uint8_t> Record(int Fields, const TBytes& Body, int Padding = 0)
{
    TBytes r;
    // The length counts the two bytes of the field count, the fields and the padding, but not its
    // own four bytes. The text "None" with no entries is 2 + 4 + 2 = 8 bytes, so its length is 10
    // and the whole record takes 14 bytes.
    r.I32(static_cast<int32_t>(2 + Body.Data.size()) + Padding).U16(Fields).Append(Body.Data);
    // Filler that belongs to no field. A reader that does not skip to the stored end would take it
    // for the next record.
    for (int i = 0; i < Padding; ++i) r.U8(0xEE);
    return r.Data;
}

// The name, the number of entries, then four bytes for each entry with the offset in the last two.
// The mask turns -2 into 0xFFFE, stored as FE FF.
TBytes ClarinetFields() { return TBytes().Str("Clarinet in Bb").U16(1).U8s({255, 0}).U16(-2 & 0xFFFF); }
TBytes OctaveFields() { return TBytes().Str("Octave").U16(2).U8s({255, 0}).U16(12).U8s({255, 0}).U16(5); }

TBytes TransportFile(int RecordCount)
{
    // The record count is given apart from the records, so a test can announce more than it
    // appends.
    return TBytes().Header(250, "Corvantide Transport file", 1024, 1).U16(RecordCount);
}

// Writing is compared with bytes built by hand, and reading starts from those same bytes. A
// mistake made alike in writer and reader would therefore still show.
TEST(LibraryFiles, TranspositionsWriteTheirBytesAndReadThemBack)
{
    TCvTransports library;
    TCvTransportDescription* clarinet = library.Add();
    clarinet->Name = "Clarinet in Bb";
    clarinet->Entries() = {Transport::MakeEntry(-2)};
    TCvTransportDescription* octave = library.Add();
    octave->Name = "Octave";
    octave->Entries() = {Transport::MakeEntry(12), Transport::MakeEntry(5)};
    // A description without entries is valid: it is written with count 0 and must be read back as
    // such.
    library.Add()->Name = "None";

    const std::vector<uint8_t> expected = TransportFile(3)
                                              .Append(Record(2, ClarinetFields()))
                                              .Append(Record(2, OctaveFields()))
                                              .Append(Record(2, TBytes().Str("None").U16(0)))
                                              .Data;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { library.WriteToStream(s); }), expected);

    TCvTransports read;
    TMemoryStream stream(expected);
    read.ReadFromStream(stream);
    EXPECT_EQ(read.FileVersion, 1024);
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Get(0)->Name, "Clarinet in Bb");
    EXPECT_EQ(read.Get(1)->Entries(), octave->Entries());
    EXPECT_EQ(read.Get(2)->EntryCount(), 0);
    // The shift is the sum of the entries, 12 + 5.
    EXPECT_EQ(Transport::Shift(read.Get(1)->Entries()), 17);
}

// The six fields are the 16-byte block with its length in front, three texts, the clefs and the
// transposition. The two instruments differ so that each field is seen both filled and at its
// default or empty.
TEST(LibraryFiles, InstrumentsWriteTheirBytesAndReadThemBack)
{
    TCvInstruments library;
    TCvInstrumentDescription* piano = library.Add();
    piano->Name = "Piano";
    piano->Abbreviation = "Pno.";
    piano->Group = "Keyboards";
    piano->SetStaffCount(2);
    // Must follow SetStaffCount, because a clef outside the present staves is ignored. The first
    // clef keeps its default 1, which gives the clef bytes 1 and 3.
    piano->SetClef(1, 3);
    piano->SetAccoladeStyle(0);
    piano->SetOrder(4);
    piano->SetBank(0x8180);
    TCvInstrumentDescription* horn = library.Add();
    horn->Name = "Horn in F";
    horn->SetTimbre(60);
    const TCvTransportEntry down = Transport::MakeEntry(-7);
    horn->SetTransposition(1, &down);

    // In the block byte 0 is the timbre, byte 3 the number of staves, byte 4 the lines, byte 9 the
    // order, and bytes 12 and 13 the bank with its low byte first. The clefs carry no count of
    // their own: their number is the staff count from the block, which therefore has to be read
    // before them.
    const std::vector<uint8_t> expected =
        TBytes()
            .Header(251, "Corvantide Instrument file", 1024, 1)
            .U16(2)
            .Append(Record(6,
                           TBytes()
                               .U16(16)
                               .U8s({0, 0, 0, 2, 5, 0, 0, 0, 0, 4, 0, 0, 0x80, 0x81, 0, 0})
                               .Str("Piano")
                               .Str("Pno.")
                               .Str("Keyboards")
                               .U8s({1, 3})
                               .U16(0)))
            .Append(Record(6,
                           TBytes()
                               .U16(16)
                               .U8s({60, 0, 0, 1, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                               .Str("Horn in F")
                               .Str("")
                               .Str("")
                               .U8(1)
                               .U16(1)
                               .U8s({255, 0})
                               .U16(-7 & 0xFFFF)))
            .Data;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { library.WriteToStream(s); }), expected);

    TCvInstruments read;
    TMemoryStream stream(expected);
    read.ReadFromStream(stream);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Get(0)->Clefs(), (std::vector<uint8_t>{1, 3}));
    EXPECT_EQ(read.Get(0)->Bank(), 0x8180);
    EXPECT_EQ(read.Get(0)->Group, "Keyboards");
    EXPECT_EQ(read.Get(1)->Transposition(), std::vector<TCvTransportEntry>{down});
    // Compares all 16 bytes at once, including those without a check of their own.
    EXPECT_EQ(read.Get(1)->Block(), horn->Block());
}

TEST(LibraryFiles, KeySignaturesWriteTheirBytesAndReadThemBack)
{
    TCvTones library;
    TCvToneDescription* key = library.Add();
    key->MajorName = "Hijaz";
    key->MinorName = "Hijaz minor";
    // Each of the seven places takes two bytes. The second holds the third argument in its upper
    // half and the second argument in its lower half, so (1, 6, 4) becomes 1, 0x46.
    key->SetEntry(0, ToneEntry::Make(1, 6, 4)); // B flat
    // Place 1 stays zero. The writer must not close the gap, or the accidental would change its
    // place on reading.
    key->SetEntry(2, ToneEntry::Make(3, 3, 5)); // F sharp, a gap before it
    library.Add();                              // no accidental at all

    const std::vector<uint8_t> expected =
        TBytes()
            .Header(252, "Corvantide Key signature file", 1024, 1)
            .U16(2)
            .Append(Record(
                4,
                TBytes().U16(0).Str("Hijaz").U8s({1, 0x46, 0, 0, 3, 0x53, 0, 0, 0, 0, 0, 0, 0, 0}).Str("Hijaz minor")))
            .Append(Record(4, TBytes().U16(0).Str("").U8s({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Str("")))
            .Data;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { library.WriteToStream(s); }), expected);

    TCvTones read;
    TMemoryStream stream(expected);
    read.ReadFromStream(stream);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Get(0)->Accidentals, key->Accidentals);
    EXPECT_EQ(read.Get(0)->GetEntry(1), 0);
    EXPECT_EQ(read.Get(0)->MinorName, "Hijaz minor");
    // A key without accidentals is still a full record with fourteen zero bytes.
    EXPECT_EQ(read.Get(1)->Accidentals, (std::array<uint8_t, 14>{}));
    // Moving an entry changes the code (20 + index) the chooser offers it by.
    read.Move(0, 1);
    EXPECT_EQ(read.Get(1)->MajorName, "Hijaz");
}

// The record scheme: every reader ends at a record's stored end, whatever
// its fields took; data that end early leave the rest absent.
TEST(LibraryFiles, RecordsAreReadToTheirStoredEnds)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        std::vector<std::string> Names;
    };
    // The two intact records frame the odd ones: when "Octave" is read after a strange record, the
    // reader found the right place to go on.
    const std::vector<uint8_t> clarinet = Record(2, ClarinetFields());
    const std::vector<uint8_t> octave = Record(2, OctaveFields());
    // A record whose length leaves out its entries: the reader reads them, then steps back.
    std::vector<uint8_t> shortRecord = Record(2, TBytes().Str("Short").U16(1).U8s({255, 0}).U16(3));
    // The field count takes 2 bytes and the text "Short" 2 + 5 = 7, so the stored length 9 ends
    // just before the entries. Only the lowest byte needs changing, as the full length of 15 also
    // fits in it.
    shortRecord[0] = 2 + 7;
    std::vector<uint8_t> shortThenNext = shortRecord;
    // Keeps the four length bytes and the nine they announce. The entries the reader then looks
    // for are really the start of the next record, so it has to return to byte 13.
    shortThenNext.resize(4 + 9);
    // A header field count of 0 means there is no record list at all, while a count above 1 does
    // not disturb the field that is known. A record with a negative length, or one reaching past
    // the end of the data, is dropped, and the records before it are kept. The header text plays
    // no part in any case.
    const TCase cases[] = {
        {"plain", TransportFile(2).Append(clarinet).Append(octave).Data, {"Clarinet in Bb", "Octave"}},
        {"longer than its fields",
         TransportFile(2).Append(Record(2, ClarinetFields(), 11)).Append(octave).Data,
         {"Clarinet in Bb", "Octave"}},
        {"shorter than its fields", TransportFile(2).Append(shortThenNext).Append(octave).Data, {"Short", "Octave"}},
        {"one field only",
         TransportFile(2).Append(Record(1, TBytes().Str("Named"))).Append(octave).Data,
         {"Named", "Octave"}},
        {"field count 0", TBytes().Header(250, "x", 1024, 0).U16(1).Append(clarinet).Data, {}},
        {"field count 2",
         TBytes().Header(250, "", 1024, 2).U16(1).Append(clarinet).U8s({9, 9, 9}).Data,
         {"Clarinet in Bb"}},
        {"more records announced than held", TransportFile(5).Append(clarinet).Data, {"Clarinet in Bb"}},
        {"negative length", TransportFile(2).Append(clarinet).I32(-40).U16(2).Data, {"Clarinet in Bb"}},
        {"length past the end", TransportFile(2).Append(clarinet).I32(1000).U16(2).Str("Cut").Data, {"Clarinet in Bb"}},
        {"count cut off", TBytes().Header(250, "", 1024, 1).U8(1).Data, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new library for each case, since reading adds to what a library already holds.
        TCvTransports library;
        TMemoryStream stream(c.File);
        library.ReadFromStream(stream);
        std::vector<std::string> names;
        for (int i = 0; i < library.Count(); ++i) names.push_back(library.Get(i)->Name);
        EXPECT_EQ(names, c.Names);
    }
    // A record damaged inside a field keeps what came before it and is still taken.
    TCvTransports library;
    // Entries take four bytes each, so 900 of them would need 3600 bytes where the record has
    // four.
    TMemoryStream stream(
        TransportFile(2).Append(Record(2, TBytes().Str("Damaged").U16(900).U8s({255, 0}))).Append(octave).Data);
    library.ReadFromStream(stream);
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.Get(0)->Name, "Damaged");
    // The entries are dropped as a whole, not kept in part.
    EXPECT_EQ(library.Get(0)->EntryCount(), 0);
    EXPECT_EQ(library.Get(1)->Name, "Octave");
}

TEST(LibraryFiles, WrongMarkersAndNewerVersionsAreRefused)
{
    struct TCase {
        std::vector<uint8_t> File;
        const char* Message;
        uint16_t Version;
    };
    // The last value is the version left in the library after the error. A wrong marker stops the
    // reader before it gets to the version, which stays 0; a version that is too new has already
    // been stored when it is refused.
    const TCase transports[] = {
        {TBytes().Header(251, "Corvantide Transport file", 1024, 1).U16(0).Data, "File is not transport", 0},
        {TBytes().Header(250, "Corvantide Transport file", 1025, 1).U16(0).Data, "Version of file is more then 4.0",
         1025},
    };
    for (const TCase& c : transports) {
        TCvTransports library;
        TMemoryStream stream(c.File);
        try {
            library.ReadFromStream(stream);
            // Reached only when the read raised nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(library.FileVersion, c.Version);
    }
    // Each reader is given the marker of a neighbouring format: 250 is for transpositions, 251 for
    // instruments and 252 for key signatures.
    EXPECT_EQ(LibTest::ReadMessage<TCvInstruments>(TBytes().Header(250, "", 1024, 1).Data), "File is not instrument");
    EXPECT_EQ(LibTest::ReadMessage<TCvTones>(TBytes().Header(251, "", 1024, 1).Data), "File is not Tone");
    // The key-signature reader takes marker 252 whatever the header string says.
    EXPECT_EQ(LibTest::ReadMessage<TCvTones>(TBytes().Header(252, "Brevant template file", 1024, 1).U16(0).Data), "");
}

TEST(LibraryFiles, LibrariesLoadAndSaveByNameInTheTemplatesFolder)
{
    // Has to come before the libraries touch a file, as it redirects the settings folder through
    // the environment. It also outlives them, being declared first.
    LibTest::TSettingsFolder folder("by-name");
    TCvTransports library;
    library.Name = "My.Lib";
    library.Load(); // no file yet: nothing happens
    EXPECT_EQ(library.Count(), 0);
    library.Add()->Name = "Clarinet in Bb";
    library.Get(0)->Entries() = {Transport::MakeEntry(-2)};
    library.Save();
    // The part of the name after the dot is replaced by the library's own extension, so "My.Lib"
    // becomes "My.trn".
    const fs::path file = folder.Templates() / "My.trn";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(library.FileName(), file.string());

    // Loading appends to what the library holds.
    library.Load();
    // One description in memory and the same one from the file make two.
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.Get(1)->Entries(), library.Get(0)->Entries());

    // A save that fails leaves the file as it was and no temporary file behind.
    const auto before = fs::file_size(file);
    // Texts carry a 16-bit length, at most 65535, so this name cannot be written. The two
    // descriptions before it can, which makes the save fail after it has begun.
    library.Add()->Name = std::string(70000, 'x');
    EXPECT_THROW(library.Save(), Exception);
    EXPECT_EQ(fs::file_size(file), before);
    // The saved library is the only entry in the folder, so the temporary file has been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Templates()), fs::directory_iterator()), 1);

    TCvInstruments instruments;
    instruments.Add()->Name = "Flute";
    // No name was given, so the file is called "Default" with the extension of its kind.
    instruments.Save();
    TCvTones tones;
    tones.Add()->MajorName = "Own";
    tones.Save();
    TCvInstruments instrumentsRead;
    instrumentsRead.Load();
    TCvTones tonesRead;
    tonesRead.Load();
    ASSERT_EQ(instrumentsRead.Count(), 1);
    EXPECT_EQ(instrumentsRead.Get(0)->Name, "Flute");
    ASSERT_EQ(tonesRead.Count(), 1);
    EXPECT_TRUE(fs::exists(folder.Templates() / "Default.int"));
    EXPECT_TRUE(fs::exists(folder.Templates() / "Default.ton"));
}

// The search compares as many entries as the caller passes with the beginning of each description,
// and gives the first index that fits or -1.
TEST(LibraryFiles, TranspositionsAreFoundByTheirEntries)
{
    TCvTransports library;
    auto add = [&](std::vector<TCvTransportEntry> Entries) { library.Add()->Entries() = std::move(Entries); };
    const TCvTransportEntry octave = Transport::MakeEntry(12), fifth = Transport::MakeEntry(7);
    add({});
    add({fifth});
    add({octave, fifth});
    add({octave});
    // Index 2 holds an octave and a fifth, index 3 the octave alone. The longer one wins because
    // it comes first and its further entries are not looked at.
    EXPECT_EQ(library.IndexOfOffsets(1, &octave), 2); // the first whose first entry matches
    EXPECT_EQ(library.IndexOfOffsets(1, &fifth), 1);
    const TCvTransportEntry both[] = {octave, fifth};
    EXPECT_EQ(library.IndexOfOffsets(2, both), 2);
    // The same offset of 12 with another second argument. Whole entries are compared, so an equal
    // shift is not enough.
    const TCvTransportEntry otherNote = Transport::MakeEntry(12, 3);
    EXPECT_EQ(library.IndexOfOffsets(1, &otherNote), -1);
    EXPECT_EQ(library.IndexOfOffsets(0, &octave), -1); // an empty description never matches
    TCvTransportDescription d;
    d.SetEntryCount(3);
    EXPECT_EQ(d.EntryCount(), 3);
}

TEST(LibraryFiles, InstrumentDescriptionsKeepOneClefPerStaff)
{
    TCvInstrumentDescription d;
    // A new description has one staff, with clef 1.
    EXPECT_EQ(d.Clefs(), std::vector<uint8_t>{1});
    d.SetStaffCount(3);
    // Staves added later start with clef 0, while the first keeps its own.
    EXPECT_EQ(d.Clefs(), (std::vector<uint8_t>{1, 0, 0}));
    d.SetClef(5, 9); // outside the staves: ignored
    EXPECT_EQ(d.GetClef(5), 0);

    // Same instrument: names without case, timbre, staves, lines and clefs; not group or order.
    TCvInstruments library;
    // The pointer is still used after the next Add, so adding must leave existing descriptions
    // where they are.
    TCvInstrumentDescription* a = library.Add();
    a->Name = "Violin";
    a->SetTimbre(40);
    TCvInstrumentDescription* b = library.Add();
    b->Name = "Viola";
    b->SetTimbre(41);
    TCvInstrumentDescription probe;
    probe.Name = "VIOLIN";
    probe.SetTimbre(40);
    // Group and order are set differently from the stored violin on purpose, and the match must
    // still be found.
    probe.Group = "Strings";
    probe.SetOrder(9);
    EXPECT_EQ(library.FindEqual(probe), a);
    // The stored violin has the default of five lines, so this one difference is enough to rule it
    // out.
    probe.SetLineCount(4);
    EXPECT_EQ(library.FindEqual(probe), nullptr);
    EXPECT_EQ(library.FindByTimbre(41), b);
    EXPECT_EQ(library.FindByTimbre(42), nullptr);

    // Assign copies all but the reserved bytes 5, 11, 14 and 15.
    TCvInstrumentDescription source;
    source.SetStaffCount(2);
    source.SetClef(1, 4);
    source.SetBank(0x8000);
    source.SetTablature(true);
    const TCvTransportEntry e = Transport::MakeEntry(-12);
    source.SetTransposition(1, &e);
    TCvInstrumentDescription copy;
    copy.Assign(source);
    // Whole blocks can be compared although four bytes are not copied, because neither description
    // has changed those from their defaults.
    EXPECT_EQ(copy.Block(), source.Block());
    EXPECT_EQ(copy.Clefs(), source.Clefs());
    EXPECT_EQ(copy.Transposition(), source.Transposition());
}

TEST(LibraryFiles, InstrumentRecordsOfOtherShapesRead)
{
    // Byte 0 is timbre 33 and byte 3 says two staves, so a reader expects two clefs after the
    // texts.
    const TBytes block16 = TBytes().U8s({33, 0, 1, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Record;
        std::vector<uint8_t> Clefs;
        uint8_t Timbre;
        std::string Group;
    };
    // With four fields the clefs fall back to the defaults for two staves, 1 and 0. In the last
    // case the block brings only the timbre, so the staff count stays at its default of one and
    // just one clef byte is read; taking more would eat into the transposition count behind it.
    const TCase cases[] = {
        // Name, abbreviation and group, but no clefs: one clef per staff all the same.
        {"four fields",
         Record(4, TBytes().U16(16).Append(block16.Data).Str("Cello").Str("Vc.").Str("Strings")),
         {1, 0},
         33,
         "Strings"},
        // A block stored larger than 16 bytes: its surplus is skipped.
        {"block of 20",
         Record(5, TBytes().U16(20).Append(block16.Data).U8s({7, 7, 7, 7}).Str("Cello").Str("").Str("Str").U8s({2, 4})),
         {2, 4},
         33,
         "Str"},
        // A shorter block leaves the defaults of the rest.
        {"block of 1", Record(6, TBytes().U16(1).U8(70).Str("Bassoon").Str("").Str("").U8(4).U16(0)), {4}, 70, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvInstruments library;
        TMemoryStream stream(TBytes().Header(251, "", 1024, 1).U16(1).Append(c.Record).Data);
        library.ReadFromStream(stream);
        // The record must be taken in each case, whatever its shape.
        ASSERT_EQ(library.Count(), 1);
        EXPECT_EQ(library.Get(0)->Clefs(), c.Clefs);
        EXPECT_EQ(library.Get(0)->Timbre(), c.Timbre);
        EXPECT_EQ(library.Get(0)->Group, c.Group);
    }
}

} // namespace

} // namespace LibraryFilesTestCases
