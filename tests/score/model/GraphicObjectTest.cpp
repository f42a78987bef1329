// Page objects, pictures, page fields, embedded objects, MIDI events and user symbols.

#include "ElementSamples.h"
#include "platform/Bytes.h"
#include "SavedBytes.h"
#include "score/model/file/FileVersion.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Routins.h"
#include "TestOwner.h"

#include <gtest/gtest.h>

namespace GraphicObjectTestCases {

namespace {

// A chunk of the given block and body, then a marker byte that must be read next.
TMemoryStream ChunkStream(uint16_t sections, const std::vector<uint8_t>& block, const std::vector<uint8_t>& body)
{
    // The writer finishes and leaves its scope before the marker is written, so 0xC3 lies just
    // behind the chunk. A reader that consumes too little or too much of the chunk then reads some
    // other byte in its place.
    TMemoryStream s;
    {
        TCvChunkWriter chunk(s, sections);
        chunk.WriteBlock(block);
        s.WriteBytes(body);
        chunk.Finish();
    }
    s.WriteU8(0xC3);
    s.SetPosition(0);
    return s;
}

// Eight bytes stand before the picture data: a word that is 1 when a picture follows, the class
// word and the 32-bit data size.
std::vector<uint8_t> PictureHeader(uint16_t follows, uint16_t graphicClass, int32_t size)
{
    std::vector<uint8_t> h(8);
    Bytes::PutU16(&h[0], follows);
    Bytes::PutU16(&h[2], graphicClass);
    Bytes::PutI32(&h[4], size);
    return h;
}

} // namespace

TEST(GraphicObject, TextLinesFontAndCopies)
{
    TTestOwner owner;
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &owner));
    text->Lines() = {"Allegro", "con brio"};
    text->SetFontName("Arial");
    text->PutI16(TextBlock::Width, 120);
    text->PutI16(TextBlock::Height, -7);
    TMemoryStream s(Saved(*text));
    TCvText read(nullptr);
    read.LoadFromStream(s);
    EXPECT_EQ(read.Lines(), text->Lines());
    EXPECT_EQ(read.FontName(), "Arial");
    EXPECT_EQ(read.GetI16(TextBlock::Width), 120);

    TCvText copy(nullptr);
    copy.Lines() = {"kept"};
    copy.Assign(*text); // lines are appended
    EXPECT_EQ(copy.Lines(), (std::vector<std::string>{"kept", "Allegro", "con brio"}));
    // Assign takes over the lines but not the block values: the source holds a width of 120 and a
    // height of -7, the copy still 0 for both.
    EXPECT_EQ(copy.GetI16(TextBlock::Width), 0);
    EXPECT_EQ(copy.GetI16(TextBlock::Height), 0);
    copy.ClearLines();
    EXPECT_TRUE(copy.Lines().empty());
}

TEST(GraphicObject, PictureSectionsOfEachClass)
{
    std::mt19937 rng(8);
    for (TCvGraphicClass c : {gcBitmap, gcGif, gcJpeg, gcIcon, gcMetafile}) {
        SCOPED_TRACE(c);
        TCvImage* image = ElementSample::MakeImage(nullptr, c, rng);
        const std::vector<uint8_t> graphic = ElementSample::GraphicBytes(c);
        const std::vector<uint8_t> bytes = Saved(*image);
        // Eight bytes precede the block: the 32-bit chunk length, the section word and the block
        // size word. The picture header starts right after the block.
        const size_t at = 8 + ImageBlock::Size;
        std::vector<uint8_t> expect = PictureHeader(1, c, static_cast<int32_t>(graphic.size()));
        expect.insert(expect.end(), graphic.begin(), graphic.end());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.end()), expect);

        TMemoryStream s(bytes);
        TCvImage read(nullptr);
        read.LoadFromStream(s);
        EXPECT_EQ(read.GraphicClass(), c);
        EXPECT_EQ(read.GraphicData(), graphic);
        delete image;
    }
    TCvImage empty(nullptr);
    const std::vector<uint8_t> bytes = Saved(empty);
    // A picture object without a graphic still writes its header, with all fields zero, so the
    // section is there to be read back.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8 + ImageBlock::Size, bytes.end()), PictureHeader(0, 0, 0));
    TMemoryStream s(bytes);
    TCvImage read(nullptr);
    read.LoadFromStream(s);
    EXPECT_FALSE(read.HasGraphic());
    EXPECT_THROW(read.SetGraphic(static_cast<TCvGraphicClass>(261), {1}), Exception);
}

TEST(GraphicObject, DamagedPictureHeadersGiveAnEmptyPicture)
{
    const std::vector<uint8_t> graphic = {'G', 'I', 'F', '8', '9', 'a'};
    struct Case {
        const char* what;
        uint16_t follows;
        uint16_t graphicClass;
        int32_t size;
        bool kept;
    };
    // The body holds six picture bytes. A size of 7 asks for one byte more than the chunk has and
    // drops the picture; a size of 4 keeps "GIF8" and leaves two bytes unread inside the chunk.
    const Case cases[] = {
        {"sound", 1, gcGif, 6, true},
        {"first word not 1", 2, gcGif, 6, false},
        {"class below the table", 1, 255, 6, false},
        {"class above the table", 1, 261, 6, false},
        {"negative size", 1, gcGif, -1, false},
        {"size past the chunk", 1, gcGif, 7, false},
        {"huge size", 1, gcGif, INT32_MAX, false},
        {"smaller size", 1, gcGif, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = PictureHeader(c.follows, c.graphicClass, c.size);
        body.insert(body.end(), graphic.begin(), graphic.end());
        // The block is filled with 0x11 so that the check below can tell a kept block from a
        // cleared one: a refused picture must not cost the object its block.
        TMemoryStream s = ChunkStream(2, std::vector<uint8_t>(ImageBlock::Size, 0x11), body);
        TCvImage image(nullptr);
        image.LoadFromStream(s);
        // The marker must come next for refused headers too, where the reader stops before the end
        // of the body.
        EXPECT_EQ(s.ReadU8(), 0xC3);
        EXPECT_EQ(image.Block(), std::vector<uint8_t>(ImageBlock::Size, 0x11));
        EXPECT_EQ(image.HasGraphic(), c.kept);
        if (c.kept) {
            EXPECT_EQ(image.GraphicData(), std::vector<uint8_t>(graphic.begin(), graphic.begin() + c.size));
        }
    }
}

TEST(GraphicObject, PageFieldKindMovesUpInOldFiles)
{
    TCvPageMark mark(nullptr);
    mark.PutU8(PageMarkBlock::Field, 0x03);
    mark.SetText("%d");
    const std::vector<uint8_t> bytes = Saved(mark);
    // Offset 6 is the block size word, behind the 32-bit length and the section word.
    EXPECT_EQ(Bytes::GetU16(&bytes[6]), 28);
    // The same bytes are read under two file versions. At 1026 the kind in the low four bits moves
    // to the high four, 0x03 to 0x30; at 1027 the byte stays as stored. The scope object sets the
    // version for one round of the loop.
    for (uint16_t version : {uint16_t(1026), uint16_t(1027)}) {
        CvEditor::TCvFileVersionScope scope(version);
        TMemoryStream s(bytes);
        TCvPageMark read(nullptr);
        read.LoadFromStream(s);
        EXPECT_EQ(read.GetU8(PageMarkBlock::Field), version == 1026 ? 0x30 : 0x03) << version;
        EXPECT_EQ(read.Text(), "%d");
    }
}

TEST(GraphicObject, MIDIEventMessageBytes)
{
    TCvMIDIEvent event(nullptr);
    const uint8_t noteOn[] = {0x90, 64, 90};
    event.SetData(noteOn, sizeof noteOn);
    // The chunk length 11 counts what follows it: section word 2, block size word 2, block 4 and
    // message 3. The last word of the block repeats the message length, 3.
    EXPECT_EQ(Saved(event), (std::vector<uint8_t>{11, 0, 0, 0, 3, 0, 4, 0, 0, 0, 3, 0, 0x90, 64, 90}));
    // The length is held in a 16-bit word, whose limit is 65535, so 70000 bytes must be refused
    // rather than stored with a cut length.
    std::vector<uint8_t> tooLong(70000);
    EXPECT_THROW(event.SetData(tooLong.data(), tooLong.size()), Exception);

    struct Case {
        const char* what;
        uint16_t sections;
        uint16_t length;
        std::vector<uint8_t> stored;
        std::vector<uint8_t> expect;
    };
    // The smaller of the stored length and the bytes present decides: length 2 with three bytes
    // keeps two, length 9 with three bytes keeps three. With the section word at 1 no message is
    // read, whatever the length says.
    const Case cases[] = {
        {"as long as its length", 3, 3, {0xC0, 5, 0x55}, {0xC0, 5, 0x55}},
        {"shorter than the section", 3, 2, {0xC0, 5, 0x55}, {0xC0, 5}},
        {"length past the chunk", 3, 9, {0xF0, 1, 0xF7}, {0xF0, 1, 0xF7}},
        {"no message section", 1, 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two bytes, 1 and 2, come back as 0x0201, low byte first. This shows that
        // adjusting the length word leaves the rest of the block alone.
        std::vector<uint8_t> block = {1, 2, 0, 0};
        Bytes::PutU16(&block[2], c.length);
        std::vector<uint8_t> body = c.stored;
        TMemoryStream s = ChunkStream(c.sections, block, body);
        TCvMIDIEvent read(nullptr);
        read.LoadFromStream(s);
        const std::vector<uint8_t>& want = c.expect;
        EXPECT_EQ(s.ReadU8(), 0xC3);
        EXPECT_EQ(read.Data(), want);
        EXPECT_EQ(read.GetU16(MIDIEventBlock::Length), want.size()); // the length says what is held
        EXPECT_EQ(read.GetI16(MIDIEventBlock::Word0), 0x0201);
    }
}

TEST(GraphicObject, EmbeddedObjectBytesAreOpaque)
{
    std::mt19937 rng(6);
    TTestOwner owner;
    TCvOleObject* object = ElementSample::MakeOleObject(&owner, rng);
    EXPECT_EQ(object->ObjectData().size(), 40u);
    TCvOleObject copy(nullptr);
    copy.Assign(*object);
    EXPECT_EQ(Saved(copy), Saved(*object));

    // Sections a newer writer might add become part of the opaque data: nothing is lost.
    std::vector<uint8_t> body(object->ObjectData());
    // The four added bytes are not interpreted; they must come back at the end of the object data,
    // since the reader takes all that the chunk holds behind the block.
    body.insert(body.end(), {2, 0, 'x', 'y'});
    TMemoryStream s = ChunkStream(3, object->Block(), body);
    TCvOleObject read(nullptr);
    read.LoadFromStream(s);
    EXPECT_EQ(s.ReadU8(), 0xC3);
    EXPECT_EQ(read.ObjectData(), body);
}

TEST(GraphicObject, UserSymbolItems)
{
    std::mt19937 rng(4);
    TCvUserSymbol symbol;
    // Each block byte gets its own value, so a shifted or swapped byte shows up when the saved
    // forms are compared.
    for (size_t i = 0; i < UserSymbolBlock::Size; ++i) symbol.Block()[i] = static_cast<uint8_t>(0xA0 + i);
    ElementSample::MakeText(&symbol, rng);
    ElementSample::MakeBlockOnly(&symbol, 202, rng);
    CvEditor::CreateItem(116, &symbol);
    ASSERT_EQ(symbol.ItemCount(), 3);
    EXPECT_EQ(symbol.GetItem(1)->IndexInOwner(), 1);

    // Saved with an unknown kind between the items: skipped by its chunk length.
    std::vector<uint8_t> bytes = Saved(symbol);
    const size_t listAt = 8 + UserSymbolBlock::Size;
    // The count goes from 3 to 4 for the entry inserted next. Without this the reader would stop
    // one item early.
    Bytes::PutU16(&bytes[listAt], 4);
    // One list entry: kind 250, a 32-bit length of 3 and three body bytes, eight bytes in all.
    const std::vector<uint8_t> unknown = {250, 3, 0, 0, 0, 9, 9, 9};
    bytes.insert(bytes.begin() + static_cast<long>(listAt + 2), unknown.begin(), unknown.end());
    // The chunk length leaves out its own four bytes and must grow with the insertion, or the last
    // eight bytes would fall outside the chunk.
    Bytes::PutI32(&bytes[0], static_cast<int32_t>(bytes.size() - 4));
    TMemoryStream s(bytes);
    TCvUserSymbol read;
    read.LoadFromStream(s);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    // Equal saved forms mean that the three known items kept their order and contents and that the
    // unknown one left no trace.
    EXPECT_EQ(Saved(read), Saved(symbol));
    EXPECT_EQ(read.GetItem(0)->Owner(), &read);

    TCvUserSymbol copy;
    copy.AssignItems(symbol.Items());
    ASSERT_EQ(copy.ItemCount(), 3);
    // AssignItems makes new items: other pointers with the same saved bytes. Each symbol can
    // therefore drop its items without touching the other's.
    EXPECT_NE(copy.GetItem(1), symbol.GetItem(1));
    EXPECT_EQ(Saved(*copy.GetItem(1)), Saved(*symbol.GetItem(1)));
    delete copy.GetItem(2); // leaves the list
    EXPECT_EQ(copy.ItemCount(), 2);
    copy.Clear();
    EXPECT_EQ(copy.ItemCount(), 0);
    copy.AssignItems(symbol.Items());
    // The list that is read is the one that grows. Copying has to stop at the three items present
    // at the start, giving 3 + 3 = 6.
    copy.AssignItems(copy.Items()); // from itself: each item once more
    EXPECT_EQ(copy.ItemCount(), 6);
}

} // namespace GraphicObjectTestCases
