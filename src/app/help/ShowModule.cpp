// The lesson's step window.

#include "help/ShowModule.h"

#include "help/NewsModule.h"

#include "controls/ECFormLanguage.h"
#include "platform/CaseFold.h"
#include "services/ProgramServices.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr TColor Cream = 0xF0FBFF;

// Red is the lowest byte: Cream, 0xF0FBFF, gives red 0xFF, green 0xFB and blue 0xF0.
QColor ShowRgb(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// The one step window. A QPointer turns null when the window is deleted, so Instance cannot hand
// out a dangling one.
QPointer<TFShowModule> ShowStep;

} // namespace

// Without Create the result is null when no window exists. The window has no parent to delete it;
// Free does that, and without a window does nothing.
TFShowModule* TFShowModule::Instance(bool Create)
{
    if (!ShowStep && Create) ShowStep = new TFShowModule();
    return ShowStep;
}

void TFShowModule::Free() { delete ShowStep.data(); }

TFShowModule::TFShowModule() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FShowModule");
    setMinimumSize(10, 10);
    QPalette p = palette();
    p.setColor(QPalette::Window, ShowRgb(Cream));
    setPalette(p);
    HShow = new TECXMLHelp(this);
    HShow->setObjectName("HShow");
    HShow->SetParagraph(8);
    HShow->SetAutosize(true);
    HShow->SetColor(Cream);
    HShow->move(8, 8);
    HShow->OnClickRef = [this](TObject*, const std::string& Ref) { HShowClickRef(Ref); };
    SShow = new QFrame(this);
    SShow->setObjectName("SShow");
    SShow->setFrameShape(QFrame::HLine);
    SShow->setFrameShadow(QFrame::Sunken);
    BBNext = new QPushButton(QStringLiteral("Next (Space)"), this);
    BBNext->setObjectName("BBNext");
    connect(BBNext, &QPushButton::clicked, this, &QDialog::accept);
    BBStop = new QPushButton(QStringLiteral("Stop (Esc)"), this);
    BBStop->setObjectName("BBStop");
    connect(BBStop, &QPushButton::clicked, this, &QDialog::reject);
    CBNotStop = new QCheckBox(QStringLiteral("Continue without stop"), this);
    CBNotStop->setObjectName("CBNotStop");
    connect(CBNotStop, &QCheckBox::clicked, this, [this] { CBNotStopClick(); });
    FLShowModule = new TECFormLanguage(this);
    FLShowModule->setObjectName("FLShowModule");
    FLShowModule->SetFormName("FShowModule");
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLShowModule->SetLanguage("ENU");
    // Keyboard preview: the window's keys before its controls'.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    ArrangeStep();
}

TFShowModule::~TFShowModule()
{
    // The QPointer would clear itself only in the base destructors; cleared here, it no longer
    // leads to a window being torn down.
    if (ShowStep == this) ShowStep = nullptr;
}

// Only stores the form; ArrangeStep applies it, so call this before ShowModalStep or ShowPlain.
void TFShowModule::SetForm(bool Modal, bool Stop)
{
    FModal = Modal;
    FStop = Stop;
}

// Sizes the window round the laid-out text in one of three forms: bare, with Stop only, or with
// the full button row. FStop wins when both flags are set.
void TFShowModule::ArrangeStep()
{
    HShow->Layout();
    const int cw = HShow->ContentWidth(), ch = HShow->ContentHeight();
    int w = 0, h = 0;
    const bool buttons = FModal || FStop;
    if (!buttons) {
        w = cw + 16;
        h = ch + 16;
        HShow->resize(w - 16, h - 16);
    } else {
        // "extra" is the height kept for the margins and the button row, and "small" is that plus
        // 20, the least height of the text. A modal step with a text of 300 by 100 becomes 316 by
        // 165.
        const int small = FStop ? 65 : 85, extra = FStop ? 45 : 65;
        w = cw <= 240 ? 240 : cw + 16;
        h = ch <= 20 ? small : ch + extra;
        HShow->resize(w - 16, h - extra);
        SShow->setGeometry(10, h - 51, w - 20, 2);
        CBNotStop->move(10, h - 48);
        CBNotStop->resize(CBNotStop->sizeHint().width(), 17);
        // The buttons widen to a longer text of another language.
        const int stop = std::max(75, BBStop->sizeHint().width());
        // Placed from the right edge: at a width of 316 and the least button widths, Stop starts
        // at 233 and Next at 137.
        const int next = std::max(90, BBNext->sizeHint().width());
        BBStop->setGeometry(w - 8 - stop, h - 30, stop, 25);
        BBNext->setGeometry(w - 8 - stop - 6 - next, h - 30, next, 25);
    }
    // The stop form has room for its Stop button only.
    SShow->setVisible(buttons && !FStop);
    CBNotStop->setVisible(buttons && !FStop);
    BBStop->setVisible(buttons);
    BBNext->setVisible(buttons && !FStop);
    resize(std::max(w, 10), std::max(h, 10));
    // Needs the final size, so it follows the resize.
    setMask(QRegion(RegionOutline(width(), height())));
    // setChecked does not emit clicked, so showing the setting does not write it back through
    // CBNotStopClick.
    CBNotStop->setChecked(ProgramServices() && ProgramServices()->ContinueWithoutStop());
}

QPolygon TFShowModule::RegionOutline(int W, int H)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, W - 1, H - 1), 4.5, 4.5);
    return path.toFillPolygon().toPolygon();
}

// True for Next or Space, false for Stop or Esc. FShownModally is set just while exec runs.
bool TFShowModule::ShowModalStep()
{
    ArrangeStep();
    FShownModally = true;
    const int result = exec();
    FShownModally = false;
    return result == QDialog::Accepted;
}

void TFShowModule::ShowPlain()
{
    ArrangeStep();
    show();
    raise();
}

// True means the key was used up and must go no further. Both keys close the window in whichever
// form it is shown.
bool TFShowModule::FormKeyDown(int Key)
{
    if (Key == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return true;
    }
    if (Key == Qt::Key_Space) {
        done(QDialog::Accepted);
        return true;
    }
    return false;
}

void TFShowModule::CBNotStopClick()
{
    if (ProgramServices()) ProgramServices()->SetContinueWithoutStop(CBNotStop->isChecked());
}

void TFShowModule::HShowClickRef(const std::string& Ref)
{
    const bool web = (Ref.size() >= 7 && AnsiSameText(Ref.substr(0, 7), "http://")) ||
        (Ref.size() >= 8 && AnsiSameText(Ref.substr(0, 8), "https://"));
    if (web && HelpLinks::OpenUrl) HelpLinks::OpenUrl(Ref);
}

void TFShowModule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(ShowRgb(Cream));
    // Inset by 1 so that the pen, 2 wide, lies inside the window's mask; the corners have the
    // radius used in RegionOutline.
    p.drawRoundedRect(QRectF(1, 1, width() - 3, height() - 3), 4.5, 4.5);
}

// Sees the keys before the focused control does. Space therefore means Next even when the Stop
// button or the check box has the focus, and does not press that control.
bool TFShowModule::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(Event)->key())) return true;
    return QDialog::eventFilter(Watched, Event);
}

void TFShowModule::keyPressEvent(QKeyEvent* Event)
{
    if (!FormKeyDown(Event->key())) QDialog::keyPressEvent(Event);
}
