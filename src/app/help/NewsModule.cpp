// The news window, the helper window, and the links of both.

#include "help/NewsModule.h"

#include "controls/Action.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/ECPageControl.h"
#include "platform/CaseFold.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <filesystem>

namespace {

constexpr TColor WindowColor = 0xF1EEEC;

QRect ScreenArea(const QWidget* W)
{
    const QScreen* s = W->screen() ? W->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// A TColor keeps red in its low byte, so 0x800000 gives QColor(0, 0, 0x80), navy.
QColor Rgb(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

void Paint(QWidget* W, TColor Color)
{
    QPalette p = W->palette();
    p.setColor(QPalette::Window, Rgb(Color));
    W->setPalette(p);
    W->setAutoFillBackground(true);
}

QCheckBox* NavyCheckBox(const char* Name, const QString& Caption, QWidget* Parent)
{
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(Name);
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    box->setPalette(p);
    return box;
}

// The controls of both windows, placed in a client area of W x H.
void Arrange(QWidget* Viewer, QFrame* Separator, QCheckBox* Box, int W, int H)
{
    // With H 260 the viewer takes rows 0 to 235, the separator row 240 and the box the last 16
    // rows from 244. The floors of 0 keep a very small window from giving negative sizes.
    Viewer->setGeometry(4, 0, std::max(0, W - 8), std::max(0, H - 24));
    Separator->setGeometry(5, H - 20, std::max(0, W - 10), 1);
    // The whole width, so that a longer text of another language shows whole.
    Box->setGeometry(4, H - 16, std::max(0, W - 8), 16);
}

// A caption button's strip of frames (normal, hot, pressed, inactive) with a
// glyph: 0 close, 1 forward, 2 back.
QImage ButtonStrip(int Glyph)
{
    QImage strip(14 * 4, 14, QImage::Format_RGB32);
    strip.fill(Rgb(WindowColor));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 4; ++f) {
        const int x = f * 14;
        if (f == 1 || f == 2)
            p.fillRect(x + 1, 1, 12, 12, f == 1 ? QColor(0xD8, 0xE4, 0xF8) : QColor(0xB0, 0xC8, 0xF0));
        p.setPen(QPen(f == 3 ? QColor(0x90, 0x90, 0x90) : QColor(0, 0, 0x80), 1.5));
        p.setBrush(p.pen().color());
        if (Glyph == 0) {
            p.drawLine(QPointF(x + 4, 4), QPointF(x + 10, 10));
            p.drawLine(QPointF(x + 10, 4), QPointF(x + 4, 10));
        } else {
            // d mirrors the triangle about the frame's middle: its point is at x + 10 for forward
            // and x + 4 for back.
            const double d = Glyph == 1 ? 1 : -1, cx = x + 7;
            const QPointF tri[3] = {{cx - 3 * d, 3.5}, {cx + 3 * d, 7}, {cx - 3 * d, 10.5}};
            p.drawPolygon(tri, 3);
        }
    }
    return strip;
}

// FromRight is the distance from the right edge; offsets of 4, 19 and 34 leave one pixel between
// buttons 14 wide.
void AddButton(TECFormDesigner* D, int Glyph, int FromRight, TECButtonStyle Style, TNotifyEvent OnClick)
{
    TECFormButton* b = D->Buttons().Add();
    b->SetWidth(14);
    b->SetHeight(14);
    b->SetTop(2);
    b->SetLeft(FromRight);
    b->SetRightAlign(true);
    b->SetStyle(Style);
    b->Picture().SetImage(ButtonStrip(Glyph));
    b->OnClick = std::move(OnClick);
}

// The skinned caption bar: 18 pixels, the window's colour, a navy bold caption.
TECFormDesigner* Skin(QWidget* Form)
{
    // Without a skin this returns null, and the windows then put their controls on themselves in
    // place of the designer's client area. The buttons are cleared for the callers to add their
    // own.
    TECFormDesigner* d = BrevantInterface::ApplyFormSkin(Form, BrevantInterface::skSmall);
    if (!d) return nullptr;
    d->CaptionSetting().SetHeight(18);
    d->CaptionSetting().SetColor(WindowColor);
    TFont font = d->CaptionSetting().Font();
    font.Color = 0x800000;
    font.Style = fsBold;
    d->CaptionSetting().SetFont(font);
    d->Buttons().Clear();
    return d;
}

QPointer<TFHelperModule> Helper;

} // namespace

// ---- Links ----

namespace HelpLinks {

std::function<void(const std::string&)> OpenUrl = [](const std::string& Url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(Url)));
};
std::function<void(const std::string&)> StartLesson;

bool Follow(const std::string& Ref, TSource Source)
{
    const std::string ref = Trim(Ref);
    auto starts = [&](const char* Prefix) {
        const size_t n = std::strlen(Prefix);
        return ref.size() >= n && AnsiSameText(ref.substr(0, n), Prefix);
    };
    // What follows the prefix, at most 100 characters. It is called after starts has matched,
    // since substr throws when the position lies past the end.
    auto rest = [&](const char* Prefix) { return ref.substr(std::strlen(Prefix), 100); };
    if (starts("http://") || (starts("https://") && Source == lsHelper)) {
        if (OpenUrl) OpenUrl(ref);
        return true;
    }
    if (starts("https://")) return false;
    if (starts("chm://")) {
        BrevantInterface::ShowHelpTopic(rest("chm://"));
        return true;
    }
    if (starts("tich://")) {
        if (Source != lsHelper || !StartLesson) return false;
        StartLesson(rest("tich://"));
        return true;
    }
    if (starts("cmd://")) {
        // Program commands come only from the help the program ships: a
        // downloaded news file must not run them.
        if (Source != lsHelper || !ProgramServices()) return false;
        static const char* const commands[][2] = {{"New", "ANew"},         {"Open", "AOpen"}, {"Print", "APrint"},
                                                  {"Preview", "APreview"}, {"Play", "APlay"}, {"Record", "ARecord"}};
        const std::string command = rest("cmd://");
        for (const auto& c : commands)
            if (AnsiSameText(command, c[0])) {
                TCustomAction* action = ProgramServices()->Action(c[1]);
                return action && action->Execute();
            }
    }
    return false;
}

} // namespace HelpLinks

// Leaves the form as it is when there are no settings or no stored text. A left edge further out
// than the form's own width goes to 0: at width 320, -321 does and -320 does not; the top is
// treated alike. KeepOnScreen adds the same for places beyond the screen's width and height.
void RestoreWindowBounds(QWidget* Form, const std::string& Section, bool KeepOnScreen)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const QRect g = Form->geometry();
    TBounds bounds{g.x(), g.y(), g.width(), g.height()};
    const std::string text = ini->ReadString(Section, "Bounds", "");
    if (text.empty()) return;
    ApplyBoundsText(text, bounds);
    if (bounds.Left < -bounds.Width) bounds.Left = 0;
    if (bounds.Top < -bounds.Height) bounds.Top = 0;
    if (KeepOnScreen) {
        const QRect screen = ScreenArea(Form);
        if (bounds.Left > screen.width()) bounds.Left = 0;
        if (bounds.Top > screen.height()) bounds.Top = 0;
    }
    Form->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

namespace {

void WriteBoundsOf(QWidget* Form, const std::string& Section)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const QRect g = Form->geometry();
    ini->WriteString(Section, "Bounds", BoundsToText({g.x(), g.y(), g.width(), g.height()}));
}

} // namespace

// ---- News window ----

TFNewsModule::TFNewsModule(QWidget* AParent) : QWidget(AParent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("FNewsModule");
    setWindowTitle(QStringLiteral("  Last news "));
    setAttribute(Qt::WA_DeleteOnClose);
    Paint(this, WindowColor);
    resize(320, 260);
    FDNews = Skin(this);
    if (FDNews) AddButton(FDNews, 0, 4, bsClose, [this](TObject*) { close(); });
    QWidget* client = FDNews ? FDNews->Client() : this;
    HNews = new TECRssReader(client);
    HNews->SetParagraph(8);
    HNews->SetAutosize(false);
    HNews->SetColor(0xFFFFFF);
    HNews->OnClickRef = [](TObject*, const std::string& Ref) { HelpLinks::Follow(Ref, HelpLinks::lsNews); };
    SNews = new QFrame(client);
    SNews->setFrameShape(QFrame::HLine);
    CBCancel = NavyCheckBox("CBCancel", QStringLiteral("Get news"), client);
    // setChecked does not emit clicked, so loading the setting does not write it back.
    CBCancel->setChecked(ProgramServices() && ProgramServices()->BoolSetting(psNews));
    connect(CBCancel, &QCheckBox::clicked, this, [](bool Checked) {
        if (ProgramServices()) ProgramServices()->SetNews(Checked);
    });
    FLNews = new TECFormLanguage(this);
    FLNews->setObjectName("FLNews");
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLNews->SetLanguage("ENU");
    RestoreWindowBounds(this, "NewsModule", false);
    // Qt holds back the resize event of a window not yet shown, so the controls are placed here
    // once by hand.
    Arrange(HNews, SNews, CBCancel, client->width(), client->height());
}

void TFNewsModule::WriteBounds() { WriteBoundsOf(this, "NewsModule"); }

// Prefers the file of the language and falls back to the general one, whose name is returned even
// when it is missing; Found tells. The error code keeps a failed file test from throwing.
std::string TFNewsModule::NewsFile(const std::string& Folder, const std::string& Lang, bool& Found)
{
    std::error_code error;
    std::string file = Folder + "music_notation_software_" + Lang + ".rss";
    if (!std::filesystem::is_regular_file(file, error)) file = Folder + "music_notation_software.rss";
    Found = std::filesystem::is_regular_file(file, error);
    return file;
}

// For ENU the order is: downloaded ENU file, downloaded general file, shipped ENU file, shipped
// general file. A downloaded general file thus wins over a shipped one in the user's language.
std::string TFNewsModule::CurrentNewsFile(const std::string& Lang, bool& Found)
{
    const std::string downloaded = NewsFile(Paths::SettingsDir() + "News/", Lang, Found);
    return Found ? downloaded : NewsFile(Paths::ResourcesDir() + "News/", Lang, Found);
}

bool TFNewsModule::LoadNews()
{
    bool found = false;
    const std::string file = CurrentNewsFile(ProgramLanguage(), found);
    if (!found) return false;
    HNews->SetFileName(file);
    return true;
}

void TFNewsModule::closeEvent(QCloseEvent* Event)
{
    WriteBounds();
    QWidget::closeEvent(Event);
}

void TFNewsModule::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The event comes on gaining and on losing activation; the window closes on losing it, so a
    // click on another window dismisses it. The visibility test leaves out a window that is not on
    // screen.
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

void TFNewsModule::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    QWidget* client = FDNews ? FDNews->Client() : this;
    if (HNews) Arrange(HNews, SNews, CBCancel, client->width(), client->height());
}

// ---- Helper window ----

TFHelperModule::TFHelperModule(QWidget* AParent) : QWidget(AParent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("FHelperModule");
    setWindowTitle(QStringLiteral("Helper"));
    setAttribute(Qt::WA_DeleteOnClose);
    // It opens beside the work: the keys stay with the window being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(140, 48);
    Paint(this, WindowColor);
    resize(260, 180);
    FDHelper = Skin(this);
    if (FDHelper) {
        AddButton(FDHelper, 0, 4, bsClose, [this](TObject*) { close(); });
        AddButton(FDHelper, 1, 19, bsCustom, [this](TObject*) { HHelper->Forward(); });
        AddButton(FDHelper, 2, 34, bsCustom, [this](TObject*) { HHelper->Back(); });
        FDHelper->OnCreateRgn = [this](TObject*, QRegion& Region) {
            Region = QRegion(RegionOutline(width(), height()), Qt::WindingFill);
        };
    }
    QWidget* client = FDHelper ? FDHelper->Client() : this;
    HHelper = new TECXMLHelp(client);
    HHelper->SetParagraph(16);
    HHelper->SetAutosize(false);
    HHelper->SetColor(0xFFFFFF);
    HHelper->OnClickRef = [](TObject*, const std::string& Ref) { HelpLinks::Follow(Ref, HelpLinks::lsHelper); };
    SHelper = new QFrame(client);
    SHelper->setFrameShape(QFrame::HLine);
    CBCancel = NavyCheckBox("CBCancel", QStringLiteral("Do not open on start"), client);
    CBCancel->setFocusPolicy(Qt::NoFocus);
    connect(CBCancel, &QCheckBox::clicked, this, [](bool Checked) {
        if (ProgramServices()) ProgramServices()->SetBoolSetting(psShowHelper, !Checked);
    });
    FLHelperModule = new TECFormLanguage(this);
    FLHelperModule->setObjectName("FLHelperModule");
    FLHelperModule->SetFormName("FHelperModule");
    FLHelperModule->SetLanguage("ENU");

    // 1-2: above the palettes at the main window's left, then the stored place.
    if (ProgramServices()) {
        const QWidget* main = ProgramServices()->MainWindow();
        // With a main window 800 high, a tool area of 100 and the helper at 180, its top goes to
        // 800 - 100 - 180 - 12 = 508. Stored bounds, read next, replace this place.
        move(main->x(), main->height() - ProgramServices()->ToolAreaHeight() - height() - 12);
    }
    RestoreWindowBounds(this, "HelperModule", true);
    // A left of -1000 means no dialog to keep clear of: the topics are filled in and the window
    // stays.
    ShowTopics(-1000, 0, 0, 0);
    CBCancel->setChecked(!(ProgramServices() && ProgramServices()->BoolSetting(psShowHelper)));
    LoadHelpFile();
    Arrange(HHelper, SHelper, CBCancel, client->width(), client->height());
    Helper = this;
}

TFHelperModule::~TFHelperModule()
{
    // A closed window is deleted later, when a new one may already be the current helper. Passing
    // Helper and not null then keeps the new one registered.
    if (Helper == this) Helper = nullptr;
    BrevantInterface::SetHelperWindow(Helper);
}

void TFHelperModule::WriteBounds() { WriteBoundsOf(this, "HelperModule"); }

void TFHelperModule::LoadHelpFile()
{
    HHelper->SetFileName(BrevantInterface::LanguageHelpFile(Paths::ProgramDir(), ProgramLanguage(), ".xcf"));
}

// Refills the topics in one update, then moves the window sideways out from under a dialog given
// by Left and Width. Rows are not compared, so a dialog far above or below moves it too.
void TFHelperModule::ShowTopics(int Left, int, int Width, int)
{
    HHelper->BeginUpdate();
    HHelper->ClearTopics();
    for (const std::string& name : BrevantInterface::HelperTopics()) HHelper->AddTopic(name + ".xml");
    HHelper->EndUpdate();
    if (Left <= -1000) return;
    const int wl = x(), ww = width(), sw = ScreenArea(this).width();
    int left = wl;
    // A dialog at the helper's own left covers it too.
    if (Left <= wl && wl < Left + Width) {
        // Leaves 16 pixels of overlap. Helper at 100, 260 wide, dialog from 50 to 450: it goes to
        // 434, or to 340 on a screen 600 wide, where 434 + 260 would pass the edge.
        left = Left + Width - 16;
        if (left + ww >= sw) left = sw - ww;
    } else if (wl < Left && Left < wl + ww) {
        // Here the dialog covers the helper's right part: with the same helper and a dialog at 300
        // it goes to 56, and at 200 to 0 instead of -44.
        left = Left - ww + 16 > 0 ? Left - ww + 16 : 0;
    }
    if (left != wl) move(left, y());
}

QPolygon TFHelperModule::RegionOutline(int W, int H)
{
    // A rectangle without two corners: 1 by 4 pixels at the top right and 4 by 1 at the bottom
    // left.
    return QPolygon({{0, 0}, {W - 1, 0}, {W - 1, 4}, {W, 4}, {W, H}, {4, H}, {4, H - 1}, {0, H - 1}, {0, 0}});
}

void TFHelperModule::closeEvent(QCloseEvent* Event)
{
    WriteBounds();
    // Cleared at once, not left to the destructor, so that Instance and the factory do not hand
    // out a window that is closing.
    if (Helper == this) Helper = nullptr;
    BrevantInterface::SetHelperWindow(nullptr);
    QWidget::closeEvent(Event);
}

void TFHelperModule::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    QWidget* client = FDHelper ? FDHelper->Client() : this;
    if (HHelper) Arrange(HHelper, SHelper, CBCancel, client->width(), client->height());
}

TFHelperModule* TFHelperModule::Instance() { return Helper; }

// Registers the factory that gives back the window there is, or a new one when there is none or
// Recreate is set.
void TFHelperModule::Install()
{
    BrevantInterface::SetHelperWindowFactory([](bool Recreate) -> BrevantInterface::THelperWindow* {
        if (Helper && !Recreate) return Helper;
        if (Helper) {
            // close saves the bounds through closeEvent, and the new window's constructor reads
            // them back, so a recreated helper opens in the same place.
            Helper->close();
            Helper = nullptr;
        }
        auto* window = new TFHelperModule(ProgramServices() ? ProgramServices()->MainWindow() : nullptr);
        BrevantInterface::SetHelperWindow(window);
        window->show();
        return window;
    });
}
