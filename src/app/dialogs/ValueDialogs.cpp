/*
 * Two property dialogs share the place helpers at the top: one edits a length as text with a unit,
 * the other a whole number with two options. In the length dialog the text field holds the value;
 * the up-down follows what is typed and writes its own position back as text. SetValue turns
 * layout units into that text and GetValue turns the text back, both by the unit from SetUnit, so
 * the unit has to be the same for both calls. Each constructor puts the form at its stored place
 * and hands FormPlace::AtClose the code that stores it again.
 */
#include "dialogs/ValueDialogs.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "services/BrevantInterface.h"
#include "services/DecimalText.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lengths are laid out at a fixed 96 pixels per inch.
constexpr double PixelsPerInch = 96;

// The current bounds go into ApplyBoundsText as starting values. Only the position is applied to
// the form; width and height serve just the checks against the left and top edges.
void RestorePlace(QWidget* Form, const std::string& Section)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    TBounds b{Form->x(), Form->y(), Form->width(), Form->height()};
    ApplyBoundsText(ini->ReadString(Section, "Bounds", ""), b);
    // A form lying wholly beyond the left edge comes back to 0: with a width of 300, a left of
    // -301 becomes 0 while -300 stays.
    if (b.Left < -b.Width) b.Left = 0;
    if (b.Top < -b.Height) b.Top = 0;
    Form->move(b.Left, b.Top);
}

void SavePlace(const QWidget* Form, const std::string& Section)
{
    if (TIniFile* ini = ProgramSettings())
        ini->WriteString(Section, "Bounds", BoundsToText({Form->x(), Form->y(), Form->width(), Form->height()}));
}

using DialogServices::Button;

} // namespace

// ---- TFOffsetValue ----

TFOffsetValue::TFOffsetValue(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FOffsetValue");
    setWindowTitle("Properties");
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QWidget* client = FDesigner ? FDesigner->Client() : this;
    auto* grid = new QGridLayout(client);
    LStart = new QLabel("Offset", client);
    LStart->setObjectName("LStart");
    EStart = new QLineEdit(client);
    EStart->setObjectName("EStart");
    EStart->installEventFilter(this);
    UDStart = new TUpDown(client);
    UDStart->setObjectName("UDStart");
    UDStart->setFixedSize(16, 22);
    // The range counts in the shown unit, millimetres, inches or pixels, and not in layout units.
    UDStart->Min = -1000;
    UDStart->Max = 1000;
    UDStart->SetPosition(1);
    grid->addWidget(LStart, 0, 0);
    grid->addWidget(EStart, 0, 1);
    grid->addWidget(UDStart, 0, 2);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    grid->addLayout(buttons, 1, 0, 1, 3);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(EStart, &QLineEdit::textChanged, this, [this] {
        // FBusy is above zero while the up-down itself writes the text. Without this check its
        // click would set the position a second time from the text just formatted.
        if (FBusy) return;
        if (const std::optional<double> x = ParseValue(EStart->text().toStdString()))
            UDStart->SetPosition(static_cast<int>(std::lround(*x)));
    });
    UDStart->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        ++FBusy;
        EStart->setText(QString::fromStdString(FormatValue(UDStart->Position())));
        --FBusy;
    };
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLOffsetValue");
    FLanguage->SetLanguage("ENU");
    RestorePlace(this, "OffsetValueForm");
    FormPlace::AtClose(this, [this] { SavePlace(this, "OffsetValueForm"); });
    EStart->setText(QString::fromStdString(FormatValue(UDStart->Position())));
}

// Text already in the field is left as it is, and GetValue then reads it in the new unit. Without
// the clamp an unknown unit would be written as millimetres by FormatValue but converted as pixels
// by SetValue and GetValue.
void TFOffsetValue::SetUnit(int Unit) { FUnit = std::clamp(Unit, 0, 2); }

std::string TFOffsetValue::FormatValue(double Value) const
{
    switch (FUnit) {
    case 1: return DecimalText::Format(Value, 3) + "in";
    case 2: return std::to_string(static_cast<long long>(std::llround(Value))) + "p";
    default: return DecimalText::Format(Value, 1) + "mm";
    }
}

std::optional<double> TFOffsetValue::ParseValue(const std::string& Text) { return DecimalText::ParseRun(Text, true); }

void TFOffsetValue::SetValue(int16_t Value)
{
    // 768 units are 96 pixels, which unit 0 shows as 96 * 25.4 / 96 = 25.4 and unit 1 as 1.
    const double x = Value / 8.0;
    const double shown = FUnit == 0 ? x * 25.4 / PixelsPerInch : FUnit == 1 ? x / PixelsPerInch : x;
    EStart->setText(QString::fromStdString(FormatValue(shown)));
}

std::optional<int> TFOffsetValue::GetValue() const
{
    const std::optional<double> x = ParseValue(EStart->text().toStdString());
    if (!x) return std::nullopt;
    // The reverse of SetValue: 25.4 millimetres give 25.4 * 8 / (25.4 / 96) = 768 units.
    const double units = FUnit == 0 ? *x * 8 / (25.4 / PixelsPerInch) : FUnit == 1 ? *x * 8 * PixelsPerInch : *x * 8;
    // The spacing setters take 16-bit values: a longer length stops at their limits.
    const double limited = std::clamp(units, static_cast<double>(std::numeric_limits<int16_t>::min()),
                                      static_cast<double>(std::numeric_limits<int16_t>::max()));
    return static_cast<int>(std::nearbyint(limited));
}

bool TFOffsetValue::eventFilter(QObject* Watched, QEvent* Event)
{
    // Returning true swallows the key before the line edit sees it. setText sends no key presses,
    // so the unit letters that FormatValue appends still reach the field.
    if (Watched == EStart && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || text.isEmpty()) return false;
        const QChar c = text.at(0);
        if (c.isDigit() || c == '-') return false;
        // Pixels are written as whole numbers, so a decimal separator is let through for the other
        // two units only.
        if (DecimalText::IsSeparator(c) && FUnit != 2) return false;
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- TFMeasureNumber ----

TFMeasureNumber::TFMeasureNumber(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FMeasureNumber");
    setWindowTitle("Properties");
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLMeasureNumber");
    FLanguage->SetLanguage("ENU");
    QWidget* client = FDesigner ? FDesigner->Client() : this;
    auto* grid = new QGridLayout(client);
    LStart = new QLabel("Start number", client);
    LStart->setObjectName("LStart");
    UDStart = new QSpinBox(client);
    UDStart->setObjectName("UDStart");
    UDStart->setRange(1, 10000);
    UDStart->setValue(1);
    CBActivePartOnly = new QCheckBox("In active part only", client);
    CBActivePartOnly->setObjectName("CBActivePartOnly");
    CBBeforeAfter = new QCheckBox("Before/After current", client);
    CBBeforeAfter->setObjectName("CBBeforeAfter");
    CBBeforeAfter->hide();
    grid->addWidget(LStart, 0, 0);
    grid->addWidget(UDStart, 0, 1);
    grid->addWidget(CBActivePartOnly, 1, 0, 1, 2);
    grid->addWidget(CBBeforeAfter, 2, 0, 1, 2);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    // The controls exist now: the chosen language's texts go on them.
    FLanguage->Translate();
    RestorePlace(this, "BarNumberForm");
    // The two options share the section of the form's place. The number is not stored: it starts
    // at 1 in each new dialog.
    if (TIniFile* ini = ProgramSettings()) {
        CBActivePartOnly->setChecked(ini->ReadBool("BarNumberForm", "ActivePartOnly", false));
        CBBeforeAfter->setChecked(ini->ReadBool("BarNumberForm", "BeforeAfter", false));
    }
    FormPlace::AtClose(this, [this] {
        SavePlace(this, "BarNumberForm");
        if (TIniFile* ini = ProgramSettings()) {
            ini->WriteBool("BarNumberForm", "ActivePartOnly", CBActivePartOnly->isChecked());
            ini->WriteBool("BarNumberForm", "BeforeAfter", CBBeforeAfter->isChecked());
        }
    });
}

void TFMeasureNumber::SetCountCaption() { LStart->setText(QString::fromStdString(FLanguage->GetMessage(0))); }
