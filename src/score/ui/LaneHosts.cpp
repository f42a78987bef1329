/*
 * Separate windows that each carry one hosted control of a document window, most with a small
 * panel of buttons in the lower left corner. TFLaneHost does the shared work: skin, client area,
 * layout, bounds and key handling; the derived classes choose caption, window flags and key
 * preview and fill the panel. Button commands, verse changes and keys go to DocumentWindow, which
 * is looked up when the event comes, so it may be set after construction; while it is nil they
 * have no effect there. The control itself arrives through SetHostedControl.
 */
#include "score/ui/LaneHosts.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "platform/IniFile.h"
#include "score/ui/FormSkin.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

constexpr int ButtonSize = 16;

// The integer value of the whole text; Default when it is none.
int ParseIntDefault(const std::string& Text, int Default)
{
    if (Text.empty()) return Default;
    char* end = nullptr;
    // Leading blanks are skipped by strtol but trailing ones are not: " 12" gives 12, while "12 "
    // gives Default. The range test also catches values that strtol cut to the limits of a long.
    const long value = std::strtol(Text.c_str(), &end, 10);
    if (*end != '\0' || value < -1000000 || value > 1000000) return Default;
    return static_cast<int>(value);
}

// The integer before the first comma, taken off with the comma; without a
// comma Default, and the text stays.
int CutIntToken(std::string& Text, int Default)
{
    const size_t at = Text.find(',');
    // Unlike the ScoreUi function of the same name, this one leaves a last number in the text.
    // From "5,6" the first call takes 5 and leaves "6"; a second call would give Default, so the
    // last number is read with ParseIntDefault.
    if (at == std::string::npos) return Default;
    const int value = ParseIntDefault(Text.substr(0, at), Default);
    Text.erase(0, at + 1);
    return value;
}

} // namespace

TFLaneHost::TFLaneHost(QWidget* AOwner, const char* Name, const char* Caption, Qt::WindowFlags Flags, bool KeyPreview,
                       TIniFile* Settings)
    : QWidget(AOwner, Flags),
      FSettings(Settings),
      FKeyPreview(KeyPreview)
{
    setObjectName(Name);
    setWindowTitle(Caption);
    FLanguage = new TECFormLanguage(this);
    // Skips the first letter of the name: "FVelocity" gives "FLVelocity". The name must therefore
    // not be empty.
    FLanguage->setObjectName(QString("FL") + (Name + 1));
    FSkin = ScoreUi::ApplyFormSkin(this, ScoreUi::skTools);
    // The second skin button docks the control back. A window without a skin, or with fewer than
    // two buttons, gets no such button.
    if (FSkin && FSkin->Buttons().Count() > 1) FSkin->Buttons().Items(1)->OnClick = [this](TObject*) { DockBack(); };
    FClient = ScoreUi::FormClient(this, FSkin);
    // The hosted control fills the client area; the panel keeps to its corner.
    FLayout = new QVBoxLayout(FClient);
    FLayout->setContentsMargins(0, 0, 0, 0);
    // With a skin the client area is a widget of its own whose size can change apart from the
    // window's, so its resizes are watched to keep the panel in place.
    FClient->installEventFilter(this);
    // Sized before ReadBounds, which keeps the present width and height for numbers it cannot
    // read.
    ScoreUi::SetClientSize(this, FSkin, 520, 200);
    ReadBounds();
}

void TFLaneHost::ReadBounds()
{
    if (!FSettings) return;
    std::string text = FSettings->ReadString(Section(), "Bounds", "");
    if (text.empty()) return;
    int left = CutIntToken(text, x());
    int top = CutIntToken(text, y());
    const int w = CutIntToken(text, width());
    // The last number has no comma after it, so it is parsed as the whole of what is left.
    const int h = ParseIntDefault(text, height());
    // Brings back a window stored wholly beyond the left or top edge: with "-600,50,520,200" left
    // is below -520 and becomes 0, while top stays 50.
    if (left < -w) left = 0;
    if (top < -h) top = 0;
    resize(w, h);
    move(left, top);
}

void TFLaneHost::WriteBounds()
{
    if (!FSettings) return;
    // The order must match the one ReadBounds cuts in. Position and size are given in the same
    // terms that move() and resize() take back.
    FSettings->WriteString(Section(), "Bounds",
                           std::to_string(x()) + "," + std::to_string(y()) + "," + std::to_string(width()) + "," +
                               std::to_string(height()));
}

void TFLaneHost::SetHostedControl(QWidget* Control)
{
    // The old control leaves the filter and the layout but is neither hidden nor deleted, and it
    // stays a child of the client area until someone gives it another parent.
    if (FHostedControl) {
        FHostedControl->removeEventFilter(this);
        FLayout->removeWidget(FHostedControl);
    }
    FHostedControl = Control;
    if (!Control) return;
    Control->setParent(FClient);
    FLayout->addWidget(Control);
    Control->show();
    // Without key preview no filter is set, so the control sees its keys first and only those it
    // leaves unaccepted climb to keyPressEvent.
    if (FKeyPreview) Control->installEventFilter(this);
    // A newly parented child lies above its siblings and would cover the panel.
    if (FPanel) FPanel->raise();
}

void TFLaneHost::DockBack()
{
    if (!DocumentWindow) return;
    DocumentWindow->MakeStripCurrent(FHostedControl);
    DocumentWindow->SetAttachedEditors(true);
}

void TFLaneHost::MakePanel(const char* Name, int Height)
{
    FPanel = new QWidget(FClient);
    FPanel->setObjectName(Name);
    // Starts with no width, as AddButton widens it. It must exist before the first AddButton,
    // which makes its buttons children of it.
    FPanel->resize(0, Height);
}

TECCharButton* TFLaneHost::AddButton(const char* Name, const char* Hint, const QString& Face, TStripCommand Command)
{
    auto* b = new TECCharButton(FPanel);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    b->SetFlat(true);
    b->SetCaption(Face);
    // The running width is the next button's left edge, so buttons stand in the order they are
    // added: at a width of 16 the next one goes to x 16 and the panel grows to 32.
    b->setGeometry(FPanelWidth, 0, ButtonSize, ButtonSize);
    FPanelWidth += ButtonSize;
    FPanel->resize(FPanelWidth, FPanel->height());
    b->SetOnClick([this, Command](TObject*) {
        if (DocumentWindow) DocumentWindow->StripCommand(Command, this);
    });
    return b;
}

void TFLaneHost::PlacePanel()
{
    // The panel is in no layout and floats over the hosted control, so it has to be moved by hand:
    // a client height of 200 and a panel of 16 put it at y 184.
    if (FPanel) FPanel->move(0, FClient->height() - FPanel->height());
}

void TFLaneHost::closeEvent(QCloseEvent* Event)
{
    if (DocumentWindow) {
        DocumentWindow->RemoveStrip(FHostedControl);
        WriteBounds();
    }
    // Hidden, not freed: the document window owns the form and its control.
    Event->accept();
}

void TFLaneHost::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    PlacePanel();
}

void TFLaneHost::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    PlacePanel();
    if (FPanel) FPanel->raise();
}

void TFLaneHost::keyPressEvent(QKeyEvent* Event)
{
    // With key preview the control's keys went to the program already.
    const bool previewed = FKeyPreview && FHostedControl && focusWidget() == FHostedControl;
    // A key the control leaves unaccepted climbs to this window. With preview, eventFilter has
    // already offered it to HostKeyDown, and a second offer could carry out one key press twice.
    // Keys from any other focused child are offered here for the first time.
    if (!previewed && DocumentWindow && DocumentWindow->HostKeyDown(Event->key(), Event->modifiers())) return;
    QWidget::keyPressEvent(Event);
}

bool TFLaneHost::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FClient && Event->type() == QEvent::Resize) PlacePanel();
    if (Watched == FHostedControl && Event->type() == QEvent::KeyPress && DocumentWindow) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // True keeps a key the document window has used from reaching the control as well.
        if (DocumentWindow->HostKeyDown(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// The five hosts --------------------------------------------------------------------

TFWindow::TFWindow(QWidget* AOwner, TIniFile* Settings)
    : TFLaneHost(AOwner, "FWindow", "Second window", Qt::Tool | Qt::WindowStaysOnTopHint, true, Settings)
{
    // No panel is made here, which is why the base class tests FPanel before using it.
    FLanguage->SetLanguage("ENU");
}

TFVelocity::TFVelocity(QWidget* AOwner, TIniFile* Settings)
    : TFLaneHost(AOwner, "FVelocity", "Velocity editor", Qt::Tool | Qt::WindowStaysOnTopHint, true, Settings)
{
    MakePanel("PVelocity", ButtonSize);
    SBIncVelocity = AddButton("SBIncVelocity", "Increment velocity", QString::fromUtf8("\u25b4"), scIncVelocity);
    SBDecVelocity = AddButton("SBDecVelocity", "Decrement velocity", QString::fromUtf8("\u25be"), scDecVelocity);
    SBAlignVelocity = AddButton("SBAlignVelocity", "Align velocity", QString::fromUtf8("\u2261"), scAlignVelocity);
    // These two also report press and release, besides the click command set by AddButton, so the
    // document window can tell how long they are held. The align button sends its click alone.
    for (auto [button, command] : {std::pair{SBIncVelocity, scIncVelocity}, std::pair{SBDecVelocity, scDecVelocity}}) {
        button->OnMouseDown = [this, command](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (DocumentWindow) DocumentWindow->StripButtonDown(command, true);
        };
        button->OnMouseUp = [this, command](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (DocumentWindow) DocumentWindow->StripButtonDown(command, false);
        };
    }
    FLanguage->SetLanguage("ENU");
}

TFPlayback::TFPlayback(QWidget* AOwner, TIniFile* Settings)
    : TFLaneHost(AOwner, "FPlayback", "Playback editor", Qt::Tool | Qt::WindowStaysOnTopHint, true, Settings)
{
    MakePanel("PPlayback", ButtonSize);
    SBIncSize = AddButton("SBIncSize", "Increment size", QString::fromUtf8("\u21a6"), scIncSize);
    SBDecSize = AddButton("SBDecSize", "Decrement size", QString::fromUtf8("\u21a4"), scDecSize);
    SBShiftRight = AddButton("SBShiftRight", "Shift right", QString::fromUtf8("\u25b8"), scShiftRight);
    SBShiftLeft = AddButton("SBShiftLeft", "Shift left", QString::fromUtf8("\u25c2"), scShiftLeft);
    FLanguage->SetLanguage("ENU");
}

TFLyric::TFLyric(QWidget* AOwner, TIniFile* Settings)
    : TFLaneHost(AOwner, "FLyric", "Lyric editor", Qt::Tool | Qt::WindowStaysOnTopHint, false, Settings)
{
    MakePanel("PLyric", 21);
    UDVerse = new QSpinBox(FPanel);
    UDVerse->setObjectName("UDVerse");
    UDVerse->setRange(1, 16);
    UDVerse->setValue(1);
    UDVerse->setToolTip("Verse");
    // Tab and the mouse wheel do not move the focus into the box; only a click does.
    UDVerse->setFocusPolicy(Qt::ClickFocus);
    UDVerse->setGeometry(0, 0, UDVerse->sizeHint().width(), 21);
    // Sized from the box directly, without advancing the running width that AddButton uses; a
    // button added here would not be placed after the box.
    FPanel->resize(UDVerse->width(), 21);
    // Connected after the range and value are set, so building the box reports no verse change.
    connect(UDVerse, &QSpinBox::valueChanged, this, [this](int) { EVerseChange(); });
    FLanguage->SetLanguage("ENU");
}

void TFLyric::EVerseChange()
{
    if (DocumentWindow) DocumentWindow->SetVerse(UDVerse->value());
}

TFEvent::TFEvent(QWidget* AOwner, TIniFile* Settings)
    : TFLaneHost(AOwner, "FEvent", "MIDI Events editor", Qt::Window, true, Settings)
{
    MakePanel("PEvent", ButtonSize);
    CBAddEvent = AddButton("CBAddEvent", "Add event", "+", scAddEvent);
    CBEditEvent = AddButton("CBEditEvent", "Edit event", QString::fromUtf8("\u270e"), scEditEvent);
    CBDeleteEvent = AddButton("CBDeleteEvent", "Delete event", QString::fromUtf8("\u00d7"), scDeleteEvent);
    // Editing and deleting need a selected event, so both stay off until EnableEventButtons is
    // called with true; adding is possible from the start.
    CBEditEvent->setEnabled(false);
    CBDeleteEvent->setEnabled(false);
    FLanguage->SetLanguage("ENU");
}

void TFEvent::EnableEventButtons(bool Selected)
{
    CBEditEvent->setEnabled(Selected);
    CBDeleteEvent->setEnabled(Selected);
}
