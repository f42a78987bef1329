/*
 * Shows a start picture in a frameless window cut to a rounded rectangle with a figure on top, and
 * keeps track of that one window. ShowSplash creates it if the picture file exists, and
 * ReleaseSplash later lets the user dismiss it. From then on a key, a click or a loss of focus
 * closes it. Closing clears the shared SplashWindow pointer, and Qt then deletes the window, so
 * callers should ask Splash() each time and expect null.
 */
#include "shell/LogoModule.h"

#include "controls/ECFormDesigner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QScreen>

#include <filesystem>

namespace {

// Does not own the window, which deletes itself on closing through WA_DeleteOnClose.
TFLogoModule* SplashWindow = nullptr;

// The figure above the picture's top edge, in window coordinates.
const int Figure[][2] = {
    {446, 79}, {452, 64}, {443, 61}, {441, 61}, {440, 62}, {435, 62}, {432, 59}, {431, 57}, {431, 54}, {432, 52},
    {435, 49}, {442, 49}, {444, 51}, {445, 53}, {445, 56}, {454, 59}, {461, 44}, {446, 39}, {441, 39}, {438, 37},
    {438, 33}, {440, 31}, {442, 30}, {448, 30}, {450, 31}, {451, 33}, {452, 35}, {463, 39}, {471, 23}, {473, 21},
    {471, 19}, {471, 16}, {469, 16}, {469, 8},  {471, 5},  {472, 5},  {474, 3},  {477, 3},  {479, 1},  {484, 1},
    {485, 2},  {487, 2},  {488, 3},  {488, 5},  {489, 5},  {489, 8},  {491, 8},  {491, 17}, {490, 18}, {486, 22},
    {485, 22}, {485, 23}, {479, 39}, {482, 39}, {490, 42}, {492, 40}, {494, 39}, {498, 39}, {500, 40}, {502, 43},
    {502, 46}, {500, 48}, {497, 50}, {493, 50}, {490, 49}, {488, 47}, {477, 43}, {473, 55}, {483, 59}, {484, 59},
    {488, 57}, {491, 57}, {493, 58}, {495, 60}, {495, 62}, {496, 62}, {496, 64}, {495, 64}, {495, 66}, {490, 70},
    {487, 70}, {484, 68}, {483, 67}, {482, 65}, {482, 64}, {472, 61}, {465, 79}};

} // namespace

TFLogoModule::TFLogoModule(const std::string& Folder)
{
    setObjectName("FLogoModule");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11);
    setFont(font);
    resize(540, 410);
    FDAboutModule = new TECFormDesigner(this);
    FDAboutModule->setObjectName("FDAboutModule");
    FDAboutModule->CaptionSetting().SetHeight(0);
    FDAboutModule->BorderSetting().SetSimple(false);
    FDAboutModule->SetWidthEllipse(10);
    FDAboutModule->SetHeightEllipse(10);
    FDAboutModule->SetFullScreen(false);
    // Set before SetActive and UpdateRegion, so the designer has this outline when it needs one.
    FDAboutModule->OnCreateRgn = [this](TObject*, QRegion& Rgn) { Rgn = WindowRegion(); };
    // Showing: the picture sets the size; a picture that cannot be read leaves it.
    QImage picture(QString::fromStdString(Folder + FFileName));
    if (!picture.isNull()) {
        FPicture = picture;
        resize(picture.size());
    }
    FDAboutModule->SetActive(true);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    // Centres the window and lifts it by 40 pixels. On a 1920 by 1080 screen at the origin, a 540
    // by 410 window lands at x 690 and y 335 - 40 = 295.
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2 - 40);
    // Comes after the resize, because the region is computed from the window's current width and
    // height.
    FDAboutModule->UpdateRegion();
}

TFLogoModule::~TFLogoModule()
{
    // The pointer may already be null or name a newer window, so it is cleared only if it still
    // names this one.
    if (SplashWindow == this) SplashWindow = nullptr;
}

QRegion TFLogoModule::WindowRegion() const { return ProgramModule::LogoRegion(width(), height()); }

void TFLogoModule::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void TFLogoModule::CloseWhenClosable()
{
    if (FClosable) close();
}

void TFLogoModule::keyPressEvent(QKeyEvent*) { CloseWhenClosable(); }
void TFLogoModule::mousePressEvent(QMouseEvent*) { CloseWhenClosable(); }
void TFLogoModule::focusOutEvent(QFocusEvent*) { CloseWhenClosable(); }

void TFLogoModule::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // This event comes on gaining activation as well as on losing it; only the loss may close the
    // window.
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow()) CloseWhenClosable();
}

void TFLogoModule::closeEvent(QCloseEvent* Event)
{
    ProgramModule::ClearSplashReference();
    Event->accept();
}

namespace ProgramModule {

// The rounded part starts at y 79, so a 540 by 410 window has a body 331 pixels high. The figure's
// points are fixed and do not scale with the size; its base at y 79 meets the body's top edge.
QRegion LogoRegion(int Width, int Height)
{
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 79, Width, Height - 79), 20, 20);
    QPolygon figure;
    for (const auto& p : Figure) figure << QPoint(p[0], p[1]);
    return QRegion(rounded.toFillPolygon().toPolygon()).united(QRegion(figure, Qt::WindingFill));
}

TFLogoModule* Splash() { return SplashWindow; }

void ShowSplash(const std::string& Folder)
{
    SplashWindow = nullptr;
    // Without the picture the pointer stays null, and ReleaseSplash then does nothing.
    if (!std::filesystem::exists(Folder + "About.bmp")) return;
    SplashWindow = new TFLogoModule(Folder);
    SplashWindow->show();
    // Lets the window be painted now, before the caller goes on with work that may keep the event
    // loop waiting.
    QApplication::processEvents();
}

void ReleaseSplash()
{
    if (!SplashWindow) return;
    // Until this is set, keys, clicks and focus changes leave the window open.
    SplashWindow->SetClosable(true);
    SplashWindow->show();
    SplashWindow->raise();
}

void ClearSplashReference() { SplashWindow = nullptr; }

} // namespace ProgramModule
