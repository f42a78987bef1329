/*
 * Lays the syllables of one verse out as a row-wrapped run of cells, measured in content pixels,
 * and lets a caret and an anchor move through them. Refresh collects the lyric items, AddLyric
 * puts each into a cell, Relayout gives the cells their rectangles and UpdateScrollBar fits the
 * vertical bar to the height. Mouse and keys mostly end in SetCaret, which repaints what changed
 * and, through MoveViewCursor, takes the score view's cursor along; FollowCursor goes the other
 * way. FSyncGuard stops the two directions from calling each other in a loop, and FUpdateCount
 * holds layout and repainting back while a bracket is open. The caret is an XOR line, so it must
 * be drawn again at its old place and in its old colour before either changes.
 */
#include "score/ui/LyricEditor.h"

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>

TCvLyricEditor::TCvLyricEditor()
{
    // The lane scrolls up and down only.
    FHorz.SetVisible(false);
    FHorz.SetBounds(0, 0, 0, 0);
}

void TCvLyricEditor::SetHost(TCvWindowHost* Host)
{
    FHost = Host;
    // With a null host the cells keep the layout they had; with a real one WMSize places the
    // vertical bar and wraps the rows to the new width.
    if (FHost) {
        FHost->ScrollBarChanged(FHorz);
        WMSize();
    }
}

TCvWindow* TCvLyricEditor::ActiveView() const
{
    // Null without a score, and also when the active window is of another type, so callers have to
    // test the result.
    return Score() ? dynamic_cast<TCvWindow*>(Score()->ActiveWindow()) : nullptr;
}

TRect TCvLyricEditor::TextArea() const
{
    // Without a host the right edge is 0, and Relayout then starts a new row at each syllable of
    // non-zero width. With a client width of 400 the text gets 383 pixels.
    if (!FHost) return {};
    return Rect(0, 0, std::max(FHost->ClientWidth() - ScrollBarSize, 0), std::max(FHost->ClientHeight(), 0));
}

// Filling ---------------------------------------------------------------------------------

void TCvLyricEditor::Refresh(int Verse)
{
    // Callers count verses from 1, the index counts from 0. The index is stored even when the
    // refill below is skipped, in which case the cells stay those of the earlier filling until
    // another Refresh.
    SetVerseIndex(Verse - 1);
    if (FUpdateCount > 0 || !Score()) return;
    // Inside the bracket each AddLyric only marks a layout as pending, so the whole verse is
    // measured once, in EndUpdate, and not once per syllable.
    BeginUpdate();
    TryFinally(
        [&] {
            Clear();
            for (TCvLyric* lyric : VerseItems(*Score(), VerseIndex())) AddLyric(lyric);
        },
        [&] { EndUpdate(); });
}

void TCvLyricEditor::AddLyric(TCvLyric* Lyric)
{
    if (!Lyric) return;
    // The score is taken from the lyric's own measure, part and piece; if a link is null, the
    // score set before stays.
    if (const TCvMeasure* m = Lyric->GetMeasure())
        if (m->Part() && m->Part()->Piece()) SetScoreOf(m->Part()->Piece()->Score());
    // The new cell has no valid rectangle until Relayout has run, so the invalidation comes after
    // it.
    const int at = InsertCell(Lyric);
    Relayout();
    InvalidateCells(at, at);
}

void TCvLyricEditor::BeginUpdate() { ++FUpdateCount; }

void TCvLyricEditor::EndUpdate()
{
    // Brackets nest: going from 2 to 1 returns here, going from 1 to 0 does the postponed work. A
    // call without an open bracket brings the count to -1, and the next line puts it back to 0.
    if (--FUpdateCount > 0) return;
    FUpdateCount = 0;
    // The flags are copied and cleared before the work starts. The count is 0 by now, so Relayout
    // and InvalidateAll act at once and don't mark themselves pending again.
    const bool relayout = FRelayoutPending, invalidate = FInvalidatePending;
    FRelayoutPending = FInvalidatePending = false;
    FPendingRect = {};
    if (relayout) Relayout();
    if (invalidate) InvalidateAll();
    // Comes last because it reads the cell rectangles that Relayout has just set.
    ScrollToCaret();
}

void TCvLyricEditor::Clear()
{
    ClearCells();
    InvalidateAll();
}

// Measuring and layout ------------------------------------------------------------------------

TFont TCvLyricEditor::FontOf(const TCvLyric& Lyric)
{
    TFont font;
    // Text() of the item supplies the font name here; the words of the syllable come from TextOf.
    // An empty name becomes Arial and a size of 0 becomes 8, the same defaults DrawCaretLine uses
    // when there is no syllable.
    font.Name = Lyric.Text().empty() ? std::string("Arial") : Text::AnsiToUtf8(Lyric.Text());
    const int size = Lyric.GetU8(LyricBlock::FontSize);
    font.SetSize(size == 0 ? 8 : size);
    font.Style = Lyric.GetU8(LyricBlock::FontStyle);
    font.Color = static_cast<TColor>(Lyric.GetU32(LyricBlock::Color));
    return font;
}

int TCvLyricEditor::TextLength(int Syllable) const
{
    // Counts char32_t units without the trailing space that is shown, so "la" gives 2. This is the
    // largest Char that SetCaret accepts for the syllable.
    return ValidSyllable(Syllable) ? static_cast<int>(TextOf(*this->Syllable(Syllable)).size()) : 0;
}

int TCvLyricEditor::PrefixWidth(TCanvas& Measure, int Syllable, int Count) const
{
    // A negative Count is taken as 0, and substr cuts a Count past the text and its space down to
    // what is there. The syllable must be valid, and the font of the canvas passed in is changed.
    const std::u32string text = TextOf(*this->Syllable(Syllable)) + U" ";
    Measure.SetFont(FontOf(*this->Syllable(Syllable)));
    return Measure.TextWidth(Text::Utf32ToUtf8(text.substr(0, static_cast<size_t>(std::max(Count, 0)))));
}

int TCvLyricEditor::CharsReaching(TCanvas& Measure, int Syllable, int X) const
{
    const std::u32string text = TextOf(*this->Syllable(Syllable)) + U" ";
    Measure.SetFont(FontOf(*this->Syllable(Syllable)));
    // With the cell's left edge at 100 and widths of 4, 8 and 4 for "l", "a" and the space, the
    // sums are 104, 112 and 116. X = 110 is first reached by the second character and gives 2; X =
    // 117 is reached by none and gives 4.
    int sum = Cell(Syllable).Rect.Left;
    for (size_t k = 0; k < text.size(); ++k) {
        sum += Measure.TextWidth(Text::Utf32ToUtf8(text.substr(k, 1)));
        if (sum >= X) return static_cast<int>(k) + 1;
    }
    return static_cast<int>(text.size()) + 1;
}

void TCvLyricEditor::Relayout()
{
    // Inside a bracket the rectangles stay as they were until EndUpdate runs the layout.
    if (FUpdateCount > 0) {
        FRelayoutPending = true;
        return;
    }
    std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
    const int right = TextArea().Right;
    std::vector<TCvLyricCell>& cells = Cells();
    int x = 0, top = 0, rowHeight = 0;
    size_t rowStart = 0;
    // A row's height is known only after its last cell, so tops and bottoms are filled in when the
    // row closes. Cells of one row get exactly the same Top, which CaretUp and CaretDown use to
    // tell rows apart.
    auto closeRow = [&](size_t End) {
        for (size_t k = rowStart; k < End; ++k) {
            cells[k].Rect.Top = top;
            cells[k].Rect.Bottom = top + rowHeight;
        }
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        TCvLyricCell& cell = cells[i];
        measure->SetFont(FontOf(*cell.Lyric));
        // The trailing space is part of the cell's width and forms the gap to the next syllable.
        const std::string shown = Text::Utf32ToUtf8(TextOf(*cell.Lyric) + U" ");
        const int width = measure->TextWidth(shown);
        cell.TextHeight = static_cast<uint16_t>(std::clamp(measure->TextHeight(shown), 0, 0xFFFF));
        // With a right edge of 100 and three cells 40 wide, the third would end at 120 and so
        // opens a new row. The test on rowStart keeps the first cell of a row in place even if it
        // is wider than the area; otherwise an empty row would be closed before it.
        if (i > rowStart && x + width > right) {
            closeRow(i);
            top += rowHeight;
            x = 0;
            rowHeight = 0;
            rowStart = i;
        }
        cell.Rect.Left = x;
        cell.Rect.Right = x + width;
        x += width;
        rowHeight = std::max<int>(rowHeight, cell.TextHeight);
    }
    // The loop closes a row only when another one starts, so the last row is closed here.
    closeRow(cells.size());
    FContentHeight = cells.empty() ? 0 : top + rowHeight;
    UpdateScrollBar();
}

// Scrolling ------------------------------------------------------------------------------------

void TCvLyricEditor::UpdateScrollBar()
{
    // FScrollBusy turns away a call that comes back here while the bar's values are being set.
    if (!FHost || FScrollBusy) return;
    FScrollBusy = true;
    TryFinally(
        [&] {
            FVert.SetPageSize(0);
            // The maximum has 16 pixels to spare below the text. Content of 300 in a host 100 high
            // gives a maximum of 316, a page of 100 and a last position of 216. If the content is
            // only 50 high, maximum and page are both 66 and the position can only be 0.
            FVert.SetMax(FContentHeight + 16);
            FVert.SetPageSize(std::min(std::max(FHost->ClientHeight(), 0), FVert.Max()));
            if (FVert.Position() > FVert.Max() - FVert.PageSize()) FVert.SetPosition(FVert.Max() - FVert.PageSize());
        },
        [&] { FScrollBusy = false; });
}

void TCvLyricEditor::ScrollBarScroll(TScrollBar& Bar, int& Position)
{
    // Position is a reference, so the caller gets the limited value back.
    Position = std::clamp(Position, 0, std::max(Bar.Max() - Bar.PageSize(), 0));
    if (Position == Bar.Position()) return;
    Invalidate(TextArea());
    Bar.SetPosition(Position);
    if (FHost && FUpdateCount <= 0) FHost->Update();
}

void TCvLyricEditor::ScrollToCaret()
{
    if (!ValidSyllable(FCaret.Syllable)) return;
    const TCvLyricCell& cell = Cell(FCaret.Syllable);
    // A height of 0 means the cell has not been laid out yet, so there is no place to scroll to.
    if (cell.Rect.Height() == 0) return;
    const int page = FVert.PageSize();
    const int position = FVert.Position();
    if (cell.Rect.Top < position)
        FVert.Scroll(scPosition, std::max(cell.Rect.Top, 0));
    else if (cell.Rect.Bottom > position + page - 16)
        FVert.Scroll(scPosition, cell.Rect.Bottom - page + 16);
}

void TCvLyricEditor::WMSize()
{
    if (!FHost) return;
    const int w = FHost->ClientWidth();
    const int h = FHost->ClientHeight();
    FVert.SetBounds(std::max(w - ScrollBarSize, 0), 0, ScrollBarSize, std::max(h, 0));
    Relayout();
    // Relayout returns early inside a bracket without touching the bar, so the page size is fitted
    // to the new height here in any case.
    UpdateScrollBar();
}

// Invalidation ---------------------------------------------------------------------------------

void TCvLyricEditor::Invalidate(const TRect& ClientRect)
{
    if (ClientRect.IsEmpty()) return;
    if (FUpdateCount > 0) {
        FPendingRect = FInvalidatePending ? UnionRect(FPendingRect, ClientRect) : ClientRect;
        FInvalidatePending = true;
        return;
    }
    if (FHost) FHost->InvalidateRect(ClientRect, true);
}

void TCvLyricEditor::InvalidateAll()
{
    if (FHost) Invalidate(Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight()));
}

void TCvLyricEditor::InvalidateCells(int From, int To)
{
    if (SyllableCount() == 0) return;
    // Caret and anchor may still point past the end after syllables have gone, so both ends are
    // limited first. They may come in either order.
    From = std::clamp(From, 0, SyllableCount() - 1);
    To = std::clamp(To, 0, SyllableCount() - 1);
    for (int i = std::min(From, To); i <= std::max(From, To); ++i)
        Invalidate(InflateRect(ContentToClient(Cell(i).Rect), 2, 2));
}

void TCvLyricEditor::InvalidateSelectionArea() { InvalidateCells(FAnchor.Syllable, FCaret.Syllable); }

void TCvLyricEditor::RepaintSelection()
{
    const int last = SyllableCount() - 1;
    if (last < 0) return;
    // Only the syllable numbers are cut back to the last cell; CaretX limits the character itself
    // when it measures.
    FCaret.Syllable = std::min(FCaret.Syllable, last);
    FAnchor.Syllable = std::min(FAnchor.Syllable, last);
    InvalidateSelectionArea();
}

// The caret ------------------------------------------------------------------------------------

int TCvLyricEditor::CaretX() const
{
    // With no valid syllable the caret stands at 1, the same place it has before the first
    // character of a cell at the left edge.
    if (!ValidSyllable(FCaret.Syllable)) return 1;
    std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
    const int chars = std::min(FCaret.Char, TextLength(FCaret.Syllable));
    return Cell(FCaret.Syllable).Rect.Left + PrefixWidth(*measure, FCaret.Syllable, chars) + 1;
}

bool TCvLyricEditor::CountCaret(bool Show)
{
    // The count starts at 1, meaning shown. Hiding twice goes 1, 0, -1 and only the first step
    // asks for drawing; showing twice goes back over 0 to 1 and only the last step does. Each hide
    // therefore needs its own show.
    FCaretShowCount += Show ? 1 : -1;
    return Show ? FCaretShowCount == 1 : FCaretShowCount == 0;
}

void TCvLyricEditor::DrawCaretLine(TCanvas& Canvas) const
{
    if (!Score() || FSyncGuard || !FHost) return;
    const TRect area = TextArea();
    int x = 1, top = 0, bottom = 0;
    if (ValidSyllable(FCaret.Syllable)) {
        const TCvLyricCell& cell = Cell(FCaret.Syllable);
        x = CaretX();
        // Text stands on the bottom of its row, so in a row made taller by a larger font the caret
        // is only as high as its own syllable's text, as in Paint.
        top = cell.Rect.Bottom - cell.TextHeight - FVert.Position();
        bottom = cell.Rect.Bottom - FVert.Position();
    } else {
        // With no syllable to stand in, the caret takes its height from the current text settings
        // at the top of the content.
        const TCvTextSettings settings = TextSettings();
        TFont font;
        font.Name = settings.FontName.empty() ? std::string("Arial") : settings.FontName;
        font.SetSize(settings.FontSize == 0 ? 8 : settings.FontSize);
        font.Style = settings.FontStyle;
        std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
        measure->SetFont(font);
        top = -FVert.Position();
        bottom = top + measure->TextHeight("A");
    }
    const int level = Canvas.SaveDC();
    Canvas.IntersectClipRect(Rect(area.Left, area.Top, area.Right, std::max(area.Bottom - 1, area.Top)));
    // With an XOR pen the same call draws the line and removes it, provided position, colour and
    // scroll position are the same both times.
    Canvas.SetPen({FFocused ? CaretColor : clTeal, 3, psSolid, pmXor});
    Canvas.MoveTo(x, top);
    Canvas.LineTo(x, bottom);
    Canvas.RestoreDC(level);
}

void TCvLyricEditor::ShowCaret(bool Show)
{
    // CountCaret stands first so that the count stays balanced even when there is no host or
    // score, or when the guard keeps the line from being drawn.
    if (!CountCaret(Show) || !FHost || !Score() || FSyncGuard) return;
    FHost->DrawOnWindow(TextArea(), [this](TCanvas& C) { DrawCaretLine(C); });
}

void TCvLyricEditor::Selected()
{
    if (OnSelected) OnSelected(this);
}

void TCvLyricEditor::SetCaret(int Syllable, int Char, bool MoveAnchor)
{
    if (SyllableCount() == 0) return;
    Syllable = std::clamp(Syllable, 0, SyllableCount() - 1);
    // A place past the text (beyond the shown space) stands at its end.
    Char = std::clamp(Char, 0, TextLength(Syllable));
    if (Syllable != FCaret.Syllable) {
        // Without a selection the old caret line is taken away while FCaret still holds the old
        // place. With one, the old range is invalidated before the ends change, since afterwards
        // it could no longer be worked out.
        const bool selection = HasSelection();
        if (selection)
            InvalidateSelectionArea();
        else
            ShowCaret(false);
        FCaret = {Syllable, Char};
        if (MoveAnchor) FAnchor = FCaret;
        MoveViewCursor();
        InvalidateSelectionArea();
        if (!selection) ShowCaret(true);
        TCvWindow* view = ActiveView();
        // While FollowCursor runs, the guard is already up, so a move that came from the view
        // neither clears the view's selection nor raises OnSelected here.
        if (!FSyncGuard && view) {
            FSyncGuard = true;
            TryFinally([&] { view->ClearSelection(); }, [&] { FSyncGuard = false; });
            Selected();
        }
        return;
    }
    const TCvVersePlace place{Syllable, Char};
    // Within the same syllable the view's cursor has no need to move. The old range is invalidated
    // before the anchor leaves it.
    if (MoveAnchor && !(FAnchor == place)) {
        InvalidateSelectionArea();
        FAnchor = place;
    }
    if (!(FCaret == place)) {
        // If anchor and new place differ there is a selection to paint: anchor {2, 1} and caret
        // {2, 3} mark two characters. If they are equal, moving the caret line is enough.
        if (!(FAnchor == place)) {
            FCaret = place;
            InvalidateSelectionArea();
        } else {
            ShowCaret(false);
            FCaret = place;
            ShowCaret(true);
        }
    }
    Selected();
}

void TCvLyricEditor::MoveViewCursor()
{
    if (FCaret.Syllable < 0 || !ValidSyllable(FCaret.Syllable)) return;
    // Painting still outstanding is done before the scroll position can change. Both steps come
    // ahead of the guard test, so a caret that follows the view is scrolled into sight as well.
    if (FHost) FHost->Update();
    ScrollToCaret();
    TCvWindow* view = ActiveView();
    if (FSyncGuard || !view) return;
    const TCvLyric& lyric = *Syllable(FCaret.Syllable);
    const TCvMeasure* measure = lyric.GetMeasure();
    if (!measure) return;
    // Setting the measure and time may make the view report its cursor back; FollowCursor then
    // finds the guard up and returns.
    FSyncGuard = true;
    TryFinally(
        [&] {
            view->SetActiveMeasure(measure->Index);
            view->SetCursorTime(lyric.GetU16(LyricBlock::Position));
            view->ValidateCursor(false, 0);
        },
        [&] { FSyncGuard = false; });
}

void TCvLyricEditor::CaretToEdge(bool End, bool MoveAnchor)
{
    if (SyllableCount() == 0) return;
    if (End)
        SetCaret(SyllableCount() - 1, TextLength(SyllableCount() - 1), MoveAnchor);
    else
        SetCaret(0, 0, MoveAnchor);
}

void TCvLyricEditor::CaretUp(bool MoveAnchor)
{
    if (SyllableCount() == 0) return;
    const int c = std::min(FCaret.Syllable, SyllableCount() - 1);
    const int x = CaretX();
    const int top = Cell(c).Rect.Top;
    // If no row lies above, this start value stands and the caret goes into the first syllable.
    int chosen = 0;
    int rowTop = -1;
    for (int i = c - 1; i >= 0; --i) {
        const TRect& r = Cell(i).Rect;
        // Going backwards, cells of the caret's own row are skipped, and the first one higher up
        // fixes the row to search. With x = 50 and cells starting at 0, 40 and 80 in that row, 80
        // is passed over and 40 is chosen.
        if (rowTop < 0) {
            if (r.Top >= top) continue;
            rowTop = r.Top;
        }
        if (r.Top != rowTop) break;
        chosen = i;
        if (r.Left < x) break;
    }
    std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
    // The caret lands behind the character that reaches x, while HitTest puts it in front. A
    // syllable that ends before x gives its full text length.
    const int chars =
        Cell(chosen).Rect.Left >= x ? 0 : std::min(CharsReaching(*measure, chosen, x), TextLength(chosen));
    SetCaret(chosen, chars, MoveAnchor);
}

void TCvLyricEditor::CaretDown(bool MoveAnchor)
{
    if (SyllableCount() == 0) return;
    const int c = std::min(FCaret.Syllable, SyllableCount() - 1);
    const int x = CaretX();
    const int top = Cell(c).Rect.Top;
    // If no row lies below, the caret goes into the last syllable.
    int chosen = SyllableCount() - 1;
    int rowTop = -1;
    for (int i = c + 1; i < SyllableCount(); ++i) {
        const TRect& r = Cell(i).Rect;
        if (rowTop < 0) {
            if (r.Top <= top) continue;
            rowTop = r.Top;
        }
        if (r.Top != rowTop) break;
        chosen = i;
        // Stops at the first cell that extends past x. If the row is shorter than x, its last cell
        // stays chosen and the caret goes to the end of its text.
        if (r.Right > x) break;
    }
    std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
    const int chars =
        Cell(chosen).Rect.Left >= x ? 0 : std::min(CharsReaching(*measure, chosen, x), TextLength(chosen));
    SetCaret(chosen, chars, MoveAnchor);
}

void TCvLyricEditor::FollowCursor()
{
    TCvWindow* view = ActiveView();
    if (FSyncGuard || !view) return;
    // The guard stays up through SetCaret below, so the caret's move does not set the view's
    // cursor in turn.
    FSyncGuard = true;
    TryFinally(
        [&] {
            int best = -1, distance = 0;
            for (int i = 0; i < SyllableCount(); ++i) {
                const TCvLyric& lyric = *Syllable(i);
                const int m = lyric.GetMeasure() ? lyric.GetMeasure()->Index : -1;
                // Relies on the syllables being in measure order: once one lies past the cursor's
                // measure, no later one can match.
                if (m > view->FCursorMeasure) break;
                if (m != view->FCursorMeasure) continue;
                const int d = std::abs(lyric.GetU16(LyricBlock::Position) - view->FCursorTime);
                // The strict comparison keeps the earlier of two equally near syllables: with the
                // cursor at 48 and syllables at 32 and 64, the one at 32 wins. If the measure has
                // no syllable, the caret stays where it is.
                if (best < 0 || d < distance) {
                    best = i;
                    distance = d;
                }
                if (d == 0) break;
            }
            if (best >= 0) SetCaret(best, 0, true);
        },
        [&] { FSyncGuard = false; });
}

void TCvLyricEditor::SelectAll()
{
    if (SyllableCount() == 0) return;
    const int last = SyllableCount() - 1;
    const TCvVersePlace end{last, TextLength(last)};
    // A verse that is already fully selected is not reported again. The ends are set directly and
    // not through SetCaret, so neither the view's cursor nor the scroll position moves.
    if (FAnchor == TCvVersePlace{0, 0} && FCaret == end) return;
    FAnchor = {0, 0};
    FCaret = end;
    InvalidateAll();
    Selected();
}

// Focus, mouse and keys --------------------------------------------------------------------------

void TCvLyricEditor::FocusChanged(bool Focused)
{
    // The line has to be removed in its old colour before FFocused changes, because DrawCaretLine
    // picks the colour by it and XOR with another one would leave a trace.
    ShowCaret(false);
    FFocused = Focused;
    ShowCaret(true);
}

void TCvLyricEditor::WMSetFocus()
{
    FocusChanged(true);
    if (OnSetFocus) OnSetFocus(this);
}

void TCvLyricEditor::WMKillFocus() { FocusChanged(false); }

bool TCvLyricEditor::HitTest(int X, int Y, int& Syllable, int& Char) const
{
    // Cell rectangles are in content pixels, so the scroll position is added to Y; nothing scrolls
    // sideways and X stays as it is.
    const TPoint p{X, Y + FVert.Position()};
    for (int i = 0; i < SyllableCount(); ++i)
        if (Cell(i).Rect.Contains(p)) {
            std::unique_ptr<TCanvas> measure = CreateScreenCanvas();
            Syllable = i;
            // One less than the count puts the caret before the character under the point: if the
            // second character reaches X, Char is 1. A point in the trailing space gives the
            // text's length. On a miss neither output is written.
            Char = CharsReaching(*measure, i, p.X) - 1;
            return true;
        }
    return false;
}

void TCvLyricEditor::MouseDown(TMouseButton, TShiftState, int X, int Y)
{
    if (!FFocused && FHost) FHost->SetFocus();
    int s = 0, c = 0;
    // A click that hits no syllable goes to the start of the verse if it is within 3 pixels of the
    // left or top edge, and otherwise to its end.
    if (HitTest(X, Y, s, c))
        SetCaret(s, c, true);
    else
        CaretToEdge(X >= 3 && Y >= 3, true);
    FMouseDown = true;
    FDragged = false;
}

void TCvLyricEditor::MouseMove(TShiftState, int X, int Y)
{
    if (!FMouseDown) return;
    int s = 0, c = 0;
    // The anchor stays where MouseDown put it, so dragging stretches the selection from there.
    if (HitTest(X, Y, s, c))
        SetCaret(s, c, false);
    else
        CaretToEdge(X > 2 && Y > 2, false);
    FDragged = true;
}

void TCvLyricEditor::MouseUp(TMouseButton, TShiftState, int X, int Y)
{
    int s = 0, c = 0;
    // Only a click without dragging that hits no syllable collapses a selection that is left;
    // after a drag it stands. The range is invalidated while the anchor still marks its far end.
    if (FMouseDown && !FDragged && !HitTest(X, Y, s, c) && HasSelection()) {
        InvalidateSelectionArea();
        FAnchor = FCaret;
        Selected();
    }
    FMouseDown = false;
}

void TCvLyricEditor::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Without Shift the anchor goes along and no selection is left; with Shift it stays and the
    // selection grows or shrinks.
    const bool move = !(Shift & ssShift);
    const bool ctrl = Shift & ssCtrl;
    const int count = SyllableCount();
    // This is -1 when there are no syllables, so the Left and Right cases test count before they
    // use it.
    const int s = std::min(FCaret.Syllable, count - 1);
    const int c = FCaret.Char;
    switch (Key) {
    case VKey::Home: CaretToEdge(false, move); return;
    case VKey::End: CaretToEdge(true, move); return;
    case VKey::Left:
        if (count == 0) return;
        // With Ctrl the caret jumps to the start of the previous syllable. Ctrl+Right, below, goes
        // to the end of the next one.
        if (ctrl) {
            if (s > 0) SetCaret(s - 1, 0, move);
        } else if (c > 0) {
            // The character is limited to the text before stepping back, so a stored 5 in a
            // syllable of length 2 moves to 1.
            SetCaret(s, std::min(c, TextLength(s)) - 1, move);
        } else if (s > 0) {
            SetCaret(s - 1, TextLength(s - 1), move);
        }
        return;
    case VKey::Right:
        if (count == 0) return;
        if (ctrl) {
            if (s < count - 1) SetCaret(s + 1, TextLength(s + 1), move);
        } else if (c < TextLength(s)) {
            // The end of one syllable and the start of the next are separate places, so crossing
            // between them takes a key press of its own.
            SetCaret(s, c + 1, move);
        } else if (s < count - 1) {
            SetCaret(s + 1, 0, move);
        }
        return;
    case VKey::Up: CaretUp(move); return;
    case VKey::Down: CaretDown(move); return;
    case VKey::Back: DeleteChar(true); return;
    case VKey::Delete:
        if (!ctrl) DeleteChar(false);
        return;
    case VKey::Insert:
        if (ctrl) CopyToClipboard();
        if (Shift & ssShift) PasteFromClipboard();
        return;
    case 'C':
        if (ctrl) CopyToClipboard();
        return;
    case 'V':
        if (ctrl) PasteFromClipboard();
        return;
    case 'X':
        if (ctrl) CutToClipboard();
        return;
    default: return;
    }
}

// Painting -----------------------------------------------------------------------------------------

void TCvLyricEditor::Paint(TCanvas& Canvas)
{
    if (!FHost) return;
    const TRect area = TextArea();
    const int w = area.Width(), h = area.Height();
    if (w <= 0 || h <= 0) return;
    // The caret leaves the window before the picture is copied and is drawn
    // again over it.
    const bool drawCaret = Score() && !FSyncGuard;
    // CountCaret is called whether or not the line may be drawn, and the matching call at the end
    // brings the count back. A return placed between the two would leave the caret hidden.
    if (CountCaret(false) && drawCaret) DrawCaretLine(Canvas);
    // The bitmap is kept from one painting to the next and replaced only when the text area
    // changes size.
    if (FBuffer.Width != w || FBuffer.Height != h) FBuffer = TBitmap(w, h);
    std::unique_ptr<TCanvas> offscreen = CreateBitmapCanvas(FBuffer);
    TCanvas& c = offscreen ? *offscreen : Canvas;
    const int level = c.SaveDC();
    c.IntersectClipRect(area);
    c.SetBrush({clWhite, bsSolid});
    c.FillRect(area);
    const int scroll = FVert.Position();
    // From here on drawing uses content coordinates, so cell rectangles serve unchanged and the
    // visible part starts at the scroll position.
    c.SetWindowOrg({0, scroll});
    const TRect visible = Bounds(0, scroll, w, h);
    const TCvVersePlace start = SelStart(), end = SelEnd();
    const bool selection = HasSelection();
    for (int i = 0; i < SyllableCount(); ++i) {
        const TCvLyricCell& cell = Cell(i);
        if (IntersectRect(cell.Rect, visible).IsEmpty()) continue;
        const TFont font = FontOf(*cell.Lyric);
        c.SetFont(font);
        // For a selection from {1, 1} to {3, 2}, syllable 1 is filled from behind its first
        // character to the cell's right edge, syllable 2 over its whole width with the space, and
        // syllable 3 up to behind its second character.
        if (selection && i >= start.Syllable && i <= end.Syllable) {
            int left = cell.Rect.Left, right = cell.Rect.Right;
            if (i == start.Syllable) left = cell.Rect.Left + PrefixWidth(c, i, start.Char);
            if (i == end.Syllable) right = cell.Rect.Left + PrefixWidth(c, i, end.Char);
            c.SetFont(font);
            if (right > left) {
                c.SetBrush({SelectionColor, bsSolid});
                c.FillRect(Rect(left, cell.Rect.Top, right, cell.Rect.Bottom));
            }
        }
        // The hyphen depends on the following syllable: if that one is joined to this one, it
        // replaces the trailing space.
        const bool joinedNext = i + 1 < SyllableCount() && Joined(*Syllable(i + 1));
        c.SetBrush({clWhite, bsClear});
        c.SetFontColor(font.Color);
        c.TextOut(cell.Rect.Left, cell.Rect.Bottom - cell.TextHeight,
                  Text::Utf32ToUtf8(TextOf(*cell.Lyric) + (joinedNext ? U"-" : U" ")));
    }
    c.RestoreDC(level);
    if (offscreen) {
        // The canvas on the bitmap is released before the bitmap is copied to the window. Without
        // an off-screen canvas the text was drawn on the window directly and there is nothing to
        // copy.
        offscreen.reset();
        Canvas.Draw(area.Left, area.Top, FBuffer);
    }
    // The strip is filled after the copy, as it lies over the lower end of the text area, and
    // before the caret, whose XOR line must be the last thing drawn.
    Canvas.SetBrush({clBtnFace, bsSolid});
    Canvas.FillRect(Rect(area.Left, std::max(area.Bottom - ScrollBarSize, area.Top), area.Right, area.Bottom));
    if (CountCaret(true) && drawCaret) DrawCaretLine(Canvas);
}
