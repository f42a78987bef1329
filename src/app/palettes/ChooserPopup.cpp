/*
 * Gives small tool windows their common life: show, preview keys, report a choice, close and be
 * freed. Losing the focus or the activation leads to Leave, which decides whether the popup may
 * close. While it is visible, the popup filters the application's events so that keyPressEvent
 * sees a child control's key before the control does. The library variant adds a button column and
 * a scroll box on top of this.
 */
#include "palettes/ChooserPopup.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/QtColor.h"
#include "platform/Canvas.h"
#include "services/BrevantInterface.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>

TFChooserPopup::TFChooserPopup(const QString& Caption, bool Skin, QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    // Closing deletes the popup, so it has to be created with new, and a pointer to it must not be
    // used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    SetBorderIcons(this, biSystemMenu);
    QFont font(QString::fromStdString(SubstituteFontFace("MS Sans Serif")));
    font.setPixelSize(11); // 8 points
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(static_cast<TColor>(15653074)));
    setPalette(colours);
    setAutoFillBackground(true);
    if (Skin) FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skSmall);
    // Without a skin the popup itself serves as the client area, so Client() is never nil after
    // construction.
    FClient = FDesigner ? FDesigner->Client() : this;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        // The keyboard focus went from the popup to another window.
        const bool hadFocus = Old && (Old == this || isAncestorOf(Old));
        // Now is nil when no widget of the application takes the focus; that case is left to
        // changeEvent, which watches the activation.
        if (hadFocus && Now && Now->window() != this && isVisible()) Leave();
    });
}

// A popup destroyed while still visible takes its filter off here, because the base destructor can
// no longer reach this class's hideEvent.
TFChooserPopup::~TFChooserPopup()
{
    if (FPreviewing) qApp->removeEventFilter(this);
}

// The objectName must be set before the first call, as the language object's name comes from it:
// "FChooseClef" gives "FLChooseClef". Later calls reuse the same object.
void TFChooserPopup::TranslateTexts()
{
    if (!FLanguage) {
        FLanguage = new TECFormLanguage(this);
        FLanguage->setObjectName("FL" + objectName().mid(1));
    }
    FLanguage->SetLanguage("ENU");
    FLanguage->Translate();
}

void TFChooserPopup::SetClientSize(int W, int H)
{
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    resize(W + frame.left() + frame.right(), H + frame.top() + frame.bottom());
}

// OnChoose runs before the close because handlers read the choice back from the popup.
void TFChooserPopup::Choose(bool Close)
{
    if (OnChoose) OnChoose(this);
    if (Close) close();
}

// A move holds the popup open only while MoveGuard is set; HoldOpen does so regardless of both
// flags.
void TFChooserPopup::Leave()
{
    if ((!Moving || !MoveGuard) && !HoldOpen) close();
}

// Moving is set around the whole dispatch, so a moveEvent override sees it too. The former value
// is put back instead of false, so a move nested in another does not end the outer one's
// protection.
bool TFChooserPopup::event(QEvent* Event)
{
    if (Event->type() != QEvent::Move) return QWidget::event(Event);
    const bool moving = Moving;
    Moving = true;
    const bool result = QWidget::event(Event);
    Moving = moving;
    return result;
}

// Esc returns with the event still accepted, which makes the filter swallow the key. QWidget's
// handler ignores the others, so they go on to the control.
void TFChooserPopup::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// This change arrives on gaining the activation as well as on losing it, hence the isActiveWindow
// test.
void TFChooserPopup::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) Leave();
}

// The flag pairs one installation with one removal, even if several show events arrive in a row.
void TFChooserPopup::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!FPreviewing) qApp->installEventFilter(this);
    FPreviewing = true;
}

void TFChooserPopup::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    if (FPreviewing) qApp->removeEventFilter(this);
    FPreviewing = false;
}

bool TFChooserPopup::eventFilter(QObject* Watched, QEvent* Event)
{
    // Key preview: the popup's key handler sees its controls' keys first.
    if (Event->type() == QEvent::KeyPress && Watched != this && Watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(Watched))) {
        // The handler gets a copy, so its accept or ignore does not touch the event that the
        // control may still receive.
        auto* key = static_cast<QKeyEvent*>(Event);
        QKeyEvent preview(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                          key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        // Starts out accepted: an override that simply returns has consumed the key, and one that
        // calls ignore lets it through.
        preview.setAccepted(true);
        keyPressEvent(&preview);
        if (preview.isAccepted()) return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

QLabel* TFChooserPopup::NewGroupHeading(const QString& Text, QWidget* Panel)
{
    auto* label = new QLabel(Text, Panel);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    label->setPalette(palette);
    return label;
}

TFLibraryPopup::TFLibraryPopup(const QString& Caption, const char* Name, int ClientWidth, const QString& PlusHint,
                               const QString& MinusHint, const std::function<void()>& Plus,
                               const std::function<void()>& Minus, QWidget* AParent)
    : TFChooserPopup(Caption, true, AParent)
{
    // The name has to be in place before TranslateTexts at the end, which also needs the buttons
    // to exist.
    setObjectName(Name);
    SetClientSize(ClientWidth, 60);
    auto* panel = new QWidget(Client());
    panel->setGeometry(0, 0, 25, Client()->height());
    // Button is a reference to the member itself, so the loop below fills CBPlus and CBMinus.
    const struct {
        TECCharButton*& Button;
        const char* Name;
        const char* Caption;
        const QString& Hint;
        const std::function<void()>& Click;
        int Top;
    } buttons[] = {{CBPlus, "CBPlus", "+", PlusHint, Plus, 2}, {CBMinus, "CBMinus", "-", MinusHint, Minus, 25}};
    for (const auto& b : buttons) {
        b.Button = new TECCharButton(panel);
        b.Button->setObjectName(b.Name);
        b.Button->SetCaption(b.Caption);
        b.Button->setToolTip(b.Hint);
        b.Button->setGeometry(2, b.Top, 21, 21);
        // Copies the function, since b.Click refers to a constructor parameter that may be gone
        // when the click comes.
        b.Button->SetOnClick([Click = b.Click](TObject*) { Click(); });
    }
    SBButtons = new QScrollArea(Client());
    SBButtons->setFrameShape(QFrame::NoFrame);
    SBButtons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PButtons = new QWidget();
    // The scroll area takes ownership of PButtons, which is why it is created without a parent.
    SBButtons->setWidget(PButtons);
    TranslateTexts();
}

// Deleting a label also detaches it from its panel; clearing the list afterwards leaves no
// dangling pointers in Labels().
void TFLibraryPopup::ClearLabels()
{
    for (QLabel* label : FLabels) delete label;
    FLabels.clear();
}
