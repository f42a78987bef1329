// Delete and Backspace in the score view: the notes at the cursor, or
// everything selected, with the rests, bars, accidentals, velocities,
// playback effects and swing that depended on the removed items repaired.

#include "platform/Exception.h"
#include "score/edit/EditFrame.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Score.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <unordered_map>
#include <vector>

using namespace CvRhythm;

namespace {

enum : uint8_t {
    ukDeleteCursorNotes = 15,
};
// The two figures share a 16-bit word, one byte for each: 4 * 256 + 4 = 1028. Rebar falls back on
// it when no earlier measure supplies a signature.
constexpr uint16_t FourFour = 4 * 256 + 4;

bool IsOneOf(uint8_t Kind, std::initializer_list<uint8_t> Kinds)
{
    return std::find(Kinds.begin(), Kinds.end(), Kind) != Kinds.end();
}

// A measure by its part and index: the re-barring may replace measure objects.
struct TMeasureRef {
    TCvPart* Part = nullptr;
    int Index = -1;

    // Tests only that a part was set, not that the index still names a measure; Get has to be
    // checked separately.
    explicit operator bool() const { return Part != nullptr; }
    // Looks the measure up anew at each call, so the reference stays usable after Rebar where a
    // stored pointer might not.
    TCvMeasure* Get() const { return Part ? Part->GetMeasure(Index) : nullptr; }
    static TMeasureRef Of(const TCvMeasure* M) { return M ? TMeasureRef{M->Part(), M->Index} : TMeasureRef{}; }
};

// A stretch of ticks whose performance is worked out again in Repair. The numbers are copied out
// because the item they came from is freed by then.
struct TEffect {
    TMeasureRef Measure;
    int From, Length;
};

// The work of one deletion of the selection.
class TSelectionDeletion {
public:
    // The edit frame lives as long as this object, so the recorded owners, the re-barring, the
    // accidentals, the velocities and the swing all go through the same frame.
    TSelectionDeletion(TCvScore& Score, TCvWindow& View)
        : FScore(Score),
          FView(View),
          FFrame(Score, ukDeleteSelection, false)
    {
    }

    // Stays at NoPage while nothing is collected, which Repair takes as the sign that there is
    // nothing to do.
    int LowestPage = TCvEditFrame::NoPage;

    // Takes the selected items in and records their owners; true when any.
    bool Collect(std::vector<PCvCalcItem> Objects, const std::function<int(PCvCalcItem)>& PageOf);
    void CollectMusic(PCvCalcItem E, int Page, bool& Result);
    // The steps run in the order Delete, Refill, Rebar, Repair: Refill works on plain measure
    // pointers, which the re-barring may make stale, and Repair needs the final measures.
    void Delete();
    void Refill();
    void Rebar();
    void Repair();

private:
    TCvScore& FScore;
    TCvWindow& FView;
    TCvEditFrame FFrame;
    std::vector<TCvItem*> FItems;
    // The slot of each collected item in FItems. It refuses duplicates and lets Forget empty the
    // slot of an item that is freed along with its owner.
    std::unordered_map<const TCvItem*, size_t> FWhere;
    // Columns and measures already recorded during collection. They are untyped because the
    // addresses are only compared.
    std::set<const void*> FRecorded;
    std::vector<TCvMeasure*> FTouched;
    // Held back by Delete and still alive until Rebar, which needs their columns.
    std::vector<TCvItem*> FTimeSignatures;
    std::set<const TCvItem*> FChord; // chord members as they stood before any went
    std::vector<TEffect> FEffects;
    // The earliest deleted key signature: its measure, code and table, copied because the item is
    // gone when Repair updates the accidentals.
    bool FKeySet = false;
    int FKeyMeasure = 0;
    uint8_t FKeyCode = 0;
    std::vector<uint16_t> FKeyTable;
    // The earliest point from which velocities must be worked out again; unset while no deleted
    // item influenced them.
    TMeasureRef FRestart;
    int FRestartPosition = 0;
    bool FRestartToEnd = false;
    int FSwingColumn = -1;

    bool InsertMode() const { return FScore.AddState == asInsert; }
    // Returns false for an item already taken in, so an item placed as several elements is deleted
    // once. The chord flag is read here because removing one member re-sorts the chord and may
    // change the flags of the others.
    bool Add(TCvItem* Item)
    {
        if (FWhere.count(Item)) return false;
        if (Item->Kind() == ikNote && (NoteFlags(*Item) & nfChord)) FChord.insert(Item);
        FWhere[Item] = FItems.size();
        FItems.push_back(Item);
        return true;
    }
    void Touch(TCvMeasure* M)
    {
        if (M && std::find(FTouched.begin(), FTouched.end(), M) == FTouched.end()) FTouched.push_back(M);
    }
    // Frees an item; it and whatever it holds leave the collected items first,
    // so that nothing freed is read again.
    void Free(TCvItem* Item)
    {
        Forget(Item);
        delete Item;
    }
    // Empties the slots of the item and, recursively, of everything it holds. The FWhere entry
    // stays, so forgetting an item twice does no harm.
    void Forget(const TCvItem* Item)
    {
        if (const auto it = FWhere.find(Item); it != FWhere.end()) FItems[it->second] = nullptr;
        if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(Item))
            for (const TCvItem* held : owner->Items()) Forget(held);
    }
    void DeleteNote(TCvNote* Note);
    void DeleteOther(TCvItem* Item);
};

// Takes in one element of the music selection and records its column or measure once, before
// anything changes. Result is only ever raised, so one flag can serve a whole run of calls.
void TSelectionDeletion::CollectMusic(PCvCalcItem E, int Page, bool& Result)
{
    TCvItem* item = E->Item;
    if (!item || E->Role == prBarline) return;
    // A deleted instrument name has the layout redone from page 0, wherever the name was selected.
    LowestPage = item->Kind() == ikInstrumentName ? 0 : std::min(LowestPage, Page);
    Add(item);
    TCvItemOwner* owner = item->Owner();
    if (auto* column = dynamic_cast<TCvColumn*>(owner)) {
        if (FRecorded.insert(column).second) FFrame.Record(column);
    } else if (TCvMeasure* measure = item->GetMeasure()) {
        if (FRecorded.insert(measure).second) FFrame.Record(measure);
    }
    Result = true;
}

bool TSelectionDeletion::Collect(std::vector<PCvCalcItem> Objects, const std::function<int(PCvCalcItem)>& PageOf)
{
    bool result = false;
    std::vector<TCvItem*> pageObjects;
    for (PCvCalcItem e : Objects) {
        if (e->Role != prItem || !e->Item) continue;
        LowestPage = std::min(LowestPage, PageOf(e));
        if (Add(e->Item)) {
            TCvItemOwner* owner = e->Item->Owner();
            if (owner == static_cast<TCvItemOwner*>(&FScore) || dynamic_cast<TCvPart*>(owner))
                pageObjects.push_back(e->Item);
        }
        result = true;
    }
    // Undo makes them again one by one at their indexes: the lowest first.
    std::stable_sort(pageObjects.begin(), pageObjects.end(), [](const TCvItem* a, const TCvItem* b) {
        // Objects of one owner come together. std::less gives a dependable order for unrelated
        // pointers, which a plain < does not promise. Within an owner, objects at indexes 5 and 2
        // are recorded as 2, then 5.
        if (a->Owner() != b->Owner()) return std::less<const TCvItemOwner*>()(a->Owner(), b->Owner());
        return a->IndexInOwner() < b->IndexInOwner();
    });
    for (TCvItem* item : pageObjects) FFrame.RecordObject(item);
    FRecorded.clear();
    return result;
}

// Removes one note from its grace group or its measure, then puts the remaining chord, voices and
// stems in order. The measure's rests and beams wait for Refill, so a measure losing several notes
// is refilled once.
void TSelectionDeletion::DeleteNote(TCvNote* Note)
{
    TCvItemOwner* owner = Note->Owner();
    // Read now because the note is freed before the voice, collision and stem calls below use
    // these values.
    const int k = Key(*Note), t = Start(*Note), g = Note->BeamGroup;
    auto* group = dynamic_cast<TCvVorschlag*>(owner);
    TCvMeasure* m = Note->GetMeasure();
    int i = -1;
    if (group) {
        i = group->IndexOfNote(Note);
        // A grace note has no stretch of its own here: the effect is noted at the group's position
        // with length 0.
        if (FScore.AutoEffect) FEffects.push_back({TMeasureRef::Of(m), group->GetU16(GraceBlock::Position), 0});
    } else if (owner) {
        i = owner->IndexOfItem(Note);
    }
    // A note no longer in its owner's list is left alone.
    if (i < 0) return;
    // The note leaves its list before SortChord runs, so that the chord is sorted from the notes
    // that stay.
    if (group)
        group->DeleteNote(i);
    else
        owner->UnregisterItem(Note);
    if (m) {
        m->SortChord(k, t, true);
        Touch(m);
    }
    // In insert mode a single note takes its time with it, while a chord member does not.
    // Membership comes from FChord, so when a whole chord is deleted even its last note, by then
    // alone, removes no time.
    if (!group && m && InsertMode() && !FChord.count(Note)) m->RemoveTime(k, t, Duration(*Note));
    Free(Note);
    // A group goes with its last note. It is freed through Free so that its own slot is emptied if
    // the group was selected too.
    if (group) {
        if (group->NoteCount() == 0) Free(group);
        return;
    }
    if (!m) return;
    // A voice key is staff * 16 + voice: staff 2, voice 1 gives 33, and 33 / 16 leads back to
    // staff 2.
    m->UpdateStaffVoices(k / 16);
    m->CheckCollision(k, t);
    m->SetStemDirection(g, k, t);
}

// Deletes an item other than a note, rest, slash or time signature. What Repair needs to know
// about it is noted first, since the item is freed at the end.
void TSelectionDeletion::DeleteOther(TCvItem* Item)
{
    const uint8_t kind = Item->Kind();
    TCvMeasure* m = Item->GetMeasure();
    // Of several deleted key signatures only the one in the lowest measure is kept, as the
    // accidentals are updated from there on.
    if (kind == ikKeySignature && FScore.ToneModify && m && (!FKeySet || m->Index < FKeyMeasure)) {
        FKeySet = true;
        FKeyMeasure = m->Index;
        FKeyCode = Item->GetU8(MarkBlock::Value);
        // The table always has its full size: a shorter source leaves zeros at the end, and an
        // item that is no mark leaves zeros throughout.
        FKeyTable.assign(TCvMark::KeyTableWords, 0);
        if (const auto* mark = dynamic_cast<const TCvMark*>(Item))
            std::copy_n(mark->Table().begin(), std::min(mark->Table().size(), FKeyTable.size()), FKeyTable.begin());
        // The key before it may change the layout of the page before.
        --LowestPage;
    }
    if (FScore.AutoVelocity && m &&
        IsOneOf(kind, {ikInscription, ikDynamic, ikArpeggio, ikAccent, ikStaccato, ikUserSymbol})) {
        // An inscription keeps its position at offset 0, the other kinds at MarkBlock::Position.
        const int p = Item->GetU16(kind == ikInscription ? 0 : MarkBlock::Position);
        // The earliest point in time, measure first.
        if (!FRestart || m->Index < FRestart.Index || (m->Index == FRestart.Index && p < FRestartPosition)) {
            FRestart = TMeasureRef::Of(m);
            FRestartPosition = p;
        }
        // One item of these kinds is enough to set the flag for the whole deletion, even if the
        // earliest point comes from another item.
        if (IsOneOf(kind, {ikUserSymbol, ikDynamic, ikInscription})) FRestartToEnd = true;
    }
    if (FScore.AutoEffect && m &&
        IsOneOf(kind, {ikArpeggio, ikTrill, ikTurn, ikMordent, ikFermata, ikVibrato, ikStaccato, ikTremolo}))
        FEffects.push_back({TMeasureRef::Of(m), Item->GetU16(MarkBlock::Position), Item->GetU16(MarkBlock::Length)});
    // With a written value of 96 sounding as 144, both lengths go back to 96. The measure is
    // touched so that Refill closes the 48 ticks set free.
    if (kind == ikDots) {
        // The dotted note, or rest, gets its written value back.
        if (TCvItem* owner = Item->Owner() ? Item->Owner()->AsItem() : nullptr; owner && TakesTime(owner))
            SetLengths(*owner, Notated(*owner), Notated(*owner));
        Touch(m);
    }
    if (kind == ikSwing)
        if (const auto* column = dynamic_cast<const TCvColumn*>(Item->Owner())) FSwingColumn = column->Index;
    Free(Item);
}

// Works from the last collected item to the first and skips slots emptied meanwhile, whose items
// were freed along with an owner or a last grace note.
void TSelectionDeletion::Delete()
{
    for (size_t n = FItems.size(); n-- > 0;) {
        TCvItem* item = FItems[n];
        if (!item) continue;
        FItems[n] = nullptr;
        switch (item->Kind()) {
        case ikTimeSignature: FTimeSignatures.push_back(item); break;
        case ikNote: DeleteNote(static_cast<TCvNote*>(item)); break;
        case ikPause: {
            TCvMeasure* m = item->GetMeasure();
            Touch(m);
            // Overwrite mode keeps the rest: the refill would put it back.
            if (InsertMode()) {
                if (m) m->RemoveTime(Key(*item), Start(*item), Duration(*item));
                Free(item);
            }
            break;
        }
        // A group is not deleted on its own account; DeleteNote frees it when its last note goes.
        case ikGraceGroup: break;
        case ikSlash: {
            TCvMeasure* m = item->GetMeasure();
            // Insert mode takes the slash's ticks out of its voice. Otherwise the time stays, and
            // Refill puts rests there.
            if (InsertMode() && m)
                m->RemoveTime(item->GetU8(MarkBlock::VoiceKey), item->GetU16(MarkBlock::Position),
                              item->GetU16(MarkBlock::Length));
            Touch(m);
            Free(item);
            break;
        }
        default: DeleteOther(item); break;
        }
    }
}

// Fills the gaps in each touched measure with rests and only then sets the beams, which depend on
// what the measure finally holds.
void TSelectionDeletion::Refill()
{
    for (size_t n = FTouched.size(); n-- > 0;) {
        FTouched[n]->FillWithRests(true, 0, false, -1);
        FTouched[n]->UpdateBeams(0, true);
    }
    FTouched.clear();
}

// Frees the deleted time signatures and re-bars from the lowest of their columns. With signatures
// deleted at columns 12 and 4, the re-barring starts at 4 with the signature of column 3.
void TSelectionDeletion::Rebar()
{
    if (FTimeSignatures.empty()) return;
    int e = -1;
    TCvPiece* piece = nullptr;
    for (size_t n = FTimeSignatures.size(); n-- > 0;) {
        TCvItem* item = FTimeSignatures[n];
        if (const auto* column = dynamic_cast<const TCvColumn*>(item->Owner());
            column && (e < 0 || column->Index < e)) {
            e = column->Index;
            piece = column->Piece();
        }
        Free(item);
    }
    FTimeSignatures.clear();
    if (e < 0 || !piece) return;
    uint16_t signature = FourFour;
    // Column 0 has no predecessor, so the music from there on becomes 4/4, as it does when the
    // layout before is absent.
    if (e > 0 && e - 1 < static_cast<int>(piece->MeasureLayouts.size()) && piece->MeasureLayouts[e - 1])
        signature = piece->MeasureLayouts[e - 1]->TimeSignature;
    FScore.RebarMeasures(FFrame.Step(), e, signature);
}

// Runs as the closing step of DeleteSelection, even when an earlier step threw, and brings layout,
// performance, velocities and swing up to date.
void TSelectionDeletion::Repair()
{
    // After an exception these lists may still name freed items, so they are dropped before
    // anything else.
    FItems.clear();
    FWhere.clear();
    FTouched.clear();
    if (LowestPage >= TCvEditFrame::NoPage) return;
    FScore.NoRecalcEvent = true;
    TryFinally(
        [&] {
            // Comes before the recalculation so that the layout is made with the updated
            // accidentals.
            if (FKeySet) FScore.UpdateAccidentals(FKeyMeasure, FKeyCode, 0, FKeyTable.data(), nullptr, FFrame.Step());
            // LowestPage can be -1 when a key signature went from page 0, hence the lower limit.
            FScore.Recalculate(std::max(LowestPage, 0));
            // A reference that no longer leads to a measure is skipped.
            for (const TEffect& effect : FEffects)
                if (TCvMeasure* m = effect.Measure.Get()) m->UpdatePerformance(effect.From, effect.Length);
        },
        [&] {
            FScore.NoRecalcEvent = false;
            if (FScore.OnRecalculate) FScore.OnRecalculate(&FView);
            if (FRestart)
                FRestart.Part->UpdateVelocities(FRestart.Index, FRestartPosition, FRestartToEnd,
                                                [&](TCvMeasure* Changed) { FFrame.Record(Changed); });
        });
    // The swing pairs change after the recalculation above, so OnRecalculate is called once more
    // at the end.
    if (FSwingColumn >= 0) FScore.ApplySwingPairs(FSwingColumn, FFrame.Step());
    FScore.InvalidateWindows();
    if (FScore.OnChanged) FScore.OnChanged(&FView);
    if (FScore.OnRecalculate) FScore.OnRecalculate(&FView);
}

} // namespace

// Returns true when anything was selected for deletion, which keeps DeleteAtCursor from also
// deleting at the cursor.
bool TCvWindow::DeleteSelection()
{
    if (!FScore) {
        SetHasSelection(false);
        return false;
    }
    TSelectionDeletion deletion(*FScore, *this);
    bool result = false;
    TryFinally(
        [&] {
            for (const auto& sel : FSelection)
                for (auto& list : sel->Measures) {
                    if (!list) continue;
                    for (PCvCalcItem e : *list) deletion.CollectMusic(e, ElementPage(e), result);
                    // The list names placed elements whose items are about to be freed, so it goes
                    // as soon as it has been read.
                    list.reset();
                }
            // The page objects are freed below: the selection stops naming them.
            std::vector<PCvCalcItem> objects;
            objects.swap(FSelectedObjects);
            FLastSelected = nullptr;
            // Collect stands on the left of the || so that it runs even when music items have
            // already made the result true.
            result = deletion.Collect(objects, [&](PCvCalcItem e) { return ElementPage(e); }) || result;
            deletion.Delete();
            deletion.Refill();
            deletion.Rebar();
        },
        [&] { deletion.Repair(); });
    SetHasSelection(false);
    return result;
}

void TCvWindow::DeleteCursorNotes(bool& Changed)
{
    TCvPart* part = CursorPart();
    TCvMeasure* m = part ? part->GetMeasure(FCursorMeasure) : nullptr;
    if (!m) return;
    // Only the cursor's own voice, whatever the measure's all-voices flag.
    const int k = FCursorStaff * 16 + FCursorVoice;
    const bool insert = FScore->AddState == asInsert;
    TCvEditFrame frame(*FScore, ukDeleteCursorNotes, false);
    // A chord keeps its time: its members count as they stood before any went.
    std::set<const TCvItem*> chord;
    for (const TCvItem* item : m->Items())
        if (IsNote(item) && (NoteFlags(*item) & nfChord)) chord.insert(item);
    bool recorded = false;
    // Records the measure at the first real change only, so a cursor with nothing to delete leaves
    // no record.
    auto record = [&] {
        if (recorded) return;
        recorded = true;
        frame.Record(m);
    };
    // Runs backwards because deleting an item shortens the list; the lower indexes stay valid.
    for (int i = m->ItemCount() - 1; i >= 0; --i) {
        TCvItem* item = m->GetItem(i);
        // Only what starts exactly at the cursor counts: with the cursor at 48, a note from 0 to
        // 96 stays.
        if (!item || !TakesTime(item) || IsSlash(item) || Start(*item) != FCursorTime || Key(*item) != k) continue;
        if (IsNote(item)) {
            record();
            if (insert && !chord.count(item)) m->RemoveTime(k, FCursorTime, Duration(*item));
            m->UnregisterItem(item);
            m->SortChord(k, FCursorTime, true);
            delete item; // its attached items with it
            Changed = true;
        } else if (insert) {
            // A rest is deleted in insert mode only, where its time closes up.
            record();
            m->RemoveTime(k, FCursorTime, Duration(*item));
            delete item;
            Changed = true;
        }
    }
    if (!Changed) return;
    m->UpdateStaffVoices(FCursorStaff);
    m->FillWithRests(true, 0, false, -1);
    m->UpdateBeams(0, true);
}

// Text being edited comes first, then the selection, and only without either the notes at the
// cursor.
void TCvWindow::DeleteAtCursor(bool Backspace)
{
    if (!FScore || FStyle == wsPreview) return;
    if (FTextElement) {
        TextDeleteChar();
        return;
    }
    if (DeleteSelection()) return;
    bool changed = false;
    if (Backspace) {
        const int time = FCursorTime, measure = FCursorMeasure, piece = FCursorPiece;
        CursorLeft(false);
        // At the start of the music the cursor cannot move left, and Backspace then deletes
        // nothing.
        if (time != FCursorTime || measure != FCursorMeasure || piece != FCursorPiece) DeleteCursorNotes(changed);
    } else {
        DeleteCursorNotes(changed);
    }
    if (!changed) return;
    // DeleteSelection recalculates by itself; this serves the cursor path only.
    FScore->Recalculate(FCursorPage);
    FScore->InvalidateWindows();
    // The document learns of the change as after any other deletion.
    if (FScore->OnChanged) FScore->OnChanged(this);
}
