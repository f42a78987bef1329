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

namespace {

constexpr uint8_t CreatedByte4 = 8;

int Diatonic(const TCvItem* Note)
{
    const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
    return (pitch & 0x0F) + 7 * (pitch >> 4);
}

// Where an item goes among the items of a measure: by time, staff and voice;
// items alike in these keep their order, but the notes among them, which
// ascend from the lowest (a chord).
struct TSortKey {
    int Time, Staff, Voice;
    bool operator<(const TSortKey& B) const
    {
        if (Time != B.Time) return Time < B.Time;
        if (Staff != B.Staff) return Staff < B.Staff;
        return Voice < B.Voice;
    }
    bool operator==(const TSortKey& B) const { return Time == B.Time && Staff == B.Staff && Voice == B.Voice; }
};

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
    // Each item's key once; the items with a time are sorted stably into the
    // places they held, and the items without one stay where they are.
    std::vector<int> places;
    std::vector<std::pair<TSortKey, TCvItem*>> sorted;
    for (int i = 0; i < ItemCount(); ++i) {
        TCvItem* item = FItems.Get(i);
        const int time = CvEditor::ItemTime(*item);
        if (time == -1) continue;
        const int key = CvEditor::ItemVoiceKey(*item);
        places.push_back(i);
        sorted.push_back({{time, key / 16, key % 16}, item});
    }
    WorkSteps += sorted.size();
    std::stable_sort(sorted.begin(), sorted.end(), [this](const auto& A, const auto& B) {
        ++WorkSteps;
        return A.first < B.first;
    });
    // Within a run of one time, staff and voice, the notes take the note
    // places of the run from the lowest up.
    std::vector<size_t> slots;
    std::vector<TCvItem*> notes;
    for (size_t from = 0; from < sorted.size();) {
        size_t to = from + 1;
        while (to < sorted.size() && sorted[to].first == sorted[from].first) ++to;
        slots.clear();
        notes.clear();
        for (size_t k = from; k < to; ++k)
            if (sorted[k].second->Kind() == ikNote) {
                slots.push_back(k);
                notes.push_back(sorted[k].second);
            }
        if (notes.size() > 1) {
            std::stable_sort(notes.begin(), notes.end(), [this](const TCvItem* A, const TCvItem* B) {
                ++WorkSteps;
                return Diatonic(A) < Diatonic(B);
            });
            for (size_t k = 0; k < slots.size(); ++k) sorted[slots[k]].second = notes[k];
        }
        WorkSteps += to - from;
        from = to;
    }
    for (size_t k = 0; k < places.size(); ++k) FItems.Set(places[k], sorted[k].second);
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
