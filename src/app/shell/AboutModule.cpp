/*
 * Builds and runs a frameless credits window cut to the region that ProgramModule::LogoRegion
 * returns. The constructor lays out the labels and makes the children transparent to the mouse, so
 * the dialog receives the clicks and finds the label under the pointer itself. Showing it fills in
 * the version, loads the picture and starts CaptureMouse, which retries until the grab succeeds;
 * hiding it gives the mouse back. Clicks and keys end in CloseWhenAsked, except on the two mail
 * labels, which act on release through MailClick.
 */
#include "shell/AboutModule.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "help/NewsModule.h"
#include "platform/Canvas.h"
#include "services/ProgramServices.h"
#include "shell/LogoModule.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <filesystem>

namespace {

// A frame over the picture, 3 pixels wide, with nothing filled inside.
class TFrameShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 128), 3));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width: in a widget 577 wide the line's centre runs from 1.5
        // to 575.5, so the 3-pixel stroke covers 0 to 577 and is not cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 20, 20);
    }
};

} // namespace

TFAboutModule::TFAboutModule(const std::string& Folder, QWidget* AParent) : QDialog(AParent), FFolder(Folder)
{
    setObjectName("FAboutModule");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11);
    setFont(font);
    resize(577, 484);
    FDAboutModule = new TECFormDesigner(this);
    FDAboutModule->setObjectName("FDAboutModule");
    FDAboutModule->CaptionSetting().SetHeight(0);
    FDAboutModule->BorderSetting().SetSimple(false);
    FDAboutModule->SetFullScreen(false);
    // Set before SetActive and UpdateRegion at the end of the constructor, so the shape handler is
    // in place when the region is asked for.
    FDAboutModule->OnCreateRgn = [this](TObject*, QRegion& Rgn) { Rgn = FDAboutModuleCreateRgn(); };

    Image = new QLabel(this);
    Image->setObjectName("Image");
    Image->setGeometry(rect());
    Image->setAlignment(Qt::AlignCenter);
    Shape1 = new TFrameShape(this);
    Shape1->setObjectName("Shape1");
    // The frame leaves the top 79 pixels free and reaches the bottom edge: 484 - 79 = 405 high.
    Shape1->setGeometry(0, 79, width(), height() - 79);

    QFont bold = font;
    bold.setBold(true);
    // Labels are placed by hand, outside any layout, so each must be sized to its caption;
    // mousePressEvent relies on these rectangles to tell what was hit.
    auto label = [&](const char* Name, const char* Caption, int Left, int Top, bool Bold) {
        auto* l = new QLabel(Caption, this);
        l->setObjectName(Name);
        l->move(Left, Top);
        if (Bold) l->setFont(bold);
        l->adjustSize();
        return l;
    };
    // Empty until FormShow writes the version for the language in force at that moment.
    LVersion = label("LVersion", "", 24, 100, true);
    LDevelopment = label("LDevelopment", "Corvantide Brevant 5", 24, 300, true);
    LProgrammers = label("LProgrammers", "Software developers", 24, 328, false);
    LProgrammer1 = label("LProgrammer1", "Score engine team", 200, 328, true);
    LProgrammer2 = label("LProgrammer2", "Desktop program team", 200, 346, true);
    LDesigner = label("LDesigner", "Concept design:", 24, 370, false);
    LDesignerName = label("LDesignerName", "Design team", 200, 370, true);
    LHelp = label("LHelp", "User Guide & Help", 24, 394, false);
    LHelpName = label("LHelpName", "Documentation team", 200, 394, true);
    LMail1 = label("LMail1", "info@example.com", 24, 428, false);
    LMail2 = label("LMail2", "support@example.com", 200, 428, false);
    for (QLabel* mail : {LMail1, LMail2}) {
        QFont link = font;
        link.setUnderline(true);
        mail->setFont(link);
        QPalette palette = mail->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        mail->setPalette(palette);
        mail->setCursor(Qt::PointingHandCursor);
        // Sized again because the underlined font replaced the bold or plain one the label was
        // measured with.
        mail->adjustSize();
    }
    // The credits' words in the interface language; each label fits its text.
    FLAboutModule = new TECFormLanguage(this);
    FLAboutModule->setObjectName("FLAboutModule");
    FLAboutModule->OnTranslated = [this] {
        for (QLabel* credit : {LProgrammers, LProgrammer1, LProgrammer2, LDesigner, LDesignerName, LHelp, LHelpName})
            credit->adjustSize();
    };
    FLAboutModule->SetLanguage("ENU");
    // The box takes every click itself and hands it to the control under the pointer.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The file name is public and read only in FormShow, so it can be changed between construction
    // and the first show.
    FPictureFile = "About.bmp";
    FDAboutModule->SetActive(true);
    FDAboutModule->UpdateRegion();
}

std::string TFAboutModule::VersionText(const std::string& Language)
{
    // "RUS" gets the Cyrillic wording; every other code, an empty one included, gets the English.
    return Language == "RUS" ? "\u0412\u0435\u0440\u0441\u0438\u044f 5.320" : "Version 5.320";
}

bool TFAboutModule::HasPicture() const { return !Image->pixmap().isNull(); }

// Runs on each show. The position and version are worked out again, while the picture is loaded
// only as long as there is none.
void TFAboutModule::FormShow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred on the primary screen, then raised by 40. On a 1920 x 1080 screen at 0,0 that
        // gives x = (1920 - 577) / 2 = 671 and y = (1080 - 484) / 2 - 40 = 258.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2 - 40);
    }
    LVersion->setText(QString::fromStdString(VersionText(ProgramLanguage())));
    LVersion->adjustSize();
    std::error_code error;
    // Joined without a separator, so FFolder must end with one.
    const std::string file = FFolder + FPictureFile;
    // With the error argument, a path that cannot be examined counts as no file instead of
    // throwing; the box then opens without a picture.
    if (!HasPicture() && std::filesystem::is_regular_file(file, error)) {
        QPixmap picture;
        if (picture.load(QString::fromStdString(file))) Image->setPixmap(picture);
    }
}

QRegion TFAboutModule::FDAboutModuleCreateRgn() const { return ProgramModule::LogoRegion(width(), height()); }

void TFAboutModule::CloseWhenAsked()
{
    // With FCloseOnClick false, clicks and keys leave the box open.
    if (FCloseOnClick) close();
}

void TFAboutModule::FormMouseDown() { CloseWhenAsked(); }
void TFAboutModule::FormKeyDown() { CloseWhenAsked(); }
void TFAboutModule::ImageClick() { CloseWhenAsked(); }
void TFAboutModule::Shape1MouseDown() { CloseWhenAsked(); }

void TFAboutModule::MailClick(const QLabel* Label)
{
    // Copied before close(), so the label is not needed once the window starts to go.
    const std::string address = Label->text().toStdString();
    close();
    // OpenUrl is a replaceable hook; while it is empty the click only closes the box.
    if (HelpLinks::OpenUrl) HelpLinks::OpenUrl("mailto:" + address);
}

void TFAboutModule::LMail1Click() { MailClick(LMail1); }
void TFAboutModule::LMail2Click() { MailClick(LMail2); }

void TFAboutModule::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FormShow();
    // The window system takes the grab only once the window is on the screen.
    FGrabTries = 0;
    CaptureMouse();
}

void TFAboutModule::CaptureMouse()
{
    // Ends the chain of retries once the box has been hidden.
    if (!isVisible()) return;
    QWindow* window = windowHandle();
    if (window && window->isExposed() && window->setMouseGrabEnabled(true)) {
        grabMouse();
        return;
    }
    // The first call and up to 99 retries, 10 ms apart, make about one second of trying. The timer
    // is tied to this object, so it does not fire after the box is destroyed.
    if (++FGrabTries < 100) QTimer::singleShot(10, this, [this] { CaptureMouse(); });
}

void TFAboutModule::hideEvent(QHideEvent* Event)
{
    // Undoes both grabs CaptureMouse may have made, the widget's and the window's; one left behind
    // would keep the mouse from other windows.
    releaseMouse();
    if (QWindow* window = windowHandle()) window->setMouseGrabEnabled(false);
    QDialog::hideEvent(Event);
}

void TFAboutModule::mousePressEvent(QMouseEvent* Event)
{
    FPressedMail = nullptr;
    const QPoint p = Event->position().toPoint();
    const QList<QLabel*> credits = {LVersion,  LDevelopment,  LProgrammers, LProgrammer1, LProgrammer2,
                                    LDesigner, LDesignerName, LHelp,        LHelpName};
    // The addresses are tested first: a press on one must not reach CloseWhenAsked, which could
    // close the box before the release.
    for (QLabel* mail : {LMail1, LMail2})
        if (mail->geometry().contains(p)) {
            FPressedMail = mail; // a click: press and release on the address
            return;
        }
    // While the mouse is grabbed, presses outside the window arrive here too, with coordinates
    // beyond rect() or in a corner the mask cuts away.
    if (!rect().contains(p) || !mask().contains(p)) {
        FormMouseDown();
        return;
    }
    for (QLabel* credit : credits)
        if (credit->geometry().contains(p)) {
            ImageClick();
            return;
        }
    if (Shape1->geometry().contains(p))
        Shape1MouseDown();
    else
        FormMouseDown();
}

void TFAboutModule::mouseReleaseEvent(QMouseEvent* Event)
{
    // Taken and cleared at once, so one press gives at most one click. Pressing on one address and
    // releasing on the other does nothing.
    QLabel* mail = FPressedMail;
    FPressedMail = nullptr;
    if (!mail || !mail->geometry().contains(Event->position().toPoint())) return;
    if (mail == LMail1)
        LMail1Click();
    else
        LMail2Click();
}

// The base class is not called, so Escape has no special role: like any key it closes the box only
// when FCloseOnClick is set.
void TFAboutModule::keyPressEvent(QKeyEvent*) { FormKeyDown(); }
