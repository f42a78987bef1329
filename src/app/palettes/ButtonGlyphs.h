#pragma once

#include "platform/Canvas.h"

#include <functional>
#include <string>

class QImage;
class TCustomImageList;
class TCvSymbolDescription;
class TCvTones;
class TECCharButton;

// The small pictures on palette, chooser and dialog buttons: braces and
// brackets, clefs, key and time signatures on a five-line staff. Each painter
// draws within the rectangle in the pass its caller asks for: the grey pass
// (everything in clGray) or the normal pass. The caller's canvas state is
// left as it was.
namespace ProgramModule {

// Writes text in the canvas font's face, height and boldness at the given
// quality, with y the baseline.
void TextOutQuality(TCanvas& Canvas, int X, int Y, TFontQuality Quality, const std::string& Text);

// Kind 0 the brace, 1 the curved bracket, 2 the square bracket; other kinds draw nothing.
void DrawAccoladeGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Kind);
// Clef kinds 1-15; other kinds draw the staff only.
void DrawClefGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int ClefKind);
// Key codes: 0 none, 1-7 sharps, 11-17 flats, 20 and above the user key signature
// KeyCode - 20 of Tones (none when Tones is nil or has no such entry). The staff's
// first line is at Offset + (height - 24) / 2.
void DrawKeySignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int Offset, bool Minor, int KeyCode,
                           const TCvTones* Tones);
// TimeSignature: numerator in the high byte, denominator in the low byte.
// SymbolKind 1 shows the common-time sign, 2 the cut-time sign where they apply.
void DrawTimeSignatureGlyph(TCanvas& Canvas, const TRect& R, bool Grey, int SymbolKind, int TimeSignature);

// The tuplet face: Count in bold Arial between two bracket hooks, in Ink.
void DrawTupletGlyph(TCanvas& Canvas, const TRect& R, TColor Ink, int Count);
// The tremolo face: Strokes slanted strokes, centred in R, in Ink.
void DrawTremoloGlyph(TCanvas& Canvas, const TRect& R, TColor Ink, int Strokes);

// The drawing elements of a user symbol (texts, pictures, lines, rectangles,
// ellipses, arcs, pies, chords) in list order, at Scale percent; a picture
// keeps its stored rectangle.
void DrawUserSymbol(TCanvas& Canvas, const TCvSymbolDescription& Symbol, bool Grey, int Scale);

// The 24 x 24 pictures of the style buttons, in list order: the beaming
// styles no beams, one group, by the time signature and in n groups, then the
// alignment styles evenly, proportionally and by position.
void AddStyleButtonImages(TCustomImageList& List);
// A style button: picture Image of the list at the rectangle's top-left, the
// number Number (none when negative) in bold Arial 9 at (left + 2, top + 5),
// and a cross when the style is off. Raised: a clGray silhouette pass at
// (+1, +1) first, then the normal pass at (-1, -1). The normal pass draws
// the picture disabled unless Enabled.
void DrawStyleButton(TCanvas& Canvas, const TCustomImageList& Images, int Image, int Number, bool Raised, bool Enabled,
                     bool StyleEnabled, const TRect& R);

// The duration button's glyph (a character of the symbols font) and its
// offset in the button for a duration in ticks.
struct TDurationGlyph {
    int Byte, X, Y;
};
TDurationGlyph DurationGlyph(int Ticks);

// Appends the 16 x 16 pictures 23-34 of the program's image list, in order:
// section, part, staff; the headers instrument, channel, mute, volume and
// pan; three empty ones (31-33, named by no tree); voice.
void AddTreeImages(TCustomImageList& List);
// One of them by its index in the program's image list (23-34).
QImage TreePicture(int Index);

// The name of a built-in key code (0-7, 11-17) for the major or the minor
// reading; empty for other codes.
std::string KeyName(int KeyCode, bool Minor);

// Paints a button face through Face(rectangle, grey): once in black, or raised
// (grey one pixel right and down, then black one pixel left and up).
void DrawRaisedFace(bool Raised, const TRect& R, const std::function<void(const TRect&, bool Grey)>& Face);

// The main window's painters of the beaming (Beam) and alignment style
// buttons; without a main window the same pictures are drawn here.
void PaintStyleButton(TECCharButton* Button, TCanvas& Canvas, bool Beam, int Style, const TRect& R);

} // namespace ProgramModule
