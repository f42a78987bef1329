/*
 * Builds and runs the small windows that set a transposition, a beaming style, a note spacing and
 * a page count. The owner loads values through the setters; a user's change goes from a control's
 * signal to OnChange, which carries the value itself or leaves the owner to read the getters. Busy
 * holds reports back while setters change the beaming and spacing counts. FDialogUse, set by
 * SetModal before the window is shown, decides whether a pop-up closes and frees itself or stays
 * with its owner, and whether its place is stored. The page count window is a plain dialog outside
 * this scheme.
 */
#include "dialogs/ModifyPopups.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ImageList.h"
#include "libraries/DialogServices.h"
#include "libraries/Transports.h"
#include "palettes/ButtonGlyphs.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Edit receives the line edit that the spin box creates and owns, so the pointer is valid as long
// as the box is. ReadOnly bars typing while the arrows still step the value.
QSpinBox* CountBox(QWidget* Parent, const char* Name, const char* EditName, int Min, int Max, int Value,
                   QLineEdit*& Edit, bool ReadOnly)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(Name);
    // The range goes first: a new QSpinBox spans 0 to 99 and setValue clamps to the range in
    // force, so a start value outside that span would be cut.
    box->setRange(Min, Max);
    box->setValue(Value);
    Edit = box->findChild<QLineEdit*>();
    Edit->setObjectName(EditName);
    Edit->setReadOnly(ReadOnly);
    return box;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}

using DialogServices::Button;

// A toggle button of a style group, painted with its style.
TECCharButton* StyleButton(QWidget* Parent, const char* Name, int Style, bool Beam)
{
    auto* button = new TECCharButton(Parent);
    button->setObjectName(Name);
    button->SetGroupIndex(1);
    button->SetFlat(true);
    button->SetCustomDraw(true);
    button->setFixedSize(30, 30);
    // The parameters are captured by value because the painting happens after this function has
    // returned. The button holds the closure, so the captured pointer lasts as long as the closure
    // can be called.
    button->OnDrawCharButton = [button, Style, Beam](TObject*, TCanvas& Canvas, TRect R) {
        ProgramModule::PaintStyleButton(button, Canvas, Beam, Style, R);
    };
    return button;
}

void HelperTopic(QWidget* Form, const char* Topic)
{
    const QRect g = Form->frameGeometry();
    BrevantInterface::SetHelperTopics({Topic}, false, g.x(), g.y(), g.width(), g.height());
}

// The main window's usual helper topics take over again.
void HelperContextBack() { BrevantInterface::SetHelperTopics({}, false, 0, 0, 0, 0); }

} // namespace

// ---- TModifyPopup ----

TModifyPopup::TModifyPopup(QWidget* AParent) : QDialog(AParent) {}

void TModifyPopup::Popup(QWidget* Control)
{
    // Set afresh at each call from FDialogUse, so SetModal has to come before Popup. In pop-up use
    // the object is freed after closing, and the caller must not use its pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose, !FDialogUse);
    if (Control) BrevantInterface::PlacePopupUnder(Control, this);
    show();
    raise();
    activateWindow();
}

bool TModifyPopup::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::Move: {
        // The flag covers just the handling of this one move event: a deactivation that arrives
        // inside QDialog::event finds FMoving set and leaves the pop-up open, while one that comes
        // later closes it.
        FMoving = true;
        const bool handled = QDialog::event(Event);
        FMoving = false;
        return handled;
    }
    case QEvent::WindowDeactivate:
        // A window being hidden can lose activation as well; the isVisible() test keeps that from
        // calling close() again. Qt defers the deletion on close to the event loop, so the object
        // is still alive for the QDialog::event call below.
        if (!FDialogUse && !FMoving && !isModal() && isVisible()) close();
        break;
    default: break;
    }
    return QDialog::event(Event);
}

void TModifyPopup::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        // A modal window ends its exec() with the Rejected result. Otherwise close() is used
        // because it goes through closeEvent, where the beaming and spacing windows give the
        // helper topics back, and honours the delete-on-close attribute.
        if (isModal())
            reject();
        else
            close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- TFHeightTranspose ----

TFHeightTranspose::TFHeightTranspose(QWidget* AParent) : TModifyPopup(AParent)
{
    setObjectName("FHeightTranspose");
    setWindowTitle("Transpose");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skSmall, 242, 203);
    setWindowFlag(Qt::Tool, true);
    auto* layout = new QVBoxLayout(client);
    auto* row = new QHBoxLayout;
    LPitch = Label(client, "LPitch", "Count");
    UDPitch = CountBox(client, "UDPitch", "EPitch", -127, 127, 0, EPitch, false);
    row->addWidget(LPitch);
    row->addWidget(UDPitch);
    row->addStretch();
    layout->addLayout(row);
    LVNames = new QTreeWidget(client);
    LVNames->setObjectName("LVNames");
    LVNames->setHeaderHidden(true);
    LVNames->setColumnCount(1);
    LVNames->setRootIsDecorated(false);
    LVNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(LVNames, 1);
    const TCvTransports& library = DialogServices::Transports();
    for (int i = 0; i < library.Count(); ++i) {
        const TCvTransportDescription* d = library.Get(i);
        auto* item = new QTreeWidgetItem(LVNames, {QString::fromStdString(Text::AnsiToUtf8(d->Name))});
        item->setData(0, Qt::UserRole, i);
        // One offset is pushed for each row added, so a row number indexes FOffsets directly; rows
        // added or sorted apart from it would report the wrong entry. A transposition with no
        // entries counts as 0.
        FOffsets.push_back(d->EntryCount() > 0 ? Transport::EntryOffset(d->Entries()[0]) : 0);
    }
    connect(UDPitch, &QSpinBox::valueChanged, this, [this] {
        if (OnChange) OnChange(this, GetPitch());
    });
    // itemClicked comes from the mouse, not from setCurrentItem, so the row that SetPitch selects
    // neither reports a value nor closes the window.
    connect(LVNames, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* Item) { LVNamesClick(LVNames->indexOfTopLevelItem(Item)); });
    // Designed in English: the chosen language's texts go on at once.
    FLHeightTranspose = new TECFormLanguage(this);
    FLHeightTranspose->setObjectName("FLHeightTranspose");
    FLHeightTranspose->SetLanguage("ENU");
}

// Reads FDirect, which SetDirect stores without refreshing the list, so the direction has to be
// set first. In reverse, Value 3 looks for a row whose offset is -3. When no row matches, the
// list's current row stays as it was.
void TFHeightTranspose::SetPitch(int Value)
{
    UDPitch->setValue(Value);
    const int wanted = FDirect == 1 ? Value : -Value;
    for (int i = 0; i < static_cast<int>(FOffsets.size()); ++i)
        if (FOffsets[static_cast<size_t>(i)] == wanted) {
            LVNames->setCurrentItem(LVNames->topLevelItem(i));
            return;
        }
}

int TFHeightTranspose::GetPitch() const { return UDPitch->value(); }

// Undoes the sign turn of SetPitch: in reverse, a row with offset 5 reports -5, and SetPitch(-5)
// would look for 5 again. The offset goes out through OnChange; the count box is not changed.
void TFHeightTranspose::LVNamesClick(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(FOffsets.size())) return;
    const int offset = FOffsets[static_cast<size_t>(Index)];
    if (OnChange) OnChange(this, FDirect == 1 ? offset : -offset);
    close();
}

// ---- TFBarUnion ----

TFBarUnion::TFBarUnion(QWidget* AParent) : TModifyPopup(AParent)
{
    setObjectName("FBarUnion");
    setWindowTitle("Beaming note style");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skSmall, 321, 210);
    auto* layout = new QVBoxLayout(client);
    CBActive = new QCheckBox("Active", client);
    CBActive->setObjectName("CBActive");
    layout->addWidget(CBActive);
    GBBarUnion = new QGroupBox(" Beaming note ", client);
    GBBarUnion->setObjectName("GBBarUnion");
    auto* grid = new QGridLayout(GBBarUnion);
    CBNone = StyleButton(GBBarUnion, "CBNone", 0, true);
    CBFull = StyleButton(GBBarUnion, "CBFull", 1, true);
    CBSize = StyleButton(GBBarUnion, "CBSize", 2, true);
    CBCustom = StyleButton(GBBarUnion, "CBCustom", 3, true);
    LNone = Label(GBBarUnion, "LNone", "Do not beam");
    LFull = Label(GBBarUnion, "LFull", "Beam all notes in one group");
    LSize = Label(GBBarUnion, "LSize", "According to time signature");
    LCustom = Label(GBBarUnion, "LCustom", "Number of groups");
    // The least count is 2 because one group has its own style code, 1. The codes for a count then
    // start at 2 + 1 = 3, just past the three fixed styles.
    UDUnionCount = CountBox(GBBarUnion, "UDUnionCount", "EUnionCount", 2, 100, 2, EUnionCount, true);
    int row = 0;
    const std::pair<TECCharButton*, QLabel*> styles[] = {
        {CBNone, LNone}, {CBFull, LFull}, {CBSize, LSize}, {CBCustom, LCustom}};
    for (auto [button, label] : styles) {
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row, 1);
        button->SetOnClick([this](TObject*) { Changed(); });
        ++row;
    }
    grid->addWidget(UDUnionCount, 3, 2);
    layout->addWidget(GBBarUnion);
    CBNone->SetDown(true);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    layout->addLayout(buttons);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    // clicked comes from the user, while a spin box's valueChanged also follows setValue. That is
    // why SetUnionStyle needs Busy and SetActive does not.
    connect(CBActive, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(UDUnionCount, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // Used as a dialog, the place is kept when it closes.
    FormPlace::AtClose(this, [this] {
        if (FDialogUse) FormPlace::WriteBounds(this, "BarUnionForm");
    });
    // Designed in English: the chosen language's texts go on at once.
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLanguage");
    FLanguage->SetLanguage("ENU");
    UpdateControls();
}

void TFBarUnion::SetModal(bool Modal)
{
    // Call before showing: showEvent, event and Popup read FDialogUse. The extra height, 222
    // against 180, goes with the button row that is shown in dialog use.
    FDialogUse = Modal;
    BBOk->setVisible(Modal);
    BBCancel->setVisible(Modal);
    resize(width(), Modal ? 222 : 180);
    UpdateControls();
}

bool TFBarUnion::GetActive() const { return CBActive->isChecked(); }

void TFBarUnion::SetActive(bool A)
{
    CBActive->setChecked(A);
    UpdateControls();
}

// What remains after the three tests is the custom style: a count of 4 gives 5, and the largest,
// 100, gives 101, which fits a byte.
uint8_t TFBarUnion::GetUnionStyle() const
{
    if (CBNone->Down()) return 0;
    if (CBFull->Down()) return 1;
    if (CBSize->Down()) return 2;
    return static_cast<uint8_t>(UDUnionCount->value() + 1);
}

void TFBarUnion::SetUnionStyle(uint8_t S)
{
    // The old value is put back rather than false, so a call made while the owner has Busy set
    // leaves it set.
    const bool busy = Busy;
    Busy = true; // the count's change is no report of the user's
    switch (S) {
    case 0: CBNone->SetDown(true); break;
    case 1: CBFull->SetDown(true); break;
    case 2: CBSize->SetDown(true); break;
    default:
        CBCustom->SetDown(true);
        // Style 5 sets a count of 4. The spin box clamps what is out of its range: style 255 asks
        // for 254 and gets 100, which GetUnionStyle then returns as 101.
        UDUnionCount->setValue(S - 1);
        break;
    }
    Busy = busy;
    UpdateControls();
}

void TFBarUnion::UpdateControls()
{
    // In dialog use "Active" governs nothing.
    const bool active = FDialogUse || CBActive->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(GBBarUnion), static_cast<QWidget*>(LNone), static_cast<QWidget*>(LFull),
                       static_cast<QWidget*>(LSize), static_cast<QWidget*>(LCustom)})
        w->setEnabled(active);
    // In pop-up use the count can be changed just while Active is checked and the custom style is
    // down; in dialog use it is enabled whatever the style.
    UDUnionCount->setEnabled(FDialogUse || (active && CBCustom->Down()));
}

void TFBarUnion::Changed()
{
    // OnChange runs after the control has taken its new state, so the owner can read the getters
    // from inside it.
    if (!Busy && OnChange) OnChange(this);
    UpdateControls();
}

void TFBarUnion::showEvent(QShowEvent* Event)
{
    if (FDialogUse) FormPlace::ReadBounds(this, "BarUnionForm", false);
    TModifyPopup::showEvent(Event);
    HelperTopic(this, "MeasureUnion");
}

void TFBarUnion::closeEvent(QCloseEvent* Event)
{
    HelperContextBack();
    TModifyPopup::closeEvent(Event);
}

// ---- TFAlignMeasure ----

TFAlignMeasure::TFAlignMeasure(QWidget* AParent) : TModifyPopup(AParent)
{
    setObjectName("FAlignMeasure");
    setWindowTitle("Measures alignment style");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skSmall, 338, 178);
    auto* layout = new QVBoxLayout(client);
    CBActive = new QCheckBox("Active", client);
    CBActive->setObjectName("CBActive");
    layout->addWidget(CBActive);
    GBNoteInterval = new QGroupBox(" Note spacing ", client);
    GBNoteInterval->setObjectName("GBNoteInterval");
    auto* grid = new QGridLayout(GBNoteInterval);
    CBEvenly = StyleButton(GBNoteInterval, "CBEvenly", 0, false);
    CBProportional = StyleButton(GBNoteInterval, "CBProportional", 1, false);
    CBPositional = StyleButton(GBNoteInterval, "CBPositional", 2, false);
    LEvenly = Label(GBNoteInterval, "LEvenly", "Evenly");
    LProportional = Label(GBNoteInterval, "LProportional", "Proportionally");
    LPositional = Label(GBNoteInterval, "LPositional", "Position");
    LNoteInterval = Label(GBNoteInterval, "LNoteInterval", "Space between notes");
    LMeasureCount = Label(GBNoteInterval, "LMeasureCount", "Measure count");
    UDNoteInterval = CountBox(GBNoteInterval, "UDNoteInterval", "ENoteInterval", 0, 100, 1, ENoteInterval, true);
    UDMeasureCount = CountBox(GBNoteInterval, "UDMeasureCount", "EMeasureCount", 1, 100, 1, EMeasureCount, true);
    int row = 0;
    const std::pair<TECCharButton*, QLabel*> styles[] = {
        {CBEvenly, LEvenly}, {CBProportional, LProportional}, {CBPositional, LPositional}};
    for (auto [button, label] : styles) {
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row, 1);
        button->SetOnClick([this](TObject*) { Changed(); });
        ++row;
    }
    grid->setHorizontalSpacing(4);
    grid->setContentsMargins(4, 4, 4, 4);
    for (QSpinBox* count : {UDNoteInterval, UDMeasureCount}) count->setFixedWidth(48);
    grid->addWidget(LNoteInterval, 0, 2);
    grid->addWidget(UDNoteInterval, 0, 3);
    grid->addWidget(LMeasureCount, 2, 2);
    grid->addWidget(UDMeasureCount, 2, 3);
    layout->addWidget(GBNoteInterval);
    CBEvenly->SetDown(true);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    layout->addLayout(buttons);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(CBActive, &QCheckBox::clicked, this, [this] { Changed(); });
    for (QSpinBox* count : {UDNoteInterval, UDMeasureCount})
        connect(count, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // Used as a dialog, the place is kept when it closes.
    FormPlace::AtClose(this, [this] {
        if (FDialogUse) FormPlace::WriteBounds(this, "FAlignMeasure");
    });
    // Designed in English: the chosen language's texts go on at once.
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLanguage");
    FLanguage->SetLanguage("ENU");
    UpdateControls();
}

void TFAlignMeasure::SetModal(bool Modal)
{
    FDialogUse = Modal;
    BBOk->setVisible(Modal);
    BBCancel->setVisible(Modal);
    resize(width(), Modal ? 214 : 172);
    UpdateControls();
}

bool TFAlignMeasure::GetActive() const { return CBActive->isChecked(); }

void TFAlignMeasure::SetActive(bool A)
{
    CBActive->setChecked(A);
    UpdateControls();
}

int TFAlignMeasure::GetAlignStyle() const
{
    if (CBPositional->Down()) return 2;
    return CBProportional->Down() ? 1 : 0;
}

// A value outside 0 to 2 leaves the buttons as they are; the enabling is refreshed all the same.
void TFAlignMeasure::SetAlignStyle(int S)
{
    if (S == 2)
        CBPositional->SetDown(true);
    else if (S == 1)
        CBProportional->SetDown(true);
    else if (S == 0)
        CBEvenly->SetDown(true);
    UpdateControls();
}

int TFAlignMeasure::GetNoteInterval() const { return UDNoteInterval->value(); }

void TFAlignMeasure::SetNoteInterval(int Value)
{
    // As in SetUnionStyle, setValue would otherwise reach Changed() through valueChanged and be
    // reported as the user's doing.
    const bool busy = Busy;
    Busy = true;
    UDNoteInterval->setValue(Value);
    Busy = busy;
    UpdateControls();
}

int TFAlignMeasure::GetMeasureCount() const { return UDMeasureCount->value(); }

void TFAlignMeasure::SetMeasureCount(int Value)
{
    const bool busy = Busy;
    Busy = true;
    // The range of the box is 1 to 100, so 0 is stored as 1.
    UDMeasureCount->setValue(Value);
    Busy = busy;
    UpdateControls();
}

void TFAlignMeasure::UpdateControls()
{
    // Here the check box governs dialog use too, unlike in TFBarUnion.
    const bool active = CBActive->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(GBNoteInterval), static_cast<QWidget*>(LEvenly),
                       static_cast<QWidget*>(LProportional), static_cast<QWidget*>(LPositional)})
        w->setEnabled(active);
    // The two counts exclude each other: the space between notes goes with the even and
    // proportional styles, the measure count with position. With Active unchecked both are off.
    const bool interval = active && (CBEvenly->Down() || CBProportional->Down());
    LNoteInterval->setEnabled(interval);
    UDNoteInterval->setEnabled(interval);
    const bool count = active && CBPositional->Down();
    LMeasureCount->setEnabled(count);
    UDMeasureCount->setEnabled(count);
}

void TFAlignMeasure::Changed()
{
    if (!Busy && OnChange) OnChange(this);
    UpdateControls();
}

void TFAlignMeasure::showEvent(QShowEvent* Event)
{
    if (FDialogUse) FormPlace::ReadBounds(this, "FAlignMeasure", false);
    TModifyPopup::showEvent(Event);
    // Comes after ReadBounds, since it sends the window's rectangle and needs the final place.
    HelperTopic(this, "AlignMeasure");
}

void TFAlignMeasure::closeEvent(QCloseEvent* Event)
{
    HelperContextBack();
    TModifyPopup::closeEvent(Event);
}

// ---- TFPageCount ----

TFPageCount::TFPageCount(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FPageCount");
    setWindowTitle("Properties");
    BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QWidget* client = FormPlace::ClientOf(this);
    auto* grid = new QGridLayout(client);
    LCount = Label(client, "LCount", "Page count");
    // Nothing is reported from here: the owner reads UDCount once the dialog is accepted. Typing
    // is allowed, and the spin box keeps the number within 0 to 20.
    UDCount = CountBox(client, "UDCount", "ECount", 0, 20, 0, ECount, false);
    grid->addWidget(LCount, 0, 0);
    grid->addWidget(UDCount, 0, 1);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    // The rest-count dialog's section.
    FormPlace::ReadBounds(this, "PauseCountForm", false);
    FormPlace::KeepBounds(this, "PauseCountForm");
    // Designed in English: the chosen language's texts go on at once.
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLanguage");
    FLanguage->SetLanguage("ENU");
}
