/*
 * Runs the dialog that designs a new score on a live sample, CvSimple. Opening fills the sheets
 * and builds the sample from the stored settings, or from fixed values in a lesson; after that the
 * controls write to the sample's page or score as they change. FEditUpdate marks texts set by the
 * code, so they are not read back as typed, and the busy state holds back template loading and
 * title updates. Ok completes the sample with FinishScore, and NewScoreFromWizard hands it to the
 * caller while the dialog still exists. The destructor stores the settings after Ok and Cancel
 * alike.
 */
#include "dialogs/NewComposition.h"

#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "libraries/DialogServices.h"
#include "palettes/Choosers.h"
#include "platform/ScreenCanvas.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/DecimalText.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

namespace {

// The position in this list is the paper code: the combo box gets the names in this order, and
// SetPaperSize casts its index straight to TCvPaperSize. The two orders have to agree; A4, for
// one, sits at index 9.
constexpr const char* PaperNames[28] = {
    "Default", "Letter", "LetterSmall", "Tabloid", "Ledger", "Ligal",  "Statement", "Executive", "A3",   "A4",
    "A4Small", "A5",     "B4",          "B5",      "Folio",  "Quarto", "qr10X14",   "qr11X17",   "Note", "Env9",
    "Env10",   "Env11",  "Env12",       "Env14",   "CSheet", "DSheet", "ESheet",    "Custom"};

constexpr int CustomPaper = 27;

// Empty text gives no lines, where split would give one empty string. Otherwise a trailing line
// break adds an empty last line: one word with a break after it gives two lines.
std::vector<std::string> MemoLines(const QPlainTextEdit* Memo)
{
    std::vector<std::string> lines;
    const QString text = Memo->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

} // namespace

TFNewComposition::TFNewComposition(QWidget* AParent) : TFSectionForm("FNewComposition", AParent)
{
    setWindowTitle("New composition");
    auto* layout = new QVBoxLayout(Client());
    CBTemplates = new QComboBox(Client());
    CBTemplates->setObjectName("CBTemplates");
    auto* templates = new QHBoxLayout;
    auto* templatesLabel = new QLabel("Templates", Client());
    templatesLabel->setObjectName("LTemplates");
    templates->addWidget(templatesLabel);
    templates->addWidget(CBTemplates, 1);
    SLeft = new QSplitter(Client());
    SLeft->setObjectName("SLeft");
    PLeft = new QWidget(SLeft);
    PLeft->setObjectName("PLeft");
    auto* left = new QVBoxLayout(PLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->addLayout(templates);
    PCSheets = new QTabWidget(PLeft);
    PCSheets->setObjectName("PCSheets");
    left->addWidget(PCSheets, 1);
    TSData = new QWidget;
    TSData->setObjectName("TSData");
    auto* grid = new QGridLayout(TSData);
    auto* titleLabel = new QLabel("Title", TSData);
    titleLabel->setObjectName("LTitle");
    MTitle = new QPlainTextEdit(TSData);
    MTitle->setObjectName("MTitle");
    auto* authorLabel = new QLabel("Author", TSData);
    authorLabel->setObjectName("LAuthor");
    MAuthor = new QPlainTextEdit(TSData);
    MAuthor->setObjectName("MAuthor");
    for (QPlainTextEdit* m : {MTitle, MAuthor}) m->setMaximumHeight(44);
    int row = 0;
    grid->addWidget(titleLabel, row, 0);
    grid->addWidget(MTitle, row++, 1, 1, 3);
    grid->addWidget(authorLabel, row, 0);
    grid->addWidget(MAuthor, row++, 1, 1, 3);
    BuildCommon(TSData, grid, row);
    CBBooklet = new QCheckBox("Separated staves", TSData);
    CBBooklet->setObjectName("CBBooklet");
    grid->addWidget(CBBooklet, row++, 0, 1, 4);
    PCSheets->addTab(TSData, "Data");
    // BuildGeneral has to come before BuildPage, which installs a filter on EInterval and connects
    // it along with the page's own edits.
    BuildGeneral();
    BuildPage();
    SLeft->addWidget(PLeft);
    SLeft->addWidget(CvWindow);
    SLeft->setStretchFactor(1, 1);
    layout->addWidget(SLeft, 1);

    auto* buttons = new QHBoxLayout;
    BBDefault = new QPushButton("Default", Client());
    BBDefault->setObjectName("BBDefault");
    BBSave = new QPushButton("Save", Client());
    BBSave->setObjectName("BBSave");
    BBOk = new QPushButton("&Ok", Client());
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", Client());
    BBCancel->setObjectName("BBCancel");
    BBHelp = new QPushButton("Help", Client());
    BBHelp->setObjectName("BBHelp");
    buttons->addWidget(BBDefault);
    buttons->addWidget(BBSave);
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    layout->addLayout(buttons);
    resize(920, 760);
    // The controls exist now: the chosen language's texts go on them.
    FLanguage->Translate();

    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("NewInstrument"); });
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });
    connect(BBSave, &QPushButton::clicked, this, [this] { SaveTemplateAs(); });
    connect(CBTemplates, &QComboBox::currentIndexChanged, this, [this] {
        if (!IsBusy()) LoadSelectedTemplate();
    });
    connect(MTitle, &QPlainTextEdit::textChanged, this, [this] { UpdateTitleTexts(); });
    connect(MAuthor, &QPlainTextEdit::textChanged, this, [this] { UpdateTitleTexts(); });
    connect(CBBooklet, &QCheckBox::clicked, this, [this](bool On) {
        if (TCvPiece* piece = Section()) piece->SetSeparatedStaves(On ? 1 : 0);
    });
    connect(SLeft, &QSplitter::splitterMoved, this, [this] {
        if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(SettingsSection(), "SLeft", PLeft->width());
    });
    connect(PCSheets, &QTabWidget::currentChanged, this, [this] { UpdateHelperTopics(false); });
    AskTemplateName = [this](std::string& Name) { return Choosers::AskName(this, Name); };
    AskReplace = [](const std::string& Caption, const std::string& Text) {
        return MessageBlock::ShowMessageBlock(Caption, Text, 0, nullptr, nullptr, 0x30) == 6;
    };

    // Opening.
    RestoreBounds(true);
    // The names have to be in place before the settings are restored, since SetPaperSize selects
    // by index. Filling the list does not raise activated, so the page is untouched here.
    CBPaperSize->clear();
    for (const char* name : PaperNames) CBPaperSize->addItem(name);
    FillTransports();
    FillTemplateList();
    if (BrevantInterface::LessonRunning())
        BBDefaultClick();
    else
        RestoreLastSettings();
    PCSheets->setCurrentWidget(TSData);
    if (TIniFile* ini = ProgramSettings()) {
        const int width = ini->ReadInteger(SettingsSection(), "SLeft", 0);
        // The score window gets the rest of the width, at least 100: with the dialog 920 wide, a
        // stored 300 leaves 620, while a stored 900 would leave 20 and asks for 100 instead.
        if (width > 0) SLeft->setSizes({width, std::max(100, this->width() - width)});
    }
    CvSimple.SetAutoFillPage(DialogServices::AutoFillPage());
    ShowScale();
}

// Runs before the QWidget destructor deletes the child widgets, so the controls can still be read.
TFNewComposition::~TFNewComposition() { SaveSettings(); }

// ---- Sheets ----

void TFNewComposition::BuildGeneral()
{
    TSGeneral = new QWidget;
    TSGeneral->setObjectName("TSGeneral");
    auto* grid = new QGridLayout(TSGeneral);
    auto edit = [&](const char* Name, QWidget* Parent) {
        auto* e = new QLineEdit(Parent);
        e->setObjectName(Name);
        e->setMaximumWidth(90);
        return e;
    };
    auto upDown = [&](const char* Name, QWidget* Parent, int Min, int Max, int Position) {
        auto* u = new TUpDown(Parent);
        u->setObjectName(Name);
        u->setFixedSize(16, 22);
        u->Min = Min;
        u->Max = Max;
        u->SetPosition(Position);
        return u;
    };
    int row = 0;
    auto* interval = new QLabel("Staff interval", TSGeneral);
    interval->setObjectName("LInterval");
    grid->addWidget(interval, row, 0);
    EInterval = edit("EInterval", TSGeneral);
    EInterval->setText("0");
    UDInterval = upDown("UDInterval", TSGeneral, 0, 10000, 0);
    grid->addWidget(EInterval, row, 1);
    grid->addWidget(UDInterval, row++, 2);
    LScale = new QLabel("Scale ", TSGeneral);
    LScale->setObjectName("LScale");
    TBScale = new QSlider(Qt::Horizontal, TSGeneral);
    TBScale->setObjectName("TBScale");
    TBScale->setRange(50, 200);
    TBScale->setPageStep(10);
    TBScale->setTickInterval(10);
    TBScale->setTickPosition(QSlider::TicksBelow);
    TBScale->setValue(100);
    grid->addWidget(LScale, row++, 0, 1, 3);
    grid->addWidget(TBScale, row++, 0, 1, 3);

    RGAutoJoin = new QGroupBox(" Join note styles ", TSGeneral);
    RGAutoJoin->setObjectName("RGAutoJoin");
    FJoinButtons = new QButtonGroup(RGAutoJoin);
    auto* join = new QGridLayout(RGAutoJoin);
    const char* joins[] = {"None", "Full measure", "By Time Signature", "Custom division"};
    const char* joinNames[] = {"RBJoinNone", "RBJoinMeasure", "RBJoinTimeSignature", "RBJoinCustom"};
    // The button ids 0 to 2 are the join codes themselves, so JoinCode and RestoreJoinStyle depend
    // on the order of these two name lists.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(joins[i], RGAutoJoin);
        b->setObjectName(joinNames[i]);
        FJoinButtons->addButton(b, i);
        join->addWidget(b, i / 2, i % 2);
    }
    FJoinButtons->button(1)->setChecked(true);
    EUnionCount = edit("EUnionCount", RGAutoJoin);
    EUnionCount->setReadOnly(true);
    // Two groups at least: with JoinCode adding 1, counts 2 to 64 become codes 3 to 65, clear of
    // the fixed styles 0 to 2.
    UDUnionCount = upDown("UDUnionCount", RGAutoJoin, 2, 64, 2);
    EUnionCount->setText("2");
    auto* unions = new QHBoxLayout;
    unions->addWidget(EUnionCount);
    unions->addWidget(UDUnionCount);
    unions->addStretch();
    join->addLayout(unions, 2, 1);
    grid->addWidget(RGAutoJoin, row++, 0, 1, 3);

    grid->addWidget(DialogServices::AlignmentGroup(TSGeneral, CBHorzAlign, CBVertAlign), row++, 0, 1, 3);

    auto* spacing = new QGroupBox(" Note spacing ", TSGeneral);
    spacing->setObjectName("GBSpacing");
    auto* spacingLayout = new QGridLayout(spacing);
    RBEvenly = new QRadioButton("Evenly", spacing);
    RBEvenly->setObjectName("RBEvenly");
    RBProportional = new QRadioButton("Proportional", spacing);
    RBProportional->setObjectName("RBProportional");
    RBPositional = new QRadioButton("Position", spacing);
    RBPositional->setObjectName("RBPositional");
    spacingLayout->addWidget(RBEvenly, 0, 0);
    spacingLayout->addWidget(RBProportional, 1, 0);
    spacingLayout->addWidget(RBPositional, 2, 0);
    LNoteInterval = new QLabel("Space between notes", spacing);
    LNoteInterval->setObjectName("LNoteInterval");
    ENoteInterval = edit("ENoteInterval", spacing);
    ENoteInterval->setReadOnly(true);
    ENoteInterval->setText("1");
    // Evenly spaced codes are 10 + n below 50: the interval stays below 40.
    UDNoteInterval = upDown("UDNoteInterval", spacing, 0, 39, 1);
    LMeasureCount = new QLabel("Measure count", spacing);
    LMeasureCount->setObjectName("LMeasureCount");
    EMeasureCount = edit("EMeasureCount", spacing);
    EMeasureCount->setReadOnly(true);
    EMeasureCount->setText("1");
    // Codes for position are 100 + n, so the top count of 100 gives 200, which still fits the byte
    // ApplySpacing passes on.
    UDMeasureCount = upDown("UDMeasureCount", spacing, 1, 100, 1);
    spacingLayout->addWidget(LNoteInterval, 0, 1);
    spacingLayout->addWidget(ENoteInterval, 0, 2);
    spacingLayout->addWidget(UDNoteInterval, 0, 3);
    spacingLayout->addWidget(LMeasureCount, 2, 1);
    spacingLayout->addWidget(EMeasureCount, 2, 2);
    spacingLayout->addWidget(UDMeasureCount, 2, 3);
    grid->addWidget(spacing, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    PCSheets->addTab(TSGeneral, "General");

    connect(TBScale, &QSlider::valueChanged, this, [this] {
        if (FEditUpdate) return;
        ++FEditUpdate;
        ShowScale();
        CvSimple.SetScale(TBScale->value());
        --FEditUpdate;
    });
    // idClicked follows a click and not setChecked, so RestoreJoinStyle has to pass the code to
    // the sample itself.
    connect(FJoinButtons, &QButtonGroup::idClicked, this, [this] { ApplyJoinStyle(); });
    UDUnionCount->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        EUnionCount->setText(QString::number(UDUnionCount->Position()));
        ApplyJoinStyle();
    };
    connect(CBHorzAlign, &QCheckBox::clicked, this, [this](bool On) { CvSimple.SetHorzAlign(On); });
    connect(CBVertAlign, &QCheckBox::clicked, this, [this](bool On) {
        CvSimple.SetVertAlign(On);
        if (CBPartNames->isChecked()) UpdatePartNames();
    });
    for (QRadioButton* b : {RBEvenly, RBProportional, RBPositional})
        connect(b, &QRadioButton::clicked, this, [this] { ApplySpacing(); });
    UDNoteInterval->OnClick = [this](TObject*, TUpDown::TUDBtnType) { ApplySpacing(); };
    UDMeasureCount->OnClick = [this](TObject*, TUpDown::TUDBtnType) { ApplySpacing(); };
}

void TFNewComposition::BuildPage()
{
    TSPage = new QWidget;
    TSPage->setObjectName("TSPage");
    auto* grid = new QGridLayout(TSPage);
    auto edit = [&](const char* Name, QWidget* Parent) {
        auto* e = new QLineEdit(Parent);
        e->setObjectName(Name);
        e->setMaximumWidth(90);
        e->setText("0");
        e->installEventFilter(this);
        return e;
    };
    auto upDown = [&](const char* Name, QWidget* Parent) {
        auto* u = new TUpDown(Parent);
        u->setObjectName(Name);
        u->setFixedSize(16, 22);
        u->Min = 0;
        u->Max = 10000;
        return u;
    };
    int row = 0;
    RGMetric = new QGroupBox(" Metric ", TSPage);
    RGMetric->setObjectName("RGMetric");
    FMetricButtons = new QButtonGroup(RGMetric);
    auto* metric = new QHBoxLayout(RGMetric);
    const char* metrics[] = {"MM", "Inches", "Pixels"};
    const char* metricNames[] = {"RBMillimetres", "RBInches", "RBPixels"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(metrics[i], RGMetric);
        b->setObjectName(metricNames[i]);
        FMetricButtons->addButton(b, i);
        metric->addWidget(b);
    }
    FMetricButtons->button(0)->setChecked(true);
    grid->addWidget(RGMetric, row++, 0, 1, 4);
    // The makers are handed to DialogServices so that the edits it builds with them get this
    // form's key filter, and the up-downs its limits of 0 to 10000.
    const DialogServices::TPageFieldMakers make{edit, upDown};
    grid->addWidget(DialogServices::PaperGroup(TSPage, make,
                                               {CBPaperSize, EWidthPaper, UDWidthPaper, ELengthPaper, UDLengthPaper,
                                                RBPortrait, RBLandscape, CBBook}),
                    row++, 0, 1, 4);
    RBPortrait->setChecked(true);
    grid->addWidget(DialogServices::MarginGroup(TSPage, make,
                                                {{ELeftMargin, UDLeftMargin},
                                                 {ETopMargin, UDTopMargin},
                                                 {ERightMargin, UDRightMargin},
                                                 {EBottomMargin, UDBottomMargin}}),
                    row++, 0, 1, 4);
    grid->setRowStretch(row, 1);
    PCSheets->addTab(TSPage, "Page");
    TSPage->setEnabled(false);
    // EInterval was made in BuildGeneral without the filter but is one of PageEdits(), so it gets
    // the same key check here.
    EInterval->installEventFilter(this);

    connect(FMetricButtons, &QButtonGroup::idClicked, this, [this](int Item) { SetMetric(Item); });
    connect(CBPaperSize, &QComboBox::activated, this, [this](int Index) { SetPaperSize(Index); });
    connect(RBPortrait, &QRadioButton::clicked, this, [this] { ApplyOrientation(); });
    connect(RBLandscape, &QRadioButton::clicked, this, [this] { ApplyOrientation(); });
    connect(CBBook, &QCheckBox::clicked, this, [this](bool On) { SetBook(On); });
    // The lambdas copy e: the vector returned by PageEdits() is a temporary that is gone when the
    // loop ends, while the widgets it points to live on.
    for (const TPageEdit& e : PageEdits()) {
        // A changed text goes to the page at once, but it is brought to its standard form with the
        // unit when editing ends; doing that sooner would rewrite half-typed numbers.
        connect(e.Edit, &QLineEdit::textChanged, this, [this, e] { PageEditChanged(e); });
        connect(e.Edit, &QLineEdit::editingFinished, this, [this, e] { ShowPageValue(e); });
        e.UpDown->OnClick = [this, e](TObject*, TUpDown::TUDBtnType) { PageUpDownClick(e); };
    }
}

// Ties an edit and its up-down to one page dimension, so that the same handlers serve all seven.
// The pointers are set once BuildGeneral and BuildPage have both run. ShowPaperSize and
// ShowMargins pick their rows by comparing the index, so they depend on the order of the di values
// in TCvPage.
std::vector<TFNewComposition::TPageEdit> TFNewComposition::PageEdits() const
{
    return {
        {EWidthPaper, UDWidthPaper, TCvPage::diWidth},         {ELengthPaper, UDLengthPaper, TCvPage::diHeight},
        {ELeftMargin, UDLeftMargin, TCvPage::diLeftMargin},    {ETopMargin, UDTopMargin, TCvPage::diTopMargin},
        {ERightMargin, UDRightMargin, TCvPage::diRightMargin}, {EBottomMargin, UDBottomMargin, TCvPage::diBottomMargin},
        {EInterval, UDInterval, TCvPage::diInterval}};
}

// ---- Page values ----

std::string TFNewComposition::FormatPageValue(double Value) const
{
    // The value is taken to be in the page's current unit and is not converted. In pixels 37.6
    // becomes "38p"; inches ask for three decimals and millimetres for one.
    switch (CvSimple.Page()->Metrix()) {
    case rmInches: return DecimalText::Format(Value, 3) + "in";
    case rmPixels: return std::to_string(static_cast<long long>(std::llround(Value))) + "p";
    default: return DecimalText::Format(Value, 1) + "mm";
    }
}

// Finds a number in text that may carry a unit. An empty result means there is none, and
// PageEditChanged then leaves the page alone.
std::optional<double> TFNewComposition::ParsePageValue(const std::string& Text)
{
    return DecimalText::ParseRun(Text, false);
}

// FEditUpdate is not raised, so a changed text passes through PageEditChanged and reaches the page
// just as if the user had typed it.
void TFNewComposition::TypePageValue(QLineEdit* Edit, const std::string& Text)
{
    Edit->setText(QString::fromStdString(Text));
}

void TFNewComposition::PageEditChanged(const TPageEdit& E)
{
    // Text written by the code is rounded for display. Reading it back would replace the page's
    // exact value with the rounded one, so such changes are skipped.
    if (FEditUpdate) return;
    const std::optional<double> value = ParsePageValue(E.Edit->text().toStdString());
    if (!value) return; // no number: the page keeps its value
    TCvPage& page = *CvSimple.Page();
    page.SetDimension(E.Index, *value);
    if (E.Index != TCvPage::diInterval) {
        ++FEditUpdate;
        E.UpDown->SetPosition(static_cast<int>(std::lround(page.GetDimension(E.Index))));
        --FEditUpdate;
    } else if (CBPartNames->isChecked()) {
        UpdatePartNames();
    }
}

void TFNewComposition::PageUpDownClick(const TPageEdit& E)
{
    const bool margin = E.Index >= TCvPage::diLeftMargin && E.Index <= TCvPage::diBottomMargin;
    if (margin && FEditUpdate) return;
    TCvPage& page = *CvSimple.Page();
    const double current = page.GetDimension(E.Index);
    // The fraction of the old value is carried over, since the up-down holds whole numbers: at
    // 12.4 it stands on 12, a step up gives 13, and the page gets 13.4.
    page.SetDimension(E.Index, E.UpDown->Position() + (current - std::floor(current)));
    ShowPageValue(E);
    if (E.Index == TCvPage::diInterval && CBPartNames->isChecked()) UpdatePartNames();
}

void TFNewComposition::ShowPageValue(const TPageEdit& E)
{
    ++FEditUpdate;
    E.Edit->setText(QString::fromStdString(FormatPageValue(CvSimple.Page()->GetDimension(E.Index))));
    --FEditUpdate;
}

void TFNewComposition::ShowPaperSize()
{
    ++FEditUpdate;
    TCvPage& page = *CvSimple.Page();
    // Named sizes fix the width and length, so the fields are shown but locked; Custom opens them.
    const bool custom = page.PaperSize() == CustomPaper;
    for (const TPageEdit& e : PageEdits()) {
        if (e.Index > TCvPage::diHeight) continue;
        e.Edit->setText(QString::fromStdString(FormatPageValue(page.GetDimension(e.Index))));
        e.UpDown->SetPosition(static_cast<int>(std::lround(page.GetDimension(e.Index))));
        e.Edit->setEnabled(custom);
        e.UpDown->setEnabled(custom);
    }
    --FEditUpdate;
}

void TFNewComposition::ShowMargins()
{
    ++FEditUpdate;
    TCvPage& page = *CvSimple.Page();
    for (const TPageEdit& e : PageEdits()) {
        if (e.Index < TCvPage::diLeftMargin || e.Index > TCvPage::diBottomMargin) continue;
        e.Edit->setText(QString::fromStdString(FormatPageValue(page.GetDimension(e.Index))));
        e.UpDown->SetPosition(static_cast<int>(std::lround(page.GetDimension(e.Index))));
    }
    --FEditUpdate;
}

int TFNewComposition::Metric() const { return std::max(0, FMetricButtons->checkedId()); }

void TFNewComposition::SetMetric(int Item)
{
    // The settings can hold an unknown number, so it is brought into range before button() is
    // asked for it: 7 becomes 2, pixels.
    Item = std::clamp(Item, 0, 2);
    FMetricButtons->button(Item)->setChecked(true);
    TCvPage& page = *CvSimple.Page();
    page.SetMetrix(static_cast<TCvMetrix>(Item));
    // From here the page answers in the new unit, so the seven fields are written again: the
    // interval here, the rest by the two calls below. The counter keeps the new texts from being
    // taken as input.
    ++FEditUpdate;
    EInterval->setText(QString::fromStdString(FormatPageValue(page.GetDimension(TCvPage::diInterval))));
    UDInterval->SetPosition(static_cast<int>(std::lround(page.GetDimension(TCvPage::diInterval))));
    --FEditUpdate;
    ShowPaperSize();
    ShowMargins();
}

void TFNewComposition::SetPaperSize(int Index)
{
    // A negative or unknown code, such as one from the settings, falls back to A4. setCurrentIndex
    // does not raise activated, so the call does not come back here.
    if (Index < 0 || Index > CustomPaper) Index = A4;
    CBPaperSize->setCurrentIndex(Index);
    CvSimple.Page()->SetPaperSize(static_cast<TCvPaperSize>(Index));
    ShowPaperSize();
}

void TFNewComposition::ApplyOrientation()
{
    CvSimple.Page()->SetOrientation(RBPortrait->isChecked() ? poPortrait : poLandscape);
    ShowPaperSize();
}

void TFNewComposition::SetBook(bool On)
{
    CBBook->setChecked(On);
    CvSimple.Page()->SetBook(On);
    // The sample has at least four pages in book form; 0 lifts the minimum. The page's own answer
    // is used rather than On.
    CvSimple.SetMinPageCount(CvSimple.Page()->Book() ? 4 : 0);
}

void TFNewComposition::ShowScale()
{
    LScale->setText(QString::fromStdString(Message(7)) + " = " + QString::number(TBScale->value()) + "%");
}

// Codes 0 to 2 are the button ids; the custom button, and no button at all, give the count + 1, so
// 4 groups give 5.
int TFNewComposition::JoinCode() const
{
    const int item = FJoinButtons->checkedId();
    return item >= 0 && item < 3 ? item : UDUnionCount->Position() + 1;
}

void TFNewComposition::ApplyJoinStyle() { CvSimple.SetAutoJoin(static_cast<uint8_t>(JoinCode())); }

void TFNewComposition::RestoreJoinStyle(int Code)
{
    // The reverse of JoinCode: 5 checks the custom button and sets 5 - 1 = 4 groups, while 1
    // checks the second button and leaves the count as it was. The code is also passed to the
    // sample, so no call of ApplyJoinStyle has to follow.
    if (Code < 3) {
        FJoinButtons->button(std::max(Code, 0))->setChecked(true);
    } else {
        FJoinButtons->button(3)->setChecked(true);
        UDUnionCount->SetPosition(Code - 1);
        EUnionCount->setText(QString::number(UDUnionCount->Position()));
    }
    CvSimple.SetAutoJoin(static_cast<uint8_t>(Code));
}

// Packs style and count into one number: evenly 10 to 49, proportional 50 to 89, position 101 to
// 200. An interval of 2 gives 12 evenly and 52 proportionally; 3 measures give 103. DecodeSpacing
// splits it at the same limits, 50 and 100.
int TFNewComposition::SpacingCode() const
{
    if (RBEvenly->isChecked()) return 10 + UDNoteInterval->Position();
    if (RBProportional->isChecked()) return 50 + UDNoteInterval->Position();
    return 100 + UDMeasureCount->Position();
}

void TFNewComposition::ApplySpacing()
{
    CvSimple.SetAlign(static_cast<uint8_t>(SpacingCode()));
    const bool interval = RBEvenly->isChecked() || RBProportional->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LNoteInterval, ENoteInterval, UDNoteInterval})
        w->setEnabled(interval);
    for (QWidget* w : std::initializer_list<QWidget*>{LMeasureCount, EMeasureCount, UDMeasureCount})
        w->setEnabled(!interval);
    ENoteInterval->setText(QString::number(UDNoteInterval->Position()));
    EMeasureCount->setText(QString::number(UDMeasureCount->Position()));
}

// The reverse of SpacingCode, ending in ApplySpacing, which passes the code on to the sample. Code
// 12 gives evenly with interval 2, 55 proportional with 5, and 104 position with 4 measures. The
// count that the code does not hold gets a fixed value: 3 measures, or an interval of 2 when
// Restoring and 0 otherwise.
void TFNewComposition::DecodeSpacing(int Code, bool Restoring)
{
    // A code of 100 (position, no measure count) counts as position; every
    // code below 10 as the least even interval.
    Code = std::max(Code, 0);
    // The three buttons exclude one another, so Qt ignores unchecking the one that is checked; it
    // goes off when another is checked. The ranges make exactly one of these calls true.
    RBEvenly->setChecked(Code < 50);
    RBProportional->setChecked(Code >= 50 && Code < 100);
    RBPositional->setChecked(Code >= 100);
    UDNoteInterval->SetPosition(Code < 50 ? Code - 10 : Code < 100 ? Code - 50 : Restoring ? 2 : 0);
    UDMeasureCount->SetPosition(Code >= 100 ? Code - 100 : 3);
    ApplySpacing();
}

// ---- Building the sample ----

void TFNewComposition::SetSheets(int MetricItem, int Paper, const double (&Values)[7], bool Portrait, int Join,
                                 bool Vert, bool Horz, std::optional<bool> Book, int Spacing, bool Restoring)
{
    // The unit goes first, because Values are in that unit and FormatPageValue and the page work
    // in it from then on. The paper size follows, before the given width and length are written.
    SetMetric(MetricItem);
    SetPaperSize(Paper);
    // Margins, width, length and staff interval, as their text forms typed.
    const int order[7] = {TCvPage::diLeftMargin, TCvPage::diTopMargin, TCvPage::diRightMargin, TCvPage::diBottomMargin,
                          TCvPage::diWidth,      TCvPage::diHeight,    TCvPage::diInterval};
    // k runs over Values and order together, so a caller has to give left, top, right and bottom
    // margin, width, height and interval in just this sequence.
    for (int k = 0; k < 7; ++k)
        for (const TPageEdit& e : PageEdits())
            if (e.Index == order[k]) {
                // A changed text reaches the page through PageEditChanged, since FEditUpdate is
                // not raised here. The page gets the value as formatted, and the up-down is then
                // set from the page.
                e.Edit->setText(QString::fromStdString(FormatPageValue(Values[k])));
                e.UpDown->SetPosition(static_cast<int>(std::lround(CvSimple.Page()->GetDimension(e.Index))));
            }
    RBPortrait->setChecked(Portrait);
    RBLandscape->setChecked(!Portrait);
    CvSimple.Page()->SetOrientation(Portrait ? poPortrait : poLandscape);
    RestoreJoinStyle(Join);
    CBVertAlign->setChecked(Vert);
    CBHorzAlign->setChecked(Horz);
    CvSimple.SetVertAlign(Vert);
    CvSimple.SetHorzAlign(Horz);
    // An empty Book leaves the book setting as it is; the Default button uses this.
    if (Book) {
        CBBook->setChecked(*Book);
        CvSimple.Page()->SetBook(*Book);
    }
    DecodeSpacing(Spacing, Restoring);
    CBPartNames->setChecked(false);
    ShowPaperSize();
    ApplySpacing();
}

void TFNewComposition::RestoreLastSettings()
{
    TIniFile* ini = ProgramSettings();
    const std::string s = SettingsSection();
    BuildSample([&] {
        // Without a settings file the same defaults apply as are passed for a missing key.
        auto readInt = [&](const char* Key, int Default) { return ini ? ini->ReadInteger(s, Key, Default) : Default; };
        auto readBool = [&](const char* Key, bool Default) { return ini ? ini->ReadBool(s, Key, Default) : Default; };
        auto readFloat = [&](const char* Key, double Default) {
            return ini ? ini->ReadFloat(s, Key, Default) : Default;
        };
        const double values[7] = {readFloat("LeftMargin", 10),  readFloat("TopMargin", 10),
                                  readFloat("RightMargin", 10), readFloat("BottomMargin", 10),
                                  readFloat("Width", 100),      readFloat("Height", 80),
                                  readFloat("Interval", 12)};
        int paper = readInt("PaperSize", A4);
        if (paper < 0 || paper > CustomPaper) paper = A4;
        // NoteInterval holds a whole spacing code, not an interval: the default 12 stands for
        // evenly with 2. The AutoJoin default of 2 is the time-signature style. The keys have to
        // match those written by SaveSettings.
        SetSheets(readInt("Metric", 0), paper, values, readBool("Orientation", true), readInt("AutoJoin", 2),
                  readBool("VertAlign", true), readBool("HorzAlign", true), readBool("Book", false),
                  readInt("NoteInterval", 12), true);
    });
}

void TFNewComposition::BBDefaultClick()
{
    RebuildSample([&](TCvPiece* piece) {
        // 4 * 256 + 4 = 1028 is 4/4, with the numerator in the high byte and the denominator in
        // the low byte.
        BuildColumn(piece, 4 * 256 + 4, 0, true);
        ShowTimeSignature(4 * 256 + 4, 0);
        UpdateSymbolButtons();
        AddMeasureNumbers(piece);
        BuildFirstPart(piece, nullptr, {});
        const double values[7] = {10, 10, 10, 10, 100, 80, 12};
        SetSheets(0, A4, values, true, 2, true, true, std::nullopt, 12, true);
        UDMeasureCount->SetPosition(3);
    });
}

void TFNewComposition::InstrumentsApplied()
{
    // UpdateTitleTexts returns at once while the form is busy. The busy count is lowered for this
    // one call and raised again after it, so this has to run with the count already raised by the
    // caller.
    --FBusy;
    UpdateTitleTexts();
    ++FBusy;
}

void TFNewComposition::UpdateTitleTexts()
{
    if (IsBusy()) return;
    TCvPage& page = *CvSimple.Page();
    // The texts are placed in pixels, whatever unit the user chose. PopMetrix has to follow the
    // readings, or the page fields would go on in pixels.
    page.PushMetrix(rmPixels);
    const int top = static_cast<int>(std::lround(page.GetDimension(TCvPage::diTopMargin)));
    const int right =
        static_cast<int>(std::lround(page.GetDimension(TCvPage::diWidth) - page.GetDimension(TCvPage::diRightMargin)));
    const int area =
        static_cast<int>(std::lround(page.GetDimension(TCvPage::diWidth) - page.GetDimension(TCvPage::diRightMargin) -
                                     page.GetDimension(TCvPage::diLeftMargin)));
    page.PopMetrix();
    std::unique_ptr<TCanvas> canvas = CreateScreenCanvas();
    // Measures with the size and style that make() gives the two texts, so a change of font there
    // has to be made here too. An empty list gives 0.
    auto widest = [&](const std::vector<std::string>& Lines, int Size, TFontStyles Style) {
        TFont font = canvas->Font();
        font.SetSize(Size);
        font.Style = Style;
        canvas->SetFont(font);
        int w = 0;
        for (const std::string& line : Lines) w = std::max(w, canvas->TextWidth(line));
        return w;
    };
    const std::vector<std::string> title = MemoLines(MTitle), author = MemoLines(MAuthor);
    CvSimple.Bracketed([&] {
        // The first text item of the score serves as the title and the second as the author, by
        // order and not by a mark. Items that exist are reused, so repeated typing does not pile
        // up texts.
        std::vector<TCvText*> texts;
        for (TCvItem* item : CvSimple.ScoreItems())
            if (item->Kind() == ikText) texts.push_back(static_cast<TCvText*>(item));
        auto make = [&](uint8_t Flags, uint8_t Size, uint8_t Style) {
            auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, &CvSimple));
            text->PutU16(TextBlock::Page, 1);
            text->PutU8(TextBlock::Flags, Flags);
            text->PutU8(TextBlock::FontSize, Size);
            text->PutU8(TextBlock::FontStyle, Style);
            text->SetFontName("Arial");
            texts.push_back(text);
            return text;
        };
        // Creating the title raises the size to 1, so the next test creates the author as well.
        // After both lines texts[0] and texts[1] exist.
        if (texts.empty()) make(16, 12, 1);
        if (texts.size() < 2) make(0, 10, 0);
        TCvText* t = texts[0];
        t->Lines() = title;
        // Positions are in eighths of a pixel: with an area of 700 and a title 200 wide, (700 -
        // 200) / 2 * 8 gives 2000. They are stored in 16 bits with a sign, which holds up to 4095
        // pixels.
        t->PutI16(TextBlock::X, static_cast<int16_t>((area - widest(title, 12, fsBold)) / 2 * 8));
        t->PutI16(TextBlock::Y, static_cast<int16_t>(top * 8));
        TCvText* a = texts[1];
        a->Lines() = author;
        a->PutI16(TextBlock::X, static_cast<int16_t>((right - widest(author, 10, 0)) * 8));
        a->PutI16(TextBlock::Y, static_cast<int16_t>((top + 20) * 8));
        CvSimple.Recalculate(0);
        CvSimple.InvalidateWindows();
    });
}

void TFNewComposition::BBOkClick()
{
    // Lifts the four-page minimum that SetBook sets for the sample, before the score is completed
    // and passed on.
    CvSimple.SetMinPageCount(0);
    FinishScore();
    accept();
}

void TFNewComposition::FinishScore()
{
    // To be run once, on Ok: a second run would add the copies of the texts and the page mark
    // again.
    CvSimple.Bracketed([&] {
        std::vector<TCvItem*> texts;
        for (TCvItem* item : CvSimple.ScoreItems())
            if (item->Kind() == ikText) texts.push_back(item);
        for (TCvItem* text : texts)
            for (int p = 0; p < CvSimple.PieceCount(); ++p)
                for (TCvPart* part : CvSimple.GetPiece(p)->Parts()) {
                    TCvItem* copy = CvEditor::CreateItem(ikText, part);
                    copy->Assign(*text);
                }
        for (int p = 0; p < CvSimple.PieceCount(); ++p)
            for (TCvPart* part : CvSimple.GetPiece(p)->Parts()) part->SetSystemSpacing(160, true);
        TCvPage& page = *CvSimple.Page();
        page.PushMetrix(rmPixels);
        const long width = std::lround(page.GetDimension(TCvPage::diWidth));
        const long bottom =
            std::lround(page.GetDimension(TCvPage::diHeight) - page.GetDimension(TCvPage::diBottomMargin));
        page.PopMetrix();
        // Places the mark near the middle of the page's foot, in eighths of a pixel. For a page
        // 800 wide with the bottom margin at 1000, x is 800 * 8 / 2 - 36 = 3164 and y is 1000 * 8
        // - 96 = 7904, 12 pixels above the margin.
        CvSimple.AddPageMark(0, 1, 0, static_cast<int16_t>(width * 8 / 2 - 36), static_cast<int16_t>(bottom * 8 - 96),
                             "Arial", 8, 0, 0, 0);
    });
}

// ---- Closing ----

void TFNewComposition::SaveSettings()
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const std::string s = SettingsSection();
    SaveBounds();
    SaveLayout(*ini, s);
    TCvPage& page = *CvSimple.Page();
    ini->WriteInteger(s, "PaperSize", CBPaperSize->currentIndex());
    const std::pair<const char*, int> values[] = {{"LeftMargin", TCvPage::diLeftMargin},
                                                  {"TopMargin", TCvPage::diTopMargin},
                                                  {"RightMargin", TCvPage::diRightMargin},
                                                  {"BottomMargin", TCvPage::diBottomMargin},
                                                  {"Width", TCvPage::diWidth},
                                                  {"Height", TCvPage::diHeight},
                                                  {"Interval", TCvPage::diInterval}};
    // The dimensions are written in the unit chosen in the form, so they make sense together with
    // the Metric key, which SetSheets applies first when they are read back.
    for (const auto& [key, index] : values) ini->WriteFloat(s, key, page.GetDimension(index));
    ini->WriteBool(s, "Orientation", RBPortrait->isChecked());
    ini->WriteInteger(s, "Metric", Metric());
    ini->WriteBool(s, "PartNames", CBPartNames->isChecked());
    ini->WriteInteger(s, "AutoJoin", JoinCode());
    ini->WriteBool(s, "VertAlign", CBVertAlign->isChecked());
    ini->WriteBool(s, "HorzAlign", CBHorzAlign->isChecked());
    ini->WriteBool(s, "Book", CBBook->isChecked());
    ini->WriteInteger(s, "NoteInterval", SpacingCode());
}

// ---- Window ----

void TFNewComposition::PlacePopup(QWidget* Button, QWidget* Popup)
{
    const QPoint corner = Button->mapToGlobal(QPoint(0, Button->height()));
    const QRect screen = Button->screen() ? Button->screen()->geometry() : QRect(0, 0, 1024, 768);
    int left = corner.x();
    if (left + Popup->width() > screen.width()) left = screen.width() - Popup->width();
    int top = corner.y();
    // With too little room below, the pop-up goes above the button, but not past the top of the
    // screen. On a screen 1080 high, a corner at 900 and a height of 200 give 1100, over the limit
    // of 1060.
    if (top + Popup->height() >= screen.height() - 20)
        top = std::max(0, Button->mapToGlobal(QPoint(0, 0)).y() - Popup->height());
    Popup->move(left, top);
}

void TFNewComposition::UpdateHelperTopics(bool WithPlace)
{
    const char* sheets[] = {"NewFileData", "NewFileGeneral", "NewFilePage"};
    // The topics follow the order of the tabs: Data, General, Page. The index is -1 when no tab is
    // current and is then taken as 0.
    const int page = std::clamp(PCSheets->currentIndex(), 0, 2);
    if (WithPlace)
        BrevantInterface::SetHelperTopics({"NewComposition", sheets[page]}, true, x(), y(), width(), height());
    else
        BrevantInterface::SetHelperTopics({"NewComposition", sheets[page]}, false, -1000, 0, 0, 0);
}

void TFNewComposition::showEvent(QShowEvent* Event)
{
    TFSectionForm::showEvent(Event);
    UpdateHelperTopics(true);
    activateWindow();
}

void TFNewComposition::closeEvent(QCloseEvent* Event)
{
    BrevantInterface::SetHelperTopics({}, false, -1000, 0, 0, 0);
    TFSectionForm::closeEvent(Event);
}

void TFNewComposition::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("NewInstrument");
        return;
    }
    TFSectionForm::keyPressEvent(Event);
}

bool TFNewComposition::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress)
        for (const TPageEdit& e : PageEdits())
            if (Watched == e.Edit) {
                auto* key = static_cast<QKeyEvent*>(Event);
                const QString text = key->text();
                // Returning false passes the key on. Backspace and keys without text, such as the
                // arrows, have to get through or the field could not be edited.
                if (key->key() == Qt::Key_Backspace || text.isEmpty()) return false;
                const QChar c = text.at(0);
                if (c.isDigit()) return false;
                // Pixels are shown as whole numbers, so a decimal separator is dropped in that
                // unit.
                if (DecimalText::IsSeparator(c) && Metric() != rmPixels) return false;
                return true; // every other character is dropped
            }
    return TFSectionForm::eventFilter(Watched, Event);
}

// The dialog lives on the stack, and the sample with it: Open gets a reference that is valid
// during the call and has to copy what it keeps. On Cancel Open is not called, but the destructor
// stores the settings in both cases.
bool NewScoreFromWizard(const std::function<void(const TCvScore& Sample)>& Open, QWidget* Parent)
{
    TFNewComposition wizard(Parent);
    if (wizard.exec() != QDialog::Accepted) return false;
    Open(wizard.CvSimple);
    return true;
}
