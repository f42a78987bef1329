#include "platform/Pacer.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/play/PlayItems.h"
#include "score/play/PlayThread.h"
#include "score/render/Window.h"

#include <algorithm>
#include <cmath>

double TickPeriodFor(double QuartersPerMinute, int TempoScale)
{
    const double tempo = std::max(QuartersPerMinute, 1.0);
    const double scale = std::max(TempoScale, 1);
    return std::max(6000000.0 / tempo / 128.0 / scale, MinTickPeriod);
}

double PeriodAfterTerm(double Period, int Value)
{
    return std::max(Period - Period * (Value - 100) / 100.0, MinTickPeriod);
}

double TempoMarkQuarters(const TCvItem& Mark)
{
    const int v = std::min<int>(Mark.GetU8(MarkBlock::Value), 9);
    const int b = std::max<int>(Mark.GetU16(MarkBlock::Length), 1);
    return std::ldexp(1.0, 9 - v) * b / 128.0;
}

TCvMidiThread::~TCvMidiThread() { WaitFor(); }

void TCvMidiThread::Resume()
{
    if (FThread.joinable()) return;
    FThread = std::thread([this] {
        SetThreadTimeCritical();
        Execute();
        FFinished = true;
    });
}

void TCvMidiThread::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TCvMidiThread::ResetPrograms()
{
    FLastProgram.fill(0xFFFF);
    FRawProgram.fill(0xFFFF);
}

intptr_t TCvMidiThread::HandleOf(const TCvPart* Part) const { return Part ? Part->VSTHandle : 0; }

void TCvMidiThread::Short(uint8_t Status, uint8_t Data1, uint8_t Data2, intptr_t Handle, bool Show)
{
    if (FView->OnPlayShort) FView->OnPlayShort(this, Status, Data1, Data2, static_cast<int>(Handle), Show);
}

void TCvMidiThread::Long(const std::vector<uint8_t>& Data)
{
    if (FView->OnPlayLong && !Data.empty())
        FView->OnPlayLong(this, Data.data(), static_cast<uint16_t>(std::min<size_t>(Data.size(), 0xFFFF)), 0);
}

void TCvMidiThread::RawData(const std::vector<uint8_t>& Data)
{
    Long(Data);
    if (Data.size() > 1 && (Data[0] & 0xF0) == 0xC0) FRawProgram[Data[0] & 0x0F] = Data[1];
}

void TCvMidiThread::ProgramFor(int Channel, uint32_t Program, intptr_t Handle)
{
    Channel &= 0x0F;
    if (Program == FLastProgram[Channel] || FRawProgram[Channel] != 0xFFFF) return;
    const uint8_t status = static_cast<uint8_t>(0xB0 | Channel);
    const uint8_t coarse = (Program >> 16) & 0xFF, fine = (Program >> 8) & 0xFF;
    if (coarse & 0x80) Short(status, 0, coarse & 0x7F, Handle, true);
    if (fine & 0x80) Short(status, 32, fine & 0x7F, Handle, true);
    Short(static_cast<uint8_t>(0xC0 | Channel), Program & 0x7F, 0, Handle, true);
    FLastProgram[Channel] = Program;
}

void TCvMidiThread::Click(bool First)
{
    const TCvWindow& v = *FView;
    if (First)
        Short(static_cast<uint8_t>(0x90 | (v.FClickFirstChannel & 0x0F)), v.FClickFirstKey & 0x7F,
              v.FClickFirstVelocity & 0x7F, 0, false);
    else
        Short(static_cast<uint8_t>(0x90 | (v.FClickOtherChannel & 0x0F)), v.FClickOtherKey & 0x7F,
              v.FClickOtherVelocity & 0x7F, 0, false);
}

void TCvMidiThread::StartNote(TCvItem& Item, bool Light)
{
    auto& note = static_cast<TCvNote&>(Item);
    const intptr_t handle = HandleOf(CvPlay::VoicePart(note.Voice));
    // A note that continues a tie sounds on with the key struck before; when
    // that key is not sounding (playback started on it) it is struck itself.
    bool tied = false;
    auto& list = FView->FSounding;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Item->Kind() != ikNote) continue;
        auto& old = static_cast<TCvNote&>(*it->Item);
        if (old.Channel != note.Channel || old.MidiPitch != note.MidiPitch) continue;
        tied = (note.LayoutByte & CvPlay::nrTieContinued) != 0;
        if (!tied)
            Short(static_cast<uint8_t>(0x80 | (old.Channel & 0x0F)), old.MidiPitch & 0x7F, 0,
                  HandleOf(CvPlay::VoicePart(old.Voice)), true);
        old.LayoutByte &= ~CvPlay::nrSounding;
        FView->FPlayChanged = true;
        list.erase(it);
        break;
    }
    const int played = note.GetU16(NoteBlock::PlayLength);
    const int remaining = played ? played : note.GetU16(NoteBlock::Duration);
    if (!tied) {
        ProgramFor(note.Channel, note.Program, handle);
        Short(static_cast<uint8_t>(0x90 | (note.Channel & 0x0F)), note.MidiPitch & 0x7F,
              note.GetU8(NoteBlock::Velocity) & 0x7F, handle, true);
    }
    list.push_back({&note, remaining});
    if (Light) {
        note.LayoutByte |= CvPlay::nrSounding;
        FView->FPlayChanged = true;
    }
}

void TCvMidiThread::StartEffect(TCvItem& Item)
{
    auto& effect = static_cast<TCvEffect&>(Item);
    const intptr_t handle = HandleOf(CvPlay::VoicePart(CvPlay::EffectVoice(effect)));
    auto& list = FView->FSounding;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Item->Kind() != ikEffect) continue;
        auto& old = static_cast<TCvEffect&>(*it->Item);
        if (old.Channel != effect.Channel || old.MidiPitch != effect.MidiPitch) continue;
        Short(static_cast<uint8_t>(0x80 | (old.Channel & 0x0F)), old.MidiPitch & 0x7F, 0,
              HandleOf(CvPlay::VoicePart(CvPlay::EffectVoice(old))), true);
        list.erase(it);
        break;
    }
    ProgramFor(effect.Channel, effect.Program, handle);
    Short(static_cast<uint8_t>(0x90 | (effect.Channel & 0x0F)), effect.MidiPitch & 0x7F,
          effect.GetU8(EffectBlock::Velocity) & 0x7F, handle, true);
    list.push_back({&effect, effect.GetI16(EffectBlock::Length)});
}

void TCvMidiThread::Pedal(TCvItem& Item)
{
    auto& mark = static_cast<TCvMark&>(Item);
    Short(static_cast<uint8_t>(0xB0 | (mark.Channel & 0x0F)), 64, mark.GetU8(MarkBlock::Value) == 1 ? 127 : 0, 0, true);
}

void TCvMidiThread::StartPortamento(TCvItem& Item, int Length)
{
    auto& mark = static_cast<TCvMark&>(Item);
    Short(static_cast<uint8_t>(0xB0 | (mark.Channel & 0x0F)), 65, 127, 0, true);
    FView->FSounding.push_back({&mark, Length});
}

void TCvMidiThread::Endings(bool ReleaseLyrics)
{
    auto& list = FView->FSounding;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(list.size())) continue;
        TCvItem* item = list[i].Item;
        int& remaining = list[i].Remaining;
        switch (item->Kind()) {
        case ikNote: {
            auto& note = static_cast<TCvNote&>(*item);
            if (remaining <= 0 || CvPlay::VoiceMuted(note.Voice)) {
                Short(static_cast<uint8_t>(0x80 | (note.Channel & 0x0F)), note.MidiPitch & 0x7F, 0,
                      HandleOf(CvPlay::VoicePart(note.Voice)), true);
                note.LayoutByte &= ~CvPlay::nrSounding;
                FView->FPlayChanged = true;
                list.erase(list.begin() + i);
                if (ReleaseLyrics) CvPlay::ReleaseLyrics(*FView, i, note, note.GetU16(NoteBlock::Position), true);
            } else {
                --remaining;
            }
            break;
        }
        case ikEffect: {
            auto& effect = static_cast<TCvEffect&>(*item);
            TCvVoice* voice = CvPlay::EffectVoice(effect);
            if (remaining <= 0 || CvPlay::VoiceMuted(voice)) {
                Short(static_cast<uint8_t>(0x80 | (effect.Channel & 0x0F)), effect.MidiPitch & 0x7F, 0,
                      HandleOf(CvPlay::VoicePart(voice)), true);
                list.erase(list.begin() + i);
            } else {
                --remaining;
            }
            break;
        }
        case ikTenuto: {
            auto& mark = static_cast<TCvMark&>(*item);
            if (remaining <= 0 || CvPlay::VoiceMuted(mark.Voice) || CvPlay::PartMuted(mark)) {
                Short(static_cast<uint8_t>(0xB0 | (mark.Channel & 0x0F)), 65, 0, 0, true);
                list.erase(list.begin() + i);
            } else {
                --remaining;
            }
            break;
        }
        default: // lit lyrics stay until a note, rest or lyric lets them go
            break;
        }
    }
}

void TCvMidiThread::SilenceAll()
{
    auto& list = FView->FSounding;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        TCvItem* item = list[i].Item;
        if (item->Kind() == ikNote) {
            auto& note = static_cast<TCvNote&>(*item);
            Short(static_cast<uint8_t>(0x80 | (note.Channel & 0x0F)), note.MidiPitch & 0x7F, 0,
                  HandleOf(CvPlay::VoicePart(note.Voice)), true);
            note.LayoutByte &= ~CvPlay::nrSounding;
            FView->FPlayChanged = true;
        } else if (item->Kind() == ikEffect) {
            auto& effect = static_cast<TCvEffect&>(*item);
            Short(static_cast<uint8_t>(0x80 | (effect.Channel & 0x0F)), effect.MidiPitch & 0x7F, 0,
                  HandleOf(CvPlay::VoicePart(CvPlay::EffectVoice(effect))), true);
        } else if (item->Kind() == ikLyric) {
            item->SetState(item->State() & ~isPlayLit);
            FView->FPlayChanged = true;
        }
    }
    list.clear();
}
