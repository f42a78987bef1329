/*
 * Edits one MIDI message in two linked forms: a line of hex digits and a set of fields that
 * depends on the kind of message. A changed field runs BuildEventText, which writes the digits;
 * changed digits run ParseEventText, which sets the fields. Both share FBusy, which keeps one from
 * setting off the other. The row given by SelectedKind ties the parts together, as it decides the
 * status digit and the visible fields. In the end the digits count: BBOkClick accepts the dialog
 * only when they form a complete message.
 */
#include "score/ui/EventProperties.h"

#include "controls/ECEditor.h"
#include "controls/ECFormLanguage.h"
#include "platform/IniFile.h"
#include "score/model/items/MIDIEvent.h"
#include "score/ui/ChooseControl.h"
#include "score/ui/ChoosePitch.h"
#include "score/ui/IntToken.h"
#include "score/ui/MidiNames.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* Section = "FEventProperties";

// The status nibble of each kind row; row 0 takes any bytes.
constexpr const char* KindNibbles[8] = {"  ", "8_", "9_", "A_", "B_", "C_", "D_", "E_"};

// The mask keeps the value to two digits, which with the closing zero is all the buffer holds.
std::string Hex2(int Value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", Value & 0xFF);
    return text;
}

QString NumberAndName(int Number, const char* Name) { return QString("%1.%2").arg(Number).arg(Name); }

} // namespace

TFEventProperties::TFEventProperties(QWidget* AParent, TIniFile* Settings) : QDialog(AParent), FSettings(Settings)
{
    setObjectName("FEventProperties");
    setWindowTitle("Event properties");
    FLEvent = new TECFormLanguage(this);
    FLEvent->setObjectName("FLEvent");
    setFixedSize(420, 240);

    LVEvents = new QTreeWidget(this);
    LVEvents->setObjectName("LVEvents");
    LVEvents->setColumnCount(2);
    LVEvents->setHeaderHidden(true);
    LVEvents->setRootIsDecorated(false);
    LVEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVEvents->setColumnWidth(0, 24);
    LVEvents->setGeometry(8, 8, 200, 150);
    // The row number is also the message number: 0 to 7 name the kinds, while 8 and 9 are the
    // value labels and 10 is the warning in BBOkClick.
    for (int row = 0; row < 8; ++row) {
        auto* item = new QTreeWidgetItem(LVEvents);
        item->setText(0, KindNibbles[row]);
        item->setText(1, QString::fromStdString(FLEvent->GetMessage(row)));
    }
    // The kinds' names and the value labels are messages: they follow a change of language.
    FLEvent->OnTranslated = [this] {
        for (int row = 0; row < 8; ++row)
            LVEvents->topLevelItem(row)->setText(1, QString::fromStdString(FLEvent->GetMessage(row)));
        // This touches the fields created further down, so a translation may run only when they
        // exist. The call of SetLanguage stands near the end of the constructor and meets that.
        ShowKindFields();
    };

    LChannel = new QLabel("Channel", this);
    LChannel->setObjectName("LChannel");
    LChannel->setGeometry(220, 8, 80, 16);
    CBChannel = new QComboBox(this);
    CBChannel->setObjectName("CBChannel");
    for (int channel = 0; channel < 16; ++channel) CBChannel->addItem(QString::number(channel));
    CBChannel->setMaxVisibleItems(16);
    CBChannel->setGeometry(220, 24, 80, 22);

    LNote = new QLabel("Note", this);
    LNote->setObjectName("LNote");
    LNote->setGeometry(220, 48, 80, 16);
    ENote = new TECEditor(this);
    ENote->setObjectName("ENote");
    ENote->SetEditType(ECEditor::etString);
    ENote->SetEditStyle(ECEditor::esDropDownList);
    std::vector<std::string> notes;
    // The place in this list is the key number. BuildEventText and ENoteButtonClick turn a note's
    // text back into its key by searching the list, so its order must stay.
    for (int key = 0; key < 128; ++key) notes.push_back(NoteName(key));
    ENote->SetDropDownList(notes);
    ENote->setGeometry(220, 64, 120, 22);

    LVelocity = new QLabel(this);
    LVelocity->setGeometry(220, 92, 190, 16);
    TBVelocity = new QSlider(Qt::Horizontal, this);
    TBVelocity->setObjectName("TBVelocity");
    TBVelocity->setRange(0, 127);
    TBVelocity->setTickInterval(16);
    TBVelocity->setTickPosition(QSlider::TicksBelow);
    TBVelocity->setValue(127);
    TBVelocity->setGeometry(220, 110, 190, 24);

    // The program, control and value fields overlap each other and the note fields; ShowKindFields
    // shows only the set that the kind needs.
    LProgram = new QLabel("Program", this);
    LProgram->setObjectName("LProgram");
    LProgram->setGeometry(220, 64, 80, 16);
    EProgram = new TECEditor(this);
    EProgram->setObjectName("EProgram");
    EProgram->SetEditType(ECEditor::etString);
    EProgram->setReadOnly(true);
    EProgram->setGeometry(220, 80, 166, 22);
    SBProgram = new QToolButton(this);
    SBProgram->setText("...");
    SBProgram->setGeometry(388, 80, 22, 22);

    LControl = new QLabel("Control", this);
    LControl->setObjectName("LControl");
    LControl->setGeometry(220, 64, 80, 16);
    EControl = new TECEditor(this);
    EControl->setObjectName("EControl");
    EControl->SetEditType(ECEditor::etString);
    EControl->setReadOnly(true);
    EControl->setGeometry(220, 80, 166, 22);
    SBControl = new QToolButton(this);
    SBControl->setText("...");
    SBControl->setGeometry(388, 80, 22, 22);

    LValue = new QLabel(this);
    LValue->setGeometry(220, 112, 190, 16);
    TBValue = new QSlider(Qt::Horizontal, this);
    TBValue->setObjectName("TBValue");
    // Two data bytes of 7 bits each: 128 * 128 - 1 = 16383.
    TBValue->setRange(0, 16383);
    TBValue->setTickInterval(2048);
    TBValue->setTickPosition(QSlider::TicksBelow);
    TBValue->setValue(8191);
    TBValue->setGeometry(220, 80, 190, 24);

    EEvent = new TECEditor(this);
    EEvent->setObjectName("EEvent");
    EEvent->SetEditType(ECEditor::etString);
    EEvent->OnValidChar = [](TObject*, QChar Key) {
        return (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f');
    };
    EEvent->setGeometry(8, 170, 200, 22);

    BBOk = new QPushButton("OK", this);
    BBOk->setObjectName("BBOk");
    BBOk->setGeometry(250, 204, 75, 25);
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(335, 204, 75, 25);

    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVEvents, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowKindFields();
        // When ParseEventText is what selected the row, FBusy is set and this call leaves the
        // digits alone.
        BuildEventText();
    });
    connect(CBChannel, &QComboBox::currentIndexChanged, this, [this](int) { BuildEventText(); });
    connect(ENote, &QLineEdit::textChanged, this, [this](const QString&) { BuildEventText(); });
    connect(TBVelocity, &QSlider::valueChanged, this, [this](int) { VelocityMoved(); });
    connect(TBValue, &QSlider::valueChanged, this, [this](int) { ValueMoved(); });
    connect(EEvent, &QLineEdit::textChanged, this, [this](const QString& Text) {
        // The box keeps upper-case hex digits only, whatever way the text came
        // in (typed, pasted, dropped): the rest is taken out.
        QString digits;
        // The cursor moves left by one for each character taken out before it: in "9x0" with the
        // cursor after the x, it goes from 2 to 1.
        int at = EEvent->cursorPosition();
        for (int k = 0; k < Text.size(); ++k) {
            const QChar c = Text[k].toUpper();
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
                digits += c;
            else if (k < at)
                --at;
        }
        if (digits != Text) {
            // This sends textChanged again. The inner call finds nothing to take out and does the
            // parsing, so the outer one only puts the cursor back and returns.
            EEvent->setText(digits);
            EEvent->setCursorPosition(std::max(at, 0));
            return;
        }
        ParseEventText();
    });
    ENote->OnEditButtonClick = [this](TObject*) { ENoteButtonClick(); };
    connect(SBProgram, &QToolButton::clicked, this, [this] {
        if (OnChooseProgram) OnChooseProgram(*this);
    });
    connect(SBControl, &QToolButton::clicked, this, [this] { SBControlClick(); });
    EControl->OnEditButtonClick = [this](TObject*) { SBControlClick(); };
    // Both boxes are read-only; the filter lets Enter or Alt+Down open their choosers from the
    // keyboard.
    EProgram->installEventFilter(this);
    EControl->installEventFilter(this);

    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLEvent->SetLanguage("ENU");
    ReadBounds();
    EProgram->setText(NumberAndName(0, MidiNames::Program(0).c_str()));
    EControl->setText(NumberAndName(0, MidiNames::Controllers[0]));
    SelectKind(0);
    ShowKindFields();
}

// Done on destruction, so the position is kept after Cancel as well as after OK.
TFEventProperties::~TFEventProperties() { WriteBounds(); }

bool TFEventProperties::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress && (Watched == EProgram || Watched == EControl)) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            if (Watched == EControl)
                SBControlClick();
            else if (OnChooseProgram)
                OnChooseProgram(*this);
            // The key is swallowed here, or Enter would go on to the dialog and press its default
            // button, OK.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Settings --------------------------------------------------------------------------------

void TFEventProperties::ReadBounds()
{
    // Without stored bounds the dialog is centred on the primary screen, or on an assumed 1024 x
    // 768 when there is none.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    int left = screen.left() + (screen.width() - width()) / 2;
    int top = screen.top() + (screen.height() - height()) / 2;
    int w = width(), h = height();
    if (FSettings) {
        std::string text = FSettings->ReadString(Section, "Bounds", "");
        if (!text.empty()) {
            // The order must match WriteBounds: left, top, width, height. The size is fixed, so
            // the width and height serve only the test below.
            left = ScoreUi::CutIntToken(text, left);
            top = ScoreUi::CutIntToken(text, top);
            w = ScoreUi::CutIntToken(text, w);
            h = ScoreUi::CutIntToken(text, h);
            // Resets a position wholly beyond the left or top edge: with a width of 420, a left of
            // -500 becomes 0, while -400 stays because 20 pixels still reach past the edge.
            if (left < -w) left = 0;
            if (top < -h) top = 0;
        }
    }
    move(left, top);
}

void TFEventProperties::WriteBounds()
{
    if (!FSettings) return;
    FSettings->WriteString(Section, "Bounds",
                           std::to_string(x()) + "," + std::to_string(y()) + "," + std::to_string(width()) + "," +
                               std::to_string(height()));
}

// Names and values ------------------------------------------------------------------------

std::string TFEventProperties::NoteName(int Key)
{
    // Key 60 gives 60 / 12 = 5 and the name at index 60 % 12 = 0. The note list is built with this
    // same function, so a text made here is found in it again.
    return std::to_string(Key / 12) + " " + MidiNames::Notes[static_cast<size_t>(Key % 12)];
}

// Reads the first four digits after trimming and padding with zeros on the left: "7F" becomes
// "007F" and gives 127, and a blank text gives 0. The text must hold hex digits only, as other
// characters are not turned away here.
uint16_t TFEventProperties::HexValue(const std::string& Text)
{
    std::string t = Text;
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (t.size() < 4) t.insert(t.begin(), '0');
    uint16_t value = 0;
    for (size_t k = 0; k < 4; ++k) {
        const unsigned char c = static_cast<unsigned char>(t[k]);
        // 'A' has the code 65, so 65 - 55 gives 10. This needs the upper-case letters made above.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c - 55;
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

std::string TFEventProperties::EventText() const { return EEvent->text().toStdString(); }

// The change goes through textChanged, so the text is filtered and parsed into the fields just
// like typed digits.
void TFEventProperties::SetEventText(const std::string& Text) { EEvent->setText(QString::fromStdString(Text)); }

// Returns -1 when no row is selected; callers treat that like row 0, which has no fields.
int TFEventProperties::SelectedKind() const
{
    const QList<QTreeWidgetItem*> selected = LVEvents->selectedItems();
    return selected.isEmpty() ? -1 : LVEvents->indexOfTopLevelItem(selected.front());
}

// A row outside the list has no item and is ignored.
void TFEventProperties::SelectKind(int Row)
{
    if (QTreeWidgetItem* item = LVEvents->topLevelItem(Row)) {
        LVEvents->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TFEventProperties::SetProgram(int Program)
{
    // A MIDI data byte: a chooser's number above 127 is no program.
    if (Program < 0 || Program > 127) return;
    // FProgram must be set before BuildEventText, which takes the number from it and not from the
    // text box.
    FProgram = static_cast<uint8_t>(Program);
    EProgram->setText(NumberAndName(Program, MidiNames::Program(Program).c_str()));
    BuildEventText();
}

void TFEventProperties::SetController(int Controller)
{
    // The limit also keeps the index into the table of controller names in range.
    if (Controller < 0 || Controller > 127) return;
    FController = static_cast<uint8_t>(Controller);
    EControl->setText(NumberAndName(Controller, MidiNames::Controllers[static_cast<size_t>(Controller)]));
    BuildEventText();
}

// Text and fields ----------------------------------------------------------------------------

void TFEventProperties::BuildEventText()
{
    // ParseEventText sets fields whose signals lead here; without this test the digits would be
    // rewritten while the user is still typing them.
    if (FBusy) return;
    FBusy = true;
    const int row = SelectedKind();
    std::string text;
    if (row > 0) {
        // Rows 1 to 7 stand for the status digits 8 to E: row 2 takes index 8 + 2 - 1 = 9.
        text = std::string(1, "0123456789ABCDEF"[8 + row - 1]);
        const int channel = CBChannel->currentIndex();
        text += "0123456789ABCDEF"[channel < 0 ? 0 : channel];
        const std::vector<std::string>& notes = ENote->DropDownList();
        // A note text that is not in the list counts as key 0 below.
        const auto note = std::find(notes.begin(), notes.end(), ENote->text().toStdString());
        switch (row) {
        case 1:
        case 2:
        case 3:
            // A note on channel 3 with key 60 and velocity 100 in row 2 gives "93", "3C" and "64",
            // together "933C64".
            text += Hex2(note == notes.end() ? 0 : static_cast<int>(note - notes.begin())) + Hex2(TBVelocity->value());
            break;
        case 4: text += Hex2(FController) + Hex2(TBVelocity->value()); break;
        case 5: text += Hex2(FProgram); break;
        case 6: text += Hex2(TBVelocity->value()); break;
        // The low 7 bits go first: 8191 splits into 127 and 63 and is written as "7F3F".
        case 7: text += Hex2(TBValue->value() % 128) + Hex2(TBValue->value() / 128); break;
        default: break;
        }
    }
    // FBusy is still set, so the textChanged sent here does not parse the text back into the
    // fields. For row 0 or no row the text is empty.
    EEvent->setText(QString::fromStdString(text));
    FBusy = false;
}

void TFEventProperties::ParseEventText()
{
    // Also works on a half-typed message: each field is set only once the text reaches its byte,
    // and the others keep their values. The typed digits are left as they are, since
    // BuildEventText does nothing while FBusy is set.
    if (FBusy) return;
    FBusy = true;
    const std::string text = EEvent->text().toStdString();
    const size_t length = text.size();
    // Digits From on (up to two) as a byte.
    auto byteAt = [&](size_t From) { return HexValue(text.substr(From, 2)); };
    auto channel = [&] {
        if (length >= 2) CBChannel->setCurrentIndex(std::min<int>(HexValue(text.substr(1, 1)), 15));
    };
    const char c = length > 0 ? text[0] : '\0';
    if (length == 0) {
        SelectKind(0);
    } else if (c == '8' || c == '9' || c == 'A') {
        SelectKind(c == '8' ? 1 : c == '9' ? 2 : 3);
        channel();
        if (length >= 3) {
            // A byte of 128 or more is no key and empties the note box, while a velocity above 127
            // is cut to 127.
            const int note = byteAt(2);
            ENote->setText(note < 128 ? QString::fromStdString(NoteName(note)) : QString());
        }
        if (length >= 5) TBVelocity->setValue(std::min<int>(byteAt(4), 127));
    } else if (c == 'B') {
        SelectKind(4);
        channel();
        // With a byte of 128 or more the last valid controller stays.
        if (length >= 3 && byteAt(2) < 128) {
            FController = static_cast<uint8_t>(byteAt(2));
            EControl->setText(NumberAndName(FController, MidiNames::Controllers[FController]));
        }
        if (length >= 5) TBVelocity->setValue(std::min<int>(byteAt(4), 127));
    } else if (c == 'C') {
        SelectKind(5);
        channel();
        if (length >= 3) {
            const int program = byteAt(2);
            if (program >= 128) {
                // 255 lies outside the range of programs and goes with the emptied box.
                FProgram = 255;
                EProgram->clear();
            } else {
                FProgram = static_cast<uint8_t>(program);
                EProgram->setText(NumberAndName(program, MidiNames::Program(program).c_str()));
            }
        }
    } else if (c == 'D') {
        SelectKind(6);
        channel();
        if (length >= 3) TBVelocity->setValue(std::min<int>(byteAt(2), 127));
    } else if (c == 'E') {
        SelectKind(7);
        channel();
        const int lsb = length >= 3 ? byteAt(2) : 0;
        const int msb = length >= 5 ? byteAt(4) : 0;
        // Low byte first, as in BuildEventText: "E07F3F" gives 127 + 128 * 63 = 8191. Bytes above
        // 127 could pass the slider's range, hence the limit.
        TBValue->setValue(std::min(lsb + 128 * msb, 16383));
    }
    // Needed once more at the end: SelectKind can show the fields before the new values are in,
    // and the value labels carry those values.
    ShowKindFields();
    FBusy = false;
}

void TFEventProperties::ShowKindFields()
{
    // Without a row, or with row 0, every field is hidden and only the hex digits remain for
    // input.
    const int row = SelectedKind();
    const bool note = row >= 1 && row <= 3;
    const bool any = row >= 1;
    LChannel->setVisible(any);
    CBChannel->setVisible(any);
    LNote->setVisible(note);
    ENote->setVisible(note);
    LVelocity->setVisible(note);
    LProgram->setVisible(row == 5);
    EProgram->setVisible(row == 5);
    SBProgram->setVisible(row == 5);
    LControl->setVisible(row == 4);
    EControl->setVisible(row == 4);
    SBControl->setVisible(row == 4);
    LValue->setVisible(row == 4 || row == 6 || row == 7);
    // One slider serves the velocity of notes, the value of a control change in row 4 and the
    // single value of row 6; only its place and label change.
    TBVelocity->setVisible(note || row == 4 || row == 6);
    TBValue->setVisible(row == 7);
    if (note) {
        LVelocity->move(LVelocity->x(), 92);
        TBVelocity->move(TBVelocity->x(), 110);
        LVelocity->setText(QString::fromStdString(FLEvent->GetMessage(8)) + " = " +
                           QString::number(TBVelocity->value()));
    } else if (row == 4 || row == 6) {
        // In row 4 the control box takes the upper place, so label and slider go below it, to 112
        // and 128; row 6 has no such box and they move up to 64 and 80.
        LValue->move(LValue->x(), row == 4 ? 112 : 64);
        TBVelocity->move(TBVelocity->x(), row == 4 ? 128 : 80);
        LValue->setText(QString::fromStdString(FLEvent->GetMessage(9)) + " = " + QString::number(TBVelocity->value()));
    } else if (row == 7) {
        LValue->move(LValue->x(), 64);
        TBValue->move(TBValue->x(), 80);
        LValue->setText(QString::fromStdString(FLEvent->GetMessage(9)) + " = " + QString::number(TBValue->value()));
    }
}

void TFEventProperties::VelocityMoved()
{
    BuildEventText();
    // isVisibleTo asks whether the label would show if the dialog did. A plain isVisible would be
    // false until the dialog is on screen, and the wrong label would be written.
    QLabel* label = LVelocity->isVisibleTo(this) ? LVelocity : LValue;
    label->setText(QString::fromStdString(FLEvent->GetMessage(label == LVelocity ? 8 : 9)) + " = " +
                   QString::number(TBVelocity->value()));
}

void TFEventProperties::ValueMoved()
{
    // The label is updated even when FBusy keeps the digits from being rebuilt.
    BuildEventText();
    LValue->setText(QString::fromStdString(FLEvent->GetMessage(9)) + " = " + QString::number(TBValue->value()));
}

// Commands --------------------------------------------------------------------------------------

std::vector<uint8_t> TFEventProperties::EventBytes(const std::string& Text)
{
    // Turns pairs of digits into bytes, in either case: "903C64" gives 144, 60 and 100. A
    // character that is no hex digit makes the whole result empty, so a caller never gets part of
    // a message.
    auto value = [](char C) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        return u >= '0' && u <= '9' ? u - '0' : u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
    };
    std::vector<uint8_t> bytes;
    // Comparing i + 1 with the size, and not i with the size less one, keeps an empty text from
    // wrapping round to a huge unsigned number.
    for (size_t i = 0; i + 1 < Text.size(); i += 2) {
        const int high = value(Text[i]), low = value(Text[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<uint8_t>(16 * high + low));
    }
    // A last odd digit is ignored, but must be a digit too.
    if (Text.size() % 2 && value(Text.back()) < 0) return {};
    return bytes;
}

void TFEventProperties::BBOkClick()
{
    // Less than one byte: the dialog stays open without a message.
    if (EEvent->text().trimmed().size() < 2) return;
    // Only a whole message is stored: a device or a MIDI file reader would
    // take anything else for the start of the next one.
    if (!TCvMIDIEvent::IsCompleteMessage(EventBytes(EventText()))) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(FLEvent->GetMessage(10)));
        EEvent->setFocus();
        return;
    }
    accept();
}

void TFEventProperties::ENoteButtonClick()
{
    // A child of the dialog, so that it takes clicks while the dialog is modal
    // and goes with it.
    auto* chooser = new TFChoosePitch(this);
    const std::vector<std::string>& notes = ENote->DropDownList();
    const auto note = std::find(notes.begin(), notes.end(), ENote->text().toStdString());
    // A note box whose text is not in the list opens the chooser at key 127.
    chooser->SetPitch(note == notes.end() ? 127 : static_cast<int>(note - notes.begin()));
    // Setting the text sends textChanged, which rebuilds the digits, so the choice needs no
    // further step.
    chooser->OnChoose = [this](TObject*, uint8_t Pitch) { ENote->setText(QString::fromStdString(NoteName(Pitch))); };
    const QPoint corner = ENote->mapToGlobal(QPoint(ENote->width(), ENote->height()));
    // The chooser hangs below the note box with their right edges in line.
    chooser->move(corner.x() - chooser->width(), corner.y());
    chooser->show();
}

void TFEventProperties::SBControlClick()
{
    TFChooseControl chooser(this);
    chooser.SetControl(FController);
    // SetController checks the range, shows the name and rebuilds the digits. When the chooser is
    // cancelled everything stays as it was.
    if (chooser.exec() == QDialog::Accepted) SetController(chooser.GetControl());
}
