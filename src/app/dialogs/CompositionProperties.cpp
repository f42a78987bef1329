/*
 * Builds a tabbed dialog that edits a score's page, layout, beaming, drum map, print settings and
 * credits on working copies. SetScore loads a score into the controls, the page copy FPage and the
 * distances in FDistances, and BBApplyClick writes them back inside one ChangeScoreProperties
 * call. In between, typing or stepping a number updates FPage or FDistances, then brings the
 * field's partner control in line. Such programmatic updates run inside Quietly, which raises
 * FUpdating so that the change handlers return early. Page values pass through FPage in the metric
 * chosen on the Page tab, while distances are held in eighths of a pixel.
 */
#include "dialogs/CompositionProperties.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/DrumMap.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "score/model/Page.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/DecimalText.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Settings section shared by the window bounds and the index of the open tab.
constexpr const char* Section = "CompositionPropertiesForm";

// A label with a name for the language data.
QLabel* NamedLabel(const char* Name, const char* Caption, QWidget* Parent)
{
    // The object name is what ties the label to its translated text, so it must stay the same when
    // the caption changes. Parent owns the label.
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}
// Layout units are eighths of a pixel at the layout's fixed 96 pixels per inch.
constexpr double PixelsPerInch = 96;
// Index of "Custom", the last of the 28 PaperNames, and the highest paper size SetPaperSize lets
// through. It is also the one size for which the width and length fields are enabled.
constexpr int CustomPaper = 27;

// The position in this table is the paper size code itself: SetPaperSize casts the combo box index
// to TCvPaperSize. Reordering or inserting a name would make the list select other sizes than it
// shows.
const char* const PaperNames[28] = {"Default",   "Letter", "LetterSmall", "Tabloid", "Ledger", "Ligal",  "Statement",
                                    "Executive", "A3",     "A4",          "A4Small", "A5",     "B4",     "B5",
                                    "Folio",     "Quarto", "qr10X14",     "qr11X17", "Note",   "Env9",   "Env10",
                                    "Env11",     "Env12",  "Env14",       "CSheet",  "DSheet", "ESheet", "Custom"};

// A rectangle of the sample: outline and fill.
class TShape : public QWidget {
public:
    TShape(QWidget* Parent, const char* Name, QColor Pen, QColor Brush) : QWidget(Parent), FPen(Pen), FBrush(Brush)
    {
        // The name identifies the shape among the children of the sample group.
        setObjectName(Name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(FPen);
        p.setBrush(FBrush);
        // A one pixel wide pen draws the right and bottom edges one pixel beyond the rectangle's
        // size, outside the widget. Shrinking by one keeps all four edges visible; SBook, one
        // pixel wide, is reduced to a plain vertical line.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor FPen, FBrush;
};

// Without the spaces and tabs around S.
std::string TrimSpaces(const std::string& S)
{
    // A string of nothing but blanks has no first character to keep and gives an empty result,
    // which BBApplyClick takes as "no entry for this key". Blanks inside stay: "  Low Tom "
    // becomes "Low Tom".
    const size_t first = S.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return S.substr(first, S.find_last_not_of(" \t") - first + 1);
}

// Reads a whole decimal number or falls back to Default. The text must be used up to its end: "64"
// gives 64, while "64x" and an empty cell both give Default, because strtol stops before the
// terminating zero or has nothing to read.
int IntOr(const std::string& Text, int Default)
{
    char* end = nullptr;
    const long v = std::strtol(Text.c_str(), &end, 10);
    return Text.empty() || *end ? Default : static_cast<int>(v);
}

// Single line field with an object name; the caller adds the event filter where the field is to
// take numbers.
QLineEdit* Edit(QWidget* Parent, const char* Name)
{
    auto* e = new QLineEdit(Parent);
    e->setObjectName(Name);
    return e;
}

// Arrow pair that stands beside a separate edit. The two are not linked here: the caller's OnClick
// handler and the Fill methods keep text and position together. Min and Max are whole steps in
// whatever metric is current, not layout units.
TUpDown* UpDown(QWidget* Parent, const char* Name, int Min, int Max)
{
    auto* u = new TUpDown(Parent);
    u->setObjectName(Name);
    u->setFixedSize(16, 22);
    u->Min = Min;
    u->Max = Max;
    return u;
}

// Spin box whose number changes through its arrows and keys but cannot be typed, since its inner
// edit is read-only. Value therefore stays within Min and Max, and BBApplyClick can use it without
// parsing.
QSpinBox* Count(QWidget* Parent, const char* Name, const char* EditName, int Min, int Max, int Value)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(Name);
    // The range comes before the value, because a QSpinBox limits setValue to the range it has at
    // that moment.
    box->setRange(Min, Max);
    box->setValue(Value);
    // The spin box creates its own line edit; it is looked up as a child to give it a name of its
    // own.
    QLineEdit* edit = box->findChild<QLineEdit*>();
    edit->setObjectName(EditName);
    edit->setReadOnly(true);
    return box;
}

using DialogServices::Button;

// Runs Body with the change handlers quiet, also when it raises.
template <class F> void Quietly(int& Updating, F&& Body)
{
    // A counter rather than a flag lets calls nest: FillMetricValues raises it to 1, FillPageValue
    // inside it to 2, and the handlers stay quiet until the outermost call has brought it back to
    // 0.
    ++Updating;
    TryFinally(std::forward<F>(Body), [&] { --Updating; });
}

} // namespace

// Builds the window empty; SetScore fills it later. FPage and the language object are created
// before the tabs, because handlers connected while building the tabs dereference them.
TFCompositionProperties::TFCompositionProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FCompositionProperties");
    setWindowTitle("Composition properties");
    BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QWidget* client = FormPlace::ClientOf(this);
    FLCompositionProperties = new TECFormLanguage(this);
    FLCompositionProperties->setObjectName("FLCompositionProperties");
    FLCompositionProperties->SetLanguage("ENU");
    // Working copy of the page, owned by the dialog. Edits on the Page tab go here, and the
    // score's own page changes when BBApplyClick assigns this one to it.
    FPage = std::make_unique<TCvPage>(nullptr);

    auto* layout = new QVBoxLayout(client);
    EFileName = Edit(client, "EFileName");
    EFileName->setReadOnly(true);
    EFileName->setFrame(false);
    layout->addWidget(EFileName);
    PCProperties = new QTabWidget(client);
    PCProperties->setObjectName("PCProperties");
    PCProperties->setTabPosition(QTabWidget::South);
    layout->addWidget(PCProperties, 1);
    BuildGeneral();
    BuildPage();
    BuildDrumMap();
    BuildPrint();
    BuildLayout();
    BuildSignature();

    BBHelp = Button(client, "BBHelp", "Help");
    BBOk = Button(client, "BBOk", "&Ok");
    BBOk->setDefault(true);
    BBCancel = Button(client, "BBCancel", "Cancel");
    BBApply = Button(client, "BBApply", "Apply");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBHelp);
    buttons->addStretch();
    for (QPushButton* b : {BBOk, BBCancel, BBApply}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("CompositionProp"); });
    // Ok is Apply followed by closing. Cancel merely closes, so whatever an earlier Apply has
    // stored in the score stays there.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        BBApplyClick();
        accept();
    });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBApply, &QPushButton::clicked, this, [this] { BBApplyClick(); });
    // The controls exist now: the chosen language's texts go on them.
    FLCompositionProperties->Translate();

    resize(640, 560);
    if (TIniFile* ini = ProgramSettings()) {
        const int page = ini->ReadInteger(Section, "PageIndex", 0);
        // The stored index may not fit the tabs there are, for example after a hand edit of the
        // settings; then the first tab stays open.
        if (page >= 0 && page < PCProperties->count()) PCProperties->setCurrentIndex(page);
    }
    FormPlace::ReadBounds(this, Section, false);
    // The callback adds the open tab to what is saved with the bounds, under the same key the
    // constructor reads above.
    FormPlace::KeepBounds(this, Section, [this] {
        if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(Section, "PageIndex", PCProperties->currentIndex());
    });
}

// ---- pages ----

void TFCompositionProperties::BuildGeneral()
{
    // Created without a parent: addTab hands the page to the tab widget, which owns it from then
    // on. The other Build methods do the same.
    TSGeneral = new QWidget;
    TSGeneral->setObjectName("TSGeneral");
    PCProperties->addTab(TSGeneral, "General");
    auto* grid = new QGridLayout(TSGeneral);
    LScale = new QLabel("Scale ", TSGeneral);
    LScale->setObjectName("LScale");
    TBScale = new QSlider(Qt::Horizontal, TSGeneral);
    TBScale->setObjectName("TBScale");
    TBScale->setRange(50, 200);
    TBScale->setPageStep(10);
    TBScale->setSingleStep(10);
    TBScale->setTickInterval(10);
    TBScale->setTickPosition(QSlider::TicksBelow);
    TBScale->setValue(100);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel("50", TSGeneral));
    marks->addStretch();
    marks->addWidget(new QLabel("100", TSGeneral));
    marks->addStretch();
    marks->addWidget(new QLabel("200", TSGeneral));
    grid->addWidget(LScale, 0, 0, 1, 4);
    grid->addWidget(TBScale, 1, 0, 1, 4);
    grid->addLayout(marks, 2, 0, 1, 4);
    // Connected after the starting value of 100 is set, so building the slider does not trigger
    // it. The percentage first appears when the slider moves or SetScore calls UpdateScaleLabel.
    connect(TBScale, &QSlider::valueChanged, this, [this] { UpdateScaleLabel(); });

    grid->addWidget(NamedLabel("LInterval", "Staff interval", TSGeneral), 3, 0);
    EInterval = Edit(TSGeneral, "EInterval");
    UDInterval = UpDown(TSGeneral, "UDInterval", 0, 10000);
    grid->addWidget(EInterval, 3, 1);
    grid->addWidget(UDInterval, 3, 2);

    RGAutoJoin = new QGroupBox(" Beaming note style ", TSGeneral);
    RGAutoJoin->setObjectName("RGAutoJoin");
    auto* join = new QGridLayout(RGAutoJoin);
    const char* const joins[] = {"Do not beam", "Beam all notes in one group", "According to time signature",
                                 "Number of groups"};
    const char* const joinNames[] = {"RBJoinNone", "RBJoinMeasure", "RBJoinTimeSignature", "RBJoinCustom"};
    // The index of a button is the beaming code for the first three choices, as SetScore and
    // BBApplyClick use it. Buttons fill columns 0 and 2 from top to bottom, so the fourth lands at
    // row 1, column 2, right before its count at column 3.
    for (int i = 0; i < 4; ++i) {
        AutoJoinItems[static_cast<size_t>(i)] = new QRadioButton(joins[i], RGAutoJoin);
        AutoJoinItems[static_cast<size_t>(i)]->setObjectName(joinNames[i]);
        join->addWidget(AutoJoinItems[static_cast<size_t>(i)], i % 2, i / 2 * 2);
    }
    AutoJoinItems[1]->setChecked(true);
    // At least two groups, because the stored code is the count plus one and codes 0 to 2 already
    // stand for the other three buttons: 2 groups are stored as 3, 64 groups as 65.
    UDUnionCount = Count(RGAutoJoin, "UDUnionCount", "EUnionCount", 2, 64, 2);
    join->addWidget(UDUnionCount, 1, 3);
    grid->addWidget(RGAutoJoin, 4, 0, 1, 4);

    grid->addWidget(DialogServices::AlignmentGroup(TSGeneral, CBHorzAlign, CBVertAlign), 5, 0, 1, 2);

    auto* spacing = new QGroupBox(" Note spacing ", TSGeneral);
    spacing->setObjectName("GBSpacing");
    auto* spacingLayout = new QGridLayout(spacing);
    RBEvenly = new QRadioButton("Evenly", spacing);
    RBEvenly->setObjectName("RBEvenly");
    RBProportional = new QRadioButton("Proportionally", spacing);
    RBProportional->setObjectName("RBProportional");
    RBPositional = new QRadioButton("Position", spacing);
    RBPositional->setObjectName("RBPositional");
    LNoteInterval = NamedLabel("LNoteInterval", "Space between notes", spacing);
    LMeasureCount = NamedLabel("LMeasureCount", "Measure count", spacing);
    // Evenly stops at 39 and proportionally at 49: the next would read back as the next mode.
    UDNoteInterval = Count(spacing, "UDNoteInterval", "ENoteInterval", 0, 39, 1);
    UDMeasureCount = Count(spacing, "UDMeasureCount", "EMeasureCount", 1, 100, 1);
    spacingLayout->addWidget(RBEvenly, 0, 0);
    spacingLayout->addWidget(RBProportional, 1, 0);
    spacingLayout->addWidget(RBPositional, 2, 0);
    spacingLayout->addWidget(LNoteInterval, 3, 0);
    spacingLayout->addWidget(UDNoteInterval, 3, 1);
    spacingLayout->addWidget(LMeasureCount, 4, 0);
    spacingLayout->addWidget(UDMeasureCount, 4, 1);
    grid->addWidget(spacing, 5, 2, 1, 2);
    // clicked comes from the user and not from setChecked, so SetScore has to call
    // UpdateSpacingControls itself.
    for (QRadioButton* b : {RBEvenly, RBProportional, RBPositional})
        connect(b, &QRadioButton::clicked, this, [this] { UpdateSpacingControls(); });

    grid->addWidget(NamedLabel("LPageBreak", "Empty page in the beginning", TSGeneral), 6, 0, 1, 2);
    UDPageBreak = Count(TSGeneral, "UDPageBreak", "EPageBreak", 0, 100, 0);
    grid->addWidget(UDPageBreak, 6, 2);
    grid->setRowStretch(7, 1);
    // The staff interval is a dimension of the page like the paper size and margins, but sits on
    // this tab, so it is wired here and not in the loop of BuildPage. It has no editingFinished
    // handler: typed text stays as typed until the field is filled again.
    EInterval->installEventFilter(this);
    connect(EInterval, &QLineEdit::textChanged, this, [this] { PageValueTyped(TCvPage::diInterval); });
    UDInterval->OnClick = [this](TObject*, TUpDown::TUDBtnType) { PageValueStepped(TCvPage::diInterval); };
}

void TFCompositionProperties::BuildPage()
{
    TSPage = new QWidget;
    TSPage->setObjectName("TSPage");
    PCProperties->addTab(TSPage, "Page");
    auto* grid = new QGridLayout(TSPage);
    RGMetric = new QGroupBox(" Metric ", TSPage);
    RGMetric->setObjectName("RGMetric");
    auto* metric = new QHBoxLayout(RGMetric);
    const char* const metrics[] = {"MM", "Inches", "Pixels"};
    const char* const metricNames[] = {"RBMillimetres", "RBInches", "RBPixels"};
    // The button index is cast to TCvMetrix in SetMetric, and SetScore picks the button by the
    // page's metric, so the order of the three must follow that enum.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(metrics[i], RGMetric);
        item->setObjectName(metricNames[i]);
        MetricItems[static_cast<size_t>(i)] = item;
        metric->addWidget(item);
        connect(item, &QRadioButton::clicked, this, [this, i] { SetMetric(i); });
    }
    MetricItems[0]->setChecked(true);
    grid->addWidget(RGMetric, 0, 0, 1, 2);

    // The paper and margin groups are laid out by shared builders; these makers let them create
    // the same kind of named fields and arrows as the rest of the dialog. Arrows run from 0 to
    // 10000, as neither a size nor a margin is negative.
    const DialogServices::TPageFieldMakers make{
        [](const char* Name, QWidget* Parent) { return Edit(Parent, Name); },
        [](const char* Name, QWidget* Parent) { return UpDown(Parent, Name, 0, 10000); }};
    // The call sets the member pointers passed in the braces, so the connections below must come
    // after it.
    grid->addWidget(DialogServices::PaperGroup(TSPage, make,
                                               {CBPaperSize, EWidthPaper, UDWidthPaper, ELengthPaper, UDLengthPaper,
                                                RBPortrait, RBLandscape, CBBook}),
                    1, 0);
    // activated reports a choice by the user. Filling the list or setting its index in code does
    // not raise it, so SetScore can do both without changing FPage.
    connect(CBPaperSize, &QComboBox::activated, this, [this](int Index) { SetPaperSize(Index); });
    connect(RBPortrait, &QRadioButton::clicked, this, [this] { SetOrientation(false); });
    connect(RBLandscape, &QRadioButton::clicked, this, [this] { SetOrientation(true); });
    // The page may answer the book setting with other dimensions, so width and length are read
    // back from it before the sample is redrawn.
    connect(CBBook, &QCheckBox::clicked, this, [this] {
        FPage->SetBook(CBBook->isChecked());
        FillPaperDimensions();
        DrawSample();
    });

    grid->addWidget(DialogServices::MarginGroup(TSPage, make,
                                                {{ELeftMargin, UDLeftMargin},
                                                 {ETopMargin, UDTopMargin},
                                                 {ERightMargin, UDRightMargin},
                                                 {EBottomMargin, UDBottomMargin}}),
                    1, 1);
    // Runs over the paper size and the four margins by their TCvPage index. While typing,
    // PageValueTyped stores each readable number and leaves the text alone, which would otherwise
    // jump under the cursor; on leaving the field or pressing Enter, FillPageValue puts the stored
    // value back with its unit, also replacing text that held no number.
    for (int index = TCvPage::diWidth; index <= TCvPage::diBottomMargin; ++index) {
        QLineEdit* edit = PageEdit(index);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, index] { PageValueTyped(index); });
        connect(edit, &QLineEdit::editingFinished, this, [this, index] { FillPageValue(index); });
        PageUpDown(index)->OnClick = [this, index](TObject*, TUpDown::TUDBtnType) { PageValueStepped(index); };
    }

    GBSample = new QGroupBox(" Sample", TSPage);
    GBSample->setObjectName("GBSample");
    GBSample->setMinimumSize(140, 130);
    // The sample stands in the middle of the group at whatever size the sheet gives it.
    GBSample->installEventFilter(this);
    // Positions come from DrawSample, which also decides whether SMargin1 and SBook, the second
    // page and the fold of a book, are shown.
    SPaper = new TShape(GBSample, "SPaper", Qt::black, Qt::white);
    SMargin = new TShape(GBSample, "SMargin", Qt::black, Qt::white);
    SMargin1 = new TShape(GBSample, "SMargin1", Qt::blue, Qt::white);
    SBook = new TShape(GBSample, "SBook", Qt::black, Qt::black);
    grid->addWidget(GBSample, 2, 0, 1, 2);
}

void TFCompositionProperties::BuildDrumMap()
{
    TSDrumMap = new QWidget;
    TSDrumMap->setObjectName("TSDrumMap");
    PCProperties->addTab(TSDrumMap, "Drum Map");
    auto* layout = new QVBoxLayout(TSDrumMap);
    SGDrumMap = new TDrumMapGrid(TSDrumMap);
    SGDrumMap->setObjectName("SGDrumMap");
    for (int key = DrumMap::FirstKey; key <= DrumMap::LastKey; ++key) {
        // Row 0 is the header and higher keys stand further up: key 60 is on row 28. SetScore and
        // BBApplyClick use the same formula, so all three must change together.
        const int row = 88 - key;
        SGDrumMap->SetCells(0, row, DrumMap::KeyName(key));
        // Starting values for a key without an entry: columns 2 and 3 get the same 255 and 64 that
        // BBApplyClick falls back to when a cell holds no number, and column 4 the "0" of an entry
        // that is not played. Column 1, the name, stays empty, and without a name no entry is
        // stored.
        SGDrumMap->SetCells(2, row, "255");
        SGDrumMap->SetCells(3, row, "64");
        SGDrumMap->SetCells(4, row, "0");
    }
    SGDrumMap->OnDrawCell = [this](TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState) {
        if (ARow < 1) return;
        // The in-place editor of a cell raises the same event as the grid but paints on its own
        // canvas. Drawing on the grid's canvas then would leave the open editor without its
        // symbol.
        auto* editor = dynamic_cast<TStringInplaceEdit*>(Sender);
        if (TCanvas* canvas = editor ? editor->Canvas() : SGDrumMap->DrawCanvas())
            DrumMap::DrawCell(*canvas, ACol, SGDrumMap->Cells(ACol, ARow), Rect);
    };
    SGDrumMap->OnMouseDown = [this](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        int col = -1, row = -1;
        SGDrumMap->MouseToCell(X, Y, col, row);
        // Column 4 works as a check box: a click flips it at once, without opening an editor. The
        // header row is left out.
        if (col == 4 && row >= 1) ToggleUse(row);
    };
    SGDrumMap->OnEditButtonClick = [this](TObject*) {
        // Column 2 holds the instrument number, which is picked through ChooseHead; edit buttons
        // in other columns do nothing here.
        if (SGDrumMap->Col() == 2) DrumMap::ChooseHead(*SGDrumMap, SGDrumMap->Row());
    };
    layout->addWidget(SGDrumMap);
}

void TFCompositionProperties::BuildPrint()
{
    TSPrint = new QWidget;
    TSPrint->setObjectName("TSPrint");
    PCProperties->addTab(TSPrint, "Print settings");
    auto* layout = new QVBoxLayout(TSPrint);
    CBPrintLines = new QCheckBox("Print empty lines at end of composition", TSPrint);
    CBPrintLines->setObjectName("CBPrintLines");
    CBPrintEmpty = new QCheckBox("Print empty measures at end of composition", TSPrint);
    CBPrintEmpty->setObjectName("CBPrintEmpty");
    CBPrintNumber = new QCheckBox("Print measure number", TSPrint);
    CBPrintNumber->setObjectName("CBPrintNumber");
    for (QCheckBox* b : {CBPrintLines, CBPrintEmpty, CBPrintNumber}) layout->addWidget(b);
    layout->addStretch();
    // Empty measures can be chosen only while empty lines are printed. Disabling the box does not
    // clear its check, so BBApplyClick still stores the choice made earlier.
    connect(CBPrintLines, &QCheckBox::toggled, this, [this](bool On) { CBPrintEmpty->setEnabled(On); });
    CBPrintEmpty->setEnabled(false);
}

void TFCompositionProperties::BuildLayout()
{
    TSLayout = new QWidget;
    TSLayout->setObjectName("TSLayout");
    PCProperties->addTab(TSLayout, "Layout");
    auto* layout = new QVBoxLayout(TSLayout);
    auto* defaults = new QGroupBox(" Default ", TSLayout);
    defaults->setObjectName("GBDefault");
    auto* defaultGrid = new QGridLayout(defaults);
    auto* offsets = new QGroupBox(" Offset ", TSLayout);
    offsets->setObjectName("GBOffset");
    auto* offsetGrid = new QGridLayout(offsets);
    // One row describes one distance: its slot in FDistances, where it is shown, its object names,
    // caption and arrow range. A new distance needs a row here, a slot in the arrays, and its
    // lines in SetScore and BBApplyClick.
    struct {
        int Index;
        QWidget* Box;
        QGridLayout* Grid;
        int Row;
        const char *Name, *UDName, *Caption;
        int Min, Max;
    } fields[] = {
        {ldDefaultWidth, defaults, defaultGrid, 0, "EDefaultWidth", "UDDefaultWidth", "Empty measure width", 0, 1000},
        {ldStartDole, defaults, defaultGrid, 1, "EDefaultStartDole", "UDDefaultStartDole", "Width before first note", 0,
         1000},
        {ldEndDole, defaults, defaultGrid, 2, "EDefaultEndDole", "UDDefaultEndDole", "Width after last note", 0, 1000},
        {ldAfterSize, offsets, offsetGrid, 0, "EOffsetAfterSize", "UDOffsetAfterSize", "After Time Signature", 0, 1000},
        {ldAfterTone, offsets, offsetGrid, 1, "EOffsetAfterTone", "UDOffsetAfterTone", "After Key Signature", 0, 1000},
        {ldAfterClef, offsets, offsetGrid, 2, "EOffsetAfterClef", "UDOffsetAfterClef", "After Clef", 0, 1000},
        {ldAfterStart, offsets, offsetGrid, 3, "EOffsetAfterStart", "UDOffsetAfterStart", "After Begin", 0, 1000},
        {ldStem, TSLayout, nullptr, 0, "EOffsetStem", "UDOffsetStem", "Stem", -100, 100},
    };
    auto* stem = new QHBoxLayout;
    for (const auto& f : fields) {
        // The stem offset is the one row without a grid; it goes into the line below both groups,
        // and its range alone reaches below zero.
        QWidget* parent = f.Box;
        QLineEdit* edit = Edit(parent, f.Name);
        TUpDown* upDown = UpDown(parent, f.UDName, f.Min, f.Max);
        DistanceEdits[static_cast<size_t>(f.Index)] = edit;
        DistanceUpDowns[static_cast<size_t>(f.Index)] = upDown;
        if (f.Grid) {
            // The label's name is the edit's with the first letter exchanged: "EDefaultWidth"
            // gives "LDefaultWidth". The language data finds the label by that name.
            f.Grid->addWidget(NamedLabel(("L" + std::string(f.Name + 1)).c_str(), f.Caption, parent), f.Row, 0);
            f.Grid->addWidget(edit, f.Row, 1);
            f.Grid->addWidget(upDown, f.Row, 2);
        } else {
            stem->addWidget(NamedLabel(("L" + std::string(f.Name + 1)).c_str(), f.Caption, parent));
            stem->addWidget(edit);
            stem->addWidget(upDown);
        }
        // The handlers outlive this method and its local table, so they capture a copy of the
        // index and not the row.
        const int index = f.Index;
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, index] { DistanceTyped(index); });
        upDown->OnClick = [this, index](TObject*, TUpDown::TUDBtnType) { DistanceStepped(index); };
    }
    layout->addWidget(defaults);
    layout->addWidget(offsets);
    layout->addLayout(stem);
    layout->addStretch();
}

void TFCompositionProperties::BuildSignature()
{
    TSSignature = new QWidget;
    TSSignature->setObjectName("TSSignature");
    PCProperties->addTab(TSSignature, "Signature");
    auto* grid = new QGridLayout(TSSignature);
    // These fields get no event filter, so they take free text, unlike the number fields on the
    // other tabs.
    EComposer = Edit(TSSignature, "EComposer");
    EPoet = Edit(TSSignature, "EPoet");
    ERights = Edit(TSSignature, "ERights");
    MDescription = new QPlainTextEdit(TSSignature);
    MDescription->setObjectName("MDescription");
    grid->addWidget(NamedLabel("LComposer", "Composer", TSSignature), 0, 0);
    grid->addWidget(EComposer, 0, 1);
    grid->addWidget(NamedLabel("LPoet", "Poet", TSSignature), 1, 0);
    grid->addWidget(EPoet, 1, 1);
    grid->addWidget(NamedLabel("LRights", "Copyright", TSSignature), 2, 0);
    grid->addWidget(ERights, 2, 1);
    grid->addWidget(NamedLabel("LDescription", "Description", TSSignature), 3, 0, Qt::AlignTop);
    grid->addWidget(MDescription, 3, 1);
}

// ---- values ----

std::string TFCompositionProperties::FormatValue(double Value) const
{
    // Value is already in the page's metric; this adds the matching number of decimals and the
    // unit. Inches keep three decimals, pixels are rounded to whole ones ("96p") and millimetres
    // keep one. The text is thus coarser than the stored value and must not be parsed back for a
    // field nobody touched.
    switch (FPage->Metrix()) {
    case rmInches: return DecimalText::Format(Value, 3) + "in";
    case rmPixels: return std::to_string(static_cast<long long>(std::llround(Value))) + "p";
    default: return DecimalText::Format(Value, 1) + "mm";
    }
}

// Converts a distance from layout units to the current metric. An inch has 96 * 8 = 768 units, so
// 768 gives 1 in inches, 96 in pixels and 25.4 in millimetres.
double TFCompositionProperties::ToMetric(int Units) const
{
    switch (FPage->Metrix()) {
    case rmInches: return Units / PixelsPerInch / 8;
    case rmPixels: return Units / 8.0;
    default: return Units * 25.4 / PixelsPerInch / 8;
    }
}

// Inverse of ToMetric, rounded to the nearest unit. 10 mm is 10 * 768 / 25.4 = 302.4 and is kept
// as 302, which ToMetric turns into 9.988 and FormatValue shows rounded to one decimal.
int TFCompositionProperties::FromMetric(double Value) const
{
    switch (FPage->Metrix()) {
    case rmInches: return static_cast<int>(std::lround(Value * 8 * PixelsPerInch));
    case rmPixels: return static_cast<int>(std::lround(Value * 8));
    default: return static_cast<int>(std::lround(Value * 8 * PixelsPerInch / 25.4));
    }
}

// Gives the number in the text, or nothing when there is none. The result is in the metric the
// page has now; unlike ParseDistance there is no conversion, because FPage takes its dimensions in
// that metric.
std::optional<double> TFCompositionProperties::ParsePageValue(const std::string& Text)
{
    return DecimalText::ParseRun(Text, false);
}

std::optional<int> TFCompositionProperties::ParseDistance(const std::string& Text) const
{
    const std::optional<double> x = DecimalText::ParseRun(Text, true);
    if (!x) return std::nullopt;
    // The score keeps 16-bit distances: a longer one stops at their limits.
    return std::clamp(FromMetric(*x), -32768, 32767);
}

QLineEdit* TFCompositionProperties::PageEdit(int Index) const
{
    // The order must be that of the TCvPage dimension indices from diWidth to diInterval, and the
    // same as in PageUpDown: an index selects the edit, its arrows and the page's value at once.
    // An index outside the seven gives null.
    QLineEdit* const edits[] = {EWidthPaper,  ELengthPaper,  ELeftMargin, ETopMargin,
                                ERightMargin, EBottomMargin, EInterval};
    return Index >= 0 && Index < 7 ? edits[Index] : nullptr;
}

TUpDown* TFCompositionProperties::PageUpDown(int Index) const
{
    TUpDown* const upDowns[] = {UDWidthPaper,  UDLengthPaper,  UDLeftMargin, UDTopMargin,
                                UDRightMargin, UDBottomMargin, UDInterval};
    return Index >= 0 && Index < 7 ? upDowns[Index] : nullptr;
}

void TFCompositionProperties::FillPageValue(int Index)
{
    // Shows the page's value in both controls of the field. Setting the text raises textChanged,
    // and without Quietly the rounded text would be parsed and stored over the exact value.
    Quietly(FUpdating, [&] {
        const double value = FPage->GetDimension(Index);
        PageEdit(Index)->setText(QString::fromStdString(FormatValue(value)));
        PageUpDown(Index)->SetPosition(static_cast<int>(std::lround(value)));
    });
}

void TFCompositionProperties::FillDistance(int Index)
{
    Quietly(FUpdating, [&] {
        const double value = ToMetric(FDistances[static_cast<size_t>(Index)]);
        DistanceEdits[static_cast<size_t>(Index)]->setText(QString::fromStdString(FormatValue(value)));
        // The position takes the whole part without rounding, since DistanceStepped adds the
        // fraction of the stored distance back: 12.7 is shown with position 12, and one step up
        // gives 13 + 0.7 = 13.7.
        DistanceUpDowns[static_cast<size_t>(Index)]->SetPosition(static_cast<int>(value));
    });
}

void TFCompositionProperties::FillPaperDimensions()
{
    Quietly(FUpdating, [&] {
        FillPageValue(TCvPage::diWidth);
        FillPageValue(TCvPage::diHeight);
        // A named paper size dictates width and length, so these fields are open for editing only
        // with "Custom".
        const bool custom = FPage->PaperSize() == CustomPaper;
        for (QWidget* w : {static_cast<QWidget*>(EWidthPaper), static_cast<QWidget*>(UDWidthPaper),
                           static_cast<QWidget*>(ELengthPaper), static_cast<QWidget*>(UDLengthPaper)})
            w->setEnabled(custom);
    });
}

void TFCompositionProperties::FillMetricValues()
{
    Quietly(FUpdating, [&] {
        // Needed after a change of metric: the page values and the distances all have to be shown
        // again with new numbers and units. The distances themselves keep their units and are
        // merely converted for display.
        for (int index = TCvPage::diWidth; index <= TCvPage::diInterval; ++index) FillPageValue(index);
        for (int index = 0; index < DistanceCount; ++index) FillDistance(index);
    });
}

void TFCompositionProperties::PageValueTyped(int Index)
{
    // The text was set by the dialog itself, so the value behind it is already right.
    if (FUpdating) return;
    const std::optional<double> value = ParsePageValue(PageEdit(Index)->text().toStdString());
    if (!value) return; // no number: the value stays as it was
    FPage->SetDimension(Index, *value);
    // Only the arrows follow here. The text is left as typed, so that a half-typed number is not
    // reformatted under the cursor.
    Quietly(FUpdating, [&] { PageUpDown(Index)->SetPosition(static_cast<int>(std::lround(*value))); });
    DrawSample();
}

void TFCompositionProperties::PageValueStepped(int Index)
{
    const double now = FPage->GetDimension(Index);
    // The arrows count in whole numbers; the fraction of the stored value is added so that a step
    // does not lose it. With 20.4 stored and the arrows moved to 21, the page gets 21.4.
    FPage->SetDimension(Index, PageUpDown(Index)->Position() + (now - std::trunc(now)));
    // The value is read back from the page rather than reused, so the text shows what the page has
    // accepted.
    Quietly(FUpdating,
            [&] { PageEdit(Index)->setText(QString::fromStdString(FormatValue(FPage->GetDimension(Index)))); });
    DrawSample();
}

void TFCompositionProperties::DistanceTyped(int Index)
{
    if (FUpdating) return;
    const std::optional<int> value = ParseDistance(DistanceEdits[static_cast<size_t>(Index)]->text().toStdString());
    if (!value) return;
    // ParseDistance has already limited the value to 16 bits, so the cast loses nothing. From here
    // on this slot holds the value of the typed text instead of the one loaded from the score.
    FDistances[static_cast<size_t>(Index)] = static_cast<int16_t>(*value);
    Quietly(FUpdating,
            [&] { DistanceUpDowns[static_cast<size_t>(Index)]->SetPosition(static_cast<int>(ToMetric(*value))); });
}

void TFCompositionProperties::DistanceStepped(int Index)
{
    if (FUpdating) return;
    const double now = ToMetric(FDistances[static_cast<size_t>(Index)]);
    // Done in the current metric and converted back, so a step is one millimetre, inch or pixel.
    // trunc rounds toward zero, which gives a negative distance a negative fraction: from -1.5,
    // position 0 gives -0.5.
    const int units = FromMetric(DistanceUpDowns[static_cast<size_t>(Index)]->Position() + (now - std::trunc(now)));
    FDistances[static_cast<size_t>(Index)] = static_cast<int16_t>(std::clamp(units, -32768, 32767));
    Quietly(FUpdating, [&] {
        DistanceEdits[static_cast<size_t>(Index)]->setText(
            QString::fromStdString(FormatValue(ToMetric(FDistances[static_cast<size_t>(Index)]))));
    });
}

void TFCompositionProperties::SetMetric(int Index)
{
    FPage->SetMetrix(static_cast<TCvMetrix>(std::clamp(Index, 0, 2)));
    // The button is set from the metric the page reports, so the two agree even when Index was out
    // of range and had to be limited. setChecked does not raise clicked, so this does not call
    // SetMetric again.
    Quietly(FUpdating, [&] { MetricItems[static_cast<size_t>(FPage->Metrix())]->setChecked(true); });
    FillMetricValues();
}

void TFCompositionProperties::SetPaperSize(int Index)
{
    // The page gets the size first; list, width and length are then refreshed from it, because a
    // named size brings its own dimensions.
    FPage->SetPaperSize(static_cast<TCvPaperSize>(std::clamp(Index, 0, CustomPaper)));
    Quietly(FUpdating, [&] { CBPaperSize->setCurrentIndex(FPage->PaperSize()); });
    FillPaperDimensions();
    DrawSample();
}

void TFCompositionProperties::SetOrientation(bool Landscape)
{
    // The page is told first, and width and length are read back afterwards, since turning the
    // sheet can change both.
    FPage->SetOrientation(Landscape ? poLandscape : poPortrait);
    Quietly(FUpdating, [&] {
        RBLandscape->setChecked(Landscape);
        RBPortrait->setChecked(!Landscape);
    });
    FillPaperDimensions();
    DrawSample();
}

void TFCompositionProperties::UpdateScaleLabel()
{
    // The word comes from the language data and the number from the slider, giving a text such as
    // "Scale = 100%" in the chosen language.
    LScale->setText(QString::fromStdString(FLCompositionProperties->GetMessage(0)) + " = " +
                    QString::number(TBScale->value()) + "%");
}

void TFCompositionProperties::UpdateSpacingControls()
{
    const bool interval = RBEvenly->isChecked() || RBProportional->isChecked();
    LNoteInterval->setEnabled(interval);
    UDNoteInterval->setEnabled(interval);
    LMeasureCount->setEnabled(RBPositional->isChecked());
    UDMeasureCount->setEnabled(RBPositional->isChecked());
    // Lowering the maximum also lowers a value above it: 45 set under proportional becomes 39 when
    // evenly is chosen. SetScore relies on this limit being updated before it sets the value.
    UDNoteInterval->setMaximum(RBProportional->isChecked() ? 49 : 39);
}

// Draws the sheet as 70 by 100 pixels, or 100 by 70 in landscape, centred in the group whatever
// the real proportions are. Reads FPage, so it has to run after the page was changed, and again
// when the group is resized.
void TFCompositionProperties::DrawSample()
{
    const bool book = CBBook->isChecked();
    SBook->setVisible(book);
    SMargin1->setVisible(book);
    const bool portrait = FPage->Orientation() == poPortrait;
    const int pw = portrait ? 70 : 100, ph = portrait ? 100 : 70;
    const QRect paper((GBSample->width() - pw) / 2, (GBSample->height() - ph) / 2, pw, ph);
    SPaper->setGeometry(paper);
    SBook->setGeometry(paper.left() + pw / 2, paper.top(), 1, ph);
    const double width = FPage->GetDimension(TCvPage::diWidth), length = FPage->GetDimension(TCvPage::diHeight);
    const double left = FPage->GetDimension(TCvPage::diLeftMargin), top = FPage->GetDimension(TCvPage::diTopMargin);
    const double right = FPage->GetDimension(TCvPage::diRightMargin);
    const double bottom = FPage->GetDimension(TCvPage::diBottomMargin);
    // Guards the scale below against a zero width, and skips sheets where a single margin is as
    // large as the paper, as can happen halfway through typing. The margin rectangle then covers
    // the sheet.
    if (width > 0 && length > 0 && width > left && length > top && width > right && length > bottom) {
        // Page units for one sample pixel, taken from the width and used for both directions. A
        // portrait sheet 210 wide gives f = 3, so a left margin of 15 is drawn 5 pixels wide.
        const double f = width / pw;
        const int l = static_cast<int>(std::lround(left / f)), t = static_cast<int>(std::lround(top / f));
        const int r = static_cast<int>(std::lround(right / f)), b = static_cast<int>(std::lround(bottom / f));
        // In a book each half carries its own margin rectangle: with margins of 5 pixels on a 70
        // pixel sheet it is 35 - 5 - 5 = 25 wide instead of 60. The second one starts at the fold
        // plus the left margin.
        const int w = (book ? pw / 2 : pw) - l - r;
        SMargin->setGeometry(paper.left() + l, paper.top() + t, w, ph - t - b);
        if (book) SMargin1->setGeometry(SBook->x() + l, paper.top() + t, w, ph - t - b);
    } else {
        SMargin->setGeometry(paper);
    }
    // The shapes are filled siblings, so the stacking order matters: the sheet has to lie behind
    // the margins, and the fold in front of them.
    SPaper->lower();
    SBook->raise();
}

// ---- loading and applying ----

void TFCompositionProperties::SetScore(TCvScore* Score)
{
    // Setting the same score again keeps the edits not yet applied. A null score is remembered,
    // which turns BBApplyClick into a no-op, while the controls keep their last contents.
    if (Score == FScore) return;
    FScore = Score;
    if (!Score) return;
    // Everything is loaded quietly; otherwise the handlers would answer the first texts by writing
    // rounded values into FPage and FDistances while these are still being filled.
    Quietly(FUpdating, [&] {
        EComposer->setText(QString::fromStdString(Text::AnsiToUtf8(Score->Composer)));
        EPoet->setText(QString::fromStdString(Text::AnsiToUtf8(Score->Poet)));
        ERights->setText(QString::fromStdString(Text::AnsiToUtf8(Score->Rights)));
        QStringList lines;
        for (const std::string& line : Score->Description) lines << QString::fromStdString(Text::AnsiToUtf8(line));
        MDescription->setPlainText(lines.join('\n'));
        FPage->SetMetrix(Score->Page()->Metrix());
        // From here on the dialog works on its own copy, and the score's page stays untouched
        // until Apply.
        FPage->Assign(*Score->Page());
        MetricItems[static_cast<size_t>(std::clamp<int>(FPage->Metrix(), 0, 2))]->setChecked(true);
        RBPortrait->setChecked(FPage->Orientation() == poPortrait);
        RBLandscape->setChecked(FPage->Orientation() != poPortrait);
        CBBook->setChecked(FPage->Book());
        TBScale->setValue(Score->Scale());
        // Called directly because the slider raises valueChanged only when its value differs from
        // the one it had.
        UpdateScaleLabel();
        CBPaperSize->clear();
        for (const char* name : PaperNames) CBPaperSize->addItem(name);
        CBPaperSize->setCurrentIndex(std::min<int>(FPage->PaperSize(), CustomPaper));
        for (int index = TCvPage::diWidth; index <= TCvPage::diInterval; ++index) FillPageValue(index);
        FillPaperDimensions();
        // Codes 0 to 2 name a button directly. Higher ones mean a number of groups stored plus
        // one, so 5 selects the last button with a count of 4.
        const uint8_t join = Score->AutoJoin();
        if (join < 3) {
            AutoJoinItems[join]->setChecked(true);
        } else {
            AutoJoinItems[3]->setChecked(true);
            UDUnionCount->setValue(join - 1);
        }
        CBVertAlign->setChecked(Score->Settings()[TCvScore::TSettings::VertAlign] != 0);
        CBHorzAlign->setChecked(Score->Settings()[TCvScore::TSettings::HorzAlign] != 0);
        // A code of 100 counts as position with the least count.
        const int a = Score->Align();
        RBEvenly->setChecked(a < 50);
        RBProportional->setChecked(a >= 50 && a < 100);
        RBPositional->setChecked(a >= 100);
        // Must come between the buttons and the value: it sets the maximum for the chosen mode.
        // Proportional 95 means 45, which would be cut to 39 while the limit of evenly still held.
        UpdateSpacingControls();
        UDNoteInterval->setValue(a < 50 ? a - 10 : a < 100 ? a - 50 : 0);
        UDMeasureCount->setValue(a >= 100 ? a - 100 : 3);
        UDPageBreak->setValue(Score->EmptyPagesBefore());
        CBPrintEmpty->setChecked(Score->Settings()[TCvScore::TSettings::PrintEmptyMeasures] != 0);
        CBPrintLines->setChecked(Score->Settings()[TCvScore::TSettings::PrintEmptyLines] != 0);
        CBPrintNumber->setChecked(Score->Settings()[TCvScore::TSettings::PrintMeasureNumbers] != 0);
        // Set directly, since toggled is raised only when the check of CBPrintLines changes.
        CBPrintEmpty->setEnabled(CBPrintLines->isChecked());
        // Kept in the score's own units, so that distances the user does not touch go back exactly
        // as they came. The order must be that of the ld indices, by which BBApplyClick reads
        // them.
        FDistances = {static_cast<int16_t>(Score->DefaultWidth()),
                      Score->DefaultStartDole(),
                      static_cast<int16_t>(Score->DefaultEndDole()),
                      Score->OffsetAfterStart(),
                      Score->OffsetAfterSize(),
                      static_cast<int16_t>(Score->OffsetAfterTone()),
                      static_cast<int16_t>(Score->OffsetAfterClef()),
                      Score->OffsetStem()};
        for (int index = 0; index < DistanceCount; ++index) FillDistance(index);
        for (const auto& entry : Score->DrumMap) {
            const int key = entry->Key();
            // The grid has no row for such a key. BBApplyClick carries these entries over by
            // itself.
            if (key < DrumMap::FirstKey || key > DrumMap::LastKey) continue;
            const int row = 88 - key;
            // The score keeps its texts in the ANSI code page and the controls work in UTF-8;
            // BBApplyClick converts the other way.
            SGDrumMap->SetCells(1, row, Text::AnsiToUtf8(entry->Name));
            SGDrumMap->SetCells(2, row, std::to_string(entry->DrumInstrument()));
            SGDrumMap->SetCells(3, row, std::to_string(entry->StaffPosition()));
            SGDrumMap->SetCells(4, row, entry->Play() ? "1" : "0");
        }
    });
    DrawSample();
}

// Writes the controls and working copies to the score without closing the window. All changes go
// through a single ChangeScoreProperties call, and without a score nothing happens.
void TFCompositionProperties::BBApplyClick()
{
    TCvScore* score = FScore;
    if (!score) return;
    score->ChangeScoreProperties([&] {
        score->Page()->Assign(*FPage);
        auto& settings = score->Settings();
        settings[TCvScore::TSettings::PrintEmptyMeasures] = CBPrintEmpty->isChecked() ? 1 : 0;
        settings[TCvScore::TSettings::PrintEmptyLines] = CBPrintLines->isChecked() ? 1 : 0;
        settings[TCvScore::TSettings::PrintMeasureNumbers] = CBPrintNumber->isChecked() ? 1 : 0;
        // Packs mode and value into the one code SetScore takes apart: evenly with 15 is 25,
        // proportionally with 25 is 75, position with 4 is 104. The largest, 100 + 100 = 200,
        // still fits in eight bits.
        if (RBEvenly->isChecked())
            score->SetAlign(static_cast<uint8_t>(10 + UDNoteInterval->value()));
        else if (RBProportional->isChecked())
            score->SetAlign(static_cast<uint8_t>(50 + UDNoteInterval->value()));
        else
            score->SetAlign(static_cast<uint8_t>(100 + UDMeasureCount->value()));
        score->SetHorzAlign(CBHorzAlign->isChecked());
        score->SetVertAlign(CBVertAlign->isChecked());
        int join = 0;
        for (int i = 0; i < 3; ++i)
            if (AutoJoinItems[static_cast<size_t>(i)]->isChecked()) join = i;
        // The count plus one, to stay clear of the codes 0 to 2: 4 groups become 5.
        if (AutoJoinItems[3]->isChecked()) join = UDUnionCount->value() + 1;
        score->SetAutoJoin(static_cast<uint8_t>(join));
        score->SetEmptyPagesBefore(static_cast<int16_t>(UDPageBreak->value()));
        score->Composer = Text::Utf8ToAnsi(EComposer->text().toStdString());
        score->Poet = Text::Utf8ToAnsi(EPoet->text().toStdString());
        score->Rights = Text::Utf8ToAnsi(ERights->text().toStdString());
        std::vector<std::string> lines;
        const QString description = MDescription->toPlainText();
        // Splitting an empty text would give one empty line; the check makes it a description
        // without lines.
        if (!description.isEmpty())
            for (const QString& line : description.split('\n')) lines.push_back(Text::Utf8ToAnsi(line.toStdString()));
        score->SetDescription(lines);
        score->SetScale(TBScale->value());
        // The distances as typed or stepped; an untouched one keeps its exact stored value,
        // not the value of its rounded text.
        const std::array<int16_t, DistanceCount>& d = FDistances;
        score->SetDefaultWidth(d[ldDefaultWidth]);
        score->SetDefaultStartDole(d[ldStartDole]);
        score->SetDefaultEndDole(d[ldEndDole]);
        score->SetOffsetAfterStart(d[ldAfterStart]);
        score->SetOffsetAfterSize(d[ldAfterSize]);
        score->SetOffsetAfterTone(d[ldAfterTone]);
        score->SetOffsetAfterClef(d[ldAfterClef]);
        score->SetOffsetStem(d[ldStem]);
        // Held while the entries are replaced one after another and released even if that raises.
        // The lookup is rebuilt once afterwards, when the flag is down and the map is complete.
        score->DrumLookupLocked = true;
        TryFinally(
            [&] {
                // Entries of keys the grid cannot show are kept as they are.
                std::vector<std::unique_ptr<TCvDrumMapEntry>> kept;
                // These entries are moved out before ClearDrumMap empties the map, and then become
                // the start of the new one, to which the rows of the grid are added.
                for (auto& entry : score->DrumMap)
                    if (entry->Key() < DrumMap::FirstKey || entry->Key() > DrumMap::LastKey)
                        kept.push_back(std::move(entry));
                score->ClearDrumMap();
                score->DrumMap = std::move(kept);
                for (int key = DrumMap::FirstKey; key <= DrumMap::LastKey; ++key) {
                    const int row = 88 - key;
                    const std::string name = TrimSpaces(SGDrumMap->Cells(1, row));
                    // A blank name means the key has no entry, so clearing the name cell removes
                    // it from the score.
                    if (name.empty()) continue;
                    score->SetDrumMapEntry(static_cast<uint8_t>(key), Text::Utf8ToAnsi(name),
                                           SGDrumMap->Cells(4, row) == "1",
                                           static_cast<uint8_t>(IntOr(SGDrumMap->Cells(3, row), 64)),
                                           static_cast<uint8_t>(IntOr(SGDrumMap->Cells(2, row), 255)));
                }
            },
            [&] { score->DrumLookupLocked = false; });
        score->RebuildDrumLookup();
    });
}

void TFCompositionProperties::ToggleUse(int ARow)
{
    // Changes the grid alone; the score gets the flag with the next Apply. A cell holding anything
    // other than "1" counts as off and is turned on.
    SGDrumMap->SetCells(4, ARow, SGDrumMap->Cells(4, ARow) == "1" ? "0" : "1");
    SGDrumMap->InvalidateCell(4, ARow);
}

// ---- window ----

bool TFCompositionProperties::eventFilter(QObject* Watched, QEvent* Event)
{
    // The shapes are placed by hand and not by a layout, so they have to be centred again whenever
    // the group changes size. The event itself goes on as usual.
    if (Watched == GBSample && Event->type() == QEvent::Resize) DrawSample();
    // Reached for the number fields, as no other edit has this filter installed. Returning true
    // swallows the key before the field sees it.
    if (Event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(Watched)) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const QString text = key->text();
        // Arrows, Enter and control combinations such as paste have no printable text and must get
        // through. Pasted text is therefore not checked here; the handlers of the field parse it
        // and ignore it when it holds no number.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        const QChar c = text.at(0);
        if (c.isDigit()) return false;
        // Pixels are shown as whole numbers, so a decimal separator is accepted for inches and
        // millimetres only.
        if (DecimalText::IsSeparator(c) && FPage->Metrix() != rmPixels) return false;
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFCompositionProperties::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("CompositionProp");
        return;
    }
    // Without this call the dialog would lose its own keys, such as Escape to cancel and Enter for
    // the default button.
    QDialog::keyPressEvent(Event);
}

void TFCompositionProperties::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Taken after the base class has handled the event, so that the helper receives the place of
    // the window including its frame.
    const QRect g = frameGeometry();
    BrevantInterface::SetHelperTopics({"CompositionProperties"}, true, g.x(), g.y(), g.width(), g.height());
    // SetScore may have drawn the sample before the window was laid out, when the group did not
    // have its real size yet.
    DrawSample();
    activateWindow();
}

void TFCompositionProperties::closeEvent(QCloseEvent* Event)
{
    // Withdraws the topics that showEvent announced, so the helper does not keep pointing at a
    // closed window.
    BrevantInterface::SetHelperTopics({}, false, 0, 0, 0, 0);
    QDialog::closeEvent(Event);
}
