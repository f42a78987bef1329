/*
 * Checks the shared helper routines: reading and writing strings and lists, rotated fonts, labels
 * and numerals, tuplet lengths, pitch limits, graphic fields of items, temporary file names and
 * rectangles. Most tests run a table of inputs and expected results through one routine. The
 * stream tests write first, rewind, and then read in the same order, since the stored data carries
 * counts but no type marks. The temporary name tests work on real files below the test output
 * folder and remove them when they succeed.
 */
#include "score/model/Routins.h"

#include "score/model/file/Chunk.h"
#include "score/model/Item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace CvRoutins;

namespace RoutinsTestCases {

TEST(Routins, StringsRoundTripAsBytesUpToTheU16Limit)
{
    // The length 8 is given because the text contains a zero byte, at which the plain constructor
    // would stop.
    const std::string bytes = std::string("caf\xE9 \x80\x00x", 8); // ANSI bytes kept as they are
    const std::string longText(6000, 'q');                         // above the old 5000 limit
    const std::string widest(0xFFFF, 'w');
    TMemoryStream s;
    WriteString(s, bytes);
    WriteString(s, longText);
    WriteString(s, widest);
    WriteWideString(s, "Fl\xC3\xBCgel \xF0\x9D\x84\x9E"); // U+1D11E takes two units
    WriteStrings(s, {"a", "", "ccc"});
    WriteWideList(s, {"\xC3\xA4", "z"});
    s.SetPosition(0);
    EXPECT_EQ(ReadString(s), bytes);
    EXPECT_EQ(ReadString(s), longText);
    EXPECT_EQ(ReadString(s), widest);
    EXPECT_EQ(ReadWideString(s), "Fl\xC3\xBCgel \xF0\x9D\x84\x9E");
    // The old line must not survive: reading replaces the list's content.
    std::vector<std::string> lines = {"old"};
    ReadStrings(s, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "ccc"}));
    ReadWideList(s, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"\xC3\xA4", "z"}));
    EXPECT_EQ(s.Remaining(), 0);

    // the wide string's count is in UTF-16 units
    TMemoryStream w;
    WriteWideString(w, "\xF0\x9D\x84\x9E");
    // Two bytes of count, then the surrogate pair as two units of two bytes. The count's low byte
    // comes first and is 2, not the 4 bytes of the UTF-8 form.
    EXPECT_EQ(w.Bytes().size(), 2u + 4u);
    EXPECT_EQ(w.Bytes()[0], 2);
}

TEST(Routins, WritersRefuseWhatTheReadersCannotTakeBack)
{
    TMemoryStream s;
    // 0x10000 is one more than a 16-bit count can hold.
    EXPECT_THROW(WriteString(s, std::string(0x10000, 'x')), Exception);
    EXPECT_THROW(WriteWideString(s, std::string(0x10000, 'x')), Exception);
    EXPECT_THROW(WriteStrings(s, std::vector<std::string>(0x10000)), Exception);
    EXPECT_THROW(WriteWideList(s, std::vector<std::string>(0x10000)), Exception);
    // The size is checked before anything is written, so a refused call leaves no partial data in
    // the stream.
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(Routins, ReadsStopAtTheChunkEnd)
{
    // a chunk holding a string whose length runs past the chunk, then a sibling word
    TMemoryStream s;
    {
        TCvChunkWriter w(s, 2);
        w.WriteBlock({});
        // The string claims 50 bytes but the chunk holds 3 more. The 62 bytes written behind the
        // chunk would be enough to fill it, so a read that ignored the chunk's end would succeed
        // instead of throwing.
        s.WriteU16(50);
        s.WriteBuffer("abc", 3);
        w.Finish();
    }
    s.WriteU16(40); // bytes after the chunk must not be taken into the string
    s.WriteBuffer(std::string(60, 'z').data(), 60);

    struct Reader {
        const char* name;
        void (*read)(TStream&);
    };
    const Reader readers[] = {
        {"string",
         [](TStream& st) {
             // A failed read of a single string leaves the caller's text as it was.
             std::string t = "keep";
             EXPECT_THROW(ReadString(st, t), EReadError);
             EXPECT_EQ(t, "keep");
         }},
        {"wide",
         [](TStream& st) {
             std::string t = "keep";
             EXPECT_THROW(ReadWideString(st, t), EReadError);
             EXPECT_EQ(t, "keep");
         }},
        {"strings",
         [](TStream& st) {
             // Lists differ from single strings here: the old lines are dropped even when the read
             // fails.
             std::vector<std::string> l{"x"};
             EXPECT_THROW(ReadStrings(st, l), EReadError);
             EXPECT_TRUE(l.empty());
         }},
        {"widelist",
         [](TStream& st) {
             std::vector<std::string> l{"x"};
             EXPECT_THROW(ReadWideList(st, l), EReadError);
             EXPECT_TRUE(l.empty());
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        s.SetPosition(0);
        TCvChunkReader chunk(s);
        std::vector<uint8_t> block;
        chunk.ReadBlock(block);
        r.read(chunk.Stream());
        // End moves to the end of the chunk from wherever the read gave up, so the next word is
        // the sibling 40.
        chunk.End();
        EXPECT_EQ(s.ReadU16(), 40);
    }
}

TEST(Routins, RotatedFontKeepsFaceAndStyleAndTakesItsHeightFromTheSize)
{
    TFont font;
    font.Name = "Times New Roman";
    font.SetSize(18);
    font.Style = fsBold | fsItalic;
    font.Quality = fqAntialiased;
    struct Case {
        double angle;
        int escapement;
    };
    // Escapement is in tenths of a degree, with the fraction dropped: 12.34 gives 123. Full turns
    // are taken off, so 450 counts as 90 and gives 900, while -30 keeps its sign.
    const Case cases[] = {{0, 0}, {90, 900}, {-30, -300}, {12.34, 123}, {450, 900}};
    for (const Case& c : cases) {
        const TFont r = CreateRotatedFont(font, c.angle);
        EXPECT_EQ(r.Escapement, c.escapement) << c.angle;
        // The height is minus the point size times pixels per inch over 72: 18 * 96 / 72 = 24.
        EXPECT_EQ(r.Height, -24);
        EXPECT_EQ(r.Name, font.Name);
        EXPECT_EQ(r.Style, font.Style);
        // The quality is not taken over from the source font, unlike the name and style.
        EXPECT_EQ(r.Quality, fqDefault);
    }
    font.PixelsPerInch = 300; // a printer: height from the point size at its resolution
    // SetSize comes after the new resolution so that the height is worked out with it: 10 * 300 /
    // 72 = 41.67, rounded to 42.
    font.SetSize(10);
    EXPECT_EQ(CreateRotatedFont(font, 0).Height, -42);
}

TEST(Routins, LabelsAndNumerals)
{
    // Counting has no zero letter, so Z at 25 is followed by AA, and ZZ at 701 by AAA. A negative
    // number gives an empty text.
    const std::pair<int, const char*> letters[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"}, {51, "AZ"},
                                                   {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (auto [n, text] : letters) EXPECT_EQ(IntToLetters(n), text) << n;
    // Tens are written as repeated X, so 40 is XXXX and not XL. Zero and negative numbers give an
    // empty text.
    const std::pair<int, const char*> roman[] = {{0, ""},     {1, "I"},      {4, "IV"},    {9, "IX"}, {10, "X"},
                                                 {14, "XIV"}, {23, "XXIII"}, {40, "XXXX"}, {-3, ""}};
    for (auto [n, text] : roman) EXPECT_EQ(IntToRoman(n), text) << n;
    // Letters are not folded to one case: 'A' is 65 - 55 = 10, and the same offset makes 'a' 97 -
    // 55 = 42.
    const std::pair<char, int> digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 42}};
    for (auto [c, v] : digits) EXPECT_EQ(CharToDigit(c), v) << c;
}

TEST(Routins, Tuplets)
{
    struct Case {
        uint8_t n;
        uint16_t length, span, note;
    };
    // The span is a multiple of the length that depends on n: 2 for a triplet, 3 for n = 2 or 4, 8
    // for n = 7. The note is the span divided by n, rounded down, so 256 / 3 gives 85. For 11 the
    // span is just the length, and 16 / 11 gives 1.
    const Case cases[] = {{2, 64, 192, 96},  {3, 128, 256, 85}, {4, 32, 96, 24},   {5, 32, 128, 25},
                          {6, 32, 128, 21},  {7, 64, 512, 73},  {8, 32, 192, 24},  {9, 16, 128, 14},
                          {10, 16, 128, 12}, {11, 16, 16, 1},   {1, 128, 128, 128}};
    for (const Case& c : cases) {
        EXPECT_EQ(TupletSpan(c.n, c.length), c.span) << int(c.n);
        EXPECT_EQ(TupletNoteLength(c.n, c.length), c.note) << int(c.n);
    }
    EXPECT_EQ(TupletNoteLength(0, 128), 128); // no group: the length itself
}

TEST(Routins, ClampPitchKeepsThePianoRange)
{
    struct Case {
        int octave, step, outOctave, outStep;
    };
    // Octave and step are limited together as one pitch, from octave 1 step 5 up to octave 9 step
    // 0. So 0,6 becomes 1,5 although its step alone is higher.
    const Case cases[] = {{0, 6, 1, 5}, {1, 4, 1, 5}, {1, 5, 1, 5},  {5, 3, 5, 3},
                          {9, 0, 9, 0}, {9, 1, 9, 0}, {10, 0, 9, 0}, {-1, 0, 1, 5}};
    for (const Case& c : cases) {
        int o = c.octave, st = c.step;
        ClampPitch(o, st);
        EXPECT_EQ(o, c.outOctave) << c.octave << "," << c.step;
        EXPECT_EQ(st, c.outStep) << c.octave << "," << c.step;
    }
}

namespace {
// An item whose block bytes equal their own offsets, so a value read from it shows where it was
// read: 0x0908 comes from bytes 8 and 9, low byte first.
class TBlockItem : public TCvItem {
public:
    TBlockItem(uint8_t kind, uint16_t size) : TCvItem(nullptr)
    {
        SetBlockSize(size);
        SetKind(kind);
        for (uint16_t i = 0; i < size; ++i) Block()[i] = static_cast<uint8_t>(i);
    }
};
} // namespace

TEST(Routins, GraphicPageAndFlagsByKind)
{
    struct Case {
        uint8_t kind;
        uint16_t size;
        uint16_t page, flags;
    };
    // The kind decides the offset, not the block size: kind 20 has 28 bytes like kind 215 but
    // gives 0 for both fields.
    const Case cases[] = {{161, 16, 0x0908, 0x0B0A},
                          {200, 24, 0x0908, 0x0B0A},
                          {204, 26, 0x0908, 0x0B0A},
                          {205, 34, 0x1110, 0x1312},
                          {207, 34, 0x1110, 0x1312},
                          {215, 28, 0x0B0A, 0x0D0C},
                          {20, 28, 0, 0},
                          {220, 4, 0, 0},
                          {201, 4, 0, 0}};
    for (const Case& c : cases) {
        TBlockItem item(c.kind, c.size);
        EXPECT_EQ(GetGraphicPage(item), c.page) << int(c.kind);
        EXPECT_EQ(GetGraphicFlags(item), c.flags) << int(c.kind);
    }
}

TEST(Routins, StringListsAndTempNames)
{
    TStringList list;
    list.Add("one");
    list.Add("two");
    TMemoryStream s;
    // The string list and the vector share one stored form, so the same bytes are read back into
    // both.
    WriteStrings(s, list);
    s.SetPosition(0);
    std::vector<std::string> asVector;
    ReadStrings(s, asVector);
    EXPECT_EQ(asVector, (std::vector<std::string>{"one", "two"}));
    s.SetPosition(0);
    TStringList back;
    back.Add("old");
    ReadStrings(s, back);
    EXPECT_EQ(back.Text(), "one\r\ntwo\r\n");

    namespace fs = std::filesystem;
    fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "temp-names";
    fs::create_directories(dir);
    // The folder may be given with or without a closing slash. The result is the bare name,
    // without folder or extension.
    std::string a = MakeTempName(dir.string(), ".tmp");
    std::string b = MakeTempName(dir.string() + "/", ".tmp");
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".tmp"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / (name + ".tmp"))); // taken: no other writer gets it
        fs::remove(dir / (name + ".tmp"));
    }
}

TEST(Routins, TempNamesAreMdAndANumberBelowAHundred)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(CV_TEST_OUTPUT_DIR) / "md-names";
    // Files left from an earlier run would take up names and spoil the count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Every name but md57 taken: that one is found, and none is made twice.
    for (int n = 0; n < 100; ++n)
        if (n != 57) std::ofstream(dir / ("md" + std::to_string(n) + ".tmp")).put('x');
    // The call also creates md57.tmp, empty, which takes the last free name and makes the next
    // call for this extension fail.
    EXPECT_EQ(MakeTempName(dir.string(), ".tmp"), "md57");
    EXPECT_EQ(fs::file_size(dir / "md57.tmp"), 0u);
    EXPECT_EQ(fs::file_size(dir / "md3.tmp"), 1u); // a taken name keeps its file
    // All taken: a failure, not an endless search.
    EXPECT_THROW(MakeTempName(dir.string(), ".tmp"), EFCreateError);
    // Another extension is another set of names.
    EXPECT_TRUE(std::regex_match(MakeTempName(dir.string(), ".bak"), std::regex("md([0-9]|[1-9][0-9])")));
    // A folder that is a plain file takes no file.
    EXPECT_THROW(MakeTempName((dir / "md3.tmp").string(), ".tmp"), EFCreateError);
    fs::remove_all(dir);
}

TEST(Routins, Rectangles)
{
    struct Case {
        TRect in, normal, bounds;
    };
    // Each axis is put in order by itself. Bounds hold left, top, width and height in the same
    // type, so -3,-1,-8,4 becomes -8,-1,-3,4 and then -8,-1,5,5.
    const Case cases[] = {
        {{1, 2, 5, 9}, {1, 2, 5, 9}, {1, 2, 4, 7}}, {{5, 9, 1, 2}, {1, 2, 5, 9}, {1, 2, 4, 7}},
        {{5, 2, 1, 9}, {1, 2, 5, 9}, {1, 2, 4, 7}}, {{-3, -1, -8, 4}, {-8, -1, -3, 4}, {-8, -1, 5, 5}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeRect(c.in), c.normal);
        EXPECT_EQ(RectToBounds(c.in), c.bounds);
    }
}

} // namespace RoutinsTestCases
