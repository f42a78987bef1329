/*
 * Builds the picture and PDF export dialogs on a shared page range, and two frameless popups that
 * pick a page or a level. The dialogs load their last answers from the program settings while they
 * are constructed and hand FormPlace::KeepBounds a callback that writes them back. In the page
 * range the up-downs hold the real values and the edits mirror them; the caller sets the page
 * count, then reads the getters. The popups report through a callback, close on Escape or when
 * they lose activation, and are deleted by closing, so they must live on the heap.
 */
#include "dialogs/ExportDialogs.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "platform/qt/QtPrinter.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sections of the settings file. The constructors read from the same names that the KeepBounds
// callbacks write to, so a changed name loses the stored answers.
constexpr const char* ExportSection = "ExportSetting";
constexpr const char* PdfSection = "PDFSetting";

// Button geometry of the page chooser: neighbours overlap by one pixel.
constexpr int PageButtonWidth = 24, PageButtonHeight = 16, PageStepX = 23, PageStepY = 15;
// Height in pixels at which the page popup stops growing and scrolls instead: 33 rows take 33 * 15
// + 4 = 499, while 34 rows would pass the limit and get 500.
constexpr int PageListLimit = 500;

// The range goes in before the position because QSlider clamps a value to its current range: 100
// set on a fresh slider, whose range ends at 99, would become 99.
QSlider* TrackBar(QWidget* Parent, const char* Name, int Min, int Max, int Tick, int Position)
{
    auto* bar = new QSlider(Qt::Horizontal, Parent);
    bar->setObjectName(Name);
    bar->setRange(Min, Max);
    bar->setTickInterval(Tick);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(Position);
    return bar;
}

QLabel* Label(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}

// A click elsewhere deactivates the popup's window, so both popups take this event as a request to
// close.
bool ClosesPopup(QEvent* Event) { return Event->type() == QEvent::WindowDeactivate; }

} // namespace

// ---- TFPageRangeDialog ----

TFPageRangeDialog::TFPageRangeDialog(QWidget* AParent) : QDialog(AParent) {}

// Creates the controls that the getters, SetPageCount, ReadRange and WriteRange use without a null
// check, so a derived constructor has to call this before any of them.
QWidget* TFPageRangeDialog::BuildPageRange(QWidget* Parent)
{
    RGPageRange = new TRadioGroup(" Page range ", {"All", "Pages from"}, 1, Parent);
    RGPageRange->setObjectName("RGPageRange");
    RGPageRange->SetItemIndex(0);
    EFrom = new QLineEdit("1", RGPageRange);
    EFrom->setObjectName("EFrom");
    EFrom->setFixedWidth(44);
    UDFromPage = new TUpDown(RGPageRange);
    UDFromPage->setObjectName("UDFromPage");
    UDFromPage->setFixedSize(16, 22);
    LTo = Label(RGPageRange, "LTo", "to");
    ETo = new QLineEdit("1", RGPageRange);
    ETo->setObjectName("ETo");
    ETo->setFixedWidth(44);
    UDToPage = new TUpDown(RGPageRange);
    UDToPage->setObjectName("UDToPage");
    UDToPage->setFixedSize(16, 22);
    for (TUpDown* ud : {UDFromPage, UDToPage}) {
        ud->Min = 1;
        ud->Max = 100; // until the page count is known
        ud->SetPosition(1);
    }
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(EFrom);
    row->addWidget(UDFromPage);
    row->addWidget(LTo);
    row->addWidget(ETo);
    row->addWidget(UDToPage);
    row->addStretch();
    // Row 2 lies below the two radio items, which are laid out in one column. The cast holds only
    // while TRadioGroup uses a QGridLayout, and a third item would need this row.
    static_cast<QGridLayout*>(RGPageRange->layout())->addLayout(row, 2, 0);
    UDFromPage->OnClick = [this](TObject*, TUpDown::TUDBtnType) { FromClicked(); };
    UDToPage->OnClick = [this](TObject*, TUpDown::TUDBtnType) { ToClicked(); };
    // textEdited reports the user's typing but not setText. Typing moves one end alone, whereas a
    // click on an up-down can push the other end along.
    connect(EFrom, &QLineEdit::textEdited, this, [this] { EditChanged(EFrom, UDFromPage); });
    connect(ETo, &QLineEdit::textEdited, this, [this] { EditChanged(ETo, UDToPage); });
    return RGPageRange;
}

// BBOk is left unconnected because the dialogs accept differently: TFExportSetting goes straight
// to accept, TFPDFSetting through BBOkClick. The derived constructor connects it after this call,
// when the button exists.
QWidget* TFPageRangeDialog::BuildButtons(QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    BBOk = new QPushButton("&Ok", panel);
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", panel);
    BBCancel->setObjectName("BBCancel");
    row->addWidget(BBOk);
    row->addWidget(BBCancel);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    return panel;
}

// A count of zero or less is taken as 1, so that Max does not fall below Min. The limits change
// first; the positions then go through SetPosition again under the new Max, and ShowRange copies
// the outcome to the edits.
void TFPageRangeDialog::SetPageCount(int Count)
{
    const int count = std::max(Count, 1);
    UDFromPage->Max = count;
    UDToPage->Max = count;
    UDFromPage->SetPosition(UDFromPage->Position());
    UDToPage->SetPosition(UDToPage->Position());
    ShowRange();
}

// Copies the positions to the edits. FBusy is a counter, not a flag, so nested writes keep
// EditChanged out until the outermost one has ended.
void TFPageRangeDialog::ShowRange()
{
    ++FBusy;
    EFrom->setText(QString::number(UDFromPage->Position()));
    ETo->setText(QString::number(UDToPage->Position()));
    --FBusy;
}

int TFPageRangeDialog::GetPageRange() const { return RGPageRange->ItemIndex(); }
// A range typed the wrong way round is taken in page order.
int TFPageRangeDialog::GetFromPage() const { return std::min(UDFromPage->Position(), UDToPage->Position()); }
// With "from" at 7 and "to" at 3, which typing can produce, GetFromPage gives 3 and this gives 7.
// WriteRange stores the pair in that order too.
int TFPageRangeDialog::GetToPage() const { return std::max(UDFromPage->Position(), UDToPage->Position()); }

// Drags "to" along when "from" passes it: "from" at 6 with "to" at 5 makes both 6. The edit is
// rewritten even if nothing was dragged, which replaces text that was no number.
void TFPageRangeDialog::FromClicked()
{
    ++FBusy;
    if (UDFromPage->Position() > UDToPage->Position()) {
        UDToPage->SetPosition(UDFromPage->Position());
        ETo->setText(QString::number(UDToPage->Position()));
    }
    EFrom->setText(QString::number(UDFromPage->Position()));
    --FBusy;
}

// The mirror of FromClicked: "to" at 4 with "from" at 5 pulls "from" down to 4.
void TFPageRangeDialog::ToClicked()
{
    ++FBusy;
    if (UDToPage->Position() < UDFromPage->Position()) {
        UDFromPage->SetPosition(UDToPage->Position());
        EFrom->setText(QString::number(UDFromPage->Position()));
    }
    ETo->setText(QString::number(UDToPage->Position()));
    --FBusy;
}

// Takes typed text into the up-down and leaves the edit itself alone, so a half-typed entry is not
// overwritten. An empty field or other text that is no integer keeps the last position in force,
// and the getters go on returning it.
void TFPageRangeDialog::EditChanged(QLineEdit* Edit, TUpDown* UpDown)
{
    if (FBusy) return;
    bool ok = false;
    const int value = Edit->text().toInt(&ok);
    if (ok) UpDown->SetPosition(value);
}

// The three numbers are the answers for keys the section lacks. Without settings the controls stay
// as they are.
void TFPageRangeDialog::ReadRange(const std::string& Section, int PageRange, int From, int To)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    RGPageRange->SetItemIndex(ini->ReadInteger(Section, "PageRange", PageRange));
    UDFromPage->SetPosition(ini->ReadInteger(Section, "FromPage", From));
    UDToPage->SetPosition(ini->ReadInteger(Section, "ToPage", To));
    ShowRange();
}

void TFPageRangeDialog::WriteRange(const std::string& Section) const
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    // The page numbers are stored even when "All" is chosen, so they are there again when the user
    // goes back to "Pages from".
    ini->WriteInteger(Section, "PageRange", GetPageRange());
    ini->WriteInteger(Section, "FromPage", GetFromPage());
    ini->WriteInteger(Section, "ToPage", GetToPage());
}

// ---- TFExportSetting ----

TFExportSetting::TFExportSetting(QWidget* AParent) : TFPageRangeDialog(AParent)
{
    // The controls are built first, then the window is placed, then the settings are loaded over
    // the starting values. Without settings the starting values stay: 8 bit, quality 30, 100 dpi.
    // With settings that lack the keys, the fallbacks are 24 bit, quality 50 and 300 dpi.
    setObjectName("FExportSetting");
    setWindowTitle("Export options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 330, 330, &FDesigner);
    auto* layout = new QVBoxLayout(client);
    RGFormat = new TRadioGroup(" Pixel format ", {" 8 bit", "24 bit"}, 2, client);
    RGFormat->setObjectName("RGFormat");
    RGFormat->SetItemIndex(0);
    layout->addWidget(RGFormat);
    LQuality = Label(client, "LQuality", "Quality");
    TBQuality = TrackBar(client, "TBQuality", 20, 100, 10, 30);
    auto* quality = new QHBoxLayout;
    quality->addWidget(LQuality);
    quality->addWidget(TBQuality, 1);
    layout->addLayout(quality);
    auto* scale = new QGridLayout;
    scale->addWidget(Label(client, "LScale", "Resolution"), 0, 0);
    TBScale = TrackBar(client, "TBScale", 96, 600, 25, 100);
    scale->addWidget(TBScale, 0, 1, 1, 3);
    LScalePerCent = Label(client, "LScalePerCent", "");
    scale->addWidget(LScalePerCent, 0, 4);
    scale->addWidget(Label(client, "LScaleMin", "96"), 1, 1);
    auto* high = Label(client, "LScaleMax", "600");
    high->setAlignment(Qt::AlignRight);
    scale->addWidget(high, 1, 3);
    layout->addLayout(scale);
    CBDoublePage = new QCheckBox("Double page", client);
    CBDoublePage->setObjectName("CBDoublePage");
    layout->addWidget(CBDoublePage);
    layout->addWidget(BuildPageRange(client));
    CBOneFile = new QCheckBox("All pages in one file", client);
    CBOneFile->setObjectName("CBOneFile");
    layout->addWidget(CBOneFile);
    layout->addStretch();
    layout->addWidget(BuildButtons(client));
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(TBScale, &QSlider::valueChanged, this, [this] { ShowScale(); });

    // Centred on the screen, then the stored place.
    if (QScreen* screen = this->screen()) move(screen->geometry().center() - rect().center());
    FormPlace::ReadBounds(this, "ExportSettingForm", false);
    // The callback reads the controls when it runs, not now, so it stores what the user left in
    // them. Its keys have to match the ones read below.
    FormPlace::KeepBounds(this, "ExportSettingForm", [this] {
        TIniFile* ini = ProgramSettings();
        if (!ini) return;
        ini->WriteInteger(ExportSection, "PixelFormat", GetPixelFormat());
        ini->WriteInteger(ExportSection, "Quality", GetQuality());
        ini->WriteInteger(ExportSection, "Scale", GetScale());
        ini->WriteBool(ExportSection, "DoublePage", GetDoublePage());
        WriteRange(ExportSection);
        ini->WriteBool(ExportSection, "OneFile", GetOneFile());
    });
    if (TIniFile* ini = ProgramSettings()) {
        RGFormat->SetItemIndex(ini->ReadInteger(ExportSection, "PixelFormat", 1));
        TBQuality->setValue(ini->ReadInteger(ExportSection, "Quality", 50));
        TBScale->setValue(ini->ReadInteger(ExportSection, "Scale", 300));
        CBDoublePage->setChecked(ini->ReadBool(ExportSection, "DoublePage", CBDoublePage->isChecked()));
        // The current range is its own fallback, so missing keys change nothing.
        ReadRange(ExportSection, GetPageRange(), GetFromPage(), GetToPage());
        CBOneFile->setChecked(ini->ReadBool(ExportSection, "OneFile", false));
    }
    // valueChanged fires only on a change: a stored 100 equals the starting position, and without
    // this call the dpi label would stay empty.
    ShowScale();
}

void TFExportSetting::ShowScale() { LScalePerCent->setText(QString::number(TBScale->value()) + "dpi"); }

// Flags 3 shows both choices, 2 the quality alone, 1 the pixel format alone. A hidden control
// keeps its value, and its getter still returns it.
void TFExportSetting::SetFormatOptions(int Flags)
{
    LQuality->setVisible((Flags & 2) != 0);
    TBQuality->setVisible((Flags & 2) != 0);
    RGFormat->setVisible((Flags & 1) != 0);
}

// The index is also the stored value: 0 is 8 bit, 1 is 24 bit.
int TFExportSetting::GetPixelFormat() const { return RGFormat->ItemIndex(); }
int TFExportSetting::GetQuality() const { return TBQuality->value(); }
int TFExportSetting::GetScale() const { return TBScale->value(); }
bool TFExportSetting::GetDoublePage() const { return CBDoublePage->isChecked(); }
bool TFExportSetting::GetOneFile() const { return CBOneFile->isChecked(); }

// ---- TFPDFSetting ----

TFPDFSetting::TFPDFSetting(QWidget* AParent) : TFPageRangeDialog(AParent)
{
    setObjectName("FPDFSetting");
    setWindowTitle("Export options");
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 300, 200, &FDesigner);
    auto* layout = new QVBoxLayout(client);
    auto* printer = new QHBoxLayout;
    LPrinter = Label(client, "LPrinter", "Printer");
    CBPrinter = new QComboBox(client);
    CBPrinter->setObjectName("CBPrinter");
    printer->addWidget(LPrinter);
    printer->addWidget(CBPrinter, 1);
    layout->addLayout(printer);
    LScale = Label(client, "LScale", "Scale");
    TBScale = TrackBar(client, "TBScale", 25, 200, 25, 100);
    LScalePerCent = Label(client, "LScalePerCent", "100%");
    connect(TBScale, &QSlider::valueChanged, this,
            [this] { LScalePerCent->setText(QString::number(TBScale->value()) + "%"); });
    GBFileOptions = new QGroupBox(" File options ", client);
    GBFileOptions->setObjectName("GBFileOptions");
    auto* options = new QVBoxLayout(GBFileOptions);
    CBJpeg = new QCheckBox("Images as Jpeg", GBFileOptions);
    CBJpeg->setObjectName("CBJpeg");
    CBJpeg->setChecked(true);
    CBCompressed = new QCheckBox("Compressed", GBFileOptions);
    CBCompressed->setObjectName("CBCompressed");
    CBCompressed->setChecked(true);
    options->addWidget(CBJpeg);
    options->addWidget(CBCompressed);
    // These have client as parent but no place in its layout. Unless hidden explicitly, they would
    // appear with the dialog, on top of the other controls.
    for (QWidget* hidden : std::initializer_list<QWidget*>{LScale, TBScale, LScalePerCent, GBFileOptions})
        hidden->hide();
    layout->addWidget(BuildPageRange(client));
    layout->addStretch();
    layout->addWidget(BuildButtons(client));
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });

    FormPlace::ReadBounds(this, "PDFSettingForm", false);
    FormPlace::KeepBounds(this, "PDFSettingForm", [this] {
        TIniFile* ini = ProgramSettings();
        if (!ini) return;
        // Stores the place in the filtered list, not the system printer index, so it has to be
        // read back against the same kind of list, as FillPrinters does.
        ini->WriteInteger(PdfSection, "Printer", CBPrinter->currentIndex());
        WriteRange(PdfSection);
    });
    if (TIniFile* ini = ProgramSettings()) {
        FStoredPrinter = ini->ReadInteger(PdfSection, "Printer", 0);
        ReadRange(PdfSection, 0, 1, 1);
    }
    // Comes after the settings are read, because FillPrinters selects by FStoredPrinter. Without
    // settings that is still 0, the first PDF printer.
    FillPrinters(TQtPrinter::InstalledPrinters());
}

// For the installed names "Laser", "PDF Writer" and "My pdf" the box gets two entries, with 1 and
// 2 as their data. A stored 1 then selects "My pdf", whose system index is 2.
void TFPDFSetting::FillPrinters(const std::vector<std::string>& Installed)
{
    CBPrinter->clear();
    for (size_t k = 0; k < Installed.size(); ++k)
        if (QString::fromStdString(Installed[k]).toUpper().contains("PDF"))
            CBPrinter->addItem(QString::fromStdString(Installed[k]), static_cast<int>(k));
    // A stored entry beyond the list selects none.
    CBPrinter->setCurrentIndex(FStoredPrinter >= 0 && FStoredPrinter < CBPrinter->count() ? FStoredPrinter : -1);
}

int TFPDFSetting::ChosenPrinter() const
{
    return CBPrinter->currentIndex() < 0 ? -1 : CBPrinter->currentData().toInt();
}

void TFPDFSetting::BBOkClick()
{
    // Without a chosen entry there is no printer to make a PDF with.
    if (ChosenPrinter() < 0) return;
    // The printer is set before accept, so it is already in force when the caller sees the dialog
    // accepted.
    SetPrinterIndex(ChosenPrinter());
    accept();
}

// ---- TFChoosePage ----

TFChoosePage::TFChoosePage(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FChoosePage");
    // close() also deletes the popup, so a pointer to it must not be used after a choice, Escape
    // or a deactivation.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SBPages = new QScrollArea(this);
    SBPages->setObjectName("SBPages");
    SBPages->setFrameShape(QFrame::NoFrame);
    SBPages->setStyleSheet("background: white");
    FPanel = new QWidget;
    // The scroll area takes ownership of FPanel, which is created without a parent; the page
    // buttons are children of FPanel.
    SBPages->setWidget(FPanel);
    layout->addWidget(SBPages);
}

// Reuses the buttons there are, deletes the surplus from the end and creates the missing ones. For
// 30 pages there are 12 columns and 3 rows, and the popup becomes 12 * 23 + 8 = 284 wide and 3 *
// 15 + 4 = 49 high. A negative count is taken as 0.
void TFChoosePage::SetPageCount(int Count)
{
    if (Count == FPageCount && static_cast<int>(FButtons.size()) == std::max(Count, 0)) return;
    FPageCount = std::max(Count, 0);
    const int columns = ColumnsFor(FPageCount);
    while (static_cast<int>(FButtons.size()) > FPageCount) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    QFont font("Arial Narrow");
    font.setPixelSize(11);
    for (int i = 0; i < FPageCount; ++i) {
        if (i >= static_cast<int>(FButtons.size())) {
            auto* button = new TECCharButton(FPanel);
            button->setObjectName(QString("Page%1").arg(i + 1));
            button->SetFlat(true);
            button->SetGroupIndex(1);
            button->SetQtFont(font);
            // The captured index stays right because buttons are added and removed at the end
            // only.
            button->SetOnClick([this, i](TObject*) { ButtonClick(i); });
            FButtons.push_back(button);
        }
        TECCharButton* button = FButtons[i];
        button->SetCaption(QString::number(i + 1));
        // Kept buttons are placed again too, since the column count can change: going from 30 to
        // 40 pages moves page 13 from the start of the second row into the first.
        button->setGeometry((i % columns) * PageStepX, (i / columns) * PageStepY, PageButtonWidth, PageButtonHeight);
        button->show();
    }
    const int rows = (FPageCount + columns - 1) / columns;
    const int usedColumns = FPageCount == 0 ? 1 : std::min(FPageCount, columns);
    FPanel->resize(usedColumns * PageStepX + 1, rows * PageStepY + 1);
    const int width = usedColumns * PageStepX + 8;
    const int height = rows * PageStepY >= PageListLimit || rows == 0 ? PageListLimit : rows * PageStepY + 4;
    resize(width, height);
    // Marks a page that SetPage was given before its button existed.
    if (FPage >= 0 && FPage < FPageCount) FButtons[FPage]->SetDown(true);
}

// May be called before SetPageCount: the index is kept, and the button is pressed once it has been
// created.
void TFChoosePage::SetPage(int Index)
{
    FPage = Index;
    if (Index >= 0 && Index < static_cast<int>(FButtons.size())) FButtons[Index]->SetDown(true);
}

void TFChoosePage::ButtonClick(int Index)
{
    // FPage is set before OnChoose so that the handler can read the choice through GetPage.
    FPage = Index;
    if (OnChoose) OnChoose(nullptr);
    close();
}

void TFChoosePage::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool TFChoosePage::event(QEvent* Event)
{
    if (ClosesPopup(Event)) {
        close();
        return true;
    }
    // Other events have to reach QWidget, which also dispatches the key presses to keyPressEvent.
    return QWidget::event(Event);
}

// ---- TFVolumeBalance ----

TFVolumeBalance::TFVolumeBalance(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FVolumeBalance");
    setWindowTitle("Pitch");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    TBValue = TrackBar(this, "TBValue", 0, 127, 64, 63);
    CBLock = new QCheckBox(this);
    CBLock->setObjectName("CBLock");
    layout->addWidget(TBValue, 1);
    layout->addWidget(CBLock);
    setFixedWidth(86);
    // Moving the bar means the level is now set, so the lock goes on before OnChange reports the
    // position.
    connect(TBValue, &QSlider::valueChanged, this, [this] {
        if (FBusy) return;
        ++FBusy;
        CBLock->setChecked(true);
        --FBusy;
        if (OnChange) OnChange(nullptr, TBValue->value());
    });
    // clicked comes from the user and not from setChecked, so moving the bar reports once.
    // Unlocking reports -1, locking again the bar's position.
    connect(CBLock, &QCheckBox::clicked, this, [this] {
        if (FBusy) return;
        if (OnChange) OnChange(nullptr, GetValue());
    });
}

// FBusy keeps this silent. Without it, SetValue(-1) on a bar at 100 would move it to 63, and the
// bar's handler would lock it and report 63 as the user's choice.
void TFVolumeBalance::SetValue(int Value)
{
    ++FBusy;
    TBValue->setValue(Value < 0 ? 63 : Value);
    CBLock->setChecked(Value >= 0);
    --FBusy;
}

int TFVolumeBalance::GetValue() const { return CBLock->isChecked() ? TBValue->value() : -1; }

void TFVolumeBalance::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool TFVolumeBalance::event(QEvent* Event)
{
    if (ClosesPopup(Event)) {
        close();
        return true;
    }
    return QWidget::event(Event);
}
