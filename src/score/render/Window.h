#pragma once

#include "platform/Object.h"
#include "score/model/ScoreView.h"
#include "score/render/Rule.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCanvas;
class TCvScore;
class TCvWindowHost;
class TMemoryStream;
struct TRect;

// A short MIDI message sent by playback: status byte, two data bytes, the VST
// plug-in handle (0 = the MIDI output) and whether the keyboard shows it.
using TECOnPlayShortEvent = std::function<void(TObject* Sender, uint8_t MidiMessage, uint8_t Data1,
                                               uint8_t Data2, int AVST, bool AShow)>;

// The score view: shows one score as pages and is where the user edits it.
// Platform-neutral; it reaches its window through a TCvWindowHost, and its
// score reaches it through TCvScoreView.
class TCvWindow : public TObject, public TCvScoreView {
public:
    TCvWindow();
    ~TCvWindow() override;

    // Detaches from the old score and attaches to the new one.
    void SetScore(TCvScore* Value);

    // The window that shows the view; nil while it has none.
    TCvWindowHost* Host() const { return FHost; }
    void SetHost(TCvWindowHost* Host) { FHost = Host; }

    // Paints the part R of the client area; the one entry through which the
    // host has the view drawn.
    void Paint(TCanvas& Canvas, const TRect& R);

    // Repaint requests; inside the score's update bracket they are only
    // recorded, and the score's outermost EndUpdate carries them out.
    void InvalidatePages() override;
    void InvalidateRules() override;
    void RepaintInvalid() override;

    // One timer step; nothing while the score is inside an update bracket.
    void TimerTick() override;
    // Hides or shows the navigator time line's cursor mark.
    void DrawTimelineCursor(bool Show) override;
    // Ends playback or recording.
    void Stop();

    // Zoom in percent (25..975) and playback tempo scale in percent (at least 10).
    static constexpr int MinZoom = 25, MaxZoom = 975, MinTempoScale = 10;
    int32_t Zoom() const override { return FZoom; }
    void SetZoom(int32_t Value) override;
    int32_t TempoScale() const override { return FTempoScale; }
    void SetTempoScale(int32_t Value) override;

    // The ruler settings, owned by the view.
    TCvRule& Rule() { return FRule; }
    const TCvRule& Rule() const { return FRule; }
    void SetRuleVisible(bool Visible) override { FRule.SetVisible(Visible); }

    // Running number, within its piece, of the system that holds the cursor
    // measure; 0 until the layout places measures in systems.
    int CursorSystemIndex() const override;

    // Cursor and selection services of view input.
    void ClearSelection() override;
    void ShowCursor(bool Visible) override;
    void ScrollToCursor(int Page, bool Flag) override;
    void ValidateCursor(bool MoveToPage, int Reserved) override;
    void DoActiveChanged(TObject* Obj) override;
    void AddToSelection(TCvScoreView* View, PCvCalcItem Element) override;
    // Rulers, page buttons and the insert/overwrite indicator.
    void UpdateRuleMarkers() override;
    void UpdatePageButtons() override;
    void InvalidateAddState() override;

    // OnPlayShort, while the view plays.
    void PlayShortWhilePlaying(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2, int AVST,
                               bool AShow) override;

    // Clipboard streams of the editing services: the selection ("CvNotes"),
    // the measures ("CvMeasres", written empty) and the cursor's piece ("CvSection").
    void WriteNotesClipboard(TMemoryStream& Stream) override;
    void WriteMeasuresClipboard() override;
    void WriteSectionClipboard(TMemoryStream& Stream) override;
    void ReadNotesClipboard(TMemoryStream& Stream) override;
    void ReadSectionClipboard(TMemoryStream& Stream) override;

    // Nesting count of ShowCursor; 9999 until the cursor was first hidden.
    int32_t FCursorShowCount = 9999;
    TNotifyEvent OnActiveChanged;

    // Placed elements selected by the layout.
    std::vector<PCvCalcItem> FSelectedObjects;
    // A ruler or page repaint was asked for while the score was inside an update.
    bool FRulesInvalid = false;
    bool FPagesInvalid = false;

    // True from the start of playback until it stops.
    bool FPlaying = false;

    TECOnPlayShortEvent OnPlayShort;

private:
    TCvWindowHost* FHost = nullptr;
    int32_t FZoom = 100;
    int32_t FTempoScale = 100;
    TCvRule FRule{this};
};
