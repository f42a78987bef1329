// Applying a mouse move of the selection: offsets of marks and symbols, the
// pitch or string of notes, page objects across pages, and the re-anchoring of
// one element to the measure and time under the pointer.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/edit/SelectionWalk.h"
#include "score/input/MeasureRecord.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Bend.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/UndoStep.h"
#include "score/render/Nearest.h"
#include "score/render/Window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace {

using CvRender::Nearest;

// Undo step kinds of a move: its first record is a measure or column, or a page object.
constexpr uint8_t ukMoveOwners = 24;
constexpr uint8_t ukMoveObjects = 21;
constexpr int NoPage = 10000;

// Bounds of moved offsets, eighths of a layout unit.
constexpr int OffsetLimit = 800;
constexpr int SlurEndLimit = 2400;   // vertical offset of a slur's end
constexpr int MarkBelowLimit = 6400; // measure marks may hang far below their staff
constexpr int WordLow = INT16_MIN, WordHigh = INT16_MAX;

// Diatonic range a dragged note stays in (octave * 7 + step).
constexpr int LowestStep = 6, HighestStep = 57;
// The diatonic value of middle C, step 0 of the insert marker.
constexpr int MiddleC = 35;
constexpr int ChordFrameX = 2; // horizontal offset of a chord frame
constexpr int BendX = 12;      // horizontal offset of a bend

enum TMoveClass {
    mcNone,
    mcMark,
    mcNote,
    mcRest,
    mcSlur,
    mcAnchored,
    mcColumnMark,
    mcPageObject,
    mcLine,
    mcArc,
    mcPageMark
};

// Marks a move re-anchors to the measure and time under the pointer.
bool IsMeasureMark(uint8_t Kind)
{
    return HasFamily(Kind, kfStaffSymbol) || Kind == ikTremolo || Kind == ikUserSymbol || Kind == ikVolta;
}

TMoveClass MoveClass(uint8_t Kind)
{
    switch (Kind) {
    case ikAccolade:
    case ikClef:
    case ikKeySignature:
    case ikTimeSignature:
    case ikTempo:
    case ikSwing:
    case ikMeasureNumber:
    case ikRehearsal:
    case ikSlantedBars:
    case ikSlash:
    case ikMeasureRepeat:
    case ikMultiRest:
    case ikDots:
    case ikAccidental:
    case ikGlissando:
    case ikFall:
    case ikLift:
    case ikTuplet: return mcMark;
    case ikNote: return mcNote;
    case ikPause: return mcRest;
    case ikSlur: return mcSlur;
    case ikChordSymbol:
    case ikLyric:
    case ikInscription:
    case ikInstrumentName:
    case ikChordFrame:
    case ikBend: return mcAnchored;
    case ikSegno:
    case ikCoda:
    case ikDaCapo:
    case ikDalSegno:
    case ikBeginRepeat:
    case ikEndRepeat:
    case ikDoubleBar:
    case ikFinalBar:
    case ikHeavyLight: return mcColumnMark;
    case ikOleObject:
    case ikText:
    case ikImage:
    case ikRectangle:
    case ikEllipse: return mcPageObject;
    case ikLine: return mcLine;
    case ikArc:
    case ikPie:
    case ikSegment: return mcArc;
    case ikPageMark: return mcPageMark;
    default: return IsMeasureMark(Kind) ? mcAnchored : mcNone;
    }
}

// Marks that hang on a note and move with it.
bool MovesWithNote(uint8_t Kind) { return HasFamily(Kind, kfAttachedToHead); }

// The words of an item that hangs on a measure and a time.
struct TAnchorWords {
    size_t Position, VoiceKey, X, Y;
    int YLow = -OffsetLimit, YHigh = OffsetLimit;
};

TAnchorWords AnchorWords(uint8_t Kind)
{
    switch (Kind) {
    case ikChordSymbol: return {ChordBlock::Position, ChordBlock::VoiceKey, ChordBlock::OffsetX, ChordBlock::Level};
    case ikLyric:
    case ikInscription:
    case ikInstrumentName:
        return {LyricBlock::Position, LyricBlock::VoiceKey, LyricBlock::OffsetX, LyricBlock::OffsetY};
    case ikChordFrame: return {FrameBlock::Position, FrameBlock::VoiceKey, ChordFrameX, FrameBlock::VerticalOffset};
    case ikBend: return {BendBlock::Position, BendBlock::VoiceKey, BendX, BendBlock::Value};
    default:
        return {MarkBlock::Position, MarkBlock::VoiceKey, MarkBlock::OffsetX,
                MarkBlock::OffsetY,  -OffsetLimit,        MarkBelowLimit};
    }
}

void AddWord(TCvItem& Item, size_t Offset, int64_t By, int Low = -OffsetLimit, int High = OffsetLimit)
{
    Item.PutI16(Offset, static_cast<int16_t>(std::clamp<int64_t>(Item.GetI16(Offset) + By, Low, High)));
}

// x of tick T in a measure record, from its left edge; the ends stand for ticks beyond them.
int TickX(const TCvMeasureLayout& R, int T)
{
    const int n = std::min<int>(R.Length, R.SlotCapacity());
    return n > 0 ? R.Slots[static_cast<size_t>(std::clamp(T, 0, n - 1))] : 0;
}

// The work of one move: the items collected once each, the frame that records
// them into the one step, the lowest page touched and what the finish must redo.
class TSelectionMove {
public:
    TSelectionMove(TCvWindow& View, TCvScore& Score, int DX, int DY)
        : V(View),
          S(Score),
          Frame(Score, ukMoveOwners, false),
          DY(DY)
    {
        ScalePercent = S.Scale() > 0 ? S.Scale() : 100;
        MusicX = V.ScreenToModel8(AtScale(DX));
        MusicY = V.ScreenToModel8(AtScale(DY));
        PageX = V.ScreenToModel8(DX);
        PageY = V.ScreenToModel8(DY);
    }

    void Collect()
    {
        for (const auto& sel : V.FSelection) {
            if (!sel) continue;
            for (const auto& list : sel->Measures) {
                if (!list) continue;
                for (PCvCalcItem e : *list) {
                    if (!e) continue;
                    if (e->Role == prBarline)
                        MoveColumn(*e);
                    else if (e->Role == prItem && e->Item && Take(e->Item))
                        Touch(V.ElementPage(e));
                }
            }
        }
        for (PCvCalcItem e : V.FSelectedObjects)
            if (e && e->Role == prItem && e->Item && Take(e->Item)) {
                const int page = CvRoutins::GetGraphicPage(*e->Item);
                Touch(page > 0 ? page - 1 : 0);
            }
    }

    void Move()
    {
        for (TCvItem* item : Items) switch (MoveClass(item->Kind())) {
            case mcMark: Mark(*item); break;
            case mcNote: Note(static_cast<TCvNote&>(*item)); break;
            case mcRest:
                Owner(*item);
                AddWord(*item, PauseBlock::Offset, MusicY);
                break;
            case mcSlur:
                Owner(*item);
                AddWord(*item, LigaBlock::StartX, MusicX);
                AddWord(*item, LigaBlock::EndX, MusicX);
                AddWord(*item, LigaBlock::StartOffset, MusicY);
                AddWord(*item, LigaBlock::EndOffset, MusicY, -SlurEndLimit, SlurEndLimit);
                break;
            case mcAnchored: Anchored(*item); break;
            case mcColumnMark: ColumnMark(*item); break;
            case mcPageObject: PageObject(*item, {TextBlock::X}, {TextBlock::Y}, true); break;
            case mcLine: PageObject(*item, {LineBlock::X1, LineBlock::X2}, {LineBlock::Y1, LineBlock::Y2}, true); break;
            case mcArc:
                PageObject(*item, {ArcBlock::X, ArcBlock::StartX, ArcBlock::EndX},
                           {ArcBlock::Y, ArcBlock::StartY, ArcBlock::EndY}, true);
                break;
            case mcPageMark: PageObject(*item, {PageMarkBlock::X}, {PageMarkBlock::Y}, false); break;
            case mcNone: break;
            }
    }

    // The recalculation from the lowest page touched and the notifications;
    // the view's placed elements that it replaces are selected again after it.
    void Finish()
    {
        if (Low >= NoPage) return;
        const bool reanchor = V.FReanchorMove;
        // The whole-score passes change measures no move recorded: the step records them.
        if (reanchor && S.AutoEffect && Effects) S.RecordMeasuresChangedBy(Frame.Step(), [&] { S.CalcAllEffects(); });
        V.ReselectFromPage(Low);
        V.FDragElement = nullptr;
        S.Recalculate(Low);
        S.InvalidateWindows();
        const bool velocities = S.AutoVelocity && Velocities, effects = S.AutoEffect && Effects;
        if (reanchor && velocities) S.RecordMeasuresChangedBy(Frame.Step(), [&] { S.CalcAllVelocities(); });
        if (reanchor && (velocities || effects) && S.OnRecalculate) S.OnRecalculate(&V);
        if (S.OnChanged) S.OnChanged(&V);
    }

private:
    void Touch(int Page) { Low = std::min(Low, std::max(Page, 0)); }

    bool Take(TCvItem* Item)
    {
        if (!Collected.insert(Item).second) return false;
        Items.push_back(Item);
        return true;
    }

    // Snapshots of the item's owner (column or measure) or of a page object,
    // into the step the first of them opens.
    void Owner(TCvItem& Item)
    {
        Frame.SetKind(ukMoveOwners);
        Frame.Step();
        Frame.RecordOwner(&Item);
    }
    void Object(TCvItem& Item)
    {
        Frame.SetKind(ukMoveObjects);
        const TCvUndoStep* step = Frame.Step();
        // A step of owners gives back no single objects: their whole list is recorded.
        if (step && step->Kind != ukMoveObjects)
            Frame.RecordList(dynamic_cast<TCvItemListOwner*>(Item.Owner()));
        else
            Frame.RecordObject(&Item);
    }

    // A staff element stands for its measure column: the column's offset moves.
    void MoveColumn(const TCvCalcItem& E)
    {
        Frame.SetKind(ukMoveOwners);
        Frame.Step();
        const TCvMeasureLayout* record = E.Layout;
        TCvPiece* piece = record && record->System ? record->System->Piece : nullptr;
        if (!piece) return;
        const int had = piece->ColumnCount();
        TCvColumn* column = piece->NeedColumn(record->Index);
        if (!column) return;
        for (int c = had; c < piece->ColumnCount(); ++c) Frame.RecordLayout(piece->GetColumn(c), laInserted);
        // The barlines of several staff groups of one measure move its column once.
        if (!MovedColumns.insert(column).second) return;
        Frame.Record(column);
        auto* word = &column->Block()[TCvColumn::TSettings::NumberOffset];
        Bytes::PutI16(word,
                      static_cast<int16_t>(std::clamp<int64_t>(int64_t{Bytes::GetI16(word)} + MusicX, 0, OffsetLimit)));
        Touch(V.ElementPage(const_cast<PCvCalcItem>(&E)));
    }

    void Mark(TCvItem& Item)
    {
        if (MovesWithNote(Item.Kind()) && Item.Owner() && Collected.count(Item.Owner()->AsItem())) return;
        Owner(Item);
        AddWord(Item, MarkBlock::OffsetX, MusicX);
        if (Item.Kind() != ikClef && Item.Kind() != ikKeySignature) AddWord(Item, MarkBlock::OffsetY, MusicY);
    }

    void Note(TCvNote& N)
    {
        TCvMeasure* m = N.GetMeasure();
        const int key = N.GetU8(NoteBlock::VoiceKey);
        TCvStaff* staff = m && m->Part() ? m->Part()->GetStaff(key / 16) : nullptr;
        if (!staff) return;
        const int position = N.GetU16(NoteBlock::Position);
        // One staff space (a string distance: 1.3 of them) in screen pixels.
        const double p = V.FPixelsPerInch;
        const double space = p * (S.Page() ? S.Page()->Tenths(TCvPage::diLineSpace) : 0) * ScalePercent *
            (staff->Scale() ? staff->Scale() : 100) * V.Zoom() * p / 96;
        if (staff->Tablature()) {
            const int distance = std::max(1, Nearest(space * 13 / 2540000000.0));
            const int string = N.GetU8(NoteBlock::StringNumber);
            const int n = std::clamp(string - Nearest(static_cast<double>(DY) / distance), 0,
                                     std::max(staff->LineCount() - 1, 0));
            if (n == string) return;
            Owner(N);
            N.PutU8(NoteBlock::StringNumber, static_cast<uint8_t>(n));
            N.SetMidiPitch(std::clamp(staff->GetTuning(n) + N.GetU8(NoteBlock::Fret) - 1, 0, 127));
            if (N.GetU8(NoteBlock::Flags) & nfChord) m->SortChord(key, position, true);
            if (N.BeamGroup) m->UpdateBeams(N.BeamGroup, true);
            return;
        }
        const int f = std::max(1, Nearest(space / 254000000.0));
        const uint8_t pitch = N.GetU8(NoteBlock::Pitch);
        const int current = (pitch >> 4) * 7 + (pitch & 15);
        // The note the pointer holds goes to the step under the pointer.
        const bool grabbed = V.FLastSelected && V.FLastSelected->Item == &N;
        const int64_t wanted = grabbed ? int64_t{V.FInsertStep} + MiddleC : current - Nearest(2.0 * DY / f);
        const int h = static_cast<int>(std::clamp<int64_t>(wanted, LowestStep, HighestStep));
        if (h == current) return;
        Owner(N);
        N.PutU8(NoteBlock::Fret, 0);
        int octave = h / 7, step = h % 7;
        CvRoutins::ClampPitch(octave, step);
        N.PutU8(NoteBlock::Pitch, static_cast<uint8_t>(octave * 16 + step));
        if (N.GetU8(NoteBlock::Flags) & nfChord) m->SortChord(key, position, true);
        m->UpdateStaffVoices(key / 16);
        m->CheckCollision(key, position);
        m->SetStemDirection(N.BeamGroup, key, position);
        if (N.BeamGroup) m->UpdateBeams(N.BeamGroup, true);
        if (S.AutoEffect) S.CalcEffects(&N);
    }

    // An item that hangs on a measure and a time: moved by its offsets, or to
    // the anchor the move feedback found.
    void Anchored(TCvItem& Item)
    {
        Owner(Item);
        const uint8_t kind = Item.Kind();
        const TAnchorWords w = AnchorWords(kind);
        TCvMeasure* m = Item.GetMeasure();
        TCvPiece* piece = m && m->Part() ? m->Part()->Piece() : nullptr;
        const TCvMeasureLayout* r = piece ? CvInput::MeasureRecord(*piece, m->Index) : nullptr;
        const TCvMeasureLayout* a = V.FAnchorMeasureRec;
        const int t = V.FAnchorTime;
        const int position = Item.GetU16(w.Position), key = Item.GetU8(w.VoiceKey);
        if (!V.FReanchorMove || kind == ikInstrumentName || !r || !a || (a == r && t == position)) {
            AddWord(Item, w.X, MusicX);
            AddWord(Item, w.Y, MusicY, w.YLow, w.YHigh);
        } else if (a == r) {
            AddWord(Item, w.X, MusicX + Rescaled(TickX(*r, position) - TickX(*a, t)));
            AddWord(Item, w.Y, MusicY, w.YLow, w.YHigh);
            const int at = S.FindItemInsertIndex(m, key, 0, t);
            m->MoveItem(m->IndexOfItem(&Item), position < t ? at - 1 : at);
            Item.PutU16(w.Position, V.FPointerTime);
        } else {
            TCvMeasure* target = PartMeasure(*m->Part(), a->Index);
            if (!target) return;
            Frame.Record(target);
            if (target == m) {
                m->UnregisterItem(&Item);
            } else {
                const bool locked = target->NoRegister;
                target->NoRegister = true;
                Item.MoveToOwner(target);
                target->NoRegister = locked;
            }
            target->InsertItem(std::clamp(S.FindItemInsertIndex(target, key, 0, t), 0, target->ItemCount()), &Item);
            AddWord(Item, w.X, MusicX + Rescaled(r->Left + TickX(*r, position) - a->Left - TickX(*a, t)));
            AddWord(Item, w.Y, MusicY + Rescaled(r->TopY - a->TopY), w.YLow, w.YHigh);
            Item.PutU16(w.Position, V.FPointerTime);
        }
        if (kind == ikDynamic || kind == ikAccent) Velocities = true;
        if (kind == ikArpeggio || (kind >= ikTrill && kind <= ikFermata) || kind == ikStaccato) Effects = true;
    }

    // A time-signature, tempo or barline mark of a column: to the anchor
    // measure's column, at its start or its end.
    void ColumnMark(TCvItem& Item)
    {
        Owner(Item);
        auto* column = dynamic_cast<TCvColumn*>(Item.Owner());
        const TCvMeasureLayout* rc = column ? column->Layout : nullptr;
        const TCvMeasureLayout* a = V.FAnchorMeasureRec;
        if (!V.FReanchorMove || !rc || !a || a == rc) {
            AddWord(Item, MarkBlock::OffsetX, MusicX);
            AddWord(Item, MarkBlock::OffsetY, MusicY);
            return;
        }
        TCvColumn* target = CvSelectionWalk::NeedColumn(S, Frame, a->Index);
        if (!target) return;
        Frame.Record(target);
        if (target == column)
            column->MoveItem(column->IndexOfItem(&Item), column->ItemCount() - 1);
        else
            Item.MoveToOwner(target);
        const int position = Item.GetU16(MarkBlock::Position);
        const int to = position != 0 ? a->Length : 0;
        AddWord(Item, MarkBlock::OffsetX, MusicX + Rescaled(TickX(*rc, position) + rc->Left - a->Left - TickX(*a, to)));
        AddWord(Item, MarkBlock::OffsetY, MusicY + Rescaled(rc->TopY - a->TopY));
        Item.PutU16(MarkBlock::Position, static_cast<uint16_t>(to));
    }

    // A page object by the unscaled distance; with Wrap it passes to the next
    // or the previous page when the tested y word (the first of Ys) leaves its page.
    void PageObject(TCvItem& Item, std::initializer_list<size_t> Xs, std::initializer_list<size_t> Ys, bool Wrap)
    {
        Object(Item);
        for (size_t x : Xs) AddWord(Item, x, PageX, WordLow, WordHigh);
        for (size_t y : Ys) AddWord(Item, y, PageY, WordLow, WordHigh);
        const int page = CvRoutins::GetGraphicPage(Item);
        if (!Wrap || page == 0 || !S.Page()) return;
        const int height = S.Page()->PixelHeight() * 8;
        const int y = Item.GetI16(*Ys.begin());
        if (y > height && page < V.FPageCount) {
            for (size_t w : Ys) AddWord(Item, w, -height, WordLow, WordHigh);
            CvRoutins::SetGraphicPage(Item, static_cast<uint16_t>(page + 1));
        } else if (y < 0 && page > 1) {
            for (size_t w : Ys) AddWord(Item, w, height, WordLow, WordHigh);
            CvRoutins::SetGraphicPage(Item, static_cast<uint16_t>(page - 1));
            Touch(page - 2);
        }
    }

    // Measure Index of Part, the measures appended for it recorded so that undo takes them away.
    TCvMeasure* PartMeasure(TCvPart& Part, int Index)
    {
        const int had = Part.MeasureCount();
        TCvMeasure* measure = Part.NeedMeasure(Index);
        for (int i = had; i < Part.MeasureCount(); ++i) Frame.RecordLayout(Part.GetMeasure(i), laInserted);
        return measure;
    }

    // A screen distance as the score's scale enlarges or shrinks it.
    int AtScale(int Pixels) const
    {
        return static_cast<int>(std::clamp<int64_t>(int64_t{Pixels} * 100 / ScalePercent, INT_MIN, INT_MAX));
    }
    // A layout distance as an offset at the score's scale.
    int64_t Rescaled(int64_t Distance) const { return Distance * 100 / ScalePercent; }

    TCvWindow& V;
    TCvScore& S;
    TCvEditFrame Frame;
    const int DY;
    int ScalePercent = 100;
    int MusicX = 0, MusicY = 0, PageX = 0, PageY = 0;
    std::vector<TCvItem*> Items;
    std::unordered_set<const TCvItem*> Collected;
    std::unordered_set<const TCvColumn*> MovedColumns;
    int Low = NoPage;
    bool Velocities = false, Effects = false;
};

} // namespace

void TCvWindow::ApplySelectionMove(int32_t DX, int32_t DY)
{
    if (!FScore) return;
    TSelectionMove move(*this, *FScore, DX, DY);
    TryFinally(
        [&] {
            move.Collect();
            move.Move();
        },
        [&] { move.Finish(); });
}

namespace CvEditor {

TCvSelPiece* FindWindowSelPiece(const TCvWindow& View, const TObject* Owner) { return View.FindSelPiece(Owner); }

} // namespace CvEditor
