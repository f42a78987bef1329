// The help viewer control: its file and topics, their history, and what a
// click on a link or a section does.

#include "help/XMLHelp.h"

#include "platform/CaseFold.h"

#include <QMouseEvent>

#include <algorithm>

TECXMLHelp::TECXMLHelp(QWidget* AParent) : TECMarkupView(AParent) {}

TECXMLHelp::~TECXMLHelp() = default;
void TECXMLHelp::SetFileName(const std::string& Value)
{
    // Setting the name already held does nothing, so the page keeps its state and the history
    // gains no duplicate entry.
    if (Value == FFileName) return;
    FFileName = Value;
    LoadContainer();
    PushHistory();
    Layout();
    RequestPaint();
}

void TECXMLHelp::Reload()
{
    LoadContainer();
    Layout();
    // The rebuilt page may be shorter than the old one, so the scroll position is clamped after
    // Layout has run.
    ClampScroll();
    RequestPaint();
}

void TECXMLHelp::AddTopic(const std::string& Name)
{
    FTopics.push_back(Name);
    Reload();
}

void TECXMLHelp::ClearTopics()
{
    FTopics.clear();
    Reload();
}

void TECXMLHelp::Back()
{
    // FHistoryPosition is one past the shown entry. At position 3 the shown entry is index 2, so
    // going back loads index 1 and leaves the position at 2.
    if (FHistory.empty() || FHistoryPosition < 2) return;
    FTopics = FHistory[FHistoryPosition - 2];
    --FHistoryPosition;
    Reload();
    if (OnHistory) OnHistory(this);
}

void TECXMLHelp::Forward()
{
    if (FHistoryPosition >= FHistory.size()) return;
    FTopics = FHistory[FHistoryPosition];
    ++FHistoryPosition;
    Reload();
    if (OnHistory) OnHistory(this);
}

void TECXMLHelp::PushHistory()
{
    // Writes over the entry after the shown one if there is one. Entries beyond it stay until
    // DropForwardHistory removes them.
    if (FHistoryPosition < FHistory.size())
        FHistory[FHistoryPosition] = FTopics;
    else
        FHistory.push_back(FTopics);
    ++FHistoryPosition;
    if (OnHistory) OnHistory(this);
}

void TECXMLHelp::DropForwardHistory()
{
    while (FHistoryPosition < FHistory.size()) {
        FHistory.erase(FHistory.begin() + static_cast<std::ptrdiff_t>(FHistoryPosition));
        if (OnHistory) OnHistory(this);
    }
}

// ---- Items, painting requests, scrolling ----

void TECXMLHelp::FollowLocalLink(const std::string& Target)
{
    for (const TECXMLLine* item : Items()) {
        // The first item whose node text equals the target, case ignored, wins; with no match the
        // page stays where it is.
        if (!item->Node || !AnsiSameText(item->Node->Text, Target)) continue;
        ScrollToTop(item->Rect.Top);
        return;
    }
}

void TECXMLHelp::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const QPoint p = Event->position().toPoint();
    const TECXMLLine* item = ItemAt(p.x(), p.y());
    if (item && item->Node && !item->Node->LinkTarget.empty() && item->Node->LinkKind != lkNone) {
        // Copied because following the link can rebuild the page, and the node with its string may
        // go with it.
        const std::string target = item->Node->LinkTarget;
        switch (item->Node->LinkKind) {
        case lkHref:
            if (OnClickRef) OnClickRef(this, target);
            break;
        case lkGref:
            FTopics = {target};
            PushHistory();
            // Must follow PushHistory, which moves the position past the new entry. With four
            // entries and position 2, the new list replaces index 2 and index 3 is erased here.
            DropForwardHistory();
            LoadContainer();
            Layout();
            RequestPaint();
            break;
        case lkLref: FollowLocalLink(target); break;
        default: break;
        }
        return;
    }
    if (item && item->Node && item->Node->Kind == nkMore) {
        Toggle(*item->Node);
        return;
    }
    StartDragging(p.x(), p.y());
}
