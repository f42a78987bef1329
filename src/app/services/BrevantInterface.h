#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TECFormDesigner;

// Services every window of the program uses: its skin, the placement of a
// chooser popup under its button, and the helper window's topics.
namespace BrevantInterface {

// Skin kinds.
enum { skNormal = 0, skMain = 1, skSmall = 2, skTools = 3, skMiddle = 4 };

// Puts the skin of Kind (0-4) on Form and returns its designer, owned by
// the form; any other kind returns nil and leaves the form unchanged.
TECFormDesigner* ApplyFormSkin(QWidget* Form, int Kind);

// The place of a popup under a control whose bottom-left corner is at P
// (screen coordinates) on a screen of the given rectangle: below the control,
// or above it when the screen's bottom 20 pixels would not leave room, and
// kept inside the screen on the left, right and top.
QPoint PopupPlaceUnder(QPoint P, int ControlHeight, QSize Popup, const QRect& Screen);
// Moves Popup under Control on the screen that holds the control's corner.
void PlacePopupUnder(QWidget* Control, QWidget* Popup);

// The helper window, as the topic service sees it.
class THelperWindow {
public:
    virtual ~THelperWindow() = default;
    // Shows the topics beside the rectangle.
    virtual void ShowTopics(int Left, int Top, int Width, int Height) = 0;
    // Reloads its help container for the current language.
    virtual void LoadHelpFile() = 0;
};
// Makes (Recreate true) the helper window anew; the help subsystem installs it.
using THelperWindowFactory = THelperWindow* (*)(bool Recreate);
void SetHelperWindowFactory(THelperWindowFactory Factory);
// The existing helper window, nil when none; set by the help subsystem.
void SetHelperWindow(THelperWindow* Window);
// While true, the topics do not change (a lesson runs).
void SetLessonRunning(bool Running);
bool LessonRunning();

// The helper window's topic list.
const std::vector<std::string>& HelperTopics();
// Takes a copy of the names as the topic list and shows them beside the
// rectangle in the helper window when there is one (made anew with Recreate);
// nothing while a lesson runs.
void SetHelperTopics(const std::vector<std::string>& Names, bool Recreate, int Left, int Top, int Width, int Height);
// Makes an existing helper window reload its help for the current language.
void RefreshHelperWindow();

// The program's help: pages of the help container of the interface language,
// shown in the program's help viewer window (help/HelpViewer.h makes it
// available: LoadHtmlHelp, FreeHtmlHelp).
// The file of language Lang in Folder: "<Name>.<Lang><Ext>" when it exists,
// else the Russian one for "UKR" where it exists, else the English one
// (unchecked).
std::string LanguageFile(const std::string& Folder, const std::string& Name, const std::string& Lang,
                         const std::string& Ext);
// The help file of language Lang: LanguageFile of "Corvantide5".
std::string LanguageHelpFile(const std::string& Folder, const std::string& Lang, const std::string& Ext);
// The page of the help's contents.
inline constexpr const char* ContentsPage = "Introduction.htm";
// The viewer that shows "FILE::/PAGE"; none (nothing is shown) until the help is loaded.
void SetHelpDisplay(std::function<void(const std::string& Path)> Display);
// The help's first page, "Introduction".
void ShowHelpContents();
// The help page Topic.
void ShowHelpTopic(const std::string& Topic);

} // namespace BrevantInterface
