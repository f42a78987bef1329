// Text entry in the score view: entering and leaving it, the caret and the
// text selection, the selected text, text-edit undo steps and the local
// re-measuring of the element being edited.

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/edit/LyricSlots.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

using Text::Utf32ToUtf8;
using Text::Utf8ToUtf32;

namespace {

// Measured width and height of a lyric, and its angle.
constexpr size_t LyricWidth = 18, LyricHeight = 20, LyricAngle = 16;
// Style byte bits.
constexpr uint8_t AlignShift = 4, AlignMask = 3, AlignCentre = 1, AlignRight = 2;

// The lines of an editable item; nil for every other kind.
std::vector<std::string>* EditLines(TCvItem* Item)
{
    // The returned pointer leads into the item's own storage, so callers edit the item directly
    // through it, and it must not be used after the item is deleted. A null result is how the
    // methods here learn that an item has no text to edit.
    if (!Item) return nullptr;
    if (Item->Kind() == ikText)
        if (auto* text = dynamic_cast<TCvText*>(Item)) return &text->Lines();
    if (HasFamily(Item->Kind(), kfLyric))
        if (auto* lyric = dynamic_cast<TCvLyric*>(Item)) return &lyric->Lines();
    return nullptr;
}

std::vector<std::string>* EditLines(PCvCalcItem Element) { return Element ? EditLines(Element->Item) : nullptr; }

// Font name, size (points), style byte and style byte offset of an editable item.
struct TTextFont {
    // Name and Size choose the font for measuring, and Style is handed to the canvas unchanged.
    std::string Name;
    int Size = 0;
    uint8_t Style = 0;
    // Bits 4 and 5 hold the alignment read by AlignedLeft, bit 3 marks reversed text, and for
    // lyrics bit 0 is the hyphen mark.
    uint8_t Flags = 0;
};

// The item must be one that EditLines accepts: everything that is not a text is cast to a lyric
// unchecked.
TTextFont ItemFont(const TCvItem& Item)
{
    TTextFont f;
    if (Item.Kind() == ikText) {
        f.Name = static_cast<const TCvText&>(Item).FontName();
        f.Size = Item.GetU8(TextBlock::FontSize);
        f.Style = Item.GetU8(TextBlock::FontStyle);
        f.Flags = Item.GetU8(TextBlock::Flags);
    } else {
        // A lyric's Text() supplies the font name here, while its words are in Lines().
        // NextSyllable copies Text() for the same reason.
        f.Name = static_cast<const TCvLyric&>(Item).Text();
        f.Size = Item.GetU8(LyricBlock::FontSize);
        f.Style = Item.GetU8(LyricBlock::FontStyle);
        f.Flags = Item.GetU8(LyricBlock::Byte3);
    }
    if (f.Name.empty()) f.Name = "Arial";
    return f;
}

// Size is passed apart from the font because the same font is used at two scales: eight units to
// the point for element boxes, and screen size for the caret and the pointer.
void SetCanvasFont(TCanvas& Canvas, const TTextFont& Font, int Size)
{
    Canvas.SetFontName(Font.Name);
    Canvas.SetFontSize(Size);
    Canvas.SetFontStyle(Font.Style);
}

// Counts code points, not bytes. Caret and selection columns use the same unit, so a UTF-8 line
// has to be decoded before a column can index it.
int LineLength(const std::string& Line) { return static_cast<int>(Utf8ToUtf32(Line).size()); }

bool IsWordSeparator(char32_t C)
{
    return C == U' ' || C == U'(' || C == U')' || C == U',' || C == U'.' || C == U';' || C == U'[' || C == U']' ||
        C == U'{' || C == U'}';
}

using TTextPlace = std::pair<int32_t, int32_t>; // line, character

// Where a line starts between Left and Right by the alignment bits of a style byte.
int AlignedLeft(TCanvas& Canvas, uint8_t Flags, int Left, int Right, const std::string& Line)
{
    switch ((Flags >> AlignShift) & AlignMask) {
    case AlignCentre: return Left + (Right - Left - Canvas.TextWidth(Line)) / 2;
    case AlignRight: return Right - Canvas.TextWidth(Line);
    default: return Left;
    }
}

} // namespace

// Caret and selection ----------------------------------------------------------------

void TCvWindow::LimitCaret(const std::vector<std::string>& Lines)
{
    // The line is limited first because the character limit is read from that line. With no lines
    // at all the caret becomes 0, 0.
    const int count = static_cast<int>(Lines.size());
    FCaretLine = std::clamp(FCaretLine, 0, std::max(count - 1, 0));
    FCaretChar = std::clamp(FCaretChar, 0, count ? LineLength(Lines[FCaretLine]) : 0);
}

void TCvWindow::InvalidateTextElement()
{
    if (FTextElement) InvalidateElement(FTextElement, ElementPage(FTextElement), 0);
}

void TCvWindow::SetTextSelStart(int Line, int Char) { SetTextSelection(Line, Char, FTextSelEndChar, FTextSelEndLine); }

void TCvWindow::SetTextSelEnd(int Line, int Char)
{
    SetTextSelection(FTextSelStartLine, FTextSelStartChar, Char, Line);
}

// The end is passed character first, then line, the reverse of the start; callers that collapse
// the selection therefore pass line, char, char, line. An unchanged selection returns early, which
// spares a repaint and a call of OnPasteChanged.
void TCvWindow::SetTextSelection(int StartLine, int StartChar, int EndChar, int EndLine)
{
    if (StartLine == FTextSelStartLine && StartChar == FTextSelStartChar && EndChar == FTextSelEndChar &&
        EndLine == FTextSelEndLine)
        return;
    FTextSelStartLine = StartLine;
    FTextSelStartChar = StartChar;
    FTextSelEndChar = EndChar;
    FTextSelEndLine = EndLine;
    InvalidateTextElement();
    if (OnPasteChanged) OnPasteChanged(this);
}

bool TCvWindow::HasTextSelection() const
{
    // Pairs compare by line first and then by character, so 0, 5 to 1, 2 is a selection although 5
    // is greater than 2. Equal ends, or an end before the start, count as no selection.
    return TTextPlace{FTextSelStartLine, FTextSelStartChar} < TTextPlace{FTextSelEndLine, FTextSelEndChar};
}

bool TCvWindow::CanCopy() const
{
    // Outside text entry the answer is about the selection in the score. Inside it, the caret's
    // line must also lie within the selected lines, the same condition DeleteTextSelection
    // applies.
    if (!FTextElement) return FHasSelection;
    return HasTextSelection() && FCaretLine >= FTextSelStartLine && FCaretLine <= FTextSelEndLine;
}

// Shared frame of the caret keys. Move changes FCaretLine and FCaretChar and returns false if the
// caret cannot go further, in which case selection and undo state stay as they are. With Shift the
// end of the selection that the caret passed follows it: from a selection collapsed at 3, Shift
// and right gives 3 to 4, Shift and left then gives 3 to 3, and once more left gives 2 to 3.
void TCvWindow::MoveCaret(bool Shift, bool TowardStart,
                          const std::function<bool(const std::vector<std::string>&)>& Move)
{
    std::vector<std::string>* lines = EditLines(FTextElement);
    if (!lines) return;
    ShowCursor(false);
    TryFinally(
        [&] {
            // Move indexes the lines by the caret, so the caret has to be brought into range
            // before it runs.
            LimitCaret(*lines);
            if (lines->empty() || !Move(*lines)) return;
            const TTextPlace caret{FCaretLine, FCaretChar};
            if (!Shift)
                SetTextSelection(FCaretLine, FCaretChar, FCaretChar, FCaretLine);
            else if (TowardStart ? caret < TTextPlace{FTextSelStartLine, FTextSelStartChar}
                                 : !(TTextPlace{FTextSelEndLine, FTextSelEndChar} < caret))
                SetTextSelStart(FCaretLine, FCaretChar);
            else
                SetTextSelEnd(FCaretLine, FCaretChar);
            // A caret movement ends the run of typing: the next edit opens an undo step of its own
            // instead of joining the last one.
            FTextUndoOpen = false;
            ScrollToCursor(-1, false);
        },
        [&] { ShowCursor(true); });
}

namespace {

// One character left or right across line ends; false at the text's start or end.
bool StepLeft(const std::vector<std::string>& Lines, int32_t& Line, int32_t& Char)
{
    // A line break counts as one step: from column 0 the caret goes to the end of the line above.
    // Line must already be a valid index.
    if (Char > 0) {
        --Char;
        return true;
    }
    if (Line == 0) return false;
    --Line;
    Char = LineLength(Lines[Line]);
    return true;
}

bool StepRight(const std::vector<std::string>& Lines, int32_t& Line, int32_t& Char)
{
    if (Char < LineLength(Lines[Line])) {
        ++Char;
        return true;
    }
    if (Line + 1 >= static_cast<int>(Lines.size())) return false;
    ++Line;
    Char = 0;
    return true;
}

// Scans from the caret in one direction: over word characters until a
// separator is passed, over separators, stopping at the first word character
// after a separator; lines are crossed, the text's ends stop the scan.
void WordStep(const std::vector<std::string>& Lines, int32_t& Line, int32_t& Char, bool Right)
{
    // In "one two", Ctrl and right from column 0 ends at 4, before the "t"; Ctrl and left from
    // column 7 ends at 3, just behind "one". The caller has already made a single step when the
    // scan begins.
    bool passed = false;
    std::u32string text = Utf8ToUtf32(Lines[Line]);
    for (;;) {
        const bool inLine = Right ? Char < static_cast<int>(text.size()) : Char > 0;
        // A line end does not count as a separator, so the scan runs on into the next line until
        // it has passed a real one. The decoded copy in text must be replaced whenever Line
        // changes.
        if (!inLine) {
            if (Right ? Line + 1 >= static_cast<int>(Lines.size()) : Line == 0) return;
            Line += Right ? 1 : -1;
            text = Utf8ToUtf32(Lines[Line]);
            Char = Right ? 0 : static_cast<int>(text.size());
            continue;
        }
        // The character examined is the one about to be crossed: the one at the caret going right,
        // the one before it going left.
        const char32_t c = text[Right ? Char : Char - 1];
        if (IsWordSeparator(c))
            passed = true;
        else if (passed)
            return;
        Char += Right ? 1 : -1;
    }
}

} // namespace

void TCvWindow::CaretHome(bool Shift)
{
    MoveCaret(Shift, true, [&](const std::vector<std::string>&) {
        if (FCaretChar == 0) return false;
        FCaretChar = 0;
        return true;
    });
}

void TCvWindow::CaretEnd(bool Shift)
{
    MoveCaret(Shift, false, [&](const std::vector<std::string>& Lines) {
        const int end = LineLength(Lines[FCaretLine]);
        if (FCaretChar == end) return false;
        FCaretChar = end;
        return true;
    });
}

void TCvWindow::CaretLeft(bool Shift, bool Ctrl)
{
    MoveCaret(Shift, true, [&](const std::vector<std::string>& Lines) {
        if (!StepLeft(Lines, FCaretLine, FCaretChar)) return false;
        if (Ctrl) WordStep(Lines, FCaretLine, FCaretChar, false);
        return true;
    });
}

void TCvWindow::CaretRight(bool Shift, bool Ctrl)
{
    MoveCaret(Shift, false, [&](const std::vector<std::string>& Lines) {
        if (!StepRight(Lines, FCaretLine, FCaretChar)) return false;
        if (Ctrl) WordStep(Lines, FCaretLine, FCaretChar, true);
        return true;
    });
}

// The column is cut to the length of the new line and not remembered: from column 10 over a line
// of 4 characters the caret goes to 4 and stays at 4 on a longer line above.
void TCvWindow::CaretUp(bool Shift)
{
    MoveCaret(Shift, true, [&](const std::vector<std::string>& Lines) {
        if (FCaretLine == 0) return false;
        --FCaretLine;
        FCaretChar = std::min(FCaretChar, LineLength(Lines[FCaretLine]));
        return true;
    });
}

void TCvWindow::CaretDown(bool Shift)
{
    MoveCaret(Shift, false, [&](const std::vector<std::string>& Lines) {
        if (FCaretLine + 1 >= static_cast<int>(Lines.size())) return false;
        ++FCaretLine;
        FCaretChar = std::min(FCaretChar, LineLength(Lines[FCaretLine]));
        return true;
    });
}

std::string TCvWindow::GetSelectedText() const
{
    const std::vector<std::string>* lines = EditLines(FTextElement);
    // CanCopy answers for the score's selection when no text is being edited, so the null test on
    // the lines must come first.
    if (!lines || !CanCopy()) return {};
    std::u32string result;
    // The stored selection can reach past the present lines, so line and columns are limited here.
    // With no lines, last is -1 and the loop does not run.
    const int last = std::min<int>(FTextSelEndLine, static_cast<int>(lines->size()) - 1);
    // Every line after the first begins with its break, also when the
    // selection starts at the end of the first.
    const int first = std::max(FTextSelStartLine, 0);
    for (int l = first; l <= last; ++l) {
        const std::u32string line = Utf8ToUtf32((*lines)[l]);
        const int size = static_cast<int>(line.size());
        // For the lines "abc" and "de" with the selection 0, 1 to 1, 1 the result is "bc", CR LF,
        // "d". Limiting to by from keeps the length given to substr from going negative.
        const int from = std::clamp(l == FTextSelStartLine ? FTextSelStartChar : 0, 0, size);
        const int to = std::clamp(l == FTextSelEndLine ? FTextSelEndChar : size, from, size);
        if (l > first) result += U"\r\n";
        result += line.substr(from, to - from);
    }
    return Utf32ToUtf8(result);
}

// Must be called before the lines are changed, since the snapshot is what undo goes back to. The
// first edit opens a step; while FTextUndoOpen is set, later edits join it and their Kind and
// Caption are not used, so a run of typing is undone as one.
void TCvWindow::BeginTextUndo(uint8_t Kind, const std::string& Caption)
{
    if (!FScore || !FTextElement) return;
    if (FTextUndoOpen) {
        FScore->EndTextEditUndo();
        return;
    }
    FScore->SnapshotTextEdit(FScore->BeginUndoStep(Kind, Caption), FTextElement);
    FTextUndoOpen = true;
}

// Entering and leaving --------------------------------------------------------------

PCvCalcItem TCvWindow::CurrentTextElement()
{
    // A recalculation refills the pooled placements: when the held one now
    // shows another item, the item's placement is looked up again.
    if (!FTextElement || FTextElement->Item == FTextItem) return FTextElement;
    // FTextItem is the lasting identity of the edited element and FTextElement just its present
    // placement. If no placement is found, both become null and text entry has ended.
    FTextElement = FScore ? FScore->FindItemPlacement(FTextItem, -1) : nullptr;
    if (!FTextElement) FTextItem = nullptr;
    return FTextElement;
}

// Leaves the present element, then enters Element; null means leaving text entry altogether.
// Leaving takes one of three ways: an empty lyric is deleted, a changed text is measured or the
// score recalculated, and anything else is re-measured, with its stored size put back if it was
// not modified.
void TCvWindow::SetTextElement(PCvCalcItem Element)
{
    PCvCalcItem present = CurrentTextElement();
    if (Element == present) return;
    // Leaving may recalculate, which refills the pooled placements: the
    // element to enter is then found again through its item.
    const TCvItem* target = Element ? Element->Item : nullptr;
    // The old positions mean nothing in another text, so the selection is reset as soon as an
    // element is left.
    if (present) FTextSelStartChar = FTextSelStartLine = FTextSelEndChar = FTextSelEndLine = 0;
    TCvItem* item = present ? present->Item : nullptr;
    const uint8_t kind = item ? item->Kind() : 0;
    const std::vector<std::string>* lines = EditLines(item);
    // This holds just for leaving to nothing. Going on from an empty syllable to another element
    // keeps the empty one.
    if (!Element && lines && (kind == ikLyric || kind == ikInstrumentName) &&
        (lines->empty() || (lines->size() == 1 && lines->front().empty()))) {
        // An empty lyric is deleted as it is left; failures to record it are
        // ignored. The step is a deletion: text-entry steps replay only
        // text-edit records, not the measure record this one holds.
        TCvUndoStep* step = nullptr;
        try {
            step = FScore->BeginUndoStep(ukDeleteSelection, "");
            FScore->SnapshotMeasure(step, item->GetMeasure(), -1);
        } catch (const std::exception&) {
        }
        ShowCursor(false);
        // Both pointers are cleared before the item is deleted, so the recalculation and repaint
        // below do not find the window still holding it. Neither item nor lines may be used after
        // the delete.
        FTextElement = nullptr;
        FTextItem = nullptr;
        delete item;
        FScore->Recalculate(0);
        InvalidatePages();
        ShowCursor(true);
    } else if (FTextModified && !Element && lines) {
        const bool text = kind == ikText;
        // The stored size belongs to the old words and is cleared. A plain text is measured again
        // at once below; a lyric or instrument name goes through a recalculation of the score
        // instead.
        item->PutI16(text ? TextBlock::Width : LyricWidth, 0);
        item->PutI16(text ? TextBlock::Height : LyricHeight, 0);
        if (kind == ikLyric || kind == ikInstrumentName) {
            if (kind == ikInstrumentName) item->PutI16(LyricBlock::OffsetX, 0);
            FScore->Recalculate(0);
            InvalidatePages();
            present = CurrentTextElement();
        } else {
            MeasureTextElement(present, true, true);
        }
    } else {
        // Leaving measures with rotation, entering without it: while it is edited the element has
        // an upright box, and its rotated box comes back here.
        MeasureTextElement(present, true, true);
        // Left as it was: its words as before it was entered.
        if (present && !FTextModified) RestoreTextEntryWords(*present->Item);
    }
    // Compares against the item remembered at the top: if the pooled placement now shows a
    // different item, Element is no longer what the caller asked for.
    if (Element && Element->Item != target) Element = FScore ? FScore->FindItemPlacement(target, -1) : nullptr;
    ShowCursor(false);
    TryFinally(
        [&] {
            FTextElement = Element;
            FTextItem = Element ? Element->Item : nullptr;
            // Emptied first, so that an element without lines, or with too short a block, leaves
            // no bytes of the previous element behind.
            FTextEntryWords = {};
            if (Element && EditLines(Element->Item)) {
                const std::vector<uint8_t>& block = Element->Item->Block();
                const size_t at = Element->Item->Kind() == ikText ? TextBlock::Width : LyricWidth;
                // The four bytes are the 16-bit width and height, which lie side by side.
                // MeasureTextElement overwrites them, and RestoreTextEntryWords needs this copy to
                // undo that.
                if (block.size() >= at + 4) {
                    FTextEntryWords.Item = Element->Item;
                    FTextEntryWords.At = at;
                    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), 4, FTextEntryWords.Bytes);
                }
            }
            MeasureTextElement(Element, false, true);
            // Entering measures the text for its box, not for the score.
            if (Element) RestoreTextEntryWords(*Element->Item);
            // These flags describe the element just entered. A caller that has already changed the
            // score, such as NextSyllable, must set FTextModified after this call, not before.
            FTextUndoOpen = false;
            FTextModified = false;
        },
        [&] { ShowCursor(true); });
    if (OnPasteChanged) OnPasteChanged(this);
}

// Drops text entry without the work of SetTextElement: no empty lyric is deleted, nothing is
// measured or recalculated, and the selection positions stay as they are.
void TCvWindow::LeaveTextEntry()
{
    PCvCalcItem present = CurrentTextElement();
    if (!present) return;
    ShowCursor(false);
    InvalidateElement(present, ElementPage(present), 0);
    FTextElement = nullptr;
    FTextItem = nullptr;
    FTextUndoOpen = false;
    FTextModified = false;
    ShowCursor(true);
    if (OnPasteChanged) OnPasteChanged(this);
}

// Measuring --------------------------------------------------------------------------

void TCvWindow::MeasureTextElement(PCvCalcItem Element, bool Rotate, bool Remeasure)
{
    if (!Element) return;
    TCvItem* item = Element->Item;
    const std::vector<std::string>* lines = EditLines(item);
    if (!lines) return;
    if (Remeasure) {
        // The old area has to be invalidated while Box still holds it; the call at the end covers
        // the new one.
        InvalidateElement(Element, ElementPage(Element), 0);
        const uint8_t kind = item->Kind();
        const bool text = kind == ikText;
        const TTextFont font = ItemFont(*item);
        std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
        // Boxes are in eighths of a model unit, so 12 points are measured at 96. A size of 0 gives
        // 64, which matches the fallback of 8 used for the caret.
        SetCanvasFont(*canvas, font, font.Size ? font.Size * 8 : 64);
        int w = 0, h = 0;
        for (const std::string& line : *lines) w = std::max(w, canvas->TextWidth(line));
        const int count = static_cast<int>(lines->size());
        TRect r;
        if (text) {
            // The smallest width, and the height used when there are no lines, keep an empty text
            // from shrinking to nothing. The box then gets a margin of 24 on each side, which is
            // not part of the stored width and height.
            w = std::max(w, 128);
            h = canvas->TextHeight("A") * count;
            if (h == 0) h = 128;
            const int x = item->GetI16(TextBlock::X), y = item->GetI16(TextBlock::Y);
            r = Rect(x - 24, y - 24, x + w + 24, y + h + 24);
        } else {
            // A lyric with no lines is given the width of the word "Empty"; one holding an empty
            // line gets the smallest width of 64.
            if (lines->empty()) w = canvas->TextWidth("Empty");
            w = std::max(w, 64);
            h = canvas->TextHeight("A") * count + 24;
            // Offsets are scaled by the score's percentage: 40 at a scale of 50 gives 20.
            const int scale = FScore ? FScore->Scale() : 100;
            const int xo = item->GetI16(LyricBlock::OffsetX) * scale / 100;
            const int yo = item->GetI16(LyricBlock::OffsetY) * scale / 100;
            // The rectangle is still relative to the lyric's anchor. A lyric is centred on its
            // offset, so an offset of 10 and a width of 100 start at -40. An instrument name
            // starts at 0 because PlaceLyricRect adds its offset.
            const int left = kind == ikInstrumentName ? 0 : kind == ikLyric ? xo - w / 2 : xo;
            r = Rect(left, yo, left + w, yo + h);
        }
        const int angle = item->GetI16(text ? TextBlock::Angle : LyricAngle);
        const size_t widthAt = text ? TextBlock::Width : LyricWidth;
        const size_t heightAt = text ? TextBlock::Height : LyricHeight;
        if (Rotate && angle != 0) {
            const double a = angle * std::numbers::pi / 180.0;
            const double c = std::cos(a), s = std::sin(a);
            // The box starts as the origin, the corner that rotation leaves in place, and grows by
            // the other three. At 90 degrees, a box 100 wide and 20 high becomes 20 wide and 100
            // high and lies above its origin.
            TRect b = Rect(0, 0, 0, 0);
            for (const TPoint p : {Point(r.Width(), 0), Point(0, r.Height()), Point(r.Width(), r.Height())}) {
                const int x = static_cast<int>(std::lround(p.X * c + p.Y * s));
                const int y = static_cast<int>(std::lround(-p.X * s + p.Y * c));
                b = Rect(std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x), std::max(b.Bottom, y));
            }
            r = Rect(r.Left + b.Left, r.Top + b.Top, r.Left + b.Right, r.Top + b.Bottom);
            // After rotation both stored words are 0; the upright w and h are stored just in the
            // other branch.
            item->PutI16(widthAt, 0);
            item->PutI16(heightAt, 0);
        } else {
            item->PutI16(widthAt, static_cast<int16_t>(w));
            item->PutI16(heightAt, static_cast<int16_t>(h));
        }
        // A text's X and Y already give its place on the page, while a lyric's rectangle has yet
        // to be moved to its measure and row.
        if (!text) PlaceLyricRect(Element, r);
        Element->Box = r;
        Element->Box2 = r;
    }
    InvalidateElement(Element, ElementPage(Element), 0);
}

// Moves R from the lyric's anchor to its place on the page. If the layout, the part or the row
// cannot be found, R is left unmoved.
void TCvWindow::PlaceLyricRect(PCvCalcItem Element, TRect& R) const
{
    TCvItem* item = Element->Item;
    const TCvMeasureLayout* m = Element->Layout;
    TCvMeasure* measure = item->GetMeasure();
    if (!m || !m->System || !m->System->Page || !measure || !measure->Part()) return;
    const TCvLayoutSystem& system = *m->System;
    const TCvLayoutPage& page = *system.Page;
    const int partIndex = measure->Part()->Index;
    if (partIndex < 0 || partIndex >= static_cast<int>(system.Parts.size()) || !system.Parts[partIndex]) return;
    const int firstRow = system.Parts[partIndex]->FirstRow;
    // The row count and the row list may differ in length, so the smaller one bounds the indexing
    // below.
    const int rows = std::min<int>(page.RowCount, static_cast<int>(page.Rows.size()));
    const uint8_t kind = item->Kind();
    int dy = 0, dx = m->Left;
    if (kind == ikInstrumentName) {
        if (firstRow >= rows) return;
        const TCvLayoutRow& row = *page.Rows[firstRow];
        // An instrument name stands halfway between the bounds of the part's first row, and its
        // horizontal offset is added here.
        dy = (row.UpperBound + row.LowerBound) / 2;
        dx += item->GetI16(LyricBlock::OffsetX) * (FScore ? FScore->Scale() : 100) / 100;
    } else {
        // The high four bits of the voice key give the row within the part: 0x21 means two rows
        // below the first.
        const int r = firstRow + (item->GetU8(LyricBlock::VoiceKey) >> 4);
        if (r >= rows) return;
        dy = page.Rows[r]->TopLine;
        const int pos = item->GetU16(LyricBlock::Position);
        // The position indexes the measure's slots. One beyond their capacity adds nothing, which
        // leaves the lyric at the left edge of the measure.
        if (pos < m->SlotCapacity()) dx += m->Slots[pos];
    }
    R = Rect(R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy);
}

// The caret ----------------------------------------------------------------------------

bool TCvWindow::CaretShape(TCursorShape& S)
{
    S = {};
    PCvCalcItem e = CurrentTextElement();
    const std::vector<std::string>* lines = EditLines(e);
    if (!lines || lines->empty()) return false;
    const int pageIndex = ElementPage(e);
    if (pageIndex < 0 || pageIndex >= FPageCount) return false;
    const TCvPageRect& pr = FPageRects[pageIndex];
    const TTextFont font = ItemFont(*e->Item);
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    SetCanvasFont(*canvas, font, ModelToScreen(font.Size ? font.Size : 8));
    // The limits apply to local copies; the stored caret is not changed by drawing it.
    const int line = std::clamp(FCaretLine, 0, static_cast<int>(lines->size()) - 1);
    const std::u32string text = Utf8ToUtf32((*lines)[line]);
    const int left = Model8ToScreen(e->Box.Left), right = Model8ToScreen(e->Box.Right);
    // The line's start depends on its alignment within the box; the width of the characters before
    // the caret is then added. Each line is one height of "A" tall, so at 14 pixels the third line
    // starts 28 below the top of the box.
    int x = AlignedLeft(*canvas, font.Flags, left, right, (*lines)[line]) + pr.Left;
    const int chars = std::clamp(FCaretChar, 0, static_cast<int>(text.size()));
    x += canvas->TextWidth(Utf32ToUtf8(text.substr(0, chars)));
    const int a = canvas->TextHeight("A");
    S.X = x;
    S.Y1 = Model8ToScreen(e->Box.Top) + pr.Top + a * line;
    S.Y2 = S.Y1 + a;
    return true;
}

void TCvWindow::ScrollToCaret()
{
    TCursorShape s;
    if (!CaretShape(s)) return;
    const int rw = FRule.Visible() ? FRule.Width() : 0;
    const int h = FHorzScrollBar.Position(), v = FVertScrollBar.Position();
    const int vbar = FVertScrollBar.Width(), hbar = FHorzScrollBar.Height();
    const int cw = ClientWidth(), ch = ClientHeight();
    // Scrolls no further than needed. With a client width of 800, a scroll bar of 16, no ruler and
    // position 0, a caret at 1000 gives 1000 + 16 - 800 = 216, which puts it at the right edge of
    // the visible 784. Vertically the top of the caret is tested against the upper edge and its
    // bottom against the lower.
    const int nh = s.X < h ? s.X : cw - vbar - rw < s.X - h ? s.X + vbar + rw - cw : h;
    const int nv = s.Y1 < v ? s.Y1 : ch - hbar - rw < s.Y2 - v ? s.Y2 + hbar + rw - ch : v;
    ScrollTo(nh, nv);
}

// Puts the caret at a point in client coordinates while an element is being edited. A point
// outside the element's box changes nothing.
void TCvWindow::PlaceCaretAtPointer(TPoint P)
{
    PCvCalcItem e = CurrentTextElement();
    std::vector<std::string>* lines = EditLines(e);
    if (!lines) return;
    const int pageIndex = ElementPage(e);
    const TPoint o = PageClientOrigin(pageIndex);
    TRect r = ElementUpdateRect(e, e->Box);
    r = Rect(r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y);
    if (P.X < r.Left || P.X >= r.Right || P.Y < r.Top || P.Y >= r.Bottom) return;
    const TTextFont font = ItemFont(*e->Item);
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    SetCanvasFont(*canvas, font, ModelToScreen(font.Size ? font.Size : 8));
    // An element without lines gets an empty one, so that the line limit below has a valid upper
    // end.
    if (lines->empty()) lines->emplace_back();
    ShowCursor(false);
    TryFinally(
        [&] {
            const int a = std::max(canvas->TextHeight("A"), 1);
            // A point above the first line or below the last is taken as that line.
            const int line = std::clamp((P.Y - r.Top - ModelToScreen(3)) / a, 0, static_cast<int>(lines->size()) - 1);
            const std::u32string text = Utf8ToUtf32((*lines)[line]);
            const int boxLeft = Model8ToScreen(e->Box.Left);
            int left = r.Left + ModelToScreen(3) +
                AlignedLeft(*canvas, font.Flags, boxLeft, Model8ToScreen(e->Box.Right), (*lines)[line]) - boxLeft;
            int chars = static_cast<int>(text.size());
            for (int i = 0; i < static_cast<int>(text.size()); ++i) {
                const int w = canvas->TextWidth(Utf32ToUtf8(text.substr(i, 1)));
                // The caret goes before the first character whose right edge reaches the pointer:
                // with the text at 10, characters 8 wide and the pointer at 20, the first ends at
                // 18 and the second at 26, so the caret is at 1. Past the last character, it goes
                // to the end of the line.
                if (P.X - w - left <= 0) {
                    chars = i;
                    break;
                }
                left += w;
            }
            FCaretLine = line;
            FCaretChar = chars;
            const TTextPlace caret{line, chars};
            // A plain press collapses the selection to the caret. While the press is tracked, a
            // caret before the selection's end moves the start, and otherwise one after the start
            // moves the end.
            if (!FPressTracking)
                SetTextSelection(line, chars, chars, line);
            else if (caret < TTextPlace{FTextSelEndLine, FTextSelEndChar})
                SetTextSelStart(line, chars);
            else if (TTextPlace{FTextSelStartLine, FTextSelStartChar} < caret)
                SetTextSelEnd(line, chars);
        },
        [&] { ShowCursor(true); });
}

// Editing the lines ---------------------------------------------------------------------

namespace {

constexpr uint8_t ReverseBit = 8, HyphenBit = 1, SpaceKeptBits = 0x0E;
constexpr uint8_t ukLyricEntry = 7;

// In reversed text a typed character goes in at the caret and the caret stays in front of it, so
// what was typed last lies after the caret, and that is what Backspace removes.
bool Reversed(const TCvItem& Item) { return (ItemFont(Item).Flags & ReverseBit) != 0; }

std::string OneChar(char32_t C) { return Utf32ToUtf8(std::u32string(1, C)); }

// The lines of a pasted text: CR LF, CR and LF each end one; blank lines stay.
std::vector<std::u32string> SplitLines(const std::u32string& Text)
{
    // Starts with one line, so the result is not empty even for an empty text and callers may use
    // front() and back(). "a", CR LF, LF, "b" gives "a", an empty line and "b".
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t c = Text[i];
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < Text.size() && Text[i + 1] == U'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace

// Shared frame of the edits. Change gets the item's own lines with the caret already in range, and
// may rely on FTextElement being up to date. Edits may nest: typing over a selection runs
// DeleteTextSelection inside another Change.
void TCvWindow::EditText(const std::function<void(std::vector<std::string>&)>& Change)
{
    std::vector<std::string>* lines = EditLines(CurrentTextElement());
    if (!lines) return;
    ShowCursor(false);
    TryFinally(
        [&] {
            LimitCaret(*lines);
            // Without re-measuring, this just marks the area the text covers before the change for
            // repainting.
            MeasureTextElement(FTextElement, false, false);
            Change(*lines);
        },
        [&] {
            ScrollToCursor(-1, false);
            ShowCursor(true);
        });
}

void TCvWindow::CollapseTextSelection() { SetTextSelection(FCaretLine, FCaretChar, FCaretChar, FCaretLine); }

// Closing steps of an edit, called once lines and caret have their new values, since the measuring
// reads the one and the collapsed selection the other. FTextModified makes leaving recalculate or
// measure instead of putting the old size back.
void TCvWindow::TextEdited()
{
    MeasureTextElement(FTextElement, false, true);
    if (FScore) FScore->DoChanged(this);
    CollapseTextSelection();
    FTextModified = true;
}

bool TCvWindow::DeleteTextSelection()
{
    bool deleted = false;
    EditText([&](std::vector<std::string>& Lines) {
        if (Lines.empty() || !HasTextSelection() || FCaretLine < FTextSelStartLine || FCaretLine > FTextSelEndLine)
            return;
        const int last = static_cast<int>(Lines.size()) - 1;
        // The selection may reach past the present lines, so its ends are limited before anything
        // is indexed.
        const int startLine = std::clamp(FTextSelStartLine, 0, last), endLine = std::clamp(FTextSelEndLine, 0, last);
        const std::u32string start = Utf8ToUtf32(Lines[startLine]), end = Utf8ToUtf32(Lines[endLine]);
        const int startChar = std::clamp(FTextSelStartChar, 0, static_cast<int>(start.size()));
        int endChar = std::clamp(FTextSelEndChar, 0, static_cast<int>(end.size()));
        if (endLine == startLine) endChar = std::max(endChar, startChar);
        // Opens the step while the lines are still whole. Inside a typed replacement the step is
        // already open and the deletion joins it.
        BeginTextUndo(ukTextDeleted, "");
        // Joins what precedes the selection to what follows it: "abcd" and "efgh" selected from 0,
        // 2 to 1, 1 become "abfgh". The lines after the first, up to the end line, are then
        // erased; within a single line that range is empty.
        Lines[startLine] = Utf32ToUtf8(start.substr(0, startChar) + end.substr(endChar));
        Lines.erase(Lines.begin() + startLine + 1, Lines.begin() + std::max(endLine, startLine) + 1);
        FCaretLine = startLine;
        FCaretChar = startChar;
        TextEdited();
        deleted = true;
    });
    return deleted;
}

// Takes one UTF-16 unit at a time. Codes up to 27, which include Backspace, Enter and Escape, are
// ignored here.
void TCvWindow::TextInputChar(char16_t Character16, bool Ctrl)
{
    if (Character16 <= 27) return;
    // Characters outside the basic plane come as two units.
    char32_t c = Character16;
    if (Character16 >= 0xD800 && Character16 <= 0xDBFF) {
        // The first half of a pair is kept until its second half arrives; any other character
        // accepted in between discards it.
        FHighSurrogate = Character16;
        return;
    }
    if (Character16 >= 0xDC00 && Character16 <= 0xDFFF) {
        if (!FHighSurrogate) return;
        // For D83D followed by DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((FHighSurrogate - 0xD800) << 10) + (Character16 - 0xDC00);
    }
    FHighSurrogate = 0;
    PCvCalcItem element = CurrentTextElement();
    if (!EditLines(element)) return;
    // In a lyric, space and hyphen end the syllable and go on to the next note. With Ctrl they are
    // typed as characters.
    if (element->Item->Kind() == ikLyric && (c == U' ' || c == U'-') && !Ctrl) {
        NextSyllable(c);
        return;
    }
    EditText([&](std::vector<std::string>& Lines) {
        // The step is opened before the selection is deleted, so one undo brings back the selected
        // text and removes the typed character.
        BeginTextUndo(ukTextTyped, OneChar(c));
        DeleteTextSelection();
        if (Lines.empty()) Lines.emplace_back();
        // Deleting the selection may have left fewer lines or characters than the caret expects.
        LimitCaret(Lines);
        std::u32string line = Utf8ToUtf32(Lines[FCaretLine]);
        line.insert(line.begin() + FCaretChar, c);
        Lines[FCaretLine] = Utf32ToUtf8(line);
        if (!Reversed(*FTextElement->Item)) ++FCaretChar;
        TextEdited();
    });
}

namespace {

// Whether a rest of the voice, and no note, starts at the view's cursor,
// without a syllable of the verse (one there, read from a file, is kept reachable).
bool RestAtCursor(const TCvWindow& View, int VoiceKey, int Verse)
{
    const TCvMeasure* at = View.Score() ? View.Score()->ActiveMeasure() : nullptr;
    if (!at || CvLyrics::FindSyllable(*at, View.FCursorTime, VoiceKey, Verse, false)) return false;
    bool rest = false;
    for (const TCvItem* item : at->Items())
        if (CvRhythm::TakesTime(item) && CvRhythm::Key(*item) == VoiceKey &&
            CvRhythm::Start(*item) == View.FCursorTime) {
            // A note at the cursor decides at once, even if a rest of the same voice starts there
            // too.
            if (CvRhythm::IsNote(item)) return false;
            rest = rest || CvRhythm::IsRest(item);
        }
    return rest;
}

// Moves the cursor on (Move) while it stands on a rest of the voice.
void PassRests(const TCvWindow& View, int VoiceKey, int Verse, const std::function<void()>& Move)
{
    while (RestAtCursor(View, VoiceKey, Verse)) {
        // Index and time are noted before the move. If neither changes, the cursor has reached an
        // end of the score, and without this test the loop would not stop.
        const int measure = View.Score()->ActiveMeasure()->Index, time = View.FCursorTime;
        Move();
        const TCvMeasure* at = View.Score()->ActiveMeasure();
        if (!at || (at->Index == measure && View.FCursorTime == time)) return;
    }
}

} // namespace

void TCvWindow::MoveCursorInTextEntry(bool Forward)
{
    // Moving clears the selection, which would leave text entry: the
    // element stays in it until the next one is entered.
    const PCvCalcItem element = FTextElement;
    // Both pointers are set aside, since CurrentTextElement compares the one with the other, and
    // the clean-up restores them even if the movement throws.
    TCvItem* item = FTextItem;
    FTextElement = nullptr;
    FTextItem = nullptr;
    TryFinally([&] { Forward ? CursorRight(false) : CursorLeft(false); },
               [&] {
                   FTextElement = element;
                   FTextItem = item;
               });
}

// Goes from the present lyric to the next note of its voice and enters the syllable there, making
// one if the verse has none. The present element must be a lyric, which TextInputChar has checked.
void TCvWindow::NextSyllable(char32_t Character)
{
    auto* left = static_cast<TCvLyric*>(FTextElement->Item);
    TCvMeasure* measure = left->GetMeasure();
    if (!FScore || !measure || !measure->Part()) return;
    ShowCursor(false);
    TryFinally(
        [&] {
            // The score's cursor need not be at the syllable being edited, so measure, time and
            // part are set from it before moving on.
            SetActiveMeasure(measure->Index);
            SetCursorTime(left->GetU16(LyricBlock::Position));
            SetActivePart(measure->Part()->Index);
            // Voice, verse and style of the next syllable come from this copy, so the steps below
            // do not depend on the old item staying unchanged.
            TCvLyric kept(nullptr);
            kept.Assign(*left);
            MoveCursorInTextEntry(true);
            // Syllables go on notes: the step passes the voice's rests, as the lyric strip does.
            PassRests(*this, kept.GetU8(LyricBlock::VoiceKey), kept.GetU8(LyricBlock::Line),
                      [this] { MoveCursorInTextEntry(true); });
            TCvPart* part = FScore->ActivePart();
            // Taken before NeedMeasure, which may append measures; RecordAppended uses the earlier
            // count for the undo step.
            const int count = part ? part->MeasureCount() : 0;
            TCvMeasure* next = FScore->NeedMeasure(-1);
            if (!next) return;
            // The selection goes before the step opens: a text step it makes
            // addresses the syllable by its index before this step inserts one.
            DeleteTextSelection();
            // If recording the step fails, the syllable is still entered.
            try {
                TCvUndoStep* step = FScore->BeginUndoStep(ukLyricEntry, "");
                CvLyrics::RecordAppended(*FScore, step, *part, count);
                FScore->SnapshotMeasure(step, next, -1);
            } catch (const std::exception&) {
            }
            const int key = kept.GetU8(LyricBlock::VoiceKey), verse = kept.GetU8(LyricBlock::Line);
            // A syllable already there is entered with its words kept; it still takes over the
            // font, colour and vertical offset below.
            TCvLyric* lyric = CvLyrics::FindSyllable(*next, FCursorTime, key, verse, false);
            if (!lyric) {
                lyric = CvLyrics::NewLyric(*FScore, *next, ikLyric, FCursorTime);
                lyric->Lines().assign(1, std::string());
            }
            lyric->SetText(kept.Text());
            for (size_t at : {LyricBlock::FontStyle, LyricBlock::FontSize, LyricBlock::VoiceKey, LyricBlock::Line})
                lyric->PutU8(at, kept.GetU8(at));
            lyric->PutU32(LyricBlock::Color, kept.GetU32(LyricBlock::Color));
            lyric->PutI16(LyricBlock::OffsetY, kept.GetI16(LyricBlock::OffsetY));
            // A hyphen sets bit 0 and keeps the other bits, while a space keeps just bits 1 to 3.
            // From 0x18, a hyphen gives 0x19 and a space 0x08.
            const uint8_t style = kept.GetU8(LyricBlock::Byte3);
            lyric->PutU8(LyricBlock::Byte3,
                         static_cast<uint8_t>(Character == U'-' ? style | HyphenBit : style & SpaceKeptBits));
            FCaretLine = FCaretChar = 0;
            // The recalculation must come first: a new lyric has to have a placement before text
            // entry can find and enter it.
            FScore->Recalculate(FCursorPage);
            SetTextElement(FScore->FindItemPlacement(lyric, -1));
            CollapseTextSelection();
            FScore->InvalidateWindows();
            FScore->DoChanged(this);
            FTextModified = true;
        },
        [&] {
            ScrollToCursor(-1, false);
            ShowCursor(true);
        });
}

// Enters the nearest syllable of the same verse before the present one, for a Backspace at the
// very start of the text. Returns false if none is found there.
bool TCvWindow::PreviousSyllable()
{
    TCvItem* item = FTextElement->Item;
    const std::vector<std::string>& lines = *EditLines(item);
    // Read before the move, while item is still the element being left.
    const bool leftEmpty = lines.empty() || lines.front().empty();
    const int verse = HasFamily(item->Kind(), kfLyric) ? item->GetU8(LyricBlock::Line) : 0;
    MoveCursorInTextEntry(false);
    // Only an existing measure can hold the syllable; one made here would
    // change the score with no undo step.
    auto syllable = [&]() -> TCvLyric* {
        TCvMeasure* measure = FScore ? FScore->ActiveMeasure() : nullptr;
        return measure ? CvLyrics::FindSyllable(*measure, FCursorTime, CvLyrics::AnyVoice, verse, false) : nullptr;
    };
    TCvLyric* lyric = syllable();
    // Syllables stand on notes: a rest without one is passed, as the step forward passes it.
    if (!lyric && HasFamily(item->Kind(), kfLyric)) {
        PassRests(*this, item->GetU8(LyricBlock::VoiceKey), verse, [this] { MoveCursorInTextEntry(false); });
        lyric = syllable();
    }
    if (!lyric) return false;
    FCaretLine = 0;
    // The caret is put where the next Backspace removes the syllable's last typed character: at
    // the end, or at 0 in reversed text.
    FCaretChar = Reversed(*lyric) || lyric->Lines().empty() ? 0 : LineLength(lyric->Lines().front());
    SetTextElement(FScore->FindItemPlacement(lyric, -1));
    CollapseTextSelection();
    if (!leftEmpty) MeasureTextElement(FTextElement, false, true);
    return true;
}

void TCvWindow::TextBackspace()
{
    if (DeleteTextSelection()) return;
    EditText([&](std::vector<std::string>& Lines) {
        const bool reverse = Reversed(*FTextElement->Item);
        std::u32string line = Lines.empty() ? std::u32string() : Utf8ToUtf32(Lines[FCaretLine]);
        const int length = static_cast<int>(line.size());
        // Backspace has nothing to erase in this line: the caret is at its start, or at its end
        // when reversed. An item without lines also comes here with the caret at 0, 0, so the
        // empty list is not indexed.
        if (reverse ? FCaretChar == length : FCaretChar == 0) {
            if (FCaretLine == 0) {
                // From here on Lines belongs to the syllable that was left, and just TextEdited,
                // which works on the newly entered element, may follow.
                if (!PreviousSyllable()) return;
            } else {
                BeginTextUndo(ukTextDeleted, "");
                std::string& previous = Lines[FCaretLine - 1];
                // The caret goes to the seam and is set before the lines are joined. "ab" and "cd"
                // become "abcd" with the caret at 2; reversed, they become "cdab", also at 2.
                FCaretChar = reverse ? length : LineLength(previous);
                previous = reverse ? Lines[FCaretLine] + previous : previous + Lines[FCaretLine];
                Lines.erase(Lines.begin() + FCaretLine);
                --FCaretLine;
            }
        } else {
            // Reversed text loses the character after the caret, other text the one before it; in
            // both cases the caret ends where the character stood.
            const int at = reverse ? FCaretChar : FCaretChar - 1;
            BeginTextUndo(ukTextDeleted, OneChar(line[at]));
            line.erase(line.begin() + at);
            Lines[FCaretLine] = Utf32ToUtf8(line);
            FCaretChar = at;
        }
        TextEdited();
    });
}

// Erases the character after the caret, in reversed text too, or joins the next line on at a
// line's end. The caret does not move.
void TCvWindow::TextDeleteChar()
{
    if (DeleteTextSelection()) return;
    EditText([&](std::vector<std::string>& Lines) {
        if (!Lines.empty()) {
            std::u32string line = Utf8ToUtf32(Lines[FCaretLine]);
            if (FCaretChar < static_cast<int>(line.size())) {
                BeginTextUndo(ukTextDeleted, OneChar(line[FCaretChar]));
                line.erase(line.begin() + FCaretChar);
                Lines[FCaretLine] = Utf32ToUtf8(line);
                MeasureTextElement(FTextElement, false, true);
                if (FScore) FScore->DoChanged(this);
            } else if (FCaretLine + 1 < static_cast<int>(Lines.size())) {
                BeginTextUndo(ukTextDeleted, "");
                Lines[FCaretLine] += Lines[FCaretLine + 1];
                Lines.erase(Lines.begin() + FCaretLine + 1);
                MeasureTextElement(FTextElement, false, true);
                CollapseTextSelection();
                if (FScore) FScore->DoChanged(this);
            }
        }
        FTextModified = true;
    });
}

void TCvWindow::TextNewLine()
{
    // Deleting a selection opens an undo step that the new line then joins, so one undo takes back
    // both.
    DeleteTextSelection();
    EditText([&](std::vector<std::string>& Lines) {
        BeginTextUndo(ukTextTyped, "");
        if (Lines.empty()) Lines.emplace_back();
        const std::u32string line = Utf8ToUtf32(Lines[FCaretLine]);
        const std::string before = Utf32ToUtf8(line.substr(0, FCaretChar)),
                          after = Utf32ToUtf8(line.substr(FCaretChar));
        const bool reverse = Reversed(*FTextElement->Item);
        // "abcd" split at 1 becomes "a" and "bcd", but reversed "bcd" and "a": what was typed
        // before the break lies after the caret and has to stay on the upper line.
        Lines.insert(Lines.begin() + FCaretLine + 1, reverse ? before : after);
        Lines[FCaretLine] = reverse ? after : before;
        ++FCaretLine;
        FCaretChar = 0;
        TextEdited();
    });
}

// Inserts at the caret and collapses the selection without deleting it; a caller that wants it
// replaced calls DeleteTextSelection first. ByteCount is in bytes, two to a unit, and an odd last
// byte is dropped.
void TCvWindow::InsertText(const char16_t* Text, int32_t ByteCount)
{
    if (!Text || ByteCount < 0) return;
    const std::u16string units(Text, static_cast<size_t>(ByteCount / 2));
    const std::vector<std::u32string> pasted = SplitLines(Utf8ToUtf32(Text::Utf16ToUtf8(units)));
    EditText([&](std::vector<std::string>& Lines) {
        TryFinally(
            [&] {
                BeginTextUndo(ukTextInserted, "");
                if (Lines.empty()) Lines.emplace_back();
                LimitCaret(Lines);
                const std::u32string line = Utf8ToUtf32(Lines[FCaretLine]);
                const std::u32string before = line.substr(0, FCaretChar), after = line.substr(FCaretChar);
                // Pasting "X", CR LF, "Y" at column 2 of "abcd" gives "abX" and "Ycd" with the
                // caret at 1, 1. The rest of the old line is added last, after the caret has been
                // set to the end of the pasted text.
                Lines[FCaretLine] = Utf32ToUtf8(before + pasted.front());
                for (size_t k = 1; k < pasted.size(); ++k)
                    Lines.insert(Lines.begin() + FCaretLine + static_cast<int>(k), Utf32ToUtf8(pasted[k]));
                FCaretLine += static_cast<int>(pasted.size()) - 1;
                // Text before the caret counts towards the column just when the paste has a single
                // line; otherwise the last pasted line starts at column 0.
                FCaretChar = static_cast<int>((pasted.size() == 1 ? before.size() : 0) + pasted.back().size());
                Lines[FCaretLine] += Utf32ToUtf8(after);
                if (FScore) FScore->DoChanged(this);
                FTextModified = true;
            },
            [&] {
                // Runs even if the insertion fails part way, so that selection and box agree with
                // whatever the lines then hold.
                CollapseTextSelection();
                MeasureTextElement(FTextElement, false, true);
            });
    });
}
