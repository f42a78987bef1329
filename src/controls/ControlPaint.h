#pragma once

#include "platform/Canvas.h"

#include "controls/QtColor.h"

#include <QImage>

// Painting shared by the library's controls: the fixed colours of the flat
// look, edges and frames, the theme parts drawn by the application's widget
// style, and pictures on a canvas. Theme parts and pictures are drawn only on
// canvases that paint (TQtCanvas); a recording canvas lists the rest.

constexpr TColor clFlatHot = RGB(181, 190, 214);
constexpr TColor clFlatPressed = RGB(132, 146, 181);
constexpr TColor clFlatFrame = RGB(67, 103, 197);
constexpr TColor clMenuSeparator = RGB(184, 178, 170);

// Whether the desktop's visual styles are in use: any widget style but the
// classic one ("Windows").
bool ThemesEnabled();

enum class TThemeState { Normal, Hot, Pressed, Disabled };
enum class TArrowDirection { Left, Up, Right, Down };

// The styled push button over r.
void DrawThemedButton(TCanvas& canvas, const TRect& r, TThemeState state);
// The classic push-button frame over r, its inside filled with the button face;
// returns the inside.
TRect DrawClassicButton(TCanvas& canvas, const TRect& r, bool pushed);
// The styled scroll-bar arrow button over r.
void DrawThemedScrollArrow(TCanvas& canvas, const TRect& r, TArrowDirection direction, TThemeState state);
// The classic scroll-arrow frame control over r: raised, or flat and pushed in.
void DrawClassicScrollArrow(TCanvas& canvas, const TRect& r, TArrowDirection direction, bool pushed);

// DrawEdge's border kinds and flags.
constexpr unsigned BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8;
constexpr unsigned BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15, BF_MIDDLE = 0x800,
                   BF_ADJUST = 0x2000;
// Draws the edges of r as Windows' DrawEdge does; with BF_ADJUST r becomes the inside.
void DrawEdge(TCanvas& canvas, TRect& r, unsigned edge, unsigned flags);
// Width nested one-pixel frames, top and left in topColor, bottom and right in
// bottomColor; r becomes the inside.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width);

// Before, then Key underlined, then After, from (x, y) on, in the canvas font.
void TextOutUnderlined(TCanvas& canvas, int x, int y, const std::string& before, const std::string& key,
                       const std::string& after);

// Whether any of r (logical) lies within the canvas's clip.
bool RectVisible(const TCanvas& canvas, const TRect& r);

// The picture at (x, y) of the canvas, clipped as the canvas clips.
void DrawImage(TCanvas& canvas, int x, int y, const QImage& image);
// The picture with every pixel of its lower-left pixel's colour made transparent.
QImage TransparentBitmap(const QImage& image);
// The shape of the picture's opaque pixels in one colour, the rest transparent.
QImage Silhouette(const QImage& image, TColor color);
// The disabled look of a picture: its shape in the highlight colour one pixel
// right and down, and in the shadow colour in place.
QImage EmbossedImage(const QImage& image);
// r filled with the 8 x 8 pattern of alternating pixels: foreground where x
// and y (from the canvas origin) are both even or both odd.
void FillCheckerboard(TCanvas& canvas, const TRect& r, TColor background, TColor foreground);

class QFont;
// A font of the controls as Qt names it, and back; a font from Qt takes the
// window text colour, as a new font has it.
TFont FontFromQFont(const QFont& font);
QFont QFontFromFont(const TFont& font);
