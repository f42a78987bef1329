// Text style and drawing attributes of the text being typed into, or of the
// selected items: the setters behind the text toolbar and the drawing
// buttons, and the getters with which the toolbar shows the text attributes.

#include "score/edit/EditFrame.h"
#include "score/edit/SelectionWalk.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Text.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <string>

using namespace CvSelectionWalk;

namespace {

// Selects the case in FieldOf, which turns an attribute and an item into a place in the item's
// block. The helpers below also use it to decide on masking, measuring and repainting.
enum TAttribute {
    atColor,
    atStyle,
    atFont,
    atSize,
    atAlignment,
    atRotation,
    atSymbolFont,
    atLineStyle,
    atLineWidth,
    atPointStyles,
    atLineColor,
    atBrushColor,
    atBrushStyle,
};

// Block bytes of a measure column that hold its barline's line.
constexpr size_t ColumnBarlineWidth = 16;
constexpr size_t ColumnBarlineStyle = 17;
// The measured size a new font has the layout measure again.
constexpr size_t TextWidth = 4; // texts and page marks, u16
constexpr uint8_t AlignmentBits = 0x30;

// Where an attribute lives in an item's block: offset and width in bytes;
// width 0 stands for the font name outside the block.
struct TField {
    // A negative offset means the item has no such attribute, so a default TField is the same as
    // None.
    int Offset = -1;
    int Size = 1;
    bool Valid() const { return Offset >= 0; }
};

// Callers test Valid() before reading or writing, since None carries an offset of -1.
constexpr TField None{};
constexpr TField Byte(int Offset) { return {Offset, 1}; }
constexpr TField Word(int Offset) { return {Offset, 2}; }
constexpr TField Long(int Offset) { return {Offset, 4}; }
// Offset 0 makes this pass Valid(), while size 0 sends Equal and Write to the font name functions
// instead of the block.
constexpr TField Name{0, 0};

// Tested by class, not by kind, because many kinds share TCvMark and its block layout.
bool IsMark(const TCvItem& Item) { return dynamic_cast<const TCvMark*>(&Item) != nullptr; }
// Marks that show a text of their own in a font of their own.
bool IsTextMark(const TCvItem& Item) { return IsMark(Item) && TCvMark::HasText(Item.Kind()); }

// Kinds turned down here get None from FieldOf, so a colour change passes over them. The
// ikGlissando to ikLift test depends on the order of the kind numbers: a kind placed between them
// loses its colour too.
bool MarkHasColour(uint8_t Kind)
{
    return Kind != ikSlantedBars && !(Kind >= ikGlissando && Kind <= ikLift) && Kind != ikTuplet &&
        Kind != ikUserSymbol;
}

// Only these marks keep a line style in their block; for the others FieldOf gives None and the
// byte at offset 20 stays untouched.
bool MarkHasLineStyle(uint8_t Kind)
{
    return Kind == ikBracket || Kind == ikStringNumber || Kind == ikMuting || Kind == ikOctaveLine || Kind == ikBarre ||
        Kind == ikHarmonic;
}

// The field of an attribute in an item of its kind; None where the item has none.
TField FieldOf(TAttribute A, const TCvItem& Item)
{
    const uint8_t k = Item.Kind();
    // Marks leave through this branch before the switch on kinds below, so a case for a mark kind
    // down there would not be reached.
    if (IsMark(Item)) {
        switch (A) {
        case atColor: return MarkHasColour(k) ? Long(16) : None;
        case atFont: return TCvMark::HasText(k) ? Name : None;
        // Unlike colour, font and line style, this field is given for marks of every kind.
        case atSymbolFont: return Byte(21);
        case atLineStyle: return MarkHasLineStyle(k) ? Byte(20) : None;
        default: return None;
        }
    }
    // Lyric kinds share one layout and, like marks, return before the switch below.
    if (IsLyricClass(k)) {
        switch (A) {
        case atColor: return Long(12);
        case atStyle: return Byte(9);
        case atFont: return Name;
        case atSize: return Byte(8);
        case atAlignment: return Byte(3);
        case atRotation: return Word(16);
        default: return None;
        }
    }
    switch (k) {
    case ikNote: return A == atColor ? Long(20) : A == atSymbolFont ? Byte(26) : None;
    case ikPause: return A == atColor ? Long(12) : A == atSymbolFont ? Byte(16) : None;
    case ikSlur: return A == atColor ? Long(20) : A == atSymbolFont ? Byte(25) : A == atLineStyle ? Byte(24) : None;
    // A chord symbol has a size byte but no style field here, which is why the style getter
    // answers with a constant for it.
    case ikChordSymbol: return A == atColor ? Long(12) : A == atFont ? Name : A == atSize ? Byte(16) : None;
    case ikChordFrame: return A == atColor ? Long(12) : None;
    case ikBend: return A == atColor ? Long(20) : None;
    case ikText:
        switch (A) {
        case atColor: return Long(16);
        case atStyle: return Byte(12);
        case atFont: return Name;
        case atSize: return Byte(11);
        case atAlignment: return Byte(10);
        case atRotation: return Word(20);
        default: return None;
        }
    // Close to the text layout but not equal to it: style and size sit two bytes later (14 and 13
    // against 12 and 11), and there is no alignment.
    case ikPageMark:
        switch (A) {
        case atColor: return Long(16);
        case atStyle: return Byte(14);
        case atFont: return Name;
        case atSize: return Byte(13);
        case atRotation: return Word(20);
        default: return None;
        }
    // Style, width and colour of the line sit where rectangles and ellipses have them; a line adds
    // point styles at 10 and has no brush.
    case ikLine:
        switch (A) {
        case atLineStyle: return Byte(16);
        case atLineWidth: return Byte(11);
        case atLineColor: return Long(12);
        case atPointStyles: return Byte(10);
        default: return None;
        }
    case ikRectangle:
    case ikEllipse:
        switch (A) {
        case atLineStyle: return Byte(16);
        case atLineWidth: return Byte(11);
        case atLineColor: return Long(12);
        case atBrushColor: return Long(20);
        case atBrushStyle: return Byte(24);
        default: return None;
        }
    // Each field lies 8 bytes further on than in a rectangle: the line style moves from 16 to 24,
    // the brush style from 24 to 32.
    case ikArc:
    case ikPie:
    case ikSegment:
        switch (A) {
        case atLineStyle: return Byte(24);
        case atLineWidth: return Byte(19);
        case atLineColor: return Long(20);
        case atBrushColor: return Long(28);
        case atBrushStyle: return Byte(32);
        default: return None;
        }
    default: return None;
    }
}

// Only TCvText has a separate font name; for the other classes Text() is the font name. The result
// is null for an item of no listed class, and otherwise points into the item, so it should not be
// kept past a change of the name.
const std::string* FontNameOf(const TCvItem& Item)
{
    if (const auto* text = dynamic_cast<const TCvText*>(&Item)) return &text->FontName();
    if (const auto* lyric = dynamic_cast<const TCvLyric*>(&Item)) return &lyric->Text();
    if (const auto* chord = dynamic_cast<const TCvChord*>(&Item)) return &chord->Text();
    if (const auto* mark = dynamic_cast<const TCvMark*>(&Item)) return &mark->Text();
    if (const auto* pageMark = dynamic_cast<const TCvPageMark*>(&Item)) return &pageMark->Text();
    return nullptr;
}

// Has to cover the same classes as FontNameOf. A class missing here would be compared by Equal but
// left unchanged by Write, without any error.
void SetFontNameOf(TCvItem& Item, const std::string& Name)
{
    if (auto* text = dynamic_cast<TCvText*>(&Item))
        text->SetFontName(Name);
    else if (auto* lyric = dynamic_cast<TCvLyric*>(&Item))
        lyric->SetText(Name);
    else if (auto* chord = dynamic_cast<TCvChord*>(&Item))
        chord->SetText(Name);
    else if (auto* mark = dynamic_cast<TCvMark*>(&Item))
        mark->SetText(Name);
    else if (auto* pageMark = dynamic_cast<TCvPageMark*>(&Item))
        pageMark->SetText(Name);
}

// One attribute value: a number, or a font name.
struct TValue {
    // Number serves block fields and Text serves fields of size 0; the field decides which of the
    // two is looked at.
    uint32_t Number = 0;
    std::string Text;
};

// Values come back unsigned and widened to 32 bits, ready to compare with TValue::Number. The font
// name field must not come here: its size 0 would fall to the default and read four bytes at
// offset 0.
uint32_t Read(const TCvItem& Item, TField F)
{
    switch (F.Size) {
    case 1: return Item.GetU8(F.Offset);
    case 2: return Item.GetU16(F.Offset);
    default: return Item.GetU32(F.Offset);
    }
}

// Alignment takes bits 4-5 of its flag byte only.
bool Equal(TAttribute A, const TCvItem& Item, TField F, const TValue& V)
{
    if (F.Size == 0) {
        const std::string* name = FontNameOf(Item);
        return name && *name == V.Text;
    }
    const uint32_t now = Read(Item, F);
    // 0x35 and 0x30 count as equal, because both have 0x30 in the alignment bits.
    if (A == atAlignment) return (now & AlignmentBits) == (V.Number & AlignmentBits);
    return now == V.Number;
}

void Write(TAttribute A, TCvItem& Item, TField F, const TValue& V)
{
    switch (F.Size) {
    case 0: SetFontNameOf(Item, V.Text); break;
    case 1: {
        uint8_t b = static_cast<uint8_t>(V.Number);
        // The other bits of the byte belong to other flags and are kept: 0x53 with a new alignment
        // of 0x20 becomes 0x43 | 0x20 = 0x63.
        if (A == atAlignment) b = static_cast<uint8_t>((Item.GetU8(F.Offset) & ~AlignmentBits) | (b & AlignmentBits));
        Item.PutU8(F.Offset, b);
        break;
    }
    case 2: Item.PutU16(F.Offset, static_cast<uint16_t>(V.Number)); break;
    default: Item.PutU32(F.Offset, V.Number); break;
    }
}

// Font changes leave the measured size to the layout again.
void ResetMeasured(TAttribute A, TCvItem& Item)
{
    // Colours, alignment and line attributes leave the stored size valid, so only these four clear
    // it.
    if (A != atStyle && A != atFont && A != atSize && A != atRotation) return;
    if (Item.Kind() == ikText || Item.Kind() == ikPageMark)
        Item.PutU16(TextWidth, 0);
    else if (IsLyricClass(Item.Kind())) {
        // Width and height go together: a height kept alone would outlive
        // the layout's next measuring, which leaves a turned text unstored.
        Item.PutU16(LyricBlock::MeasuredWidth, 0);
        Item.PutU16(LyricBlock::MeasuredHeight, 0);
    }
}

// Decides between frame.Touch and frame.Repaint: colours and the brush style alter no positions,
// so drawing again is enough for them.
bool Recalculates(TAttribute A) { return A != atColor && A != atLineColor && A != atBrushColor && A != atBrushStyle; }

// Attributes outside this list, rotation among them, go to the selected items even while a text is
// being typed into.
bool HasTextEntry(TAttribute A)
{
    return A == atColor || A == atStyle || A == atFont || A == atSize || A == atAlignment;
}

// The page a text-entry change recalculates from: a text's page, or the page
// of the lyric's placed element.
int EditedPage(const TCvScoreView& View, PCvCalcItem Element)
{
    return Element->Item->Kind() == ikText ? ObjectPage(*Element->Item) : View.ElementPage(Element);
}

// Changes the text or lyric being typed into, without looking at the selection; an element of
// another kind is left alone.
void SetTextEntry(TCvScore& Score, TCvEditFrame& Frame, TAttribute A, const TValue& V, PCvCalcItem Element)
{
    TCvItem& item = *Element->Item;
    const bool text = item.Kind() == ikText;
    if (!text && !IsLyricClass(item.Kind())) return;
    const TField f = FieldOf(A, item);
    if (!f.Valid()) return;
    // Setting the same alignment again opens no step. The other attributes are written and
    // recorded even when the value is the same.
    if (A == atAlignment && Equal(A, item, f, V)) {
        if (text) Score.Changed();
        return;
    }
    Frame.Run([&] {
        if (text)
            Frame.RecordObject(&item);
        else
            Frame.RecordOwner(&item);
        // Written after the recording above, so that the recorded state still holds the old value.
        Write(A, item, f, V);
        if (A == atColor)
            Frame.Repaint();
        else
            Frame.Touch(EditedPage(*Frame.View(), Element));
    });
}

void SetAttribute(TCvScore& Score, TAttribute A, const TValue& V)
{
    TCvEditFrame frame(Score, ukAttributes, false);
    TCvScoreView* view = frame.View();
    if (!view) return;
    if (HasTextEntry(A)) {
        // An open text element takes the change alone: the return holds even when it has no item,
        // so the selection is not changed behind it.
        if (PCvCalcItem element = view->TextElement()) {
            if (element->Item) SetTextEntry(Score, frame, A, V, element);
            return;
        }
    }
    const bool recalc = Recalculates(A);
    // These two attributes also apply to selected barlines, whose line is stored in the measure
    // column and not in an item.
    const bool lineOfBarlines = A == atLineStyle || A == atLineWidth;
    auto changed = [&](int Page) {
        if (recalc)
            frame.Touch(Page);
        else
            frame.Repaint();
    };
    frame.KeepSelection();
    frame.Run([&] {
        // A return inside this function skips only the element at hand; the walk over the others
        // is not cut short by it.
        EachInMeasures(*view, [&](PCvCalcItem E, int Index) {
            if (lineOfBarlines && E->Role == prBarline) {
                TCvColumn* column = NeedColumn(Score, frame, Index);
                if (!column) return;
                // Recorded before the bytes change. NeedColumn has already entered any column it
                // had to add.
                frame.Record(column);
                column->Block()[A == atLineWidth ? ColumnBarlineWidth : ColumnBarlineStyle] =
                    static_cast<uint8_t>(V.Number);
                changed(view->ElementPage(E));
                return;
            }
            // Page objects are left to the walk below, which records them as objects; handling
            // them here as well would treat them twice.
            if (!E->Item || IsPageObject(E->Item->Kind())) return;
            TCvItem& item = *E->Item;
            const TField f = FieldOf(A, item);
            if (!f.Valid()) return;
            // Line styles and widths of music items are written whatever they hold.
            if (!lineOfBarlines && Equal(A, item, f, V)) return;
            // Reached only past the checks above, so an item that lacks the attribute or already
            // holds the value adds nothing to the step.
            frame.RecordOwner(&item);
            Write(A, item, f, V);
            ResetMeasured(A, item);
            changed(view->ElementPage(E));
        });
        EachPageObject(*view, [&](PCvCalcItem, TCvItem* item) {
            if (!IsPageObject(item->Kind())) return;
            const TField f = FieldOf(A, *item);
            // Here an equal value is skipped for line styles and widths too, unlike for the music
            // items above.
            if (!f.Valid() || Equal(A, *item, f, V)) return;
            frame.RecordObject(item);
            Write(A, *item, f, V);
            ResetMeasured(A, *item);
            changed(ObjectPage(*item));
        });
    });
}

// The getters: Read gives true when the item is of a listed kind and wrote the value.
template <class F> bool GetAttribute(TCvScore& Score, F&& ReadItem)
{
    TCvScoreView* view = Score.ActiveWindow();
    if (!view) return false;
    // While a text is being typed into, the answer is true whatever the reader returned; if the
    // element is neither text nor lyric, the caller's variable keeps its value.
    if (PCvCalcItem element = view->TextElement()) {
        if (element->Item && (element->Item->Kind() == ikText || IsLyricClass(element->Item->Kind())))
            ReadItem(*element->Item);
        return true;
    }
    // The walks do not stop at the first match. Each later match overwrites the value, and page
    // objects come after the measure items, so a mixed selection shows the last item visited.
    bool found = false;
    EachMeasureItem(*view, [&](PCvCalcItem, TCvItem* item) {
        if (!IsPageObject(item->Kind()) && ReadItem(*item)) found = true;
        return true;
    });
    EachPageObject(*view, [&](PCvCalcItem, TCvItem* item) {
        if (IsPageObject(item->Kind()) && ReadItem(*item)) found = true;
    });
    return found;
}

TValue Number(uint32_t N) { return TValue{N, {}}; }

} // namespace

namespace CvSelectionWalk {

// GetGraphicPage counts from 1 and the frame's pages from 0, so 1 becomes 0. The cast comes before
// the subtraction, so 0 gives -1 and does not wrap round.
int ObjectPage(const TCvItem& Item) { return static_cast<int>(CvRoutins::GetGraphicPage(Item)) - 1; }

// Compares the column count before and after the call and enters each added column as inserted, so
// that undo can take it out again. If a piece grows from 5 columns to 8, columns 5, 6 and 7 are
// entered. Without an active piece nothing is entered.
TCvColumn* NeedColumn(TCvScore& Score, TCvEditFrame& Frame, int Index)
{
    TCvPiece* piece = Score.ActivePiece();
    const int had = piece ? piece->ColumnCount() : 0;
    TCvColumn* column = Score.NeedColumn(Index);
    if (column && piece)
        for (int i = had; i < piece->ColumnCount(); ++i) Frame.RecordLayout(piece->GetColumn(i), laInserted);
    return column;
}

// Works like NeedColumn, but on the measures of the active part; the caller still has to record
// the measure itself before changing it.
TCvMeasure* NeedMeasure(TCvScore& Score, TCvEditFrame& Frame, int Index)
{
    TCvPart* part = Score.ActivePart();
    const int had = part ? part->MeasureCount() : 0;
    TCvMeasure* measure = Score.NeedMeasure(Index);
    if (measure && part)
        for (int i = had; i < part->MeasureCount(); ++i) Frame.RecordLayout(part->GetMeasure(i), laInserted);
    return measure;
}

} // namespace CvSelectionWalk

// The cast keeps all 32 bits, so a negative colour is stored unchanged and GetI32 reads back the
// same value.
void TCvScore::SetTextColor(int32_t Color) { SetAttribute(*this, atColor, Number(static_cast<uint32_t>(Color))); }
void TCvScore::SetTextStyle(uint8_t Style) { SetAttribute(*this, atStyle, Number(Style)); }
void TCvScore::SetTextFont(const std::string& FontName) { SetAttribute(*this, atFont, TValue{0, FontName}); }
void TCvScore::SetTextSize(uint8_t Size) { SetAttribute(*this, atSize, Number(Size)); }
void TCvScore::SetTextAlignment(uint8_t Alignment) { SetAttribute(*this, atAlignment, Number(Alignment)); }
void TCvScore::SetTextRotation(uint16_t Angle) { SetAttribute(*this, atRotation, Number(Angle)); }
void TCvScore::SetSelectionSymbolFont(uint8_t Index) { SetAttribute(*this, atSymbolFont, Number(Index)); }
void TCvScore::SetLineStyle(uint8_t Style) { SetAttribute(*this, atLineStyle, Number(Style)); }
void TCvScore::SetLineWidth(uint8_t Width) { SetAttribute(*this, atLineWidth, Number(Width)); }
void TCvScore::SetPointStyles(uint8_t Styles) { SetAttribute(*this, atPointStyles, Number(Styles)); }
void TCvScore::SetLineColor(int32_t Color) { SetAttribute(*this, atLineColor, Number(static_cast<uint32_t>(Color))); }
void TCvScore::SetBrushColor(int32_t Color) { SetAttribute(*this, atBrushColor, Number(static_cast<uint32_t>(Color))); }
void TCvScore::SetBrushStyle(uint8_t Style) { SetAttribute(*this, atBrushStyle, Number(Style)); }

bool TCvScore::GetSelectionTextColor(int32_t& Color)
{
    return GetAttribute(*this, [&](const TCvItem& item) {
        const uint8_t k = item.Kind();
        // The offsets 16 and 12 repeat those in FieldOf and must change together with them. Notes,
        // rests and marks without a text have a colour too, but are not text and are passed over.
        if (IsTextMark(item) || k == ikText || k == ikPageMark)
            Color = item.GetI32(16);
        else if (k == ikChordSymbol || IsLyricClass(k))
            Color = item.GetI32(12);
        else
            return false;
        return true;
    });
}

bool TCvScore::GetSelectionTextStyle(uint8_t& Style)
{
    return GetAttribute(*this, [&](const TCvItem& item) {
        const uint8_t k = item.Kind();
        if (k == ikChordSymbol)
            Style = TextFontStyle;
        else if (IsLyricClass(k) || k == ikText || k == ikPageMark)
            Style = static_cast<uint8_t>(Read(item, FieldOf(atStyle, item)));
        else
            return false;
        return true;
    });
}

bool TCvScore::GetSelectionFontName(std::string& FontName)
{
    return GetAttribute(*this, [&](const TCvItem& item) {
        // This test also guards the dereference below: a kind that FieldOf gives a font name must
        // be of a class FontNameOf knows, or the pointer would be null.
        if (!FieldOf(atFont, item).Valid()) return false;
        FontName = *FontNameOf(item);
        return true;
    });
}

bool TCvScore::GetSelectionFontSize(int32_t& Size)
{
    return GetAttribute(*this, [&](const TCvItem& item) {
        // Marks have no size field in FieldOf, so those with a text report the fixed TextFontSize.
        if (IsTextMark(item))
            Size = TextFontSize;
        else if (FieldOf(atSize, item).Valid())
            Size = static_cast<int32_t>(Read(item, FieldOf(atSize, item)));
        else
            return false;
        return true;
    });
}

bool TCvScore::SelectionHasKind(int Low, int High)
{
    TCvScoreView* view = ActiveWindow();
    // Without an active window the answer is false.
    return view && view->SelectionHasKind(Low, High);
}
