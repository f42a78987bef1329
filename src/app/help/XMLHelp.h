#pragma once

// The help viewer control and the help container it reads.

#include "help/MarkupView.h"

// The help viewer control: a page of markup from a markup file (".xml") or
// from topics of a help container (".xcf"), with links and a history of
// topic lists.
class TECXMLHelp : public TECMarkupView {
public:
    explicit TECXMLHelp(QWidget* AParent = nullptr);
    ~TECXMLHelp() override;

    void SetFileName(const std::string& Value);
    void AddTopic(const std::string& Name);
    void ClearTopics();
    void Back();
    void Forward();
    void PushHistory();
    void DropForwardHistory();

    const std::vector<std::string>& Topics() const { return FTopics; }
    bool ContainerMode() const { return FContainerMode; }
    size_t HistoryCount() const { return FHistory.size(); }
    size_t HistoryPosition() const { return FHistoryPosition; }

    // Rebuilds the page from the file name and the topic list.
    void LoadContainer();
    // Tokenizes one stretch of markup and appends its nodes.
    void ParseMarkup(TStream& Stream, int32_t EndPosition, uint16_t StartLevel);
    // Parses the topic of topic-table entry Index.
    void ParseTopic(int Index);
    // Whether the help container File holds a topic of that name (case ignored).
    static bool ContainerHasTopic(const std::string& File, const std::string& Topic);

protected:
    void Load() override { LoadContainer(); }
    void mousePressEvent(QMouseEvent* Event) override;

    bool FContainerMode = false;
    std::vector<std::string> FTopics;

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

    // Reads a name table of a container: a count, then names with their offsets.
    static void ReadTable(TStream& Stream, int64_t Size, std::vector<TEntry>& Table);
    TECXMLNode* NewNode(uint8_t Kind, uint16_t Level);
    void LoadPicture(TECXMLNode& Node, const std::string& Name);
    bool Embed(const std::string& Name, uint16_t Level);
    void Reload(); // load, layout, clamp, request paint
    void FollowLocalLink(const std::string& Target);

    std::unique_ptr<TStream> FStream;  // the container while it loads
    std::vector<TEntry> FTopicTable;   // sorted, case-insensitively unique
    std::vector<TEntry> FPictureTable; // file order
    std::vector<TLevel> FLevels;       // per-level parse state
    TECXMLNode* FAnchor = nullptr;     // owner of loose runs
    int FEmbedDepth = 0;
    std::vector<std::vector<std::string>> FHistory;
    size_t FHistoryPosition = 0;
};
