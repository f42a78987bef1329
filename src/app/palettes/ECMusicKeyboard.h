#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QImage;

enum TMusicStyle : unsigned { msShowMarks = 1, msColorOctave = 2, msScrollDuration = 4, msScrollOctave = 8 };
using TMusicStyles = unsigned;
constexpr TMusicStyles msAll = msShowMarks | msColorOctave | msScrollDuration | msScrollOctave;

// A released key: Note is the accidental -1, 0, +1; Tone the step 1..7 (C..B), -1 for a rest.
using TOnKeyClickEvent = std::function<void(TObject* Sender, int Octave, int Note, int Tone)>;
// A key event before the control acts on it; a Key set to 0 is consumed.
using TMusicKeyEvent = std::function<void(TObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// The pointer over the keys with tracking (Keys true) or over the duration column (false).
using TOnMouseTrackEvent = std::function<void(TObject* Sender, bool Keys)>;

// An on-screen 88-key piano keyboard (52 white keys from A to C, 36 black):
// keys pressed with the mouse or the computer keyboard are reported when
// released; a column at the right end chooses a note duration. Keys can be
// shown as sounding from outside (PressKey).
//
// White key i has octave (i + 5) / 7 + 1 and step (i + 5) % 7 (C = 0 .. B = 6);
// black key j lies between white keys j and j + 1 and exists when white key
// j is not E or B.
class TECMusicKeyboard : public QWidget, public TObject {
public:
    static constexpr int WhiteKeys = 52;
    static constexpr int ButtonWidth = 16; // the octave scroll buttons
    enum TKeyState : uint8_t { ksNormal = 0, ksPressed = 2, ksSounding = 3 };

    explicit TECMusicKeyboard(QWidget* AParent = nullptr);

    TMusicStyles Style() const { return FStyle; }
    void SetStyle(TMusicStyles Value);
    int SettingWidth() const { return FSettingWidth; }
    void SetSettingWidth(int Value);
    int DurationWidth() const { return FDurationWidth; }
    void SetDurationWidth(int Value);
    int DurationPosition() const { return FDurationPosition; }
    void SetDurationPosition(int Value);
    int MaxDuration() const { return FMaxDuration; }
    void SetMaxDuration(int Value);
    int OffsetDuration() const { return FOffsetDuration; }
    void SetOffsetDuration(int Value);
    int MaxOffsetDuration() const { return FMaxOffsetDuration; }
    void SetMaxOffsetDuration(int Value);
    int Octave() const { return FOctave; }
    void SetOctave(int Value);
    int OffsetOctave() const { return FOffsetOctave; }
    void SetOffsetOctave(int Value);
    int MaxOffsetOttave() const { return FMaxOffsetOttave; }
    void SetMaxOffsetOttave(int Value);
    const std::string& Keys() const { return FKeys; }
    void SetKeys(const std::string& Value);
    bool MouseTrack() const { return FMouseTrack; }
    void SetMouseTrack(bool Value) { FMouseTrack = Value; }
    bool CtrlMove() const { return FCtrlMove; }
    void SetCtrlMove(bool Value) { FCtrlMove = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TOnKeyClickEvent OnKeyClick;
    TOnMouseTrackEvent OnTrackMouse;
    TNotifyEvent OnOffsetChanged;
    TNotifyEvent OnDurationChanged;
    TMusicKeyEvent OnKeyDown;
    TMusicKeyEvent OnKeyUp;

    // Shows the key of octave and step (0..6), or the black key right of
    // it, as sounding; an index outside the keyboard is ignored.
    void PressKey(int Octave, int Step, bool Black);
    void ReleaseKey(int Octave, int Step, bool Black);
    void ReleaseAllKeys();
    // The client point of a key in duration row Row for a pointer; false
    // for a key outside the keyboard.
    bool GetKeyPoint(int Octave, int Step, int Row, bool Black, TPoint& Point) const;
    // The width that holds whole keys at the present client width.
    int PreferredWidth() const;
    void CalcGeometry();

    uint8_t WhiteState(int Index) const { return FWhite[static_cast<size_t>(Index)]; }
    uint8_t BlackState(int Index) const { return FBlack[static_cast<size_t>(Index)]; }
    static int KeyOctave(int White) { return (White + 5) / 7 + 1; }
    static int KeyStep(int White) { return (White + 5) % 7; }
    static bool BlackExists(int Index);
    // The geometry: visible white keys, key width, keyboard end, the left of key 0.
    int VisibleKeys() const { return Synced().FVisible; }
    int KeyWidth() const { return Synced().FKeyWidth; }
    int KeyboardEnd() const { return Synced().FEnd; }
    int KeysLeft() const;
    // The duration rows shown and their height.
    int DurationRows() const;
    int RowHeight() const;

    // The control's picture for the clip rectangle.
    QImage PaintImage(const TRect& Clip);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    enum TButton { sbNone, sbLeft, sbRight, sbUp, sbDown };
    bool Scrolls() const { return (FStyle & msScrollOctave) != 0; }
    int KeyAreaLeft() const { return Scrolls() ? ButtonWidth : 0; }
    int KeyAreaRight() const { return KeyboardEnd() - FSettingWidth - (Scrolls() ? ButtonWidth : 0); }
    void Geometry(int& Visible, int& End, int& KeyWidth) const;
    // The geometry of the present width (a hidden control gets no resize events).
    const TECMusicKeyboard& Synced() const;
    TRect WhiteRect(int Index) const;
    TRect BlackRect(int Index) const;
    TRect OctaveStrip(int Octave) const;
    TRect DurationColumn() const;
    TRect ButtonRect(TButton Button) const;
    void InvalidateRect(const TRect& R);
    void PaintKeys(TCanvas& Canvas);
    void PaintButtons(TCanvas& Canvas);
    void PaintDurations(TCanvas& Canvas);
    // The letter's white key index from the typed key; -1 when the key is no letter of Keys.
    int LetterPosition(const QKeyEvent* Event) const;
    // The report of black key j: its octave and spelling.
    void BlackClick(int Index);

    TMusicStyles FStyle = msAll;
    int FSettingWidth = 30, FDurationWidth = 6, FDurationPosition = 0, FMaxDuration = 6;
    int FOffsetDuration = 0, FMaxOffsetDuration = 3, FOctave = 5, FOffsetOctave = 0, FMaxOffsetOttave = 4;
    std::string FKeys = "CDEFGAB";
    bool FMouseTrack = false, FCtrlMove = false;
    TColor FColor = clWhite;
    std::array<uint8_t, WhiteKeys> FWhite{}, FBlack{};
    mutable int FVisible = WhiteKeys, FEnd = 0, FKeyWidth = 0, FGeometryWidth = -1;
    TButton FPressedButton = sbNone;
};
