#include "score/model/Staff.h"

#include "score/model/file/Chunk.h"
#include "score/model/OwnedList.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t DefaultLines = 5;
constexpr uint8_t DefaultFrets = 24;
constexpr uint8_t DefaultScale = 100;
// Files up to this version did not store whether tablature shows durations.
constexpr uint16_t LastVersionWithoutShowDuration = 1024;

TCvScore* ScoreOf(const TCvPart* Part) { return Part->Piece()->Score(); }

} // namespace

TCvStaff::TCvStaff(TCvPart* Part) : FPart(Part), FBlock(TSettings::Size, 0)
{
    if (!Part) throw Exception("Is not owner of the Line");
    FBlock[TSettings::LineCount] = DefaultLines;
    FBlock[TSettings::FretCount] = DefaultFrets;
    // The part's value comes from a file and may be no number at all.
    const double stored = Part->StaffInterval();
    const double interval = std::isnan(stored) ? 0 : std::nearbyint(stored);
    Bytes::PutI16(&FBlock[TSettings::Interval], static_cast<int16_t>(std::clamp(interval, -32768.0, 32767.0)));
    FBlock[TSettings::Scale] = DefaultScale;
    FBlock[TSettings::ShowDuration] = 1;
    // A raising OnAddItem handler ends the construction: no destructor will
    // take the staff out of the part again.
    try {
        Part->InsertStaff(this, -1);
    } catch (...) {
        Part->RemoveStaff(this);
        throw;
    }
}

TCvStaff::~TCvStaff()
{
    // A raising event handler cannot leave a destructor: the voices and the
    // staff leave their lists whatever it does (each step has left before
    // the handler runs). The part numbers its voices once, when all have left.
    NeverRaise([&] {
        FPart->VoiceBatch([&] {
            while (!FVoices.empty()) NeverRaise([&] { ClearVoices(); });
        });
    });
    NeverRaise([&] { FPart->RemoveStaff(this); });
}

void TCvStaff::Assign(const TCvStaff& Source)
{
    if (&Source == this) return;
    FPart->VoiceBatch([&] {
        ClearVoices();
        std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
        FTuning = Source.FTuning;
        // A voice the source shows from the staff above becomes a voice of this staff.
        for (const TCvVoice* src : Source.FVoices) AddVoice()->Assign(*src);
    });
    ScoreOf(FPart)->DoItemChanged(this, nullptr);
}

// Voices ----------------------------------------------------------------------

TCvVoice* TCvStaff::GetVoice(int Index) const { return CvLists::At(FVoices, Index); }

TCvVoice* TCvStaff::AddVoice() { return new TCvVoice(this); }

void TCvStaff::InsertVoice(TCvVoice* Voice, int Index)
{
    if (Lock) return;
    const int at = CvLists::InsertAt(FVoices, Index);
    FVoices.insert(FVoices.begin() + at, Voice);
    RenumberVoices(at);
    FPart->RebuildVoiceList(false);
    ScoreOf(FPart)->DoAddItem(Voice, Voice->Staff() == this ? nullptr : this);
}

void TCvStaff::RemoveVoice(TCvVoice* Voice)
{
    if (std::find(FVoices.rbegin(), FVoices.rend(), Voice) == FVoices.rend()) return;
    ScoreOf(FPart)->DoDeleteItem(Voice, Voice->Staff() == this ? nullptr : this);
    // The handler may have changed the list.
    RenumberVoices(CvLists::EraseOne(FVoices, Voice));
    FPart->RebuildVoiceList(false);
}

bool TCvStaff::MoveVoiceEntry(int From, int To)
{
    if (!CvLists::Move(FVoices, From, To)) return false;
    RenumberVoices();
    FPart->RebuildVoiceList(false);
    return true;
}

void TCvStaff::RenumberVoices(int From)
{
    for (int i = VoiceCount() - 1; i >= std::max(From, 0); --i)
        if (FVoices[i]->Staff() == this) FVoices[i]->Index = i;
}

void TCvStaff::ClearVoices()
{
    while (!FVoices.empty()) {
        TCvVoice* voice = FVoices.back();
        if (voice->Staff() == this) {
            delete voice; // leaves this list and its second staff's
        } else {
            // Unlinked also when a handler raises: the voice has left this list by then.
            struct TUnlink {
                TCvVoice* V;
                ~TUnlink() { V->FSecondStaff = nullptr; }
            } unlink{voice};
            RemoveVoice(voice);
        }
        if (!FVoices.empty() && FVoices.back() == voice) FVoices.pop_back();
    }
}

bool TCvStaff::LinkVoice(TCvVoice* Home, int Index)
{
    // Set first, so that the part's voice list counts the voice at its own staff only.
    Home->FSecondStaff = this;
    InsertVoice(Home, Index);
    if (std::find(FVoices.begin(), FVoices.end(), Home) != FVoices.end()) return true;
    Home->FSecondStaff = nullptr; // the list is locked: no link without the entry
    return false;
}

// Settings --------------------------------------------------------------------

int16_t TCvStaff::Interval() const { return Bytes::GetI16(&FBlock[TSettings::Interval]); }

uint8_t TCvStaff::GetTuning(int String) const
{
    if (String < 0 || String >= TuningSize) return 0;
    return FTuning[String];
}

void TCvStaff::SetTuning(int String, uint8_t Value)
{
    if (String < 0 || String >= TuningSize || FTuning[String] == Value) return;
    FTuning[String] = Value;
    Relayout();
}

void TCvStaff::NotifyChanged()
{
    TCvScore* score = ScoreOf(FPart);
    score->DoItemChanged(this, nullptr);
    score->DoChanged(this);
}

void TCvStaff::SetMute(bool B)
{
    if (B == Mute()) return;
    FBlock[TSettings::Mute] = B ? 1 : 0;
    NotifyChanged();
}

void TCvStaff::Relayout()
{
    TCvScore* score = ScoreOf(FPart);
    score->Recalculate(0);
    score->InvalidateWindows();
    score->DoChanged(this);
}

void TCvStaff::SetLayoutByte(size_t Offset, uint8_t Value)
{
    if (FBlock[Offset] == Value) return;
    FBlock[Offset] = Value;
    Relayout();
}

void TCvStaff::SetLineCount(uint8_t N) { SetLayoutByte(TSettings::LineCount, N); }
void TCvStaff::SetTablature(bool B) { SetLayoutByte(TSettings::Tablature, B ? 1 : 0); }
void TCvStaff::SetShowDuration(bool B) { SetLayoutByte(TSettings::ShowDuration, B ? 1 : 0); }
void TCvStaff::SetFretCount(uint8_t N) { SetLayoutByte(TSettings::FretCount, N); }
void TCvStaff::SetScale(uint8_t Percent) { SetLayoutByte(TSettings::Scale, Percent); }

// Chunk -----------------------------------------------------------------------

void TCvStaff::SaveToStream(TStream& Stream) const
{
    // Voices shown here from the staff above: (place here, place in their own staff).
    std::vector<std::pair<uint8_t, uint8_t>> links;
    for (int i = 0; i < VoiceCount(); ++i)
        if (FVoices[i]->Staff() != this && i <= 0xFF && FVoices[i]->Index >= 0 && FVoices[i]->Index <= 0xFF)
            links.emplace_back(static_cast<uint8_t>(i), static_cast<uint8_t>(FVoices[i]->Index));

    TCvChunkWriter chunk(Stream, links.empty() ? SectionCount : SectionCountWithLinks);
    chunk.WriteBlock(FBlock);
    CvRoutins::WriteCount(Stream, FVoices.size());
    for (const TCvVoice* voice : FVoices) voice->SaveToStream(Stream);
    // One tuning byte per line; lines past the table carry no tuning.
    std::vector<uint8_t> tuning(LineCount(), 0);
    std::copy_n(FTuning.begin(), std::min<size_t>(tuning.size(), TuningSize), tuning.begin());
    Stream.WriteBytes(tuning);
    if (!links.empty()) {
        CvRoutins::WriteCount(Stream, links.size());
        for (const auto& [here, own] : links) {
            Stream.WriteU8(here);
            Stream.WriteU8(own);
        }
    }
    chunk.Finish();
}

void TCvStaff::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] { FPart->VoiceBatch([&] { ReadSections(chunk); }); });
    // Also after a damaged block, so that what is kept reads back the same.
    if (FBlock[TSettings::Scale] == 0) FBlock[TSettings::Scale] = DefaultScale;
    if (ScoreOf(FPart)->Version <= LastVersionWithoutShowDuration) FBlock[TSettings::ShowDuration] = 1;
    ScoreOf(FPart)->DoItemChangedSafe(this, nullptr);
}

void TCvStaff::ReadSections(TCvChunkReader& Chunk)
{
    TStream& s = Chunk.Stream();
    Chunk.ReadBlock(FBlock);
    if (Chunk.Has(2)) {
        const unsigned count = Chunk.ReadCount(ChunkEntryBytes, "Error reading voices");
        for (unsigned i = 0; i < count; ++i) AddVoice()->LoadFromStream(s);
    }
    if (Chunk.Has(3)) {
        const int lines = LineCount();
        const int take = std::min(lines, TuningSize);
        s.ReadBuffer(FTuning.data(), take);
        s.Skip(lines - take);
    }
    if (Chunk.Has(4)) {
        const unsigned count = s.ReadU16();
        const TCvStaff* above = FPart->GetStaff(Index - 1);
        for (unsigned i = 0; i < count; ++i) {
            const int here = s.ReadU8();
            const int own = s.ReadU8();
            TCvVoice* copy = GetVoice(here);
            TCvVoice* home = above ? above->GetVoice(own) : nullptr;
            if (!copy || copy->Staff() != this || !home || home->Staff() != above || home->SecondStaff())
                continue; // a link that does not fit this part: keep the copy
            delete copy;
            LinkVoice(home, here);
        }
    }
}
