#include "score/model/Measure.h"

#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Part.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t CreatedByte4 = 8;

int Diatonic(const TCvItem* Note)
{
    const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}

// Where an item goes among the items of a measure: by time, then staff; at
// one time and staff the scan of ScanRun orders voices and chords.
struct TSortKey {
    int Time, Staff;
    bool operator<(const TSortKey& B) const { return Time != B.Time ? Time < B.Time : Staff < B.Staff; }
    bool operator==(const TSortKey& B) const { return Time == B.Time && Staff == B.Staff; }
};

// What the order reads of an item with a time.
struct TSortEntry {
    TSortKey Key;
    int Voice;
    uint8_t Kind;
    int Diatonic; // notes only
    TCvItem* Item;
};

constexpr int NoValue = INT_MAX;

// Minimum over slots, with the first slot from a place on whose value is
// below a bound.
class TMinTree {
public:
    explicit TMinTree(int Count) : FCount(Count)
    {
        while (FSize < Count) FSize *= 2;
        FNodes.assign(2 * static_cast<size_t>(FSize), NoValue);
    }
    void Set(int Slot, int Value)
    {
        size_t k = static_cast<size_t>(Slot + FSize);
        FNodes[k] = Value;
        for (k /= 2; k > 0; k /= 2) FNodes[k] = std::min(FNodes[2 * k], FNodes[2 * k + 1]);
    }
    // FCount when no slot from From on holds a value below Bound.
    int FirstBelow(int From, int Bound) const
    {
        if (From >= FCount) return FCount;
        size_t k = static_cast<size_t>(From + FSize);
        for (;;) {
            if (FNodes[k] < Bound) {
                while (k < static_cast<size_t>(FSize)) k = FNodes[2 * k] < Bound ? 2 * k : 2 * k + 1;
                return static_cast<int>(k) - FSize;
            }
            // Past the subtree: on to the next one to the right.
            while (k & 1) {
                k /= 2;
                if (k == 0) return FCount;
            }
            ++k;
        }
    }

private:
    int FCount;
    int FSize = 1;
    std::vector<int> FNodes;
};

// The scan over the items of one time and staff: for each index i, every
// later item q that must come before the item at i changes places with it.
// q must when its voice is lower and a note or rest is involved (the item
// at i is a note, or q is a rest, or the item at i is a rest and q a note),
// or when both are notes of one voice and q is the lower (a chord ascends).
// Trees find the next such q, so that the work grows with the items and the
// exchanges, not with their square.
uint64_t ScanRun(TSortEntry* Run, int Count)
{
    constexpr int Voices = 16;
    // Voices of every item, of the notes and rests, and of the rests; the
    // diatonic values of the notes of each voice.
    TMinTree all(Count), notesRests(Count), rests(Count);
    std::vector<std::unique_ptr<TMinTree>> chords(Voices);
    for (int k = 0; k < Count; ++k)
        if (Run[k].Kind == ikNote && !chords[Run[k].Voice]) chords[Run[k].Voice] = std::make_unique<TMinTree>(Count);
    auto place = [&](int Slot) {
        const TSortEntry& e = Run[Slot];
        const bool note = e.Kind == ikNote, rest = e.Kind == ikPause;
        all.Set(Slot, e.Voice);
        notesRests.Set(Slot, note || rest ? e.Voice : NoValue);
        rests.Set(Slot, rest ? e.Voice : NoValue);
        for (int v = 0; v < Voices; ++v)
            if (chords[v]) chords[v]->Set(Slot, note && e.Voice == v ? e.Diatonic : NoValue);
    };
    for (int k = 0; k < Count; ++k) place(k);
    uint64_t steps = Count;
    for (int i = 0; i + 1 < Count; ++i) {
        for (int from = i + 1;;) {
            const TSortEntry& c = Run[i];
            const TMinTree& lower = c.Kind == ikNote ? all : c.Kind == ikPause ? notesRests : rests;
            int q = lower.FirstBelow(from, c.Voice);
            if (c.Kind == ikNote) q = std::min(q, chords[c.Voice]->FirstBelow(from, c.Diatonic));
            if (q >= Count) break;
            std::swap(Run[i], Run[q]);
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
    // Each item's key once; the items with a time are sorted stably by time
    // and staff into the places they held, and the items without one stay
    // where they are. Within a time and staff the scan orders them.
    std::vector<int> places;
    std::vector<TSortEntry> sorted;
    for (int i = 0; i < ItemCount(); ++i) {
        TCvItem* item = FItems.Get(i);
        const int time = CvEditor::ItemTime(*item);
        if (time == -1) continue;
        const int key = CvEditor::ItemVoiceKey(*item);
        const bool note = item->Kind() == ikNote;
        places.push_back(i);
        sorted.push_back({{time, key / 16}, key % 16, item->Kind(), note ? Diatonic(item) : 0, item});
    }
    WorkSteps += sorted.size();
    std::stable_sort(sorted.begin(), sorted.end(), [this](const TSortEntry& A, const TSortEntry& B) {
        ++WorkSteps;
        return A.Key < B.Key;
    });
    for (size_t from = 0; from < sorted.size();) {
        size_t to = from + 1;
        while (to < sorted.size() && sorted[to].Key == sorted[from].Key) ++to;
        if (to - from > 1) WorkSteps += ScanRun(&sorted[from], static_cast<int>(to - from));
        from = to;
    }
    for (size_t k = 0; k < places.size(); ++k) FItems.Set(places[k], sorted[k].Item);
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
