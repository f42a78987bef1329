#pragma once

// The help markup's tokens and page nodes (shared with the news reader and
// the lesson player), and the view that lays page nodes out and shows them.

#include "controls/Picture.h"
#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Stream.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Token kinds.
enum : uint8_t { tkElement = 1, tkAttribute = 2, tkValue = 3, tkEndTag = 4, tkEmpty = 5 };

struct TECXMLToken {
    uint8_t Kind = 0;
    std::string Text; // Windows-1252 bytes as collected
    uint16_t Level = 0;
};

struct TECFont {
    uint8_t Defined = 0;
    std::string Name;      // empty: the face already selected stays
    uint32_t Color = 0;    // 0x00BBGGRR
    uint16_t Size = 0;     // points; 0: the size already selected stays
    TFontStyles Style = 0; // fsBold, fsItalic, fsUnderline, fsStrikeOut
    bool operator==(const TECFont&) const = default;
};

// Page node kinds.
enum : uint8_t {
    nkText = 5,
    nkList = 10,
    nkListItem = 11,
    nkMore = 12,
    nkBreak = 15,
    nkGref = 23,
    nkLref = 24,
    nkFeedLink = 22, // the link line of a news item
    nkPicture = 30,
    nkLine = 31
};

// Link kinds are the element codes of the link elements.
enum : uint8_t { lkNone = 0, lkFeed = 6, lkHref = 9, lkGref = 10, lkLref = 11 };

struct TECXMLNode {
    uint8_t Kind = 0;
    std::string Text;   // a run's text; a more node's caption while collapsed
    std::string Text2;  // a more node's caption while expanded
    uint8_t Inline = 0; // news items: the node continues the line, without a line end or indent
    uint8_t LinkKind = lkNone;
    std::string LinkTarget;
    std::unique_ptr<TPicture> Picture; // kind 30 only
    TECXMLNode* Owner = nullptr;       // none: the node starts a new line
    uint16_t Level = 0;
    uint8_t Expanded = 0;
    TECFont Font;
};

// A click on a link: its target.
using TECRefEvent = std::function<void(TObject* Sender, const std::string& Target)>;

namespace ECXMLHelp {

// Tokenizes from the stream's position up to EndPosition (lowered to the
// stream's size). Levels start at StartLevel and never go below it; MaxDepth
// is raised to the deepest level reached. Returns the token count.
int TokenizeMarkup(TStream& Stream, int32_t EndPosition, uint16_t StartLevel, int32_t& MaxDepth,
                   std::vector<TECXMLToken>& Tokens);
// 1..22 for the element names, 0 for any other.
int FindTag(const std::string& Name);
// Trimmed of blanks and control characters, then of one pair of equal quotes.
std::string Unquote(const std::string& Text);
// Upper-case hexadecimal digit pairs red, green, blue; other characters skipped.
uint32_t HexToColor(const std::string& Text);

// Nesting of elements the tokenizer gives levels to; deeper elements share
// the deepest level.
constexpr int MaxMarkupDepth = 256;
// Nesting of embedded topics the parser follows; deeper embeds add nothing.
constexpr int MaxEmbedDepth = 16;

} // namespace ECXMLHelp

// A piece of a page node as laid out: its text (empty for pictures and
// lines) and its rectangle in content coordinates.
struct TECXMLLine {
    TECXMLNode* Node = nullptr;
    std::string Text;
    TRect Rect;
};

// A page of nodes laid out into lines that wrap at the control's width (no
// wrapping with Autosize), painted double-buffered, scrolled by dragging and
// by the wheel, with collapsible sections.
class TECMarkupView : public QWidget, public TObject {
public:
    explicit TECMarkupView(QWidget* AParent = nullptr);
    ~TECMarkupView() override;

    const std::string& FileName() const { return FFileName; }
    bool Autosize() const { return FAutosize; }
    void SetAutosize(bool Value);
    int Paragraph() const { return FParagraph; }
    void SetParagraph(int Value);
    // The page's base font (level 0 of every page).
    TECFont& Font() { return FFont; }
    // The background.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TECRefEvent OnClickRef;
    TNotifyEvent OnHistory;

    void BeginUpdate();
    void EndUpdate();
    // The line item at a client point, or nil.
    const TECXMLLine* ItemAt(int X, int Y) const;
    void RequestPaint();
    void ClampScroll();
    void Layout();
    void DrawPage(TCanvas& Canvas);

    const std::vector<std::unique_ptr<TECXMLNode>>& Nodes() const { return FNodes; }
    int32_t MaxDepth() const { return FMaxDepth; }
    int ContentWidth() const { return FContentWidth; }
    int ContentHeight() const { return FContentHeight; }
    int HorzOffset() const { return FHorzOffset; }
    int VertOffset() const { return FVertOffset; }
    // The line items of the last layout.
    std::vector<const TECXMLLine*> Items() const;

protected:
    // Rebuilds the nodes from the file.
    virtual void Load() = 0;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    // Opens or closes a section and shows it.
    void Toggle(TECXMLNode& More);
    void StartDragging(int X, int Y);
    // Scrolls content point Top to the view's top, as far as the content allows.
    void ScrollToTop(int Top);
    // Frees the nodes together with the line items and the section to show
    // that point into them; the next layout rebuilds the items.
    void ClearNodes();

    std::string FFileName;
    TECFont FFont;
    int32_t FMaxDepth = 0;
    int FUpdateLock = 0;
    bool FLoadPending = false;
    std::vector<std::unique_ptr<TECXMLNode>> FNodes;
    // The help viewer passes over an empty first node; the news reader lays it out.
    bool FSkipEmptyFirst = true;

private:
    void SelectFont(TCanvas& Canvas, const TECFont& Font) const;
    void StartFont(TCanvas& Canvas) const;
    TECXMLLine& NewItem(TECXMLNode* Node, std::string Text, const TRect& R);

    int FHorzOffset = 0, FVertOffset = 0;
    bool FAutosize = false;
    TColor FColor = clBtnFace;
    bool FLayoutPending = false;
    bool FPaintPending = false;
    int FContentWidth = 0, FContentHeight = 0;
    int FParagraph = 8;
    std::vector<std::unique_ptr<TECXMLLine>> FItems; // reused; FItemCount in use
    size_t FItemCount = 0;
    bool FDragging = false;
    TPoint FLastPoint;
    TECXMLNode* FScrollTo = nullptr; // the section to show after the next layout
};
