/*
 * Builds and runs three dialogs: size, options and preview of a picture, a chord name edited as a
 * row of tokens, and an action with a type, origin, data and value. The constructors share one
 * order: take the client widget from Skin, make the language object, create the controls,
 * translate them, then restore the window place. Callers put state in through the Set methods and
 * read it back through the getters, and the widgets themselves hold the options in between.
 * UpdatePreview and UpdateControls rebuild what depends on that state, so code that changes
 * widgets without firing their signals has to call them itself.
 */
#include "dialogs/ItemDialogs.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "libraries/DialogText.h"
#include "libraries/ECChordEditor.h"
#include "score/ui/EventProperties.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the widget that the dialog's controls must be created in. Without a designer this is the
// form itself, so the constructors need not know whether a skin is in use.
QWidget* Skin(QDialog* Form)
{
    TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(Form, BrevantInterface::skNormal);
    return designer ? designer->Client() : Form;
}

using DialogServices::Button;

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// its typed member in one expression.
template <class W> W* Named(W* Widget, const char* Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// The object is a child of Form, so Qt deletes it with the dialog. It only prepares the language:
// the constructor has to call Translate itself once its controls exist.
TECFormLanguage* Language(QWidget* Form, const char* Name)
{
    auto* language = new TECFormLanguage(Form);
    language->setObjectName(Name);
    language->SetLanguage("ENU");
    return language;
}

} // namespace

// ---- TFImageProperties ----

TFImageProperties::TFImageProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FImageProperties");
    setWindowTitle("Image properties");
    QWidget* client = Skin(this);
    FLImage = Language(this, "FLImage");
    auto* grid = new QGridLayout(client);
    EWidth = Named(new QSpinBox(client), "EWidth");
    EHeight = Named(new QSpinBox(client), "EHeight");
    for (QSpinBox* e : {EWidth, EHeight}) {
        // 8191 * 8 = 65528 still fits 16 bits, while 8192 * 8 = 65536 would not.
        e->setRange(0, 8191); // eighths of a pixel in 16 bits
        e->setValue(32);
    }
    CBCenter = Named(new QCheckBox("Center", client), "CBCenter");
    CBStretch = Named(new QCheckBox("Stretch", client), "CBStretch");
    CBTransparent = Named(new QCheckBox("Transparent", client), "CBTransparent");
    Preview = Named(new QScrollArea(client), "Preview");
    Preview->setMinimumSize(220, 160);
    Preview->verticalScrollBar()->setSingleStep(10);
    Preview->horizontalScrollBar()->setSingleStep(10);
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // then owns and deletes it. SImage and IImage are placed on it by hand in UpdatePreview, not
    // by a layout.
    auto* area = new QWidget;
    SImage = Named(new QWidget(area), "SImage");
    SImage->setAutoFillBackground(true);
    SImage->setBackgroundRole(QPalette::Button);
    IImage = Named(new QLabel(area), "IImage");
    Preview->setWidget(area);
    BBLoad = Button(client, "BBLoad", "Load");
    BBClear = Button(client, "BBClear", "Clear");
    grid->addWidget(Named(new QLabel("Width", client), "LWidth"), 0, 0);
    grid->addWidget(EWidth, 0, 1);
    grid->addWidget(Named(new QLabel("Height", client), "LHeight"), 1, 0);
    grid->addWidget(EHeight, 1, 1);
    grid->addWidget(CBCenter, 2, 0, 1, 2);
    grid->addWidget(CBStretch, 3, 0, 1, 2);
    grid->addWidget(CBTransparent, 4, 0, 1, 2);
    grid->addWidget(BBLoad, 5, 0);
    grid->addWidget(BBClear, 5, 1);
    grid->addWidget(Preview, 0, 2, 7, 1);
    auto* buttons = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    grid->addLayout(buttons, 7, 0, 1, 3);
    connect(BBOk, &QPushButton::clicked, this, &TFImageProperties::BBOkClick);
    connect(EWidth, &QSpinBox::valueChanged, this, &TFImageProperties::UpdatePreview);
    connect(EHeight, &QSpinBox::valueChanged, this, &TFImageProperties::UpdatePreview);
    connect(CBCenter, &QCheckBox::toggled, this, &TFImageProperties::UpdatePreview);
    connect(CBStretch, &QCheckBox::toggled, this, &TFImageProperties::UpdatePreview);
    connect(CBTransparent, &QCheckBox::clicked, this, &TFImageProperties::UpdatePreview);
    // The controls exist now: the chosen language's texts go on them.
    FLImage->Translate();
    connect(BBClear, &QPushButton::clicked, this, &TFImageProperties::ClearPicture);
    connect(BBLoad, &QPushButton::clicked, this, [this] {
        TOpenDialog open(this);
        // The filter is pairs of description and masks split by bars: messages 2 and 3 are the two
        // descriptions, so a translation of them must not contain a bar.
        open.Filter = FLImage->GetMessage(2) + "|*.bmp;*.gif;*.jpg;*.jpeg;*.ico;*.png;*.wmf;*.emf|" +
            FLImage->GetMessage(3) + "|*";
        if (!LessonPicture.empty()) open.Files = {LessonPicture};
        if (open.Execute() && !open.Files.empty()) LoadPicture(open.Files.front());
    });
    FormPlace::ReadBounds(this, objectName().toStdString(), true);
    // The object name serves as the settings section both for the window place and for the three
    // check boxes, so renaming the form loses the stored values.
    FormPlace::KeepBounds(this, objectName().toStdString(), [this] {
        const std::string section = objectName().toStdString();
        if (TIniFile* ini = ProgramSettings()) {
            ini->WriteBool(section, "Center", CBCenter->isChecked());
            ini->WriteBool(section, "Stretch", CBStretch->isChecked());
            ini->WriteBool(section, "Transparent", CBTransparent->isChecked());
        }
    });
    // Without a settings object the boxes keep their unchecked state, which is also the default
    // for a key that is absent.
    if (TIniFile* ini = ProgramSettings()) {
        CBCenter->setChecked(ini->ReadBool(objectName().toStdString(), "Center", false));
        CBStretch->setChecked(ini->ReadBool(objectName().toStdString(), "Stretch", false));
        CBTransparent->setChecked(ini->ReadBool(objectName().toStdString(), "Transparent", false));
    }
    // Needed even after the boxes were set above: setChecked(false) on an unchecked box emits no
    // toggled, and the size of 32 was set before the signals were connected, so the preview may
    // not have been laid out yet.
    UpdatePreview();
}

// Keeps the original bytes in FPicture and a decoded copy in FImage for the preview. Data that Qt
// cannot decode leaves FImage null: the preview is then blank, but the bytes are still held. The
// size boxes are not touched here, so a caller can set a stored size separately.
void TFImageProperties::SetPicture(const TCvGraphic& Picture)
{
    FPicture = Picture;
    FImage = QImage::fromData(Picture.Data.data(), static_cast<int>(Picture.Data.size()));
    UpdatePreview();
}

// Returns false only when reading the file failed, and then the former picture stays, since the
// file is read into a local first. A file that was read but cannot be decoded counts as loaded.
bool TFImageProperties::LoadPicture(const std::string& FileName)
{
    TCvGraphic picture;
    if (!Failures::Reporting([&] { picture = ReadGraphicFile(FileName); }, windowTitle().toStdString())) return false;
    SetPicture(picture);
    // A null image has no size to offer, so the width and height already entered are kept.
    if (FImage.isNull()) return true;
    // The spin box cuts the number to its range: an image 10000 pixels wide gives 8191.
    EWidth->setValue(FImage.width());
    EHeight->setValue(FImage.height());
    return true;
}

void TFImageProperties::ClearPicture()
{
    FPicture = {};
    FImage = QImage();
    UpdatePreview();
}

// Packs the boxes into the top three bits: Center and Transparent without Stretch give 128 + 32 =
// 160. The low five bits are zero, so a caller that keeps something else there must merge it in
// itself.
uint8_t TFImageProperties::Flags() const
{
    return static_cast<uint8_t>((CBCenter->isChecked() ? 128 : 0) + (CBStretch->isChecked() ? 64 : 0) +
                                (CBTransparent->isChecked() ? 32 : 0));
}

// The reverse of Flags: 160 ticks Center and Transparent and clears Stretch. The low five bits are
// ignored.
void TFImageProperties::SetFlags(uint8_t Flags)
{
    CBCenter->setChecked(Flags & 128);
    CBStretch->setChecked(Flags & 64);
    CBTransparent->setChecked(Flags & 32);
}

void TFImageProperties::UpdatePreview()
{
    const int w = EWidth->value(), h = EHeight->value();
    // The background is two pixels larger than the picture and the label starts at 1, 1, which
    // leaves a border one pixel wide: for 32 x 32 the background is 34 x 34.
    SImage->setGeometry(0, 0, w + 2, h + 2);
    IImage->setGeometry(1, 1, w, h);
    IImage->setScaledContents(CBStretch->isChecked());
    IImage->setAlignment(CBCenter->isChecked() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    // An empty pixmap is set on purpose when there is no image, otherwise the label would go on
    // showing the one that was cleared.
    IImage->setPixmap(FImage.isNull() ? QPixmap() : QPixmap::fromImage(FImage));
    IImage->raise();
    // The scroll area takes its scroll range from the size of this widget, so it has to follow the
    // background.
    if (QWidget* area = Preview->widget()) area->resize(w + 2, h + 2);
}

void TFImageProperties::BBOkClick()
{
    // The spin boxes allow 0, so a size without area is caught here. The message leaves the dialog
    // open with its values for another try.
    if (EWidth->value() > 0 && EHeight->value() > 0) {
        accept();
        return;
    }
    MessageBlock::ShowMessageBlock(FLImage->GetMessage(1), FLImage->GetMessage(0), 0, nullptr, nullptr,
                                   TFMessageBlock::mbOk);
}

// ---- TFChordEditor ----

TFChordEditor::TFChordEditor(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FChordEditor");
    setWindowTitle("Chord");
    QWidget* client = Skin(this);
    FLChord = Language(this, "FLChord");
    auto* grid = new QGridLayout(client);
    LName = Named(new QLabel("Name", client), "LName");
    CEName = new TECChordEditor(client);
    CEName->setObjectName("CEName");
    CEName->setMinimumSize(260, 80);
    auto* tools = new QHBoxLayout;
    // Holds the addresses of the members, so the loop can fill them. The connects further down use
    // those members and must therefore stay after the loop.
    const struct {
        QToolButton** Button;
        const char* Name;
        const char* Caption;
        const char* Hint;
    } buttons[] = {{&SBNew, "SBNew", "+", "New title item"},
                   {&SBUp, "SBUp", "\u2191", "Item up"},
                   {&SBDown, "SBDown", "\u2193", "Item down"},
                   {&SBLeft, "SBLeft", "\u2190", "Item left"},
                   {&SBRight, "SBRight", "\u2192", "Item right"}};
    for (const auto& b : buttons) {
        auto* button = Named(new QToolButton(client), b.Name);
        // The arrows are UTF-8 bytes in a narrow string, hence the explicit conversion.
        button->setText(QString::fromUtf8(b.Caption));
        button->setToolTip(b.Hint);
        tools->addWidget(button);
        *b.Button = button;
    }
    tools->addStretch();
    connect(SBNew, &QToolButton::clicked, this, [this] { CEName->AddToken(); });
    connect(SBUp, &QToolButton::clicked, this, [this] { CEName->MoveTokenUp(); });
    connect(SBDown, &QToolButton::clicked, this, [this] { CEName->MoveTokenDown(); });
    connect(SBLeft, &QToolButton::clicked, this, [this] { CEName->MoveTokenLeft(); });
    connect(SBRight, &QToolButton::clicked, this, [this] { CEName->MoveTokenRight(); });
    grid->addWidget(LName, 0, 0);
    grid->addLayout(tools, 0, 1);
    grid->addWidget(CEName, 1, 0, 1, 2);
    BBSave = Button(client, "BBSave", "Ok");
    BBSave->setDefault(true);
    BBCancel = Button(client, "BBCancel", "Cancel");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BBSave);
    row->addWidget(BBCancel);
    grid->addLayout(row, 2, 0, 1, 2);
    connect(BBSave, &QPushButton::clicked, this, &TFChordEditor::BBSaveClick);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The controls exist now: the chosen language's texts go on them.
    FLChord->Translate();
    // The place is kept under "ChordEditor", which is not the object name, so the two can't be
    // swapped without losing stored places.
    FormPlace::ReadBounds(this, "ChordEditor", true);
    FormPlace::KeepBounds(this, "ChordEditor");
}

void TFChordEditor::SetTokens(const std::vector<TCvChordRecord>& List)
{
    // An empty list becomes one default record, so that there is a token to type into. BBSaveClick
    // knows this form and treats it as no name.
    CEName->SetTokens(List.empty() ? std::vector<TCvChordRecord>(1) : List);
    CEName->LayoutTokens();
}

std::vector<TCvChordRecord> TFChordEditor::GetTokens() const { return CEName->GetTokens(); }

void TFChordEditor::BBSaveClick()
{
    const auto& tokens = CEName->Tokens();
    // A single token without text is what SetTokens makes of an empty list, so it is refused just
    // like no tokens at all.
    if (tokens.empty() || (tokens.size() == 1 && tokens.front().Text.empty())) {
        MessageBlock::ShowMessageBlock(FLChord->GetMessage(0),
                                       DialogText::Format(FLChord->GetMessage(1), LName->text().toStdString()), 0,
                                       nullptr, nullptr, TFMessageBlock::mbOk);
        return;
    }
    accept();
}

// Puts the cursor in the chord field on each show, so typing can start there whatever the tab
// order is.
void TFChordEditor::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    CEName->setFocus();
}

// ---- TFFunctionProperties ----

TFFunctionProperties::TFFunctionProperties(QWidget* AParent, const std::vector<std::string>& Inscriptions)
    : QDialog(AParent)
{
    setObjectName("FFunctionProperties");
    setWindowTitle("Action properties");
    QWidget* client = Skin(this);
    FLFunction = Language(this, "FLFunction");
    auto* grid = new QGridLayout(client);
    auto* types = new QVBoxLayout;
    const struct {
        QRadioButton** Button;
        const char* Name;
        const char* Caption;
    } radios[] = {{&RBNone, "RBNone", "None"},       {&RBDynamic, "RBDynamic", "Dynamic"},
                  {&RBTemp, "RBTemp", "Tempo"},      {&RBEvent, "RBEvent", "MIDI Event"},
                  {&RBRepeat, "RBRepeat", "Repeat"}, {&RBStop, "RBStop", "Stop"}};
    for (const auto& r : radios) {
        *r.Button = Named(new QRadioButton(r.Caption, client), r.Name);
        types->addWidget(*r.Button);
        // clicked fires for the user only, not for setChecked. Code that checks a button, as
        // SetAction does, has to call UpdateControls afterwards.
        connect(*r.Button, &QRadioButton::clicked, this, &TFFunctionProperties::UpdateControls);
    }
    types->addStretch();
    RBNone->setChecked(true);
    auto* panel = Named(new QWidget(client), "PValues");
    panel->setMinimumWidth(240);
    auto* values = new QVBoxLayout(panel);
    LValue1 = Named(new QLabel(panel), "LValue1");
    ITValue2 = Named(new QSlider(Qt::Horizontal, panel), "ITValue2");
    ITValue2->setRange(-63, 63);
    CBValue1 = Named(new QCheckBox(panel), "CBValue1");
    // The origin buttons have this widget as parent and the type buttons have the client, so Qt
    // keeps two separate exclusive groups and choosing an origin does not uncheck the type.
    auto* origins = new QWidget(panel);
    auto* originRows = new QVBoxLayout(origins);
    originRows->setContentsMargins(0, 0, 0, 0);
    RBHome = Named(new QRadioButton("From home", origins), "RBHome");
    RBMeasure = Named(new QRadioButton("From measure", origins), "RBMeasure");
    RBInscription = Named(new QRadioButton("From inscription", origins), "RBInscription");
    for (QRadioButton* r : {RBHome, RBMeasure, RBInscription}) {
        originRows->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &TFFunctionProperties::UpdateControls);
    }
    RBHome->setChecked(true);
    UDValue2 = Named(new QSpinBox(panel), "UDValue2");
    UDValue2->setRange(1, 1000);
    auto* data1 = new QHBoxLayout;
    EData1 = Named(new QLineEdit(panel), "EData1");
    EData1Ellipsis = Named(new QToolButton(panel), "EData1Ellipsis");
    EData1Ellipsis->setText("...");
    data1->addWidget(EData1);
    data1->addWidget(EData1Ellipsis);
    EData2 = Named(new QComboBox(panel), "EData2");
    EData2->setEditable(true);
    for (const std::string& line : Inscriptions) EData2->addItem(QString::fromStdString(line));
    // Adding the first item to a combo box makes it current and puts its text in the edit field,
    // so the field is emptied after the filling.
    EData2->setEditText(QString());
    values->addWidget(LValue1);
    values->addWidget(ITValue2);
    values->addWidget(CBValue1);
    values->addWidget(origins);
    values->addWidget(UDValue2);
    values->addLayout(data1);
    values->addWidget(EData2);
    values->addStretch();
    grid->addLayout(types, 0, 0);
    grid->addWidget(panel, 0, 1);
    auto* row = DialogServices::OkCancelRow(this, client, BBOk, BBCancel);
    grid->addLayout(row, 1, 0, 1, 2);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    // LValue1 is shared: it shows the slider's number for Dynamic and Tempo, but a caption for
    // Stop, which UpdateControls has to put back after the slider has moved.
    connect(ITValue2, &QSlider::valueChanged, this, [this](int Value) { LValue1->setText(QString::number(Value)); });
    connect(CBValue1, &QCheckBox::clicked, this, &TFFunctionProperties::UpdateControls);
    connect(EData1Ellipsis, &QToolButton::clicked, this, &TFFunctionProperties::EditEvent);
    // The controls exist now: the chosen language's texts go on them.
    FLFunction->Translate();
    FormPlace::ReadBounds(this, "FunctionProperties", false);
    FormPlace::KeepBounds(this, "FunctionProperties");
    UpdateControls();
}

// Shows the controls that the checked type uses and sets the slider's range for it. Changing the
// range makes Qt cut the present value: a relative dynamic of -40 becomes 0 once the box is
// cleared and the range is 0 to 127. The label is written last, since such a cut also writes to it
// through valueChanged.
void TFFunctionProperties::UpdateControls()
{
    const bool dynamic = RBDynamic->isChecked(), tempo = RBTemp->isChecked(), event = RBEvent->isChecked(),
               repeat = RBRepeat->isChecked(), stop = RBStop->isChecked();
    LValue1->setVisible(dynamic || tempo || stop);
    ITValue2->setVisible(dynamic || tempo);
    CBValue1->setVisible(dynamic || event);
    for (QRadioButton* r : {RBHome, RBMeasure, RBInscription}) r->setVisible(repeat);
    // The spin box serves two types: Stop, and Repeat when it counts from a measure.
    UDValue2->setVisible(stop || (repeat && RBMeasure->isChecked()));
    EData1->setVisible(event);
    EData1Ellipsis->setVisible(event);
    EData2->setVisible(repeat && RBInscription->isChecked());
    if (dynamic) {
        CBValue1->setText(QString::fromStdString(FLFunction->GetMessage(0)));
        if (CBValue1->isChecked())
            ITValue2->setRange(-63, 63);
        else
            ITValue2->setRange(0, 127);
    } else if (tempo)
        ITValue2->setRange(-100, 100);
    if (event) CBValue1->setText(QString::fromStdString(FLFunction->GetMessage(1)));
    if (dynamic || tempo) LValue1->setText(QString::number(ITValue2->value()));
    if (stop) LValue1->setText(QString::fromStdString(FLFunction->GetMessage(2)));
}

// Loads an action into the controls. Type is an index into the array below, and GetAction must
// return the same numbers. Origin is a yes or no for CBValue1 with types 1 and 3, but a choice of
// 0 home, 1 measure or 2 inscription with type 4.
void TFFunctionProperties::SetAction(uint8_t Type, uint16_t Origin, const std::string& Data, uint16_t Value)
{
    QRadioButton* const types[] = {RBNone, RBDynamic, RBTemp, RBEvent, RBRepeat, RBStop};
    // A type of 6 or more is shown as None instead of reading past the array.
    types[Type < 6 ? Type : 0]->setChecked(true);
    // Has to precede UpdateControls, because for Dynamic this box decides between the ranges -63
    // to 63 and 0 to 127.
    CBValue1->setChecked(Origin > 0);
    // The range of the type first, so that the value is not cut to the default one.
    UpdateControls();
    // The unsigned field carries negative numbers in two's complement: 65516 is read as -20.
    // Without the cast the slider would stop at its maximum.
    ITValue2->setValue(static_cast<int16_t>(Value));
    // The spin box starts at 1, so a stored 0 shows as 1.
    UDValue2->setValue(Value);
    (Origin == 2 ? RBInscription : Origin == 1 ? RBMeasure : RBHome)->setChecked(true);
    if (Type == 3) EData1->setText(QString::fromStdString(Data));
    if (Type == 4) EData2->setEditText(QString::fromStdString(Data));
    // The second call is needed because the origin was set only after the first, and it decides
    // whether UDValue2 and EData2 are visible. It also restores the caption for Stop, which
    // setValue on the slider may have replaced with a number.
    UpdateControls();
}

void TFFunctionProperties::GetAction(uint8_t& Type, uint16_t& Origin, std::string& Data, uint16_t& Value) const
{
    if (RBDynamic->isChecked()) {
        Type = 1;
        Origin = CBValue1->isChecked() ? 1 : 0;
        // A negative slider value wraps into the unsigned field, -20 to 65516, and SetAction turns
        // it back.
        Value = static_cast<uint16_t>(ITValue2->value());
        Data.clear();
    } else if (RBTemp->isChecked()) {
        Type = 2;
        Origin = 0;
        Value = static_cast<uint16_t>(ITValue2->value());
        Data.clear();
    } else if (RBEvent->isChecked()) {
        Type = 3;
        Origin = CBValue1->isChecked() ? 1 : 0;
        Value = 0;
        Data = EData1->text().toStdString();
    } else if (RBRepeat->isChecked()) {
        Type = 4;
        Origin = RBInscription->isChecked() ? 2 : RBMeasure->isChecked() ? 1 : 0;
        // For Repeat the number and the inscription text are both returned whatever the origin,
        // even if UpdateControls has hidden them, so the reader must go by Origin.
        Value = static_cast<uint16_t>(UDValue2->value());
        Data = EData2->currentText().toStdString();
    } else if (RBStop->isChecked()) {
        Type = 5;
        Value = static_cast<uint16_t>(UDValue2->value());
    } else {
        Type = 0;
        Origin = 0;
        Value = 0;
        Data.clear();
    }
}

// Edits a copy of the event text in its own dialog. The field changes only on acceptance, so
// cancelling keeps what was typed.
void TFFunctionProperties::EditEvent()
{
    TFEventProperties dialog(this, ProgramSettings());
    dialog.SetEventText(EData1->text().toStdString());
    if (dialog.exec() == QDialog::Accepted) EData1->setText(QString::fromStdString(dialog.EventText()));
}
