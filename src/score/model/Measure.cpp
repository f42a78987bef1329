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

// Whether Q must come before the current choice C when sorting from AtI's index.
bool ComesBefore(const TCvItem* Q, const TCvItem* C, const TCvItem* AtI)
{
    const int tq = CvEditor::ItemTime(*Q), tc = CvEditor::ItemTime(*C);
    if (tq != tc) return tq < tc;
    const int kq = CvEditor::ItemVoiceKey(*Q), kc = CvEditor::ItemVoiceKey(*C);
    if (kq / 16 != kc / 16) return kq / 16 < kc / 16;
    const bool iNote = AtI->Kind() == ikNote, iRest = AtI->Kind() == ikPause;
    const bool qNote = Q->Kind() == ikNote, qRest = Q->Kind() == ikPause;
    if (kq % 16 < kc % 16 && (iNote || qRest || (iRest && qNote))) return true;
    return iNote && qNote && C->Kind() == ikNote && kq == kc && Diatonic(Q) < Diatonic(C);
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
    const int n = ItemCount();
    for (int i = 0; i < n; ++i) {
        const TCvItem* atI = FItems.Get(i);
        if (CvEditor::ItemTime(*atI) == -1) continue;
        TCvItem* choice = FItems.Get(i);
        for (int j = i + 1; j < n; ++j) {
            TCvItem* q = FItems.Get(j);
            if (CvEditor::ItemTime(*q) != -1 && ComesBefore(q, choice, atI)) choice = q;
        }
        if (choice != atI) {
            FItems.Remove(choice);
            FItems.Insert(i, choice);
        }
    }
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
