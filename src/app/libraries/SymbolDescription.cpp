/*
 * Loads and stores a symbol: its name, group, size and the drawing items it is made of. The
 * header's marker decides how the data are read: items of today's layout load themselves, while
 * those of the older one are converted record by record, with sizes and coordinates scaled up.
 * Writing uses today's layout alone, so an old symbol that is loaded and saved comes out in the
 * new form. The library's change notice is one object shared by all callers.
 */
#include "libraries/SymbolDescription.h"

#include "platform/Text.h"
#include "score/model/file/LegacyReader.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"

namespace {

// The older layout stored the size in ninths and coordinates in eighths of today's.
constexpr int OldSizeFactor = 9;
constexpr int OldCoordinateFactor = 8;
// Tested in an old record's flags byte; when the bit is set, the item's page is left as it was
// created.
constexpr uint8_t NotOnAPage = 0x08;

// The drawing kinds a symbol is made of.
bool DrawingKind(uint8_t Kind) { return Kind >= ikText && Kind <= ikSegment; }

} // namespace

// Null is ignored, and an item that already belongs to this symbol stays where it is.
void TCvSymbolDescription::AddItem(TCvItem* Item)
{
    if (Item && Item->Owner() != this) Item->MoveToOwner(this);
}

void TCvSymbolDescription::ReadFromStream(TStream& Stream)
{
    const Template::THeader header =
        Template::ReadHeader(Stream, Template::SymbolFile, FileVersion, Template::OldSymbolMarker,
                             Template::OldSymbolHighestVersion, Template::OldSymbolVersionMessage);
    // Fields are stored in a fixed order, so a count of 3 means name, group and width are there,
    // and the height and items stay as they were.
    const uint16_t count = header.FieldCount;
    const bool old = header.Marker == Template::OldSymbolMarker;
    // The 64-bit factor lets the product form without signed overflow before it is cast to 32
    // bits; an old width of 100 becomes 900.
    const int64_t sizeFactor = old ? OldSizeFactor : 1;
    Template::ReadFields([&] {
        if (count >= 1) Name = Template::ReadStoredString(Stream);
        if (count >= 2) Group = Template::ReadStoredString(Stream);
        if (count >= 3) Width = static_cast<int32_t>(Stream.ReadI32() * sizeFactor);
        if (count >= 4) Height = static_cast<int32_t>(Stream.ReadI32() * sizeFactor);
        if (count >= 5) {
            const uint16_t items = Stream.ReadU16();
            for (unsigned i = 0; i < items; ++i) {
                if (old) {
                    ReadOldItem(Stream);
                    continue;
                }
                const uint8_t kind = Stream.ReadU8();
                // A kind outside the drawing range never reaches the factory. It ends the reading
                // just as a missing item does, and the items read before it stay in the symbol.
                TCvItem* item = DrawingKind(kind) ? CvEditor::CreateItem(kind, this) : nullptr;
                if (!item) return; // the items after an unknown kind cannot be found
                item->LoadFromStream(Stream);
            }
        }
    });
}

void TCvSymbolDescription::ReadOldItem(TStream& Stream)
{
    // The record is taken from the stream before its kind is looked at; texts and images then read
    // further data that follow it.
    const TCvLegacyRecord r = TCvLegacyRecord::Read8(Stream);
    // Coordinates are signed: a stored 0xFFFE is -2, becomes -16 and is kept as 0xFFF0.
    auto word = [&](size_t At) { return static_cast<uint16_t>(static_cast<int16_t>(r.U16(At)) * OldCoordinateFactor); };
    auto page = [&](TCvItem& Item, size_t To, size_t Flags, size_t Page) {
        // Old pages count from 0 and today's from 1, so a stored 0 becomes page 1.
        if (!(r.U8(Flags) & NotOnAPage)) Item.PutU16(To, static_cast<uint16_t>(r.U8(Page) + 1));
    };
    switch (r.U8(0)) {
    case 61: {
        // The font, line count and lines follow the record in this order. They are read before the
        // item is created, so a read that throws leaves no half-filled text in the symbol.
        const std::string font = Template::ReadStoredString(Stream);
        const uint16_t lines = Stream.ReadU16();
        std::vector<std::string> text;
        for (unsigned k = 0; k < lines; ++k) text.push_back(Text::AnsiToUtf8(Template::ReadStoredString(Stream)));
        auto* item = static_cast<TCvText*>(CvEditor::CreateItem(ikText, this));
        item->PutU16(TextBlock::X, word(2));
        item->PutU16(TextBlock::Y, word(4));
        page(*item, TextBlock::Page, 9, 6);
        item->PutU8(TextBlock::Flags, r.U8(9));
        item->PutU8(TextBlock::FontSize, r.U8(7));
        item->PutU8(TextBlock::FontStyle, r.U8(8));
        item->PutU32(TextBlock::Color, r.U32(12));
        // Shorter records end before the angle, and the text then keeps the angle it was created
        // with.
        if (r.Size() > 16) item->PutU16(TextBlock::Angle, r.U16(16));
        item->SetFontName(font);
        item->Lines() = std::move(text);
        break;
    }
    case 62: {
        // These three values are read even when no picture follows, or the next record would start
        // at the wrong place.
        const uint16_t follows = Stream.ReadU16();
        const uint16_t type = Stream.ReadU16();
        const int32_t size = Stream.ReadI32();
        std::vector<uint8_t> data;
        // The announced bytes are taken, also of a picture type no class holds.
        if (follows == 1) data = Stream.ReadBytes(size);
        auto* item = static_cast<TCvImage*>(CvEditor::CreateItem(ikImage, this));
        // Copies four coordinates from record bytes 2, 4, 6 and 8 to item bytes 0, 2, 4 and 6.
        for (size_t k = 0; k < 4; ++k) item->PutU16(2 * k, word(2 + 2 * k));
        page(*item, ImageBlock::Page, 11, 10);
        item->PutU8(ImageBlock::Flags, r.U8(11));
        // Without a picture of a known type the image item still stays in the symbol, with its
        // position and flags but no graphic set.
        if (follows == 1 && type >= gcBitmap && type <= gcMetafile)
            item->SetGraphic(static_cast<TCvGraphicClass>(type), std::move(data));
        break;
    }
    case 63: {
        TCvItem* item = CvEditor::CreateItem(ikLine, this);
        for (size_t k = 0; k < 4; ++k) item->PutU16(2 * k, word(2 + 2 * k));
        // The helper takes the flags offset before the page offset. Of byte 18 just the page bit
        // is used; no other flag is carried over.
        page(*item, LineBlock::Page, 18, 19);
        item->PutU8(LineBlock::Arrows, r.U8(17));
        item->PutU8(LineBlock::Width, r.U8(10));
        item->PutU32(LineBlock::Color, r.U32(12));
        item->PutU8(LineBlock::PenStyle, r.U8(16));
        break;
    }
    case 64:
    case 65: {
        // Both shapes share one record layout and one block layout, so only the kind differs.
        TCvItem* item = CvEditor::CreateItem(r.U8(0) == 64 ? ikRectangle : ikEllipse, this);
        for (size_t k = 0; k < 4; ++k) item->PutU16(2 * k, word(2 + 2 * k));
        page(*item, RectangleBlock::Page, 25, 26);
        item->PutU8(RectangleBlock::LineWidth, r.U8(10));
        item->PutU32(RectangleBlock::LineColor, r.U32(12));
        item->PutU8(RectangleBlock::PenStyle, r.U8(16));
        item->PutU32(RectangleBlock::FillColor, r.U32(20));
        item->PutU8(RectangleBlock::FillStyle, r.U8(24));
        break;
    }
    case 66:
    case 67:
    case 68: {
        // Kinds 66, 67 and 68 become ikArc, ikArc + 1 and ikArc + 2, which relies on those three
        // constants staying consecutive and in this order.
        TCvItem* item = CvEditor::CreateItem(static_cast<uint8_t>(ikArc + (r.U8(0) - 66)), this);
        // These shapes have eight coordinates instead of four, so their remaining fields start at
        // record byte 18.
        for (size_t k = 0; k < 8; ++k) item->PutU16(2 * k, word(2 + 2 * k));
        page(*item, ArcBlock::Page, 33, 34);
        item->PutU8(ArcBlock::LineWidth, r.U8(18));
        item->PutU32(ArcBlock::LineColor, r.U32(20));
        item->PutU8(ArcBlock::PenStyle, r.U8(24));
        item->PutU32(ArcBlock::FillColor, r.U32(28));
        item->PutU8(ArcBlock::FillStyle, r.U8(32));
        break;
    }
    default: break; // a record of no known object is skipped
    }
}

void TCvSymbolDescription::WriteToStream(TStream& Stream) const
{
    // The item count is stored in 16 bits; checking it before the first write means a refused
    // symbol puts nothing into the stream.
    if (Items().size() > 0xFFFF) throw Exception("Symbol too large to store (more than 65535 items)");
    Template::WriteHeader(Stream, Template::SymbolFile);
    Template::WriteStoredString(Stream, Name);
    Template::WriteStoredString(Stream, Group);
    Stream.WriteI32(Width);
    Stream.WriteI32(Height);
    Stream.WriteU16(static_cast<uint16_t>(Items().size()));
    for (const TCvItem* item : Items()) {
        // The kind goes ahead of the item's own data because the reader must create the right item
        // before it can load it.
        Stream.WriteU8(item->Kind());
        item->SaveToStream(Stream);
    }
}

namespace SymbolLibrary {

TLibraryNotice& Notice()
{
    // Created on the first call and kept until the program ends, so users can register without
    // regard to the order in which globals are set up.
    static TLibraryNotice notice;
    return notice;
}

} // namespace SymbolLibrary
