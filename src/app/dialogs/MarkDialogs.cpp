/*
 * Builds the property dialogs of score marks and turns their controls into the small codes and
 * flag bytes that callers exchange with the score. Each constructor follows one order: object
 * name, skin, controls, the Ok and Cancel row, the translation client, and then, where the dialog
 * remembers its place, the stored bounds. That order matters, because later steps use the object
 * name and the controls made before. Setters and getters are meant as inverse pairs, so a value
 * set and left alone reads back the same while it is in range. The barre and flajolet dialogs also
 * remember their last values in the program settings.
 */
#include "dialogs/MarkDialogs.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "libraries/DialogText.h"
#include "palettes/DesignChoosers.h"
#include "platform/SymbolFont.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Controls belong on the designer's client area; when no designer comes back, the form itself
// takes them.
QWidget* Skin(QDialog* Form)
{
    TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(Form, BrevantInterface::skNormal);
    return designer ? designer->Client() : Form;
}

using DialogServices::Button;

// "&Ok" and "Cancel" at the bottom right of the grid.
void OkCancel(QDialog* Form, QWidget* Client, QGridLayout* Grid, int Row, int Columns, QPushButton*& Ok,
              QPushButton*& Cancel, const char* OkCaption = "&Ok")
{
    Ok = Button(Client, "BBOk", OkCaption);
    Ok->setDefault(true);
    Cancel = Button(Client, "BBCancel", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    // The row spans the whole grid and sits in its column 0. TFVorschlagProperties fetches this
    // layout from there to add its Help button, so it has to remain a horizontal box layout in
    // that cell.
    Grid->addLayout(buttons, Row, 0, 1, Columns);
    QObject::connect(Ok, &QPushButton::clicked, Form, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, Form, &QDialog::reject);
}

// The range is set before the value because a spin box clamps to its current range, which is 0 to
// 99 by default; the other way round a larger start value would be cut.
QSpinBox* Counter(QWidget* Parent, const char* Name, int Low, int High, int Value)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(Name);
    s->setRange(Low, High);
    s->setValue(Value);
    return s;
}

QRadioButton* Radio(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* r = new QRadioButton(Caption, Parent);
    r->setObjectName(Name);
    return r;
}

QFont SymbolFontOf(int PointSize)
{
    QFont font(SymbolFont::SymbolsFamily);
    font.setPointSize(PointSize);
    return font;
}

QLabel* MarkLabel(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* l = new QLabel(Caption, Parent);
    l->setObjectName(Name);
    return l;
}

// The form's translation client: designed in English, the chosen language's
// texts go on at once and follow a change. Made once the controls exist.
TECFormLanguage* Translated(QDialog* Form)
{
    auto* language = new TECFormLanguage(Form);
    // Swaps the leading F of the form's name for FL, so FPauseCount gives FLPauseCount. The form
    // must have its object name before this runs.
    language->setObjectName("FL" + Form->objectName().mid(1));
    language->SetLanguage("ENU");
    return language;
}

// A character of the music symbol font, by its code.
QString SymbolChar(int Code) { return QString::fromStdString(SymbolFont::SymbolText(Code)); }

} // namespace

// ---- TFPauseCount ----

TFPauseCount::TFPauseCount(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FPauseCount");
    setWindowTitle("Properties");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    LCount = new QLabel("Measure count", client);
    LCount->setObjectName("LCount");
    UDCount = Counter(client, "UDCount", 2, 20, 2);
    grid->addWidget(LCount, 0, 0);
    grid->addWidget(UDCount, 0, 1);
    OkCancel(this, client, grid, 1, 2, BBOk, BBCancel);
    FLanguage = Translated(this);
    // Reading and keeping use the same key, which is not the object name. Changing it in one call
    // only would part the stored place from the one looked up.
    FormPlace::ReadBounds(this, "PauseCountForm", false);
    FormPlace::KeepBounds(this, "PauseCountForm");
}

// ---- TFRehearsalMarkCount ----

std::string RehearsalMarkCount::LettersOf(int N)
{
    // N counts from 0: 0 gives A, 25 gives Z, 26 gives AA and 701 gives ZZ. Letters are found from
    // the last to the first, so each is put in front; a negative N counts as 0.
    std::string text;
    if (N < 0) N = 0;
    while (N > 25) {
        text.insert(text.begin(), static_cast<char>(65 + N % 26));
        // The 1 is taken off because there is no zero letter: for 26 the last letter is A and the
        // rest is 26 / 26 - 1 = 0, again A. Without it the result would be BA.
        N = N / 26 - 1;
    }
    text.insert(text.begin(), static_cast<char>(65 + N));
    return text;
}

// Starts in numeric mode; a caller that wants letters calls SetNumeric(false) before it sets the
// value, as SetValue and GetValue go by the mode.
TFRehearsalMarkCount::TFRehearsalMarkCount(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FRehearsalMarkCount");
    setWindowTitle("Properties");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    LValue = new QLabel("Current number", client);
    LValue->setObjectName("LValue");
    CBValue = new QComboBox(client);
    CBValue->setObjectName("CBValue");
    // Must come before lineEdit() is used below, since a combo box has no line editor until it is
    // editable.
    CBValue->setEditable(true);
    CBValue->setInsertPolicy(QComboBox::NoInsert);
    CBValue->setMaxVisibleItems(12);
    CBValue->lineEdit()->installEventFilter(this);
    grid->addWidget(LValue, 0, 0);
    grid->addWidget(CBValue, 0, 1);
    OkCancel(this, client, grid, 1, 2, BBOk, BBCancel);
    SetNumeric(true);
    FLRehearsalMarkCount = Translated(this);
    FormPlace::ReadBounds(this, "RehearsalMarkCountForm", false);
    FormPlace::KeepBounds(this, "RehearsalMarkCountForm");
}

void TFRehearsalMarkCount::accept()
{
    // GetValue is called only for its exception, which it throws for text that is no number or is
    // too large for an int. The dialog then shows message 0 with the text, returns the focus and
    // stays open. Letters are not checked, as their conversion does not throw.
    if (FNumeric) try {
            GetValue();
        } catch (const std::exception&) {
            MessageBlock::ShowMessageBlock(
                windowTitle().toStdString(),
                DialogText::Format(FLRehearsalMarkCount->GetMessage(0), CBValue->currentText().trimmed().toStdString()),
                0, nullptr, nullptr, TFMessageBlock::mbOk);
            CBValue->setFocus();
            return;
        }
    QDialog::accept();
}

// The entries are more than suggestions: eventFilter lets a typed character through only when it
// is an entry by itself, so refilling the list also changes which keys are accepted.
void TFRehearsalMarkCount::SetNumeric(bool Numeric)
{
    FNumeric = Numeric;
    // Clearing and refilling the list changes the edit text, so it is kept here and put back at
    // the end.
    const QString text = CBValue->currentText();
    CBValue->clear();
    if (Numeric)
        for (int n = 1; n <= 99; ++n) CBValue->addItem(QString::number(n));
    else
        for (char c = 'A'; c <= 'Z'; ++c) CBValue->addItem(QString(QChar(c)));
    CBValue->lineEdit()->setMaxLength(3);
    CBValue->setEditText(text);
}

// Value counts from 1 while LettersOf counts from 0, so 1 shows as A and 27 as AA. In letter mode
// zero and negative values show as A.
void TFRehearsalMarkCount::SetValue(int Value)
{
    if (FNumeric)
        CBValue->setEditText(QString::number(Value));
    else
        CBValue->setEditText(QString::fromStdString(RehearsalMarkCount::LettersOf(Value <= 0 ? 0 : Value - 1)));
}

// The reverse of SetValue, blanks at the ends ignored. In numeric mode empty text throws; in
// letter mode it gives 0.
int TFRehearsalMarkCount::GetValue() const
{
    const std::string text = CBValue->currentText().trimmed().toStdString();
    if (FNumeric) {
        size_t used = 0;
        const int value = std::stoi(text, &used); // throws for no number
        // The conversion stops quietly at the first character that is no digit: for "12a" it
        // returns 12 with 2 characters used out of 3, which is refused here.
        if (used != text.size()) throw std::invalid_argument("'" + text + "' is not a valid integer value");
        return value;
    }
    int r = 0;
    // A counts as 1 and Z as 26, so AB is 1 * 26 + 2 = 28, and SetValue(28) shows AB again. The
    // sum holds for upper-case letters, which the key filter makes of typed ones.
    for (const char c : text) r = r * 26 + (c - 64);
    return r;
}

// Watches the keys of the combo box's line editor. Returning true swallows the key, returning
// false lets the editor handle it as usual.
bool TFRehearsalMarkCount::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == CBValue->lineEdit() && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        QString text = key->text();
        // Keys without a printable character, such as the arrows, Backspace and control
        // combinations, must pass or the text could not be edited.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || text.at(0) < QChar(32)) return false;
        QChar c = text.at(0);
        if (c >= 'a' && c <= 'z') c = c.toUpper();
        if (CBValue->findText(QString(c), Qt::MatchExactly) < 0) return true;
        // The editor would insert the lower-case letter, so the capital is inserted here and the
        // key itself is swallowed.
        if (c != text.at(0)) {
            CBValue->lineEdit()->insert(QString(c));
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- TFPartComposition ----

TFPartComposition::TFPartComposition(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FPartComposition");
    setWindowTitle("Volta properties");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    // The number is free text in the form the label beside it shows; this dialog accepts it
    // without parsing it.
    ENumber = new QLineEdit("1", client);
    ENumber->setObjectName("ENumber");
    UDCount = Counter(client, "UDCount", 1, 20, 1);
    grid->addWidget(MarkLabel(client, "LNumber", "Number"), 0, 0);
    grid->addWidget(ENumber, 0, 1);
    grid->addWidget(new QLabel("1,2,4-6", client), 0, 2);
    grid->addWidget(MarkLabel(client, "LCount", "Measure count"), 1, 0);
    grid->addWidget(UDCount, 1, 1);
    OkCancel(this, client, grid, 2, 3, BBOk, BBCancel);
    FLanguage = Translated(this);
    FormPlace::ReadBounds(this, "PartNumberForm", false);
    FormPlace::KeepBounds(this, "PartNumberForm");
}

// ---- TFTempoProperties ----

TFTempoProperties::TFTempoProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FTempoProperties");
    setWindowTitle("Tempo");
    // The flags are added to those the dialog already has, so it keeps its dialog frame while
    // staying above other windows.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    FNotes = new QButtonGroup(this);
    FNotes->setExclusive(true);
    auto* row = new QHBoxLayout;
    // The order of this table is the meaning of the note code: the buttons get the ids 0 to 4 from
    // it, and SetTempoNote and GetTempoNote rely on them. A new note belongs at the end, with
    // SetTempoNote extended to match.
    const struct {
        QToolButton** Button;
        const char* Name;
        int Code;
        const char* Hint;
    } notes[] = {{&CBNote, "CBNote", 42, "Note"},
                 {&CBNote2, "CBNote2", 43, "1/2 Note"},
                 {&CBNote4, "CBNote4", 44, "1/4 Note"},
                 {&CBNote8, "CBNote8", 45, "1/8 Note"},
                 {&CBNote16, "CBNote16", 46, "1/16 Note"}};
    int id = 0;
    for (const auto& n : notes) {
        auto* b = new QToolButton(client);
        b->setObjectName(n.Name);
        b->setText(SymbolChar(n.Code));
        b->setFont(SymbolFontOf(16));
        b->setToolTip(n.Hint);
        b->setCheckable(true);
        b->setFixedSize(28, 32);
        FNotes->addButton(b, id++);
        row->addWidget(b);
        *n.Button = b;
    }
    CBNote4->setChecked(true);
    grid->addLayout(row, 0, 0, 1, 2);
    // The range is that of a 16-bit unsigned number, so the cast in GetTempo loses nothing.
    ETempo = Counter(client, "ETempo", 0, 65535, 0);
    grid->addWidget(new QLabel("=", client), 1, 0);
    grid->addWidget(ETempo, 1, 1);
    OkCancel(this, client, grid, 2, 2, BBOk, BBCancel);
    FLanguage = Translated(this);
}

// Code 2 and any code out of range check the quarter note. The group is exclusive, so checking one
// button releases the others.
void TFTempoProperties::SetTempoNote(int Code)
{
    QToolButton* b = Code == 0 ? CBNote : Code == 1 ? CBNote2 : Code == 3 ? CBNote8 : Code == 4 ? CBNote16 : CBNote4;
    b->setChecked(true);
}

int TFTempoProperties::GetTempoNote() const
{
    const int id = FNotes->checkedId();
    // The group reports -1 when no button is checked, and that too reads as the quarter note.
    return id < 0 ? 2 : id;
}

void TFTempoProperties::SetTempo(uint16_t Value) { ETempo->setValue(Value); }

uint16_t TFTempoProperties::GetTempo() const { return static_cast<uint16_t>(ETempo->value()); }

// ---- TFBluseProperties ----

TFBluseProperties::TFBluseProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FBluseProperties");
    setWindowTitle("Triplet Feel");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    RBNo = Radio(client, "RBNo", "No Triplet Feel");
    RB8th = Radio(client, "RB8th", "Triplet 8th");
    RB16th = Radio(client, "RB16th", "Triplet 16th");
    RBNo->setChecked(true);
    grid->addWidget(RBNo, 0, 0);
    grid->addWidget(RB8th, 1, 0);
    grid->addWidget(RB16th, 2, 0);
    OkCancel(this, client, grid, 3, 1, BBOk, BBCancel, "Ok");
    FLanguage = Translated(this);
    FormPlace::ReadBounds(this, objectName().toStdString(), false);
    FormPlace::KeepBounds(this, objectName().toStdString());
}

// The feel only tells whether there is one, 0 or 2; which note it applies to comes from
// GetTripletNote. A caller needs both values to tell 8th from 16th.
uint8_t TFBluseProperties::GetTripletFeel() const { return RBNo->isChecked() ? 0 : 2; }

// Gives 64 for the 8th, 32 for the 16th and 0 when neither is checked, which goes with a feel of
// 0.
uint16_t TFBluseProperties::GetTripletNote() const { return RB8th->isChecked() ? 64 : RB16th->isChecked() ? 32 : 0; }

// ---- TLineStyleButton ----

namespace {

// Style 5 draws nothing; any number outside 1 to 5 falls back to a solid line.
Qt::PenStyle PenOf(uint8_t Style)
{
    switch (Style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

TLineStyleButton::TLineStyleButton(QWidget* AParent) : QWidget(AParent)
{
    setObjectName("CBLineStyle");
    setToolTip("Line style");
    // The fixed size matters to paintEvent, whose arrow and line heights are written for a button
    // 22 pixels high.
    setFixedSize(64, 22);
}

void TLineStyleButton::SetLineStyle(uint8_t Style)
{
    // A style above 5 becomes 0, so the stored style is one that PenOf and the pop-up's check both
    // know.
    FStyle = Style > 5 ? 0 : Style;
    update();
}

// Draws the face, then the drop arrow, then the sample line. The clip is set last so that it
// limits the sample only and leaves frame and arrow whole.
void TLineStyleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().dark().color());
    // An outline one pixel wide is drawn one pixel beyond the rectangle's right and bottom, hence
    // the smaller rectangle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The drop part at the right.
    const int drop = width() - 12;
    p.drawLine(drop, 2, drop, height() - 3);
    p.setBrush(palette().buttonText());
    // At the fixed width of 64 the drop part starts at 52, and the triangle runs from 55 to 61
    // with its tip at 58.
    const QPoint arrow[] = {{drop + 3, 9}, {drop + 9, 9}, {drop + 6, 12}};
    p.drawPolygon(arrow, 3);
    // Two navy lines, one pixel apart, in the style, clipped to the face.
    p.setClipRect(QRect(1, 2, drop - 2, height() - 4));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 128), 1, PenOf(FStyle)));
    p.drawLine(2, 10, drop - 2, 10);
    p.drawLine(2, 11, drop - 2, 11);
}

void TLineStyleButton::mousePressEvent(QMouseEvent*) { Drop(); }

void TLineStyleButton::Drop()
{
    // The palettes' line-style pop-up under the button, a child of the
    // button's window so that it takes clicks while that is modal.
    auto* popup = new TFLineStyles(window());
    popup->SetLineStyle(FStyle);
    // The pop-up reports its choice later, after Drop has returned. The range is tested on the
    // int, because the cast alone would turn 256 into style 0.
    popup->OnChoose = [this](TObject*, int Style) {
        if (Style >= 0 && Style <= 5) SetLineStyle(static_cast<uint8_t>(Style));
    };
    BrevantInterface::PlacePopupUnder(this, popup);
    popup->show();
}

// ---- TFBarreProperties ----

TFBarreProperties::TFBarreProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FBarreProperties");
    setWindowTitle("Properties");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    UDFret = Counter(client, "UDFret", 1, 31, 1);
    grid->addWidget(MarkLabel(client, "LFret", "Fret"), 0, 0);
    grid->addWidget(UDFret, 0, 1);
    auto* type = new QGroupBox(" Type ", client);
    type->setObjectName("RGType");
    auto* typeRows = new QVBoxLayout(type);
    const char* types[] = {"1/2 II", "1/2 BII", "1/2 CII"};
    // The index of a type button is the type number in the style byte, so the order of the
    // captions is part of the stored value.
    for (int k = 0; k < 3; ++k) {
        RGType[k] = new QRadioButton(types[k], type);
        typeRows->addWidget(RGType[k]);
    }
    auto* amount = new QGroupBox(" Amount ", client);
    amount->setObjectName("GBAmount");
    auto* amountRows = new QGridLayout(amount);
    const struct {
        QRadioButton** Button;
        const char* Name;
        const char* Caption;
    } amounts[] = {{&RBAll, "RBAll", "All"}, {&RB16, "RB16", "1/6"}, {&RB13, "RB13", "1/3"},
                   {&RB12, "RB12", "1/2"},   {&RB23, "RB23", "2/3"}, {&RB56, "RB56", "5/6"}};
    int k = 0;
    for (const auto& a : amounts) {
        *a.Button = Radio(amount, a.Name, a.Caption);
        // Fills the grid column by column: All, 1/6 and 1/3 on the left, 1/2, 2/3 and 5/6 on the
        // right.
        amountRows->addWidget(*a.Button, k % 3, k / 3);
        ++k;
    }
    auto* show = new QGroupBox(" Show ", client);
    show->setObjectName("GBShow");
    auto* showRow = new QHBoxLayout(show);
    CBBrackets = new QCheckBox("Brackets", show);
    CBBrackets->setObjectName("CBBrackets");
    CBLineStyle = new TLineStyleButton(show);
    showRow->addWidget(CBBrackets);
    showRow->addWidget(CBLineStyle);
    grid->addWidget(type, 1, 0);
    grid->addWidget(amount, 1, 1);
    grid->addWidget(show, 2, 0, 1, 2);
    OkCancel(this, client, grid, 3, 2, BBOk, BBCancel);
    FLanguage = Translated(this);
    FormPlace::ReadBounds(this, "BarrePropertiesForm", false);
    // The callback writes the three values under the same keys that the constructor reads below,
    // so a later dialog starts with them.
    FormPlace::KeepBounds(this, "BarrePropertiesForm", [this] {
        if (TIniFile* ini = ProgramSettings()) {
            ini->WriteInteger("BarrePropertiesForm", "Fret", GetFret());
            ini->WriteInteger("BarrePropertiesForm", "Style", GetBarreStyle());
            ini->WriteInteger("BarrePropertiesForm", "LineStyle", GetLineStyle());
        }
    });
    // The setters need the finished controls, so this comes last. The default style 19 is 1 * 16 +
    // 3, that is type 1/2 BII with amount 1/2 and no brackets; the same defaults serve when there
    // are no settings.
    TIniFile* ini = ProgramSettings();
    SetFret(static_cast<uint8_t>(ini ? ini->ReadInteger("BarrePropertiesForm", "Fret", 1) : 1));
    SetBarreStyle(static_cast<uint8_t>(ini ? ini->ReadInteger("BarrePropertiesForm", "Style", 19) : 19));
    SetLineStyle(static_cast<uint8_t>(ini ? ini->ReadInteger("BarrePropertiesForm", "LineStyle", 2) : 2));
}

// The order is that of the amount number in the style byte and has to match the constructor's
// table. Any other index gives null, which SetBarreStyle tests for.
QRadioButton* TFBarreProperties::Amount(int Index) const
{
    QRadioButton* const buttons[] = {RBAll, RB16, RB13, RB12, RB23, RB56};
    return Index >= 0 && Index < 6 ? buttons[Index] : nullptr;
}

// The low four bits hold the amount, the next three the type, and bit 128 the brackets. So 147 =
// 128 + 16 + 3 means brackets, 1/2 BII and 1/2. A type or amount without a button leaves the
// present choice as it is.
void TFBarreProperties::SetBarreStyle(uint8_t Style)
{
    const int type = (Style >> 4) & 7;
    if (type < 3) RGType[type]->setChecked(true);
    if (QRadioButton* b = Amount(Style & 15)) b->setChecked(true);
    CBBrackets->setChecked((Style & 128) != 0);
}

// Puts the byte together the way SetBarreStyle takes it apart. A group with nothing checked counts
// as its first choice, 0.
uint8_t TFBarreProperties::GetBarreStyle() const
{
    int type = 0, amount = 0;
    for (int k = 0; k < 3; ++k)
        if (RGType[k]->isChecked()) type = k;
    for (int k = 0; k < 6; ++k)
        if (Amount(k)->isChecked()) amount = k;
    return static_cast<uint8_t>(type * 16 + amount + (CBBrackets->isChecked() ? 128 : 0));
}

// The spin box clamps to 1 to 31, so a fret of 0 shows and reads back as 1.
void TFBarreProperties::SetFret(uint8_t Fret) { UDFret->setValue(Fret); }

uint8_t TFBarreProperties::GetFret() const { return static_cast<uint8_t>(UDFret->value()); }

void TFBarreProperties::SetLineStyle(uint8_t Style) { CBLineStyle->SetLineStyle(Style); }

uint8_t TFBarreProperties::GetLineStyle() const { return CBLineStyle->LineStyle(); }

// ---- TFFlajoletProperties ----

std::string TFFlajoletProperties::Roman(int N)
{
    // Good for 0 to 39: 24 gives XX and IV, while 40 would give four X. The fret buttons use 1 to
    // 24. A negative number must not be passed, as it would index outside the table.
    static const char* const ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    return std::string(static_cast<size_t>(N / 10), 'X') + ones[N % 10];
}

TFFlajoletProperties::TFFlajoletProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FFlajoletProperties");
    setWindowTitle("Properties");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    CBFretLeft = new QToolButton(client);
    CBFretLeft->setObjectName("CBFretLeft");
    CBFretLeft->setArrowType(Qt::LeftArrow);
    CBFretRight = new QToolButton(client);
    CBFretRight->setObjectName("CBFretRight");
    CBFretRight->setArrowType(Qt::RightArrow);
    PFret = new QWidget(client);
    PFret->setObjectName("PFret");
    PFret->setFixedSize(StripWidth, 24);
    // A child of the narrower PFret, which clips it. The strip scrolls by moving this panel to a
    // negative x, so the buttons themselves stay put within it.
    PButtons = new QWidget(PFret);
    PButtons->setObjectName("PButtons");
    // The last button starts after 23 steps and is 24 pixels wide, so the panel just holds all 24.
    PButtons->setGeometry(0, 0, 23 * ButtonStep + 24, 24);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    QFont narrow("Arial narrow");
    narrow.setPointSize(8);
    for (int k = 0; k < 24; ++k) {
        auto* b = new QToolButton(PButtons);
        b->setText(QString::fromStdString(Roman(k + 1)));
        b->setFont(narrow);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setStyleSheet("QToolButton { border: 1px solid black; background: white; }"
                         "QToolButton:checked { background: #a0a0a0; }");
        b->setGeometry(k * ButtonStep, 0, 24, 24);
        // The index counts from 0 and is what the score and the settings exchange, while the label
        // shows the fret, one higher.
        group->addButton(b, k);
        Frets[k] = b;
    }
    auto* strip = new QHBoxLayout;
    strip->addWidget(CBFretLeft);
    strip->addWidget(PFret);
    strip->addWidget(CBFretRight);
    grid->addWidget(MarkLabel(client, "LFret", "Fret"), 0, 0);
    grid->addLayout(strip, 1, 0, 1, 2);
    CBContinue = new QCheckBox("Continue", client);
    CBContinue->setObjectName("CBContinue");
    CBLineStyle = new TLineStyleButton(client);
    grid->addWidget(CBContinue, 2, 0);
    grid->addWidget(CBLineStyle, 2, 1, Qt::AlignRight);
    OkCancel(this, client, grid, 3, 2, BBOk, BBCancel);
    FLanguage = Translated(this);
    connect(CBFretLeft, &QToolButton::clicked, this, &TFFlajoletProperties::FretLeft);
    connect(CBFretRight, &QToolButton::clicked, this, &TFFlajoletProperties::FretRight);
    FormPlace::ReadBounds(this, "FlajoletPropertiesForm", false);
    FormPlace::KeepBounds(this, "FlajoletPropertiesForm", [this] {
        if (TIniFile* ini = ProgramSettings()) {
            ini->WriteInteger("FlajoletPropertiesForm", "Fret", GetButtonIndex());
            ini->WriteInteger("FlajoletPropertiesForm", "Style", GetContinue());
            ini->WriteInteger("FlajoletPropertiesForm", "LineStyle", GetLineStyle());
        }
    });
    TIniFile* ini = ProgramSettings();
    // SetButtonIndex ignores a stored index outside 0 to 23; no button is then checked and
    // GetButtonIndex answers 0.
    SetButtonIndex(ini ? ini->ReadInteger("FlajoletPropertiesForm", "Fret", 0) : 0);
    SetContinue(static_cast<uint8_t>(ini ? ini->ReadInteger("FlajoletPropertiesForm", "Style", 0) : 0));
    SetLineStyle(static_cast<uint8_t>(ini ? ini->ReadInteger("FlajoletPropertiesForm", "LineStyle", 2) : 2));
}

// Shifts the panel one button to the right, until its left edge is back at 0 and the first fret
// shows.
void TFFlajoletProperties::FretLeft()
{
    if (PButtons->x() < 0) PButtons->move(PButtons->x() + ButtonStep, 0);
}

void TFFlajoletProperties::FretRight()
{
    // The test is made before the move, so the last step may end below -183, by at most one button
    // step.
    if (PButtons->x() >= -183) PButtons->move(PButtons->x() - ButtonStep, 0);
}

// Checks the button and scrolls only as far as needed to bring it into view. An index out of range
// changes nothing.
void TFFlajoletProperties::SetButtonIndex(int Index)
{
    if (Index < 0 || Index >= 24) return;
    Frets[Index]->setChecked(true);
    const int left = Frets[Index]->x();
    // The button's x counts within the panel, so adding the panel's x gives its place in the
    // visible strip. With the panel at -46, button 0 lies at -46 and the panel goes back to 0. A
    // button past the right edge is aligned to that edge.
    if (left + PButtons->x() < 0)
        PButtons->move(-left, 0);
    else if (left + PButtons->x() + ButtonStep > StripWidth)
        PButtons->move(StripWidth - ButtonStep - left, 0);
}

int TFFlajoletProperties::GetButtonIndex() const
{
    for (int k = 0; k < 24; ++k)
        if (Frets[k]->isChecked()) return k;
    return 0;
}

// Only the lowest bit is looked at, and GetContinue returns nothing but 0 or 1.
void TFFlajoletProperties::SetContinue(uint8_t Value) { CBContinue->setChecked((Value & 1) != 0); }

uint8_t TFFlajoletProperties::GetContinue() const { return CBContinue->isChecked() ? 1 : 0; }

void TFFlajoletProperties::SetLineStyle(uint8_t Style) { CBLineStyle->SetLineStyle(Style); }

uint8_t TFFlajoletProperties::GetLineStyle() const { return CBLineStyle->LineStyle(); }

// ---- TFVorschlagProperties ----

TFVorschlagProperties::TFVorschlagProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FVorschlagProperties");
    setWindowTitle("Grace notes");
    QWidget* client = Skin(this);
    auto* grid = new QGridLayout(client);
    auto* place = new QGroupBox(" Place ", client);
    place->setObjectName("RGPlace");
    auto* placeRows = new QVBoxLayout(place);
    RBBefore = Radio(place, "RBBefore", "Before");
    RBAfter = Radio(place, "RBAfter", "After");
    placeRows->addWidget(RBBefore);
    placeRows->addWidget(RBAfter);
    RBBefore->setChecked(true);
    auto* style = new QGroupBox(" Style ", client);
    style->setObjectName("RGStyle");
    auto* styleRows = new QVBoxLayout(style);
    RBShort = Radio(style, "RBShort", "Short");
    RBLong = Radio(style, "RBLong", "Long");
    styleRows->addWidget(RBShort);
    styleRows->addWidget(RBLong);
    RBLong->setChecked(true);
    auto* duration = new QGroupBox(" Duration ", client);
    duration->setObjectName("GBDuration");
    auto* durationRows = new QGridLayout(duration);
    RBDefault = Radio(duration, "RBDefault", "Default");
    // A checked radio button that is auto-exclusive refuses to be unchecked. Here the slider has
    // to release Default, so the exclusion is switched off.
    RBDefault->setAutoExclusive(false);
    TBDuration = new QSlider(Qt::Horizontal, duration);
    TBDuration->setObjectName("TBDuration");
    // The slider runs against the duration, which is 72 less its position: the left end, 8, stands
    // for 64, and the right end, 64, stands for 8.
    TBDuration->setRange(8, 64);
    TBDuration->setSingleStep(8);
    TBDuration->setPageStep(8);
    TBDuration->setTickInterval(8);
    TBDuration->setTickPosition(QSlider::TicksBelow);
    TBDuration->setValue(8);
    durationRows->addWidget(RBDefault, 0, 0, 1, 3);
    durationRows->addWidget(TBDuration, 1, 0, 1, 3);
    durationRows->addWidget(new QLabel("1/8", duration), 2, 0, Qt::AlignLeft);
    durationRows->addWidget(new QLabel("1/16", duration), 2, 1, Qt::AlignCenter);
    durationRows->addWidget(new QLabel("1/64", duration), 2, 2, Qt::AlignRight);
    UDNoteInterval = Counter(client, "UDNoteInterval", 0, 100, 0);
    UDNoteInterval->findChild<QLineEdit*>()->setReadOnly(true); // the arrows only
    grid->addWidget(place, 0, 0);
    grid->addWidget(style, 0, 1);
    grid->addWidget(duration, 1, 0, 1, 2);
    grid->addWidget(MarkLabel(client, "LNoteInterval", "Space between notes"), 2, 0);
    grid->addWidget(UDNoteInterval, 2, 1);
    OkCancel(this, client, grid, 3, 2, BBOk, BBCancel);
    BBHelp = Button(client, "BBHelp", "Help");
    // Relies on OkCancel having put its row at grid row 3 just above; the cast is unchecked, so a
    // change of row number or layout type there must be followed here.
    static_cast<QHBoxLayout*>(grid->itemAtPosition(3, 0)->layout())->addWidget(BBHelp);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("GraceNoteProp"); });
    FLanguage = Translated(this);
    // Moving the slider means a duration of its own, so Default is released. Checking Default
    // leaves the slider's position alone.
    connect(TBDuration, &QSlider::valueChanged, this, [this] { RBDefault->setChecked(false); });
}

void TFVorschlagProperties::SetBefore(bool Flag) { (Flag ? RBBefore : RBAfter)->setChecked(true); }

bool TFVorschlagProperties::GetBefore() const { return RBBefore->isChecked(); }

void TFVorschlagProperties::SetShort(bool Flag) { (Flag ? RBShort : RBLong)->setChecked(true); }

bool TFVorschlagProperties::GetShort() const { return RBShort->isChecked(); }

// Zero stands for the default length and leaves the slider where it is. Otherwise 48 puts the
// slider at 24, and GetDuration gives 72 - 24 = 48 again; positions outside 8 to 64 are clamped by
// the slider.
void TFVorschlagProperties::SetDuration(int Value)
{
    if (Value == 0) {
        RBDefault->setChecked(true);
        return;
    }
    TBDuration->setValue(72 - Value);
}

// Default wins over the slider, whose position still holds the last duration but is not reported.
int16_t TFVorschlagProperties::GetDuration() const
{
    return RBDefault->isChecked() ? 0 : static_cast<int16_t>(72 - TBDuration->value());
}

// The spin box stops at 100, so a larger interval reads back as 100.
void TFVorschlagProperties::SetNoteInterval(uint8_t Value) { UDNoteInterval->setValue(Value); }

uint8_t TFVorschlagProperties::GetNoteInterval() const { return static_cast<uint8_t>(UDNoteInterval->value()); }

// The helper gets the dialog's place and size as they are when it is shown, which the constructor
// could not yet know.
void TFVorschlagProperties::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    BrevantInterface::SetHelperTopics({"Vorschlag"}, true, x(), y(), width(), height());
}

void TFVorschlagProperties::keyPressEvent(QKeyEvent* Event)
{
    // F1 goes through the Help button, so both open the same topic; the key is not passed on to
    // the dialog.
    if (Event->key() == Qt::Key_F1) {
        BBHelp->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}
