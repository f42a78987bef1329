/*
 * Keeps a voice's playing settings in a small byte block and its place in one staff or two. The
 * constructor enters the voice in its staff's list and the destructor takes it out again, so list
 * and object live and die together. Setters return early on an unchanged value, otherwise store it
 * and tell the score; volume and pan also reach a view that is playing.
 */
#include "score/model/Voice.h"

#include "score/model/file/Chunk.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <algorithm>

namespace {

constexpr uint8_t NotSet = 255;

TCvScore* ScoreOf(const TCvStaff* Staff) { return Staff->Part()->Piece()->Score(); }

} // namespace

TCvVoice::TCvVoice(TCvStaff* Staff) : FStaff(Staff), FBlock(TSettings::Size, 0)
{
    if (!Staff) throw Exception("Is not owner of the Voice");
    FBlock[TSettings::Instrument] = NotSet;
    FBlock[TSettings::Volume] = NotSet;
    FBlock[TSettings::Pan] = NotSet;
    // A raising OnAddItem handler ends the construction: no destructor will
    // take the voice out of the staff again.
    try {
        // A locked staff ignores the insertion, so the voice then exists with a staff but in no
        // list.
        Staff->InsertVoice(this, -1);
    } catch (...) {
        Staff->RemoveVoice(this);
        throw;
    }
}

TCvVoice::~TCvVoice()
{
    // A raising event handler cannot leave a destructor; the voice has left
    // the list before the handlers of the renumbering run.
    NeverRaise([&] { FStaff->RemoveVoice(this); });
    // Guarded apart from the first removal, so a raise there still lets the second staff drop its
    // unowned pointer, which would otherwise dangle.
    if (FSecondStaff) NeverRaise([&] { FSecondStaff->RemoveVoice(this); });
}

void TCvVoice::Assign(const TCvVoice& Source)
{
    if (&Source == this) return;
    // Copies only the length both blocks share; index, staff and second-staff link stay this
    // voice's own.
    std::copy_n(Source.FBlock.begin(), std::min(Source.FBlock.size(), FBlock.size()), FBlock.begin());
    ScoreOf(FStaff)->DoItemChanged(this, nullptr);
}

void TCvVoice::SetTwoStaves(bool On)
{
    TCvPart* part = FStaff->Part();
    if (On) {
        TCvStaff* next = part->GetStaff(FStaff->Index + 1);
        // LinkVoice sets FSecondStaff itself and puts the voice first in the next staff; a locked
        // staff refuses, and the layout is left alone.
        if (FSecondStaff || !next || !next->LinkVoice(this, 0)) return;
    } else {
        if (!FSecondStaff) return;
        TCvStaff* second = FSecondStaff;
        second->RemoveVoice(this);
        // RemoveVoice only takes the list entry out, so the link is cleared here.
        FSecondStaff = nullptr;
    }
    TCvScore* score = ScoreOf(FStaff);
    score->Recalculate(0);
    score->InvalidateWindows();
}

void TCvVoice::NotifyChanged()
{
    TCvScore* score = ScoreOf(FStaff);
    score->DoItemChanged(this, nullptr);
    score->DoChanged(this);
}

void TCvVoice::SetInstrument(uint8_t P)
{
    if (P == Instrument()) return;
    FBlock[TSettings::Instrument] = P;
    ScoreOf(FStaff)->Recalculate(0);
    NotifyChanged();
}

void TCvVoice::SetChannel(uint8_t C)
{
    if (C == Channel()) return;
    FBlock[TSettings::Channel] = C;
    ScoreOf(FStaff)->Recalculate(0);
    NotifyChanged();
}

void TCvVoice::SetMute(bool B)
{
    if (B == Mute()) return;
    FBlock[TSettings::Mute] = B ? 1 : 0;
    NotifyChanged();
}

namespace {

// Sends a controller change through the active view while it plays.
void SendController(TCvVoice* Voice, uint8_t Controller, uint8_t Value, uint8_t Unset)
{
    // The low four bits of the channel complete the status byte: channel 3 gives 0xB3. An unset
    // value (255) is no valid data byte, so the caller's substitute goes out.
    if (TCvScoreView* w = ScoreOf(Voice->Staff())->ActiveWindow())
        w->PlayShortWhilePlaying(Voice, static_cast<uint8_t>(0xB0 | (Voice->Channel() & 15)), Controller,
                                 Value == NotSet ? Unset : Value, 0, true);
}

} // namespace

void TCvVoice::SetVolume(uint8_t V)
{
    if (V == Volume()) return;
    FBlock[TSettings::Volume] = V;
    NotifyChanged();
    // Controller 7 is MIDI channel volume; unset plays as 127, the full level.
    SendController(this, 7, V, 127);
}

void TCvVoice::SetPan(uint8_t V)
{
    if (V == Pan()) return;
    FBlock[TSettings::Pan] = V;
    NotifyChanged();
    SendController(this, 10, V, 63);
}

void TCvVoice::SetBank(uint16_t W)
{
    if (W == Bank()) return;
    Bytes::PutU16(&FBlock[TSettings::Bank], W);
    TCvScore* score = ScoreOf(FStaff);
    score->DoChanged(this);
    score->Recalculate(0);
}

void TCvVoice::SaveToStream(TStream& Stream) const
{
    // A second-staff link is not written here; the staff's chunk holds it.
    TCvChunkWriter chunk(Stream, SectionCount);
    chunk.WriteBlock(FBlock);
    chunk.Finish();
}

void TCvVoice::LoadFromStream(TStream& Stream)
{
    TCvChunkReader chunk(Stream);
    chunk.Guard([&] { chunk.ReadBlock(FBlock); });
    ScoreOf(FStaff)->DoItemChangedSafe(this, nullptr);
}
