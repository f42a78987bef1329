/*
 * Keeps a part's staff, measure and voice lists consistent while members enter, move and leave,
 * and tells the score about changes through the owning piece. New staves and measures put
 * themselves into the lists from their constructors, so the Add methods only construct, and the
 * Insert and Remove methods then renumber and repair the neighbours. The voice list is derived
 * from the staves and is rebuilt whenever their order changes, or once at the end of a batch.
 * Setters skip equal values, write into the settings block or a string, and then ask for
 * recalculation or fire events. Saving and loading walk the same numbered sections in the same
 * order.
 */
#include "score/model/Part.h"

#include "platform/Extended.h"
#include "score/model/file/Arrays.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/OwnedList.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/RhythmItems.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxMeasureWalk = 10000;

} // namespace

TCvPart::TCvPart(TCvPiece* Piece) : FPiece(Piece), FBlock(TSettings::Size, 0)
{
    if (!Piece) throw Exception("Is not owner of the Piece");
    // 255 means "not set" and is replaced only when a controller message is sent, whereas the
    // block's zero fill would be a real value: silence for the volume, hard left for the pan.
    FBlock[TSettings::Volume] = 255;
    FBlock[TSettings::Pan] = 255;
    // A raising OnAddItem handler ends the construction: no destructor will
    // take the part out of the piece again.
    try {
        Piece->InsertPart(this, -1);
    } catch (...) {
        Piece->RemovePart(this);
        throw;
    }
}

TCvPart::~TCvPart()
{
    // With the list held, ClearStaves runs its body without the rebuild that would otherwise
    // follow. The lists are emptied before RemovePart, while the part still belongs to its piece.
    VoiceListLocked = true; // nothing left to number
    ClearStaves();
    ClearMeasures();
    ClearItems();
    FPiece->RemovePart(this);
}

void TCvPart::Assign(const TCvPart& Source)
{
    // Copying a part to itself must stop here, since the clearing below would free the very staves
    // and measures to be copied.
    if (&Source == this) return;
    ClearStaves();
    ClearMeasures();
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    FName = Source.FName; // the brief and VST names stay the target's
    // The cast selects the base class's assignment, so only the layout arrays are copied and the
    // part's own members, such as FPiece and the lists, stay untouched.
    static_cast<TCvLayoutArrays&>(*this) = Source;
    StaffAlign = Source.StaffAlign;
    Transport = Source.Transport;
    VoiceBatch([&] {
        for (const TCvStaff* src : Source.FStaves) AddStaff()->Assign(*src);
    });
    for (const TCvMeasure* src : Source.FMeasures) AddMeasure()->Assign(*src);
    AppendCopies(Source.Items());
    FPiece->Score()->DoItemChanged(this, nullptr);
}

// Staves ----------------------------------------------------------------------

TCvStaff* TCvPart::GetStaff(int Index) const { return CvLists::At(FStaves, Index); }

TCvStaff* TCvPart::AddStaff()
{
    auto* staff = new TCvStaff(this);
    FPiece->RecalculateFrom();
    FPiece->Score()->InvalidateWindows();
    return staff;
}

// Staves before the insertion point keep their numbers. Inserting at 1 among three staves turns
// the old 1 and 2 into 2 and 3. The add event comes last, when the staff is already in the list
// and numbered. With the lists locked nothing enters and no event fires.
void TCvPart::InsertStaff(TCvStaff* Staff, int Index)
{
    if (LockLists) return;
    const int at = CvLists::InsertAt(FStaves, Index);
    FStaves.insert(FStaves.begin() + at, Staff);
    RenumberStaves(at);
    FPiece->Score()->DoAddItem(Staff, nullptr);
}

void TCvPart::RemoveStaff(TCvStaff* Staff)
{
    if (LockLists) return;
    // Fired before the erase, so that a handler still finds the staff in the list under its old
    // index.
    FPiece->Score()->DoDeleteItem(Staff, nullptr);
    const int at = CvLists::EraseOne(FStaves, Staff);
    if (at >= 0) RenumberStaves(at);
}

bool TCvPart::MoveStaffEntry(int From, int To)
{
    if (!CvLists::Move(FStaves, From, To)) return false;
    RenumberStaves();
    // Voices are numbered in staff order, so moving a staff can renumber them. With false, only
    // voices whose number really changes are reported; while the voice list is held, the rebuild
    // is left to the holder.
    RebuildVoiceList(false);
    return true;
}

void TCvPart::RenumberStaves(int From)
{
    // Runs from the last staff down, so a handler called here sees final indexes above the
    // reported staff and possibly old ones below it.
    for (int i = StaffCount() - 1; i >= std::max(From, 0); --i) {
        if (FStaves[i]->Index != i) {
            FStaves[i]->Index = i;
            FPiece->Score()->DoItemChanged(FStaves[i], nullptr);
        }
    }
}

void TCvPart::ClearStaves()
{
    // Held as a batch so that the voices are numbered once after the last staff is gone, not after
    // each one.
    VoiceBatch([&] { CvLists::FreeAll(FStaves); });
}

// Measures --------------------------------------------------------------------

TCvMeasure* TCvPart::GetMeasure(int Index) const { return CvLists::At(FMeasures, Index); }

TCvMeasure* TCvPart::AddMeasure() { return new TCvMeasure(this); }

// With 3 measures, N = 5 appends measures 3, 4 and 5 and returns the last of them. The count is
// compared after each step because a locked list would otherwise make this loop endless.
TCvMeasure* TCvPart::NeedMeasure(int N)
{
    if (N < 0) return nullptr;
    while (MeasureCount() <= N) {
        const int before = MeasureCount();
        TCvMeasure* measure = AddMeasure();
        if (MeasureCount() == before) {
            // The lists are locked: the measure cannot enter, so stop here.
            delete measure;
            return nullptr;
        }
    }
    return FMeasures[N];
}

void TCvPart::InsertMeasure(TCvMeasure* Measure, int Index)
{
    if (LockLists) return;
    if (Index < 0 || Index >= MeasureCount()) {
        // The last measure's beam list holds none but its own notes.
        FMeasures.push_back(Measure);
        Measure->Index = MeasureCount() - 1;
        return;
    }
    FMeasures.insert(FMeasures.begin() + Index, Measure);
    CvLists::Renumber(FMeasures, Index);
    // The new measure and the ones on both sides have new neighbours: inserting at 2 regroups
    // measures 1, 2 and 3.
    RegroupBeams(Index - 1, Index + 1);
}

// Takes the measure out without freeing it. A measure that is not in the list changes nothing.
void TCvPart::RemoveMeasure(TCvMeasure* Measure)
{
    if (LockLists) return;
    const int index = CvLists::EraseOne(FMeasures, Measure);
    if (index < 0) return;
    CvLists::Renumber(FMeasures, index);
    // Out of the list first: it lets go of the notes of its old next measure.
    Measure->UpdateBeams(0, false);
    // After the erase, index names the measure that followed. Removing 2 from 0..4 makes the old 3
    // the new 2, so 1 and 2, now side by side, are regrouped.
    RegroupBeams(index - 1, index);
}

void TCvPart::RegroupBeams(int From, int To)
{
    // Both ends are clipped to the list, so callers may pass -1 as From or a To past the last
    // measure.
    for (int i = std::max(From, 0); i <= To && i < MeasureCount(); ++i) FMeasures[i]->UpdateBeams(0, false);
}

void TCvPart::RenumberMeasures() { CvLists::Renumber(FMeasures); }

void TCvPart::ClearMeasures() { CvLists::FreeAll(FMeasures); }

// Part items ------------------------------------------------------------------

TCvMeasureLayout* TCvPart::GetMeasureRecord(int N) const
{
    // The piece's measure count and the number of layout records are checked separately because
    // they can differ. With a count of 8, N = 20 becomes 7, and the result is still null if only 5
    // records exist.
    const int count = FPiece->MeasureCount;
    if (count <= 0) return nullptr;
    if (N >= count) N = count - 1;
    if (N < 0 || N >= static_cast<int>(FPiece->MeasureLayouts.size())) return nullptr;
    return FPiece->MeasureLayouts[N].get();
}

// Setters ---------------------------------------------------------------------

void TCvPart::NotifyChanged()
{
    FPiece->Score()->DoItemChanged(this, nullptr);
    FPiece->Score()->DoChanged(this);
}

void TCvPart::SetName(const std::string& S)
{
    if (S == FName) return;
    FName = S;
    NotifyChanged();
}

void TCvPart::SetBriefName(const std::string& S)
{
    if (S == FBriefName) return;
    FBriefName = S;
    // Goes through the score's Changed alone, without the item event that SetName fires through
    // NotifyChanged.
    FPiece->Score()->Changed();
}

void TCvPart::SetVSTName(const std::string& S)
{
    if (S == FVSTName) return;
    FVSTName = S;
    FPiece->Score()->Changed();
}

void TCvPart::SetInstrument(uint8_t P)
{
    if (P == Instrument()) return;
    FBlock[TSettings::Instrument] = P;
    FPiece->Score()->Recalculate(0);
    NotifyChanged();
}

void TCvPart::SetChannel(uint8_t C)
{
    if (C == Channel()) return;
    FBlock[TSettings::Channel] = C;
    FPiece->Score()->Recalculate(0);
    NotifyChanged();
}

namespace {

// Sends a controller change through the active view while it plays.
void SendController(TCvScore* Score, TObject* Sender, uint8_t Channel, uint8_t Controller, uint8_t Value, uint8_t Unset)
{
    // 0xB0 is the MIDI control change status with the channel in its low four bits, so channel 9
    // gives 0xB9. The mask keeps a larger stored channel from altering the status bits. Without an
    // active view nothing is sent.
    if (TCvScoreView* w = Score->ActiveWindow())
        w->PlayShortWhilePlaying(Sender, static_cast<uint8_t>(0xB0 + (Channel & 15)), Controller,
                                 Value == 255 ? Unset : Value, 0, true);
}

} // namespace

void TCvPart::SetVolume(uint8_t V)
{
    if (V == Volume()) return;
    FBlock[TSettings::Volume] = V;
    NotifyChanged();
    // Controller 7 is the channel volume; an unset volume plays as 127, the full level.
    SendController(FPiece->Score(), this, Channel(), 7, V, 127);
}

void TCvPart::SetPan(uint8_t V)
{
    if (V == Pan()) return;
    FBlock[TSettings::Pan] = V;
    NotifyChanged();
    // Controller 10 is the pan; an unset pan plays as 63, next to the middle of the range.
    SendController(FPiece->Score(), this, Channel(), 10, V, 63);
}

void TCvPart::SetMute(bool B)
{
    if (B == Mute()) return;
    FBlock[TSettings::Mute] = B ? 1 : 0;
    NotifyChanged();
}

void TCvPart::SetBank(int16_t W)
{
    if (W == Bank()) return;
    Bytes::PutI16(&FBlock[TSettings::Bank], W);
    FPiece->Score()->Recalculate(0);
    FPiece->Score()->Changed();
}

double TCvPart::StaffInterval() const { return Extended::ToDouble(&FBlock[TSettings::StaffInterval]); }

double TCvPart::GetStaffInterval() const
{
    return CvEditor::UnitsToMetrix(FPiece->Score()->Page()->Metrix(), StaffInterval());
}

void TCvPart::SetStaffInterval(double X)
{
    const double tenths = CvEditor::MetrixToUnits(FPiece->Score()->Page()->Metrix(), X);
    // NaN needs its own test because it compares unequal to everything and would pass the equality
    // check into the block. X arrives in the page's unit and is stored in tenths, so 12 with
    // millimetres becomes 120.
    if (!std::isfinite(tenths) || tenths == StaffInterval()) return;
    Extended::FromDouble(tenths, &FBlock[TSettings::StaffInterval]);
    TCvScore* score = FPiece->Score();
    score->Recalculate(0);
    score->InvalidateWindows();
    score->Changed();
}

void TCvPart::SetSystemSpacing(int16_t Value, bool Replace)
{
    TCvScoreView* view = FPiece->Score()->ActiveWindow();
    if (!view) return;
    // A negative cursor index counts as the first system. If the cursor is on system 3 and only
    // one offset exists, the array grows to four, with zeros for the new ones. Nothing is
    // recalculated or notified here.
    const int system = std::max(0, view->CursorSystemIndex());
    if (static_cast<int>(SystemLeftOffsets.size()) <= system) SystemLeftOffsets.resize(system + 1, 0);
    int16_t& offset = SystemLeftOffsets[system];
    offset = Replace ? Value : static_cast<int16_t>(offset + Value);
}

void TCvPart::SetTransport(int Count, const uint32_t* Steps)
{
    // A null pointer or a count of zero or less clears the steps. Steps must not point into
    // Transport itself, because assign does not allow a source inside the vector.
    if (Steps && Count > 0)
        Transport.assign(Steps, Steps + Count);
    else
        Transport.clear();
    FPiece->Score()->Recalculate(0);
    FPiece->Score()->DoChanged(this);
}

int TCvPart::TransportShift() const
{
    int shift = 0;
    // The cast keeps the sign of the high half: 0x00030000 adds 3 and 0xFFFE0000 adds -2, together
    // a shift of 1.
    for (uint32_t step : Transport) shift += static_cast<int16_t>(step >> 16);
    return shift;
}

// Queries ---------------------------------------------------------------------

uint16_t TCvPart::PrevItemStart(int N, uint16_t T) const
{
    // Returns T itself when the measure does not exist or has no earlier start, so a caller
    // recognises "none" by an unchanged position.
    const TCvMeasure* measure = GetMeasure(N);
    const int best = measure ? CvRhythm::LastStartBefore(*measure, T) : -1;
    return best < 0 ? T : static_cast<uint16_t>(best);
}

uint16_t TCvPart::NextItemStart(int N, uint16_t T) const
{
    const TCvMeasure* measure = GetMeasure(N);
    const int best = measure ? CvRhythm::FirstStartAfter(*measure, T) : CvRhythm::NoTime;
    return best < CvRhythm::NoTime ? static_cast<uint16_t>(best) : T;
}

namespace {

// Walks the layout records from measure N until the span of Span ticks that
// starts at P ends (A >= Span, or A > Span when strict); gives the measure k
// it ends in, that measure's length L and the end position E inside it.
// False when there is no record at N.
bool WalkSpan(const TCvPiece* Piece, int N, int P, int Span, bool Strict, int& K, int& L, int& E)
{
    // Here a counts the ticks from P to the end of measure K. With measures of 400 ticks, P = 300
    // and Span = 250, a is 100 and then 500, so K is N + 1 and E = 400 - 500 + 250 = 150.
    const int records = static_cast<int>(Piece->MeasureLayouts.size());
    if (N < 0 || N >= records) return false;
    int a = 0;
    for (K = N; K < records; ++K) {
        L = Piece->MeasureLayouts[K] ? Piece->MeasureLayouts[K]->Length : 0;
        a += L;
        if (K == N) a -= P;
        // Strict decides where a span ending exactly on a barline belongs. For P = 300 and Span =
        // 100 in a 400-tick measure, the plain test stops there with E = 400, while the strict one
        // goes on to the next measure with E = 0.
        if ((Strict ? a > Span : a >= Span) || K > MaxMeasureWalk) break;
    }
    if (K >= records) K = records - 1; // the span runs past the laid-out measures: end in the last one
    // When the records run out, E lies beyond L: with a single 400-tick record, P = 300 and Span =
    // 250 give E = 550.
    E = L - a + Span;
    return true;
}

} // namespace

int TCvPart::SnapSpanBack(int N, int P, int Span) const
{
    if (!GetMeasure(N)) return Span;
    int k = 0, L = 0, E = 0;
    if (!WalkSpan(FPiece, N, P, Span, false, k, L, E)) return Span;
    // Without an earlier item the span ends at the start of measure k. For Span = 250 and E = 150
    // that is 100; an item starting at 96 makes it 196. The backward search takes its first match
    // as the latest start, which relies on the items standing in time order.
    int result = Span - E;
    if (const TCvMeasure* measure = GetMeasure(k)) {
        const auto& items = measure->Items();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!CvRhythm::TakesTime(*it)) continue;
            const int start = CvEditor::ItemTime(**it);
            if (start < E) {
                result = Span - E + start;
                break;
            }
        }
    }
    // The item found may start before P in the same measure. P = 300, Span = 50 and an item at 200
    // give 50 - 350 + 200 = -100, which becomes an empty span.
    return std::max(result, 0);
}

int TCvPart::SnapSpanForward(int N, int P, int Span) const
{
    if (!GetMeasure(N)) return Span;
    int k = 0, L = 0, E = 0;
    // The strict walk matters for a span that ends on a barline: it looks for the next start in
    // the following measure. A plain walk would give E = L, find no later item and return the span
    // unlengthened.
    if (!WalkSpan(FPiece, N, P, Span, true, k, L, E)) return Span;
    if (const TCvMeasure* measure = GetMeasure(k)) {
        for (const TCvItem* item : measure->Items()) {
            if (!CvRhythm::TakesTime(item)) continue;
            const int start = CvEditor::ItemTime(*item);
            if (start > E) return Span - E + start;
        }
    }
    // With no later item the span reaches the end of measure k: 250 + 400 - 150 = 500. The same
    // formula cuts a span that ran past the last record back to that record's end.
    return Span + L - E;
}

TCvVoice* TCvPart::GetVoice(int Index) const { return CvLists::At(FVoices, Index); }

void TCvPart::RebuildVoiceList(bool All)
{
    // While held, FVoices keeps its old contents, so VoiceCount and GetVoice do not show changes
    // made inside a batch.
    if (VoiceListLocked) return;
    FVoices.clear();
    TCvScore* score = FPiece->Score();
    int r = 0;
    for (TCvStaff* staff : FStaves) {
        for (int i = 0; i < staff->VoiceCount(); ++i) {
            TCvVoice* voice = staff->GetVoice(i);
            // A voice shown in two staves counts at its own staff only.
            if (voice->SecondStaff() == staff) continue;
            // Numbers run on across staves: staves with 2 and 1 voices give 0, 1 and 2. With All,
            // unchanged voices are reported too. The voice joins FVoices only after its events, so
            // a handler finds just the preceding voices in the list.
            if (voice->Number != r || All) {
                voice->Number = r;
                score->DoItemChanged(voice, nullptr);
                if (voice->SecondStaff()) score->DoItemChanged(voice, voice->SecondStaff());
            }
            FVoices.push_back(voice);
            ++r;
        }
    }
}

// Chunk -----------------------------------------------------------------------

void TCvPart::SaveToStream(TStream& Stream) const
{
    // The write order is the format: the block is section 1, the name 2, staves 3, measures 4,
    // items 5, the offsets 6 to 10, and the remaining four 11 to 14. ReadChunk depends on these
    // numbers, so a new section belongs at the end, with SectionCount raised to match.
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    CvRoutins::WriteString(Stream, FName);
    CvRoutins::WriteCount(Stream, FStaves.size());
    for (const TCvStaff* staff : FStaves) staff->SaveToStream(Stream);
    CvRoutins::WriteCount(Stream, FMeasures.size());
    for (const TCvMeasure* measure : FMeasures) measure->SaveToStream(Stream);
    WriteItemList(Stream, FItems.Items());
    WriteOffsets(Stream);
    CvArrays::Write(Stream, Transport);
    CvRoutins::WriteString(Stream, FVSTName);
    CvArrays::Write(Stream, HideEmptyRows);
    CvRoutins::WriteString(Stream, FBriefName);
    chunk.Finish();
}

void TCvPart::LoadFromStream(TStream& Stream)
{
    try {
        ReadChunk(Stream);
    } catch (...) {
        // Not even the chunk's length could be read: the part still gets its staff.
        if (StaffCount() == 0) AddStaff();
        throw;
    }
    // A chunk may end before the staves section or store a count of zero, and the part must not be
    // left without a staff.
    if (StaffCount() == 0) AddStaff();
    FPiece->Score()->DoItemChangedSafe(this, nullptr);
}

void TCvPart::ReadChunk(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    // Has lets a chunk with fewer sections load: members whose section is absent keep the values
    // they had. Staves and measures are appended to those the part already holds, since nothing is
    // cleared first.
    chunk.Guard([&] {
        TStream& s = chunk.Stream();
        chunk.ReadBlock(FBlock);
        if (chunk.Has(2)) CvRoutins::ReadString(s, FName);
        if (chunk.Has(3)) {
            const unsigned count = chunk.ReadCount(ChunkEntryBytes, "Error reading staffs");
            // Batched so that voices are numbered once, after the last staff has been read.
            VoiceBatch([&] {
                for (unsigned i = 0; i < count; ++i) AddStaff()->LoadFromStream(s);
            });
        }
        if (chunk.Has(4)) {
            const unsigned count = chunk.ReadCount(ChunkEntryBytes, "Error reading measures");
            for (unsigned i = 0; i < count; ++i) AddMeasure()->LoadFromStream(s);
        }
        if (chunk.Has(5)) ReadItemList(chunk.Stream(), this, "Error reading score items");
        ReadOffsets(chunk, 6);
        if (chunk.Has(11)) CvArrays::Read(s, Transport);
        if (chunk.Has(12)) CvRoutins::ReadString(s, FVSTName);
        if (chunk.Has(13)) CvArrays::Read(s, HideEmptyRows);
        if (chunk.Has(14)) CvRoutins::ReadString(s, FBriefName);
    });
}
