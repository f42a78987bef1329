#pragma once

// The news window and the helper window: floating windows around the news
// reader and the help viewer, and what their links do.

#include "help/RssReader.h"
#include "help/XMLHelp.h"
#include "services/BrevantInterface.h"

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QFrame;
class TECFormDesigner;
class TECFormLanguage;

namespace HelpLinks {

// Where a link comes from: the downloaded news, or the help the program ships.
enum TSource { lsNews, lsHelper };
// Follows Ref (trimmed) by its prefix: web pages in the browser ("https://"
// only from the help), "chm://" help topics, "tich://" lessons and "cmd://"
// program commands only from the help. False when nothing was done.
bool Follow(const std::string& Ref, TSource Source);
// What opens a web page and what starts a lesson; the desktop's browser and
// nothing by default.
extern std::function<void(const std::string& Url)> OpenUrl;
extern std::function<void(const std::string& Lesson)> StartLesson;

} // namespace HelpLinks

// Bounds text read into a window's place: left, top and width cut at the
// commas, the height from the rest, each keeping its value when it is no
// number; a left below -width or a top below -height becomes 0.
void RestoreWindowBounds(QWidget* Form, const std::string& Section, bool KeepOnScreen);

class TFNewsModule : public QWidget {
public:
    explicit TFNewsModule(QWidget* AParent = nullptr);

    // The news file of the interface language, else the one without language.
    static std::string NewsFile(const std::string& Folder, const std::string& Lang, bool& Found);
    // The news file to show: the downloaded one (in the settings' "News"
    // folder), else the one the program ships.
    static std::string CurrentNewsFile(const std::string& Lang, bool& Found);
    // Shows the news file in the reader; false (nothing set) when there is none.
    bool LoadNews();

    TECFormDesigner* FDNews = nullptr;
    TECRssReader* HNews = nullptr;
    QFrame* SNews = nullptr;
    QCheckBox* CBCancel = nullptr;
    TECFormLanguage* FLNews = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void WriteBounds();
};

class TFHelperModule : public QWidget, public BrevantInterface::THelperWindow {
public:
    explicit TFHelperModule(QWidget* AParent = nullptr);
    ~TFHelperModule() override;

    // The helper topics container of the interface language.
    void LoadHelpFile() override;
    // Reloads the topics and moves out of the way of the rectangle (Left -1000: stays).
    void ShowTopics(int Left, int Top, int Width, int Height) override;
    // The window region's outline for a size.
    static QPolygon RegionOutline(int W, int H);

    TECFormDesigner* FDHelper = nullptr;
    TECXMLHelp* HHelper = nullptr;
    QFrame* SHelper = nullptr;
    QCheckBox* CBCancel = nullptr;
    TECFormLanguage* FLHelperModule = nullptr;

    // The helper window that exists, nil when none; installs the factory.
    static TFHelperModule* Instance();
    static void Install();
    // Keeps the window's place: at its close and when the main window goes.
    void WriteBounds();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
};
