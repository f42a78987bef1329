#pragma once

// The news reader control: a local RSS 2.0 file shown as one line per item
// (date, title and a ">>" button that opens the description and the link).

#include "help/MarkupView.h"
#include "platform/Clock.h"

#include <string>

namespace ECRssReader {

// 1..23 for the feed's element names, 0 for any other.
int FindTag(const std::string& Name);
// 1..12 for "Jan".."Dec" (any case), 1 for any other text.
int MonthIndex(const std::string& Name);
// The text before the first Separator, which is cut off S with it; without a
// Separator an empty text, S unchanged.
std::string CutToken(std::string& S, char Separator);
// An RFC 822 date ("Mon, 03 Jan 2007 10:20:30 GMT", weekday, time and zone
// optional, two- or four-digit year) without its time; 0 when it is not one.
TDateTime ParseFeedDate(const std::string& Text);

} // namespace ECRssReader

namespace ECRssReader {
// The items a feed shows at most, its first ones: a news window's worth.
constexpr int MaxFeedItems = 50;
} // namespace ECRssReader

class TECRssReader : public TECMarkupView {
public:
    explicit TECRssReader(QWidget* AParent = nullptr);
    ~TECRssReader() override;

    void SetFileName(const std::string& Value);
    void LoadFeed();

protected:
    void Load() override { LoadFeed(); }
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void ParseFeed(TStream& Stream);
    void FlushItem();
    TECXMLNode& Add(uint8_t Kind, uint16_t Level, bool Inline, std::string Text, uint32_t Color);

    std::string FTitle, FLink, FDescription, FDate; // the pending item
    bool FItemStarted = false;
    int FItemsShown = 0;
};
