#include "shell/StyleButtons.h"

#include "controls/ECCharButton.h"

#include <string>
#include <vector>

namespace ProgramModule {

namespace {

constexpr int ImageSize = 24;

// A note of the pictures: its head's left edge, the stem's top.
struct TNote {
    int X, StemTop;
};

void DrawNotes(TCanvas& Canvas, int L, int T, const std::vector<TNote>& Notes, int HeadY)
{
    for (const TNote& n : Notes) {
        Canvas.Ellipse(L + n.X, T + HeadY - 2, L + n.X + 5, T + HeadY + 2);
        Canvas.MoveTo(L + n.X + 4, T + HeadY);
        Canvas.LineTo(L + n.X + 4, T + n.StemTop);
    }
}

// A beam from the stem of note A to that of note B (their stems' x).
void DrawBeam(TCanvas& Canvas, int L, int T, int XA, int XB, int Y)
{
    Canvas.FillRect({L + XA + 4, T + Y, L + XB + 5, T + Y + 2});
}

void BeamPicture(TCanvas& Canvas, int L, int T, int Style)
{
    switch (Style) {
    case 0:
        DrawNotes(Canvas, L, T, {{3, 5}, {14, 5}}, 18);
        for (int x : {3, 14}) {
            Canvas.MoveTo(L + x + 4, T + 5);
            Canvas.LineTo(L + x + 8, T + 10);
        }
        break;
    case 1:
        DrawNotes(Canvas, L, T, {{1, 5}, {6, 5}, {11, 5}, {16, 5}}, 18);
        DrawBeam(Canvas, L, T, 1, 16, 5);
        break;
    case 2:
        DrawNotes(Canvas, L, T, {{1, 5}, {6, 5}, {12, 5}, {17, 5}}, 18);
        DrawBeam(Canvas, L, T, 1, 6, 5);
        DrawBeam(Canvas, L, T, 12, 17, 5);
        break;
    default:
        DrawNotes(Canvas, L, T, {{9, 5}, {14, 5}, {19, 5}}, 18);
        DrawBeam(Canvas, L, T, 9, 19, 5);
        break;
    }
}

void AlignPicture(TCanvas& Canvas, int L, int T, int Style)
{
    // Bar lines at both ends, the notes between them.
    for (int x : {1, 22}) {
        Canvas.MoveTo(L + x, T + 4);
        Canvas.LineTo(L + x, T + 21);
    }
    switch (Style) {
    case 0: DrawNotes(Canvas, L, T, {{3, 6}, {9, 6}, {15, 6}}, 17); break;
    case 1: DrawNotes(Canvas, L, T, {{3, 6}, {7, 6}, {16, 6}}, 17); break;
    default:
        DrawNotes(Canvas, L, T, {{3, 4}, {14, 4}}, 10);
        DrawNotes(Canvas, L, T, {{3, 14}, {14, 14}}, 20);
        // The guide of the aligned positions.
        Canvas.SetPenStyle(psDot);
        for (int x : {5, 16}) {
            Canvas.MoveTo(L + x, T + 2);
            Canvas.LineTo(L + x, T + 23);
        }
        Canvas.SetPenStyle(psSolid);
        break;
    }
}

// One pass of a face: the picture in Colour, the number and the cross on top.
template <class P> void Pass(TCanvas& Canvas, int L, int T, const TRect& R, TColor Colour, TColor CrossColour,
                             bool Enabled, const std::string& Number, P&& Picture)
{
    Canvas.SetPen({Colour, 1, psSolid});
    Canvas.SetBrush({Colour, bsSolid});
    Picture(L, T);
    if (!Number.empty()) {
        TFont font;
        font.Name = "Arial";
        font.SetSize(9);
        font.Style = fsBold;
        font.Color = Colour;
        Canvas.SetFont(font);
        Canvas.SetBrushStyle(bsClear);
        Canvas.TextOut(L + 2, T + 5, Number);
    }
    if (!Enabled) {
        Canvas.SetPen({CrossColour, 2, psSolid});
        Canvas.MoveTo(R.Left + 6, R.Top + 6);
        Canvas.LineTo(R.Right - 6, R.Bottom - 6);
        Canvas.MoveTo(R.Left + 6, R.Bottom - 6);
        Canvas.LineTo(R.Right - 6, R.Top + 6);
    }
}

template <class P> void DrawStyleFace(TECCharButton* Button, TCanvas& Canvas, bool Enabled, const TRect& R,
                                      const std::string& Number, P&& Picture)
{
    const int saved = Canvas.SaveDC();
    // The picture stands in the middle of the face.
    const int l = R.Left + (R.Right - R.Left - ImageSize) / 2;
    const int t = R.Top + (R.Bottom - R.Top - ImageSize) / 2;
    const bool raised = Button && Button->MouseInside() && Button->State() != bsDown;
    const bool active = !Button || Button->isEnabled();
    if (raised) Pass(Canvas, l + 1, t + 1, OffsetRect(R, 1, 1), clGray, clGray, Enabled, Number, Picture);
    const int d = raised ? -1 : 0;
    Pass(Canvas, l + d, t + d, OffsetRect(R, d, d), active ? clBlack : clGray, clRed, Enabled, Number, Picture);
    Canvas.RestoreDC(saved);
}

} // namespace

void DrawBeamStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Enabled, int Style, const TRect& R)
{
    const std::string number = Style > 2 ? std::to_string(Style - 1) : std::string();
    DrawStyleFace(Button, Canvas, Enabled, R, number,
                  [&](int L, int T) { BeamPicture(Canvas, L, T, Style < 0 ? 0 : Style); });
}

void DrawAlignStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Enabled, int Style, const TRect& R)
{
    DrawStyleFace(Button, Canvas, Enabled, R, std::string(),
                  [&](int L, int T) { AlignPicture(Canvas, L, T, Style < 0 ? 0 : Style); });
}

} // namespace ProgramModule
