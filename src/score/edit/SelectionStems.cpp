// Stems, beams, hidden rests and note pairs of the active view's selection.

#include "score/edit/SelectionWork.h"

#include "score/model/items/ItemFactory.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/render/Window.h"

#include <algorithm>

namespace {

// Turns stems and marks to the other side, hides rests, joins and unjoins beams, changes stem
// lengths, shifts heads sideways, and splits notes in two or merges pairs. The commands gather the
// selection into a TCvSelectionWork, edit inside Run and close with End. Several fall back on the
// items at the cursor when nothing is selected, and then set w.Low themselves from the cursor
// page. Chords need care throughout: a change to one note is passed to its partners, or the
// partners are handled one by one. Where notes or join bits change, UpdateBeams follows.
constexpr uint8_t UpDownKind = 19, HiddenKind = 17, JoinKind = 21, BeamKind = 29, SplitKind = 27, PairKind = 28;

// Rest flags: hidden, drawn to the side. Tuplet flags: below, number hidden.
constexpr uint8_t rfHidden = 0x80, rfSide = 0x01, tfBelow = 0x10, tfNumberHidden = 0x20;
// Slur flags: placed below, undone by "Unjoin".
constexpr uint8_t lfBelow = 0x01, lfUnjoined = 0x02;
// First note flag: the head drawn to the side.
constexpr uint8_t nfSide = 0x08;
// The four curve words of a slur.
constexpr size_t CurveWords = 12, CurveWordCount = 4;

using CvSelection::ChordPartners;
using CvSelection::IsChordMember;

int Position(const TCvItem& Item) { return Item.GetU16(NoteBlock::Position); }
int VoiceKey(const TCvItem& Item) { return Item.GetU8(NoteBlock::VoiceKey); }
bool StemDown(const TCvItem& Note) { return (Note.GetU8(NoteBlock::Flags) & nfStemDown) != 0; }

// Changes the given bits and leaves the others in the byte as they were.
void SetBits(TCvItem& Item, size_t Offset, uint8_t Bits, bool On)
{
    const uint8_t b = Item.GetU8(Offset);
    Item.PutU8(Offset, static_cast<uint8_t>(On ? b | Bits : b & ~Bits));
}

void SetStemDown(TCvItem& Note, bool Down) { SetBits(Note, NoteBlock::Flags, nfStemDown, Down); }

// The notes of the cursor measure at the cursor time in item order, whatever
// their voice; with Chords once, skipping a note right after one of the
// same voice key and position. Rests alike with Rests.
std::vector<TCvItem*> CursorItems(TCvScore& Score, const TCvWindow& View, uint8_t Kind, bool Once)
{
    std::vector<TCvItem*> items;
    TCvMeasure* M = Score.ActiveMeasure();
    // Without an active measure the list is empty, and the commands then change nothing.
    if (!M) return items;
    const TCvItem* before = nullptr;
    for (TCvItem* item : M->Items()) {
        // The item directly before this one in the measure, of whatever kind and whether or not it
        // was taken. It is moved on before the tests below, so a skipped item still counts as the
        // neighbour of the next.
        const TCvItem* previous = before;
        before = item;
        if (item->Kind() != Kind || CvRhythm::Start(*item) != View.FCursorTime) continue;
        // In a chord of three stored side by side, the second note is skipped because of the first
        // and the third because of the second, which leaves one note for the chord.
        if (Once && previous && previous->Kind() == Kind && CvRhythm::Key(*previous) == CvRhythm::Key(*item) &&
            CvRhythm::Start(*previous) == CvRhythm::Start(*item))
            continue;
        items.push_back(item);
    }
    return items;
}

// Turns the stem of a note, of its beam group or of its chord.
void StemStep(TCvSelectionWork& W, TCvNote& N, int Direction)
{
    const bool down = Direction > 0;
    W.Record(&N);
    TCvMeasure* M = N.GetMeasure();
    // Group 0 stands for no beam. The upper test protects the index below if the note's number
    // lies past the end of the measure's group list.
    if (M && N.BeamGroup != 0 && N.BeamGroup < M->BeamGroups.size()) {
        const TCvMeasure::TBeamGroup& group = M->BeamGroups[N.BeamGroup];
        // First and Last are cut to the list of beamed notes, so a range that reaches outside it
        // cannot index past either end.
        const int last = std::min<int>(group.Last, static_cast<int>(M->BeamedNotes.size()) - 1);
        for (int i = std::max<int>(group.First, 0); i <= last; ++i) {
            // A group may reach into the next measure.
            W.Record(M->BeamedNotes[i]);
            SetStemDown(*M->BeamedNotes[i], down);
        }
        // Run once after the loop, when the whole group has its new stem direction.
        M->UpdateBeams(N.BeamGroup, true);
    } else {
        SetStemDown(N, down);
        // Without a beam, the notes of a chord share one stem, so the partners follow.
        if (M && IsChordMember(N))
            for (TCvItem* other : ChordPartners(*M, N)) SetStemDown(*other, down);
    }
    W.Changed = true;
}

// Switches the sub-code of a mark placed above (even) to below (odd) and back.
void SwitchSubCode(TCvItem& Mark, int Direction)
{
    const int code = Mark.GetU8(MarkBlock::Value);
    // Codes 4 to 9 and those above 23 have no above and below pair and stay as they are.
    if (code > 23 || (code >= 4 && code < 10)) return;
    // A code already on the wanted side is kept, so repeating the command does no harm: downwards
    // 2 becomes 3 and 3 stays, upwards 3 becomes 2 and 2 stays.
    if (Direction < 1 && code % 2 == 1)
        Mark.PutU8(MarkBlock::Value, static_cast<uint8_t>(code - 1));
    else if (Direction >= 1 && code % 2 == 0)
        Mark.PutU8(MarkBlock::Value, static_cast<uint8_t>(code + 1));
}

// The stem length plus Delta, not below 0 nor past a byte.
void AddStemLength(TCvItem& Note, int Delta)
{
    Note.PutU8(NoteBlock::StemLength,
               static_cast<uint8_t>(std::clamp(Note.GetU8(NoteBlock::StemLength) + Delta, 0, 255)));
}

// The beam-join bit of a note.
void SetJoin(TCvItem& Note, bool On) { SetBits(Note, NoteBlock::Beam, CvRhythm::jbJoin, On); }

// Whether the measure beams by groups; Simple: whether it beams everything.
bool GroupedBeaming(const TCvScore& Score, const TCvMeasure& M, bool& Simple)
{
    // A measure with its own beaming overrides the score's AutoJoin. Its style 1 is Simple, 2 and
    // more is grouped, and 0 is neither.
    const bool own = M.Block()[TCvMeasure::TSettings::OwnBeaming] != 0;
    const int style = M.Block()[TCvMeasure::TSettings::Beaming];
    // False whenever the score's setting applies, even if AutoJoin is 1; SplitNote tests that case
    // itself.
    Simple = own && style == 1;
    return own ? style >= 2 : Score.AutoJoin() >= 2;
}

// Splits N into N and a new note B after it, each of half the value; B. The
// caller sorts B's chord once all the notes of N's chord are split.
TCvNote* SplitNote(TCvScore& Score, TCvMeasure& M, TCvNote& N)
{
    // Made outside the item list, because its place there depends on the voice and position that
    // are filled in first.
    auto* B = dynamic_cast<TCvNote*>(M.NewUnlistedItem(ikNote));
    if (!B) return nullptr;
    for (size_t offset : {NoteBlock::Pitch, NoteBlock::VoiceKey, NoteBlock::Velocity, NoteBlock::HeadStyle,
                          NoteBlock::StemLength, NoteBlock::Flags})
        B->PutU8(offset, N.GetU8(offset));
    // Lets the new half become selected along with the first once the layout is done.
    B->SetState(B->State() | isSelectAfterLayout);
    auto halve = [&](size_t Offset) {
        // B gets the half rounded down and N keeps the rest, so no time is lost: 15 splits into 8
        // for N and 7 for B.
        const int half = N.GetU16(Offset) / 2;
        B->PutU16(Offset, static_cast<uint16_t>(half));
        N.PutU16(Offset, static_cast<uint16_t>(N.GetU16(Offset) - half));
    };
    halve(NoteBlock::Length);
    halve(NoteBlock::Duration);
    // Needs N's duration already halved. A note at 0 that lasted 64 now lasts 32, so B starts at
    // 32.
    B->PutU16(NoteBlock::Position, static_cast<uint16_t>(Position(N) + N.GetU16(NoteBlock::Duration)));
    B->PutI16(NoteBlock::PlayOffset, N.GetI16(NoteBlock::PlayOffset));
    halve(NoteBlock::PlayLength);
    CvSelection::SetFlagCount(N);
    // Copied after SetFlagCount has run on N, so that B takes over the byte as that call leaves
    // it.
    B->PutU8(NoteBlock::Beam, N.GetU8(NoteBlock::Beam));
    B->PutU32(NoteBlock::Color, N.GetU32(NoteBlock::Color));

    const int key = VoiceKey(*B), at = Position(*B);
    // The clamp keeps the index valid for insertion, from the front up to just past the last item.
    M.InsertItem(std::clamp(Score.FindItemInsertIndex(&M, key, 0, at), 0, M.ItemCount()), B);

    bool simple = false;
    if (GroupedBeaming(Score, M, simple)) {
        // In a tuplet the join bits are set here directly rather than through JoinNote.
        if (const TCvItem* tuplet = M.FindTuplet(VoiceKey(N), Position(N))) {
            const int end = CvRhythm::End(*tuplet);
            // A note that ends the tuplet is not joined to what comes after. In a tuplet ending at
            // 96, an N that ends at 80 is joined and a B that ends at 96 is not.
            if (CvRhythm::End(N) < end) SetJoin(N, true);
            if (CvRhythm::End(*B) < end) SetJoin(*B, true);
        } else {
            M.JoinNote(&N, 0);
            M.JoinNote(B, 0);
        }
    } else {
        CvRhythm::TMeasureTime time;
        CvRhythm::GetMeasureTime(M, time);
        const bool own = M.Block()[TCvMeasure::TSettings::OwnBeaming] != 0;
        // Style 1 of the measure joins both halves without a further test. AutoJoin 1 of the score
        // does so only if B ends before the measure does. In other cases the bits copied from N
        // stand.
        if (simple || (!own && Score.AutoJoin() == 1 && CvRhythm::End(*B) < time.Length)) {
            SetJoin(N, true);
            SetJoin(*B, true);
        }
    }

    const std::vector<TCvItem*> attached = N.Items();
    for (TCvItem* item : attached) {
        const int kind = item->Kind();
        const bool tie = kind == ikSlur && (item->GetU8(LigaBlock::Flags) & lfTie);
        // Kinds from ikGlissando to ikLift and ties are repeated on B. Other attachments, plain
        // slurs among them, stay with N alone.
        if (!(kind >= ikGlissando && kind <= ikLift) && !tie) continue;
        TCvItem* copy = CvEditor::CreateItem(static_cast<uint8_t>(kind), B);
        if (!copy) continue;
        copy->Assign(*item);
        if (!tie) continue;
        // A tie's extent counts from the start of its note, and B starts later than N did. With an
        // extent of 64 and halves of 32, B's tie gets 32 and still ends at the same time, while
        // N's is cut to 32 and now leads to B.
        const int span = item->GetU16(LigaBlock::Extent), half = B->GetU16(NoteBlock::Duration);
        if (span > half) {
            copy->PutU16(LigaBlock::Extent, static_cast<uint16_t>(span - half));
            item->PutU16(LigaBlock::Extent, N.GetU16(NoteBlock::Duration));
        }
    }
    return B;
}

// Joins N with the note that follows it at the same pitch and value.
void JoinPair(TCvSelectionWork& W, TCvMeasure& M, TCvNote& N)
{
    // With no duration, N would end where it starts, and the search below would find N itself,
    // join it to itself and delete it.
    if (N.GetU16(NoteBlock::Duration) == 0) return;
    TCvNote* P = nullptr;
    // The partner must start exactly where N ends, in the same voice, with equal pitch and equal
    // Length. If none does, N is left untouched.
    for (TCvItem* item : M.Items())
        if (item->Kind() == ikNote && VoiceKey(*item) == VoiceKey(N) && Position(*item) == CvRhythm::End(N) &&
            static_cast<TCvNote*>(item)->MidiPitch == N.MidiPitch &&
            item->GetU16(NoteBlock::Length) == N.GetU16(NoteBlock::Length)) {
            P = static_cast<TCvNote*>(item);
            break;
        }
    if (!P) return;
    // P is deleted at the end, so it has to leave the work list first; otherwise the caller's loop
    // would reach a dead note.
    W.Drop(P);
    auto add = [&](size_t Offset) { N.PutU16(Offset, static_cast<uint16_t>(N.GetU16(Offset) + P->GetU16(Offset))); };
    add(NoteBlock::Length);
    add(NoteBlock::Duration);
    // A played length of 0 on either note is not summed; N then keeps its own.
    if (N.GetU16(NoteBlock::PlayLength) != 0 && P->GetU16(NoteBlock::PlayLength) != 0) add(NoteBlock::PlayLength);
    CvSelection::SetFlagCount(N);
    // The joined note ends where P ended, so P's bit decides whether the beam goes on.
    SetJoin(N, (CvRhythm::JoinBits(*P) & CvRhythm::jbJoin) != 0);

    // Slurs on P count from P's start. Moved to N they begin earlier by P's duration, so an extent
    // of 64 on a P of 32 becomes 96 and the end stays in place.
    const int added = P->GetU16(NoteBlock::Duration);
    const std::vector<TCvItem*> slurs = P->Items();
    for (TCvItem* slur : slurs) {
        if (slur->Kind() != ikSlur) continue;
        TCvItem* target = nullptr;
        // A tie on N is overwritten by P's, so the old link between the two notes gives way to the
        // one leading onwards.
        if (slur->GetU8(LigaBlock::Flags) & lfTie)
            for (TCvItem* own : N.Items())
                if (own->Kind() == ikSlur && (own->GetU8(LigaBlock::Flags) & lfTie)) {
                    target = own;
                    break;
                }
        // Plain slurs get a new item on N, as does a tie when N has none to overwrite.
        if (!target) target = CvEditor::CreateItem(ikSlur, &N);
        if (!target) continue;
        target->Assign(*slur);
        target->PutU16(LigaBlock::Extent, static_cast<uint16_t>(target->GetU16(LigaBlock::Extent) + added));
    }
    // Left until the end because P's slurs are read right up to here.
    delete P;
}

} // namespace

void TCvScore::SetSelectionUpDown(int Direction)
{
    const int d = Direction;
    TCvSelectionWork w(*this, UpDownKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    w.Run(
        [&] {
            if (!w.Items.empty()) {
                view->MarkSelectionForRelayout();
                for (TCvItem* item : w.Items) {
                    const int kind = item->Kind();
                    if (kind == ikNote) {
                        StemStep(w, static_cast<TCvNote&>(*item), d);
                    } else if (kind == ikSlur) {
                        w.Record(item);
                        SetBits(*item, LigaBlock::Flags, lfBelow, d >= 0);
                        // Clears the curve's start and end words, which ResizeSelection and
                        // NudgeSelectionVertically shift, so that an adjustment made for the old
                        // side is not carried to the new one.
                        for (size_t i = 0; i < CurveWordCount; ++i) item->PutI16(CurveWords + 2 * i, 0);
                    } else if (kind == ikGlissando || kind == ikFall || kind == ikCornerHook ||
                               (kind >= ikFermata && kind <= ikBracket) || kind == ikStrum || kind == ikOctaveLine) {
                        w.Record(item);
                        SwitchSubCode(*item, d);
                    } else if (kind == ikTuplet) {
                        w.Record(item);
                        SetBits(*item, MarkBlock::Flags, tfBelow, d >= 0);
                    } else if (kind == ikArpeggio) {
                        w.Record(item);
                        // Indexed by the two low flag bits; the other six are kept. Upwards 0
                        // becomes 1 and 1 goes back to 0, downwards 0 becomes 2 and 2 goes back to
                        // 0, so giving the same direction twice switches the setting off again.
                        static const uint8_t up[4] = {1, 0, 1, 0}, down[4] = {2, 2, 0, 0};
                        const uint8_t flags = item->GetU8(MarkBlock::Flags);
                        item->PutU8(MarkBlock::Flags,
                                    static_cast<uint8_t>((flags & ~0x03) | (d < 1 ? up : down)[flags & 0x03]));
                    }
                }
            } else {
                // One note per chord is enough, as StemStep turns the partners or the whole beam
                // group itself.
                for (TCvItem* note : CursorItems(*this, *view, ikNote, true))
                    StemStep(w, static_cast<TCvNote&>(*note), d);
                if (w.Changed) w.Low = view->FCursorPage;
            }
        },
        [&] { w.End(true, false); });
}

void TCvScore::ToggleHidden()
{
    TCvSelectionWork w(*this, HiddenKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    w.Run(
        [&] {
            if (!w.Items.empty()) {
                for (TCvItem* item : w.Items)
                    if (item->Kind() == ikPause) {
                        w.Record(item);
                        // Switched item by item, so a selection of shown and hidden rests stays
                        // mixed, with the two swapped.
                        item->PutU8(PauseBlock::Flags, item->GetU8(PauseBlock::Flags) ^ rfHidden);
                    } else if (item->Kind() == ikTuplet) {
                        w.Record(item);
                        item->PutU8(MarkBlock::Flags, item->GetU8(MarkBlock::Flags) ^ tfNumberHidden);
                    }
                // Leaves the edit step only; the finish still runs.
                return;
            }
            // Not recorded: this cannot be undone.
            for (TCvItem* rest : CursorItems(*this, *view, ikPause, true)) {
                rest->PutU8(PauseBlock::Flags, rest->GetU8(PauseBlock::Flags) ^ rfHidden);
                w.Changed = true;
            }
            if (w.Changed) {
                // The redo steps were made for a score without this unrecorded change, so they are
                // dropped.
                DropRedoSteps();
                w.Low = view->FCursorPage;
            }
        },
        [&] { w.End(true, false); });
}

void TCvScore::JoinNotes(bool Unjoin)
{
    TCvSelectionWork w(*this, JoinKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    view->MarkSelectionForRelayout();
    w.Run(
        [&] {
            for (TCvItem* item : w.Items) {
                if (item->Kind() == ikSlur) {
                    w.Record(item);
                    SetBits(*item, LigaBlock::Flags, lfUnjoined, Unjoin);
                    w.Changed = true;
                    continue;
                }
                if (item->Kind() != ikNote) continue;
                auto& N = static_cast<TCvNote&>(*item);
                w.Record(&N);
                TCvMeasure* M = N.GetMeasure();
                if (!M) continue;
                const uint8_t bits = CvRhythm::JoinBits(N);
                // Joining acts on notes with no join bits and sets jbJoin; unjoining acts on notes
                // with some and clears them all. A selected partner already has the right bits
                // when its own turn comes, so it need not be dropped from the list.
                if (Unjoin ? bits != 0 : bits == 0) {
                    std::vector<TCvItem*> notes = ChordPartners(*M, N);
                    notes.push_back(&N);
                    for (TCvItem* note : notes)
                        CvRhythm::SetJoinBits(*note, Unjoin ? 0 : CvRhythm::jbJoin, Unjoin ? CvRhythm::jbJoinBits : 0);
                    w.Changed = true;
                }
                TCvPart* part = M->Part();
                // Without a part there are no neighbours to look up, and -1 switches off both
                // tests below.
                const int index = part ? M->Index : -1;
                // Beams across the bar line change the neighbour measures too.
                if (index > 0 && (N.GetU8(NoteBlock::Flags) & nfBeamFromPrevious)) {
                    TCvMeasure* previous = part->GetMeasure(index - 1);
                    // Recorded before UpdateBeams, since the neighbour was not part of the
                    // selection and is about to change.
                    w.Record(previous);
                    previous->UpdateBeams(0, true);
                }
                // Runs even if the bits were already right, so the beams of a selected note are
                // renewed in any case.
                M->UpdateBeams(N.BeamGroup, true);
                // The flag is read after M's own update. The index test keeps the last measure
                // from asking for one past the end.
                if ((M->Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfBeamOn) && index >= 0 &&
                    index < part->MeasureCount() - 1) {
                    TCvMeasure* next = part->GetMeasure(index + 1);
                    w.Record(next);
                    next->UpdateBeams(0, true);
                }
            }
        },
        [&] { w.End(false, true); });
}

void TCvScore::ChangeBeam(int Amount, bool ByStem)
{
    TCvSelectionWork w(*this, BeamKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    auto change = [&](TCvItem& Note) {
        w.Record(&Note);
        // With ByStem, an Amount of 2 lengthens down stems by 2 and shortens up stems by 2, so
        // both tips move the same way. Without it, both kinds grow by 2.
        AddStemLength(Note, ByStem && !StemDown(Note) ? -Amount : Amount);
        w.Changed = true;
    };
    w.Run(
        [&] {
            if (!w.Items.empty()) {
                for (TCvItem* item : w.Items)
                    if (item->Kind() == ikNote) change(*item);
                return;
            }
            // Chord notes are not reduced to one here, because change touches just the note it is
            // given.
            for (TCvItem* note : CursorItems(*this, *view, ikNote, false)) change(*note);
            if (w.Changed) w.Low = view->FCursorPage;
        },
        [&] { w.End(true, true); });
}

void TCvScore::OffsetNotes()
{
    TCvSelectionWork w(*this, BeamKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    const bool cursor = w.Items.empty();
    if (cursor) {
        TCvMeasure* M = ActiveMeasure();
        // Takes notes and rests of every voice at the cursor time. They go straight into the list,
        // which is why Low is set separately after the edit.
        for (TCvItem* item : M ? M->Items() : std::vector<TCvItem*>{})
            if ((item->Kind() == ikNote || item->Kind() == ikPause) && CvRhythm::Start(*item) == view->FCursorTime)
                w.Items.push_back(item);
    } else {
        view->MarkSelectionForRelayout();
    }
    w.Run(
        [&] {
            for (size_t i = 0; i < w.Items.size(); ++i) {
                TCvItem* item = w.Items[i];
                if (!item) continue;
                if (item->Kind() == ikNote) {
                    w.Record(item);
                    SetBits(*item, NoteBlock::Flags, nfSide, !(item->GetU8(NoteBlock::Flags) & nfSide));
                    // Read back after the switch, so that partners are set to the same side
                    // instead of being switched from wherever they were.
                    const bool side = (item->GetU8(NoteBlock::Flags) & nfSide) != 0;
                    TCvMeasure* M = item->GetMeasure();
                    if (M && IsChordMember(*item))
                        for (TCvItem* other : ChordPartners(*M, *item)) {
                            SetBits(*other, NoteBlock::Flags, nfSide, side);
                            // A partner left in the list would switch the whole chord back on its
                            // own turn.
                            w.Drop(other);
                        }
                    w.Changed = true;
                } else if (item->Kind() == ikPause) {
                    // Not recorded: this cannot be undone.
                    item->PutU8(PauseBlock::Flags, item->GetU8(PauseBlock::Flags) ^ rfSide);
                    DropRedoSteps();
                    w.Changed = true;
                }
            }
            // With a selection, Low is left as the gathering set it.
            if (cursor && w.Changed) w.Low = view->FCursorPage;
        },
        [&] { w.End(false, true); });
}

void TCvScore::SplitNotePairs(bool Split)
{
    TCvSelectionWork w(*this, Split ? SplitKind : PairKind);
    TCvWindow* view = w.View();
    if (!view) return;
    w.GatherSelection();
    view->MarkSelectionForRelayout();
    w.Run(
        [&] {
            // By index with a null test, because partners and merged notes are dropped from this
            // list as the loop goes on. The new halves are not added, so they are not split again.
            for (size_t i = 0; i < w.Items.size(); ++i) {
                TCvItem* item = w.Items[i];
                if (!item || item->Kind() != ikNote) continue;
                auto& N = static_cast<TCvNote&>(*item);
                // Set before the tests below, so it holds even if this note turns out not to be
                // split or joined.
                w.Changed = true;
                // A grace note has no time of its own in the measure.
                auto* M = dynamic_cast<TCvMeasure*>(N.Owner());
                if (!M) continue;
                // The same lower limit as for halving in ResizeSelection: 16 is split into two of
                // 8, and 8 is left whole.
                if (Split && N.GetU16(NoteBlock::Length) <= 8) continue;
                // The whole measure is recorded instead of the note, because notes are added to it
                // or deleted from it.
                w.Record(M);
                std::vector<TCvItem*> notes;
                if (IsChordMember(N)) notes = ChordPartners(*M, N);
                // N goes first and its partners follow, so the chord is handled in one turn.
                notes.insert(notes.begin(), &N);
                std::vector<TCvNote*> made;
                for (TCvItem* note : notes) {
                    // Partners are done in this turn; N is the entry the loop stands on and needs
                    // no dropping.
                    if (note != &N) w.Drop(note);
                    if (!Split)
                        JoinPair(w, *M, static_cast<TCvNote&>(*note));
                    else if (TCvNote* B = SplitNote(*this, *M, static_cast<TCvNote&>(*note)))
                        made.push_back(B);
                }
                // Sorted one by one, the first half alone at its time would lose its chord bit.
                for (TCvNote* B : made)
                    if (IsChordMember(*B)) M->SortChord(VoiceKey(*B), Position(*B), true);
                // Once per chord, after the notes are in place and sorted, so the beams are built
                // from the finished measure.
                M->UpdateBeams(0, true);
            }
        },
        [&] { w.End(false, true); });
}
