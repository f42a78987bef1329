// The view shared by the help viewer and the news reader: page nodes laid
// out into lines that wrap at the control's width, painted through an
// off-screen bitmap, scrolled by dragging and by the wheel.

#include "help/MarkupView.h"

#include "platform/qt/QtCanvas.h"
#include "platform/Text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace {

bool IsTextKind(uint8_t Kind)
{
    return Kind == nkText || Kind == nkListItem || Kind == nkGref || Kind == nkLref || Kind == nkFeedLink;
}
bool IsBreakCharacter(char c) { return c != 0 && std::strchr(" (),.;[]", c) != nullptr; }
constexpr int EmptyLineHeight = 13;

} // namespace

TECMarkupView::TECMarkupView(QWidget* AParent) : QWidget(AParent)
{
    FFont.Name = "MS Sans Serif";
    FFont.Size = 8;
    FFont.Color = clWindowText;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TECMarkupView::~TECMarkupView() = default;

void TECMarkupView::SetAutosize(bool Value)
{
    if (Value == FAutosize) return;
    FAutosize = Value;
    Load();
    Layout();
    RequestPaint();
}

void TECMarkupView::SetParagraph(int Value)
{
    if (Value == FParagraph) return;
    FParagraph = Value;
    Layout();
    RequestPaint();
}

void TECMarkupView::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    RequestPaint();
}

void TECMarkupView::BeginUpdate() { ++FUpdateLock; }

// Runs what was put off, nodes before layout because the items are built from the nodes. A call
// too many takes the count to -1, which is set back to 0 so that the next BeginUpdate still locks.
void TECMarkupView::EndUpdate()
{
    if (--FUpdateLock > 0) return;
    FUpdateLock = 0;
    if (FLoadPending) Load();
    if (FLayoutPending) Layout();
    RequestPaint();
}

// ---- History ----

std::vector<const TECXMLLine*> TECMarkupView::Items() const
{
    // Entries from FItemCount on are spares of an earlier, longer layout and may point to freed
    // nodes, so the loop stops at FItemCount.
    std::vector<const TECXMLLine*> items;
    for (size_t i = 0; i < FItemCount; ++i) items.push_back(FItems[i].get());
    return items;
}

const TECXMLLine* TECMarkupView::ItemAt(int X, int Y) const
{
    const TPoint p{X + FHorzOffset, Y + FVertOffset};
    for (size_t i = 0; i < FItemCount; ++i)
        if (FItems[i]->Rect.Contains(p)) return FItems[i].get();
    return nullptr;
}

void TECMarkupView::RequestPaint()
{
    FPaintPending = true;
    if (FUpdateLock > 0) return;
    update();
    FPaintPending = false;
}

// Takes back an offset that shows space past the content's end: content 500 high in a view of 300
// at offset 250 goes back to 200, and content that fits goes to 0. Callers that subtract from an
// offset hold it at 0 themselves.
void TECMarkupView::ClampScroll()
{
    const int cw = width(), ch = height();
    if (FContentWidth - FHorzOffset < cw) FHorzOffset = FContentWidth > cw ? FContentWidth - cw : 0;
    if (FContentHeight - FVertOffset < ch) FVertOffset = FContentHeight > ch ? FContentHeight - ch : 0;
}

// ---- Layout ----

void TECMarkupView::StartFont(TCanvas& Canvas) const
{
    TFont f = Canvas.Font();
    f.Name = FFont.Name;
    if (FFont.Size) f.SetSize(FFont.Size);
    f.Color = static_cast<TColor>(FFont.Color);
    f.Style = FFont.Style;
    Canvas.SetFont(f);
}

// An empty name or a zero size keeps what the previous node selected.
void TECMarkupView::SelectFont(TCanvas& Canvas, const TECFont& Font) const
{
    TFont f = Canvas.Font();
    if (!Font.Name.empty()) f.Name = Font.Name;
    if (Font.Size) f.SetSize(Font.Size);
    f.Color = static_cast<TColor>(Font.Color);
    f.Style = Font.Style;
    Canvas.SetFont(f);
}

TECXMLLine& TECMarkupView::NewItem(TECXMLNode* Node, std::string Text, const TRect& R)
{
    // Takes over a spare entry when there is one. Pointers to entries hold while FItems grows,
    // since it stores owners, but the next layout refills the same entries with other pieces.
    if (FItemCount == FItems.size()) FItems.push_back(std::make_unique<TECXMLLine>());
    TECXMLLine& item = *FItems[FItemCount++];
    item.Node = Node;
    item.Text = std::move(Text);
    item.Rect = R;
    return item;
}

void TECMarkupView::ClearNodes()
{
    // Items and FScrollTo hold plain pointers into FNodes, so they are dropped before the nodes
    // are freed.
    FItemCount = 0;
    FScrollTo = nullptr;
    FNodes.clear();
}

// Walks the nodes once, keeping a pen position (x, y) in content coordinates, and turns the
// visible ones into items. While updates are locked it just marks itself pending for EndUpdate. It
// does not paint; callers follow it with RequestPaint.
void TECMarkupView::Layout()
{
    FLayoutPending = true;
    if (FUpdateLock >= 1) return;
    ++FUpdateLock;
    QImage scratch(1, 1, QImage::Format_RGB32);
    TQtCanvas canvas(&scratch);
    StartFont(canvas);
    const int clientWidth = width(), clientHeight = height();

    FContentWidth = 0;
    FContentHeight = 0;
    FItemCount = 0;
    // The indent starts one step to the left because the first level pushed adds a step: with
    // FParagraph 16, level 1 lands at 0 and a level 2 under it at 16.
    int x = 0, y = 0, lineHeight = 0, indent = -FParagraph;
    size_t lineStart = 0;
    bool lineFilled = false;
    std::vector<uint16_t> stack{0};
    std::vector<TECXMLNode*> more(static_cast<size_t>(std::max<int32_t>(FMaxDepth, 0)) + 2, nullptr);
    bool tracking = false;
    int scrollTop = 0, scrollBottom = 0;

    // Closes the line begun at lineStart: each item is centred in the line height H, so text 12
    // high in a line of 20 moves down 4, and the pen goes to the next line's indent.
    auto endLine = [&](int H) {
        for (size_t i = lineStart; i < FItemCount; ++i) {
            TRect& r = FItems[i]->Rect;
            const int dy = (H - r.Height()) / 2;
            r = OffsetRect(r, 0, dy);
        }
        lineStart = FItemCount;
        FContentWidth = std::max(FContentWidth, x);
        x = indent;
        y += H;
        lineHeight = 0;
        lineFilled = false;
    };
    // A deeper level adds one step however many levels it skips; a shallower one takes a step back
    // for each stacked level greater than its own, stopping at indent 0. With FParagraph 16 and
    // levels 1 and 4 stacked, a node of level 2 drops the 4 and goes from 16 to 0.
    auto doIndent = [&](uint16_t V) {
        if (stack.back() < V) {
            stack.push_back(V);
            indent += FParagraph;
        } else {
            while (V < stack.back() && stack.size() > 1 && indent > 0) {
                indent -= FParagraph;
                stack.pop_back();
            }
        }
        x = indent;
    };
    auto textWidth = [&](const std::string& Bytes) { return canvas.TextWidth(Text::AnsiToUtf8(Bytes)); };
    // Splits S into pieces that fit in the client width less 4. from is the piece's first
    // character and cut the last break character seen, both counted from 1. With characters 10
    // wide and a limit of 35, "ab cd" overflows at c: "ab" is placed and " cd" starts the next
    // line, so the break character goes with the text after it.
    auto run = [&](TECXMLNode& N, const std::string& S) {
        SelectFont(canvas, N.Font);
        const int h = canvas.TextHeight(Text::AnsiToUtf8(S));
        const int n = static_cast<int>(S.size());
        int from = 1, cut = 1, w = x, top = y;
        for (int i = 1; i <= n - 1; ++i) {
            const char ch = S[static_cast<size_t>(i - 1)];
            const int c = textWidth(std::string(1, ch));
            if (IsBreakCharacter(ch)) cut = i;
            if (!FAutosize && clientWidth - 4 < w + c) {
                // Nothing to break at since the piece began, so the line is closed as it stands
                // and the piece moves whole to the next one.
                if (cut == from) {
                    endLine(lineHeight);
                    lineHeight = h;
                    w = x;
                    top = y;
                } else {
                    const std::string piece = S.substr(static_cast<size_t>(from - 1), static_cast<size_t>(cut - from));
                    NewItem(&N, piece, {x, top, x + textWidth(piece), top + h});
                    endLine(lineHeight);
                    top = y;
                    w = x;
                    from = cut;
                    i = cut + 1;
                }
            }
            w += c;
            lineHeight = std::max(lineHeight, h);
        }
        // The rest of the run, or all of it when nothing was split. Empty text still gives an item
        // and fills the line.
        const std::string last = S.substr(static_cast<size_t>(std::min(from - 1, n)));
        const int lw = textWidth(last);
        NewItem(&N, last, {x, top, x + lw, top + h});
        if (!last.empty() && last.back() == '(')
            x += lw;
        else if (h > 0)
            x += lw + 4;
        lineHeight = std::max(lineHeight, h);
        lineFilled = true;
    };

    for (size_t k = 0; k < FNodes.size(); ++k) {
        TECXMLNode& N = *FNodes[k];
        const size_t level = std::min<size_t>(N.Level, more.size() - 1);
        // A node ends the sections at its own level and deeper, so their entries are cleared
        // before the test below. A collapsed caption at level 2 hides nodes of level 3 and up
        // until one of level 2 or less comes.
        std::fill(more.begin() + static_cast<std::ptrdiff_t>(level), more.end(), nullptr);
        bool hidden = false;
        for (size_t v = 0; v < level && !hidden; ++v) hidden = more[v] && !more[v]->Expanded;
        if (hidden) continue; // inside a collapsed section
        {
            if (IsTextKind(N.Kind)) {
                if (!(k == 0 && N.Text.empty() && FSkipEmptyFirst)) {
                    if (!N.Owner && !N.Inline) {
                        if (lineFilled) endLine(lineHeight);
                        doIndent(N.Level);
                    }
                    run(N, N.Text);
                }
            } else if (N.Kind == nkMore) {
                if (!N.Inline) {
                    if (lineFilled) endLine(lineHeight);
                    doIndent(N.Level);
                }
                // A long caption may wrap into several items; this is the index of the first,
                // whose top is read once endLine has centred it.
                const size_t caption = FItemCount;
                run(N, N.Expanded ? N.Text2 : N.Text);
                endLine(lineHeight);
                more[level] = &N;
                if (&N == FScrollTo) {
                    scrollTop = FItems[caption]->Rect.Top;
                    scrollBottom = y;
                    tracking = true;
                    // Skips the tracking test below, which would end at once, since a caption is
                    // not deeper than itself.
                    continue;
                }
            } else if (N.Kind == nkBreak) {
                endLine(lineFilled ? lineHeight : EmptyLineHeight);
            } else if (N.Kind == nkPicture && N.Picture) {
                const int pw = N.Picture->Width(), ph = N.Picture->Height();
                if (!FAutosize && x + pw > clientWidth && lineFilled) endLine(lineHeight);
                lineFilled = true;
                lineHeight = std::max(lineHeight, ph + 2);
                NewItem(&N, std::string(), {x, y, x + pw, y + ph});
                x += pw + 4;
            } else if (N.Kind == nkLine) {
                if (lineFilled) endLine(lineHeight);
                NewItem(&N, std::string(), {x, y, x + FContentWidth, y + 4});
                lineHeight = 4;
                endLine(lineHeight);
            }
        }
        // Stretches the section's bottom over the nodes deeper than its caption, up to the first
        // that is not.
        if (FScrollTo && tracking) {
            if (N.Level > FScrollTo->Level)
                scrollBottom = y + lineHeight;
            else
                tracking = false;
        }
    }
    FContentWidth = std::max(FContentWidth, x);
    if (lineFilled) y += lineHeight;
    FContentHeight = y;
    for (size_t i = 0; i < FItemCount; ++i)
        if (FItems[i]->Node && FItems[i]->Node->Kind == nkLine)
            FItems[i]->Rect.Right = FContentWidth - 2 * FItems[i]->Rect.Left;
    if (FScrollTo) {
        // Scrolls only when the section ends below the view. In a view of 300 at offset 0, a
        // section from 250 to 400 fits and gets offset 100, its end at the bottom; one from 250 to
        // 700 does not and gets 250, its caption at the top.
        if (clientHeight + FVertOffset < scrollBottom)
            FVertOffset = scrollBottom - scrollTop < clientHeight ? scrollBottom - clientHeight : scrollTop;
        FScrollTo = nullptr;
    }
    // Lowered here rather than by EndUpdate, which would find the layout still pending and run it
    // again.
    --FUpdateLock;
    FLayoutPending = false;
}

// ---- Painting ----

void TECMarkupView::DrawPage(TCanvas& Canvas)
{
    StartFont(Canvas);
    Canvas.SetBrushColor(FColor);
    Canvas.SetBrushStyle(bsSolid);
    const TRect visible{FHorzOffset, FVertOffset, FHorzOffset + width(), FVertOffset + height()};
    Canvas.FillRect(visible);
    for (size_t i = 0; i < FItemCount; ++i) {
        const TECXMLLine& item = *FItems[i];
        if (!item.Node) continue;
        // Only what reaches the window is drawn (a rule stands 2 pixels below its top).
        if (item.Rect.Bottom + 2 < visible.Top || item.Rect.Top - 2 > visible.Bottom ||
            item.Rect.Left > visible.Right || std::max(item.Rect.Right, item.Rect.Left + 1) < visible.Left)
            continue;
        const uint8_t kind = item.Node->Kind;
        if (IsTextKind(kind) || kind == nkMore || kind == 22) {
            Canvas.SetBrushStyle(bsClear);
            SelectFont(Canvas, item.Node->Font);
            if (item.Node->LinkKind != lkNone && !item.Node->LinkTarget.empty()) {
                // A link reads as one: underlined, blue unless its markup gives a colour.
                TFont f = Canvas.Font();
                f.Style |= fsUnderline;
                if (f.Color == static_cast<TColor>(FFont.Color) || f.Color == clBlack) f.Color = clBlue;
                Canvas.SetFont(f);
            }
            Canvas.TextOut(item.Rect.Left, item.Rect.Top, Text::AnsiToUtf8(item.Text));
        } else if (kind == nkPicture && item.Node->Picture) {
            item.Node->Picture->Draw(Canvas, item.Rect.Left, item.Rect.Top + 1, true);
        } else if (kind == nkLine) {
            Canvas.SetPenColor(clBlack);
            Canvas.SetPenWidth(1);
            Canvas.SetPenStyle(psSolid);
            Canvas.MoveTo(item.Rect.Left, item.Rect.Top + 2);
            Canvas.LineTo(item.Rect.Right, item.Rect.Top + 2);
        }
    }
}

void TECMarkupView::paintEvent(QPaintEvent*)
{
    // An image of zero size is null and cannot be painted on, hence at least 1 by 1.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    {
        TQtCanvas canvas(&image);
        canvas.SelectClipRect({0, 0, width(), height()});
        canvas.SetWindowOrg({FHorzOffset, FVertOffset});
        DrawPage(canvas);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TECMarkupView::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Layout();
    ClampScroll();
    RequestPaint();
}

// ---- Mouse ----

void TECMarkupView::Toggle(TECXMLNode& More)
{
    More.Expanded = !More.Expanded;
    // Set before Layout, which reads and clears it. Closing sets nothing, but the shorter content
    // may need ClampScroll.
    if (More.Expanded) FScrollTo = &More;
    Layout();
    ClampScroll();
    RequestPaint();
}

void TECMarkupView::ScrollToTop(int Top)
{
    FVertOffset = std::max(0, Top);
    ClampScroll();
    RequestPaint();
}

void TECMarkupView::StartDragging(int X, int Y)
{
    FDragging = true;
    FLastPoint = {X, Y};
}

// A click on an lref link shows the first page node whose text is the target.
void TECMarkupView::mouseMoveEvent(QMouseEvent* Event)
{
    QWidget::mouseMoveEvent(Event);
    const QPoint p = Event->position().toPoint();
    if (!FDragging) {
        const TECXMLLine* item = ItemAt(p.x(), p.y());
        const bool active = item && item->Node && (!item->Node->LinkTarget.empty() || item->Node->Kind == nkMore);
        setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (p.x() == FLastPoint.X && p.y() == FLastPoint.Y) return;
    setCursor(Qt::PointingHandCursor);
    bool changed = false;
    // The page follows the pointer: from y 100 to 90 the vertical offset grows by 10. The size
    // tests also keep the clamps' upper bounds above 0, as std::clamp needs a range that is not
    // reversed.
    if (FContentWidth > width()) {
        const int h = std::clamp(FHorzOffset + (FLastPoint.X - p.x()), 0, FContentWidth - width());
        changed |= h != FHorzOffset;
        FHorzOffset = h;
    }
    if (FContentHeight > height()) {
        const int v = std::clamp(FVertOffset + (FLastPoint.Y - p.y()), 0, FContentHeight - height());
        changed |= v != FVertOffset;
        FVertOffset = v;
    }
    if (changed) repaint();
    FLastPoint = {p.x(), p.y()};
}

void TECMarkupView::mouseReleaseEvent(QMouseEvent* Event)
{
    QWidget::mouseReleaseEvent(Event);
    FDragging = false;
}

void TECMarkupView::wheelEvent(QWheelEvent* Event)
{
    const int before = FVertOffset;
    FVertOffset = std::max(0, FVertOffset - Event->angleDelta().y());
    ClampScroll();
    if (FVertOffset != before) repaint();
    Event->accept();
}
