#pragma once

// An engraving check over drawn pages: every page is painted at 200 % on a
// canvas that keeps the ink box of each drawing call and the placed element
// it belongs to; the counts then say where a musician would object: systems
// whose ink meets, marks and texts on note heads or staff lines or on each
// other, slur and tie
// ends away from their notes or past their last note, slurs from one system
// to the next, hairpins through dynamics, beams or stems, chord symbols on
// each other or on measure numbers, chord symbols above a staff off the line
// the others of the system stand on, rehearsal marks on measure numbers,
// systems short of the right margin, systems whose ink reaches into the
// bottom margin, pages left thin while the next system would fit, the two
// heads of a second in a chord drawn in one column, measure numbers on the
// notes or signatures under them, tuplets away from their notes, and note
// heads and chord symbols drawn.

#include "platform/qt/QtCanvas.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Engraving {

// One drawing call's ink, in device pixels, and the element drawn (nil for
// staff lines and barlines).
struct TInk {
    const TCvCalcItem* Element = nullptr;
    int Pass = 0; // 0: the first pass (stems, beams, ledger lines), 1: the second
    TRect Box;
    bool Horizontal = false;     // a line along x without an element: a staff line
    std::vector<TPointF> Ends;   // a curve's two ends
    std::vector<TPoint> Outline; // a curve's or a filled path's outline, sampled
    int Baseline = INT_MIN;      // a text's baseline y
};

inline TRect Grow(const TRect& R, int D) { return {R.Left - D, R.Top - D, R.Right + D, R.Bottom + D}; }
inline bool Meets(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
inline bool Empty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// The Qt canvas that also keeps where each call puts ink.
class TInkCanvas : public TQtCanvas {
public:
    explicit TInkCanvas(QImage* Image) : TQtCanvas(Image) {}

    std::vector<TInk> Inks;
    const TCvCalcItem* Current = nullptr;
    int Pass = 0;
    TColor Paper = clWhite;

    void LineTo(int x, int y) override
    {
        const TPoint a = LPtoDP(PenPos()), b = LPtoDP({x, y});
        if (Pen().Style != psClear) {
            const int w = std::max(Pen().Width, 1);
            TInk& ink = Add(Grow(Bounds({a, b}), (w + 1) / 2));
            ink.Horizontal = !Current && a.Y == b.Y;
            ink.Ends = {{double(a.X), double(a.Y)}, {double(b.X), double(b.Y)}};
        }
        TQtCanvas::LineTo(x, y);
    }
    void Polyline(const std::vector<TPoint>& P) override
    {
        Stroke(Device(P), false);
        TQtCanvas::Polyline(P);
    }
    void PolyBezier(const std::vector<TPoint>& P) override
    {
        std::vector<TPointF> f;
        for (const TPoint& p : Device(P)) f.push_back({double(p.X), double(p.Y)});
        Curve(f);
        TQtCanvas::PolyBezier(P);
    }
    void Polygon(const std::vector<TPoint>& P) override
    {
        Shape(Bounds(Device(P)));
        TQtCanvas::Polygon(P);
    }
    void Rectangle(int l, int t, int r, int b) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::Rectangle(l, t, r, b);
    }
    void FillRect(const TRect& R) override
    {
        if (Brush().Style != bsClear && Brush().Color != Paper) Add(Device(R));
        TQtCanvas::FillRect(R);
    }
    void RoundRect(int l, int t, int r, int b, int cw, int ch) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::RoundRect(l, t, r, b, cw, ch);
    }
    void Ellipse(int l, int t, int r, int b) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::Ellipse(l, t, r, b);
    }
    void Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::Arc(l, t, r, b, x3, y3, x4, y4);
    }
    void Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::Pie(l, t, r, b, x3, y3, x4, y4);
    }
    void Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) override
    {
        Shape(Device({l, t, r, b}));
        TQtCanvas::Chord(l, t, r, b, x3, y3, x4, y4);
    }
    void FillPath(const TCanvasPath& Path) override
    {
        PathInk(Path);
        TQtCanvas::FillPath(Path);
    }
    void StrokePath(const TCanvasPath& Path) override
    {
        PathInk(Path);
        TQtCanvas::StrokePath(Path);
    }
    void StrokeAndFillPath(const TCanvasPath& Path) override
    {
        PathInk(Path);
        TQtCanvas::StrokeAndFillPath(Path);
    }
    void TextOut(int x, int y, const std::string& Utf8) override
    {
        const TRect r = TextInk(Utf8);
        if (!Empty(r)) {
            const TPoint o = LPtoDP({x, y});
            const TTextAlign align = TextAlign() & taVerticalMask;
            const TTextMetric m = GetTextMetrics();
            Add({o.X + r.Left, o.Y + r.Top, o.X + r.Right, o.Y + r.Bottom}).Baseline = align == taBaseline ? o.Y
                : align == taBottom ? o.Y - m.Descent
                                    : o.Y + m.Ascent;
        }
        TQtCanvas::TextOut(x, y, Utf8);
    }

private:
    static TRect Bounds(const std::vector<TPoint>& P)
    {
        TRect r{P[0].X, P[0].Y, P[0].X, P[0].Y};
        for (const TPoint& p : P) {
            r.Left = std::min(r.Left, p.X), r.Right = std::max(r.Right, p.X);
            r.Top = std::min(r.Top, p.Y), r.Bottom = std::max(r.Bottom, p.Y);
        }
        return r;
    }
    std::vector<TPoint> Device(const std::vector<TPoint>& P) const
    {
        std::vector<TPoint> d;
        for (const TPoint& p : P) d.push_back(LPtoDP(p));
        return d;
    }
    TRect Device(const TRect& R) const
    {
        const TPoint a = LPtoDP({R.Left, R.Top}), b = LPtoDP({R.Right, R.Bottom});
        return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    TInk& Add(const TRect& R)
    {
        Inks.push_back({Current, Pass, R, false, {}});
        if (Empty(Inks.back().Box)) Inks.back().Box = {R.Left, R.Top, R.Left + 1, R.Top + 1};
        return Inks.back();
    }
    void Shape(const TRect& R)
    {
        const bool stroke = Pen().Style != psClear, fill = Brush().Style != bsClear && Brush().Color != Paper;
        if (stroke || fill) Add(Grow(R, stroke ? (Pen().Width + 1) / 2 : 0));
    }
    // A polyline's ink is its segments' (a bracket's corner box would take in
    // what stands under it).
    void Stroke(const std::vector<TPoint>& P, bool)
    {
        if (P.empty() || Pen().Style == psClear) return;
        const int w = (std::max(Pen().Width, 1) + 1) / 2;
        for (size_t k = 0; k + 1 < P.size() || k == 0; ++k) {
            const TPoint& a = P[k];
            const TPoint& b = P[std::min(k + 1, P.size() - 1)];
            TInk& ink = Add(Grow(Bounds({a, b}), w));
            ink.Ends = {{double(a.X), double(a.Y)}, {double(b.X), double(b.Y)}};
        }
    }
    // Cubic pieces sampled, so that the box is the curve's, not its control points'.
    void Curve(const std::vector<TPointF>& F)
    {
        if (F.size() < 4) return;
        std::vector<TPoint> pts;
        for (size_t k = 0; k + 3 < F.size(); k += 3)
            for (int s = 0; s <= 16; ++s) {
                const double t = s / 16.0, u = 1 - t;
                const double x = u * u * u * F[k].X + 3 * u * u * t * F[k + 1].X + 3 * u * t * t * F[k + 2].X +
                    t * t * t * F[k + 3].X;
                const double y = u * u * u * F[k].Y + 3 * u * u * t * F[k + 1].Y + 3 * u * t * t * F[k + 2].Y +
                    t * t * t * F[k + 3].Y;
                pts.push_back({int(std::lround(x)), int(std::lround(y))});
            }
        TInk& ink = Add(Grow(Bounds(pts), (std::max(Pen().Width, 1) + 1) / 2));
        ink.Ends = {F.front(), F[3 * ((F.size() - 1) / 3)]};
        ink.Outline = std::move(pts);
    }
    void PathInk(const TCanvasPath& Path)
    {
        // The first figure's first curve gives the ends (a slur's crescent
        // starts with its lower or upper edge); the box takes every piece.
        std::vector<TPoint> pts;
        TPointF last{}, first{}, firstEnd{};
        bool haveCurve = false;
        const TPoint o = LPtoDP({0, 0});
        for (const auto& e : Path.Elements()) {
            if (e.Kind == TCanvasPath::pkMoveTo || e.Kind == TCanvasPath::pkLineTo) {
                if (e.Kind == TCanvasPath::pkMoveTo && pts.empty()) first = e.P1;
                pts.push_back({int(std::lround(e.P1.X)) + o.X, int(std::lround(e.P1.Y)) + o.Y});
                last = e.P1;
            } else if (e.Kind == TCanvasPath::pkBezierTo) {
                for (int s = 1; s <= 16; ++s) {
                    const double t = s / 16.0, u = 1 - t;
                    const double x =
                        u * u * u * last.X + 3 * u * u * t * e.P1.X + 3 * u * t * t * e.P2.X + t * t * t * e.P3.X;
                    const double y =
                        u * u * u * last.Y + 3 * u * u * t * e.P1.Y + 3 * u * t * t * e.P2.Y + t * t * t * e.P3.Y;
                    pts.push_back({int(std::lround(x)) + o.X, int(std::lround(y)) + o.Y});
                }
                if (!haveCurve) firstEnd = e.P3, haveCurve = true;
                last = e.P3;
            }
        }
        if (pts.empty()) return;
        TInk& ink = Add(Grow(Bounds(pts), Pen().Style != psClear ? (Pen().Width + 1) / 2 : 0));
        if (haveCurve) ink.Ends = {{first.X + o.X, first.Y + o.Y}, {firstEnd.X + o.X, firstEnd.Y + o.Y}};
        ink.Outline = std::move(pts);
    }
    // The ink box of a text drawn at (0, 0) in the present font and alignment,
    // found by drawing it once on a scratch image; kept for every page and score
    // of the process, since a check meets the same texts (a brace's glyph at each
    // system height, dynamics, fingerings) again and again.
    TRect TextInk(const std::string& Utf8)
    {
        using TKey = std::tuple<std::string, int, int, int, int, std::string>;
        static std::map<TKey, TRect> cache;
        const TFont& f = Font();
        const TKey key{f.Name, f.Height, int(f.Style), f.Escapement, int(TextAlign()), Utf8};
        const auto found = cache.find(key);
        if (found != cache.end()) return found->second;
        // Drawn on a scratch image with room for the text on either side of
        // the point in every alignment and for a glyph reaching past its box;
        // ink that reaches the edge is measured again on a square with room
        // for a turned text in any direction.
        const int h = std::abs(f.Height) + 8, w = TextWidth(Utf8);
        auto measure = [&](int Across, int Down, bool& AtEdge) {
            QImage scratch(Across, Down, QImage::Format_RGB32);
            scratch.fill(Qt::white);
            {
                TQtCanvas c(&scratch);
                TFont black = f;
                black.Color = clBlack;
                c.SetFont(black);
                c.SetTextAlign(TextAlign());
                c.SetBrushStyle(bsClear);
                c.TextOut(Across / 2, Down / 2, Utf8);
            }
            TRect ink{Across, Down, 0, 0};
            for (int yy = 0; yy < Down; ++yy) {
                const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(yy));
                for (int xx = 0; xx < Across; ++xx)
                    if (line[xx] != 0xffffffffu && qGray(line[xx]) < 160) {
                        ink.Left = std::min(ink.Left, xx), ink.Right = std::max(ink.Right, xx + 1);
                        ink.Top = std::min(ink.Top, yy), ink.Bottom = std::max(ink.Bottom, yy + 1);
                    }
            }
            if (ink.Right <= ink.Left) return TRect{};
            AtEdge = ink.Left == 0 || ink.Top == 0 || ink.Right == Across || ink.Bottom == Down;
            return TRect{ink.Left - Across / 2, ink.Top - Down / 2, ink.Right - Across / 2, ink.Bottom - Down / 2};
        };
        bool atEdge = f.Escapement != 0;
        TRect r = atEdge ? TRect{} : measure(2 * (w + h) + 16, 4 * h + 16, atEdge);
        if (atEdge) {
            const int side = 2 * (w + 3 * h) + 16;
            r = measure(side, side, atEdge);
        }
        return cache[key] = r;
    }
};

// Kinds that are marks and texts here: they must keep off note heads and
// staff lines. Lines drawn across the staff on purpose (arpeggios, strum
// arrows, tremolo strokes, chord brackets) and what belongs to the notes
// (dots, accidentals, note-side lines) are not among them.
inline bool IsMarkOrText(int Kind)
{
    static const std::set<int> kinds{
        ikTempo,          ikSwing,      ikMeasureNumber, ikRehearsal, ikChordSymbol, ikLyric,       ikInscription,
        ikInstrumentName, ikChordFrame, ikTuplet,        ikDynamic,   ikCornerHook,  ikTrill,       ikTurn,
        ikMordent,        ikFermata,    ikAccent,        ikBracket,   ikVibrato,     ikPedal,       ikFingering,
        ikStringNumber,   ikTechnique,  ikBreath,        ikMuting,    ikOpenHat,     ikHalfOpenHat, ikBow,
        ikStaccato,       ikTenuto,     ikSegno,         ikCoda,      ikDaCapo,      ikDalSegno,    ikUserSymbol,
        ikOctaveLine,     ikBarre,      ikVolta,         ikHarmonic,  ikText,        ikPageMark};
    return kinds.count(Kind) != 0;
}

// The counts of one score.
struct TCounts {
    int Systems = 0, SystemOverlaps = 0;
    int Marks = 0, MarksOnNotes = 0, MarksOnMarks = 0;
    // Texts of the staves (words, tempo marks) whose ink meets a slur's or tie's curve.
    int TextsOnSlurs = 0;
    int SlurEnds = 0, SlurEndsAway = 0, SlurEndsPast = 0, SlursAcross = 0;
    int Slurs = 0, SlursOnNotes = 0, SlursOnHeads = 0;
    int GraceOnMain = 0, NotesOnSigns = 0;
    int OpenSystems = 0, ShortSystems = 0;
    int Hairpins = 0, HairpinsOnDynamics = 0, HairpinsOnBeams = 0;
    int ChordsOnChords = 0, ChordsOnNumbers = 0, ChordsOffLine = 0, RehearsalsOnNumbers = 0;
    int Pages = 0, ThinPages = 0, SystemsPastMargin = 0;
    // Pages but the last whose ink takes less than a third of their
    // printable height; pages of one system but the last where the file's
    // own page of that system holds more; pages past the file's own count
    // (where the file breaks its pages).
    int NearEmptyPages = 0, LoneSystemPages = 0, PagesPastFile = 0;
    // Ink past the page's edges; page texts (titles, credits) on a system's
    // ink or staff lines; systems of one measure that the piece's own breaks
    // give to the system before (the file's system cut short).
    int PastPage = 0, TextsOnSystems = 0, LoneMeasures = 0;
    // Glyphs of a clef, key or time signature or a begin-repeat barline on
    // another of them; rests on note heads: those the layout places, and
    // those standing where the file puts them (display step and octave).
    int SignsOnSigns = 0, RestsOnHeads = 0, FileRestsOnHeads = 0;
    // Clef changes within a measure whose ink meets a head, a grace note, a
    // stem, a beam, an accidental or a dynamic.
    int ClefsOnNotes = 0;
    // Lyrics, words, tempo marks and texts of the staves whose ink comes
    // within a quarter space of a stem, a beam or a ledger line.
    int TextsOnStems = 0;
    // Stems of beams on one staff longer than five line spaces, of every such stem.
    int LongStems = 0, BeamedStems = 0;
    // Seconds in the chords of a voice (two heads a step apart on one staff),
    // and those whose heads are drawn in one column, one over the other.
    int Seconds = 0, SecondsInOneColumn = 0;
    // Beams whose stems stand on two staves, and those of them that do not
    // join their stems in one beam.
    int CrossStaffBeams = 0, CrossStaffBeamsBroken = 0;
    std::vector<int> PageFill; // each page's ink height, per cent of its printable height
    int Heads = 0, HeadsDrawn = 0;
    int ChordSymbols = 0, ChordSymbolsDrawn = 0;
    std::vector<std::string> Notes; // what was found, for the report
    // Measure numbers drawn, and those whose ink meets the ink of a note at
    // their place (head, stem, ledger line, accidental, beam) or of a key or
    // time signature.
    int Numbers = 0, NumbersOnNotes = 0;
    // Tuplets drawn (bracket or number), and those whose ink stands more
    // than three line spaces from the nearest ink (head, stem) of their notes.
    int Tuplets = 0, TupletsAway = 0;
    // Tuplets drawn again: a voice placed in two staves shows one tuplet's
    // bracket or number on each.
    int TupletsTwice = 0;

    TCounts& operator+=(const TCounts& O)
    {
        Systems += O.Systems, SystemOverlaps += O.SystemOverlaps, Marks += O.Marks, MarksOnNotes += O.MarksOnNotes;
        MarksOnMarks += O.MarksOnMarks, TextsOnSlurs += O.TextsOnSlurs;
        SlurEnds += O.SlurEnds, SlurEndsAway += O.SlurEndsAway, OpenSystems += O.OpenSystems;
        SlurEndsPast += O.SlurEndsPast, SlursAcross += O.SlursAcross;
        Slurs += O.Slurs, SlursOnNotes += O.SlursOnNotes, SlursOnHeads += O.SlursOnHeads;
        GraceOnMain += O.GraceOnMain, NotesOnSigns += O.NotesOnSigns;
        Hairpins += O.Hairpins, HairpinsOnDynamics += O.HairpinsOnDynamics, HairpinsOnBeams += O.HairpinsOnBeams;
        ChordsOnChords += O.ChordsOnChords, ChordsOnNumbers += O.ChordsOnNumbers, ChordsOffLine += O.ChordsOffLine;
        RehearsalsOnNumbers += O.RehearsalsOnNumbers, Pages += O.Pages, ThinPages += O.ThinPages;
        NearEmptyPages += O.NearEmptyPages, LoneSystemPages += O.LoneSystemPages, PagesPastFile += O.PagesPastFile;
        SystemsPastMargin += O.SystemsPastMargin;
        PastPage += O.PastPage, TextsOnSystems += O.TextsOnSystems, LoneMeasures += O.LoneMeasures;
        SignsOnSigns += O.SignsOnSigns, RestsOnHeads += O.RestsOnHeads, FileRestsOnHeads += O.FileRestsOnHeads;
        ClefsOnNotes += O.ClefsOnNotes, TextsOnStems += O.TextsOnStems;
        LongStems += O.LongStems, BeamedStems += O.BeamedStems;
        Seconds += O.Seconds, SecondsInOneColumn += O.SecondsInOneColumn;
        CrossStaffBeams += O.CrossStaffBeams, CrossStaffBeamsBroken += O.CrossStaffBeamsBroken;
        PageFill.insert(PageFill.end(), O.PageFill.begin(), O.PageFill.end());
        ShortSystems += O.ShortSystems, Heads += O.Heads, HeadsDrawn += O.HeadsDrawn;
        ChordSymbols += O.ChordSymbols, ChordSymbolsDrawn += O.ChordSymbolsDrawn;
        Numbers += O.Numbers, NumbersOnNotes += O.NumbersOnNotes;
        Tuplets += O.Tuplets, TupletsAway += O.TupletsAway;
        TupletsTwice += O.TupletsTwice;
        return *this;
    }
};

inline int KindOf(const TCvCalcItem* E) { return E && E->Item ? E->Item->Kind() : -1; }

// Whether the segment from A to B passes through R (clipped against it).
inline bool SegmentMeets(const TPoint& A, const TPoint& B, const TRect& R)
{
    double t0 = 0, t1 = 1;
    const double dx = B.X - A.X, dy = B.Y - A.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(A.X) - R.Left, double(R.Right) - A.X, double(A.Y) - R.Top, double(R.Bottom) - A.Y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] <= 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1) return false;
    }
    return true;
}

inline double Distance(const TPointF& P, const TRect& R)
{
    const double dx = std::max({double(R.Left) - P.X, 0.0, P.X - double(R.Right)});
    const double dy = std::max({double(R.Top) - P.Y, 0.0, P.Y - double(R.Bottom)});
    return std::hypot(dx, dy);
}

// Paints every page of the laid-out score at Zoom and counts; the first page
// goes to Picture (a path) when one is given, its ink to FirstPageInk.
inline TCounts Check(TCvScore& Score, const std::string& Picture = {}, int Zoom = 200,
                     std::vector<TInk>* FirstPageInk = nullptr)
{
    TCounts n;
    TCvWindow view;
    view.SetScore(&Score);
    view.SetZoom(Zoom);
    const int z = Zoom * view.FPixelsPerInch / 96;
    auto device = [&](int Eighths) { return static_cast<int>(static_cast<int64_t>(Eighths) * z / 100 / 8); };
    const TCvPage& sheet = *Score.Page();
    const double width = sheet.Tenths(TCvPage::diWidth) / (sheet.Book() ? 2 : 1);
    const int margin = device(TCvPageLayouter::ToEighths(width - sheet.Tenths(TCvPage::diRightMargin)));
    // The printable band of a page, and per page the ink's top and bottom,
    // the height of its first system's ink and whether a break of the file
    // or a piece's end closes it.
    const int printTop = device(TCvPageLayouter::ToEighths(sheet.Tenths(TCvPage::diTopMargin)));
    const int printBottom =
        device(TCvPageLayouter::ToEighths(sheet.Tenths(TCvPage::diHeight) - sheet.Tenths(TCvPage::diBottomMargin)));
    struct TPageInk {
        int Top = INT_MAX, Bottom = INT_MIN, FirstSystem = 0;
        bool Closed = false;
    };
    std::vector<TPageInk> pageInk;

    for (int p = 0; p < Score.PageCount; ++p) {
        const TRect size = view.GetPageSize();
        QImage image(size.Width(), size.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        TInkCanvas canvas(&image);
        canvas.Paper = sheet.Color();
        std::set<const TCvCalcItem*> seen;
        view.FPaintWatch = [&](const TCvCalcItem* E) {
            canvas.Current = E;
            canvas.Pass = E && !seen.insert(E).second ? 1 : 0;
        };
        view.PaintPage(p, canvas, z, z, 0, 0);
        view.FPaintWatch = nullptr;
        if (p == 0 && !Picture.empty()) image.save(QString::fromStdString(Picture));
        if (p == 0 && FirstPageInk) *FirstPageInk = canvas.Inks;
        // CV_ALL_PAGES set: every page, the later ones as <Picture>-p<n>.png.
        if (p > 0 && !Picture.empty() && std::getenv("CV_ALL_PAGES")) {
            std::string more = Picture;
            more.insert(more.size() - 4, "-p" + std::to_string(p + 1));
            image.save(QString::fromStdString(more));
        }

        const TCvLayoutPage& page = *Score.PageRecords()[p];
        // Each element's ink and its system; note heads.
        std::map<const TCvCalcItem*, std::vector<const TInk*>> byElement;
        std::vector<const TInk*> heads, stems, lines, beamed;
        for (const TInk& ink : canvas.Inks) {
            if (ink.Element)
                byElement[ink.Element].push_back(&ink);
            else if (ink.Horizontal)
                lines.push_back(&ink);
            if (KindOf(ink.Element) == ikNote && ink.Element->Role == prItem && ink.Pass == 1) heads.push_back(&ink);
            if (KindOf(ink.Element) == ikNote && ink.Element->Role == prStem) stems.push_back(&ink);
            // A beam draws the stems of its group; its lines join their tips.
            if (ink.Element && ink.Element->Role == prBeam) beamed.push_back(&ink);
        }
        auto systemOf = [](const TCvCalcItem* E) { return E->Layout ? E->Layout->System : nullptr; };
        const int space = std::max<int>(
            1, std::lround(sheet.Tenths(TCvPage::diLineSpace) * 96 / 254.0 * z / 100 * Score.Scale() / 100));

        // Note heads drawn on the page.
        for (const auto& [e, inks] : byElement)
            if (KindOf(e) == ikNote && e->Role == prItem)
                for (const TInk* ink : inks)
                    if (ink->Pass == 1 && Meets(ink->Box, {0, 0, image.width(), image.height()})) {
                        ++n.HeadsDrawn;
                        break;
                    }
        for (const auto& [e, inks] : byElement)
            if (KindOf(e) == ikChordSymbol && e->Role == prItem && !inks.empty()) ++n.ChordSymbolsDrawn;

        // Seconds in a chord: two heads of one voice, position and staff a
        // step apart, whose ink overlaps by more than a quarter of a head
        // across (the heads of a second stand on both sides of the stem).
        {
            struct THead {
                int Step;
                TRect Box;
            };
            std::map<std::tuple<const void*, const void*, int, int>, std::vector<THead>> chords;
            for (const auto& [e, inks] : byElement) {
                // A tablature staff shows frets on strings, not heads.
                if (KindOf(e) != ikNote || e->Role != prItem || !e->Row ||
                    (e->Row->Staff && e->Row->Staff->Tablature()))
                    continue;
                const TCvItemOwner* owner = e->Item->Owner();
                const TCvItem* group = owner ? owner->AsItem() : nullptr;
                if (group && group->Kind() == ikGraceGroup) continue;
                TRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
                for (const TInk* ink : inks)
                    if (ink->Pass == 1) {
                        box.Left = std::min(box.Left, ink->Box.Left), box.Right = std::max(box.Right, ink->Box.Right);
                        box.Top = std::min(box.Top, ink->Box.Top), box.Bottom = std::max(box.Bottom, ink->Box.Bottom);
                    }
                if (box.Right <= box.Left) continue;
                const int pitch = e->Item->GetU8(NoteBlock::Pitch);
                chords[{e->Layout, e->Row, e->Item->GetU8(NoteBlock::VoiceKey), e->Item->GetU16(NoteBlock::Position)}]
                    .push_back({(pitch >> 4) * 7 + (pitch & 0x0F), box});
            }
            for (const auto& [at, chord] : chords)
                for (size_t a = 0; a < chord.size(); ++a)
                    for (size_t b = a + 1; b < chord.size(); ++b) {
                        if (std::abs(chord[a].Step - chord[b].Step) != 1) continue;
                        ++n.Seconds;
                        const TRect &x = chord[a].Box, &y = chord[b].Box;
                        const int overlap = std::min(x.Right, y.Right) - std::max(x.Left, y.Left);
                        if (4 * overlap <= std::min(x.Right - x.Left, y.Right - y.Left)) continue;
                        ++n.SecondsInOneColumn;
                        const auto* layout = static_cast<const TCvMeasureLayout*>(std::get<0>(at));
                        n.Notes.push_back("page " + std::to_string(p + 1) + ": a second in one column in measure " +
                                          std::to_string(layout ? layout->Index + 1 : 0));
                    }
        }

        // Systems whose ink meets the next system's.
        const int systems = std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
        std::map<const TCvLayoutSystem*, std::vector<TRect>> systemInk;
        for (const auto& [e, inks] : byElement)
            if (const TCvLayoutSystem* s = systemOf(e))
                for (const TInk* ink : inks) {
                    // A curve's ink is along its outline, not the box under its arch.
                    if (ink->Outline.size() < 2) {
                        systemInk[s].push_back(Grow(ink->Box, -1));
                        continue;
                    }
                    for (size_t k = 0; k + 1 < ink->Outline.size(); ++k) {
                        const TPoint &a = ink->Outline[k], &b = ink->Outline[k + 1];
                        systemInk[s].push_back(
                            {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1});
                    }
                }
        // Staff lines, drawn without an element, are the ink of the system
        // whose shown rows they lie within.
        for (int k = 0; k < systems; ++k) {
            const TCvLayoutSystem& s = *page.Systems[k];
            for (int r = s.FirstRow; r <= s.LastRow && r < static_cast<int>(page.Rows.size()); ++r) {
                const TCvLayoutRow* row = page.Rows[r].get();
                if (!row || !(row->Flags & lrShown)) continue;
                const int last = device(row->LastLine) + row->PaintedOffset;
                const int top = device(row->TopLine);
                for (const TInk* line : lines) {
                    const int y = (line->Box.Top + line->Box.Bottom) / 2;
                    if (y >= top - 1 && y <= last + 1) systemInk[&s].push_back(Grow(line->Box, -1));
                }
            }
        }
        TPageInk fill;
        for (const TInk& ink : canvas.Inks) {
            fill.Top = std::min(fill.Top, ink.Box.Top);
            fill.Bottom = std::max(fill.Bottom, ink.Box.Bottom);
        }
        // An empty page that a break asks for is the file's.
        fill.Closed = systems == 0;
        if (systems > 0) {
            int top = INT_MAX, bottom = INT_MIN;
            for (const TRect& r : systemInk[page.Systems[0].get()])
                top = std::min(top, r.Top), bottom = std::max(bottom, r.Bottom);
            fill.FirstSystem = bottom > top ? bottom - top : 0;
            const TCvLayoutSystem& s = *page.Systems[systems - 1];
            const int last = s.FirstMeasure + s.MeasureCount - 1;
            const TCvColumn* column = s.Piece && last >= 0 ? s.Piece->GetColumn(last) : nullptr;
            fill.Closed = !s.Piece || last + 1 >= s.Piece->MeasureCount || (column && column->PageBreak() != 0);
        }
        pageInk.push_back(fill);
        for (int k = 0; k + 1 < systems; ++k) {
            const auto& a = systemInk[page.Systems[k].get()];
            const auto& b = systemInk[page.Systems[k + 1].get()];
            bool meet = false;
            for (const TRect& r : a)
                for (const TRect& q : b)
                    if (Meets(r, q)) meet = true;
            if (meet) {
                ++n.SystemOverlaps;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": systems " + std::to_string(k + 1) + " and " +
                                  std::to_string(k + 2) + " overlap");
            }
        }
        n.Systems += systems;
        // Ink past the page's edges.
        for (const TInk& ink : canvas.Inks)
            if (ink.Box.Left < 0 || ink.Box.Top < 0 || ink.Box.Right > image.width() ||
                ink.Box.Bottom > image.height()) {
                ++n.PastPage;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": ink past the page's edge, kind " +
                                  std::to_string(KindOf(ink.Element)));
            }
        // Page texts on a system's ink or on staff lines.
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikText || e->Layout) continue;
            bool hit = false;
            for (const TInk* ink : inks) {
                const TRect r = Grow(ink->Box, -1);
                for (const auto& [s, boxes] : systemInk)
                    for (const TRect& q : boxes)
                        if (Meets(r, q)) hit = true;
                for (const TInk* l : lines)
                    if (Meets(r, l->Box)) hit = true;
            }
            if (hit) {
                ++n.TextsOnSystems;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a page text on a system");
            }
        }
        // A system of one measure, the last of the file's system, cut from
        // the system of several measures before it.
        for (int k = 0; k < systems; ++k) {
            const TCvLayoutSystem& s = *page.Systems[k];
            const TCvPiece* piece = s.Piece;
            if (!piece || s.MeasureCount != 1 || s.FirstMeasure == 0) continue;
            auto breaks = [&](int M) {
                const TCvColumn* c = piece->GetColumn(M);
                return c && (c->StaffBreak() != 0 || c->PageBreak() != 0);
            };
            const TCvLayoutSystem* before = nullptr;
            if (k > 0) {
                before = page.Systems[k - 1].get();
            } else if (p > 0) {
                const TCvLayoutPage& last = *Score.PageRecords()[p - 1];
                if (last.SystemCount > 0) before = last.Systems[last.SystemCount - 1].get();
            }
            const bool ends = breaks(s.FirstMeasure) || s.FirstMeasure + 1 >= piece->ColumnCount();
            bool any = false;
            for (int m = 0; m < piece->ColumnCount() && !any; ++m) any = breaks(m);
            if (any && ends && before && before->Piece == piece && before->MeasureCount > 1 &&
                !breaks(s.FirstMeasure - 1)) {
                ++n.LoneMeasures;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": measure " + std::to_string(s.FirstMeasure + 1) +
                                  " alone, cut from the file's system");
            }
        }
        // Systems whose ink reaches into the bottom margin.
        for (const auto& [s, boxes] : systemInk)
            if (std::any_of(boxes.begin(), boxes.end(), [&](const TRect& r) { return r.Bottom > printBottom; })) {
                ++n.SystemsPastMargin;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a system's ink in the bottom margin");
            }

        // Marks and texts on note heads or staff lines.
        for (const auto& [e, inks] : byElement) {
            if (e->Role != prItem || !IsMarkOrText(KindOf(e))) continue;
            ++n.Marks;
            bool onHead = false, onLine = false;
            for (const TInk* ink : inks) {
                const TRect r = Grow(ink->Box, -1);
                for (const TInk* h : heads)
                    if (Meets(r, h->Box)) onHead = true;
                // A volta's hooks reach down towards its staff by design.
                const bool hook = KindOf(e) == ikVolta && ink->Ends.size() == 2 && ink->Ends[0].X == ink->Ends[1].X;
                for (const TInk* l : lines)
                    if (!hook && Meets(r, Grow(l->Box, 0))) onLine = true;
            }
            if (onHead || onLine) {
                ++n.MarksOnNotes;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": kind " + std::to_string(KindOf(e)) +
                                  " on notes or lines (" + (onHead ? "a head" : "a line") + ") in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Marks and texts on each other or on a key signature (a clef's ink
        // box is too coarse for its curl): an element counts once when its
        // ink meets the ink of another.
        std::vector<std::pair<const TCvCalcItem*, std::vector<TRect>>> marks;
        size_t markCount = 0;
        for (const bool signs : {false, true})
            for (const auto& [e, inks] : byElement) {
                const int kind = KindOf(e);
                if (e->Role != prItem || (signs ? kind != ikKeySignature : !IsMarkOrText(kind))) continue;
                std::vector<TRect> boxes;
                for (const TInk* ink : inks) boxes.push_back(Grow(ink->Box, -1));
                marks.emplace_back(e, std::move(boxes));
                if (!signs) ++markCount;
            }
        for (size_t a = 0; a < markCount; ++a) {
            const TCvCalcItem* other = nullptr;
            for (size_t b = 0; b < marks.size() && !other; ++b) {
                if (a == b) continue;
                for (const TRect& r : marks[a].second)
                    for (const TRect& q : marks[b].second)
                        if (Meets(r, q)) other = marks[b].first;
            }
            if (other) {
                ++n.MarksOnMarks;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": kind " + std::to_string(KindOf(marks[a].first)) +
                                  " on kind " + std::to_string(KindOf(other)));
            }
        }

        // Texts of the staves on a slur or tie: a text's ink box that one of
        // the pieces of the curve's outline passes through (the crescent's box
        // takes in what stands under its arch).
        for (const auto& [e, inks] : byElement) {
            const int kind = KindOf(e);
            if (e->Role != prItem || !e->Layout || (kind != ikInscription && kind != ikTempo && kind != ikText))
                continue;
            const TCvCalcItem* slur = nullptr;
            for (const auto& [o, oinks] : byElement) {
                if (KindOf(o) != ikSlur || slur) continue;
                for (const TInk* c : oinks)
                    for (const TInk* t : inks) {
                        const TRect r = Grow(t->Box, -1);
                        if (!Meets(r, c->Box)) continue;
                        if (c->Outline.size() < 2) {
                            slur = o;
                            continue;
                        }
                        for (size_t k = 0; k + 1 < c->Outline.size() && !slur; ++k)
                            if (SegmentMeets(c->Outline[k], c->Outline[k + 1], r)) slur = o;
                    }
            }
            if (slur) {
                ++n.TextsOnSlurs;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": kind " + std::to_string(kind) +
                                  " on a slur in measure " + std::to_string(e->Layout->Index + 1));
            }
        }

        // Hairpins through the dynamics they join or through beams and
        // stems; chord symbols on each other or on measure numbers, rehearsal
        // marks on measure numbers (each mark counted once).
        auto hairpin = [](const TCvCalcItem* E) {
            if (KindOf(E) != ikDynamic) return false;
            const int sub = E->Item->GetU8(MarkBlock::Value);
            return sub == 50 || sub == 51;
        };
        auto meetsAny = [&](const std::vector<const TInk*>& A, auto Pick) {
            for (const auto& [o, inks] : byElement) {
                if (o == A.front()->Element || !Pick(o)) continue;
                for (const TInk* a : A)
                    for (const TInk* q : inks)
                        if (Meets(Grow(a->Box, -1), Grow(q->Box, -1))) return true;
            }
            return false;
        };
        for (const auto& [e, inks] : byElement) {
            if (e->Role != prItem || inks.empty()) continue;
            const int kind = KindOf(e);
            std::string found;
            if (kind == ikDynamic && hairpin(e)) {
                ++n.Hairpins;
                if (meetsAny(inks, [&](const TCvCalcItem* O) {
                        return O->Role == prItem && KindOf(O) == ikDynamic && !hairpin(O);
                    })) {
                    ++n.HairpinsOnDynamics;
                    found = "hairpin through a dynamic";
                }
                if (meetsAny(inks, [](const TCvCalcItem* O) { return O->Role == prBeam || O->Role == prStem; })) {
                    ++n.HairpinsOnBeams;
                    found = "hairpin through a beam or stem";
                }
            } else if (kind == ikChordSymbol) {
                if (meetsAny(inks,
                             [](const TCvCalcItem* O) { return O->Role == prItem && KindOf(O) == ikChordSymbol; })) {
                    ++n.ChordsOnChords;
                    found = "chord symbol on a chord symbol";
                }
                if (meetsAny(inks, [](const TCvCalcItem* O) { return KindOf(O) == ikMeasureNumber; })) {
                    ++n.ChordsOnNumbers;
                    found = "chord symbol on a measure number";
                }
            } else if (kind == ikRehearsal) {
                if (meetsAny(inks, [](const TCvCalcItem* O) { return KindOf(O) == ikMeasureNumber; })) {
                    ++n.RehearsalsOnNumbers;
                    found = "rehearsal mark on a measure number";
                }
            }
            if (!found.empty())
                n.Notes.push_back("page " + std::to_string(p + 1) + ": " + found + " in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
        }

        // Chord symbols above a staff off the line of the others of their
        // staff and system: the baseline of the first text piece (the root)
        // against the one most of them share. Of symbols at one place the
        // lowest stands on the line, the others above it; a symbol that
        // would meet another symbol on the line (within the quarter space the
        // layout keeps between them) stands above it too.
        std::map<const TCvLayoutRow*, std::vector<std::pair<int, const TCvCalcItem*>>> chordLines;
        auto chordAt = [](const TCvCalcItem* E) {
            return std::make_tuple(E->Row, E->Layout, E->Item->GetU16(ChordBlock::Position));
        };
        auto chord = [](const TCvCalcItem* E) { return KindOf(E) == ikChordSymbol && E->Role == prItem; };
        for (const auto& [e, inks] : byElement) {
            if (!chord(e) || !e->Row) continue;
            if ((e->Box.Top + e->Box.Bottom) / 2 >= (e->Row->TopLine + e->Row->BottomLine) / 2) continue;
            bool over = false;
            for (const auto& [o, oinks] : byElement)
                over = over || (o != e && chord(o) && chordAt(o) == chordAt(e) && o->Box.Top > e->Box.Top);
            if (over) continue;
            for (const TInk* ink : inks)
                if (ink->Baseline != INT_MIN) {
                    chordLines[e->Row].push_back({ink->Baseline, e});
                    break;
                }
        }
        for (const auto& [row, lines] : chordLines) {
            std::map<int, int> shared;
            for (const auto& [y, e] : lines) ++shared[y];
            int line = lines.front().first;
            for (const auto& [y, count] : shared)
                if (count > shared[line]) line = y;
            for (const auto& [y, e] : lines) {
                if (std::abs(y - line) <= 1) continue;
                bool wouldMeet = false;
                for (const TInk* a : byElement.at(e)) {
                    const TRect down = {a->Box.Left, a->Box.Top + line - y, a->Box.Right, a->Box.Bottom + line - y};
                    for (const auto& [o, oinks] : byElement)
                        if (o != e && chord(o))
                            for (const TInk* q : oinks) wouldMeet = wouldMeet || Meets(Grow(down, space / 4), q->Box);
                }
                if (wouldMeet) continue;
                ++n.ChordsOffLine;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": chord symbol " +
                                  std::to_string((line - y) / double(space)).substr(0, 4) +
                                  " spaces off the line of its staff in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Slur and tie ends: near a head or a stem of their system (a slur
        // over stems ends at their tips, a beam drawing the tips of its group),
        // or at the system's edge where the curve goes on in the next system.
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikSlur || e->Role != prItem) continue;
            const TInk* curve = nullptr;
            for (const TInk* ink : inks)
                if (ink->Ends.size() == 2) {
                    curve = ink;
                    break;
                }
            if (!curve) continue;
            const TCvLayoutSystem* s = systemOf(e);
            // One curve reaching into another system: far from one end to the
            // other and an end beyond its system's heads and stems (a slur
            // between the staves of a system stays among them).
            double top = 1e9, bottom = -1e9;
            for (const auto* group : {&heads, &stems, &beamed})
                for (const TInk* t : *group)
                    if (systemOf(t->Element) == s)
                        top = std::min(top, double(t->Box.Top)), bottom = std::max(bottom, double(t->Box.Bottom));
            const bool outside = std::any_of(curve->Ends.begin(), curve->Ends.end(), [&](const TPointF& End) {
                return End.Y < top - 3 * space || End.Y > bottom + 3 * space;
            });
            if (std::abs(curve->Ends[0].Y - curve->Ends[1].Y) > 10 * space && outside) {
                ++n.SlursAcross;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": slur from one system to another");
            }
            for (int end = 0; end < 2; ++end) {
                const TPointF at = curve->Ends[end];
                bool beyond = false;
                double nearest = 1e9;
                for (const TInk* h : heads) {
                    if (systemOf(h->Element) != s) continue;
                    nearest = std::min(nearest, Distance(at, h->Box));
                    if (end == 0 ? h->Box.Right <= at.X + space : h->Box.Left >= at.X - space) beyond = true;
                }
                for (const auto* group : {&stems, &beamed})
                    for (const TInk* t : *group)
                        if (systemOf(t->Element) == s) nearest = std::min(nearest, Distance(at, t->Box));
                if (!beyond) continue; // the curve's end at the system's edge
                ++n.SlurEnds;
                // The right end past the last head before it, towards the barline.
                if (end == 1) {
                    int before = INT_MIN;
                    for (const TInk* h : heads)
                        if (systemOf(h->Element) == s && h->Box.Left <= at.X &&
                            std::abs((h->Box.Top + h->Box.Bottom) / 2 - at.Y) < 8 * space)
                            before = std::max(before, h->Box.Right);
                    if (before != INT_MIN && at.X - before > space / 2) {
                        ++n.SlurEndsPast;
                        n.Notes.push_back("page " + std::to_string(p + 1) + ": slur end " +
                                          std::to_string((at.X - before) / double(space)).substr(0, 4) +
                                          " spaces past its last note");
                    }
                }
                if (nearest > 1.5 * space) {
                    ++n.SlurEndsAway;
                    n.Notes.push_back("page " + std::to_string(p + 1) + ": slur end " +
                                      std::to_string(nearest / space).substr(0, 4) + " spaces from a note");
                }
            }
        }

        // Slurs through what stands under them: a head, a stem or an
        // accidental of a note of the slur's staff between its two end notes
        // that the curve's ink meets or passes on the far side (ties and grace
        // slurs run from head to head and are not counted).
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikSlur || e->Role != prItem || (e->Item->GetU8(LigaBlock::Flags) & lfTie)) continue;
            const TCvItemOwner* owner = e->Item->Owner();
            const TCvItem* start = owner ? owner->AsItem() : nullptr;
            const TCvItem* group = start && start->Owner() ? start->Owner()->AsItem() : nullptr;
            if (group && group->Kind() == ikGraceGroup) continue;
            ++n.Slurs;
            const bool below = (e->Item->GetU8(LigaBlock::Flags) & lfStemUp) != 0;
            // A note at either end of the slur: its head reaches over an end's x.
            const int reach = std::max(1, int(sheet.Tenths(TCvPage::diLineSpace) * 96 / 254.0 * 8 / 2));
            auto atEnd = [&](const TCvItem* Note) {
                const TCvCalcItem* head = Note ? Note->Placement() : nullptr;
                if (!head) return true;
                for (const int x : {e->Box2.Left, e->Box2.Right})
                    if (head->Box.Left - reach <= x && x <= head->Box.Right + reach) return true;
                return false;
            };
            bool hit = false, onHead = false;
            for (const auto& [o, oInks] : byElement) {
                if (o->Row != e->Row || systemOf(o) != systemOf(e)) continue;
                const TCvItem* note = nullptr;
                if (KindOf(o) == ikNote && (o->Role == prItem || o->Role == prStem))
                    note = o->Item;
                else if (KindOf(o) == ikAccidental && o->Role == prItem && o->Item->Owner())
                    note = o->Item->Owner()->AsItem();
                if (!note || note->Kind() != ikNote || atEnd(note)) continue;
                const TCvItemOwner* noteOwner = note->Owner();
                const TCvItem* noteGroup = noteOwner ? noteOwner->AsItem() : nullptr;
                if (noteGroup && noteGroup->Kind() == ikGraceGroup) continue;
                const bool head = KindOf(o) == ikNote && o->Role == prItem;
                for (const TInk* q : oInks) {
                    if (head && q->Pass != 1) continue;
                    // What stands between the ends lies inside the arch: the
                    // curve passing on its far side is as wrong as through it.
                    TRect inside = Grow(q->Box, -1);
                    (below ? inside.Top : inside.Bottom) = below ? INT_MIN / 2 : INT_MAX / 2;
                    for (const TInk* ink : inks)
                        for (size_t k = 0; k + 1 < ink->Outline.size(); ++k)
                            if (SegmentMeets(ink->Outline[k], ink->Outline[k + 1], inside)) {
                                hit = true;
                                onHead = onHead || head;
                                break;
                            }
                }
            }
            if (hit) {
                ++n.SlursOnNotes;
                if (onHead) ++n.SlursOnHeads;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": slur through a note" +
                                  (onHead ? "head" : "'s stem or accidental") + " in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Grace notes (head, stem, flag, beam) on a main note's head; notes
        // and their accidentals touching a clef, key or time signature or a
        // begin repeat within the measure.
        auto grace = [](const TCvCalcItem* E) {
            const TCvItemOwner* owner = E->Item ? E->Item->Owner() : nullptr;
            const TCvItem* group = owner ? owner->AsItem() : nullptr;
            return group && group->Kind() == ikGraceGroup;
        };
        for (const auto& [e, inks] : byElement) {
            const int kind = KindOf(e);
            if (kind == ikNote && grace(e)) {
                bool hit = false;
                for (const TInk* ink : inks)
                    for (const TInk* h : heads)
                        if (!grace(h->Element) && Meets(ink->Box, h->Box)) hit = true;
                if (hit) {
                    ++n.GraceOnMain;
                    n.Notes.push_back("page " + std::to_string(p + 1) + ": grace note on its main note");
                }
            }
            if ((kind == ikNote && e->Role == prItem) || kind == ikAccidental) {
                bool hit = false;
                for (const auto& [sign, signInks] : byElement) {
                    const int k = KindOf(sign);
                    if (sign->Role != prItem ||
                        (k != ikClef && k != ikKeySignature && k != ikTimeSignature && k != ikBeginRepeat))
                        continue;
                    // A clef change within the measure stands at its note on
                    // purpose (counted apart); a begin repeat at a measure's
                    // start stands with the signatures.
                    const bool inside = sign->Item && CvPlaced::Position(*sign->Item) > 0;
                    if (inside == (k != ikBeginRepeat)) continue;
                    if (systemOf(sign) != systemOf(e)) continue;
                    for (const TInk* ink : inks)
                        for (const TInk* q : signInks)
                            if (ink->Box.Left >= q->Box.Left && Meets(ink->Box, Grow(q->Box, space / 4))) hit = true;
                }
                if (hit) {
                    ++n.NotesOnSigns;
                    n.Notes.push_back("page " + std::to_string(p + 1) + ": note touching a signature");
                }
            }
        }

        // Texts of the staves on stems or beams.
        for (const auto& [e, inks] : byElement) {
            const int kind = KindOf(e);
            if (e->Role != prItem || !e->Layout ||
                (kind != ikLyric && kind != ikInscription && kind != ikTempo && kind != ikText))
                continue;
            bool hit = false;
            // A note's first pass draws its stem and ledger lines.
            for (const auto& [o, oinks] : byElement)
                if (KindOf(o) == ikNote || o->Role == prBeam)
                    for (const TInk* b : oinks)
                        if (b->Pass == 0 || o->Role != prItem)
                            for (const TInk* a : inks) hit = hit || Meets(Grow(a->Box, space / 4), b->Box);
            if (hit) {
                ++n.TextsOnStems;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": kind " + std::to_string(kind) +
                                  " on a stem or beam in measure " + std::to_string(e->Layout->Index + 1));
            }
        }

        // Clef changes within a measure on what stands at its note.
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikClef || e->Role != prItem || !e->Item || CvPlaced::Position(*e->Item) <= 0) continue;
            bool hit = false;
            for (const auto& [o, oinks] : byElement) {
                const int k = KindOf(o);
                // Heads and stems (of grace notes too), accidentals, beams, dynamics.
                if (k != ikNote && k != ikAccidental && k != ikDynamic && o->Role != prBeam) continue;
                if (systemOf(o) != systemOf(e)) continue;
                for (const TInk* a : inks)
                    for (const TInk* b : oinks)
                        if (Meets(Grow(a->Box, -1), Grow(b->Box, -1))) hit = true;
            }
            if (hit) {
                ++n.ClefsOnNotes;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a clef change on notes in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Measure numbers on the notes, accidentals, beams or signatures under
        // them (a clef's ink box is too coarse for its curl).
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikMeasureNumber || e->Role != prItem || inks.empty()) continue;
            ++n.Numbers;
            const TCvCalcItem* hit = nullptr;
            for (const auto& [o, oinks] : byElement) {
                const int k = KindOf(o);
                if (k != ikNote && k != ikAccidental && k != ikKeySignature && k != ikTimeSignature &&
                    o->Role != prBeam)
                    continue;
                if (systemOf(o) != systemOf(e)) continue;
                for (const TInk* a : inks)
                    for (const TInk* b : oinks)
                        if (Meets(Grow(a->Box, -1), Grow(b->Box, -1))) hit = o;
            }
            if (hit) {
                ++n.NumbersOnNotes;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a measure number on kind " +
                                  std::to_string(KindOf(hit)) + (hit->Role == prBeam ? " (a beam)" : "") +
                                  " in measure " + std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Tuplets away from their notes: the gap between the tuplet's ink and
        // the ink of its notes (heads, stems, ledger lines, on both staves of
        // a voice placed in two) on the tuplet's side, the side its ink's
        // middle stands on.
        auto voiceOf = [](const TCvItem& Mark) -> const TCvVoice* {
            const TCvMeasure* m = Mark.GetMeasure();
            const TCvStaff* staff =
                m && m->Part() ? m->Part()->GetStaff(Mark.GetU8(MarkBlock::VoiceKey) / 16) : nullptr;
            return staff ? staff->GetVoice(Mark.GetU8(MarkBlock::VoiceKey) & 15) : nullptr;
        };
        std::set<std::tuple<const TCvMeasure*, const TCvVoice*, int>> tupletsDrawn;
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikTuplet || e->Role != prItem || inks.empty() || !e->Item) continue;
            const TCvItem& tuplet = *e->Item;
            const int start = tuplet.GetU16(MarkBlock::Position);
            const int end =
                start + CvRoutins::TupletSpan(tuplet.GetU8(MarkBlock::Value), tuplet.GetU16(MarkBlock::Length));
            const TCvVoice* voice = voiceOf(tuplet);
            if (voice && !tupletsDrawn.insert({tuplet.GetMeasure(), voice, start}).second) {
                ++n.TupletsTwice;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a tuplet drawn twice in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
            TRect t{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, notes = t;
            auto join = [](TRect& R, const TRect& B) {
                R = {std::min(R.Left, B.Left), std::min(R.Top, B.Top), std::max(R.Right, B.Right),
                     std::max(R.Bottom, B.Bottom)};
            };
            for (const TInk* ink : inks) join(t, ink->Box);
            for (const auto& [o, oinks] : byElement) {
                if (KindOf(o) != ikNote || !o->Item || o->Layout != e->Layout) continue;
                const TCvItem& note = *o->Item;
                const int at = note.GetU16(NoteBlock::Position);
                const bool ours = note.GetU8(NoteBlock::VoiceKey) == tuplet.GetU8(MarkBlock::VoiceKey) ||
                    (voice && static_cast<const TCvNote&>(note).Voice == voice);
                if (!ours || note.Owner() != tuplet.Owner() || at < start || at >= end) continue;
                for (const TInk* b : oinks) join(notes, b->Box);
            }
            if (Empty(t) || Empty(notes)) continue;
            ++n.Tuplets;
            const bool above = t.Top + t.Bottom < notes.Top + notes.Bottom;
            const int gap = above ? notes.Top - t.Bottom : t.Top - notes.Bottom;
            if (gap > 3 * space) {
                ++n.TupletsAway;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a tuplet " + std::to_string(gap / space) +
                                  " spaces from its notes in measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }

        // Signs at a measure's start on each other: a key signature's last
        // sign in the time signature, a begin repeat over it. Rests on the
        // heads of another voice's notes.
        auto sign = [](const TCvCalcItem* E) {
            const int k = KindOf(E);
            return E->Role == prItem &&
                (k == ikClef || k == ikKeySignature || k == ikTimeSignature || k == ikBeginRepeat);
        };
        for (const auto& [e, inks] : byElement) {
            if (!sign(e)) continue;
            bool hit = false;
            for (const auto& [o, oinks] : byElement)
                if (o < e && sign(o) && KindOf(o) != KindOf(e) && systemOf(o) == systemOf(e))
                    for (const TInk* a : inks)
                        for (const TInk* b : oinks) hit = hit || Meets(a->Box, b->Box);
            if (hit) {
                ++n.SignsOnSigns;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": a sign on another at the start of measure " +
                                  std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
            }
        }
        for (const auto& [e, inks] : byElement) {
            if (KindOf(e) != ikPause || e->Role != prItem) continue;
            bool hit = false;
            for (const TInk* a : inks)
                for (const TInk* h : heads) hit = hit || (systemOf(h->Element) == systemOf(e) && Meets(a->Box, h->Box));
            if (!hit) continue;
            // A rest at a place of its own (the file's, or moved by hand) is
            // where it was put, not where the layout placed it.
            const int offset = e->Item ? e->Item->GetI16(PauseBlock::Offset) : 0;
            const bool own = offset != 0 && std::abs(offset) != PauseBlock::VoiceOffset;
            ++(own ? n.FileRestsOnHeads : n.RestsOnHeads);
            n.Notes.push_back(
                "page " + std::to_string(p + 1) +
                (own ? ": a rest the file places on a note head in measure " : ": a rest on a note head in measure ") +
                std::to_string(e->Layout ? e->Layout->Index + 1 : 0));
        }

        // Stems of a beam whose notes stand on one staff, from the head to
        // the beam's far edge, longer than the score's plain stem and a space
        // and a half of their staff (five spaces for a stem of three and a half).
        for (int k = 0; k < systems; ++k)
            for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
                for (int e = 0; m && e < m->CalcCount; ++e) {
                    const TCvCalcItem& beam = m->CalcItems[e];
                    const auto& refs = beam.Refs();
                    if (beam.Role != prBeam || refs.size() < 2 || !refs[0]->Row) continue;
                    if (std::any_of(refs.begin(), refs.end(),
                                    [&](const TCvCalcItem* S) { return S->Row != refs[0]->Row; }))
                        continue;
                    const TCvLayoutRow& row = *refs[0]->Row;
                    const int lines = row.Staff ? row.Staff->LineCount() : 5;
                    const int rowSpace = lines > 1 ? (row.BottomLine - row.TopLine) / (lines - 1) : 0;
                    if (rowSpace <= 0) continue;
                    const int percent = row.Staff && row.Staff->Scale() ? row.Staff->Scale() : 100;
                    const int plain = (Score.StemLength() * 8 + Score.OffsetStem()) * percent / 100;
                    for (const TCvCalcItem* stem : refs) {
                        ++n.BeamedStems;
                        const int length = stem->Box.Bottom - stem->Box.Top;
                        if (2 * length <= 2 * plain + 3 * rowSpace) continue;
                        ++n.LongStems;
                        n.Notes.push_back("page " + std::to_string(p + 1) + ": a beamed stem of " +
                                          std::to_string(length / rowSpace) + "." +
                                          std::to_string(length * 10 / rowSpace % 10) + " spaces in measure " +
                                          std::to_string(m->Index + 1));
                    }
                }

        // Beams whose stems stand on two staves: one beam joins them when its
        // stems come in the order they stand and every stem's free end lies
        // within a beam's thickness (a stem down ends at the band's lower
        // edge, one up at its upper) of the line between the outer stems'
        // ends, the line drawn.
        for (int k = 0; k < systems; ++k)
            for (const TCvMeasureLayout* m : page.Systems[k]->Measures)
                for (int e = 0; m && e < m->CalcCount; ++e) {
                    const TCvCalcItem& beam = m->CalcItems[e];
                    const auto& refs = beam.Refs();
                    if (beam.Role != prBeam || refs.size() < 2 || !refs[0]->Row || !refs[0]->Item) continue;
                    if (std::all_of(refs.begin(), refs.end(), [&](const TCvCalcItem* S) {
                            return S->Row == refs[0]->Row || !S->Layout || !S->Item;
                        }))
                        continue;
                    ++n.CrossStaffBeams;
                    auto end = [](const TCvCalcItem* S) {
                        return (S->Item->GetU8(NoteBlock::Flags) & nfStemDown) ? S->Box.Bottom : S->Box.Top;
                    };
                    const TCvCalcItem& a = *refs.front();
                    const TCvCalcItem& b = *refs.back();
                    bool joined = true;
                    for (size_t i = 0; i < refs.size(); ++i) {
                        const TCvCalcItem* s = refs[i];
                        if (!s->Layout || !s->Item) continue;
                        if (i > 0 &&
                            std::pair(s->Layout->Index, s->Box.Left) <
                                std::pair(refs[i - 1]->Layout->Index, refs[i - 1]->Box.Left))
                            joined = false;
                        const double t =
                            a.Box.Left == b.Box.Left ? 0 : double(s->Box.Left - a.Box.Left) / (b.Box.Left - a.Box.Left);
                        if (std::abs(end(s) - (end(&a) + t * (end(&b) - end(&a)))) > 32) joined = false;
                    }
                    if (joined) continue;
                    ++n.CrossStaffBeamsBroken;
                    n.Notes.push_back("page " + std::to_string(p + 1) +
                                      ": a beam across the staves not joining its stems in measure " +
                                      std::to_string(m->Index + 1));
                }

        // Systems that end short of the right margin, the last of a piece aside.
        for (int k = 0; k < systems; ++k) {
            const TCvLayoutSystem& s = *page.Systems[k];
            if (!s.Piece || s.MeasureCount == 0 || s.Measures.empty()) continue;
            const int last = s.FirstMeasure + s.MeasureCount;
            if (last >= s.Piece->MeasureCount) continue;
            ++n.OpenSystems;
            const TCvMeasureLayout* m = s.Measures[std::min<size_t>(s.MeasureCount, s.Measures.size()) - 1];
            if (m && margin - device(m->Right) > space / 2) {
                ++n.ShortSystems;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": system " + std::to_string(k + 1) + " ends " +
                                  std::to_string((margin - device(m->Right)) / space) + " spaces short");
            }
        }
    }
    // Pages but the last at least two thirds full, unless a break of the
    // file or the piece's end closes them or the next system would not fit.
    const int printable = std::max(printBottom - printTop, 1);
    const int space =
        std::max<int>(1, std::lround(sheet.Tenths(TCvPage::diLineSpace) * 96 / 254.0 * z / 100 * Score.Scale() / 100));
    // The file's pages: of a measure, the page its breaks before it give;
    // of a page, the systems its breaks give.
    auto filePage = [](const TCvPiece& Piece, int Measure) {
        int page = 0;
        for (int m = 0; m < Measure && m < Piece.ColumnCount(); ++m)
            if (Piece.GetColumn(m)->PageBreak() != 0) ++page;
        return page;
    };
    auto fileSystems = [](const TCvPiece& Piece, int Page) {
        int page = 0, systems = 1;
        for (int m = 0; m + 1 < Piece.MeasureCount && m < Piece.ColumnCount() && page <= Page; ++m) {
            const TCvColumn& c = *Piece.GetColumn(m);
            if (c.PageBreak() != 0)
                ++page;
            else if (c.StaffBreak() != 0 && page == Page)
                ++systems;
        }
        return systems;
    };
    int filePages = 0;
    bool fileBreaksPages = false;
    for (int k = 0; k < Score.PieceCount(); ++k) {
        const TCvPiece& piece = *Score.GetPiece(k);
        if (piece.MeasureCount == 0) continue;
        const int breaks = filePage(piece, piece.MeasureCount - 1);
        filePages += breaks + 1;
        fileBreaksPages = fileBreaksPages || breaks > 0;
    }
    if (fileBreaksPages) n.PagesPastFile = std::max(Score.PageCount - filePages, 0);
    for (size_t p = 0; p < pageInk.size(); ++p) {
        const TPageInk& f = pageInk[p];
        const int height = f.Bottom > f.Top ? f.Bottom - std::min(f.Top, printTop) : 0;
        n.PageFill.push_back(height * 100 / printable);
        ++n.Pages;
        if (p + 1 < pageInk.size() && 3 * height < printable) ++n.NearEmptyPages;
        const TCvLayoutPage& page = *Score.PageRecords()[p];
        if (p + 1 < pageInk.size() && page.SystemCount == 1 && page.Systems[0]->Piece) {
            const TCvLayoutSystem& s = *page.Systems[0];
            if (fileSystems(*s.Piece, filePage(*s.Piece, s.FirstMeasure)) > 1) {
                ++n.LoneSystemPages;
                n.Notes.push_back("page " + std::to_string(p + 1) + ": one system, measure " +
                                  std::to_string(s.FirstMeasure + 1) + " on, of a page of the file's that holds more");
            }
        }
        if (p + 1 >= pageInk.size() || f.Closed || 3 * height >= 2 * printable) continue;
        if (f.Bottom + space + pageInk[p + 1].FirstSystem > printBottom) continue;
        ++n.ThinPages;
        n.Notes.push_back("page " + std::to_string(p + 1) + ": " + std::to_string(n.PageFill.back()) +
                          " % full, and the next system would fit");
    }
    view.SetScore(nullptr);
    return n;
}

} // namespace Engraving
