// The look of the notebook: background, paper with its binding strip and
// outline, the spiral, the tabs with their pictures and captions.
#include "controls/ECPageControl.h"

#include "controls/TextFit.h"
#include "platform/qt/QtStrings.h"

namespace {

// The first index is 0 for a binding that runs down and 1 for one that runs across, the second is
// the type worked out in PaintSpiral, and the last picks the picture before or after the binding
// line. Type 0 means paper before the line, 1 paper after it, 2 paper on both sides.
const char* const SpiralPictures[2][3][2] = {
    {{"LEFTHOLE", "RIGHT"}, {"LEFT", "RIGHTHOLE"}, {"LEFTHOLE", "RIGHTHOLE"}},
    {{"TOPHOLE", "BOTTOM"}, {"TOP", "BOTTOMHOLE"}, {"TOPHOLE", "BOTTOMHOLE"}},
};
// Pixels by which one picture of the pair moves along the binding: the second when it runs down,
// the first when it runs across.
const int SpiralShift[2][3] = {{4, 7, 4}, {7, 4, 4}};

} // namespace

std::string FitTabText(TCanvas& Canvas, const std::string& Text, int Limit) { return FitText(Canvas, Text, Limit); }

// Centres the text in Rect, placed as upright text for 90 and as level text otherwise. The extent
// is taken before the rotated font is set, so w is the text's length and h its height in both
// branches.
void DrawRotatedText(TCanvas& Canvas, const std::string& Text, int Angle, const TRect& Rect)
{
    const TFont previous = Canvas.Font();
    const TSize extent = Canvas.TextExtent(Text);
    TFont rotated = previous;
    // Turns points into pixels, 72 points to the inch: size 9 at 96 pixels per inch gives 12,
    // stored as -12. The minus sign asks for character height instead of cell height.
    rotated.Height = -MulDiv(previous.Size(), Canvas.PixelsPerInch(), 72);
    rotated.Escapement = Angle * 10;
    rotated.Quality = fqDefault;
    Canvas.SetFont(rotated);
    const int w = extent.cx, h = extent.cy;
    // Upright text runs upwards from its anchor, so y must be the lower end. With Top 0, a height
    // of 100 and w 60 the anchor is 60 + 20 = 80, and the text reaches up to 20.
    if (Angle == 90)
        Canvas.TextOut(Rect.Left + (Rect.Width() - h) / 2, Rect.Top + w + (Rect.Height() - w) / 2, Text);
    else
        Canvas.TextOut(Rect.Left + (Rect.Width() - w) / 2, Rect.Top + (Rect.Height() - h) / 2, Text);
    Canvas.SetFont(previous);
}

// Works from back to front: background, paper, spiral, tabs. Tabs come last because their bases
// lap over the paper. Without a current page just the background is filled, but the repaint flags
// are still cleared.
void TECPageControl::Paint(TCanvas& Canvas)
{
    const TLayout L = Layout();
    Canvas.SetBrush(FBrush);
    if (!(FTabsOnly && !FFullRepaint))
        Canvas.FillRect(L.Client);
    else
        for (const TRect& r : FTabsOnlyRects) Canvas.FillRect(r); // no caption stays under its successor

    if (L.Current) {
        const TRect& c = L.Client;
        const int M = L.M, D = L.D;
        bool firstShown = false, secondShown = false;
        if (!L.Double) {
            switch (L.Orientation) {
            case poLeft: PaintPaper(Canvas, L, Rect(c.Left + M, c.Top, c.Right - D, c.Bottom), 0); break;
            case poTop: PaintPaper(Canvas, L, Rect(c.Left, c.Top + M, c.Right, c.Bottom - D), 1); break;
            case poRight: PaintPaper(Canvas, L, Rect(c.Left + D, c.Top, c.Right - M, c.Bottom), 2); break;
            case poBottom: PaintPaper(Canvas, L, Rect(c.Left, c.Top + D, c.Right, c.Bottom - M), 3); break;
            }
        } else {
            // An odd page faces the next one, so page 0 stands alone on the second side and an odd
            // last page alone on the first. With four pages, A = 0 shows the second paper, A = 1
            // both and A = 3 the first.
            firstShown = L.A % 2 != 0 || L.A > 0;
            secondShown = L.A % 2 == 0 || L.A < L.N - 1;
            if (L.Vertical()) {
                const int middle = (c.Left + c.Right) / 2;
                if (firstShown) PaintPaper(Canvas, L, Rect(c.Left + D, c.Top, middle, c.Bottom), 0);
                if (secondShown) PaintPaper(Canvas, L, Rect(middle, c.Top, c.Right - D, c.Bottom), 2);
            } else {
                const int middle = (c.Top + c.Bottom) / 2;
                if (firstShown) PaintPaper(Canvas, L, Rect(c.Left, c.Top + D, c.Right, middle), 1);
                if (secondShown) PaintPaper(Canvas, L, Rect(c.Left, middle, c.Right, c.Bottom - D), 3);
            }
        }
        if (FSpiralVisible) PaintSpiral(Canvas, L, firstShown, secondShown);

        // Later tabs paint over earlier ones, so this order decides the overlap. With one page
        // shown, five tabs and A = 2 give 1, 0, 4, 3, 2, which leaves tab 2 on top. The min and
        // max keep the loops inside the tab list when A or Split lies outside it.
        std::vector<int> order;
        if (!L.Double) {
            for (int t = std::min(L.A, L.N) - 1; t >= 0; --t) order.push_back(t);
            for (int t = L.N - 1; t >= std::max(L.A, 0); --t) order.push_back(t);
        } else {
            for (int t = 0; t < std::min(L.Split, L.N); ++t) order.push_back(t);
            for (int t = L.N - 1; t >= std::max(L.Split, 0); --t) order.push_back(t);
        }
        for (int t : order) {
            const int strip = L.StripOf(t);
            const TRect slot = TabSlotRect(L, t);
            TRect r = slot;
            int side;
            if (!L.Double) {
                side = L.Orientation == poLeft ? 0 : L.Orientation == poTop ? 1 : L.Orientation == poRight ? 2 : 3;
                // The slot's place along the edge is kept, while its depth is replaced by the tab
                // band. On side 0 with c.Right 300 and D 20 the tab starts at 279, the last column
                // of the paper, so no gap shows.
                switch (side) {
                case 0: r.Left = c.Right - D - 1, r.Right = c.Right - 2; break;
                case 1: r.Top = c.Bottom - D - 1, r.Bottom = c.Bottom - 1; break;
                case 2: r.Left = c.Left, r.Right = c.Left + D - 1; break;
                default: r.Top = c.Top, r.Bottom = c.Top + D; break;
                }
            } else {
                side = L.Vertical() ? (strip == 0 ? 2 : 0) : (strip == 0 ? 3 : 1);
            }
            TECTabSheet* page = L.Tabs[static_cast<size_t>(t)];
            bool displayed = page == L.Current;
            if (L.Double) {
                // The facing page: 3 goes with 4 and 4 with 3. Page 0 yields -1 and an odd last
                // page yields L.N, both turned away by the range test below.
                int partner = L.A % 2 != 0 ? L.A + 1 : L.A - 1;
                displayed = displayed || (t == partner && partner >= 0 && partner < L.N);
            }
            PaintTab(Canvas, L, t, r, side, displayed);
        }
    }
    // The flags hold for one paint. Left set, FTabsOnly would keep the next one from filling the
    // whole client area.
    FTabsOnly = false;
    FFullRepaint = false;
    FTabsOnlyRects.clear();
}

// Covers a strip M deep along the edge chosen by Side, with copies of FPicture if there is one and
// otherwise with the spiral brush, then draws the outline over it.
void TECPageControl::PaintPaper(TCanvas& Canvas, const TLayout& L, const TRect& P, int Side)
{
    const int M = L.M;
    Canvas.SetBrush(FSpiralBrush);
    if (!FPicture.Empty()) {
        const int w = FPicture.Width(), h = FPicture.Height();
        if (Side == 0 || Side == 2) {
            for (int y = P.Top; y < P.Bottom; y += h) FPicture.Draw(Canvas, 0, y);
        } else {
            const int y = Side == 1 ? P.Bottom - M : P.Top;
            for (int x = P.Left; x < P.Right; x += w) FPicture.Draw(Canvas, x, y);
        }
    } else {
        switch (Side) {
        case 0: Canvas.FillRect(Rect(P.Right - M, P.Top, P.Right, P.Bottom)); break;
        case 1: Canvas.FillRect(Rect(P.Left, P.Bottom - M, P.Right, P.Bottom)); break;
        case 2: Canvas.FillRect(Rect(P.Left, P.Top, P.Left + M, P.Bottom)); break;
        default: Canvas.FillRect(Rect(P.Left, P.Top, P.Right, P.Top + M)); break;
        }
    }
    // A clear brush lets Rectangle draw the outline without filling over the strip.
    Canvas.SetBrushStyle(bsClear);
    Canvas.SetPenColor(clGray);
    Canvas.SetPenStyle(psSolid);
    if (FBeveled) {
        Canvas.SetPenColor(clWhite);
        Canvas.Polyline({{P.Left, P.Bottom - 1}, {P.Left, P.Top}, {P.Right - 1, P.Top}});
        Canvas.SetPenColor(clGray);
        Canvas.Polyline({{P.Right - 1, P.Top}, {P.Right - 1, P.Bottom - 1}, {P.Left, P.Bottom - 1}});
    } else {
        Canvas.Rectangle(P);
    }
    Canvas.SetBrushStyle(bsSolid);
}

void TECPageControl::PaintSpiral(TCanvas& Canvas, const TLayout& L, bool FirstShown, bool SecondShown)
{
    const TRect& c = L.Client;
    const bool vertical = L.Vertical();
    int line, type;
    if (L.Double) {
        line = vertical ? c.Left + (c.Right - c.Left) / 2 : c.Top + (c.Bottom - c.Top) / 2;
        type = FirstShown && SecondShown ? 2 : SecondShown ? 1 : 0;
    } else {
        // The line falls on the paper's binding edge, M in from the client edge. Paper lies after
        // the line for poLeft and poTop, hence type 1, and before it for the others, hence type 0.
        switch (L.Orientation) {
        case poLeft: line = c.Left + L.M, type = 1; break;
        case poTop: line = c.Top + L.M, type = 1; break;
        case poRight: line = c.Right - L.M, type = 0; break;
        default: line = c.Bottom - L.M, type = 0; break;
        }
    }
    // Loaded by name each time, drawn transparent.
    TPicture first, second;
    first.SetImage(ControlPicture(SpiralPictures[vertical ? 0 : 1][type][0]));
    second.SetImage(ControlPicture(SpiralPictures[vertical ? 0 : 1][type][1]));
    const int shift = SpiralShift[vertical ? 0 : 1][type];
    if (vertical) {
        // Half of what 13 leaves over goes before the first ring. With c.Top 0 and a height of 200
        // the remainder is 5, so the rings start at 2 and the last of the 15 starts at 184.
        for (int y = c.Top + ((c.Bottom - c.Top) % 13) / 2; y < c.Bottom - 13; y += 13) {
            first.Draw(Canvas, line - 17, y, true);
            second.Draw(Canvas, line, y + shift, true);
        }
    } else {
        for (int x = c.Left + ((c.Right - c.Left) % 13) / 2; x < c.Right - 13; x += 13) {
            first.Draw(Canvas, x + shift, line - 17, true);
            second.Draw(Canvas, x, line, true);
        }
    }
}

void TECPageControl::PaintTab(TCanvas& Canvas, const TLayout& L, int Tab, TRect R, int Side, bool Displayed)
{
    TECTabSheet* page = L.Tabs[static_cast<size_t>(Tab)];
    const bool current = page == L.Current;
    // A displayed tab reaches two pixels further towards the paper, so that its base laps over the
    // edge.
    const int g = Displayed ? 2 : 0;
    const int s1 = LeadingSlant(L), s2 = TrailingSlant(L);
    Canvas.SetBrush(page->TabBrush());
    Canvas.SetPenColor(clGray);
    Canvas.SetPenStyle(psSolid);
    if (FBeveled) {
        Canvas.SetPenStyle(psClear);
        if (Side == 0) ++R.Left;
        if (Side == 1) ++R.Top;
    }
    const int x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
    std::vector<TPoint> shape;
    // The point order matters, because the bevel below picks edges by index. For side 3 with x1 =
    // 0, y1 = 0, y2 = 20, g = 2 and no slant, the outline starts at (0, 22), climbs to (0, 3) and
    // cuts the corner through (1, 2) and (2, 1) to (3, 0).
    switch (Side) {
    case 3:
        shape = {{x1 - s1, y2 + g}, {x1, y1 + 3},     {x1 + 1, y1 + 2}, {x1 + 2, y1 + 1}, {x1 + 3, y1},
                 {x2 - 3, y1},      {x2 - 2, y1 + 1}, {x2 - 1, y1 + 2}, {x2, y1 + 3},     {x2 + s2, y2 + g}};
        break;
    case 1:
        shape = {{x1 - s1, y1 - g}, {x1, y2 - 3},     {x1 + 1, y2 - 2}, {x1 + 2, y2 - 1}, {x1 + 3, y2},
                 {x2 - 3, y2},      {x2 - 2, y2 - 1}, {x2 - 1, y2 - 2}, {x2, y2 - 3},     {x2 + s2, y1 - g}};
        break;
    case 2:
        shape = {{x2 + g, y2 + s2}, {x1 + 3, y2},     {x1 + 2, y2 - 1}, {x1 + 1, y2 - 2}, {x1, y2 - 3},
                 {x1, y1 + 3},      {x1 + 1, y1 + 2}, {x1 + 2, y1 + 1}, {x1 + 3, y1},     {x2 + g, y1 - s1}};
        break;
    default:
        shape = {{x1 - g, y2 + s2}, {x2 - 3, y2},     {x2 - 2, y2 - 1}, {x2 - 1, y2 - 2}, {x2, y2 - 3},
                 {x2, y1 + 3},      {x2 - 1, y1 + 2}, {x2 - 2, y1 + 1}, {x2 - 3, y1},     {x1 - g, y1 - s1}};
        break;
    }
    if ((page->Picture().Empty() && FBeveled) || current) {
        if (FTabSetting.Style() == tsRound) Canvas.SetBrushColor(clBtnFace);
        Canvas.Polygon(shape);
        Canvas.SetBrush(page->TabBrush());
    }
    if (current && !page->Picture().Empty()) page->Picture().Draw(Canvas, x1, y1);
    // The beveled look had switched the pen off; without this its edge lines and the round frame
    // would not appear.
    Canvas.SetPenStyle(psSolid);
    if (FBeveled) {
        // The end index is exclusive: run(clWhite, 0, 3) joins points 0, 1 and 2. White marks the
        // left and top edges, gray the right and bottom ones.
        auto run = [&](TColor color, size_t from, size_t to) {
            Canvas.SetPenColor(color);
            Canvas.Polyline(
                std::vector<TPoint>(shape.begin() + static_cast<long>(from), shape.begin() + static_cast<long>(to)));
        };
        switch (Side) {
        case 3:
            run(clWhite, 0, 8);
            Canvas.SetPenColor(clGray);
            Canvas.MoveTo(x2, y1 + 3);
            Canvas.LineTo(x2 + s2, y2 + g);
            break;
        case 1: run(clWhite, 0, 3), run(clGray, 3, 10); break;
        case 2: run(clGray, 0, 3), run(clWhite, 3, 10); break;
        default: run(clGray, 0, 6), run(clWhite, 6, 10); break;
        }
    }
    // Length kept free of text along the tab. The round frame sits four pixels in from either end,
    // so that style raises it by eight.
    int margin = 12;
    if (FTabSetting.Style() == tsRound) {
        Canvas.SetBrush(page->TabBrush());
        Canvas.FillRect(Rect(x1 + 5, y1 + 5, x2 - 5, y2 - 5));
        const int l = x1 + 4, t = y1 + 4, r = x2 - 4, b = y2 - 4;
        auto line = [&](int ax, int ay, int bx, int by) {
            Canvas.MoveTo(ax, ay);
            Canvas.LineTo(bx, by);
        };
        // Two frames, black and then white one pixel further right and down, give an engraved
        // line. The single pixels fill in two of the rounded corners.
        Canvas.SetPenColor(clBlack);
        line(l, b, l, t + 1);
        line(l + 2, t, r, t);
        line(r - 1, t + 1, r - 1, b - 2);
        line(r - 3, b - 1, l + 1, b - 1);
        Canvas.SetPixel(l + 1, t + 1, clBlack);
        Canvas.SetPixel(r - 2, b - 2, clBlack);
        Canvas.SetPenColor(clWhite);
        line(l + 1, b - 1, l + 1, t + 3);
        line(l + 3, t + 1, r - 1, t + 1);
        line(r, t, r, b - 2);
        line(r - 2, b, l, b);
        Canvas.SetPixel(l + 2, t + 2, clWhite);
        Canvas.SetPixel(r - 1, b - 1, clWhite);
        margin = 20;
    }
    PaintTabCaption(Canvas, L, page, Rect(x1, y1, x2, y2), Side, margin);
}

void TECPageControl::PaintTabCaption(TCanvas& Canvas, const TLayout&, TECTabSheet* Page, TRect R, int Side, int Margin)
{
    const bool hot = Page == FHotPage;
    const TECTabStyle style = FTabSetting.Style();
    const std::string caption = FromQString(Page->Caption());
    TCustomImageList* images = FImages;
    const int image = images && Page->Image() >= 0 && Page->Image() < images->Count() ? Page->Image() : -1;
    TFont font = Page->TabFont();
    if (FHotTrack && hot && style != tsXP) font.Style |= fsBold | fsUnderline;
    auto shadowAndColour = [&] {
        if (FHotTrack && hot && style == tsXP && !FPressed) return true;
        return false;
    };

    if (Side == 3 || Side == 1) {
        Canvas.SetFont(font);
        Canvas.SetBrushStyle(bsClear);
        if (image >= 0) {
            const int pw = images->Width(), ph = images->Height();
            if (!caption.empty())
                images->Draw(Canvas, R.Left + 2, (R.Top + R.Bottom - ph) / 2, image);
            else
                images->Draw(Canvas, (R.Left + R.Right - pw) / 2, (R.Top + R.Bottom - ph) / 2, image);
            R.Left += pw + 4;
        }
        if (shadowAndColour()) {
            // The shadow goes one pixel right and down; the caption, moved back by two, lands one
            // pixel left and up of its normal place. It is drawn second so that it covers the
            // shadow.
            R = OffsetRect(R, 1, 1);
            Canvas.SetFontColor(clGray);
            DrawRotatedText(Canvas, FitTabText(Canvas, caption, R.Width() - Margin), 0, R);
            R = OffsetRect(R, -2, -2);
            Canvas.SetFontColor(Page->TabFont().Color);
        }
        if (Page == FActivePage) Canvas.SetFontColor(clMaroon);
        if (!caption.empty()) DrawRotatedText(Canvas, FitTabText(Canvas, caption, R.Width() - Margin), 0, R);
        Canvas.SetBrushStyle(bsSolid);
        if (Side == 3 && hasFocus() && Page == FActivePage) {
            Canvas.SetBrushStyle(bsClear);
            Canvas.Rectangle(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
            Canvas.SetBrushStyle(bsSolid);
        }
        return;
    }

    // The text is fitted in bold even when it is drawn plain, so it is cut at the same place when
    // hot tracking turns it bold and does not change its wording under the mouse.
    TFont measure = Page->TabFont();
    measure.Style |= fsBold;
    if (hot) measure.Style |= fsUnderline;
    Canvas.SetFont(measure);
    const std::string fitted = FitTabText(Canvas, caption, R.Height() - Margin);
    Canvas.SetFont(font);
    Canvas.SetBrushStyle(bsClear);
    if (image >= 0) {
        images->Draw(Canvas, (R.Left + R.Right - images->Width()) / 2, R.Top + 2, image);
        R.Top += images->Height() + 4;
    }
    if (shadowAndColour()) {
        R = OffsetRect(R, 1, 1);
        Canvas.SetFontColor(clGray);
        DrawRotatedText(Canvas, fitted, 90, R);
        R = OffsetRect(R, -2, -2);
        Canvas.SetFontColor(Page->TabFont().Color);
    }
    if (Page == FActivePage) Canvas.SetFontColor(clMaroon);
    DrawRotatedText(Canvas, fitted, 90, R);
    Canvas.SetBrushStyle(bsSolid);
}

void ECPageControl::TECButtonScroll::Paint(TCanvas& Canvas)
{
    // The classic flat scroll arrow: a face with a thin frame, the arrow pushed
    // one pixel down and right while pressed.
    const int w = width(), h = height();
    Canvas.SetPen({clBtnShadow, 1, psSolid, pmCopy});
    Canvas.SetBrush({clBtnFace, bsSolid});
    Canvas.Rectangle(0, 0, w, h);
    const int push = FPressed ? 1 : 0;
    // Pressing moves the whole arrow with its centre: a button 16 pixels wide has cx 8, or 9 while
    // pressed.
    const int cx = w / 2 + push, cy = h / 2 + push;
    std::vector<TPoint> arrow;
    switch (FDirection) {
    case 0: arrow = {{cx - 2, cy}, {cx + 1, cy - 3}, {cx + 1, cy + 3}}; break;
    case 1: arrow = {{cx, cy - 2}, {cx - 3, cy + 1}, {cx + 3, cy + 1}}; break;
    case 2: arrow = {{cx + 2, cy}, {cx - 1, cy - 3}, {cx - 1, cy + 3}}; break;
    default: arrow = {{cx, cy + 2}, {cx - 3, cy - 1}, {cx + 3, cy - 1}}; break;
    }
    Canvas.SetPen({clBtnText, 1, psSolid, pmCopy});
    Canvas.SetBrush({clBtnText, bsSolid});
    Canvas.Polygon(arrow);
}
