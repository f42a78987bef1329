#include "score/model/Measure.h"

#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/MinTree.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/TupletIndex.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t CreatedByte4 = 8;

int Diatonic(const TCvItem* Note)
{
    const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}

// What the order reads of an item with a time: its time and staff packed
// into one key, its voice and kind, and a note's diatonic value.
struct TSortEntry {
    int64_t Key;
    int Voice; // -1 for an item without a voice key
    uint8_t Kind;
    int Diatonic; // notes only
    TCvItem* Item;
};

// The places of the items with a time, and an entry of each made by
// Make(item, time); the items without a time are not ordered.
template <class TEntry, class F>
std::vector<int> TimedItems(const std::vector<TCvItem*>& Items, std::vector<TEntry>& Entries, F&& Make)
{
    std::vector<int> places;
    for (size_t i = 0; i < Items.size(); ++i) {
        const int time = CvEditor::ItemTime(*Items[i]);
        if (time == -1) continue;
        places.push_back(static_cast<int>(i));
        Entries.push_back(Make(Items[i], time));
    }
    return places;
}

// A key that orders by time, then staff (the voice key div 16).
int64_t TimeAndStaff(int Time, int VoiceKey) { return int64_t{Time} * 16 + VoiceKey / 16; }

// Keys that order by time and staff, then voice, then diatonic value.
constexpr int64_t VoiceSlots = 32;     // voices -1..15, shifted by one
constexpr int64_t DiatonicSlots = 128; // a pitch byte gives at most 15 + 7 * 15
int64_t VoiceKey(const TSortEntry& E) { return E.Key * VoiceSlots + E.Voice + 1; }
int64_t PitchKey(const TSortEntry& E) { return VoiceKey(E) * DiatonicSlots + E.Diatonic; }

constexpr int64_t NoValue = INT64_MAX;

// The scan over the items with a time, in list order: for each index i,
// every later item q that must come before the item at i changes places
// with it. q must when its time is earlier; or at the same time its staff
// is lower; or at the same time and staff its voice is lower and a note or
// rest is involved (the item at i is a note, or q is a rest, or the item at
// i is a rest and q a note); or both are notes of one voice at one time and
// q is the lower (a chord ascends). Items alike in all this keep the order
// the exchanges leave them in, which for a list out of time order is not
// always the order they had. Trees find the next such q, so that the work
// grows with the items and the exchanges, not with their square.
uint64_t ScanItems(std::vector<TSortEntry>& Run)
{
    const int count = static_cast<int>(Run.size());
    // Per slot: time and staff; with the voice, of every item, of the notes
    // and rests, of the rests; with the voice and pitch, of the notes.
    TMinTree times(count), voices(count), notesRests(count), rests(count), pitches(count);
    auto place = [&](int Slot) {
        const TSortEntry& e = Run[static_cast<size_t>(Slot)];
        const bool note = e.Kind == ikNote, rest = e.Kind == ikPause;
        times.Set(Slot, e.Key);
        voices.Set(Slot, VoiceKey(e));
        notesRests.Set(Slot, note || rest ? VoiceKey(e) : NoValue);
        rests.Set(Slot, rest ? VoiceKey(e) : NoValue);
        pitches.Set(Slot, note ? PitchKey(e) : NoValue);
    };
    for (int k = 0; k < count; ++k) place(k);
    uint64_t steps = Run.size();
    for (int i = 0; i + 1 < count; ++i) {
        for (int from = i + 1;;) {
            const TSortEntry& c = Run[static_cast<size_t>(i)];
            const int q = c.Kind == ikNote
                ? std::min(voices.FirstBelow(from, VoiceKey(c)), pitches.FirstBelow(from, PitchKey(c)))
                : std::min(times.FirstBelow(from, c.Key),
                           (c.Kind == ikPause ? notesRests : rests).FirstBelow(from, VoiceKey(c)));
            if (q >= count) break;
            std::swap(Run[static_cast<size_t>(i)], Run[static_cast<size_t>(q)]);
            place(i);
            place(q);
            from = q + 1;
            ++steps;
        }
    }
    return steps;
}

} // namespace

TCvMeasure::TCvMeasure(TCvPart* Part) : FPart(Part), FBlock(TSettings::Size, 0)
{
    if (!Part) throw Exception("Is not owner of the measure");
    FBlock[4] = CreatedByte4;
    // One staff-voice byte per staff from the start, as formatting leaves
    // them: a measure made for a part the layout does not reach (another
    // part in the part view) changes no bytes when the part is shown.
    StaffVoices.assign(static_cast<size_t>(Part->StaffCount()), 0);
    Part->InsertMeasure(this);
}

TCvMeasure::~TCvMeasure()
{
    Clear();
    FPart->RemoveMeasure(this);
}

void TCvMeasure::Assign(const TCvMeasure& Source)
{
    if (&Source == this) return;
    Clear();
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    SpacingWords = Source.SpacingWords;
    // The staff-voice bytes and beam groups are derived: UpdateStaffVoices and
    // UpdateBeams rebuild them.
    AppendCopies(Source.Items());
}

TCvItem* TCvMeasure::NewUnlistedItem(uint8_t Kind)
{
    NoRegister = true;
    TCvItem* item = nullptr;
    TryFinally([&] { item = CvEditor::CreateItem(Kind, this); }, [&] { NoRegister = false; });
    return item;
}

void TCvMeasure::InsertItem(int Index, TCvItem* Item) { FItems.Insert(Index, Item); }

void TCvMeasure::Clear()
{
    BeamedNotes.clear();
    FItems.Clear();
}

void TCvMeasure::SortItems()
{
    // The scan runs over the items with a time, in their places.
    std::vector<TSortEntry> run;
    const std::vector<int> places = TimedItems(Items(), run, [](TCvItem* Item, int Time) {
        const int key = CvEditor::ItemVoiceKey(*Item);
        const bool note = Item->Kind() == ikNote;
        // Staff and voice as the key divides them (-1 gives staff 0, voice -1).
        return TSortEntry{TimeAndStaff(Time, key), key % 16, Item->Kind(), note ? Diatonic(Item) : 0, Item};
    });
    WorkSteps += ScanItems(run);
    for (size_t k = 0; k < places.size(); ++k) FItems.Set(places[k], run[k].Item);
}

void TCvMeasure::OrderByTime()
{
    struct TEntry {
        int64_t Key;
        TCvItem* Item;
    };
    std::vector<TEntry> timed;
    const std::vector<int> places = TimedItems(Items(), timed, [](TCvItem* Item, int Time) {
        return TEntry{TimeAndStaff(Time, CvEditor::ItemVoiceKey(*Item)), Item};
    });
    WorkSteps += timed.size();
    std::stable_sort(timed.begin(), timed.end(), [this](const TEntry& A, const TEntry& B) {
        ++WorkSteps;
        return A.Key < B.Key;
    });
    for (size_t k = 0; k < places.size(); ++k) FItems.Set(places[k], timed[k].Item);
}

TCvItem* TCvMeasure::FindTuplet(const std::vector<TCvItem*>& Items, int VoiceKey, int Position)
{
    for (TCvItem* item : Items) {
        if (item->Kind() != ikTuplet || CvEditor::ItemVoiceKey(*item) != VoiceKey) continue;
        const int start = CvEditor::ItemTime(*item);
        const int span = CvRoutins::TupletSpan(item->GetU8(MarkBlock::Value), item->GetU16(MarkBlock::Length));
        if (start <= Position && Position < start + span) return item;
    }
    return nullptr;
}

TCvTupletIndex::TCvTupletIndex(const std::vector<TCvItem*>& Items)
{
    for (size_t k = 0; k < Items.size(); ++k) {
        TCvItem* item = Items[k];
        if (item->Kind() != ikTuplet) continue;
        const int start = CvEditor::ItemTime(*item);
        const int span = CvRoutins::TupletSpan(item->GetU8(MarkBlock::Value), item->GetU16(MarkBlock::Length));
        FEntries.push_back({CvEditor::ItemVoiceKey(*item), start, int64_t{start} + span, 0, k, item});
    }
    std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& A, const TEntry& B) {
        return A.Key != B.Key ? A.Key < B.Key : A.Start != B.Start ? A.Start < B.Start : A.Order < B.Order;
    });
    for (size_t k = 0; k < FEntries.size(); ++k)
        FEntries[k].Reach = k > 0 && FEntries[k - 1].Key == FEntries[k].Key
            ? std::max(FEntries[k - 1].Reach, FEntries[k].End)
            : FEntries[k].End;
}

TCvItem* TCvTupletIndex::Find(int VoiceKey, int Position) const
{
    // The marks of the voice starting at or before Position, back to the
    // first whose reach stops short of it; the first in the list covers it.
    auto k = std::upper_bound(FEntries.begin(), FEntries.end(), std::make_pair(VoiceKey, Position),
                              [](const std::pair<int, int>& P, const TEntry& E) {
                                  return P.first != E.Key ? P.first < E.Key : P.second < E.Start;
                              });
    const TEntry* found = nullptr;
    while (k != FEntries.begin()) {
        --k;
        if (k->Key != VoiceKey || k->Reach <= Position) break;
        if (k->End > Position && (!found || k->Order < found->Order)) found = &*k;
    }
    return found ? found->Item : nullptr;
}

void TCvMeasure::UpdatePerformance(int From, int Length)
{
    TCvScore* score = CvRhythm::ScoreOf(*this);
    if (!score) return;
    const int64_t to = int64_t{From} + Length;
    auto inRange = [&](const TCvItem* Item) {
        const int p = CvEditor::ItemTime(*Item);
        return p >= From && p <= to;
    };
    for (uint8_t kind : {ikNote, ikGraceGroup}) {
        const std::vector<TCvItem*> items = FItems.Items();
        for (TCvItem* item : items)
            if (item->Kind() == kind && inRange(item)) score->CalcEffects(item);
    }
}

// Registration ----------------------------------------------------------------

void TCvMeasure::NoteDestroyed(TCvItem* Note) { ForgetBeamedNote(Note); }

void TCvMeasure::ForgetBeamedNote(TCvItem* Note)
{
    auto forget = [Note](std::vector<TCvNote*>& notes) {
        notes.erase(
            std::remove_if(notes.begin(), notes.end(), [Note](TCvNote* n) { return static_cast<TCvItem*>(n) == Note; }),
            notes.end());
    };
    forget(BeamedNotes);
    // Only a note with nfBeamFromPrevious stands there, but its flags are
    // plain block bytes that an edit may have overwritten.
    if (TCvMeasure* previous = Neighbour(-1)) forget(previous->BeamedNotes);
}

TCvMeasure* TCvMeasure::Neighbour(int Step) const
{
    if (FPart->GetMeasure(Index) != this) return nullptr;
    return FPart->GetMeasure(Index + Step);
}

// Chunk -----------------------------------------------------------------------

void TCvMeasure::SaveToStream(TStream& Stream) const
{
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    WriteItemList(Stream, Items());
    CvArrays::Write(Stream, SpacingWords);
    CvArrays::Write(Stream, StaffVoices);
    chunk.Finish();
}

void TCvMeasure::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] {
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) ReadItemList(chunk.Stream(), this, "Error reading measure items");
        if (chunk.Has(3)) CvArrays::Read(chunk.Stream(), SpacingWords);
        if (chunk.Has(4)) CvArrays::Read(chunk.Stream(), StaffVoices);
    });
    // The beams are derived from the items, also from those of a damaged
    // chunk. A group of the previous measure may go on into this one now
    // that its notes exist, so that measure is grouped again first.
    TCvMeasure* previous = Neighbour(-1);
    if (previous && (previous->FBlock[TSettings::Flags] & mfBeamOn)) previous->UpdateBeams(0, false);
    UpdateBeams(0, false);
}
