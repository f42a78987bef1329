// Guitar chord frames: the fretboard grid, the fingers as pills (one pill
// joins the strings a finger holds on a row; a barre row runs to the last
// string), a mark for every string and the starting fret in Roman numerals.
// The score's frame orientation turns the grid; two orientations draw none.

#include "score/model/items/Frame.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"

#include <algorithm>
#include <string>

namespace CvPaint {

namespace {

constexpr uint8_t Muted = 255;

std::string StringMarkText(int Finger) { return Finger == 0 ? "0" : Finger == Muted ? "X" : std::to_string(Finger); }

// The last string after First fingered with the same finger on the same row;
// First itself when there is none.
int LastJoined(const TCvFrame& Frame, int First, int Count)
{
    const auto mark = Frame.GetStringMark(First);
    int last = First;
    for (int k = First + 1; k < Count; ++k) {
        const auto other = Frame.GetStringMark(k);
        if (other[1] == mark[1] && other[2] == mark[2]) last = k;
    }
    return last;
}

} // namespace

void PaintFrame(TItemPaint& I)
{
    const auto& frame = static_cast<const TCvFrame&>(*I.Item);
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(r, 1, I.Drag());
    const TCvFrameOrientation orientation = I.Score.FrameOrientation;
    if (orientation != foTop && orientation != foLeft) {
        I.CornerMarks();
        return;
    }
    TCanvas& canvas = I.Canvas;
    const TColor color = I.Colour(static_cast<TColor>(frame.GetU32(FrameBlock::Color)),
                                  frame.GetU8(FrameBlock::VoiceKey), ctVoice | ctPart | ctPiece);
    const int b = I.U(6), w = std::max(I.U(1), 1), h = I.U(0.5), a2 = I.U(2), a4 = I.U(4), a5 = I.U(5);
    // s: the frame starts at fret s + 1; 0 = at the nut.
    const int n = frame.StringCount(), m = frame.FretCount(), s = frame.GetU8(FrameBlock::Byte11);
    I.SetFont(I.Score.TextFont, I.F(6), color);
    I.Solid(color);
    const std::string roman = CvRoutins::IntToRoman(s + 1);
    auto fill = [&](int L, int T, int R, int B) { canvas.Rectangle(L, T, R, B); };
    auto pill = [&](int L, int T, int R, int B) { canvas.RoundRect(L, T, R, B, a4, a4); };
    auto marks = [&](auto&& At) {
        canvas.SetBrushStyle(bsClear);
        for (int i = 0; i < n; ++i) At(i, StringMarkText(frame.GetStringMark(i)[1]));
    };
    // Fingers: each fingered string's pill reaches the last string the same
    // finger holds on its row, or the last string for a barre row.
    auto fingers = [&](auto&& Pill) {
        canvas.SetPen(TPen{color, w, psSolid, pmCopy});
        canvas.SetBrush(TBrush{color, bsSolid});
        for (int i = 0; i < n; ++i) {
            const auto mark = frame.GetStringMark(i);
            if (mark[1] == 0 || mark[1] == Muted) continue;
            const int row = mark[2];
            Pill(i, row, frame.GetFretFlag(row - 1) != 0 ? -1 : LastJoined(frame, i, n));
        }
    };

    if (orientation == foTop) {
        const int x0 = r.Left + b / 2 + (s != 0 ? canvas.TextWidth(roman) : 0);
        int y = r.Top + b + a2;
        const int xR = x0 + (n - 1) * b;
        if (s == 0) {
            fill(x0, y, xR + w, y + w);
            y += a2;
        }
        const int yB = y + m * b;
        fill(x0, y, xR, y + w);
        fill(x0, y, x0 + w, yB + w);
        fill(x0, yB, xR, yB + w);
        fill(xR, y, xR + w, yB + w);
        for (int k = 0; k <= n - 2; ++k) fill(x0 + k * b, y, x0 + k * b + w, yB + w);
        for (int k = 1; k <= m - 1; ++k) fill(x0, y + k * b, xR + w, y + k * b + w);
        fingers([&](int i, int row, int last) {
            const int x = x0 + h + i * b, yF = y + (row - 1) * b;
            const int xe = last < 0 ? x0 + (n - 1) * b : x0 + h + last * b;
            pill(x - a2, yF + a2, xe + a2, yF + a5);
        });
        const int yT = s == 0 ? y - 2 * b : y - b - a4;
        marks([&](int i, const std::string& text) {
            canvas.TextOut(x0 + h + i * b - canvas.TextWidth(text) / 2, yT, text);
        });
        if (s != 0) canvas.TextOut(r.Left, y, roman);
    } else {
        const int y0 = r.Top + b / 2 + (s != 0 ? canvas.TextHeight("A") : 0);
        int x = r.Left + b + a2;
        const int yB = y0 + (n - 1) * b;
        if (s == 0) {
            fill(x, y0, x + w, yB + w);
            x += a2;
        }
        const int xR = x + m * b;
        fill(x, y0, x + w, yB);
        fill(x, y0, xR + w, y0 + w);
        fill(x, yB, xR + w, yB + w);
        fill(xR, y0, xR + w, yB + w);
        for (int k = 0; k <= n - 2; ++k) fill(x, y0 + k * b, xR + w, y0 + k * b + w);
        for (int k = 1; k <= m - 1; ++k) fill(x + k * b, y0, x + k * b + w, yB + w);
        fingers([&](int i, int row, int last) {
            const int y = y0 + h + i * b, xF = x + (row - 1) * b;
            const int ye = last < 0 ? yB : y0 + h + last * b;
            pill(xF + a2, y - a2, xF + a5, ye + a2);
        });
        const int xT = s == 0 ? x - b - a2 : x - b;
        marks([&](int i, const std::string& text) {
            canvas.TextOut(xT, y0 + h + i * b - canvas.TextHeight(text) / 2, text);
        });
        if (s != 0) canvas.TextOut(x, r.Top, roman);
    }
    I.CornerMarks();
}

} // namespace CvPaint
