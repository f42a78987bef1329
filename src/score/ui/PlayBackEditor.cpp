/*
 * Draws an editable note roll beside a keyboard. Relayout sets the measures side by side as
 * columns and gives the bars the rows of their keys; ComputeBarExtent then derives the rectangles
 * that painting, hit tests and dragging share. Edits by key or mouse collect performance values,
 * hand them to the score in one call and recompute the bars concerned. FSyncGuard is set while the
 * strip acts on the view or the score, so that a reaction does not start another round. The
 * insertion cursor and the drag frame are XOR drawings, which a second identical draw erases.
 */
#include "score/ui/PlayBackEditor.h"

#include "platform/Canvas.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Note.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/render/WindowHost.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr int Grip = 4;    // pixels from a played edge that grip it
constexpr int Margin = 16; // kept beside a bar that the strip scrolls to

const TCvItem* GraceGroupOf(const TCvItem& Note)
{
    const TCvItem* owner = Note.Owner() ? Note.Owner()->AsItem() : nullptr;
    return owner && owner->Kind() == ikGraceGroup ? owner : nullptr;
}

// The height of a white key: A, D and G take a third more, so that seven
// white keys cover the twelve rows of an octave.
int WhiteKeyHeight(int Key, int NoteHeight)
{
    // With a NoteHeight of 12 an octave takes 4 * 12 + 3 * 16 = 96, which is twelve rows of 8.
    // Keys below 24 keep the plain height.
    const int semitone = Key % 12;
    if (Key < 24) return NoteHeight;
    return semitone == 2 || semitone == 7 || semitone == 9 ? NoteHeight + NoteHeight / 3 : NoteHeight;
}

bool IsBlack(int Key)
{
    const int semitone = Key % 12;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

// The letter of a white key in "CDEFGAH".
char Letter(int Key)
{
    static const int index[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // A black key shares the index of the white key below it; key 69 gives semitone 9 and index 5.
    return TCvLaneStrip::NoteLetters[index[Key % 12]];
}

TFont ArialFont(int Points)
{
    TFont font;
    font.Name = "Arial";
    font.SetSize(Points);
    font.Color = clBlack;
    return font;
}

// A filled rectangle with black lines on its left edge and its right edge - 1.
void FillBar(TCanvas& C, const TRect& R, TColor Color)
{
    if (R.IsEmpty()) return;
    C.SetBrush({Color, bsSolid});
    C.FillRect(R);
    C.SetPen({clBlack, 1, psSolid, pmCopy});
    C.MoveTo(R.Left, R.Top);
    C.LineTo(R.Left, R.Bottom);
    C.MoveTo(R.Right - 1, R.Top);
    C.LineTo(R.Right - 1, R.Bottom);
}

} // namespace

TCvPlaybackEditor::TCvPlaybackEditor() : TCvLaneStrip(12, 1, 16) {}

// An effect's own pitch goes before the note's. A bar with neither falls back to LowestKey, so
// that it still has a row in the roll.
int TCvPlaybackEditor::KeyOf(const TCvLaneBar& Bar) const
{
    if (Bar.Effect) return Bar.Effect->MidiPitch;
    const TCvNote* note = NoteOf(Bar);
    return note ? note->MidiPitch : LowestKey;
}

int TCvPlaybackEditor::InsertionTime(const TCvLaneBar& Bar) const
{
    const TCvNote* note = NoteOf(Bar);
    return note ? note->GetU16(NoteBlock::Position) : 0;
}

// Layout --------------------------------------------------------------------------

void TCvPlaybackEditor::Relayout()
{
    // Content coordinates include the keyboard panel, so the first measure begins to the right of
    // it. The others follow by the length in their layout record, one unit to a pixel.
    int x = 2 * FPanelWidth;
    for (TCvLaneColumn& column : FColumns) {
        const TCvMeasureLayout* record = column.Measure ? column.Measure->Layout : nullptr;
        if (!record) continue;
        column.Extent = Rect(x, 0, x + record->Length, 0);
        column.LastBar = -1;
        column.Beats = record->TimeSignature >> 8;
        x += record->Length;
    }
    if (FColumns.empty()) return;
    // PaintPanel and PaintContent stack the white keys upwards from this same height, so the
    // factor 59 must be changed in all three places.
    FContentHeight = 59 * FNoteHeight;
    const int row = RowHeight();
    for (int i = 0; i < BarCount(); ++i) {
        TCvLaneBar& bar = FBars[i];
        const int column = ColumnOfBar(bar);
        if (column < 0) continue;
        // The row must be set first: ComputeBarExtent keeps the top and bottom it finds in BarRect
        // and works out only left and right.
        const int bottom = RowBottom(KeyOf(bar));
        bar.BarRect.Top = bottom - row;
        bar.BarRect.Bottom = bottom + 1;
        bar.Column = column;
        // Bars are visited in rising order, so this ends as the highest index in the column, where
        // VerticalFocus starts its search.
        FColumns[column].LastBar = i;
        ComputeBarExtent(i);
    }
    FContentWidth = x;
    UpdateScrollBars();
}

// Turns the stored times of a bar into rectangles. It can run again after an edit because the row
// comes from the present BarRect; without a note or a valid column the rectangles stay as they
// are.
void TCvPlaybackEditor::ComputeBarExtent(int Index)
{
    if (!ValidBar(Index)) return;
    TCvLaneBar& bar = FBars[Index];
    const TCvNote* note = NoteOf(bar);
    if (!note || !ValidColumn(bar.Column)) return;
    const int l = FColumns[bar.Column].Extent.Left + 1;
    const int top = bar.BarRect.Top;
    const int bottom = bar.BarRect.Bottom;
    if (bar.Effect) {
        const int left = l + bar.Effect->GetI16(EffectBlock::Position);
        bar.BarRect = Rect(left, top, left + bar.Effect->GetI16(EffectBlock::Length), bottom);
        bar.PlayedRect = bar.BarRect;
        return;
    }
    const int duration = note->GetU16(NoteBlock::Duration);
    const int played = note->GetU16(NoteBlock::PlayLength);
    const int offset = note->GetI16(NoteBlock::PlayOffset);
    if (const TCvItem* group = GraceGroupOf(*note)) {
        const int groupLength = group->GetU16(GraceBlock::NoteLength);
        const int left = l + group->GetU16(GraceBlock::Position) + offset;
        // A played length of 0 means none is set, so the group's note length stands in, and the
        // note's duration if that is 0 too.
        const int length = played ? played : groupLength ? groupLength : duration;
        bar.BarRect = Rect(left, top, left + length, bottom);
        bar.PlayedRect = bar.BarRect;
        return;
    }
    const int nl = l + note->GetU16(NoteBlock::Position);
    const int nr = nl + duration;
    int pl = nl;
    // Counted from l, position 96, duration 48, played length 24 and offset -4 give a notated part
    // from 96 to 144 and a played part from 92 to 116: the offset moves the note but keeps its 24
    // units. BarRect then spans 92 to 144.
    int pr = played ? nr + (played - duration) : nr;
    if (offset != 0) {
        pl = nl + offset;
        pr += offset;
    }
    bar.NotatedRect = Rect(nl, top, nr, top + FNoteHeight / 3);
    bar.PlayedRect = Rect(pl, top + FNoteHeight / 3 + 1, pr, bottom);
    bar.BarRect = Rect(std::min(nl, pl), top, std::max(nr, pr), bottom);
}

int TCvPlaybackEditor::BarAt(int X, int Y) const
{
    // The scroll positions bring the point into the content coordinates of BarRect. Where bars
    // overlap, the lowest index wins.
    const TRect area = BarArea();
    const TPoint p{X - area.Left + FHorz.Position(), Y - area.Top + FVert.Position()};
    for (int i = 0; i < BarCount(); ++i)
        if (FBars[i].BarRect.Contains(p)) return i;
    return -1;
}

// Scrolling -----------------------------------------------------------------------

TRect TCvPlaybackEditor::HorzScrollArea(int Position) const
{
    return Position > FHorz.Position() ? BarArea() : TCvLaneStrip::HorzScrollArea(Position);
}

void TCvPlaybackEditor::BarScrollTarget(const TRect& R, int& X, int& Y) const
{
    const int panel = PanelPixels();
    // A bar behind the panel counts as hidden. With a panel of 48, X at 280 and a bar at 300, 300
    // < 328 moves X to 300 - 48 - 16 = 236.
    if (R.Left < X + panel)
        X = std::max(R.Left - panel - Margin, 0);
    else if (R.Right - X > panel + FHorz.PageSize())
        X = R.Right - FHorz.PageSize() + Margin;
    // A height of zero asks for horizontal scrolling alone; ColumnScrollTarget relies on this.
    if (R.Height() <= 0) return;
    const int row = RowHeight();
    if (R.Top < Y)
        Y = std::max(R.Top - row, 0);
    else if (R.Bottom > Y + FVert.PageSize())
        Y = R.Bottom - FVert.PageSize() + row;
}

void TCvPlaybackEditor::ColumnScrollTarget(const TRect& Extent, int& X, int& Y) const
{
    BarScrollTarget(Rect(Extent.Left, 0, Extent.Right, 0), X, Y);
}

// Painting ------------------------------------------------------------------------

void TCvPlaybackEditor::PaintPanel(TCanvas& C)
{
    const TRect area = BarArea();
    const int pw = FPanelWidth;
    const int height = 59 * FNoteHeight;
    // The clip is set in client coordinates, before the origin moves. The origin takes only the
    // vertical scroll position, so the keyboard stays at the left edge while the music scrolls
    // sideways.
    C.IntersectClipRect(Rect(0, 0, std::min(2 * pw, area.Width()), area.Height()));
    C.SetWindowOrg({0, FVert.Position()});
    C.SetBrush({clBtnFace, bsSolid});
    C.FillRect(Rect(0, 0, 2 * pw, std::max(height, FVert.Position() + area.Height())));
    // White keys from the bottom up.
    int bottom = height;
    const int w = 2 * pw - 2;
    for (int key = LowestKey; key <= HighestKey; ++key) {
        if (IsBlack(key)) continue;
        const int top = bottom - WhiteKeyHeight(key, FNoteHeight);
        C.SetPen({clBlack, 1, psSolid, pmCopy});
        C.SetBrush({clWhite, bsSolid});
        C.Polygon({{0, top}, {w - 1, top}, {w, top + 1}, {w, bottom - 1}, {w - 1, bottom}, {0, bottom}});
        C.SetBrush({clWhite, bsClear});
        C.SetFont(ArialFont(8));
        const int middle = (top + bottom) / 2;
        const std::string letter(1, Letter(key));
        C.TextOut(pw + 2, middle - C.TextHeight(letter) / 2, letter);
        if (key % 12 == 0 && key < HighestKey) {
            C.SetFont(ArialFont(6));
            const std::string octave = std::to_string(key / 12);
            C.TextOut(2, middle - C.TextHeight(octave) / 2, octave);
        }
        bottom = top;
    }
    // Black keys, one row high, on the boundaries of the white keys.
    for (int key = LowestKey; key <= HighestKey; ++key) {
        // Drawn in a second pass because black keys lie over the white ones. With an FNoteHeight
        // of 12 each is 2 * (12 / 3) = 8 high.
        if (!IsBlack(key)) continue;
        const int b = RowBottom(key);
        const int t = b - 2 * (FNoteHeight / 3);
        C.SetPen({clBlack, 1, psSolid, pmCopy});
        C.SetBrush({clBlack, bsSolid});
        C.Polygon({{0, t}, {pw - 2, t}, {pw - 1, t + 1}, {pw - 1, b - 1}, {pw - 2, b}, {0, b}});
        C.SetPen({clSilver, 1, psSolid, pmCopy});
        C.MoveTo(1, t + 1);
        C.LineTo(pw - 2, t + 1);
    }
    C.SetPen({clGray, 1, psSolid, pmCopy});
    C.MoveTo(2 * pw - 1, 0);
    C.LineTo(2 * pw - 1, std::max(height, FVert.Position() + area.Height()));
}

void TCvPlaybackEditor::PaintContent(TCanvas& C)
{
    const TRect area = BarArea();
    const int pw = FPanelWidth;
    const int height = 59 * FNoteHeight;
    C.IntersectClipRect(Rect(2 * pw, 0, area.Width(), area.Height()));
    const int hx = FHorz.Position();
    const int vy = FVert.Position();
    C.SetWindowOrg({hx, vy});
    const TRect visible = Bounds(hx + 2 * pw, vy, std::max(area.Width() - 2 * pw, 0), area.Height());
    // Rows: white keys' bands in their octave's tint, silver lines between semitones.
    C.SetBrush({clWhite, bsSolid});
    C.FillRect(visible);
    int bottom = height;
    for (int key = LowestKey; key <= HighestKey; ++key) {
        if (IsBlack(key)) continue;
        const int top = bottom - WhiteKeyHeight(key, FNoteHeight);
        // Clamping to 1 to 9 keeps the RowTints index within 0 to 8; key 60 gives 61 / 12 = 5 and
        // so index 4.
        const int tint = std::clamp((key + 1) / 12, 1, 9) - 1;
        C.SetBrush({RowTints[tint], bsSolid});
        C.FillRect(Rect(visible.Left, top, visible.Right, bottom));
        bottom = top;
    }
    C.SetPen({clSilver, 1, psSolid, pmCopy});
    for (int key = LowestKey + 1; key <= HighestKey; ++key) {
        const int y = RowBottom(key);
        C.MoveTo(visible.Left, y);
        C.LineTo(visible.Right, y);
    }
    // Columns: the barline, the beats and the beat middles.
    for (const TCvLaneColumn& column : FColumns) {
        const TRect& e = column.Extent;
        if (e.Right < visible.Left || e.Left > visible.Right) continue;
        C.SetPen({clGray, 1, psSolid, pmCopy});
        C.MoveTo(e.Right, 0);
        C.LineTo(e.Right, height);
        const int b = column.Beats;
        if (b <= 0) continue;
        C.SetPen({clSilver, 1, psDot, pmCopy});
        for (int j = 1; j < b; ++j) {
            // Multiplying before dividing keeps rounding errors from adding up: a width of 100
            // with 3 beats puts lines at 33 and 66, and the middles below at 16, 50 and 83.
            const int x = e.Left + e.Width() * j / b;
            C.MoveTo(x, 0);
            C.LineTo(x, height);
        }
        if (e.Width() > 16)
            for (int j = 0; j < b; ++j) {
                const int x = e.Left + e.Width() * (2 * j + 1) / (2 * b);
                for (int y = 0; y < height; y += 4) C.SetPixel(x, y, clSilver);
            }
    }
    // Bars.
    for (int i = 0; i < BarCount(); ++i) {
        const TCvLaneBar& bar = FBars[i];
        if (IntersectRect(InflateRect(bar.BarRect, 1, 1), visible).IsEmpty()) continue;
        const bool marked = bar.Selected || i == FFocusedBar;
        const TColor mark = FHasFocus ? clRed : clGray;
        const TCvNote* note = NoteOf(bar);
        // ComputeBarExtent sets no NotatedRect for effects and grace notes, so they are drawn from
        // BarRect alone.
        if (bar.Effect || (note && GraceGroupOf(*note))) {
            FillBar(C, bar.BarRect, marked ? mark : clGreen);
        } else {
            FillBar(C, bar.NotatedRect, marked ? mark : clBlue);
            FillBar(C, bar.PlayedRect, marked ? mark : clGreen);
        }
        if (i == FFocusedBar) {
            C.SetPen({clBlack, 1, psSolid, pmCopy});
            C.SetBrush({clWhite, bsClear});
            C.Rectangle(bar.BarRect);
        }
    }
    // Measure numbers at the top of the visible area.
    C.SetFont(ArialFont(8));
    C.SetBrush({clWhite, bsClear});
    for (const TCvLaneColumn& column : FColumns) {
        const TCvMeasure* measure = column.Measure;
        if (!measure || column.Extent.Right < visible.Left || column.Extent.Left > visible.Right) continue;
        const int number = measure->Layout ? measure->Layout->Number : measure->Index + 1;
        C.TextOut(column.Extent.Left + 1, vy, std::to_string(number));
    }
}

void TCvPlaybackEditor::AfterPaint(TCanvas& Canvas)
{
    // A repaint wipes the XOR cursor, but the next ToggleInsertCursor expects it on the screen in
    // order to erase it, so it is drawn again here.
    if (FTool > 0) DrawInsertCursor(Canvas);
}

// Insertion mode --------------------------------------------------------------------

void TCvPlaybackEditor::MoveInsertCursor(int X, int Y)
{
    const int row = std::max(RowHeight(), 1);
    FCursor.X = std::max((X - 4) / 2 * 2, 2 * FPanelWidth);
    // Snaps to a row in content coordinates, then goes back to client ones. With rows of 8, an
    // FNoteHeight of 12, no scrolling and Y at 30, 26 / 8 = 3 gives 24 + 4 = 28.
    FCursor.Y = row * ((Y + FVert.Position() - 4) / row) + FNoteHeight / 3 - FVert.Position();
}

void TCvPlaybackEditor::DrawInsertCursor(TCanvas& C) const
{
    const TRect area = BarArea();
    const int level = C.SaveDC();
    C.IntersectClipRect(Rect(area.Left, area.Top, area.Right, area.Bottom - 1));
    // With this pen a second identical call removes the cursor, so it must be erased before
    // FCursor or FTool changes.
    C.SetPen({clWhite, 2, psSolid, pmXor});
    C.SetBrush({clWhite, bsClear});
    const int x = FCursor.X / 8 * 8;
    C.Rectangle(x + 1, FCursor.Y + 1, x + FTool + 1, FCursor.Y + RowHeight());
    C.RestoreDC(level);
}

void TCvPlaybackEditor::ToggleInsertCursor()
{
    const int x = FCursor.X / 8 * 8;
    const TRect r = Rect(x - 1, FCursor.Y - 1, x + FTool + 3, FCursor.Y + RowHeight() + 2);
    DrawOnWindow(r, [this](TCanvas& C) { DrawInsertCursor(C); });
}

void TCvPlaybackEditor::SetTool(int Length)
{
    if (Length == FTool) return;
    // The old cursor must be erased while FTool still holds its length; drawn with the new length,
    // the XOR would leave marks.
    if (FTool > 0) ToggleInsertCursor();
    FTool = Length;
    if (Length <= 0) return;
    const TPoint p = FHost ? FHost->PointerPosition() : TPoint{};
    MoveInsertCursor(p.X, p.Y);
    ToggleInsertCursor();
}

// Turns the press into a measure index, a position within the measure and a key, and hands them to
// OnPlaybackNote; nothing is inserted here. A press past the last column gives ColumnCount() as
// the measure and position 0.
void TCvPlaybackEditor::InsertionPress(int X, int Y)
{
    if (FColumns.empty()) return;
    const int x = std::max((X + FHorz.Position() - 4) / 8 * 8, 2 * FPanelWidth);
    int measure = 0;
    int position = 0;
    if (x >= FColumns.back().Extent.Right) {
        measure = ColumnCount();
    } else {
        for (int c = 0; c < ColumnCount(); ++c)
            if (FColumns[c].Extent.Left <= x) measure = c;
        position = x - FColumns[measure].Extent.Left;
    }
    const int row = std::max(RowHeight(), 1);
    // Below a tall strip's roll the key would leave the MIDI range.
    const int note = std::clamp(HighestKey - (Y + FVert.Position() - 4) / row, 0, 127);
    if (OnPlaybackNote) OnPlaybackNote(this, measure, position, static_cast<uint8_t>(note));
}

// Focus and selection -----------------------------------------------------------------

void TCvPlaybackEditor::SetFocusedBar(int Index)
{
    // Moves the strip's focus and makes the bar's element the view's whole selection. While
    // FSyncGuard is set only the strip's focus moves, so a change that arises during such an
    // exchange is not sent back to the view.
    if (MoveFocus(Index) && !FSyncGuard) MoveViewCursor();
    if (FSyncGuard) return;
    TCvWindow* view = ActiveView();
    if (!view) return;
    FSyncGuard = true;
    TryFinally(
        [&] {
            view->ClearSelection();
            if (ValidBar(FFocusedBar)) view->AddToSelection(FBars[FFocusedBar].Element);
        },
        [&] { FSyncGuard = false; });
}

void TCvPlaybackEditor::SelectInView(int Index)
{
    if (!FSyncGuard) TCvLaneStrip::SelectInView(Index);
}

void TCvPlaybackEditor::UnselectInView(int Index)
{
    TCvWindow* view = ActiveView();
    if (FSyncGuard || !view || !ValidBar(Index)) return;
    FSyncGuard = true;
    TryFinally([&] { view->RemoveFromSelection(FBars[Index].Element); }, [&] { FSyncGuard = false; });
}

void TCvPlaybackEditor::AfterFocusKey(uint16_t Key)
{
    // Home and End: the focus change made the note the view's selection.
    if (Key == VKey::Left || Key == VKey::Right) TCvLaneStrip::AfterFocusKey(Key);
}

void TCvPlaybackEditor::VerticalFocus(bool Up)
{
    if (FBars.empty()) return;
    if (!ValidBar(FFocusedBar)) {
        SetFocusedBar(Up ? BarCount() - 1 : 0);
        return;
    }
    const TCvLaneBar& focused = FBars[FFocusedBar];
    const int measure = MeasureIndexOf(focused);
    if (!ValidColumn(focused.Column)) return;
    int best = -1;
    int bestX = INT_MAX, bestY = INT_MAX;
    // Walks back from the column's last bar and stops at another measure, which requires the bars
    // of one measure to be adjacent in FBars. A LastBar of -1 skips the loop.
    for (int i = std::min(FColumns[focused.Column].LastBar, BarCount() - 1); i >= 0; --i) {
        if (MeasureIndexOf(FBars[i]) != measure) break;
        const TRect& r = FBars[i].BarRect;
        if (Up ? r.Top >= focused.BarRect.Top : r.Top <= focused.BarRect.Top) continue;
        const int dx = std::abs(r.Left - focused.BarRect.Left);
        const int dy = std::abs(r.Top - focused.BarRect.Top);
        // Horizontal distance counts first and vertical distance only breaks ties: a bar at dx 0,
        // dy 40 beats one at dx 8, dy 8.
        if (dx < bestX || (dx == bestX && dy < bestY)) {
            best = i;
            bestX = dx;
            bestY = dy;
        }
    }
    if (best >= 0) SetFocusedBar(best);
}

// Editing ---------------------------------------------------------------------------

template <class F> bool TCvPlaybackEditor::Step(F&& Change, bool Shift, int Side)
{
    // Change only queues the wanted values; the score gets them all in one call, and its answer is
    // returned. The marked bars are gathered beforehand as indices, which must stay valid across
    // that call.
    std::vector<int> targets;
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i)) targets.push_back(i);
    if (targets.empty() || !FScore) return false;
    bool changed = false;
    const bool guard = FSyncGuard;
    FSyncGuard = true;
    TryFinally(
        [&] {
            std::vector<TCvPerformanceValue> values;
            for (int i : targets) Change(FBars[i], values);
            changed = FScore->SetPerformanceValues(values);
            for (int i : targets) {
                const TRect old = FBars[i].BarRect;
                ComputeBarExtent(i);
                const TRect now = FBars[i].BarRect;
                // A shift moves a bar by one pixel, so the new place plus two pixels on the side
                // it left also covers the old one: Side 1, a move right, widens the left. Other
                // changes repaint the old and new extents together.
                if (Shift)
                    InvalidateContent(InflateRect(
                        Rect(now.Left - (Side > 0 ? 2 : 0), now.Top, now.Right + (Side < 0 ? 2 : 0), now.Bottom), 1,
                        1));
                else
                    InvalidateContent(InflateRect(UnionRect(old, now), 1, 1));
            }
        },
        [&] { FSyncGuard = guard; });
    return changed;
}

namespace {

using F = TCvPerformanceField;

// A note's played length after a step of Delta ticks: from the duration when
// none is set, and 0 again when it reaches the duration.
int SteppedLength(const TCvItem& Note, int Delta)
{
    const int duration = Note.GetU16(NoteBlock::Duration);
    const int played = Note.GetU16(NoteBlock::PlayLength);
    // A played length of 0 follows the duration. With a duration of 48, a step of 1 from 0 stores
    // 49; stepping back from 49 reaches 48 and stores 0 again.
    if (played == 0) return duration + Delta;
    if (played + Delta == duration) return 0;
    return played + Delta;
}

} // namespace

void TCvPlaybackEditor::IncSize()
{
    Step(
        [](const TCvLaneBar& Bar, std::vector<TCvPerformanceValue>& Values) {
            if (Bar.Effect) {
                const int length = Bar.Effect->GetI16(EffectBlock::Length);
                if (length < 256) Values.push_back({Bar.Effect, F::EffectLength, length + 1});
            } else if (TCvNote* note = NoteOf(Bar)) {
                Values.push_back({note, F::PlayLength, SteppedLength(*note, 1)});
            }
        },
        false, 0);
    // NotifyChanged goes out once if any bar is marked, whatever Step returned, whereas ShiftLeft
    // and ShiftRight go by that result.
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i)) {
            NotifyChanged();
            break;
        }
}

void TCvPlaybackEditor::DecSize()
{
    Step(
        [](const TCvLaneBar& Bar, std::vector<TCvPerformanceValue>& Values) {
            if (Bar.Effect) {
                const int length = Bar.Effect->GetI16(EffectBlock::Length);
                // Key steps stop at 8: a length of 9 becomes 8, and 8 stays.
                if (length > 8) Values.push_back({Bar.Effect, F::EffectLength, length - 1});
            } else if (TCvNote* note = NoteOf(Bar)) {
                // A note without a duration keeps its length: a played length stays positive.
                const int length = SteppedLength(*note, -1);
                if (length >= 0) Values.push_back({note, F::PlayLength, length});
            }
        },
        false, 0);
    for (int i = 0; i < BarCount(); ++i)
        if (Marked(i)) {
            NotifyChanged();
            break;
        }
}

void TCvPlaybackEditor::ShiftRight()
{
    const bool changed = Step(
        [](const TCvLaneBar& Bar, std::vector<TCvPerformanceValue>& Values) {
            if (Bar.Effect) {
                const int start = Bar.Effect->GetI16(EffectBlock::Position);
                // An effect's start goes up to 512 and no further, while a note's offset has no
                // limit here.
                if (start < 512) Values.push_back({Bar.Effect, F::EffectStart, start + 1});
            } else if (TCvNote* note = NoteOf(Bar)) {
                Values.push_back({note, F::PlayOffset, note->GetI16(NoteBlock::PlayOffset) + 1});
            }
        },
        true, 1);
    if (changed) NotifyChanged();
}

void TCvPlaybackEditor::ShiftLeft()
{
    const bool changed = Step(
        [](const TCvLaneBar& Bar, std::vector<TCvPerformanceValue>& Values) {
            if (Bar.Effect) {
                const int start = Bar.Effect->GetI16(EffectBlock::Position);
                if (start > 0) Values.push_back({Bar.Effect, F::EffectStart, start - 1});
            } else if (TCvNote* note = NoteOf(Bar)) {
                Values.push_back({note, F::PlayOffset, note->GetI16(NoteBlock::PlayOffset) - 1});
            }
        },
        true, -1);
    if (changed) NotifyChanged();
}

// Mouse and keys --------------------------------------------------------------------

TRect TCvPlaybackEditor::DragFrame() const
{
    if (!ValidBar(FFocusedBar)) return {};
    const TCvLaneBar& bar = FBars[FFocusedBar];
    // The played part gives the width, since that is what a drag alters, and the full bar gives
    // the height.
    TRect r = ContentToClient(bar.PlayedRect);
    const TRect full = ContentToClient(bar.BarRect);
    r.Top = full.Top;
    r.Bottom = full.Bottom;
    const int dx = FDragX - FDragStartX;
    // Dragging the start moves the whole frame, dragging the end only its right edge. A frame from
    // 100 to 140 whose end is dragged by -50 would end at 90, left of its start, so Left follows
    // to 90.
    if (FDrag == dgStart) {
        r = OffsetRect(r, dx, 0);
    } else {
        r.Right += dx;
        if (r.Right < r.Left) r.Left = r.Right;
    }
    return r;
}

void TCvPlaybackEditor::DrawDragFrame()
{
    // The call that erases must find FDrag, FDragX and the focused bar as they were at the call
    // that drew. Clipping to the roll keeps the frame off the keyboard.
    const TRect r = DragFrame();
    const TRect area = BarArea();
    const TRect roll = Rect(area.Left + 2 * FPanelWidth, area.Top, area.Right, area.Bottom);
    DrawOnWindow(InflateRect(r, 1, 1), [r, roll](TCanvas& C) {
        const int level = C.SaveDC();
        C.IntersectClipRect(roll);
        C.SetPen({clWhite, 1, psSolid, pmXor});
        C.SetBrush({clWhite, bsClear});
        C.Rectangle(r);
        C.RestoreDC(level);
    });
}

void TCvPlaybackEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FHost) FHost->SetFocus();
    if (Button != mbLeft) return;
    if (FTool > 0) {
        InsertionPress(X, Y);
        return;
    }
    const int i = BarAt(X, Y);
    if (i < 0) {
        ClearSelection();
        return;
    }
    if (Shift & ssShift) {
        RangeSelect(i);
    } else if (Shift & ssCtrl) {
        const int old = FFocusedBar;
        // A selected bar is taken out only if another selected one can take the focus: the next
        // after it, else the nearest before. With 2, 5 and 9 selected, a press on 5 focuses 9.
        if (FBars[i].Selected) {
            int other = -1;
            for (int j = i - 1; j >= 0 && other < 0; --j)
                if (FBars[j].Selected) other = j;
            for (int j = i + 1; j < BarCount(); ++j)
                if (FBars[j].Selected) {
                    other = j;
                    break;
                }
            if (other < 0) return;
            // Set directly, since SetFocusedBar would clear the view's selection and so undo a
            // multiple selection there.
            FFocusedBar = other;
            FBars[i].Selected = false;
            InvalidateBar(i);
            UnselectInView(i);
        } else {
            FFocusedBar = i;
            FBars[i].Selected = true;
            InvalidateBar(i);
            SelectInView(i);
        }
        InvalidateBar(old);
        InvalidateBar(FFocusedBar);
    } else {
        ClearSelection();
        SetFocusedBar(i);
        SelectInView(i);
        if (!ValidBar(FFocusedBar)) return;
        const TRect played = ContentToClient(FBars[FFocusedBar].PlayedRect);
        // With the played part at 100 to 140, X up to 104 grips the start and 136 to 140 the end;
        // in between nothing is dragged. The start is tested first and so wins on a narrow bar.
        if (X <= played.Left + Grip)
            FDrag = dgStart;
        else if (played.Right - Grip <= X && X <= played.Right)
            FDrag = dgEnd;
        if (FDrag != dgNone) {
            FDragStartX = FDragX = X;
            DrawDragFrame();
        }
    }
}

void TCvPlaybackEditor::MouseMove(TShiftState /*Shift*/, int X, int Y)
{
    if (FTool > 0 && !(X == FCursor.X && Y == FCursor.Y)) {
        ToggleInsertCursor();
        MoveInsertCursor(X, Y);
        ToggleInsertCursor();
        SetPointer(crDefault);
        return;
    }
    if (FDrag != dgNone) {
        // The first call erases the frame at the old FDragX, the second draws it at the new one.
        DrawDragFrame();
        FDragX = X;
        DrawDragFrame();
    }
    const int i = BarAt(X, Y);
    bool edge = false;
    if (i >= 0) {
        const TRect played = ContentToClient(FBars[i].PlayedRect);
        // Must match the grip ranges in MouseDown, so that the pointer shows a drag where one can
        // start.
        edge = X <= played.Left + Grip || (played.Right - Grip <= X && X <= played.Right);
    }
    SetPointer(edge ? crSizeWE : crDefault);
}

void TCvPlaybackEditor::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    if (FDrag == dgNone) return;
    // Erased before FDrag is reset, since DragFrame still needs it to rebuild the same frame.
    DrawDragFrame();
    const int delta = FDragX - FDragStartX;
    const TDrag drag = FDrag;
    FDrag = dgNone;
    if (!ValidBar(FFocusedBar) || !FScore) return;
    TCvLaneBar& bar = FBars[FFocusedBar];
    TCvNote* note = NoteOf(bar);
    std::vector<TCvPerformanceValue> values;
    if (bar.Effect) {
        // One pixel equals one unit, so the distance dragged is added as it is; an effect's start
        // and length stop at 0.
        if (drag == dgStart)
            values.push_back(
                {bar.Effect, F::EffectStart, std::max(bar.Effect->GetI16(EffectBlock::Position) + delta, 0)});
        else
            values.push_back(
                {bar.Effect, F::EffectLength, std::max(bar.Effect->GetI16(EffectBlock::Length) + delta, 0)});
    } else if (note) {
        if (drag == dgStart) {
            values.push_back({note, F::PlayOffset, note->GetI16(NoteBlock::PlayOffset) + delta});
        } else {
            const int duration = note->GetU16(NoteBlock::Duration);
            int n = note->GetU16(NoteBlock::PlayLength);
            if (n == 0) n = duration;
            // A drag that would leave no length is ignored. With a duration of 48 and no played
            // length set, -12 stores 36, while -60 leaves n at 48, which is stored as 0.
            if (n + delta > 0) n += delta;
            values.push_back({note, F::PlayLength, n == duration ? 0 : n});
        }
    }
    const bool guard = FSyncGuard;
    FSyncGuard = true;
    TryFinally(
        [&] {
            FScore->SetPerformanceValues(values);
            // Invalidated before and after the extent is recomputed, to repaint both the old place
            // and the new.
            InvalidateBar(FFocusedBar);
            ComputeBarExtent(FFocusedBar);
            InvalidateBar(FFocusedBar);
        },
        [&] { FSyncGuard = guard; });
    NotifyChanged();
}

void TCvPlaybackEditor::KeyDown(uint16_t& Key, TShiftState Shift)
{
    switch (Key) {
    case VKey::Left:
    case VKey::Right:
        // Without a focused bar the modifiers do not count and the arrows go to FocusKey.
        // Otherwise Alt changes the length and Ctrl the offset, and Alt wins if both are held.
        if (!ValidBar(FFocusedBar))
            FocusKey(Key);
        else if (Shift & ssAlt)
            Key == VKey::Left ? DecSize() : IncSize();
        else if (Shift & ssCtrl)
            Key == VKey::Left ? ShiftLeft() : ShiftRight();
        else
            FocusKey(Key);
        break;
    case VKey::Home:
    case VKey::End: FocusKey(Key); break;
    case VKey::Up:
    case VKey::Down: VerticalFocus(Key == VKey::Up); break;
    case VKey::Delete: {
        // Taken before the deletion changes the bars. Deleting at focus 5 moves to 4; from the
        // first bar, or with no focus, i is negative and bar 0 gets the focus if one remains.
        const int i = FFocusedBar - 1;
        TCvWindow* view = ActiveView();
        if (!view) break;
        view->DeleteSelection();
        if (i >= 0 && i < BarCount())
            SetFocusedBar(i);
        else if (i < 0 && BarCount() > 0)
            SetFocusedBar(0);
        break;
    }
    default: break;
    }
}
