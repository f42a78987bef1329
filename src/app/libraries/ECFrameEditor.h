#pragma once

#include "libraries/Guitars.h"
#include "platform/Canvas.h"
#include "platform/Object.h"
#include "score/model/FrameOrientation.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// The orientations of a chord frame, as the score names them.
using TECFrameOrientation = TCvFrameOrientation;

using TECFrameNoteNameEvent = std::function<std::string(TObject* Sender, uint8_t ANote)>;
using TECGetFingerEvent = std::function<void(TObject* Sender, uint8_t AString)>;

// The control on which a chord frame is drawn: a few frets with a dot on each
// fretted string, open and muted markers above the nut, finger numbers under
// the strings, a barre flag per fret row and a spin for the first fret shown.
// String marks: open pitch, finger (0 none, 1-4, 5 thumb, 255 muted), fret row
// (0 open, 255 muted, 1.. the row from the first fret shown).
class TECFrameEditor : public QWidget, public TObject {
public:
    // Pressed parts besides the fret rows (row + 1) and finger boxes (50 + string).
    static constexpr int ppNone = 0, ppDecrement = 100, ppIncrement = 101, ppFinger = 50;
    static constexpr int CellSize = 20;

    explicit TECFrameEditor(QWidget* AParent = nullptr);

    uint8_t StringCount() const { return static_cast<uint8_t>(FMarks.size()); }
    void SetStringCount(uint8_t Value);
    uint8_t FretCount() const { return FFretCount; }
    void SetFretCount(uint8_t Value);
    uint8_t UsedFretCount() const { return static_cast<uint8_t>(FFlags.size()); }
    void SetUsedFretCount(uint8_t Value);
    uint8_t StartFret() const { return FStartFret; }
    void SetStartFret(uint8_t Value);
    TECFrameOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECFrameOrientation Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont Font;

    TNotifyEvent OnChanged;
    TECFrameNoteNameEvent OnGetNoteName;
    TECGetFingerEvent OnGetFinger;

    // False (Mark unchanged) outside the strings.
    bool GetStringMark(int AString, Guitars::TStringMark& Mark) const;
    void SetStringMark(int AString, const Guitars::TStringMark& Mark);
    void SetFinger(int AString, uint8_t Finger);
    uint8_t GetFretFlag(int Row) const;
    void SetFretFlag(int Row, uint8_t Flag);
    TRect GetFingerRect(int AString) const;
    TPoint GetFretPoint(int AString, int AFret) const;
    // Fingers 1-4 by the rank of each fretted string's row; none with five rows or more.
    void AssignFingers();

    // The grid's rectangle in client pixels.
    TRect GridRect() const;
    int PressedPart() const { return FPressed; }
    // The spin buttons' rectangles in client pixels.
    TRect SpinRect(bool Increment) const;
    TRect BarreRect(int Row) const;

    // What a press and a release at a client point do.
    void Press(int X, int Y);
    void Release();

    QImage PaintImage();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool Drawn() const { return FOrientation == foTop || FOrientation == foLeft; }
    // The picture's own axes: u across the strings, v along the frets; foLeft
    // is foTop turned.
    TRect Turned(const TRect& R) const;
    TPoint Turned(TPoint P) const;
    int ClientU() const { return FOrientation == foLeft ? height() : width(); }
    int ClientV() const { return FOrientation == foLeft ? width() : height(); }
    TRect Grid() const; // in u, v
    void Changed();
    void Paint(TCanvas& Canvas);

    std::vector<Guitars::TStringMark> FMarks;
    std::vector<uint8_t> FFlags;
    uint8_t FFretCount = 0;
    uint8_t FStartFret = 0;
    TECFrameOrientation FOrientation = foTop;
    TColor FColor = clWhite;
    int FPressed = ppNone;
};
