#pragma once

#include "platform/Colors.h"
#include "platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Pen, brush and font styles keep the GDI numbering as the VCL exposes it:
// stored files and palettes hold these codes.
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TPenMode : uint8_t { pmCopy = 4, pmXor = 14 };
enum TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

using TFontStyles = uint8_t; // a set of the flags below
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// Output quality of a logical font (GDI's values).
enum TFontQuality : uint8_t {
    fqDefault = 0,
    fqDraft = 1,
    fqProof = 2,
    fqNonAntialiased = 3,
    fqAntialiased = 4,
    fqClearType = 5,
    fqClearTypeNatural = 6,
};

// Text alignment flags of TextOut (GDI's SetTextAlign values): one horizontal
// and one vertical flag combined.
using TTextAlign = unsigned;
constexpr TTextAlign taLeft = 0;
constexpr TTextAlign taRight = 2;
constexpr TTextAlign taCenter = 6;
constexpr TTextAlign taTop = 0;
constexpr TTextAlign taBottom = 8;
constexpr TTextAlign taBaseline = 24;
constexpr TTextAlign taHorizontalMask = 6;
constexpr TTextAlign taVerticalMask = 24;

struct TPen {
    TColor Color = clBlack;
    int Width = 1; // 0 and 1 both draw one device pixel
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;

    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;

    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// A logical font. Height follows GDI: negative = character height (em) in
// pixels, positive = cell height; Size is derived through PixelsPerInch.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    int PixelsPerInch = 96;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    int Escapement = 0; // tenths of a degree, counter-clockwise
    TFontQuality Quality = fqDefault;
    // The average character width in pixels, the glyphs stretched or narrowed
    // to it; 0 keeps the face's own proportions.
    int Width = 0;

    int Size() const { return -MulDiv(Height, 72, PixelsPerInch); }
    void SetSize(int points) { Height = -MulDiv(points, PixelsPerInch, 72); }

    friend bool operator==(const TFont&, const TFont&) = default;
};

// GDI's TEXTMETRIC fields the painters use, in pixels.
struct TTextMetric {
    int Height = 0; // Ascent + Descent
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0;
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;

    friend bool operator==(const TTextMetric&, const TTextMetric&) = default;
};

// Where text measurements come from. A width is the sum of the characters'
// integer advances, as GDI measures.
class TFontMetricsProvider {
public:
    virtual ~TFontMetricsProvider() = default;
    virtual TTextMetric GetTextMetrics(const TFont& font) = 0;
    virtual int TextWidth(const TFont& font, const std::string& utf8) = 0;
};

// The face that stands in for a Windows face name (metric-compatible
// Liberation faces for the Windows core fonts); other names are unchanged.
std::string SubstituteFontFace(const std::string& face);

struct TPointF {
    double X = 0;
    double Y = 0;

    friend bool operator==(const TPointF&, const TPointF&) = default;
};

enum class TFillMode : uint8_t { Alternate, Winding };

// A figure of lines and cubic Béziers, filled or stroked in one piece.
class TCanvasPath {
public:
    enum TKind : uint8_t { pkMoveTo, pkLineTo, pkBezierTo, pkClose };
    struct TElement {
        TKind Kind;
        TPointF P1, P2, P3; // MoveTo/LineTo: P1; BezierTo: controls P1, P2, end P3

        friend bool operator==(const TElement&, const TElement&) = default;
    };

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void BezierTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void CloseFigure();
    void AddPolygon(const std::vector<TPoint>& points);

    TFillMode FillMode = TFillMode::Alternate;
    const std::vector<TElement>& Elements() const { return FElements; }
    bool IsEmpty() const { return FElements.empty(); }
    std::string ToString() const;

private:
    std::vector<TElement> FElements;
};

enum class TPictureFormat : uint8_t { Unknown, Bmp, Gif, Jpeg, Png, Ico, Wmf, Emf };

// The format of encoded picture bytes, from their signature.
TPictureFormat DetectPictureFormat(const uint8_t* data, size_t size);
const char* PictureFormatName(TPictureFormat format);
// The largest side of a picture's natural size, as of a bitmap the program makes.
constexpr int MaxPictureSide = 32767;
// The natural size in pixels of encoded picture bytes, read from their header
// (metafiles at 96 dpi), each side held to 0 .. MaxPictureSide whatever the
// header says; {0, 0} when the header cannot be read. The one reading of
// picture headers, for drawing and layout alike.
TSize PictureSize(const uint8_t* data, size_t size);

struct TBitmap;

constexpr TColor clrInvalid = -1; // GetPixel outside the device or on a device without pixels

// A drawing surface with the semantics of a GDI device context as the VCL
// canvas wraps it. Coordinates are logical; the device point is the logical
// point less the window origin plus the viewport origin. Clipping is kept in
// device coordinates, as GDI keeps it. SaveDC/RestoreDC save and restore all
// of the state below.
class TCanvas {
public:
    explicit TCanvas(TFontMetricsProvider* metrics = nullptr);
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Device size in canvas pixels, and the canvas's resolution.
    virtual TSize DeviceSize() const = 0;
    virtual int PixelsPerInch() const { return 96; }

    // Drawing tools.
    const TPen& Pen() const { return FState.Pen; }
    const TBrush& Brush() const { return FState.Brush; }
    const TFont& Font() const { return FState.Font; }
    virtual void SetPen(const TPen& pen) { FState.Pen = pen; }
    virtual void SetBrush(const TBrush& brush) { FState.Brush = brush; }
    virtual void SetFont(const TFont& font) { FState.Font = font; }
    void SetPenColor(TColor color);
    void SetPenWidth(int width);
    void SetPenStyle(TPenStyle style);
    void SetPenMode(TPenMode mode);
    void SetBrushColor(TColor color);
    void SetBrushStyle(TBrushStyle style);
    void SetFontName(const std::string& name);
    void SetFontSize(int points);
    void SetFontHeight(int height);
    void SetFontStyle(TFontStyles style);
    void SetFontColor(TColor color);
    void SetFontEscapement(int tenthsOfDegree);
    void SetFontQuality(TFontQuality quality);

    TTextAlign TextAlign() const { return FState.TextAlign; }
    virtual TTextAlign SetTextAlign(TTextAlign align); // returns the previous alignment
    bool Antialias() const { return FState.Antialias; }
    virtual void SetAntialias(bool on) { FState.Antialias = on; }

    // Origins (SetViewportOrgEx, SetWindowOrgEx); the setters return the previous origin.
    TPoint ViewportOrg() const { return FState.ViewportOrg; }
    TPoint WindowOrg() const { return FState.WindowOrg; }
    virtual TPoint SetViewportOrg(TPoint org);
    virtual TPoint SetWindowOrg(TPoint org);
    TPoint LPtoDP(TPoint p) const;
    TPoint DPtoLP(TPoint p) const;

    // Clipping. The clip box is in logical coordinates; without a clip it is the device.
    virtual void IntersectClipRect(const TRect& r);
    virtual void SelectClipRect(const TRect& r); // replaces the clip, r logical
    virtual void ResetClip();
    bool HasClip() const { return FState.Clip.has_value(); }
    std::optional<TRect> DeviceClip() const { return FState.Clip; }
    TRect ClipBox() const;

    // State stack: SaveDC returns the new level (1 for the first save); RestoreDC
    // takes a level or, when negative, a count back from the top.
    virtual int SaveDC();
    virtual bool RestoreDC(int level);
    int SaveLevel() const { return static_cast<int>(FSaved.size()); }

    // Lines. A one-pixel pen without smoothing lights, on each step along the
    // longer axis, the pixel whose centre lies nearest the line. LineTo leaves
    // out the end point and moves the pen there.
    TPoint PenPos() const { return FState.PenPos; }
    virtual void MoveTo(int x, int y) { FState.PenPos = {x, y}; }
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const std::vector<TPoint>& points) = 0;
    virtual void PolyBezier(const std::vector<TPoint>& points) = 0; // 1 + 3n points; the last left out

    // Filled shapes: outlined with the pen, filled with the brush; rectangles and
    // bounding boxes half-open.
    virtual void Polygon(const std::vector<TPoint>& points) = 0; // alternate fill
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    virtual void FillRect(const TRect& r) = 0; // brush only
    virtual void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // Elliptic arc of the box, counter-clockwise from the radial through (x3, y3) to
    // the radial through (x4, y4), its end point left out; equal radials give the
    // whole ellipse. Without smoothing, curves are symmetric about their box's centre.
    virtual void Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) = 0;
    virtual void Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) = 0;
    virtual void Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4) = 0;
    virtual void FillPath(const TCanvasPath& path) = 0;
    virtual void StrokePath(const TCanvasPath& path) = 0;
    virtual void StrokeAndFillPath(const TCanvasPath& path) = 0;

    // Text at a reference point placed by TextAlign (top-left by default), turned
    // by the font's escapement; the background is opaque in the brush colour when
    // the brush is solid, transparent otherwise. The pen then moves to
    // (x + TextWidth(utf8), y), whatever the alignment and escapement.
    virtual void TextOut(int x, int y, const std::string& utf8) = 0;
    int TextWidth(const std::string& utf8);
    int TextHeight(const std::string& utf8);
    TSize TextExtent(const std::string& utf8);
    // Text measured in a font of a name, size (points) and style; the canvas
    // keeps that font, with the other properties of the one it had.
    int TextWidthIn(const std::string& fontName, int points, TFontStyles style, const std::string& utf8);
    int TextHeightIn(const std::string& fontName, int points, TFontStyles style, const std::string& utf8);
    TTextMetric GetTextMetrics();
    TFontMetricsProvider* Metrics() const { return FMetrics; }

    // Single pixels; GetPixel gives clrInvalid where there is no pixel to read.
    virtual TColor GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;

    // Encoded picture bytes (BMP, GIF, JPEG, PNG, ICO) stretched into r; metafiles
    // and undecodable bytes are drawn as a framed placeholder. Returns whether the
    // picture itself was drawn.
    virtual bool StretchDraw(const TRect& r, const uint8_t* data, size_t size) = 0;
    bool StretchDraw(const TRect& r, const std::vector<uint8_t>& picture)
    {
        return StretchDraw(r, picture.data(), picture.size());
    }
    // Copies the pixels of a bitmap unscaled with its top-left at (x, y), as
    // a BitBlt of an off-screen bitmap does; the clip applies.
    virtual void Draw(int x, int y, const TBitmap& bitmap);

protected:
    struct TState {
        TPen Pen;
        TBrush Brush;
        TFont Font;
        TTextAlign TextAlign = taLeft | taTop;
        bool Antialias = false;
        TPoint ViewportOrg;
        TPoint WindowOrg;
        TPoint PenPos;
        std::optional<TRect> Clip; // device coordinates

        friend bool operator==(const TState&, const TState&) = default;
    };

    const TState& State() const { return FState; }
    TState& MutableState() { return FState; }
    void SetMetrics(TFontMetricsProvider* metrics) { FMetrics = metrics; }
    // Logical to device offset.
    TPoint Offset() const;

private:
    void UseFont(const std::string& fontName, int points, TFontStyles style);

    TFontMetricsProvider* FMetrics;
    TState FState;
    std::vector<TState> FSaved;
};
