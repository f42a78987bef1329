/*
 * Skins windows, places popups, and routes topics and help pages to whatever displays them.
 * ApplyFormSkin fills a designer on a temporary form from one row of the template table, then
 * assigns it to a designer on the real form. The helper window, its factory, the topic list and
 * the lesson flag are shared state in this namespace, and a running lesson blocks topic changes.
 * Help calls choose a container file by language and hand its path and page to the installed
 * display function, or do nothing without one.
 */
#include "services/BrevantInterface.h"

#include "controls/ECFormDesigner.h"
#include "controls/QtColor.h"
#include "platform/Paths.h"
#include "platform/SymbolFont.h"
#include "services/ProgramServices.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <filesystem>
#include <memory>

namespace BrevantInterface {

namespace {

// One row of skin settings. The skin kind indexes the table directly, so the rows must stay in the
// order of the sk constants.
struct TSkinTemplate {
    const char* Folder;
    TColor FormColor;
    bool ToolWindow;
    int CaptionHeight;
    TColor CaptionColor;
    int TextLeft, TextRight;
    int ButtonWidth, ButtonHeight;
    int Ellipse;
};

// The five templates, by kind.
const TSkinTemplate Templates[] = {
    {"Normal", 15653074, false, 24, clBtnFace, 10, -1, 19, 19, 4},
    {"Main", 15653074, false, 29, clBtnFace, 32, 70, 19, 19, 9},
    {"Small", 15653074, true, 17, clBtnFace, 4, 20, 14, 14, 2},
    {"Tools", 15855340, true, 17, clBlack, 4, 18, 14, 14, 2},
    {"Middle", 15855340, true, 24, clBtnFace, 2, 16, 19, 19, 4},
};

QImage SkinPicture(const char* Folder, const QString& Role)
{
    // The path is built as in ":/skins/Main/CloseButton.png"; a picture that Qt cannot load comes
    // back as a null image.
    return QImage(QString(":/skins/") + Folder + "/" + Role + ".png");
}

// The program's icon in the main window's caption: a note of the music font.
QImage ProgramIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(SymbolFont::SymbolsFamily);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(30, 40, 110));
    painter.drawText(QRect(0, -6, 16, 22), Qt::AlignCenter, QString::fromStdString(SymbolFont::SymbolText(45)));
    return image;
}

TECFormButton* AddButton(TECFormDesigner& Designer, const TSkinTemplate& T, TECButtonStyle Style, int Left,
                         const char* Picture)
{
    TECFormButton* button = Designer.Buttons().Add();
    button->SetStyle(Style);
    button->SetLeft(Left);
    // Centres the button in the caption, rounding down: a caption of 24 and a button of 19 give a
    // top of 2.
    button->SetTop((T.CaptionHeight - T.ButtonHeight) / 2);
    button->SetWidth(T.ButtonWidth);
    button->SetHeight(T.ButtonHeight);
    button->SetRightAlign(true);
    button->SetTransparent(true);
    button->Picture().SetImage(SkinPicture(T.Folder, Picture));
    return button;
}

// Fills a template form's designer with the settings of its kind.
void MakeTemplate(TECFormDesigner& Designer, int Kind)
{
    const TSkinTemplate& t = Templates[Kind];
    TECFormCaption& c = Designer.CaptionSetting();
    c.SetHeight(t.CaptionHeight);
    c.SetTextLeft(t.TextLeft);
    c.SetTextRight(t.TextRight);
    c.SetColor(t.CaptionColor);
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    // Only the Tools row has a black caption, so it alone gets white text.
    font.Color = t.CaptionColor == clBlack ? clWhite : clCaptionText;
    font.Style = fsBold;
    c.SetFont(font);
    if (Kind == skMain) {
        c.Icon().SetImage(ProgramIcon());
        c.SetIconLeft(6);
        c.SetIconTop(6);
        c.SetIconVisible(true);
    }
    // The members are references, so setting an image in the loop below changes the caption's own
    // pictures and not copies.
    struct {
        const char* Role;
        TPicture& Active;
        TPicture& Inactive;
    } captions[] = {{"LeftPicture", c.ActiveLeftPicture(), c.DeactiveLeftPicture()},
                    {"RightPicture", c.ActiveRightPicture(), c.DeactiveRightPicture()},
                    {"CenterPicture", c.ActiveCenterPicture(), c.DeactiveCenterPicture()},
                    {"MinRightPicture", c.ActiveMinRightPicture(), c.DeactiveMinRightPicture()}};
    for (auto& picture : captions) {
        picture.Active.SetImage(SkinPicture(t.Folder, QString("Active") + picture.Role));
        picture.Inactive.SetImage(SkinPicture(t.Folder, QString("Deactive") + picture.Role));
    }
    // The index is cast to TPart, so these names must stay in the order of that enumeration, and
    // the loop's 7 must match their number.
    const char* parts[] = {"Left", "Right", "Bottom", "LeftBottom", "RightBottom", "LeftTop", "RightTop"};
    for (int i = 0; i < 7; ++i) {
        auto part = static_cast<TECFormBorder::TPart>(i);
        Designer.BorderSetting().Picture(part).SetImage(SkinPicture(t.Folder, QString(parts[i]) + "Picture"));
        // Inactive border pictures use the prefix "De", as in "DeLeftPicture", while the caption
        // pictures above use "Deactive".
        Designer.BorderSetting().DePicture(part).SetImage(SkinPicture(t.Folder, "De" + QString(parts[i]) + "Picture"));
    }
    // Leaves two pixels between buttons: with a width of 19 the step is 21, which puts the main
    // window's buttons at 2, 23 and 44.
    const int step = t.ButtonWidth + 2;
    AddButton(Designer, t, bsClose, 2, "CloseButton");
    if (Kind == skMain) {
        AddButton(Designer, t, bsMaximized, 2 + step, "MaximizeButton");
        // Shares its place with the maximize button; the two differ in style and picture.
        AddButton(Designer, t, bsNormal, 2 + step, "RestoreButton");
        AddButton(Designer, t, bsMinimized, 2 + 2 * step, "MinimizeButton");
    } else if (Kind == skTools) {
        AddButton(Designer, t, bsCustom, 2 + step, "CustomButton");
    }
    Designer.SetWidthEllipse(t.Ellipse);
    Designer.SetHeightEllipse(t.Ellipse);
}

std::vector<std::string> Topics;
THelperWindow* Helper = nullptr;
THelperWindowFactory HelperFactory = nullptr;
bool LessonIsRunning = false;

} // namespace

TECFormDesigner* ApplyFormSkin(QWidget* Form, int Kind)
{
    // Checked before anything is created, because Kind indexes the table without a further check
    // in MakeTemplate.
    if (Kind < skNormal || Kind > skMiddle || !Form) return nullptr;
    // Lives until the function returns, so the template designer still exists while Assign reads
    // from it.
    auto templateForm = std::make_unique<QWidget>();
    auto* templateDesigner = new TECFormDesigner(templateForm.get());
    MakeTemplate(*templateDesigner, Kind);
    auto* designer = new TECFormDesigner(Form);
    designer->Assign(*templateDesigner);
    const TSkinTemplate& t = Templates[Kind];
    QPalette palette = Form->palette();
    palette.setColor(QPalette::Window, ToQColor(t.FormColor));
    Form->setPalette(palette);
    Form->setAutoFillBackground(true);
    // Qt hides a visible window when its flags change, so a form with a tool skin has to be shown
    // after this call.
    if (t.ToolWindow) Form->setWindowFlag(Qt::Tool, true);
    designer->SetActive(true);
    return designer;
}

QPoint PopupPlaceUnder(QPoint P, int ControlHeight, QSize Popup, const QRect& Screen)
{
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1024 wide, a popup 200
    // wide at x = 950 would end at 1150, so it moves left to 824.
    int left = P.x() + Popup.width() > Screen.right() + 1 ? Screen.right() + 1 - Popup.width() : P.x();
    int top = P.y();
    // On a screen 768 high the limit is 748. A popup 100 high at y = 700 would reach 800, so with
    // a control 20 high it goes above, at 700 - 20 - 100 = 580.
    if (P.y() + Popup.height() >= Screen.bottom() + 1 - 20) {
        top = P.y() - ControlHeight - Popup.height();
        if (top <= Screen.top()) top = Screen.top();
    }
    // Runs after the right-edge correction, so a popup wider than the screen keeps its left edge
    // visible.
    if (left < Screen.left()) left = Screen.left();
    if (top < Screen.top()) top = Screen.top();
    return {left, top};
}

void PlacePopupUnder(QWidget* Control, QWidget* Popup)
{
    // The control's bottom-left corner in screen coordinates. Popup needs its final size by now,
    // since the placement is computed from it.
    const QPoint p = Control->mapToGlobal(QPoint(0, Control->height()));
    QScreen* screen = QGuiApplication::screenAt(p);
    // screenAt finds nothing when the corner lies outside every screen, for example with a window
    // dragged partly off the desktop.
    if (!screen) screen = Control->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    Popup->move(PopupPlaceUnder(p, Control->height(), Popup->size(), area));
}

void SetHelperWindowFactory(THelperWindowFactory Factory) { HelperFactory = Factory; }
void SetHelperWindow(THelperWindow* Window) { Helper = Window; }
void SetLessonRunning(bool Running) { LessonIsRunning = Running; }
bool LessonRunning() { return LessonIsRunning; }
const std::vector<std::string>& HelperTopics() { return Topics; }

void SetHelperTopics(const std::vector<std::string>& Names, bool Recreate, int Left, int Top, int Width, int Height)
{
    if (LessonIsRunning) return;
    // Stored even when there is no helper window, so HelperTopics still returns the latest list.
    Topics = Names;
    if (!Helper) return;
    // The factory's result replaces the stored pointer and may be null, which is why Helper is
    // tested again below.
    if (Recreate && HelperFactory) Helper = HelperFactory(true);
    if (Helper) Helper->ShowTopics(Left, Top, Width, Height);
}

void RefreshHelperWindow()
{
    if (Helper) Helper->LoadHelpFile();
}

namespace {
std::function<void(const std::string&)> HelpDisplay;
} // namespace

// Folder is joined as it stands and must end with a separator. For "UKR" the order is .UKR, .RUS,
// .ENU; for other languages it is their own file, then .ENU.
std::string LanguageFile(const std::string& Folder, const std::string& Name, const std::string& Lang,
                         const std::string& Ext)
{
    const std::string own = Folder + Name + "." + Lang + Ext;
    // With an error code the file checks do not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    if (std::filesystem::is_regular_file(own, error)) return own;
    // Ukrainian falls back to Russian where that ships, then to English.
    const std::string russian = Folder + Name + ".RUS" + Ext;
    if (Lang == "UKR" && std::filesystem::is_regular_file(russian, error)) return russian;
    return Folder + Name + ".ENU" + Ext;
}

std::string LanguageHelpFile(const std::string& Folder, const std::string& Lang, const std::string& Ext)
{
    return LanguageFile(Folder, "Corvantide5", Lang, Ext);
}

void SetHelpDisplay(std::function<void(const std::string& Path)> Display) { HelpDisplay = std::move(Display); }

void ShowHelpContents()
{
    if (!HelpDisplay) return;
    HelpDisplay(LanguageHelpFile(Paths::ProgramDir(), ProgramLanguage(), ".xcf") + "::/" + ContentsPage);
}

void ShowHelpTopic(const std::string& Topic)
{
    if (!HelpDisplay) return;
    // Topic comes without an extension, since ".htm" is added here; ContentsPage already carries
    // its own.
    HelpDisplay(LanguageHelpFile(Paths::ProgramDir(), ProgramLanguage(), ".xcf") + "::/" + Topic + ".htm");
}

} // namespace BrevantInterface
