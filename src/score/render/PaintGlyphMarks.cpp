// One-character marks: dynamics, ornaments, fermatas, articulations, pedal,
// breath and bow marks, segno and coda from the symbol fonts; fingering and
// technique letters in a text font.

#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <string>

namespace CvPaint {

namespace {

void LetterMark(TItemPaint& I)
{
    const auto& mark = static_cast<const TCvMark&>(*I.Item);
    const int kind = mark.Kind(), sub = mark.GetU8(MarkBlock::Value);
    std::string text;
    if (kind == ikFingering) {
        static const char* const Right[5] = {"p", "i", "m", "a", "e"};
        if (sub <= 5)
            text = std::string(1, static_cast<char>('0' + sub));
        else if (sub >= 11 && sub <= 15)
            text = Right[sub - 11];
    } else if (sub <= 3) {
        static const char* const Letters[4] = {"H", "P", "T", "S"};
        text = Letters[sub];
    }
    const std::string& face = !mark.Text().empty() ? mark.Text()
        : kind == ikFingering && sub >= 11         ? I.Score.FingeringFont
                                                   : I.Score.TextFont;
    const int size = kind == ikFingering ? (sub > 9 ? 9 : 7) : (sub > 9 ? 10 : 8);
    I.SetFont(face, I.F(size), I.Colour(MarkColor(mark), mark.GetU8(MarkBlock::VoiceKey), ctVoice | ctPart | ctPiece));
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
    if (!text.empty()) I.Canvas.TextOut(I.R.Left, kind == ikFingering && sub >= 11 ? I.R.Top - I.U(4) : I.R.Top, text);
    I.CornerMarks();
}

} // namespace

bool PaintGlyphMark(TItemPaint& I)
{
    const TCvItem& mark = *I.Item;
    const int kind = mark.Kind(), sub = mark.GetU8(MarkBlock::Value);
    if (kind == ikFingering || kind == ikTechnique) {
        LetterMark(I);
        return true;
    }
    unsigned tests = ctVoice | ctPart | ctPiece;
    switch (kind) {
    case ikDynamic:
        if (sub == 50 || sub == 51) return false; // hairpins are lines
        break;
    case ikTurn: tests = ctAll; break;
    case ikMordent:
    case ikFermata:
    case ikAccent:
    case ikPedal:
    case ikBreath:
    case ikOpenHat:
    case ikHalfOpenHat:
    case ikBow: break;
    case ikSegno:
    case ikCoda: tests = 0; break;
    default: return false;
    }
    int offset = kind == ikOpenHat || kind == ikHalfOpenHat ? I.U(4) : kind == ikPedal && sub == 1 ? I.U(8) : I.U(6);
    if (kind == ikSegno || kind == ikCoda) offset = I.PageU(6) * I.P / 100;
    const TColor own = MarkColor(mark);
    const TColor color = kind == ikTurn ? I.RowStaffColour(own, mark.GetU8(MarkBlock::VoiceKey), tests)
                                        : I.Colour(own, mark.GetU8(MarkBlock::VoiceKey), tests);
    I.SetFont(I.SymbolFace(mark.GetU8(MarkBlock::FontIndex)), I.F(18), color);
    I.R = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.E.RowFlags & rfRowScaled) {
        // A mark kept relative to its row: its glyph centred where the row's
        // drawn lines put its box.
        const TRect row = StaffRelativeRect(I, I.E.Box);
        const int dy = (row.Top + row.Bottom) / 2 - (I.R.Top + I.R.Bottom) / 2;
        I.R.Top += dy;
        I.R.Bottom += dy;
        I.R.Left = row.Left;
        I.R.Right = row.Right;
    } else if (I.E.Extra != 0) {
        // A mark at a note goes with the staff position it stands by, as
        // the note's head and stem are drawn.
        const int c = I.StaffCorrection(static_cast<int>(I.E.Extra) - 0x8000);
        I.R.Top += c;
        I.R.Bottom += c;
    }
    if (I.Mode() == 1) PageDraw::ApplyDrag(I.R, 1, I.Drag());
    // Articulations keep the default font quality at every zoom.
    if (const int code = CvEditor::MarkGlyph(kind, sub))
        I.Glyph(I.R.Left, I.R.Top + offset, code, kind == ikAccent ? uint8_t{fqDefault} : I.C.TextQuality);
    I.CornerMarks();
    return true;
}

} // namespace CvPaint
