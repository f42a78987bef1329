/*
 * Turns each state change and drawing call into a TCanvasCall appended to one list, which Log and
 * Find then read. State setters go to TCanvas first and are recorded afterwards, so their entry
 * holds the new state; MoveTo, LineTo and TextOut are recorded before the pen moves, so their
 * entry holds the old position. Shapes and paths are only recorded. Pixels are the exception:
 * SetPixel also stores the colour in a map, from which GetPixel answers.
 */
#include "platform/RecordingCanvas.h"
#include "platform/Bitmap.h"

#include <cstdio>

namespace {

// Pads to at least six digits, so 255 gives "$0000FF"; a value above 24 bits prints up to eight,
// which still fits the buffer.
std::string Hex(TColor c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(c));
    return buf;
}

const char* PenStyleName(TPenStyle s)
{
    // Indexed by the enum's value, so the order must follow TPenStyle, with psClear last.
    static const char* names[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"};
    return s <= psClear ? names[s] : "ps?";
}

const char* PenModeName(TPenMode m) { return m == pmXor ? "pmXor" : m == pmCopy ? "pmCopy" : "pm?"; }

const char* BrushStyleName(TBrushStyle s)
{
    // Indexed by value like the pen styles: a new TBrushStyle needs its name at the same place
    // here.
    static const char* names[] = {"bsSolid",     "bsClear",     "bsHorizontal", "bsVertical",
                                  "bsFDiagonal", "bsBDiagonal", "bsCross",      "bsDiagCross"};
    return s <= bsDiagCross ? names[s] : "bs?";
}

std::string FontStyleNames(TFontStyles s)
{
    static const struct {
        TFontStyles Flag;
        const char* Name;
    } flags[] = {
        {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};
    std::string r;
    // Names come in table order, joined by "+": bold with italic gives "[fsBold+fsItalic]", no
    // flag at all "[]".
    for (const auto& f : flags)
        if (s & f.Flag) r += (r.empty() ? "" : "+") + std::string(f.Name);
    return r.empty() ? "[]" : "[" + r + "]";
}

std::string Quoted(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        // Escapes quotes and backslashes, so that a quote inside the text cannot be taken for its
        // end.
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

} // namespace

std::string TCanvasCall::ToString() const
{
    std::string s = Name + "(";
    // The three state setters carry no Args; their text comes from the pen, brush or font copied
    // into the call when it was recorded.
    if (Name == "SetPen") {
        s += "color=" + Hex(Pen.Color) + " width=" + std::to_string(Pen.Width) + " style=" + PenStyleName(Pen.Style) +
            " mode=" + PenModeName(Pen.Mode);
    } else if (Name == "SetBrush") {
        s += "color=" + Hex(Brush.Color) + " style=" + BrushStyleName(Brush.Style);
    } else if (Name == "SetFont") {
        // The width is listed only when it is not 0, so fonts without one keep the shorter form.
        s += "name=" + Quoted(Font.Name) + " height=" + std::to_string(Font.Height) +
            " style=" + FontStyleNames(Font.Style) + " color=" + Hex(Font.Color) +
            " escapement=" + std::to_string(Font.Escapement) + " quality=" + std::to_string(Font.Quality) +
            " ppi=" + std::to_string(Font.PixelsPerInch) +
            (Font.Width ? " width=" + std::to_string(Font.Width) : std::string());
    } else {
        bool first = true;
        // Puts ", " before every part but the first, whichever of Args, Points and Text are
        // present.
        auto sep = [&] {
            if (!first) s += ", ";
            first = false;
        };
        for (int a : Args) {
            sep();
            s += std::to_string(a);
        }
        // Two points 0,0 and 10,5 print as "[0,0 10,5]"; an empty list prints nothing, so Polyline
        // without points reads "Polyline()".
        if (!Points.empty()) {
            sep();
            s += "[";
            for (size_t i = 0; i < Points.size(); ++i)
                s += (i ? " " : "") + std::to_string(Points[i].X) + "," + std::to_string(Points[i].Y);
            s += "]";
        }
        // TextOut shows even an empty text, as "", so that drawing nothing stays visible in the
        // log; other calls print their text unquoted.
        if (!Text.empty() || Name == "TextOut") {
            sep();
            s += Name == "TextOut" ? Quoted(Text) : Text;
        }
    }
    return s + ")";
}

TRecordingCanvas::TRecordingCanvas(TFontMetricsProvider* metrics, TSize deviceSize)
    : TCanvas(metrics),
      FDeviceSize(deviceSize)
{
}

// Copies the whole drawing state as it is at this moment, so whether a caller changes the state
// before or after Add decides what the entry shows. The reference returned lets the caller fill in
// Points or Text; it must be used at once, since the next Add may move the list's elements.
TCanvasCall& TRecordingCanvas::Add(const char* name, std::vector<int> args)
{
    TCanvasCall c;
    c.Name = name;
    c.Args = std::move(args);
    c.Pen = Pen();
    c.Brush = Brush();
    c.Font = Font();
    c.TextAlign = TextAlign();
    c.Antialias = Antialias();
    c.Offset = Offset();
    c.Clip = DeviceClip();
    c.PenPos = PenPos();
    FCalls.push_back(std::move(c));
    return FCalls.back();
}

std::string TRecordingCanvas::Log() const
{
    std::string s;
    for (const TCanvasCall& c : FCalls) s += c.ToString() + "\n";
    return s;
}

std::vector<std::string> TRecordingCanvas::Log(const std::string& name) const
{
    std::vector<std::string> r;
    for (const TCanvasCall& c : FCalls)
        if (c.Name == name) r.push_back(c.ToString());
    return r;
}

// The pointers lead into the list itself: they hold only until the next recorded call or Clear.
std::vector<const TCanvasCall*> TRecordingCanvas::Find(const std::string& name) const
{
    std::vector<const TCanvasCall*> r;
    for (const TCanvasCall& c : FCalls)
        if (c.Name == name) r.push_back(&c);
    return r;
}

void TRecordingCanvas::SetPen(const TPen& pen)
{
    // The base must take the pen before Add copies it; the other way round the entry would print
    // the previous pen.
    TCanvas::SetPen(pen);
    Add("SetPen");
}

void TRecordingCanvas::SetBrush(const TBrush& brush)
{
    TCanvas::SetBrush(brush);
    Add("SetBrush");
}

void TRecordingCanvas::SetFont(const TFont& font)
{
    TCanvas::SetFont(font);
    Add("SetFont");
}

TTextAlign TRecordingCanvas::SetTextAlign(TTextAlign align)
{
    TTextAlign old = TCanvas::SetTextAlign(align);
    // Records the alignment read back after the change, not the argument.
    Add("SetTextAlign", {static_cast<int>(TextAlign())});
    return old;
}

void TRecordingCanvas::SetAntialias(bool on)
{
    TCanvas::SetAntialias(on);
    Add("SetAntialias", {on ? 1 : 0});
}

TPoint TRecordingCanvas::SetViewportOrg(TPoint org)
{
    TPoint old = TCanvas::SetViewportOrg(org);
    // The argument is listed as passed, while the entry's Offset already reflects the new origin.
    Add("SetViewportOrg", {org.X, org.Y});
    return old;
}

TPoint TRecordingCanvas::SetWindowOrg(TPoint org)
{
    TPoint old = TCanvas::SetWindowOrg(org);
    Add("SetWindowOrg", {org.X, org.Y});
    return old;
}

void TRecordingCanvas::IntersectClipRect(const TRect& r)
{
    TCanvas::IntersectClipRect(r);
    // Args keep the rectangle asked for; the entry's Clip holds the clip that results from it.
    Add("IntersectClipRect", {r.Left, r.Top, r.Right, r.Bottom});
}

void TRecordingCanvas::SelectClipRect(const TRect& r)
{
    TCanvas::SelectClipRect(r);
    Add("SelectClipRect", {r.Left, r.Top, r.Right, r.Bottom});
}

void TRecordingCanvas::ResetClip()
{
    TCanvas::ResetClip();
    Add("ResetClip");
}

int TRecordingCanvas::SaveDC()
{
    int level = TCanvas::SaveDC();
    Add("SaveDC");
    return level;
}

bool TRecordingCanvas::RestoreDC(int level)
{
    bool ok = TCanvas::RestoreDC(level);
    // Listed whether or not the restore succeeded; the state copied is the one in force
    // afterwards.
    Add("RestoreDC", {level});
    return ok;
}

void TRecordingCanvas::MoveTo(int x, int y)
{
    // Recorded first, so that PenPos is where the pen stood; moving first would store the target
    // instead.
    Add("MoveTo", {x, y});
    TCanvas::MoveTo(x, y);
}

void TRecordingCanvas::LineTo(int x, int y)
{
    Add("LineTo", {x, y});
    // Only the pen position has to follow, so the base's MoveTo serves for a line as well.
    TCanvas::MoveTo(x, y);
}

void TRecordingCanvas::Polyline(const std::vector<TPoint>& points) { Add("Polyline").Points = points; }
void TRecordingCanvas::PolyBezier(const std::vector<TPoint>& points) { Add("PolyBezier").Points = points; }
void TRecordingCanvas::Polygon(const std::vector<TPoint>& points) { Add("Polygon").Points = points; }

void TRecordingCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Add("Rectangle", {left, top, right, bottom});
}

void TRecordingCanvas::FillRect(const TRect& r) { Add("FillRect", {r.Left, r.Top, r.Right, r.Bottom}); }

void TRecordingCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    Add("RoundRect", {left, top, right, bottom, cornerWidth, cornerHeight});
}

void TRecordingCanvas::Ellipse(int left, int top, int right, int bottom) { Add("Ellipse", {left, top, right, bottom}); }

void TRecordingCanvas::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    Add("Arc", {left, top, right, bottom, x3, y3, x4, y4});
}

void TRecordingCanvas::Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    Add("Pie", {left, top, right, bottom, x3, y3, x4, y4});
}

void TRecordingCanvas::Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    Add("Chord", {left, top, right, bottom, x3, y3, x4, y4});
}

void TRecordingCanvas::FillPath(const TCanvasPath& path) { Add("FillPath").Text = path.ToString(); }
void TRecordingCanvas::StrokePath(const TCanvasPath& path) { Add("StrokePath").Text = path.ToString(); }
void TRecordingCanvas::StrokeAndFillPath(const TCanvasPath& path) { Add("StrokeAndFillPath").Text = path.ToString(); }

void TRecordingCanvas::TextOut(int x, int y, const std::string& utf8)
{
    Add("TextOut", {x, y}).Text = utf8;
    // Leaves the pen at the end of the text: at x 10 with a measured width of 30 it moves to 40,
    // on the same y.
    TCanvas::MoveTo(x + TextWidth(utf8), y);
}

TColor TRecordingCanvas::GetPixel(int x, int y)
{
    // Pixels are keyed by device position, so a pixel written under one origin is found again
    // under another when both lead to the same device point.
    TPoint d = LPtoDP({x, y});
    auto it = FPixels.find({d.X, d.Y});
    return it == FPixels.end() ? clrInvalid : it->second;
}

void TRecordingCanvas::SetPixel(int x, int y, TColor color)
{
    Add("SetPixel", {x, y}).Text = Hex(color);
    // A pixel outside the clip is already listed by now but is not stored, so GetPixel does not
    // see it.
    if (!ClipBox().Contains({x, y})) return;
    TPoint d = LPtoDP({x, y});
    // Keeps the low 24 bits of the resolved colour, whereas the log shows the colour as it was
    // passed.
    FPixels[{d.X, d.Y}] = ColorToRGB(color) & 0xFFFFFF;
}

bool TRecordingCanvas::StretchDraw(const TRect& r, const uint8_t* data, size_t size)
{
    TPictureFormat format = DetectPictureFormat(data, size);
    // Only the format's name and the byte count are kept, not the picture's data.
    Add("StretchDraw", {r.Left, r.Top, r.Right, r.Bottom}).Text =
        std::string(PictureFormatName(format)) + " " + std::to_string(size) + " bytes";
    // Unknown data and the two metafile formats report false, though the call is listed all the
    // same.
    return format != TPictureFormat::Unknown && format != TPictureFormat::Wmf && format != TPictureFormat::Emf;
}

// Records the bitmap's position and size, not its pixels.
void TRecordingCanvas::Draw(int x, int y, const TBitmap& bitmap) { Add("Draw", {x, y, bitmap.Width, bitmap.Height}); }
