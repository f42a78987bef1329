#pragma once

// The help markup: its tokenizer (shared with the news reader and the lesson
// player), the page nodes it builds, and the help container that holds many
// markup topics and their pictures.

#include "controls/Picture.h"
#include "platform/Canvas.h"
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
    nkPicture = 30,
    nkLine = 31
};

// Link kinds are the element codes of the link elements.
enum : uint8_t { lkNone = 0, lkHref = 9, lkGref = 10, lkLref = 11 };

struct TECXMLNode {
    uint8_t Kind = 0;
    std::string Text;  // a run's text; a more node's caption while collapsed
    std::string Text2; // a more node's caption while expanded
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

// Nesting of embedded topics the parser follows; deeper embeds add nothing.
constexpr int MaxEmbedDepth = 16;

} // namespace ECXMLHelp

// The help viewer control: a page of markup from a markup file (".xml") or
// from topics of a help container (".xcf").
class TECXMLHelp : public QWidget, public TObject {
public:
    explicit TECXMLHelp(QWidget* AParent = nullptr);
    ~TECXMLHelp() override;

    const std::string& FileName() const { return FFileName; }
    // The page's base font (level 0 of every page).
    TECFont& Font() { return FFont; }
    const std::vector<std::unique_ptr<TECXMLNode>>& Nodes() const { return FNodes; }
    const std::vector<std::string>& Topics() const { return FTopics; }
    int32_t MaxDepth() const { return FMaxDepth; }
    bool ContainerMode() const { return FContainerMode; }

    // Rebuilds the page from the file name and the topic list.
    void LoadContainer();
    // Tokenizes one stretch of markup and appends its nodes.
    void ParseMarkup(TStream& Stream, int32_t EndPosition, uint16_t StartLevel);
    // Parses the topic of topic-table entry Index.
    void ParseTopic(int Index);

protected:
    std::string FFileName;
    TECFont FFont;
    bool FContainerMode = false;
    int32_t FMaxDepth = 0;
    int FUpdateLock = 0;
    bool FLoadPending = false;
    std::vector<std::string> FTopics;
    std::vector<std::unique_ptr<TECXMLNode>> FNodes;

private:
    struct TEntry {
        std::string Name;
        int32_t Offset = 0;
    };
    struct TLevel {
        int Code = 0;
        TECXMLNode* Node = nullptr;
        TECFont Font;
        uint8_t LinkKind = lkNone;
        std::string LinkTarget;
    };

    TECXMLNode* NewNode(uint8_t Kind, uint16_t Level);
    void LoadPicture(TECXMLNode& Node, const std::string& Name);
    bool Embed(const std::string& Name, uint16_t Level);

    std::unique_ptr<TStream> FStream;  // the container while it loads
    std::vector<TEntry> FTopicTable;   // sorted, case-insensitively unique
    std::vector<TEntry> FPictureTable; // file order
    std::vector<TLevel> FLevels;       // per-level parse state
    TECXMLNode* FAnchor = nullptr;     // owner of loose runs
    int FEmbedDepth = 0;
};
