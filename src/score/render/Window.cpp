#include "score/render/Window.h"

#include "score/model/Score.h"
#include "score/render/WindowHost.h"

TCvWindow::TCvWindow() = default;

TCvWindow::~TCvWindow()
{
    Stop();
    if (FScore)
        FScore->DetachWindow(this);
}

void TCvWindow::SetScore(TCvScore* Value)
{
    if (Value == FScore)
        return;
    if (FScore)
        FScore->DetachWindow(this);
    FScore = nullptr;
    if (Value)
        Value->AttachWindow(this);
}

void TCvWindow::InvalidatePages()
{
    if (!FScore || !FHost)
        return;
    if (FScore->UpdateCount > 0) {
        FPagesInvalid = true;
        return;
    }
    // Without rulers and scroll bars the page area is the whole client area.
    FHost->InvalidateRect(Rect(0, 0, FHost->ClientWidth(), FHost->ClientHeight()), true);
    FPagesInvalid = false;
}

void TCvWindow::InvalidateRules()
{
    if (!FScore)
        return;
    if (FScore->UpdateCount > 0) {
        FRulesInvalid = true;
        return;
    }
    // The view shows no rulers yet, so there is no strip to repaint.
    FRulesInvalid = false;
}

void TCvWindow::RepaintInvalid()
{
    if (FPagesInvalid)
        InvalidatePages();
    if (FRulesInvalid)
        InvalidateRules();
}

void TCvWindow::TimerTick()
{
    if (FScore && FScore->UpdateCount > 0)
        return;
    // No drag to auto-scroll and no cursor to blink yet.
}

void TCvWindow::DrawTimelineCursor(bool Show)
{
    (void)Show;
    // The mark lives on the navigator panel, which the view has not painted yet.
    if (!FScore || !FScore->NavigatorPanel)
        return;
}

void TCvWindow::Stop()
{
    // No play or record thread runs yet; only the flag is kept.
    FPlaying = false;
}

void TCvWindow::PlayShortWhilePlaying(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2,
                                      int AVST, bool AShow)
{
    if (FPlaying && OnPlayShort)
        OnPlayShort(Sender, MidiMessage, Data1, Data2, AVST, AShow);
}

int TCvWindow::CursorSystemIndex() const
{
    // The measure layout records carry no systems until page breaking exists, so
    // every cursor measure stands in system 0 of its piece.
    return 0;
}
