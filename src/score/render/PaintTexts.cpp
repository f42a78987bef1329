// Chord symbols, drawn as the text pieces their layout placed, and lyrics,
// terms and voice texts: lines of text, turned or with the highlight of the
// text being typed into them.

#include "platform/Text.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/render/ItemPaint.h"
#include "score/render/PageDrawing.h"
#include "score/render/Window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace CvPaint {

namespace {

// An offset in eighths at 100 % to device pixels, truncating at both steps.
int PieceOffset(int Eighths, int ScaleZoom) { return static_cast<int>(int64_t{Eighths} * ScaleZoom / 10000 / 8); }

} // namespace

// Draws each record of the chord with its own size, style and place, measured from the top left
// corner of the box. Since no piece depends on the width of the one before, rounding does not add
// up along the symbol.
void PaintChordSymbol(TItemPaint& I)
{
    const auto& chord = static_cast<const TCvChord&>(*I.Item);
    const std::string face = chord.Text().empty() ? I.Score.TextFont : Text::AnsiToUtf8(chord.Text());
    const TColor color = I.Colour(static_cast<TColor>(chord.GetU32(ChordBlock::Color)),
                                  chord.GetU8(ChordBlock::VoiceKey), ctVoice | ctPart | ctPiece);
    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box);
    if (I.Mode() == 1) PageDraw::ApplyDrag(r, 1, I.Drag());
    const int size = chord.GetU8(ChordBlock::FontSize);
    const bool print = I.C.Window->FStyle == wsPrint;
    for (const TCvChordRecord& piece : chord.Records()) {
        int points = I.C.F8;
        if (piece.Settings[0] != 0) points = print ? size : static_cast<int>(int64_t{size} * I.C.ScaleZoom / 10000);
        // The stored size works in proportion to 8: a base of 16 with size 6 gives 12. Size 0
        // leaves the base as it is.
        if (size != 0) points = points * size / 8;
        I.SetFont(face, points, color, piece.Settings[1]);
        // Offsets are in eighths and lose their fractions: 20 at a zoom of 15000 becomes 30, then
        // 3 pixels.
        I.Canvas.TextOut(r.Left + PieceOffset(piece.StartX, I.C.ScaleZoom),
                         r.Top + PieceOffset(piece.LevelOffset, I.C.ScaleZoom), Text::AnsiToUtf8(piece.Text));
    }
    // The last piece's style would otherwise stay on the canvas.
    I.Canvas.SetFontStyle(0);
    I.CornerMarks();
}

// Settles colour and font first, because line widths and heights are measured with that font, then
// places the lines and writes them turned, upright or as text being edited.
void PaintLyric(TItemPaint& I)
{
    const auto& lyric = static_cast<const TCvLyric&>(*I.Item);
    const int kind = lyric.Kind();
    if (kind == ikInstrumentName && I.E.Row && I.E.Row->SystemPart && (I.E.Row->SystemPart->Flags & 0x01)) return;
    TCanvas& canvas = I.Canvas;
    const TCvWindow& view = *I.C.Window;
    const TColor own = static_cast<TColor>(lyric.GetU32(LyricBlock::Color));
    TColor color = own;
    // Text sounding during playback turns red, or maroon if it is red already, so the change shows
    // in either case. This goes before the usual colouring.
    if (view.FPlay.FPlaying && (lyric.State() & isPlayLit))
        color = own == clRed ? clMaroon : clRed;
    else
        color = I.Colour(own, lyric.GetU8(LyricBlock::VoiceKey), ctVoice | ctPart | ctPiece);

    int points = lyric.GetU8(LyricBlock::FontSize);
    if (points == 0) points = 8;
    // Print keeps the nominal size; elsewhere it follows the scale in percent, so 10 at 150
    // becomes 15.
    if (view.FStyle != wsPrint) points = points * I.C.ScaleY / 100;
    I.SetFont(lyric.Text().empty() ? std::string("Arial") : Text::AnsiToUtf8(lyric.Text()), points, color,
              lyric.GetU8(LyricBlock::FontStyle));

    const int flags = lyric.GetU8(LyricBlock::Byte3);
    // The hyphen has a place of its own in Box, apart from the syllable in Box2.
    if (kind == ikLyric && (flags & 0x01)) {
        TRect hyphen = PageDraw::ElementRect(I.C, I.E.Box);
        if (I.Mode() == 1) PageDraw::ApplyDrag(hyphen, 1, I.Drag());
        canvas.TextOut(hyphen.Left, hyphen.Top, "-");
    }

    TRect& r = I.R;
    r = PageDraw::ElementRect(I.C, I.E.Box2);
    PageDraw::ApplyDrag(r, I.Mode(), I.Drag());
    const int align = (flags >> 4) & 3;
    const bool edited = view.FTextElement == &I.E;
    // A syllable wider than its system is drawn in the lines its layout broke it into.
    std::vector<std::string> wrapped;
    // Text being edited keeps its stored lines, because the selection is held as line and
    // character indices into them.
    if (!edited && !I.E.Text().empty()) {
        // Splits at each line feed and keeps empty lines; the piece after the last one ends the
        // loop.
        for (size_t from = 0, end = 0; end != std::string::npos; from = end + 1) {
            end = I.E.Text().find('\n', from);
            wrapped.push_back(I.E.Text().substr(from, end == std::string::npos ? std::string::npos : end - from));
        }
    }
    const auto& lines = wrapped.empty() ? lyric.Lines() : wrapped;
    const int lineHeight = canvas.TextHeight("A");
    std::vector<int> offsets;
    int widest = 0;
    for (const std::string& line : lines) {
        const int w = canvas.TextWidth(line);
        widest = std::max(widest, w);
        // 1 centres and 2 aligns right. A line wider than the box gets a negative offset: 140 in a
        // box of 100 starts at -20 when centred and sticks out equally on both sides.
        offsets.push_back(align == 1 ? (r.Right - r.Left - w) / 2 : align == 2 ? r.Right - r.Left - w : 0);
    }
    const int angle = lyric.GetU16(LyricBlock::Rotation);
    const TFont font = canvas.Font();
    // Turned text is shown upright while it is edited.
    if (angle != 0 && !edited) {
        canvas.SetFont(CvRoutins::CreateRotatedFont(font, angle));
        PageDraw::WriteTurnedLines(canvas, r, angle, lines, offsets, lineHeight, widest);
    } else {
        canvas.SetFont(CvRoutins::CreateRotatedFont(font, 0));
        // Start and end must differ and be in order; otherwise the lines are written without
        // highlight.
        const bool selection = view.FTextSelStartLine < view.FTextSelEndLine ||
            (view.FTextSelStartLine == view.FTextSelEndLine && view.FTextSelStartChar < view.FTextSelEndChar);
        // Editing shows the text's own colour in place of the playback or data style colour.
        if (edited) canvas.SetFontColor(own);
        // Gives an element without lines something visible on the page.
        if (lines.empty()) canvas.TextOut(r.Left, r.Top, "Empty");
        for (size_t k = 0; k < lines.size(); ++k) {
            const int x = r.Left + offsets[k], y = r.Top + static_cast<int>(k) * lineHeight;
            if (edited && selection)
                PageDraw::WriteEditedLine(canvas, view, x, y, lines[k], static_cast<int>(k), own);
            else
                canvas.TextOut(x, y, lines[k]);
        }
    }
    // Puts back the unturned font without its style, so that neither carries over to the next
    // item.
    TFont upright = font;
    upright.Style = 0;
    canvas.SetFont(upright);
    if (!edited && I.Selected()) {
        // The handles go round Box, not the Box2 that placed the text, so the drag has to be
        // applied to it separately.
        TRect box = PageDraw::ElementRect(I.C, I.E.Box);
        PageDraw::ApplyDrag(box, I.Mode(), I.Drag());
        PageDraw::DrawSizeHandles(I.C, box);
    }
}

} // namespace CvPaint
