// Guitar kinds with their chord frames, their files and the list file.

#include "libraries/Guitars.h"
#include "LibraryFiles.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace GuitarLibraryTestCases {

namespace {

using LibTest::TBytes;
namespace fs = std::filesystem;

// A four-string bass with one frame of three fret rows, a barre on the second.
void FillBass(TCvGuitarDescription& Bass)
{
    // The order matters: the string count comes before the tunings and the frame, because a frame
    // takes one mark per string, and the row count comes before the flag, because a flag outside
    // the rows is dropped.
    Bass.Name = "Bass";
    Bass.FileName = "Bass";
    Bass.SetStringCount(4);
    const uint8_t tuning[] = {28, 33, 38, 43};
    for (int i = 0; i < 4; ++i) Bass.SetTuning(i, tuning[i]);
    Bass.SetTimbre(33);
    Bass.SetFretCount(20);
    Guitars::TCvFrame* frame = Bass.AddFrame();
    frame->SetStartFret(2);
    frame->SetFretRowCount(3);
    frame->SetFretFlag(1, 1);
    // ChordCode gives a reference, so the assignment changes the frame itself.
    frame->ChordCode() = {2, 0, 0x05, 0x20};
    // String 0 gets 255 in the row byte and the others their own index, so an exchanged string or
    // byte shows up in the comparison.
    for (int i = 0; i < 4; ++i) frame->SetStringMark(i, tuning[i] | (i + 1) << 8 | (i == 0 ? 255 : i) << 16);
}

TEST(GuitarLibrary, GuitarsWriteTheirBytesAndReadThemBack)
{
    TCvGuitarDescription bass;
    FillBass(bass);
    // The file spelled out by hand. After the header with its six fields come a block with its
    // size, the name, the tuning, the frames, the second tuning and the transpositions. A frame
    // starts with marker 36 and its field count. Its fret flags and string marks carry no count of
    // their own: the 3 rows of its block and the 4 strings of the guitar tell how many bytes to
    // read.
    const std::vector<uint8_t> expected = TBytes()
                                              .Header(35, "Corvantide Guitar file", 256, 6)
                                              .U8(8)
                                              .U8s({4, 20, 33, 0, 0, 0, 0, 0})
                                              .Str("Bass")
                                              .U16(4)
                                              .U8s({28, 33, 38, 43})
                                              .U16(1)
                                              .U8(36)
                                              .U16(4)
                                              .U8(4)
                                              .U8s({2, 3, 0, 0})
                                              .U16(4)
                                              .U8s({2, 0, 0x05, 0x20})
                                              .U8s({0, 1, 0})
                                              .U8s({28, 1, 255, 33, 2, 1, 38, 3, 2, 43, 4, 3})
                                              .U16(4)
                                              .U8s({0, 0, 0, 0})
                                              .U16(0)
                                              .Data;
    const std::vector<uint8_t> fixture = expected;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { bass.WriteToStream(s); }), fixture);

    TCvGuitarDescription read;
    // Read from the hand-made bytes and not from the written ones, so an error made alike in
    // writing and reading cannot cancel itself out.
    TMemoryStream stream(fixture);
    read.ReadFromStream(stream);
    EXPECT_EQ(read.FileVersion, 256);
    EXPECT_EQ(read.Block(), bass.Block());
    EXPECT_EQ(read.Name, "Bass");
    EXPECT_EQ(read.GetTuning(3), 43);
    ASSERT_EQ(read.FrameCount(), 1);
    const Guitars::TCvFrame* frame = read.GetFrame(0);
    // Frames point back to their guitar, and after reading that has to be the object that was read
    // into.
    EXPECT_EQ(frame->Owner(), &read);
    EXPECT_EQ(frame->Block(), bass.GetFrame(0)->Block());
    EXPECT_EQ(frame->ChordCode(), bass.GetFrame(0)->ChordCode());
    EXPECT_EQ(frame->FretFlags(), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(frame->StringMarks().size(), 4u); // one mark per string of the bass
    EXPECT_EQ(frame->StringMarks(), bass.GetFrame(0)->StringMarks());
    EXPECT_EQ(read.TransposeCount(), 0);
}

TEST(GuitarLibrary, StringsAndFretsKeepTheirBounds)
{
    TCvGuitarDescription g;
    for (int i = 0; i < 6; ++i) g.SetTuning(i, static_cast<uint8_t>(40 + i));
    // A second tuning unlike the first, to show what growing does with it.
    g.SetSecondTuning(5, 99);
    Guitars::TCvFrame* frame = g.AddFrame();
    EXPECT_EQ(frame->StringMarks().size(), 6u);
    // New strings copy the first tuning of the old last string, 45, into both tunings. That covers
    // the old last string too, so the 99 set above is gone.
    g.SetStringCount(8);
    for (int i = 5; i < 8; ++i) {
        EXPECT_EQ(g.GetTuning(i), 45) << i;
        EXPECT_EQ(g.GetSecondTuning(i), 45) << i;
    }
    EXPECT_EQ(g.GetTuning(4), 44);
    EXPECT_EQ(frame->StringMarks().size(), 8u); // the frames follow the strings
    // The count is held at 24, the size of the tuning arrays; the frets below stop at 48.
    g.SetStringCount(30);
    EXPECT_EQ(g.StringCount(), 24);
    g.SetStringCount(3);
    EXPECT_EQ(g.GetTuning(5), 45); // tunings beyond the count stay
    EXPECT_EQ(frame->StringMarks().size(), 3u);
    g.SetFretCount(60);
    EXPECT_EQ(g.FretCount(), 48);
    // Indexes run from 0 to 23. Writing outside them is ignored and reading there gives 0.
    g.SetTuning(24, 1);
    g.SetTuning(-1, 1);
    EXPECT_EQ(g.GetTuning(24), 0);
    EXPECT_EQ(g.GetTuning(-1), 0);

    const TCvTransportEntry entries[] = {Transport::MakeEntry(-12), Transport::MakeEntry(2)};
    // The shift is the sum over the entries in use: -12 + 2 = -10, and 0 once the count is 0.
    g.SetTransposition(2, entries);
    EXPECT_EQ(g.TransposeShift(), -10);
    g.SetTransposition(0, entries);
    EXPECT_EQ(g.TransposeShift(), 0);

    // Frame marks and fret flags.
    Guitars::TStringMark mark{7, 7, 7};
    // The frame has three marks now. Asking for one that does not exist leaves the caller's
    // variable untouched, which the sevens reveal.
    frame->GetStringMark(9, mark);
    EXPECT_EQ(mark, (Guitars::TStringMark{7, 7, 7}));
    frame->SetStringMark(-1, 0x010203);
    // Unlike an index below 0, one past the end makes the list grow: setting mark 5 gives six
    // marks, although the guitar has three strings. The value is taken lowest byte first, so
    // 0x030201 becomes 1, 2, 3.
    frame->SetStringMark(5, 0x030201);
    ASSERT_EQ(frame->StringMarks().size(), 6u);
    frame->GetStringMark(5, mark);
    EXPECT_EQ(mark, (Guitars::TStringMark{1, 2, 3}));
    frame->SetFretRowCount(2);
    // Two rows have the flags 0 and 1, so flag 2 is dropped and does not lengthen the list.
    frame->SetFretFlag(2, 1);
    EXPECT_EQ(frame->GetFretFlag(2), 0);
    EXPECT_EQ(frame->FretFlags(), (std::vector<uint8_t>{0, 0}));
    // Ownership passes to the caller: the same object lives on in the returned pointer, while the
    // guitar no longer lists it.
    auto taken = g.RemoveFrame(frame);
    EXPECT_EQ(taken.get(), frame);
    EXPECT_EQ(g.FrameCount(), 0);
}

TEST(GuitarLibrary, DamagedGuitarFilesReadWhatCanBeFound)
{
    // Bytes of one frame with two fret rows and a chord code of three bytes. Marker and field
    // count are free so that they can be set wrong, but Strings has to match the guitar, since the
    // marks are stored without a count.
    auto frameBytes = [](int Marker, int Fields, int Strings) {
        TBytes b;
        b.U8(Marker).U16(Fields).U8(4).U8s({0, 2, 0, 0}).U16(3).U8s({1, 0, 0x02}).U8s({0, 1});
        for (int i = 0; i < Strings; ++i) b.U8s({40, 1, 1});
        return b.Data;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        int Strings, Frets, Frames, Tuning23;
        std::string SecondName;
    };
    // The block size is given apart from the bytes, and the builder is returned unfinished so that
    // each case can append its own fields.
    auto head = [](int BlockSize, std::initializer_list<int> Block) {
        return TBytes().Header(35, "", 256, 6).U8(BlockSize).U8s(Block);
    };
    std::vector<uint8_t> tuning30;
    // Sizes that do not fit must not shift what follows: the two extra bytes in the block of 10
    // are skipped, and the counts 60 and 90 are held at 24 and 48. A frame that cannot be read in
    // full still counts, but reading of frames ends with it, so two announced frames give one. The
    // same goes for 900 announced with a single one present.
    const TCase cases[] = {
        {"block of 10", head(10, {2, 12, 24, 0, 0, 0, 0, 0, 9, 9}).Str("x").U16(2).U8s({50, 55}).U16(0).Data, 2, 12, 0,
         0, ""},
        {"counts past the arrays", head(8, {60, 90, 24, 0, 0, 0, 0, 0}).Str("x").Data, 24, 48, 0, 0, ""},
        {"tuning of 30",
         [] {
             // Thirty entries with the values 0 to 29 for an array of 24. Entry 23 keeps the value
             // 23, and the six behind it have to be consumed so that the next count is read from
             // the right place.
             TBytes b = TBytes().Header(35, "", 256, 6).U8(8).U8s({24, 24, 24, 0, 0, 0, 0, 0}).Str("x").U16(30);
             for (int i = 0; i < 30; ++i) b.U8(i);
             return b.U16(0).U16(0).U16(0).Data;
         }(),
         24, 24, 0, 23, ""},
        {"frame marker wrong",
         head(8, {2, 12, 24, 0, 0, 0, 0, 0})
             .Str("x")
             .U16(0)
             .U16(2)
             .Append(frameBytes(37, 4, 2))
             .Append(frameBytes(36, 4, 2))
             .Data,
         2, 12, 1, 0, ""},
        {"frame with an unknown field",
         head(8, {2, 12, 24, 0, 0, 0, 0, 0})
             .Str("x")
             .U16(0)
             .U16(2)
             .Append(frameBytes(36, 5, 2))
             .U8(77)
             .Append(frameBytes(36, 4, 2))
             .Data,
         2, 12, 1, 0, ""},
        {"frames cut short",
         head(8, {2, 12, 24, 0, 0, 0, 0, 0}).Str("x").U16(0).U16(900).Append(frameBytes(36, 4, 2)).Data, 2, 12, 1, 0,
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvGuitarDescription g;
        TMemoryStream stream(c.File);
        g.ReadFromStream(stream);
        EXPECT_EQ(g.StringCount(), c.Strings);
        EXPECT_EQ(g.FretCount(), c.Frets);
        EXPECT_EQ(g.FrameCount(), c.Frames);
        EXPECT_EQ(g.GetTuning(23), c.Tuning23);
        for (int i = 0; i < g.FrameCount(); ++i) {
            // Every frame holds a chord code and one mark per string, so that it writes whole.
            EXPECT_GE(g.GetFrame(i)->ChordCode().size(), 2u);
            EXPECT_EQ(g.GetFrame(i)->StringMarks().size(), g.StringCount());
        }
        // What was recovered is written and read once more, which fails if a frame was left with
        // too few marks or without its chord counts.
        TCvGuitarDescription again;
        TMemoryStream rewritten(LibTest::Written([&](TStream& s) { g.WriteToStream(s); }));
        again.ReadFromStream(rewritten);
        EXPECT_EQ(again.Block(), g.Block());
        EXPECT_EQ(again.FrameCount(), g.FrameCount());
    }
    // A frame whose marker is wrong stays, without a chord.
    TCvGuitarDescription g;
    // Case 3 is the one with the wrong frame marker.
    TMemoryStream stream(cases[3].File);
    g.ReadFromStream(stream);
    // Two zero counts are the shortest complete code and stand for no chord.
    EXPECT_EQ(g.GetFrame(0)->ChordCode(), (std::vector<uint8_t>{0, 0}));

    // Kind 36 is refused where a guitar has 35, and version 257 is one above the highest accepted.
    // The messages are compared word for word, so their spelling is part of the test.
    for (const auto& [file, message] : std::vector<std::pair<std::vector<uint8_t>, std::string>>{
             {TBytes().Header(36, "", 256, 0).Data, "File is not guitar"},
             {TBytes().Header(35, "", 257, 0).Data, "Version of file is more then 1.0"}})
        EXPECT_EQ(LibTest::ReadMessage<TCvGuitarDescription>(file), message);
}

TEST(GuitarLibrary, GuitarsAndTheirListFileRoundTrip)
{
    LibTest::TSettingsFolder folder("guitars");
    std::vector<std::unique_ptr<TCvGuitarDescription>> guitars;
    guitars.push_back(std::make_unique<TCvGuitarDescription>());
    FillBass(*guitars.back());
    guitars.push_back(std::make_unique<TCvGuitarDescription>());
    guitars.back()->Name = "Twelve strings";
    // The extension is replaced when the file is written, giving Twelve.gtr, but the list keeps
    // the name as it was set, which the check after loading confirms.
    guitars.back()->FileName = "Twelve.old";
    guitars.back()->SetSecondPair(true);
    const std::string list = Guitars::ListFileName();
    EXPECT_EQ(list, (folder.Settings() / "Guitars.ini").string());
    // Saves the list and, beside it, one file per guitar in the templates folder.
    Guitars::SaveGuitarList(list, guitars);
    EXPECT_TRUE(fs::exists(folder.Templates() / "Bass.gtr"));
    EXPECT_TRUE(fs::exists(folder.Templates() / "Twelve.gtr"));

    // A listed kind without its file, and one whose file does not read, are left out.
    TIniFile ini(list);
    // Raises the count from 2 to 4 so that the two entries added by hand are looked at; they
    // follow on from the indexes 0 and 1.
    ini.WriteInteger("Guitar", "GuitarMax", 4);
    ini.WriteString("Guitar", "Guitar2", "Missing");
    ini.WriteString("Guitar", "Guitar3", "Broken");
    {
        // The inner block closes the file before the list is loaded. Its single byte is too short
        // for a header.
        TFileStream broken((folder.Templates() / "Broken.gtr").string(), fmCreate);
        broken.WriteU8(99);
    }
    const auto read = Guitars::LoadGuitarList(list);
    // The two faulty entries are dropped without ending the load, and the remaining guitars keep
    // the order of the list.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->Name, "Bass");
    EXPECT_EQ(read[0]->FrameCount(), 1);
    EXPECT_EQ(read[1]->FileName, "Twelve.old");
    EXPECT_TRUE(read[1]->SecondPair());
}

} // namespace

} // namespace GuitarLibraryTestCases
