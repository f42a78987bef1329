/*
 * Runs playback on a thread of its own and hands MIDI messages to the view's callbacks. Resume
 * starts the thread, which calls Execute and then sets FFinished; WaitFor joins it. The walk is
 * built on the view's FPlay state, which window and thread share.
 */
#include "platform/Pacer.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/play/PlayThread.h"
#include "score/render/Window.h"

#include <algorithm>

TCvMidiThread::TCvMidiThread(TCvWindow* View, TCvWalkRules Rules)
    : FView(View),
      FWalk(*View->Score(), View->FPlay, *this, Rules)
{
}

TCvMidiThread::~TCvMidiThread() { WaitFor(); }

void TCvMidiThread::Resume()
{
    // The thread stays joinable after Execute ends, so a second Resume does nothing until WaitFor
    // has joined it.
    if (FThread.joinable()) return;
    FThread = std::thread([this] {
        SetThreadTimeCritical();
        Execute();
        FFinished = true;
    });
}

void TCvMidiThread::WaitFor()
{
    // A thread cannot join itself, so a call from the playback thread returns at once.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

intptr_t TCvMidiThread::HandleOf(const TCvPart* Part) const { return Part ? Part->VSTHandle : 0; }

void TCvMidiThread::Short(uint8_t Status, uint8_t Data1, uint8_t Data2, const TCvPart* Part)
{
    if (FView->OnPlayShort) FView->OnPlayShort(this, Status, Data1, Data2, static_cast<int>(HandleOf(Part)), true);
}

void TCvMidiThread::Long(const std::vector<uint8_t>& Data)
{
    // The callback takes a 16-bit length: 70000 bytes are cut to 65535, where a bare cast would
    // give 4464.
    if (FView->OnPlayLong && !Data.empty())
        FView->OnPlayLong(this, Data.data(), static_cast<uint16_t>(std::min<size_t>(Data.size(), 0xFFFF)), 0);
}

void TCvMidiThread::LitChanged() { FView->FPlay.FPlayChanged = true; }

void TCvMidiThread::Click(bool First)
{
    const TCvWindow& v = *FView;
    if (!v.OnPlayShort) return;
    // 0x90 is a MIDI note-on, so channel 9 gives 0x99; the masks keep channel, key and velocity in
    // range.
    if (First)
        v.OnPlayShort(this, static_cast<uint8_t>(0x90 | (v.FClickFirstChannel & 0x0F)), v.FClickFirstKey & 0x7F,
                      v.FClickFirstVelocity & 0x7F, 0, false);
    else
        v.OnPlayShort(this, static_cast<uint8_t>(0x90 | (v.FClickOtherChannel & 0x0F)), v.FClickOtherKey & 0x7F,
                      v.FClickOtherVelocity & 0x7F, 0, false);
}
