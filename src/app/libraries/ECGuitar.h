#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

enum TECGuitarDirection { gdLeftTop, gdRightTop, gdLeftBottom, gdRightBottom };

// The name shown for a string at fret AFetch + 1 (AFetch = -1: the open string).
using TECGetNoteNameEvent = std::function<std::string(TObject* Sender, int AFetch, int AString)>;
using TECFretChangedEvent = std::function<void(TObject* Sender, int AOld, int ANew, int AString)>;

namespace ECGuitar {
// 14 "XIV", 40 "XXXX"; nothing for 0 and negative numbers.
std::string RomanNumeral(int N);
} // namespace ECGuitar

// The neck of a fretted instrument: strings, fret wires with Roman numbers,
// position dots and an open-string panel at the nut end. A click picks one
// fret per string. Each string's value: 0 nothing, 1 the open string, v >= 2
// fret v - 1.
class TECGuitar : public QWidget, public TObject {
public:
    explicit TECGuitar(QWidget* AParent = nullptr);

    TECGuitarDirection Direction() const { return FDirection; }
    void SetDirection(TECGuitarDirection Value);
    int FretCount() const { return FFretCount; }
    void SetFretCount(int Value);
    int StringCount() const { return FStringCount; }
    void SetStringCount(int Value);
    int FingerWidth() const { return FFingerWidth; }
    void SetFingerWidth(int Value);
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont Font;

    TECGetNoteNameEvent OnGetNoteName;
    TECFretChangedEvent OnFretChanged;

    // The stored value of a string; 0 outside the strings.
    int GetFret(int AString) const;
    // Limited to 0..FretCount + 1; the value already stored (not 0) clears the string.
    void SetFret(int AString, int Value);
    // The client point of a fret on a string; fret 0 is the panel's centre.
    TPoint GetFretPoint(int AString, int AFret) const;

    // Computes the base width and string spacing from the client size.
    void Recalculate();
    int BaseWidth() const;
    int StringSpacing() const;
    // Left and right edge of fret cell J (1 .. FretCount + 1).
    int CellLeft(int J) const;
    int CellRight(int J) const;
    // The y of a string's line.
    int StringY(int AString) const;
    // The string and fret cell under a point: cell 0 on the panel or past every
    // cell; false when the point lies on no string.
    bool HitTest(int X, int Y, int& AString, int& ACell) const;

    // The whole picture of the control.
    QImage PaintImage();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    bool PanelRight() const { return FDirection == gdRightTop || FDirection == gdRightBottom; }
    bool StringsTop() const { return FDirection == gdLeftTop || FDirection == gdRightTop; }
    int CellWidth(int J) const { return BaseWidth() + FFretCount - J + 1; }
    void Paint(TCanvas& Canvas);
    std::string NoteName(int AFetch, int AString);

    TECGuitarDirection FDirection = gdLeftTop;
    int FFretCount = 12;
    int FStringCount = 6;
    int FFingerWidth = 16;
    int FPanelWidth = 20;
    TColor FColor = clOlive;
    std::vector<int32_t> FFrets;
    // The size they were computed for: a hidden control learns of its size late.
    mutable int FBase = 0, FSpacing = 0;
    mutable QSize FComputedFor;
};
