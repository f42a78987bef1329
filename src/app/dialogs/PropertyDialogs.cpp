/*
 * Property dialogs for a section, part, staff and voice, on a shared base that supplies skin,
 * language, buttons, help and window bounds. Each constructor builds its controls and passes its
 * grid to FinishForm. A setter such as SetPart then loads the model object into the controls, and
 * Ok calls WriteValues, which writes them back inside the score's ChangeSettings. Edits stay in
 * the controls and a few fields until then, so Cancel has nothing to undo. The busy counter marks
 * text or values set by code, so that handlers don't take them for user input.
 */
#include "dialogs/PropertyDialogs.h"
#include "dialogs/VSTDialogs.h"
#include "libraries/VST.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECStringGrid.h"
#include "controls/SpeedButton.h"
#include "dialogs/SectionForm.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "libraries/Guitars.h"
#include "libraries/Transports.h"
#include "palettes/Choosers.h"
#include "palettes/ChooseTembr.h"
#include "platform/Text.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/ui/ChoosePitch.h"
#include "score/ui/MidiNames.h"
#include "services/BrevantInterface.h"
#include "services/DecimalText.h"
#include "services/FormPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* l = new QLabel(Caption, Parent);
    l->setObjectName(Name);
    return l;
}

QCheckBox* Check(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* c = new QCheckBox(Caption, Parent);
    c->setObjectName(Name);
    return c;
}

using DialogServices::Button;

QComboBox* Combo(QWidget* Parent, const char* Name, const QStringList& Items)
{
    auto* c = new QComboBox(Parent);
    c->setObjectName(Name);
    c->addItems(Items);
    return c;
}

// The sound of a part or voice: the read-only timbre with its "..." button
// and the channel list, in two rows of Grid.
void SoundRows(QWidget* Parent, QGridLayout* Grid, int& Row, QLineEdit*& Timbre, QPushButton*& Choose,
               QComboBox*& Channel)
{
    // The widgets are handed back through the reference parameters, and Row moves on by two for
    // the caller's next row.
    Timbre = new QLineEdit(Parent);
    Timbre->setObjectName("EInstrument");
    Timbre->setReadOnly(true);
    Choose = Button(Parent, "SBInstrument", "...");
    Choose->setMaximumWidth(28);
    Grid->addWidget(Label(Parent, "LInstrument", "Timbre"), Row, 0);
    Grid->addWidget(Timbre, Row, 1);
    Grid->addWidget(Choose, Row++, 2);
    QStringList channels;
    // Each entry's position equals its channel number, 0 to 15, so loading and writing can use the
    // list index as the channel.
    for (int c = 0; c <= 15; ++c) channels << QString::number(c);
    Channel = Combo(Parent, "CBChannel", channels);
    Grid->addWidget(Label(Parent, "LChannel", "Channel"), Row, 0);
    Grid->addWidget(Channel, Row++, 1);
}

// Counts from 8 to 11 are not offered. A staff that has one of them leaves the list without a
// selection, and ShownLineCount then uses the staff's own count.
const QStringList LineCounts = {"0", "1", "2", "3", "4", "5", "6", "7", "12"};

QString TimbreText(uint8_t Program) { return QString::fromStdString(MidiNames::Program(Program)); }

// The track bar, check box and value label of a volume or pan, in one row of Grid.
TLevelControls LevelRow(QWidget* Parent, QGridLayout* Grid, int Row, const char* Caption, const char* Bar,
                        const char* Box, const char* Value)
{
    TLevelControls c;
    c.Check = Check(Parent, Box, Caption);
    c.Bar = new QSlider(Qt::Horizontal, Parent);
    c.Bar->setObjectName(Bar);
    // The slider covers the levels 0 to 127. The value 255 lies outside it and stands for "not
    // set", shown by the cleared check box.
    c.Bar->setRange(0, 127);
    c.Value = Label(Parent, Value, "0");
    c.Value->setMinimumWidth(28);
    Grid->addWidget(c.Check, Row, 0);
    Grid->addWidget(c.Bar, Row, 1);
    Grid->addWidget(c.Value, Row, 2);
    // The lambda copies the label pointer, because c is a local that is gone after the return.
    // With the label as context, the connection ends when the label is destroyed.
    QObject::connect(c.Bar, &QSlider::valueChanged, c.Value, [v = c.Value](int P) { v->setText(QString::number(P)); });
    return c;
}

// Runs the modal timbre dialog preset with Program and Bank; true with the choice on OK.
bool ChooseTimbre(QWidget* Owner, bool ShowNone, uint8_t& Program, uint16_t& Bank)
{
    TFChooseTembr dialog(Owner);
    if (!ShowNone) dialog.ShowNoneItem(false);
    dialog.SetProgram(Program);
    dialog.SetBank(static_cast<int16_t>(Bank));
    // Program and Bank are written after OK alone, so a cancelled choice leaves the caller's
    // values as they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    const int program = dialog.GetProgram();
    // A negative program means that no timbre is chosen, and it is stored as 255.
    Program = static_cast<uint8_t>(program < 0 ? 255 : program);
    Bank = dialog.GetBank();
    return true;
}

} // namespace

// ---- TLevelControls ----

void TLevelControls::Load(uint8_t Level)
{
    // A level of 255 clears the box and parks the slider at 63. Other levels tick the box and are
    // capped at 127, so 200 loads as 127.
    Check->setChecked(Level != 255);
    Bar->setValue(Level == 255 ? 63 : std::min<int>(Level, 127));
    // The slider sends no valueChanged when its value stays the same, so the label is set here
    // directly.
    Value->setText(QString::number(Bar->value()));
}

// The reverse of Load: a ticked box gives the slider's value, a cleared one gives 255 wherever the
// slider stands.
uint8_t TLevelControls::Level() const { return Check->isChecked() ? static_cast<uint8_t>(Bar->value()) : 255; }

// ---- TFPropertyDialog ----

TFPropertyDialog::TFPropertyDialog(const char* FormName, const char* Caption, std::string HelperTopic,
                                   std::string HelpTopic, QWidget* AParent)
    : QDialog(AParent),
      FSection(FormName),
      FHelperTopic(std::move(HelperTopic)),
      FHelpTopic(std::move(HelpTopic))
{
    setObjectName(FormName);
    setWindowTitle(Caption);
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    // The language object exists from here on, but its texts are applied in FinishForm, once the
    // derived constructor has made the controls.
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName(QString("FL") + FormName);
    FLanguage->SetLanguage("ENU");
}

QWidget* TFPropertyDialog::Client() const
{
    // Without a skin designer the dialog itself holds the controls. The cast is needed because
    // this const method returns a widget that callers fill.
    return FDesigner ? FDesigner->Client() : const_cast<TFPropertyDialog*>(this);
}

void TFPropertyDialog::FinishForm(QGridLayout* Grid, int Row, int Columns)
{
    // A derived constructor calls this once its grid is filled. Row must be the first free row, as
    // the buttons go there across all Columns, and controls added later would be missed by the
    // translation and the size.
    QWidget* client = Client();
    BBOk = Button(client, "BBOk", "&Ok");
    BBOk->setDefault(true);
    BBCancel = Button(client, "BBCancel", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    // BBHelp is created just for dialogs that have a help topic. F1 in keyPressEvent depends on
    // the same test.
    if (!FHelpTopic.empty()) {
        BBHelp = Button(client, "BBHelp", "Help");
        buttons->addWidget(BBHelp);
        connect(BBHelp, &QPushButton::clicked, this, [this] { BrevantInterface::ShowHelpTopic(FHelpTopic); });
    }
    Grid->addLayout(buttons, Row, 0, 1, Columns);
    // Ok goes through BBOkClick, not straight to accept, so that the values are written before the
    // dialog closes.
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The controls exist now: the chosen language's texts go on them.
    FLanguage->Translate();
    // The form fits its controls.
    const QSize hint = Grid->sizeHint();
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    // The contents get at least 320 in width, and the skin's frame is added on top: a hint of 250
    // gives 320 plus the left and right margins.
    resize(std::max(hint.width(), 320) + frame.left() + frame.right(), hint.height() + frame.top() + frame.bottom());
    // Reading the bounds comes after the resize, which would otherwise override them.
    FormPlace::ReadBounds(this, FSection, false);
    FormPlace::KeepBounds(this, FSection);
}

void TFPropertyDialog::BBOkClick()
{
    // WriteValues follows the bound object's pointer, so it runs only when Loaded() says there is
    // one. Without it, Ok simply closes the dialog.
    if (Loaded()) WriteValues();
    accept();
}

void TFPropertyDialog::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (Event->key() == Qt::Key_F1 && !FHelpTopic.empty()) {
        BrevantInterface::ShowHelpTopic(FHelpTopic);
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFPropertyDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // This is done at showing time because the call passes the dialog's position and size.
    if (!FHelperTopic.empty()) BrevantInterface::SetHelperTopics({FHelperTopic}, false, x(), y(), width(), height());
}

// ---- TFPieceProperties ----

TFPieceProperties::TFPieceProperties(QWidget* AParent)
    : TFPropertyDialog("FPieceProperties", "Section properties", "", "", AParent)
{
    QWidget* client = Client();
    auto* grid = new QGridLayout(client);
    EName = new QLineEdit(client);
    EName->setObjectName("EName");
    grid->addWidget(Label(client, "LName", "Name"), 0, 0);
    grid->addWidget(EName, 0, 1);
    UDTempo = new QSpinBox(client);
    UDTempo->setObjectName("UDTempo");
    UDTempo->setRange(1, 512);
    UDTempo->setValue(60);
    grid->addWidget(Label(client, "LTempo", "Tempo"), 1, 0);
    grid->addWidget(UDTempo, 1, 1);
    GBAufTakt = new QGroupBox(client);
    GBAufTakt->setObjectName("GBAufTakt");
    auto* upbeat = new QGridLayout(GBAufTakt);
    CBAuftakt = Check(GBAufTakt, "CBAuftakt", "Upbeat");
    UDAufTaktNotes = new QSpinBox(GBAufTakt);
    UDAufTaktNotes->setObjectName("UDAufTaktNotes");
    UDAufTaktNotes->setRange(0, 12);
    CBAuftaktSize = Combo(GBAufTakt, "CBAuftaktSize", {"2", "4", "8", "16"});
    // Index 1 is "4", the same size that WritePiece falls back on.
    CBAuftaktSize->setCurrentIndex(1);
    upbeat->addWidget(CBAuftakt, 0, 0, 1, 2);
    upbeat->addWidget(Label(GBAufTakt, "LAufTaktNotes", "Notes count"), 1, 0);
    upbeat->addWidget(UDAufTaktNotes, 1, 1);
    upbeat->addWidget(Label(GBAufTakt, "LAuftaktSize", "Size"), 2, 0);
    upbeat->addWidget(CBAuftaktSize, 2, 1);
    grid->addWidget(GBAufTakt, 2, 0, 1, 2);
    FinishForm(grid, 3, 2);
}

void TFPieceProperties::SetPiece(TCvPiece* Piece)
{
    // Setting the same piece again is ignored, so edits in the controls are not overwritten. A
    // null piece unbinds the dialog and leaves the controls as they are.
    if (Piece == FPiece) return;
    FPiece = Piece;
    if (!Piece) return;
    EName->setText(QString::fromStdString(Text::AnsiToUtf8(Piece->Name())));
    UDTempo->setValue(Piece->Tempo());
    // The pickup packs two numbers: the note count times 256, plus the note size. Three notes of
    // size 8 are 3 * 256 + 8 = 776, which splits back into 776 / 256 = 3 and 776 % 256 = 8. A
    // value below 256 has no notes and so no upbeat.
    const uint16_t pickup = Piece->Pickup();
    FLoadedPickup = pickup;
    CBAuftakt->setChecked(pickup >= 256);
    UDAufTaktNotes->setValue(pickup / 256);
    // A size missing from the list gives index -1, an empty selection. WritePiece recognises that
    // and takes the size from FLoadedPickup.
    CBAuftaktSize->setCurrentIndex(CBAuftaktSize->findText(QString::number(pickup % 256)));
}

void TFPieceProperties::WriteValues()
{
    FPiece->Score()->ChangeSettings(FPiece, [&] { WritePiece(); });
}

void TFPieceProperties::WritePiece()
{
    // The model keeps names in the ANSI code page, so this reverses the conversion made in
    // SetPiece.
    FPiece->SetName(Text::Utf8ToAnsi(EName->text().toStdString()));
    FPiece->SetTempo(static_cast<int16_t>(UDTempo->value()));
    if (CBAuftakt->isChecked()) {
        // A size the list does not offer stays as loaded.
        bool number = false;
        int size = CBAuftaktSize->currentText().toInt(&number);
        if (CBAuftaktSize->currentIndex() < 0)
            size = FLoadedPickup % 256;
        else if (!number)
            size = 4;
        // Packs the numbers as SetPiece unpacks them: size 8 with a count of 3 gives 776.
        FPiece->SetPickup(static_cast<uint16_t>(size + UDAufTaktNotes->value() * 256));
    } else {
        // Without an upbeat the plain size 4 is stored. It is below 256, so the next load shows
        // the box cleared.
        FPiece->SetPickup(4);
    }
}

// ---- TFPartProperties ----

TFPartProperties::TFPartProperties(QWidget* AParent)
    : TFPropertyDialog("FPartProperties", "Part properties", "PartProperties", "PartProp", AParent)
{
    QWidget* client = Client();
    auto* grid = new QGridLayout(client);
    int row = 0;
    EName = new QLineEdit(client);
    EName->setObjectName("EName");
    grid->addWidget(Label(client, "LName", "Name"), row, 0);
    grid->addWidget(EName, row++, 1, 1, 2);
    SoundRows(client, grid, row, EInstrument, SBInstrument, CBChannel);
    FVolume = LevelRow(client, grid, row++, "Volume", "TBVolume", "CBVolume", "LVolumeValue");
    FPan = LevelRow(client, grid, row++, "Pan", "TBPan", "CBPan", "LPanValue");
    FVolume.Expose(TBVolume, CBVolume, LVolumeValue);
    FPan.Expose(TBPan, CBPan, LPanValue);
    CBMute = Check(client, "CBMute", "Mute");
    grid->addWidget(CBMute, row++, 0, 1, 3);
    CBTransport = Combo(client, "CBTransport", {});
    grid->addWidget(Label(client, "LTransport", "Transposition"), row, 0);
    grid->addWidget(CBTransport, row++, 1, 1, 2);
    CBStaffInterval = Check(client, "CBStaffInterval", "Staff interval");
    EInterval = new QLineEdit(client);
    EInterval->setObjectName("EInterval");
    // The filter drops keys that cannot be part of a number before the box sees them.
    EInterval->installEventFilter(this);
    UDInterval = new TUpDown(client);
    UDInterval->setObjectName("UDInterval");
    UDInterval->setFixedSize(16, 22);
    UDInterval->Min = 0;
    UDInterval->Max = 10000;
    grid->addWidget(CBStaffInterval, row, 0);
    grid->addWidget(EInterval, row, 1);
    grid->addWidget(UDInterval, row++, 2);
    // The part's plug-in, picked from the VST list with its Select button.
    EVST = new QLineEdit(client);
    EVST->setObjectName("EVST");
    SBVST = Button(client, "SBVST", "...");
    grid->addWidget(Label(client, "LVST", "VST instrument"), row, 0);
    grid->addWidget(EVST, row, 1);
    grid->addWidget(SBVST, row++, 2);
    FinishForm(grid, row, 3);

    // The "none" entry, then the library's transpositions.
    CBTransport->addItem(QString::fromStdString(FLanguage->GetMessage(0)));
    // "None" takes position 0, so library entry i is at position i + 1. SetPart adds this 1 and
    // WritePart takes it off again.
    TCvTransports& library = DialogServices::Transports();
    for (int i = 0; i < library.Count(); ++i)
        CBTransport->addItem(QString::fromStdString(Text::AnsiToUtf8(library.Get(i)->Name)));
    CBTransport->setCurrentIndex(0);

    connect(SBInstrument, &QPushButton::clicked, this, [this] {
        // The chooser works on copies, and TimbreChosen takes them over after OK. The false
        // argument hides the "none" entry, as a part is given a real timbre here.
        uint8_t program = FProgram;
        uint16_t bank = FBank;
        if (ChooseTimbre(this, false, program, bank)) TimbreChosen(program, bank);
    });
    // textChanged also fires when code calls setText, which is why such calls raise FBusy around
    // themselves.
    connect(EInterval, &QLineEdit::textChanged, this, [this] { EIntervalChange(); });
    UDInterval->OnClick = [this](TObject*, TUpDown::TUDBtnType) { UDIntervalClick(); };
    connect(SBVST, &QPushButton::clicked, this, [this] { SBVSTClick(); });
}

void TFPartProperties::SBVSTClick()
{
    TFVSTList list(DialogServices::VST(), this);
    list.ShowSelect();
    // Cancelling, or accepting without a selection, leaves the text as it is. The chosen name goes
    // into the box first and reaches the part in WritePart.
    if (list.exec() != QDialog::Accepted) return;
    if (const TCvVSTDescription* entry = list.Selected()) EVST->setText(QString::fromStdString(entry->Name()));
}

int TFPartProperties::Metrix() const
{
    // The unit comes from the page of the part's score. With no part bound, or a part outside a
    // piece, millimetres are used.
    return FPart && FPart->Piece() ? FPart->Piece()->Score()->Page()->Metrix() : rmMM;
}

std::string TFPartProperties::FormatInterval(double Value) const
{
    switch (Metrix()) {
    case rmInches: return DecimalText::Format(Value, 3) + "in";
    case rmPixels:
        // llround has no defined result for infinity or NaN, so those are shown as zero. Finite
        // pixel values are rounded to whole numbers: 12.6 becomes "13p".
        if (!std::isfinite(Value)) return "0p";
        return std::to_string(std::llround(Value)) + "p";
    default:
        if (!std::isfinite(Value)) return "0mm";
        return DecimalText::Format(Value, 1) + "mm";
    }
}

std::optional<double> TFPartProperties::ParseInterval(const std::string& Text) const
{
    // An empty result means that the text gives no number. EIntervalChange then reports it and
    // keeps the last valid interval.
    return DecimalText::ParseRun(Text, false);
}

void TFPartProperties::EIntervalChange()
{
    // Text set by code is not an edit: it must neither tick the box nor replace FInterval with the
    // rounded number on display.
    if (FBusy) return;
    // Typing an interval means the part should have its own, so the box is ticked even before the
    // text is checked.
    CBStaffInterval->setChecked(true);
    const std::string text = EInterval->text().toStdString();
    const std::optional<double> value = ParseInterval(text);
    if (!value) {
        // Reported as the program reports its errors; the remembered interval stays.
        auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(),
                                    QString::fromStdString(DialogText::Format(FLanguage->GetMessage(1), text)),
                                    QMessageBox::Ok, this);
        // open() returns at once, so the box lives on the heap and deletes itself when closed. A
        // local one would vanish immediately.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    FInterval = *value;
}

void TFPartProperties::UDIntervalClick()
{
    CBStaffInterval->setChecked(true);
    // The arrows count in whole units and the fraction is kept: at position 13 an interval of 12.4
    // becomes 13.4.
    FInterval = UDInterval->Position() + (FInterval - std::floor(FInterval));
    // While FBusy is up, the new text is not parsed back. An interval of 13.44 mm stays exact in
    // FInterval although the box shows one decimal.
    ++FBusy;
    EInterval->setText(QString::fromStdString(FormatInterval(FInterval)));
    --FBusy;
}

bool TFPartProperties::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == EInterval && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const QString text = key->text();
        // Returning false lets the key through to the box, while returning true swallows it.
        if (key->key() == Qt::Key_Backspace) return false;
        // Keys that type nothing (arrows, Tab, Esc, Return) are not the box's to drop.
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        const QChar c = text.at(0);
        // isDigit also accepts digits of other scripts, so the code point test limits input to 0
        // to 9.
        if (c.isDigit() && c.unicode() < 128) return false;
        // Pixels are whole numbers, so a decimal separator is accepted for the other units alone.
        if (DecimalText::IsSeparator(c) && Metrix() != rmPixels) return false;
        // Other printable keys, letters for example, are dropped. Pasted text does not pass this
        // test and is checked in EIntervalChange.
        return true;
    }
    return TFPropertyDialog::eventFilter(Watched, Event);
}

void TFPartProperties::TimbreChosen(uint8_t Program, uint16_t Bank)
{
    // The choice is held in these fields until WritePart, because the read-only box shows just a
    // name and has no room for the bank.
    FProgram = Program;
    FBank = Bank;
    EInstrument->setText(TimbreText(Program));
}

void TFPartProperties::SetPart(TCvPart* Part)
{
    // The same part again is ignored, which protects edits already made. Null unbinds the dialog
    // without clearing the controls.
    if (Part == FPart) return;
    FPart = Part;
    if (!Part) return;
    EName->setText(QString::fromStdString(Text::AnsiToUtf8(Part->Name())));
    FProgram = Part->Instrument();
    FBank = static_cast<uint16_t>(Part->Bank());
    EInstrument->setText(TimbreText(FProgram));
    EVST->setText(QString::fromStdString(Part->VSTName()));
    // The mask keeps the index inside the 16 entries: channel 17 would select 1.
    CBChannel->setCurrentIndex(Part->Channel() & 15);
    FVolume.Load(Part->Volume());
    FPan.Load(Part->Pan());
    CBMute->setChecked(Part->Mute());
    const int index = SectionItems::TransportIndex(Part->Transport);
    // The 1 skips the "none" entry, so library index 2 selects position 3. A transposition that is
    // not found in the library shows as "none".
    CBTransport->setCurrentIndex(index >= 0 && index + 1 < CBTransport->count() ? index + 1 : 0);
    const double v = Part->GetStaffInterval();
    CBStaffInterval->setChecked(v != 0);
    // A stored interval of 0 means that the part has none of its own. The page's interval is shown
    // then, with the box cleared, as a starting point for editing. The part must belong to a piece
    // here.
    FInterval = v != 0 ? v : Part->Piece()->Score()->Page()->GetDimension(TCvPage::diInterval);
    // Without the guard, setText would run EIntervalChange, which ticks the box just cleared for a
    // part without its own interval.
    ++FBusy;
    UDInterval->SetPosition(static_cast<int>(std::lround(FInterval)));
    EInterval->setText(QString::fromStdString(FormatInterval(FInterval)));
    --FBusy;
}

void TFPartProperties::WriteValues()
{
    FPart->Piece()->Score()->ChangeSettings(FPart, [&] { WritePart(); });
}

void TFPartProperties::WritePart()
{
    FPart->SetName(Text::Utf8ToAnsi(EName->text().toStdString()));
    FPart->SetInstrument(FProgram);
    FPart->SetBank(static_cast<int16_t>(FBank));
    FPart->SetVSTName(EVST->text().toStdString());
    // An empty selection has index -1 and is written as channel 0.
    FPart->SetChannel(static_cast<uint8_t>(std::max(CBChannel->currentIndex(), 0)));
    FPart->SetVolume(FVolume.Level());
    FPart->SetPan(FPan.Level());
    FPart->SetMute(CBMute->isChecked());
    // Taking off 1 turns the list position back into a library index. Position 0, "none", is
    // tested separately below.
    const TCvTransportDescription* d = DialogServices::Transports().Get(CBTransport->currentIndex() - 1);
    if (CBTransport->currentIndex() <= 0 || !d) {
        // Zero steps and a null pointer remove the part's transposition.
        FPart->SetTransport(0, nullptr);
    } else {
        const std::vector<uint32_t> steps = SectionItems::TransportSteps(d->Entries());
        FPart->SetTransport(static_cast<int>(steps.size()), steps.empty() ? nullptr : steps.data());
    }
    // A cleared box writes 0, which SetPart reads as "no interval of its own". The number still in
    // the edit box is then ignored.
    FPart->SetStaffInterval(CBStaffInterval->isChecked() ? FInterval : 0);
}

// ---- TFStaffProperties ----

const std::vector<std::string>& TFStaffProperties::PitchNames()
{
    // The list is built on first use and shared from then on. The index is the pitch: 76 gives 76
    // / 12 = 6 and 76 % 12 = 4, so "6 E". The grid stores these texts and WriteStaff searches for
    // them to get the pitch back, so every name has to be unique.
    static const std::vector<std::string> names = [] {
        static const char* const notes[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
        std::vector<std::string> list;
        for (int p = 0; p < 128; ++p) list.push_back(std::to_string(p / 12) + " " + notes[p % 12]);
        return list;
    }();
    return names;
}

TFStaffProperties::TFStaffProperties(QWidget* AParent)
    : TFPropertyDialog("FStaffProperties", "Staff properties", "StaffProperties", "StaffProp", AParent)
{
    QWidget* client = Client();
    auto* grid = new QGridLayout(client);
    CBLineCount = Combo(client, "CBLineCount", LineCounts);
    CBLineCount->setCurrentIndex(CBLineCount->findText("5"));
    grid->addWidget(Label(client, "LLineCount", "Line count"), 0, 0);
    grid->addWidget(CBLineCount, 0, 1);
    CBMute = Check(client, "CBMute", "Mute");
    grid->addWidget(CBMute, 1, 0, 1, 2);

    GBTab = new QGroupBox(client);
    GBTab->setObjectName("GBTab");
    auto* tab = new QGridLayout(GBTab);
    CBTab = Check(GBTab, "CBTab", "Tablature ");
    tab->addWidget(CBTab, 0, 0, 1, 3);
    LFretCount = Label(GBTab, "LFretCount", "Fret count");
    UDFretCount = new QSpinBox(GBTab);
    UDFretCount->setObjectName("UDFretCount");
    UDFretCount->setRange(3, 48);
    UDFretCount->setValue(24);
    // This is the line edit inside the spin box, which owns it. It is looked up so that the field
    // can be used by name.
    EFretCount = UDFretCount->findChild<QLineEdit*>();
    tab->addWidget(LFretCount, 1, 0);
    tab->addWidget(UDFretCount, 1, 1);
    LTuning = Label(GBTab, "LTuning", "Tuning");
    tab->addWidget(LTuning, 2, 0);
    SGTuning = new TECStringGrid(GBTab);
    SGTuning->setObjectName("SGTuning");
    SGTuning->SetColCount(2);
    SGTuning->SetFixedCols(1);
    SGTuning->SetFixedRows(0);
    SGTuning->SetDefaultRowHeight(18);
    SGTuning->SetColWidths(0, 30);
    SGTuning->SetColWidths(1, 90);
    SGTuning->SetOptions(goDefaultOptions | goEditing);
    // Columns are added in order: this one is column 0 with the string numbers, the next is column
    // 1 with the pitches. The pitch code addresses them by these numbers.
    SGTuning->Columns().Add()->SetEditStyle(ECStringGrid::esReadOnly);
    TECStringColumn* pitch = SGTuning->Columns().Add();
    pitch->SetEditStyle(ECStringGrid::esChooseEllipsis);
    SGTuning->setMinimumSize(130, 130);
    tab->addWidget(SGTuning, 3, 0, 1, 2);
    BBGuitars = Button(GBTab, "BBGuitars", "Guitars");
    tab->addWidget(BBGuitars, 3, 2, Qt::AlignTop);
    CBStem = Check(GBTab, "CBStem", "Show duration");
    tab->addWidget(CBStem, 4, 0, 1, 3);
    grid->addWidget(GBTab, 2, 0, 1, 2);

    GBScale = new QGroupBox(" Scale ", client);
    GBScale->setObjectName("GBScale");
    auto* scale = new QGridLayout(GBScale);
    RBNormal = new QRadioButton("Normal", GBScale);
    RBNormal->setObjectName("RBNormal");
    RBSmall = new QRadioButton("Small", GBScale);
    RBSmall->setObjectName("RBSmall");
    RBCustom = new QRadioButton("Custom", GBScale);
    RBCustom->setObjectName("RBCustom");
    RBNormal->setChecked(true);
    TBScale = new QSlider(Qt::Horizontal, GBScale);
    TBScale->setObjectName("TBScale");
    TBScale->setRange(50, 150);
    TBScale->setSingleStep(10);
    TBScale->setPageStep(10);
    TBScale->setTickInterval(10);
    TBScale->setTickPosition(QSlider::TicksBelow);
    TBScale->setValue(100);
    scale->addWidget(RBNormal, 0, 0);
    scale->addWidget(RBSmall, 0, 1);
    scale->addWidget(RBCustom, 0, 2);
    scale->addWidget(TBScale, 1, 0, 1, 3);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel("50", GBScale));
    marks->addStretch();
    marks->addWidget(new QLabel("100", GBScale));
    marks->addStretch();
    marks->addWidget(new QLabel("150", GBScale));
    scale->addLayout(marks, 2, 0, 1, 3);
    grid->addWidget(GBScale, 3, 0, 1, 2);
    FinishForm(grid, 4, 2);

    // The pick list of the pitch column.
    pitch->SetDropDownList(PitchNames());
    // The grid gets its first rows before any staff is set: the list shows "5", so there are five.
    RebuildRows();
    UpdateControls();

    // This signal also fires for changes made by code, so the rows follow the list when a staff or
    // guitar sets it.
    connect(CBLineCount, &QComboBox::currentIndexChanged, this, [this] { RebuildRows(); });
    // Unlike a toggle signal, clicked comes from the user alone. Loading a staff therefore doesn't
    // replace its tuning with the defaults.
    connect(CBTab, &QCheckBox::clicked, this, [this] {
        UpdateControls();
        if (!FBusy) SetTablatureDefaults();
    });
    for (QRadioButton* b : {RBNormal, RBSmall, RBCustom})
        connect(b, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    SGTuning->OnEditButtonClick = [this](TObject*) { PitchButtonClick(); };
    connect(BBGuitars, &QPushButton::clicked, this,
            [this] { Choosers::ShowGuitars(this, BBGuitars, [this](int Index) { GuitarChosen(Index); }); });
}

int TFStaffProperties::ShownLineCount() const
{
    bool number = false;
    const int n = CBLineCount->currentText().toInt(&number);
    // The list decides while it has a selection. A staff with 9 lines selects nothing, so its own
    // 9 is returned and WriteStaff stores it unchanged. With no staff bound the fallback is 5.
    if (CBLineCount->currentIndex() >= 0 && number) return n;
    return FStaff ? FStaff->LineCount() : 5;
}

void TFStaffProperties::RebuildRows()
{
    const int rows = ShownLineCount();
    SGTuning->SetRowCount(rows);
    // Numbering runs from the bottom up: with 6 rows, "1" goes to row 5 and "6" to row 0. A tuning
    // index i, counted from 0, belongs in row rows - i - 1, and every place that fills or reads
    // the pitches relies on this.
    for (int i = 1; i <= rows; ++i) SGTuning->SetCells(0, rows - i, std::to_string(i));
}

void TFStaffProperties::SelectLineCount(int Count, const char* Otherwise)
{
    const int listed = CBLineCount->findText(QString::number(Count));
    // A count the list does not offer selects Otherwise, which must itself be one of the entries.
    CBLineCount->setCurrentIndex(listed >= 0 ? listed : CBLineCount->findText(Otherwise));
}

void TFStaffProperties::UpdateControls()
{
    const bool tab = CBTab->isChecked();
    // The element type is spelled out because the pointers have different widget types, from which
    // the compiler could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{LFretCount, UDFretCount, LTuning, SGTuning, BBGuitars, CBStem})
        w->setEnabled(tab);
    // The slider matters for the Custom scale alone, which is also when WriteStaff reads it.
    TBScale->setEnabled(RBCustom->isChecked());
}

void TFStaffProperties::SetTablatureDefaults()
{
    if (CBTab->isChecked()) {
        SelectLineCount(6, "5");
        // Called directly because the list sends no signal if 6 was already selected.
        RebuildRows();
        UDFretCount->setValue(24);
        // Pitches from the top row down: 76 is written as "6 E" in row 0 and 52 as "4 E" in row 5.
        static const uint8_t strings[6] = {76, 71, 67, 62, 57, 52};
        for (int r = 0; r < 6; ++r) SGTuning->SetCells(1, r, PitchNames()[strings[r]]);
    } else {
        // Back to an ordinary staff: five lines. Pitches left in the grid do no harm, as
        // WriteStaff reads them for a tablature alone.
        SelectLineCount(5, "5");
    }
}

void TFStaffProperties::PitchChosen(uint8_t Pitch)
{
    // Pitches from 128 up have no name in the list and leave the cell as it is.
    if (Pitch < 128) SGTuning->SetCells(1, SGTuning->Row(), PitchNames()[Pitch]);
}

void TFStaffProperties::PitchButtonClick()
{
    const int row = SGTuning->Row();
    const std::vector<std::string>& names = PitchNames();
    const auto it = std::find(names.begin(), names.end(), SGTuning->Cells(1, row));
    auto* chooser = new TFChoosePitch(this);
    // An empty or unknown cell text starts the chooser at pitch 0.
    chooser->SetPitch(it == names.end() ? 0 : static_cast<int>(it - names.begin()));
    const TRect cell = SGTuning->CellRect(1, row);
    const QPoint corner = SGTuning->viewport()->mapToGlobal(QPoint(cell.Right, cell.Bottom));
    // The chooser opens just below the cell with the right edges aligned: a corner at x = 500 and
    // a width of 200 put its left edge at 300.
    chooser->move(corner.x() - chooser->width(), corner.y());
    // The chooser is shown without waiting, so the choice arrives later through this callback. As
    // a child of the dialog it cannot outlive the captured pointer.
    chooser->OnChoose = [this](TObject*, uint8_t Pitch) { PitchChosen(Pitch); };
    chooser->show();
    chooser->activateWindow();
}

void TFStaffProperties::GuitarChosen(int Index)
{
    const auto* guitars = DialogServices::Guitars();
    // A missing guitar list or an index outside it changes nothing.
    if (!guitars || Index < 0 || Index >= static_cast<int>(guitars->size())) return;
    const TCvGuitarDescription& guitar = *(*guitars)[static_cast<size_t>(Index)];
    const int strings = guitar.StringCount();
    SelectLineCount(strings, "5");
    RebuildRows();
    UDFretCount->setValue(guitar.FretCount());
    for (int i = 0; i < strings; ++i) {
        const uint8_t pitch = guitar.GetTuning(i);
        // The guitar's string 0 goes to the bottom row: with 6 strings, i = 0 fills row 5 and i =
        // 5 fills row 0. A tuning from 128 up has no name and leaves the cell blank.
        SGTuning->SetCells(1, strings - i - 1, pitch < 128 ? PitchNames()[pitch] : "");
    }
}

void TFStaffProperties::SetStaff(TCvStaff* Staff)
{
    if (Staff == FStaff) return;
    // FStaff is set before the controls, because RebuildRows below may ask it for a line count
    // that the list lacks.
    FStaff = Staff;
    if (!Staff) return;
    ++FBusy;
    // SelectLineCount is not used here: its fallback would turn an unlisted count into 5, and Ok
    // would write that to the staff.
    CBLineCount->setCurrentIndex(CBLineCount->findText(QString::number(Staff->LineCount())));
    CBTab->setChecked(Staff->Tablature());
    UDFretCount->setValue(Staff->FretCount());
    CBStem->setChecked(Staff->ShowDuration());
    CBMute->setChecked(Staff->Mute());
    RebuildRows();
    if (Staff->Tablature()) {
        const int lines = Staff->LineCount();
        for (int i = 0; i < lines; ++i) {
            // Tuning i goes to row lines - i - 1, matching the string numbers that RebuildRows has
            // just written.
            const uint8_t pitch = Staff->GetTuning(i);
            SGTuning->SetCells(1, lines - i - 1, pitch < 128 ? PitchNames()[pitch] : "");
        }
    }
    const uint8_t scale = Staff->Scale();
    // 100 and 80 have their own buttons and any other scale is Custom: 90 selects Custom with the
    // slider at 90.
    RBNormal->setChecked(scale == 100);
    RBSmall->setChecked(scale == 80);
    RBCustom->setChecked(scale != 100 && scale != 80);
    TBScale->setValue(scale);
    UpdateControls();
    --FBusy;
}

void TFStaffProperties::WriteValues()
{
    TCvScore* score = FStaff->Part()->Piece()->Score();
    // The bracket inside ChangeSettings groups the many setter calls of WriteStaff into one undo
    // step.
    score->ChangeSettings(FStaff, [&] { score->Bracketed([&] { WriteStaff(); }); });
}

void TFStaffProperties::WriteStaff()
{
    // The count is read once and serves both the staff and the tuning loop, so the two agree on
    // the number of strings.
    const int lines = ShownLineCount();
    FStaff->SetLineCount(static_cast<uint8_t>(lines));
    FStaff->SetTablature(CBTab->isChecked());
    FStaff->SetFretCount(static_cast<uint8_t>(UDFretCount->value()));
    FStaff->SetShowDuration(CBStem->isChecked());
    FStaff->SetMute(CBMute->isChecked());
    // Only a tablature has a tuning to write: the grid of any other staff
    // holds no pitches, and its strings keep theirs.
    if (CBTab->isChecked()) {
        const std::vector<std::string>& names = PitchNames();
        for (int i = 0; i < lines; ++i) {
            const auto it = std::find(names.begin(), names.end(), SGTuning->Cells(1, lines - i - 1));
            // The position of the text in the list is the pitch, so "6 E" is written as 76. A
            // blank or unknown text becomes 255, which loads as a blank cell again.
            FStaff->SetTuning(i, it == names.end() ? 255 : static_cast<uint8_t>(it - names.begin()));
        }
    }
    // Normal and Small write their fixed scales, whatever the slider shows.
    FStaff->SetScale(static_cast<uint8_t>(RBNormal->isChecked() ? 100 : RBSmall->isChecked() ? 80 : TBScale->value()));
}

// ---- TFVoiceProperties ----

TFVoiceProperties::TFVoiceProperties(QWidget* AParent)
    : TFPropertyDialog("FVoiceProperties", "Voice properties", "VoiceProperties", "", AParent)
{
    QWidget* client = Client();
    auto* grid = new QGridLayout(client);
    int row = 0;
    SoundRows(client, grid, row, EInstrument, SBInstrument, CBChannel);
    CBMute = Check(client, "CBMute", "Mute");
    grid->addWidget(CBMute, row++, 0, 1, 3);
    FVolume = LevelRow(client, grid, row++, "Volume", "TBVolume", "CBVolume", "LVolumeValue");
    FPan = LevelRow(client, grid, row++, "Pan", "TBPan", "CBPan", "LPanValue");
    FVolume.Expose(TBVolume, CBVolume, LVolumeValue);
    FPan.Expose(TBPan, CBPan, LPanValue);
    CBUnion = Check(client, "CBUnion", "Place in 2 staves");
    // The box is hidden but still in use: SetVoice loads the voice's two-staff state into it and
    // WriteValues writes it back, so pressing Ok keeps that state. Removing it would need another
    // place to hold the value.
    CBUnion->hide();
    FinishForm(grid, row, 3);
    connect(SBInstrument, &QPushButton::clicked, this, [this] {
        uint8_t program = FProgram;
        uint16_t bank = FBank;
        // The true argument keeps the "none" entry, since a voice may go without its own timbre.
        // That choice comes back as program 255.
        if (ChooseTimbre(this, true, program, bank)) TimbreChosen(program, bank);
    });
}

void TFVoiceProperties::TimbreChosen(uint8_t Program, uint16_t Bank)
{
    FProgram = Program;
    FBank = Bank;
    // Program 255 means no timbre and has no name to look up, so the box stays empty.
    EInstrument->setText(Program == 255 ? QString() : TimbreText(Program));
}

void TFVoiceProperties::SetVoice(TCvVoice* Voice)
{
    // As in the other dialogs, the same voice again keeps the edits, and null merely unbinds.
    if (Voice == FVoice) return;
    FVoice = Voice;
    if (!Voice) return;
    FProgram = Voice->Instrument();
    FBank = Voice->Bank();
    EInstrument->setText(FProgram == 255 ? QString() : TimbreText(FProgram));
    // Masked to 0 to 15 so that the index fits the channel list.
    CBChannel->setCurrentIndex(Voice->Channel() & 15);
    CBMute->setChecked(Voice->Mute());
    CBUnion->setChecked(Voice->SecondStaff() != nullptr);
    FVolume.Load(Voice->Volume());
    FPan.Load(Voice->Pan());
}

void TFVoiceProperties::WriteValues()
{
    // The score is reached through staff, part and piece, so the voice must be placed in a score
    // when Ok is pressed.
    TCvScore* score = FVoice->Staff()->Part()->Piece()->Score();
    score->ChangeSettings(FVoice, [&] {
        score->Bracketed([&] {
            FVoice->SetInstrument(FProgram);
            FVoice->SetBank(FBank);
            // With no channel selected the index is -1, and channel 0 is written.
            FVoice->SetChannel(static_cast<uint8_t>(std::max(CBChannel->currentIndex(), 0)));
            FVoice->SetMute(CBMute->isChecked());
            // A cleared volume or pan box gives 255, so the voice is stored with no level set.
            FVoice->SetVolume(FVolume.Level());
            FVoice->SetPan(FPan.Level());
            FVoice->SetTwoStaves(CBUnion->isChecked());
        });
    });
}
