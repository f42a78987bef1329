// Size, vertical nudge and alignment of the active view's selection.

#include "score/edit/SelectionWork.h"

#include "platform/Bytes.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr uint8_t ResizeKind = 22, NudgeKind = 23, AlignHorizontalKind = 32, AlignVerticalKind = 33;

// Slur curve words.
constexpr size_t CurveStartX = 12, CurveStartY = 14, CurveEndX = 16, CurveEndY = 18;
// The box of a page object: x, y, width, height.
constexpr size_t ObjectY = 2, ObjectWidth = 4, ObjectHeight = 6;
// The staff group number.
constexpr size_t StaffGroup = TCvStaff::TSettings::Interval;

bool ShapeKindIn(int Kind, std::initializer_list<int> Kinds)
{
    for (int k : Kinds)
        if (Kind == k) return true;
    return false;
}

bool InRange(int Kind, int Low, int High) { return Kind >= Low && Kind <= High; }

// Marks whose length is a span of time. ResizeSelection lets the part snap that span to a new
// length instead of adding the step to it.
bool IsSpanMark(int Kind)
{
    return ShapeKindIn(Kind, {ikDynamic, ikTrill, ikBracket, ikVibrato, ikMuting, ikOctaveLine, ikBarre, ikHarmonic});
}
// Page objects that grow in size and height.
bool IsSizedObject(int Kind) { return Kind == ikOleObject || Kind == ikImage || InRange(Kind, ikRectangle, ikSegment); }
// Page objects that align.
bool IsAlignedObject(int Kind)
{
    return Kind == ikOleObject || Kind == ikText || Kind == ikImage || InRange(Kind, ikRectangle, ikSegment);
}

// There is no clamp here, so a caller that needs a positive result tests the sum before calling,
// as the bend branches do.
void AddI16(TCvItem& Item, size_t Offset, int Delta)
{
    Item.PutI16(Offset, static_cast<int16_t>(Item.GetI16(Offset) + Delta));
}

int Position(const TCvItem& Note) { return Note.GetU16(NoteBlock::Position); }
int VoiceKey(const TCvItem& Note) { return Note.GetU8(NoteBlock::VoiceKey); }

// Halves (Larger false) or doubles the notated value and the duration of a
// note, with its flag count; the played length as the caller asks.
void ScaleNote(TCvItem& Note, bool Larger, bool ClearPlayed, bool ScalePlayed)
{
    auto scale = [&](size_t Offset) {
        const int v = Note.GetU16(Offset);
        // Halving rounds down, so 15 becomes 7. A value of 0 stays 0 either way.
        Note.PutU16(Offset, static_cast<uint16_t>(Larger ? v * 2 : v / 2));
    };
    scale(NoteBlock::Length);
    scale(NoteBlock::Duration);
    if (ScalePlayed) scale(NoteBlock::PlayLength);
    // Clearing comes after scaling, so it wins if a caller asks for both.
    if (ClearPlayed) Note.PutU16(NoteBlock::PlayLength, 0);
    // Set last, once the new Length is in the block.
    CvSelection::SetFlagCount(Note);
}

// Halves or doubles the value of a note, filling the freed time with rests or
// clearing the time it takes.
void ResizeNote(TCvSelectionWork& W, TCvNote& N, int Direction)
{
    // Grace notes hang on a TCvVorschlag and are left alone: they leave no gap in the measure to
    // fill and take no following time to clear.
    if (dynamic_cast<TCvVorschlag*>(N.Owner())) return;
    TCvMeasure* M = N.GetMeasure();
    if (!M) return;
    const int v = VoiceKey(N), p = Position(N), duration = N.GetU16(NoteBlock::Duration);
    // A note inside a tuplet keeps its value, since a change to it alone would upset the time the
    // tuplet divides.
    if (M->FindTuplet(v, p)) return;
    const bool chord = CvSelection::IsChordMember(N);
    if (Direction < 0) {
        // A Length of 16 can still become 8, but from 8 downwards the note stays as it is.
        if (N.GetU16(NoteBlock::Length) <= 8) return;
        W.Record(&N);
        ScaleNote(N, false, false, false);
        if (chord)
            for (TCvItem* other : CvSelection::ChordPartners(*M, N)) {
                ScaleNote(*other, false, true, false);
                // The partner has its new value already. Left in the list, a selected partner
                // would be halved again on its own turn.
                W.Drop(other);
            }
        // Read after scaling, so this is the new duration. A note at 0 that lasted 64 now lasts
        // 32, and the gap from 32 to 64 is filled.
        const int half = N.GetU16(NoteBlock::Duration);
        M->FillGap(v, p + half, p + 2 * half, -1, 0);
    } else {
        CvRhythm::TMeasureTime time;
        CvRhythm::GetMeasureTime(*M, time);
        // The doubled note must end inside the measure: in a measure of 128, a duration of 32 at
        // 96 would end at 160 and is refused. The second test looks for a tuplet 8 units into the
        // time to be taken, because clearing that time would cut into it.
        if (p + 2 * duration > time.Length || M->FindTuplet(v, p + duration + 8)) return;
        W.Record(&N);
        // A rest that reached past the cleared time leaves the rest of it empty.
        const int end = p + 2 * duration, cleared = W.ClearRange(*M, v, p + duration, duration);
        // For example, a note at 0 with duration 32 takes the time from 32 to 64. If ClearRange
        // answers 96, the stretch from 64 to 96 is filled again.
        if (cleared > end) M->FillGap(v, end, cleared, -1, 0);
        ScaleNote(N, true, true, false);
        if (chord)
            for (TCvItem* other : CvSelection::ChordPartners(*M, N)) {
                ScaleNote(*other, true, false, true);
                W.Drop(other);
            }
    }
    // Reached only when the note was really resized; the early returns above leave the flag as
    // they found it.
    W.Changed = true;
}

// The first of two changed crescendo marks in the score.
bool Earlier(const TCvItem& A, const TCvItem& B)
{
    // Both marks must lie in a measure; ResizeSelection skips those without one before it calls
    // this. The measure decides first, then the position, so a mark at 96 in measure 2 comes
    // before one at 0 in measure 3. Equal places give false, which keeps the mark found first.
    const int a = A.GetMeasure()->Index, b = B.GetMeasure()->Index;
    if (a != b) return a < b;
    return A.GetU16(MarkBlock::Position) < B.GetU16(MarkBlock::Position);
}

// Gives a staff the group number of a neighbour, or the last staff of the
// piece a new one. Not recorded.
void Regroup(TCvStaff* S, int Direction)
{
    if (!S || !S->Part() || !S->Part()->Piece()) return;
    TCvPiece* piece = S->Part()->Piece();
    // The staves of all parts in one row, in score order, so that the neighbour of a part's last
    // staff is the first staff of the next part.
    std::vector<TCvStaff*> staves;
    for (int p = 0; p < piece->PartCount(); ++p) {
        TCvPart* part = piece->GetPart(p);
        for (int s = 0; s < part->StaffCount(); ++s) staves.push_back(part->GetStaff(s));
    }
    auto at = std::find(staves.begin(), staves.end(), S);
    if (at == staves.end()) return;
    auto group = [](TCvStaff* X) { return Bytes::GetI16(&X->Block()[StaffGroup]); };
    auto setGroup = [](TCvStaff* X, int G) { Bytes::PutI16(&X->Block()[StaffGroup], static_cast<int16_t>(G)); };
    const int g = group(S);
    // Moves the border to the next group one staff up: the last staff before the change takes the
    // number that follows. With groups 1 1 2 and S the first staff, the result is 1 2 2. If no
    // other number follows, the last staff of the piece opens group g + 1, so 1 1 becomes 1 2.
    if (Direction < 0) {
        for (auto i = at + 1; i != staves.end(); ++i)
            if (group(*i) != g) {
                setGroup(*(i - 1), group(*i));
                return;
            }
        setGroup(staves.back(), g + 1);
    } else {
        // The opposite move: the first staff after S with another number joins S's group, so 1 1 2
        // 2 becomes 1 1 1 2. If the number does not change after S, nothing happens.
        for (auto i = at + 1; i != staves.end(); ++i)
            if (group(*i) != g) {
                setGroup(*i, g);
                return;
            }
    }
}

// The offsets of the value an alignment gives and receives; -1 for a kind
// that takes no part.
int AlignedOffset(int Kind, bool Vertical)
{
    // Vertical alignment puts items in one column and so shares OffsetX; horizontal alignment puts
    // them on one line and shares OffsetY. Staccato and tenuto take part in the horizontal one
    // only.
    const bool mark = ShapeKindIn(Kind,
                                  {ikTempo, ikSwing, ikMeasureNumber, ikRehearsal, ikTuplet, ikDynamic, ikTremolo,
                                   ikStrum, ikSegno, ikCoda, ikDaCapo, ikDalSegno, ikUserSymbol}) ||
        InRange(Kind, ikCornerHook, ikBracket) || InRange(Kind, ikVibrato, ikBreath) ||
        InRange(Kind, ikMuting, ikBow) || InRange(Kind, ikOctaveLine, ikChordBracket) ||
        (!Vertical && (Kind == ikStaccato || Kind == ikTenuto));
    if (mark) return Vertical ? MarkBlock::OffsetX : MarkBlock::OffsetY;
    // These kinds have their own block layouts, so the offsets are given as bytes. Here and in the
    // two cases below, the word for vertical alignment sits two bytes before the one for
    // horizontal.
    if (Kind == ikChordSymbol || InRange(Kind, ikLyric, ikInstrumentName)) return Vertical ? 4 : 6;
    if (Kind == ikChordFrame) return Vertical ? 2 : 4;
    if (Kind == ikBend) return Vertical ? 12 : 14;
    return -1;
}

} // namespace

void TCvScore::ResizeSelection(int Direction)
{
    const int d = Direction;
    TCvSelectionWork w(*this, ResizeKind);
    TCvWindow* view = w.View();
    if (!view) return;
    // Two step sizes are in use: s moves or widens things by distance, while d steps counts such
    // as the volta length and gives the direction for notes and spans.
    const int s = w.NudgeStep(d);
    w.GatherSelection();
    w.GatherObjects();
    if (w.Items.empty()) {
        // With nothing selected, the notes at the cursor stand in. The voice key packs staff and
        // voice as staff * 16 + voice, so staff 2, voice 1 is key 33. Low is then set by hand from
        // the cursor page.
        if (TCvMeasure* M = ActiveMeasure()) {
            const int key = view->FCursorStaff * 16 + view->FCursorVoice;
            for (TCvItem* item : M->Items())
                if (item->Kind() == ikNote && VoiceKey(*item) == key && Position(*item) == view->FCursorTime)
                    w.Add(item);
        }
        // No note at the cursor: nothing changes, so nothing is recalculated or notified.
        if (!w.Items.empty()) w.Low = view->FCursorPage;
    }
    view->MarkSelectionForRelayout();
    TCvItem* velocities = nullptr;
    w.Run(
        [&] {
            // By index, with the null test, because ResizeNote drops chord partners from this same
            // list while the loop runs.
            for (size_t i = 0; i < w.Items.size(); ++i) {
                TCvItem* item = w.Items[i];
                if (!item) continue;
                const int kind = item->Kind();
                if (kind == ikNote) {
                    ResizeNote(w, static_cast<TCvNote&>(*item), d);
                } else if (kind == ikSlur) {
                    w.Record(item);
                    // Both ends shift by the same step, so the curve moves sideways and keeps its
                    // width.
                    AddI16(*item, CurveStartX, s);
                    AddI16(*item, CurveEndX, s);
                } else if (IsSpanMark(kind)) {
                    w.Record(item);
                    TCvMeasure* M = item->GetMeasure();
                    if (!M || !M->Part()) continue;
                    const int span = item->GetU16(MarkBlock::Length), at = item->GetU16(MarkBlock::Position);
                    // The part works out the new length from the measure, the start and the
                    // present length. The same length back means there is nothing to write.
                    const int snapped = d < 0 ? M->Part()->SnapSpanBack(M->Index, at, span)
                                              : M->Part()->SnapSpanForward(M->Index, at, span);
                    if (snapped == span) continue;
                    item->PutU16(MarkBlock::Length, static_cast<uint16_t>(snapped));
                    w.Changed = true;
                    // Keeps the earliest changed mark, so the finish can update velocities once
                    // from there rather than once per mark.
                    if (kind == ikDynamic && AutoVelocity && (!velocities || Earlier(*item, *velocities)))
                        velocities = item;
                } else if (kind == ikBend) {
                    w.Record(item);
                    // Each width is tested by itself and must stay above 0: with a step of -4, a
                    // width of 10 becomes 6 while a width of 3 is left alone.
                    for (size_t offset : {BendBlock::BendWidth, BendBlock::HoldWidth, BendBlock::ReleaseWidth})
                        if (item->GetI16(offset) + s > 0) AddI16(*item, offset, s);
                } else if (kind == ikVolta) {
                    // A volta keeps a length of at least 1; a step that would reach 0 is refused
                    // before anything is recorded.
                    if (item->GetU16(MarkBlock::Length) + d < 1) continue;
                    w.Record(item);
                    item->PutU16(MarkBlock::Length, static_cast<uint16_t>(item->GetU16(MarkBlock::Length) + d));
                } else if (IsSizedObject(kind)) {
                    w.RecordObject(item);
                    // Width only. The height belongs to NudgeSelectionVertically.
                    AddI16(*item, ObjectWidth, s);
                }
            }
        },
        [&] {
            // Low still at NoPage means that no page is affected, so windows and listeners are
            // left in peace.
            if (w.Low >= TCvSelectionWork::NoPage) return;
            if (w.Changed)
                TryFinally(
                    [&] {
                        // Held while the layout and the velocities are brought up to date, so that
                        // OnRecalculate is raised by hand once both are done.
                        NoRecalcEvent = true;
                        Recalculate(w.Low);
                        if (velocities) {
                            TCvMeasure* M = velocities->GetMeasure();
                            // Measures touched here are recorded through the callback, which runs
                            // within the same work as the edit itself.
                            M->Part()->UpdateVelocities(M->Index, velocities->GetU16(MarkBlock::Position), true,
                                                        [&](TCvMeasure* Changed) { w.Record(Changed); });
                        }
                    },
                    [&] {
                        // In the cleanup step, so that a failing recalculation cannot leave the
                        // flag set.
                        NoRecalcEvent = false;
                        if (OnRecalculate) OnRecalculate(this);
                    });
            InvalidateWindows();
            Changed();
        });
}

void TCvScore::NudgeSelectionVertically(int Direction)
{
    const int d = Direction;
    TCvSelectionWork w(*this, NudgeKind);
    TCvWindow* view = w.View();
    if (!view) return;
    const int s = w.NudgeStep(d);
    // Since the group change is not recorded, redo steps made for the earlier grouping are
    // dropped. Group numbers can change on a staff of another part, so Low goes back to the first
    // page.
    auto regroup = [&](TCvStaff* Staff) {
        Regroup(Staff, d);
        DropRedoSteps();
        w.Low = 0;
        w.Changed = true;
    };
    w.Run(
        [&] {
            // Gathered inside Run, unlike in ResizeSelection, because these callbacks already
            // change staves while the selection is being walked.
            w.GatherSelection(
                [&](TCvCalcItem* Element, int) {
                    regroup(Element->Staff);
                    return true;
                },
                [&](TCvCalcItem* Element, int) {
                    // Kinds 155 to 158 regroup the staff of their row. Without a row nothing is
                    // regrouped, but the answer is still true.
                    if (!InRange(Element->Item->Kind(), 155, 158)) return false;
                    if (Element->Row) regroup(Element->Row->Staff);
                    return true;
                });
            w.GatherObjects();
            for (size_t i = 0; i < w.Items.size(); ++i) {
                TCvItem* item = w.Items[i];
                if (!item) continue;
                const int kind = item->Kind();
                const int value = item->GetU16(MarkBlock::Length);
                // A step that would leave the range is refused, not clamped: with limits 0 and
                // 100, a value of 100 stays and nothing is recorded.
                auto stepValue = [&](int Low, int High) {
                    if (value + d < Low || value + d > High) return;
                    w.Record(item);
                    item->PutU16(MarkBlock::Length, static_cast<uint16_t>(value + d));
                };
                if (kind == ikAccolade) {
                    stepValue(0, 100);
                } else if (kind == ikNote) {
                    w.Record(item);
                    const bool down = (item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
                    // The sign follows the stem so that its tip moves the same way for both
                    // directions: with d = 1, a length of 10 becomes 11 on a down stem and 9 on an
                    // up stem. The clamp keeps the result inside the byte.
                    const int length = std::clamp(item->GetU8(NoteBlock::StemLength) + (down ? d : -d), 0, 255);
                    item->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(length));
                    // Partners receive the finished length instead of a step of their own, which
                    // keeps one length for the whole chord.
                    if (CvSelection::IsChordMember(*item))
                        if (TCvMeasure* M = item->GetMeasure())
                            for (TCvItem* other : CvSelection::ChordPartners(*M, *item))
                                other->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(length));
                    w.Changed = true;
                } else if (kind == ikSlur) {
                    w.Record(item);
                    AddI16(*item, CurveStartY, s);
                    AddI16(*item, CurveEndY, s);
                } else if (kind == ikTuplet) {
                    w.Record(item);
                    AddI16(*item, MarkBlock::TupletBracket, s);
                } else if (kind == ikDynamic &&
                           (item->GetU8(MarkBlock::Value) == 50 || item->GetU8(MarkBlock::Value) == 51)) {
                    // For these two values the Flags byte is a size that steps between 0 and 96.
                    // Leaving 0 skips ahead by 4, so with d = 1 it goes from 0 to 5 and then to 6;
                    // downwards it moves by d alone.
                    const int b = item->GetU8(MarkBlock::Flags);
                    if (d > 0 && b + d <= 96) {
                        w.Record(item);
                        item->PutU8(MarkBlock::Flags, static_cast<uint8_t>(b == 0 ? d + 4 : b + d));
                    } else if (d < 0 && b + d >= 0) {
                        w.Record(item);
                        item->PutU8(MarkBlock::Flags, static_cast<uint8_t>(b + d));
                    }
                } else if (kind == ikArpeggio) {
                    stepValue(1, 100);
                } else if (kind == ikCornerHook || kind == ikStrum || kind == ikChordBracket) {
                    stepValue(1, 1000);
                } else if (kind == ikBend) {
                    w.Record(item);
                    // The step is subtracted, against the sign used for slurs, and the height must
                    // stay above 0.
                    if (item->GetI16(BendBlock::Height) - s > 0) AddI16(*item, BendBlock::Height, -s);
                } else if (IsSizedObject(kind)) {
                    w.RecordObject(item);
                    AddI16(*item, ObjectHeight, s);
                }
            }
        },
        [&] { w.End(true, false); });
}

namespace {

// Gives every selected item of the aligned kinds the value of the first one,
// the rests that of the first rest, the page objects that of the first page object.
void AlignItems(TCvScore& Score, uint8_t Kind, bool Vertical)
{
    TCvSelectionWork w(Score, Kind);
    if (!w.View()) return;
    // Page objects are not gathered yet; they get a pass of their own below, with their own first
    // value.
    w.GatherSelection();
    w.Run(
        [&] {
            bool given = false, restGiven = false;
            int value = 0, restValue = 0;
            for (TCvItem* item : w.Items) {
                if (!item) continue;
                const int kind = item->Kind();
                // Rests keep a separate reference, so a rest at the head of the selection does not
                // hand its offset to the marks after it. In vertical alignment they fall through
                // and are skipped, as AlignedOffset gives -1 for them.
                if (kind == ikPause && !Vertical) {
                    w.Record(item);
                    if (!restGiven) {
                        restValue = item->GetI16(PauseBlock::Offset);
                        restGiven = true;
                    } else {
                        item->PutI16(PauseBlock::Offset, static_cast<int16_t>(restValue));
                    }
                    w.Changed = true;
                    continue;
                }
                const int offset = AlignedOffset(kind, Vertical);
                if (offset < 0) continue;
                w.Record(item);
                // The first item only gives its value: offsets of -10, 4 and 7 become -10, -10 and
                // -10.
                if (!given) {
                    value = item->GetI16(static_cast<size_t>(offset));
                    given = true;
                } else {
                    item->PutI16(static_cast<size_t>(offset), static_cast<int16_t>(value));
                }
                w.Changed = true;
            }
            // Emptied so that the second pass meets page objects only. Resetting given makes them
            // follow their own first object instead of the last reference from the marks.
            w.Items.clear();
            w.GatherObjects();
            given = false;
            // Byte 0 of the object box is x, which a column shares; ObjectY is what a row shares.
            const size_t offset = Vertical ? 0 : ObjectY;
            for (TCvItem* item : w.Items) {
                if (!item || !IsAlignedObject(item->Kind())) continue;
                w.RecordObject(item);
                if (!given) {
                    value = item->GetI16(offset);
                    given = true;
                } else {
                    item->PutI16(offset, static_cast<int16_t>(value));
                }
                w.Changed = true;
            }
        },
        [&] { w.End(false, false); });
}

} // namespace

void TCvScore::AlignSelectionHorizontally() { AlignItems(*this, AlignHorizontalKind, false); }

void TCvScore::AlignSelectionVertically() { AlignItems(*this, AlignVerticalKind, true); }
