// User symbols: their files, and the older layout converted as it is read.

#include "libraries/SymbolDescription.h"
#include "LibraryFiles.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace SymbolLibraryTestCases {

namespace {

using LibTest::TBytes;
namespace fs = std::filesystem;

// Checks user symbols against bytes put together by hand: today's layout in both directions, an
// older layout converted while it is read, and saving and loading through a settings folder.
// FillSymbol gives the first and last tests the same three items, in the order text, line, pie,
// and their indexes and counts rest on that. The conversion test builds its records with Old() and
// compares the converted values field by field.
void FillSymbol(TCvSymbolDescription& Symbol)
{
    Symbol.Name = "Fish";
    Symbol.Group = "Animals";
    Symbol.Width = 400;
    Symbol.Height = 160;
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, &Symbol));
    text->Lines() = {"fish"};
    text->SetFontName("Arial");
    text->PutU16(TextBlock::X, 16);
    TCvItem* line = CvEditor::CreateItem(ikLine, &Symbol);
    line->PutU16(LineBlock::X2, 400);
    TCvItem* arc = CvEditor::CreateItem(ikPie, &Symbol);
    arc->PutU16(ArcBlock::Width, 160);
}

TEST(SymbolLibrary, SymbolsWriteTheirBytesAndReadThemBack)
{
    TCvSymbolDescription symbol;
    FillSymbol(symbol);
    TBytes expected;
    expected.Header(160, "Brevant symbol file", 1024, 5).Str("Fish").Str("Animals").I32(400).I32(160).U16(3);
    // A kind byte goes before each item's own bytes. Those come from the item's SaveToStream, so
    // this comparison covers the symbol's framing and the item order, not the layout inside an
    // item.
    for (const TCvItem* item : symbol.Items())
        expected.U8(item->Kind()).Append(LibTest::Written([&](TStream& s) { item->SaveToStream(s); }));
    EXPECT_EQ(LibTest::Written([&](TStream& s) { symbol.WriteToStream(s); }), expected.Data);

    TCvSymbolDescription read;
    TMemoryStream stream(expected.Data);
    read.ReadFromStream(stream);
    EXPECT_EQ(read.FileVersion, 1024);
    EXPECT_EQ(read.Name, "Fish");
    EXPECT_EQ(read.Group, "Animals");
    EXPECT_EQ(read.Width, 400);
    EXPECT_EQ(read.Height, 160);
    ASSERT_EQ(read.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetItem(i)->Kind(), symbol.GetItem(i)->Kind());
        EXPECT_EQ(read.GetItem(i)->Owner(), &read);
        EXPECT_EQ(read.GetItem(i)->Block(), symbol.GetItem(i)->Block());
    }
    EXPECT_EQ(static_cast<TCvText*>(read.GetItem(0))->Lines(), std::vector<std::string>{"fish"});

    // A symbol without items, and a kind the reader does not draw ending the items.
    TCvSymbolDescription empty;
    EXPECT_EQ(LibTest::Written([&](TStream& s) { empty.WriteToStream(s); }),
              TBytes().Header(160, "Brevant symbol file", 1024, 5).Str("").Str("").I32(0).I32(0).U16(0).Data);
    // The count promises three items, but the note in second place ends the reading without an
    // error. The valid line behind it is therefore not read either, and one item remains.
    TBytes foreign;
    foreign.Header(160, "", 1024, 5).Str("n").Str("g").I32(1).I32(2).U16(3);
    foreign.U8(ikLine).Append(LibTest::Written([&](TStream& s) { symbol.GetItem(1)->SaveToStream(s); }));
    foreign.U8(ikNote).U8s({1, 2, 3});
    foreign.U8(ikLine).Append(LibTest::Written([&](TStream& s) { symbol.GetItem(1)->SaveToStream(s); }));
    TCvSymbolDescription partly;
    // This local name hides the namespace alias fs for the rest of the test.
    TMemoryStream fs(foreign.Data);
    partly.ReadFromStream(fs);
    EXPECT_EQ(partly.ItemCount(), 1);
}

// An old record of Size bytes with the given bytes set.
std::vector<uint8_t> Old(int Size, const std::map<int, int>& Bytes)
{
    // Bytes not named stay zero, and the size goes in front as one byte: Old(4, {{0, 70}}) gives
    // 04 46 00 00 00. Offsets must be below Size, as the indexing does not check them.
    std::vector<uint8_t> r(static_cast<size_t>(Size), 0);
    for (const auto& [at, value] : Bytes) r[static_cast<size_t>(at)] = static_cast<uint8_t>(value);
    TBytes b;
    b.U8(Size).Append(r);
    return b.Data;
}

TEST(SymbolLibrary, OlderSymbolsAreConverted)
{
    TBytes file;
    // The count 8 includes the last record, which makes no object, so seven items are expected.
    file.Header(200, "old", 800, 5).Str("Old").Str("Group").I32(10).I32(3).U16(8);
    // A text at (3, 4) on page 3, of exactly 16 bytes.
    file.Append(Old(16, {{0, 61}, {2, 3}, {4, 4}, {6, 2}, {7, 12}, {8, 1}, {12, 0x11}, {13, 0x22}, {14, 0x33}}))
        .Str("Times")
        .U16(2)
        .Str("Line one")
        .Str("caf\xe9");
    // A turned text on no page.
    file.Append(Old(18, {{0, 61}, {2, 0xFF}, {3, 0xFF}, {9, 0x08}, {16, 90}})).Str("").U16(0);
    // A JPEG picture, then one of a type no class holds whose bytes are stepped over.
    file.Append(Old(12, {{0, 62}, {2, 1}, {4, 2}, {6, 10}, {8, 20}})).U16(1).U16(258).I32(3).U8s({1, 2, 3});
    // The item is still created, but without a graphic. Its five data bytes have to be passed over
    // exactly, or the line record behind them would be read from the wrong place.
    file.Append(Old(12, {{0, 62}})).U16(1).U16(300).I32(5).U8s({9, 9, 9, 9, 9});
    // Offset 19 holds the page counted from 0, so 6 becomes page 7. In the ellipse record below,
    // the flag 0x08 at offset 25 means no page and outweighs the page byte 9, giving page 0.
    file.Append(Old(20, {{0, 63}, {2, 1}, {8, 4}, {10, 3}, {12, 0x40}, {16, 2}, {17, 0x11}, {19, 6}}));
    file.Append(Old(27, {{0, 65}, {6, 5}, {10, 2}, {16, 1}, {20, 0x7F}, {24, 3}, {25, 0x08}, {26, 9}}));
    file.Append(Old(35, {{0, 67}, {16, 2}, {18, 4}, {24, 3}, {28, 0x10}, {32, 5}, {34, 4}}));
    file.Append(Old(4, {{0, 70}})); // no object: skipped

    TCvSymbolDescription symbol;
    TMemoryStream stream(file.Data);
    symbol.ReadFromStream(stream);
    EXPECT_EQ(symbol.FileVersion, 800);
    EXPECT_EQ(symbol.Name, "Old");
    // The symbol's own size grows by 9, unlike the item positions: 10 becomes 90 and 3 becomes 27.
    EXPECT_EQ(symbol.Width, 90);
    EXPECT_EQ(symbol.Height, 27);
    ASSERT_EQ(symbol.ItemCount(), 7);

    const auto* text = static_cast<const TCvText*>(symbol.GetItem(0));
    EXPECT_EQ(text->Kind(), ikText);
    // Item coordinates are multiplied by 8, so the point (3, 4) becomes (24, 32).
    EXPECT_EQ(text->GetI16(TextBlock::X), 24);
    EXPECT_EQ(text->GetI16(TextBlock::Y), 32);
    EXPECT_EQ(text->GetU16(TextBlock::Page), 3);
    EXPECT_EQ(text->GetU8(TextBlock::FontSize), 12);
    EXPECT_EQ(text->GetU8(TextBlock::FontStyle), 1);
    // The colour bytes 0x11, 0x22, 0x33 are stored with the lowest first.
    EXPECT_EQ(text->GetU32(TextBlock::Color), 0x332211u);
    EXPECT_EQ(text->GetU16(TextBlock::Angle), 0); // a 16-byte record has no angle
    EXPECT_EQ(text->FontName(), "Times");
    // The older file holds é as the single byte E9; after reading it is the UTF-8 pair C3 A9.
    EXPECT_EQ(text->Lines(), (std::vector<std::string>{"Line one", "caf\xc3\xa9"}));
    const auto* turned = static_cast<const TCvText*>(symbol.GetItem(1));
    // The bytes FF FF are a signed -1, which the factor 8 turns into -8; read as unsigned they
    // would give a large positive position.
    EXPECT_EQ(turned->GetI16(TextBlock::X), -8);
    EXPECT_EQ(turned->GetU16(TextBlock::Page), 0);
    EXPECT_EQ(turned->GetU8(TextBlock::Flags), 0x08);
    EXPECT_EQ(turned->GetU16(TextBlock::Angle), 90);

    const auto* picture = static_cast<const TCvImage*>(symbol.GetItem(2));
    EXPECT_EQ(picture->Kind(), ikImage);
    EXPECT_EQ(picture->GetI16(ImageBlock::Height), 160);
    EXPECT_EQ(picture->GetU16(ImageBlock::Page), 1);
    EXPECT_EQ(picture->GraphicClass(), gcJpeg);
    EXPECT_EQ(picture->GraphicData(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(static_cast<const TCvImage*>(symbol.GetItem(3))->HasGraphic());

    const TCvItem* line = symbol.GetItem(4);
    EXPECT_EQ(line->Kind(), ikLine);
    EXPECT_EQ(line->GetI16(LineBlock::X1), 8);
    EXPECT_EQ(line->GetI16(LineBlock::Y2), 32);
    EXPECT_EQ(line->GetU16(LineBlock::Page), 7);
    EXPECT_EQ(line->GetU8(LineBlock::Arrows), 0x11);
    EXPECT_EQ(line->GetU8(LineBlock::Width), 3);
    EXPECT_EQ(line->GetU32(LineBlock::Color), 0x40u);
    EXPECT_EQ(line->GetU8(LineBlock::PenStyle), 2);

    const TCvItem* ellipse = symbol.GetItem(5);
    EXPECT_EQ(ellipse->Kind(), ikEllipse);
    EXPECT_EQ(ellipse->GetI16(RectangleBlock::Width), 40);
    EXPECT_EQ(ellipse->GetU16(RectangleBlock::Page), 0);
    EXPECT_EQ(ellipse->GetU8(RectangleBlock::LineWidth), 2);
    EXPECT_EQ(ellipse->GetU8(RectangleBlock::PenStyle), 1);
    EXPECT_EQ(ellipse->GetU32(RectangleBlock::FillColor), 0x7Fu);
    EXPECT_EQ(ellipse->GetU8(RectangleBlock::FillStyle), 3);

    const TCvItem* pie = symbol.GetItem(6);
    EXPECT_EQ(pie->Kind(), ikPie);
    EXPECT_EQ(pie->GetI16(ArcBlock::EndY), 16);
    EXPECT_EQ(pie->GetU16(ArcBlock::Page), 5);
    EXPECT_EQ(pie->GetU8(ArcBlock::LineWidth), 4);
    EXPECT_EQ(pie->GetU8(ArcBlock::PenStyle), 3);
    EXPECT_EQ(pie->GetU32(ArcBlock::FillColor), 0x10u);
    EXPECT_EQ(pie->GetU8(ArcBlock::FillStyle), 5);

    // Saving writes today's layout.
    TMemoryStream saved(LibTest::Written([&](TStream& s) { symbol.WriteToStream(s); }));
    // The symbol was read from a file with marker 200 but is written with 160, so the second
    // reading takes the path for today's layout.
    EXPECT_EQ(saved.Bytes()[0], 160);
    TCvSymbolDescription again;
    again.ReadFromStream(saved);
    EXPECT_EQ(again.ItemCount(), 7);
    EXPECT_EQ(again.Width, 90);

    // These files hold a header only, so the refusal has to come from the marker or version. 161
    // is neither known marker; 1025 and 801 lie one above the versions 1024 and 800 accepted
    // earlier.
    for (const auto& [bytes, message] : std::vector<std::pair<std::vector<uint8_t>, std::string>>{
             {TBytes().Header(161, "", 1024, 0).Data, "File is not symbol"},
             {TBytes().Header(160, "", 1025, 0).Data, "Version of file is more then 4.0"},
             {TBytes().Header(200, "", 801, 0).Data, "Version of file is more then 3.2"}})
        EXPECT_EQ(LibTest::ReadMessage<TCvSymbolDescription>(bytes), message);
}

TEST(SymbolLibrary, SymbolsSaveAndLoadByFileName)
{
    // Stands before Save and Load, which are given no folder: the bare name "Fish" becomes
    // Fish.smb in this folder's Templates.
    LibTest::TSettingsFolder folder("symbols");
    TCvSymbolDescription symbol;
    FillSymbol(symbol);
    symbol.FileName = "Fish";
    symbol.Save();
    ASSERT_TRUE(fs::exists(folder.Templates() / "Fish.smb"));
    TCvSymbolDescription read;
    read.LoadFromFile((folder.Templates() / "Fish.smb").string());
    // LoadFromFile takes a full path but keeps only the bare name, the same form that Save and
    // Load start from.
    EXPECT_EQ(read.FileName, "Fish");
    EXPECT_EQ(read.ItemCount(), 3);
    TCvSymbolDescription byName;
    byName.FileName = "Fish";
    byName.Load();
    EXPECT_EQ(byName.Name, "Fish");
    EXPECT_THROW(read.LoadFromFile((folder.Templates() / "None.smb").string()), Exception);
}

} // namespace

} // namespace SymbolLibraryTestCases
