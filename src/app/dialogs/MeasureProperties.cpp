/*
 * A modal-style form for one measure's settings: time signature, staff break, page break with
 * empty pages, and note beaming. The constructor builds the controls, the setters load packed
 * integer values into them, and the getters pack the controls' state back into the same encodings.
 * The controls hold the state, apart from the time signature as loaded, which is kept to return
 * values the controls cannot show. Each setter ends in UpdateControls, which derives what is
 * enabled from the check boxes and the pressed beaming button. Cancel does not roll the controls
 * back, so the getters describe a choice only after the dialog was accepted.
 */
#include "dialogs/MeasureProperties.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "dialogs/ModifyPopups.h"
#include "palettes/ButtonGlyphs.h"
#include "services/BrevantInterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A count shown in a read-only edit that only its arrows change.
QSpinBox* CountBox(QWidget* Parent, const char* Name, const char* EditName, int Min, int Max, int Value,
                   QLineEdit*& Edit)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(Name);
    // The range goes in before the value, because a spin box clamps a value to the range it has at
    // that moment, 0 to 99 by default.
    box->setRange(Min, Max);
    box->setValue(Value);
    // The edit is the spin box's own child, so the pointer handed back lives only as long as the
    // box. Making this edit read-only, and not the box, blocks typing but keeps the arrows
    // working.
    Edit = box->findChild<QLineEdit*>();
    Edit->setObjectName(EditName);
    Edit->setReadOnly(true);
    return box;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}

} // namespace

// Widgets are children of the dialog and nested layouts belong to the outer one, so Qt deletes
// them with it. UpdateControls dereferences controls from all three groups, so it may run only
// once they are built.
TFMeasureProperties::TFMeasureProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FMeasureProperties");
    setWindowTitle("Measure properties");
    FLMeasureProperties = new TECFormLanguage(this);
    FLMeasureProperties->setObjectName("FLMeasureProperties");

    auto* layout = new QVBoxLayout(this);
    auto* size = new QGridLayout;
    CBSizeActive = new QCheckBox("Time Signature ", this);
    CBSizeActive->setObjectName("CBSizeActive");
    LNotesCount = Label(this, "LNotesCount", "Note count");
    UDNotesCount = CountBox(this, "UDNotesCount", "ENotesCount", 1, 128, 1, ENotesCount);
    LSizeDoles = Label(this, "LSizeDoles", "Size");
    CBSizeDoles = new QComboBox(this);
    CBSizeDoles->setObjectName("CBSizeDoles");
    CBSizeDoles->addItems({"2", "4", "8", "16", "32", "64"});
    size->addWidget(CBSizeActive, 0, 0, 1, 4);
    size->addWidget(LNotesCount, 1, 0);
    size->addWidget(UDNotesCount, 1, 1);
    size->addWidget(LSizeDoles, 1, 2);
    size->addWidget(CBSizeDoles, 1, 3);
    layout->addLayout(size);

    CBLineBreak = new QCheckBox("Staff break", this);
    CBLineBreak->setObjectName("CBLineBreak");
    layout->addWidget(CBLineBreak);
    auto* pages = new QGridLayout;
    CBPageBreak = new QCheckBox("Page break", this);
    CBPageBreak->setObjectName("CBPageBreak");
    LPageCount = Label(this, "LPageCount", "Empty pages after break");
    UDPageCount = CountBox(this, "UDPageCount", "EPageCount", 0, 100, 0, EPageCount);
    pages->addWidget(CBPageBreak, 0, 0, 1, 2);
    pages->addWidget(LPageCount, 1, 0);
    pages->addWidget(UDPageCount, 1, 1);
    layout->addLayout(pages);

    CBJoinActive = new QCheckBox("Beaming note style ", this);
    CBJoinActive->setObjectName("CBJoinActive");
    layout->addWidget(CBJoinActive);
    auto* join = new QGridLayout;
    // The table holds references to the member pointers, so the loop below fills the members
    // themselves. The row order matters: the index is the grid row, the style passed to the
    // painter and the code used by SetJoinStyle and GetJoinStyle.
    struct {
        TECCharButton*& Button;
        QLabel*& Caption;
        const char *Name, *LabelName, *Text;
    } styles[] = {{CBJoinNone, LJoinNone, "CBJoinNone", "LJoinNone", "Do not beam"},
                  {CBJoinFull, LJoinFull, "CBJoinFull", "LJoinFull", "Beam all notes in one group"},
                  {CBJoinSize, LJoinSize, "CBJoinSize", "LJoinSize", "According to time signature"},
                  {CBJoinCustom, LJoinCustom, "CBJoinCustom", "LJoinCustom", "Number of groups"}};
    int style = 0;
    for (auto& s : styles) {
        s.Button = new TECCharButton(this);
        s.Button->setObjectName(s.Name);
        // The four buttons share one group. SetJoinStyle only presses a button and never releases
        // the others, so it counts on the group to keep a single one down.
        s.Button->SetGroupIndex(1);
        s.Button->SetFlat(true);
        s.Button->SetCustomDraw(true);
        s.Button->setFixedSize(30, 30);
        // Button and style are captured by value, since the table is local and the counter moves
        // on while the handler is called later.
        s.Button->OnDrawCharButton = [button = s.Button, style](TObject*, TCanvas& Canvas, TRect R) {
            ProgramModule::PaintStyleButton(button, Canvas, true, style, R);
        };
        // Choosing a style decides whether the group count can be edited, so a click has to
        // refresh the enabled states.
        s.Button->SetOnClick([this](TObject*) { UpdateControls(); });
        s.Caption = Label(this, s.LabelName, s.Text);
        join->addWidget(s.Button, style, 0);
        join->addWidget(s.Caption, style, 1);
        ++style;
    }
    UDJoinCount = CountBox(this, "UDJoinCount", "EJoinCount", 2, 100, 2, EJoinCount);
    // Row 3 is the row of CBJoinCustom, the only style that uses this count.
    join->addWidget(UDJoinCount, 3, 2);
    layout->addLayout(join);
    CBJoinNone->SetDown(true);

    BBOk = new QPushButton("OK", this);
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    BBHelp = new QPushButton("Help", this);
    BBHelp->setObjectName("BBHelp");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BBOk, BBCancel, BBHelp}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("MeasureProp"); });
    // The clicked signal comes from the user and not from setChecked, which is why the setters
    // call UpdateControls themselves. CBLineBreak is left out because no other control depends on
    // it.
    for (QCheckBox* box : {CBSizeActive, CBPageBreak, CBJoinActive})
        connect(box, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    UpdateControls();
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLMeasureProperties->SetLanguage("ENU");
}

// The high byte is the numerator and the low byte the denominator, 0 meaning no signature: 6/8 is
// 6 * 256 + 8 = 1544. A denominator missing from the list gives index -1 and leaves the combo box
// empty, which GetTimeSignature recognises.
void TFMeasureProperties::SetTimeSignature(uint16_t Value)
{
    FLoadedSignature = Value;
    CBSizeActive->setChecked(Value != 0);
    if (Value != 0) {
        UDNotesCount->setValue(Value >> 8);
        CBSizeDoles->setCurrentIndex(CBSizeDoles->findText(QString::number(Value & 0xFF)));
    } else {
        // Turning the check on offers 4/4.
        UDNotesCount->setValue(4);
        CBSizeDoles->setCurrentIndex(CBSizeDoles->findText("4"));
    }
    UpdateControls();
}

uint16_t TFMeasureProperties::GetTimeSignature() const
{
    if (!CBSizeActive->isChecked()) return 0;
    // What the controls cannot show (a numerator beyond the count's range, a
    // denominator the list lacks) stays as loaded while it is not changed.
    const int loadedNumerator = FLoadedSignature >> 8;
    int numerator = UDNotesCount->value();
    // A loaded 200/4 shows as 128, and 200 clamped to 1..128 is also 128, so the count is taken as
    // unchanged and 200 is returned. Without the test for 0, a new signature with count 1 would
    // match the clamped 0 and come back with numerator 0.
    if (FLoadedSignature != 0 &&
        numerator == std::clamp(loadedNumerator, UDNotesCount->minimum(), UDNotesCount->maximum()))
        numerator = loadedNumerator;
    bool number = false;
    int denominator = CBSizeDoles->currentText().toInt(&number);
    // Index -1 means the user has picked nothing since an unlisted denominator was loaded; any
    // pick makes the index valid and the list text wins.
    if (CBSizeDoles->currentIndex() < 0 && FLoadedSignature != 0)
        denominator = FLoadedSignature & 0xFF;
    else if (!number)
        denominator = 4;
    return static_cast<uint16_t>(numerator * 256 + denominator);
}

void TFMeasureProperties::SetStaffBreak(uint16_t Flag)
{
    CBLineBreak->setChecked(Flag != 0);
    UpdateControls();
}

uint16_t TFMeasureProperties::GetStaffBreak() const { return CBLineBreak->isChecked() ? 1 : 0; }

// The value is the number of empty pages plus one, so 0 can mean no break: 1 is a plain break and
// 3 a break with two empty pages. For 0 the count would be -1, which the spin box clamps to 0.
void TFMeasureProperties::SetPageBreak(uint16_t Value)
{
    CBPageBreak->setChecked(Value != 0);
    UDPageCount->setValue(Value - 1);
    UpdateControls();
}

uint16_t TFMeasureProperties::GetPageBreak() const
{
    return CBPageBreak->isChecked() ? static_cast<uint16_t>(UDPageCount->value() + 1) : 0;
}

void TFMeasureProperties::SetJoinActive(uint8_t Flag)
{
    CBJoinActive->setChecked(Flag != 0);
    UpdateControls();
}

uint8_t TFMeasureProperties::GetJoinActive() const { return CBJoinActive->isChecked() ? 1 : 0; }

// Codes 0 to 2 name the fixed styles; from 3 on the code is the number of groups plus one, so 5
// selects the custom style with 4 groups.
void TFMeasureProperties::SetJoinStyle(uint8_t Style)
{
    switch (Style) {
    case 0: CBJoinNone->SetDown(true); break;
    case 1: CBJoinFull->SetDown(true); break;
    case 2: CBJoinSize->SetDown(true); break;
    default:
        CBJoinCustom->SetDown(true);
        UDJoinCount->setValue(Style - 1);
        break;
    }
    UpdateControls();
}

// The result does not depend on CBJoinActive, so callers need GetJoinActive to know whether the
// style applies. The count's minimum of 2 makes 3 the lowest custom code, clear of the fixed ones.
uint8_t TFMeasureProperties::GetJoinStyle() const
{
    if (CBJoinNone->Down()) return 0;
    if (CBJoinFull->Down()) return 1;
    if (CBJoinSize->Down()) return 2;
    return static_cast<uint8_t>(UDJoinCount->value() + 1);
}

// Only enabled states change here, never values, so a count survives its check box being turned
// off and on again. The beaming buttons stay enabled and only their captions are grayed.
void TFMeasureProperties::UpdateControls()
{
    const bool pages = CBPageBreak->isChecked();
    // The casts give the braced list a single element type, which the loop needs to deduce it from
    // different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(LPageCount), static_cast<QWidget*>(UDPageCount)}) w->setEnabled(pages);
    const bool size = CBSizeActive->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(LNotesCount), static_cast<QWidget*>(LSizeDoles),
                       static_cast<QWidget*>(UDNotesCount), static_cast<QWidget*>(CBSizeDoles)})
        w->setEnabled(size);
    const bool join = CBJoinActive->isChecked();
    for (QLabel* l : {LJoinNone, LJoinFull, LJoinSize, LJoinCustom}) l->setEnabled(join);
    UDJoinCount->setEnabled(join && CBJoinCustom->Down());
}

// F1 opens the same topic as the Help button and stops here. Other keys must reach QDialog, which
// handles Enter and Escape.
void TFMeasureProperties::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("MeasureProp");
        return;
    }
    QDialog::keyPressEvent(Event);
}
