#pragma once

#include "platform/Object.h"

#include <cstdint>
#include <functional>

class TCvScore;
class TCvWindowHost;
class TMemoryStream;

// A short MIDI message sent by playback: status byte, two data bytes, the VST
// plug-in handle (0 = the MIDI output) and whether the keyboard shows it.
using TECOnPlayShortEvent = std::function<void(TObject* Sender, uint8_t MidiMessage, uint8_t Data1,
                                               uint8_t Data2, int AVST, bool AShow)>;

// The score view: shows one score as pages and is where the user edits it.
// Platform-neutral; it reaches its window through a TCvWindowHost.
class TCvWindow : public TObject {
public:
    TCvWindow();
    ~TCvWindow() override;

    TCvScore* Score() const { return FScore; }
    // Detaches from the old score and attaches to the new one.
    void SetScore(TCvScore* Value);

    // The window that shows the view; nil while it has none.
    TCvWindowHost* Host() const { return FHost; }
    void SetHost(TCvWindowHost* Host) { FHost = Host; }

    // Repaint requests; inside the score's update bracket they are only
    // recorded, and the score's outermost EndUpdate carries them out.
    void InvalidatePages();
    void InvalidateRules();

    // One timer step; nothing while the score is inside an update bracket.
    void TimerTick();
    // Hides or shows the navigator time line's cursor mark.
    void DrawTimelineCursor(bool Show);
    // Ends playback or recording.
    void Stop();

    // Zoom in percent (25..975) and playback tempo scale in percent (at least 10).
    static constexpr int MinZoom = 25, MaxZoom = 975, MinTempoScale = 10;
    int32_t Zoom() const { return FZoom; }
    void SetZoom(int32_t Value);
    int32_t TempoScale() const { return FTempoScale; }
    void SetTempoScale(int32_t Value);

    // Running number, within its piece, of the system that holds the cursor
    // measure; 0 until the layout places measures in systems.
    int CursorSystemIndex() const;

    // Cursor and selection services of view input.
    void ClearSelection();
    void ShowCursor(bool Visible);
    void ScrollToCursor(int Page, bool Flag);
    void ValidateCursor(bool MoveToPage, int Reserved);
    void DoActiveChanged(TObject* Obj);
    // Rulers, page buttons and the insert/overwrite indicator.
    void UpdateRuleMarkers();
    void UpdatePageButtons();
    void InvalidateAddState();

    // Clipboard streams of the editing services: the selection ("CvNotes"),
    // the measures ("CvMeasres", written empty) and the cursor's piece ("CvSection").
    void WriteNotesClipboard(TMemoryStream& Stream);
    void WriteMeasuresClipboard();
    void WriteSectionClipboard(TMemoryStream& Stream);
    void ReadNotesClipboard(TMemoryStream& Stream);
    void ReadSectionClipboard(TMemoryStream& Stream);

    // Nesting count of ShowCursor; 9999 until the cursor was first hidden.
    int32_t FCursorShowCount = 9999;
    TNotifyEvent OnActiveChanged;

    // Cursor position.
    int32_t FCursorPage = 0;
    int32_t FCursorPiece = 0;
    int32_t FCursorPart = 0;    // within the piece
    int32_t FCursorMeasure = 0; // within the piece
    int32_t FCursorStaff = 0;   // within the part
    int32_t FCursorVoice = 0;   // within the staff
    int32_t FCursorTime = 0;    // ticks from the measure start
    int32_t FCursorStep = 60;

    // A ruler or page repaint was asked for while the score was inside an update.
    bool FRulesInvalid = false;
    bool FPagesInvalid = false;

    // True from the start of playback until it stops.
    bool FPlaying = false;

    TECOnPlayShortEvent OnPlayShort;

private:
    friend class TCvScore; // attaches and detaches the view directly

    TCvScore* FScore = nullptr;
    TCvWindowHost* FHost = nullptr;
    int32_t FZoom = 100;
    int32_t FTempoScale = 100;
};
