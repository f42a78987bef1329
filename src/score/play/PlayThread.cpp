#include "score/play/PlayThread.h"
#include "platform/Pacer.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/play/PlayItems.h"
#include "score/render/Window.h"

#include <mutex>

namespace {

bool Separate(const TCvPiece& Piece) { return Piece.SeparatedStaves() == 1; }

const TCvMeasureLayout* LayoutOf(const TCvPiece& Piece, int Measure)
{
    if (Measure < 0 || Measure >= static_cast<int>(Piece.MeasureLayouts.size())) return nullptr;
    return Piece.MeasureLayouts[Measure].get();
}

int BeatLength(const TCvMeasureLayout& R)
{
    const int denominator = R.TimeSignature & 0xFF;
    return denominator > 0 ? std::max(512 / denominator, 1) : 128;
}

const std::vector<uint8_t>* TermData(const TCvItem& Item)
{
    if (auto* lyric = dynamic_cast<const TCvLyric*>(&Item)) return &lyric->MidiData;
    if (auto* mark = dynamic_cast<const TCvMark*>(&Item)) return &mark->MidiData;
    return nullptr;
}

} // namespace

TCvPlayThread::TCvPlayThread(TCvWindow* View)
    : TCvMidiThread(View),
      FSelRange(View->FSelCount > 1),
      FSelStartTime(View->FSelStartTime),
      FSelEndMeasure(View->FSelEndMeasure),
      FSelEndTime(View->FSelEndTime)
{
}

void TCvPlayThread::Execute()
{
    TCvWindow& v = *FView;
    TCvScore* score = v.Score();
    if (!score || !v.OnPlayShort || !v.OnPlayLong) return;
    TPacer& pacer = Pacer();
    ResetPrograms();
    {
        std::lock_guard<std::mutex> lock(v.FPlayLock);
        std::lock_guard<std::mutex> order(score->PlayOrderLock);
        if (v.Style() != wsRealTime) {
            v.FPlayPiece = v.FCursorPiece;
            v.FPlayEntry = v.FCursorMeasure;
            v.FPlayTick = v.FCursorTime;
        }
        FPiece = score->GetPiece(v.FPlayPiece);
        if (FPiece) {
            Chase();
            FEventIndex = 0;
            if (v.FPlayTick > 0 && v.FPlayEntry < FPiece->PlayCount) {
                if (const TCvMeasureLayout* r = LayoutOf(*FPiece, FPiece->PlayOrder[v.FPlayEntry].Measure))
                    while (FEventIndex < static_cast<int>(r->TimeSlots.size()) &&
                           r->TimeSlots[FEventIndex].Position < v.FPlayTick)
                        ++FEventIndex;
            }
            FStartEntry = v.FPlayEntry;
            FStartEvent = FEventIndex;
            ChannelSetup(*FPiece);
        }
        v.FPlayDue = pacer.Now();
        v.FSounding.clear();
        FNextBeat = 0;
    }
    if (!FPiece) v.FPlaying = false;
    while (v.FPlaying) {
        double due = 0;
        const TStep step = Tick();
        if (step == stEnd) break;
        if (step == stAtOnce) continue;
        {
            std::lock_guard<std::mutex> lock(v.FPlayLock);
            v.FPlayDue += v.FTickPeriod;
            due = v.FPlayDue;
        }
        if (due > pacer.Now()) pacer.SleepUntil(due, v.FPlaying);
    }
    End();
}

void TCvPlayThread::Chase()
{
    TCvWindow& v = *FView;
    const int target = v.FPlayEntry; // still a measure number
    for (int k = 0; k < FPiece->PlayCount; ++k) {
        const TCvPlayEntry& e = FPiece->PlayOrder[k];
        if (const TCvMeasureLayout* r = LayoutOf(*FPiece, e.Measure))
            for (const TCvTimeSlot& slot : r->TimeSlots)
                if (e.Measure < target || slot.Position <= v.FPlayTick) HandleEvent(slot, true);
        if (e.Measure == target) {
            v.FPlayEntry = k;
            break;
        }
    }
}

void TCvPlayThread::ChannelSetup(const TCvPiece& Piece)
{
    for (const TCvPart* part : Piece.Parts()) {
        const intptr_t handle = HandleOf(part);
        const uint8_t status = static_cast<uint8_t>(0xB0 | (part->Channel() & 0x0F));
        if (part->Volume() != 255) Short(status, 7, part->Volume() & 0x7F, handle, true);
        if (part->Pan() != 255) Short(status, 10, part->Pan() & 0x7F, handle, true);
        for (const TCvStaff* staff : part->Staves())
            for (const TCvVoice* voice : staff->Voices()) {
                if (voice->Instrument() == 255) continue;
                const uint8_t vs = static_cast<uint8_t>(0xB0 | (voice->Channel() & 0x0F));
                if (voice->Volume() != 255) Short(vs, 7, voice->Volume() & 0x7F, handle, true);
                if (voice->Pan() != 255) Short(vs, 10, voice->Pan() & 0x7F, handle, true);
            }
    }
}

TCvPlayThread::TStep TCvPlayThread::Tick()
{
    TCvWindow& v = *FView;
    TCvScore& score = *v.Score();
    std::lock_guard<std::mutex> lock(v.FPlayLock);
    std::lock_guard<std::mutex> order(score.PlayOrderLock);
    // Entry.
    const TCvMeasureLayout* r = nullptr;
    if (v.FPlayEntry >= 0 && v.FPlayEntry < FPiece->PlayCount)
        r = LayoutOf(*FPiece, FPiece->PlayOrder[v.FPlayEntry].Measure);
    if (!r) {
        TCvPiece* next = nullptr;
        if (score.ViewStyle() != vsPart && !Separate(*FPiece))
            for (int p = FPiece->IndexInScore() + 1; p < score.PieceCount() && !next; ++p) {
                TCvPiece* candidate = score.GetPiece(p);
                if (candidate->PlayCount > 0 && !Separate(*candidate)) next = candidate;
            }
        if (next) r = LayoutOf(*next, next->PlayOrder[0].Measure);
        if (!r) {
            if (v.FLoopPlay && score.PieceCount() > 0) {
                FPiece = score.GetPiece(0);
                v.FPlayPiece = 0;
                v.FPlayEntry = 0;
                v.FPlayTick = 0;
                FEventIndex = 0;
                v.FTickPeriod = TickPeriodFor(FPiece->Tempo(), v.TempoScale());
                return stAtOnce;
            }
            v.FPlaying = false;
            return stEnd;
        }
        FPiece = next;
        v.FPlayPiece = next->IndexInScore();
        v.FPlayEntry = 0;
        FEventIndex = 0;
        v.FTickPeriod = TickPeriodFor(next->Tempo(), v.TempoScale());
    }
    const TCvPlayEntry& entry = FPiece->PlayOrder[v.FPlayEntry];
    FBeatLength = BeatLength(*r);
    if (v.FPlayTick < entry.FirstTick) v.FPlayTick = entry.FirstTick;
    // Selection end.
    if (FSelRange &&
        (entry.Measure > FSelEndMeasure || (entry.Measure == FSelEndMeasure && v.FPlayTick >= FSelEndTime))) {
        if (v.FLoopPlay) {
            v.FPlayEntry = FStartEntry;
            v.FPlayTick = FSelStartTime;
            FEventIndex = FStartEvent;
            return stAtOnce;
        }
        v.FPlaying = false;
        return stEnd;
    }
    // Metronome.
    if (v.FPlayTick >= FNextBeat) {
        if (v.FPlayMetronome) Click(FNextBeat == 0);
        FNextBeat += FBeatLength;
    }
    // Events.
    const auto& slots = r->TimeSlots;
    while (FEventIndex < static_cast<int>(slots.size())) {
        const TCvTimeSlot& slot = slots[FEventIndex];
        if (slot.Position > v.FPlayTick) break;
        if (slot.Position >= entry.FirstTick) HandleEvent(slot, false);
        ++FEventIndex;
    }
    Endings(true);
    // Advance.
    if (FHolding && FHoldCount > 0) {
        --FHoldCount;
        return stTick;
    }
    FHolding = false;
    const int endTick = (entry.EndTick ? entry.EndTick : r->Length) - 1;
    if (v.FPlayTick >= endTick) {
        v.FPlayTick = 0;
        FEventIndex = 0;
        FNextBeat = 0;
        ++v.FPlayEntry;
    } else {
        ++v.FPlayTick;
    }
    return stTick;
}

void TCvPlayThread::HandleEvent(const TCvTimeSlot& Slot, bool ChaseOnly)
{
    TCvWindow& v = *FView;
    TCvItem* item = Slot.Item;
    if (!item) return;
    const int kind = item->Kind();
    // Terms (texts or user symbols) by the kind of their slot.
    if (Slot.SlotKind == tsMidiTerm) {
        if (const std::vector<uint8_t>* data = TermData(*item)) RawData(*data);
        return;
    }
    if (Slot.SlotKind == tsTempoTerm) {
        v.FTickPeriod = PeriodAfterTerm(v.FTickPeriod, Slot.Duration);
        return;
    }
    if (kind == ikMIDIEvent) {
        if (auto* event = dynamic_cast<TCvMIDIEvent*>(item)) RawData(event->Data());
        return;
    }
    if (kind == ikPedal) {
        if (!CvPlay::PartMuted(*item)) Pedal(*item);
        return;
    }
    if (ChaseOnly) return;
    switch (kind) {
    case ikTempo: v.FTickPeriod = TickPeriodFor(TempoMarkQuarters(*item), v.TempoScale()); break;
    case ikNote: {
        auto& note = static_cast<TCvNote&>(*item);
        const int head = note.GetU8(NoteBlock::HeadStyle);
        if (head == 2 || head == 4 || Slot.Duration == 0 || CvPlay::VoiceMuted(note.Voice)) break;
        StartNote(note, true);
        break;
    }
    case ikPause: CvPlay::ReleaseLyrics(v, 0, *item, Slot.Position, false); break;
    case ikEffect: {
        auto& effect = static_cast<TCvEffect&>(*item);
        if (!CvPlay::VoiceMuted(CvPlay::EffectVoice(effect))) StartEffect(effect);
        break;
    }
    case ikLyric: LightLyric(*item); break;
    case ikFermata:
        if (!FHolding) {
            FHolding = true;
            FHoldCount = Slot.Duration;
        } else if (Slot.Duration > FHoldCount) {
            FHoldCount = Slot.Duration;
        }
        break;
    case ikTenuto: {
        const auto& mark = static_cast<const TCvMark&>(*item);
        if (Slot.Duration != 0 && !CvPlay::PartMuted(*item) && !CvPlay::VoiceMuted(mark.Voice))
            StartPortamento(*item, Slot.Duration);
        break;
    }
    default: break;
    }
}

void TCvPlayThread::LightLyric(TCvItem& Lyric)
{
    TCvWindow& v = *FView;
    auto& list = v.FSounding;
    const int key = Lyric.GetU8(LyricBlock::VoiceKey), line = Lyric.GetU8(LyricBlock::Line);
    const TCvPart* part = CvPlay::ItemPart(Lyric);
    for (auto it = list.begin(); it != list.end(); ++it) {
        TCvItem* lit = it->Item;
        if (lit->Kind() == ikLyric && lit->GetU8(LyricBlock::VoiceKey) == key && lit->GetU8(LyricBlock::Line) == line &&
            CvPlay::ItemPart(*lit) == part) {
            lit->SetState(lit->State() & ~isPlayLit);
            list.erase(it);
            break;
        }
    }
    Lyric.SetState(Lyric.State() | isPlayLit);
    list.push_back({&Lyric, 0});
    v.FPlayChanged = true;
}

void TCvPlayThread::End()
{
    TCvWindow& v = *FView;
    {
        std::lock_guard<std::mutex> lock(v.FPlayLock);
        SilenceAll();
    }
    TCvWindow* view = FView;
    v.PostToWindow([view] {
        view->PlaybackStopped();
        if (!view->FDestroying) view->SetCursorTime(view->NearestNoteTime(view->FCursorTime));
    });
}
