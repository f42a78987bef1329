/*
 * Builds the popups that offer the values of the drawing attributes, a text angle, a page-number
 * style or a date format, and draws the samples shown in them. Four popups are columns of
 * owner-drawn buttons: one helper builds the column from a list of codes, and the setter presses a
 * button by searching the same list. The angle, page-number and date popups use an edit, a dial,
 * lists or radio groups instead. Every choice leaves through Report, with true when it closes the
 * popup and false when the popup stays open for more changes. Some setters work through the same
 * signals as the user's input, so presetting a value can itself cause a report.
 */
#include "palettes/DesignChoosers.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormDesigner.h"
#include "controls/SpeedButton.h"
#include "palettes/Orientation.h"
#include "platform/FormatSettings.h"

#include "controls/ECLanguage.h"
#include "services/ProgramServices.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <array>

namespace {

// The end marks and width samples are drawn at fixed offsets that reach 9 pixels below the top of
// the face, so a much smaller height would cut them off.
constexpr int FaceHeight = 14;

// The client width of a popup whose form is Width wide.
int DesignClientWidth(const TFChooserPopup* Popup, int Width)
{
    // Without a designer the margins are zero and the client is as wide as the form; with side
    // margins of 3 a form of 96 leaves 90.
    const QMargins frame = Popup->Designer() ? Popup->Designer()->FrameMargins() : QMargins();
    return Width - frame.left() - frame.right();
}

// A column of owner-drawn flat buttons, FaceHeight high and stacked without a
// gap; a click reports the button's code and closes.
std::vector<TECCharButton*> FaceColumn(TFChooserPopup* Popup, int FormWidth, const std::vector<int>& Codes,
                                       std::function<void(TCanvas&, int Code, const TRect&, bool Hover)> Painter,
                                       std::function<void(int Code)> Pick)
{
    const int width = DesignClientWidth(Popup, FormWidth);
    std::vector<TECCharButton*> buttons;
    for (size_t i = 0; i < Codes.size(); ++i) {
        const int code = Codes[i];
        auto* button = new TECCharButton(Popup->Client());
        button->SetGroupIndex(1);
        // The first button starts 2 pixels down. With six codes the last one covers 72 to 86, and
        // the client height of 4 + 6 * 14 = 88 leaves the same 2 pixels below it.
        button->setGeometry(2, 2 + static_cast<int>(i) * FaceHeight, width - 4, FaceHeight);
        button->SetFlat(true);
        button->SetCustomDraw(true);
        // Faces are measured from the button's own edges.
        button->OnDrawCharButton = [button, code, Painter](TObject*, TCanvas& Canvas, TRect) {
            // Hover is true only while the mouse is over a button that is not held down. Of the
            // four columns only the line styles use it.
            Painter(Canvas, code, TRect{0, 0, button->width(), button->height()},
                    button->MouseInside() && button->State() != bsDown);
        };
        // Pick and code are captured by value because the click comes long after this function and
        // its loop have ended.
        button->SetOnClick([Pick, code](TObject*) { Pick(code); });
        buttons.push_back(button);
    }
    Popup->SetClientSize(width, 4 + static_cast<int>(Codes.size()) * FaceHeight);
    return buttons;
}

// Presses the button whose code is Code; none when no button has it.
void PressCode(const std::vector<TECCharButton*>& Buttons, const std::vector<int>& Codes, int Code)
{
    // Codes must be the list the column was built from, in the same order, since an index found in
    // it is used directly on Buttons.
    for (size_t i = 0; i < Codes.size(); ++i)
        if (Codes[i] == Code) Buttons[i]->SetDown(true);
}

// The second argument is a count, not the last value: Range(1, 5) gives 1 to 5, but Range(0, 6)
// gives 0 to 5.
std::vector<int> Range(int First, int Count)
{
    std::vector<int> codes;
    for (int i = 0; i < Count; ++i) codes.push_back(First + i);
    return codes;
}

void DesignLine(TCanvas& Canvas, int X1, int Y1, int X2, int Y2)
{
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
}

// The mark at one end of a line; Left the start end, measured from R's left
// edge, otherwise mirrored from the right edge.
void EndMark(TCanvas& Canvas, int Mark, const TRect& R, bool Left)
{
    // Dx counts inwards from the chosen end. In a rectangle from 0 to 92, x(2) is 2 at the start
    // and 90 at the end, so the tip of the arrow head points outwards at both.
    auto x = [&](int Dx) { return Left ? R.Left + Dx : R.Right - Dx; };
    const int t = R.Top;
    switch (Mark) {
    case 1: Canvas.Polygon({{x(2), t + 5}, {x(11), t + 2}, {x(11), t + 8}}); break;
    case 2:
        // Mirroring reverses the order of the two x values, so the right end swaps them to keep
        // the smaller one first: x(10) is 82 and x(2) is 90 in a rectangle that ends at 92.
        if (Left)
            Canvas.Ellipse(x(2), t + 1, x(10), t + 9);
        else
            Canvas.Ellipse(x(10), t + 1, x(2), t + 9);
        break;
    case 3: Canvas.Polygon({{x(2), t + 5}, {x(7), t + 2}, {x(12), t + 5}, {x(7), t + 8}}); break;
    default: break;
    }
}

// The index is the date format code. A slash is only a placeholder for the separator at the same
// index below, which is why codes 0 and 1 share a pattern and still give different texts.
constexpr std::array<const char*, 10> DatePatterns = {
    "dd/mm/yyyy", "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "dd/mm/yyyy hh:nn:ss",
    "mm/dd/yyyy", "mm/dd/yyyy", "mm/dd/yyyy hh:nn", "mm/dd/yyyy hh:nn:ss",
    "hh:nn",      "hh:nn:ss"};
// Must stay parallel to DatePatterns. The last two entries are 0 because their patterns have no
// slash, so they are not read.
constexpr std::array<char, 10> DateSeparators = {'.', '/', '.', '.', '/', '.', '/', '/', 0, 0};

QListWidget* ChoiceList(QWidget* Parent, const QStringList& Items, const QRect& Place)
{
    auto* list = new QListWidget(Parent);
    list->setObjectName("LBList");
    list->addItems(Items);
    list->setGeometry(Place);
    return list;
}

// Qt reports the main Enter key and the one on the keypad as different keys.
bool IsEnter(const QKeyEvent* Event) { return Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter; }

} // namespace

namespace DesignChoosers {

std::string DateFormatText(int Code, TDateTime When)
{
    if (Code < 0 || Code >= static_cast<int>(DatePatterns.size())) return "";
    // The separator goes in as a literal: the program's own date separator is
    // neither used nor changed.
    std::string pattern;
    // Code 0 becomes dd"."mm"."yyyy, and FormatDateTime copies the quoted dots unchanged. In these
    // patterns nn means minutes, as mm is the month.
    for (const char* c = DatePatterns[static_cast<size_t>(Code)]; *c; ++c) {
        if (*c == '/')
            pattern += std::string("\"") + DateSeparators[static_cast<size_t>(Code)] + "\"";
        else
            pattern += *c;
    }
    return FormatDateTime(pattern, When);
}

void DrawLineStyleSample(TCanvas& Canvas, int Style, const TRect& R, bool Hover)
{
    // Style 5 leaves its face empty. Leaving here also keeps values outside the enumeration away
    // from the cast to TPenStyle below.
    if (Style < psSolid || Style >= psClear) return;
    const int level = Canvas.SaveDC();
    Canvas.SetAntialias(true);
    const int y = (R.Top + R.Bottom) / 2;
    auto pass = [&](int Dx, int Dy, TColor Color) {
        Canvas.SetPen(TPen{Color, 2, static_cast<TPenStyle>(Style), pmCopy});
        DesignLine(Canvas, R.Left + 2 + Dx, y + Dy, R.Right - 2 + Dx, y + Dy);
    };
    // The grey copy has to come first so that the navy line covers it where the two overlap.
    if (Hover) pass(1, 1, clGray);
    pass(0, 0, clNavy);
    Canvas.RestoreDC(level);
}

void DrawPointStyleSample(TCanvas& Canvas, int Code, const TRect& R, TColor Color)
{
    const int level = Canvas.SaveDC();
    Canvas.SetPen(TPen{Color, 1, psSolid, pmCopy});
    // The brush has the pen's colour, so the marks come out filled.
    Canvas.SetBrush(TBrush{Color, bsSolid});
    // The offset of 5 is also the vertical centre of every mark in EndMark; change both together
    // or the marks leave the line.
    DesignLine(Canvas, R.Left + 2, R.Top + 5, R.Right - 2, R.Top + 5);
    // Code 18 is 1 * 16 + 2, an arrow head at the start and a circle at the end. A nibble of 0, or
    // a number with no mark of its own, draws the bare line end.
    EndMark(Canvas, Code >> 4, R, true);
    EndMark(Canvas, Code & 15, R, false);
    Canvas.RestoreDC(level);
}

} // namespace DesignChoosers

// ---- pen styles ----

TFLineStyles::TFLineStyles(QWidget* AParent) : TFValueChooser("Line style", true, AParent)
{
    setObjectName("FLineStyles");
    FButtons = FaceColumn(
        this, 96, Range(0, 6),
        [](TCanvas& Canvas, int Code, const TRect& R, bool Hover) {
            DesignChoosers::DrawLineStyleSample(Canvas, Code, R, Hover);
        },
        [this](int Code) { Report(true, Code); });
    // The named pointers refer to the same buttons as FButtons, so this order must follow the
    // codes 0 to 5.
    CBSolid = FButtons[0];
    CBDash = FButtons[1];
    CBDot = FButtons[2];
    CBDashDot = FButtons[3];
    CBDashDotDot = FButtons[4];
    CBClear = FButtons[5];
    TranslateTexts();
}

void TFLineStyles::SetLineStyle(int Code) { PressCode(FButtons, Range(0, 6), Code); }

// ---- brush styles ----

TFBrushStyles::TFBrushStyles(QWidget* AParent) : TFValueChooser("Brush styles", true, AParent)
{
    setObjectName("FBrushStyles");
    FButtons = FaceColumn(
        this, 96, Range(0, 8),
        [](TCanvas& Canvas, int Code, const TRect& R, bool) {
            const int level = Canvas.SaveDC();
            Canvas.SetPen(TPen{clNavy, 1, psSolid, pmCopy});
            // The code is cast straight to the brush style, so the range given to FaceColumn must
            // stay within that enumeration. Style 1 shows only the navy frame.
            Canvas.SetBrush(TBrush{clNavy, static_cast<TBrushStyle>(Code)});
            Canvas.Rectangle(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
            Canvas.RestoreDC(level);
        },
        [this](int Code) { Report(true, Code); });
    CBSolid = FButtons[0];
    CBClear = FButtons[1];
    CBHorizontal = FButtons[2];
    CBVertical = FButtons[3];
    CBFDiagonal = FButtons[4];
    CBBDiagonal = FButtons[5];
    CBCross = FButtons[6];
    CBDiagCross = FButtons[7];
    TranslateTexts();
}

void TFBrushStyles::SetBrushStyle(int Code) { PressCode(FButtons, Range(0, 8), Code); }

// ---- line widths ----

TFLineWidth::TFLineWidth(QWidget* AParent) : TFValueChooser("Line width", true, AParent)
{
    setObjectName("FLineWidth");
    FButtons = FaceColumn(
        this, 96, Range(1, 5),
        [](TCanvas& Canvas, int Width, const TRect& R, bool) {
            const int level = Canvas.SaveDC();
            Canvas.SetPen(TPen{clBlack, 1, psSolid, pmCopy});
            // Rows 5, 5-6, 4-6, 4-7, 3-7 below the top.
            const int first = R.Top + 5 - (Width - 1) / 2;
            // A width is drawn as that many one-pixel lines. The halving rounds down, so an even
            // width gets its extra row below the centre: width 4 starts at 5 - 3 / 2 = 4 and fills
            // rows 4 to 7.
            for (int row = first; row < first + Width; ++row) DesignLine(Canvas, R.Left + 2, row, R.Right - 2, row);
            Canvas.RestoreDC(level);
        },
        [this](int Code) { Report(true, Code); });
    // In this popup the fields stand for widths, from CBSolid for 1 pixel to CBDashDotDot for 5.
    CBSolid = FButtons[0];
    CBDash = FButtons[1];
    CBDot = FButtons[2];
    CBDashDot = FButtons[3];
    CBDashDotDot = FButtons[4];
    TranslateTexts();
}

void TFLineWidth::SetLineWidth(int Width) { PressCode(FButtons, Range(1, 5), Width); }

// ---- end-point styles ----

const std::vector<int>& TFPointStyles::Codes()
{
    // The order decides both the place of each button and the field it is assigned to in the
    // constructor.
    static const std::vector<int> codes = {16, 17, 18, 19, 32, 34, 35, 48, 51};
    return codes;
}

TFPointStyles::TFPointStyles(QWidget* AParent) : TFValueChooser("Point style", true, AParent)
{
    setObjectName("FPointStyles");
    FButtons = FaceColumn(
        this, 96, Codes(),
        [](TCanvas& Canvas, int Code, const TRect& R, bool) {
            DesignChoosers::DrawPointStyleSample(Canvas, Code, R, clBlack);
        },
        [this](int Code) { Report(true, Code); });
    // Needs one entry per code, in the order of Codes(), because the loop below runs over the
    // buttons: code 35 is at index 6 and so lands in CBCircleRhombus. A code added there without
    // an entry here would run past the end of this array.
    TECCharButton** named[] = {&CBPoint,        &CBPointPoint,    &CBPointCircle, &CBPointRhombus,  &CBCircle,
                               &CBCircleCircle, &CBCircleRhombus, &CBRhombus,     &CBRhombusRhombus};
    for (size_t i = 0; i < FButtons.size(); ++i) *named[i] = FButtons[i];
    TranslateTexts();
}

void TFPointStyles::SetPointStyle(int Code) { PressCode(FButtons, Codes(), Code); }

// ---- text rotation ----

QString TFTextRotate::DialCaption(const std::string& Language)
{
    return Language == "ENU" ? QString("Insciption") : QString::fromUtf8("Надпись");
}

TFTextRotate::TFTextRotate(QWidget* AParent) : TFValueChooser("Orientation", true, AParent)
{
    setObjectName("FTextRotate");
    Dial = new TOrientation(Client());
    Dial->setGeometry(6, 6, 126, 126);
    Dial->SetCaption(DialCaption(ProgramLanguage()));
    EAngle = new QLineEdit("0", Client());
    EAngle->setObjectName("EAngle");
    EAngle->setGeometry(6, 138, 48, 21);
    UDAngle = new TUpDown(Client());
    UDAngle->setObjectName("UDAngle");
    UDAngle->setGeometry(54, 138, 16, 21);
    // The limits lie one step outside 0 to 359, so that a step past either end can be seen in
    // OnClick and wrapped there: 359 up gives 360 and becomes 0, 0 down gives -1 and becomes 359.
    UDAngle->Min = -1;
    UDAngle->Max = 360;
    UDAngle->Wrap = false;
    UDAngle->SetPosition(0);
    UDAngle->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        if (UDAngle->Position() == 360) UDAngle->SetPosition(0);
        if (UDAngle->Position() == -1) UDAngle->SetPosition(359);
        EAngle->setText(QString::number(UDAngle->Position()));
    };
    // textChanged also fires when the program sets the text, which is how the up-down, the dial
    // and SetAngle all reach AngleChanged. It is connected after the initial "0", so building the
    // popup reports nothing.
    connect(EAngle, &QLineEdit::textChanged, this, [this] { AngleChanged(); });
    Dial->OnChange = [this](TObject*) {
        UDAngle->SetPosition(Dial->Angle());
        // AngleChanged sets the dial again, but this cannot go round endlessly: setText with an
        // unchanged text sends no signal.
        EAngle->setText(QString::number(UDAngle->Position()));
    };
    SetClientSize(138, 165);
    TranslateTexts();
}

void TFTextRotate::AngleChanged()
{
    // Typed text counts only as a whole number of degrees 0..359.
    bool ok = false;
    const int typed = EAngle->text().trimmed().toInt(&ok);
    // Rejected text stays in the edit while the dial keeps its last angle, so the field can be
    // emptied before a new number is typed. Typing 45 reports 4 and then 45.
    if (!ok || typed < 0 || typed > 359) return;
    UDAngle->SetPosition(typed);
    Dial->SetAngle(UDAngle->Position());
    Report(false, UDAngle->Position());
}

void TFTextRotate::SetAngle(int Degrees)
{
    UDAngle->SetPosition(Degrees);
    // On a new popup the text is already "0", so presetting 0 reports nothing, while another angle
    // is reported as if it had been typed.
    EAngle->setText(QString::number(UDAngle->Position()));
}

// ---- page-number styles ----

TFChoosePageNumber::TFChoosePageNumber(QWidget* AParent) : TFValueChooser("Number Style", true, AParent)
{
    setObjectName("FChoosePageNumber");
    MoveGuard = false;
    LBList = ChoiceList(Client(), {"1, 2, 3 ..", "-1-, -2-, -3- ..", "a, b, c ..", "A, B, C ..", "I, II, III .."},
                        QRect(6, 6, 244, 72));
    // itemClicked comes only from the mouse, so selecting a row in SetNumberStyle does not report.
    connect(LBList, &QListWidget::itemClicked, this, [this] { Report(true, LBList->currentRow()); });
    auto group = [this](const char* Name, const char* Caption, const QStringList& Items, QRadioButton** Buttons,
                        int X) {
        auto* box = new QGroupBox(Caption, Client());
        box->setObjectName(Name);
        box->setGeometry(X, 84, 119, 92);
        auto* exclusive = new QButtonGroup(box);
        for (int i = 0; i < 4; ++i) {
            Buttons[i] = new QRadioButton(Items[i], box);
            // Turns RGHorizontal into RBHorizontal0 to RBHorizontal3.
            Buttons[i]->setObjectName(QString(Name).replace(0, 2, "RB") + QString::number(i));
            Buttons[i]->setGeometry(8, 16 + i * 18, 104, 17);
            exclusive->addButton(Buttons[i], i);
        }
        // A change reports the list index at once and leaves the popup open.
        connect(exclusive, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
            // A change toggles two buttons, the old one off and the new one on; the test keeps it
            // to one report. The alignment is not part of the value and has to be read with
            // GetAlignment. With no row selected the value is -1.
            if (Checked) Report(false, LBList->currentRow());
        });
        return box;
    };
    RGHorizontal = group("RGHorizontal", " Horizontal alignment ", {"No", "Left", "Right", "Center"}, FHorizontal, 6);
    RGVertical = group("RGVertical", " Vertical alignment ", {"No", "Top", "Bottom", "Center"}, FVertical, 131);
    SetClientSize(256, 182);
    TranslateTexts();
}

void TFChoosePageNumber::SetNumberStyle(int Code)
{
    if (Code >= 0 && Code < LBList->count()) LBList->setCurrentRow(Code);
}

void TFChoosePageNumber::SetAlignment(int Alignment)
{
    // Alignment 6 gives 6 & 3 = 2, Right, and 6 >> 2 = 1, Top; GetAlignment turns them back into 2
    // + 4 * 1. The masks keep both indexes within 0 to 3.
    const int horizontal = Alignment & 3;
    const int vertical = (Alignment >> 2) & 3;
    // Checking a button that was not checked sends a report, so this setter can report twice, the
    // first time with the old vertical alignment still in place.
    FHorizontal[horizontal]->setChecked(true);
    FVertical[vertical]->setChecked(true);
}

int TFChoosePageNumber::GetAlignment() const
{
    auto index = [](QRadioButton* const* Buttons) {
        for (int i = 0; i < 4; ++i)
            if (Buttons[i]->isChecked()) return i;
        return 0;
    };
    return index(FHorizontal) + 4 * index(FVertical);
}

void TFChoosePageNumber::keyPressEvent(QKeyEvent* Event)
{
    // Enter chooses only while the list has the focus; elsewhere, as on a radio button, the key
    // goes to the base class.
    if (IsEnter(Event) && focusWidget() == LBList) {
        Report(true, LBList->currentRow());
        return;
    }
    TFValueChooser::keyPressEvent(Event);
}

// ---- date formats ----

TFChoosePageDate::TFChoosePageDate(QWidget* AParent) : TFValueChooser("Date format", true, AParent)
{
    setObjectName("FChoosePageDate");
    MoveGuard = false;
    // The time is read once so that all rows show the same moment. Rows are added in code order,
    // which lets the row number serve as the format code.
    const TDateTime now = Now();
    QStringList items;
    for (int code = 0; code < static_cast<int>(DatePatterns.size()); ++code)
        items << QString::fromStdString(DesignChoosers::DateFormatText(code, now));
    LBList = ChoiceList(Client(), items, QRect(4, 4, 140, 148));
    connect(LBList, &QListWidget::itemClicked, this, [this] { Report(true, LBList->currentRow()); });
    SetClientSize(148, 156);
    TranslateTexts();
}

void TFChoosePageDate::SetDateFormat(int Code)
{
    // A code without a row leaves the selection as it was.
    if (Code >= 0 && Code < LBList->count()) LBList->setCurrentRow(Code);
}

void TFChoosePageDate::keyPressEvent(QKeyEvent* Event)
{
    if (IsEnter(Event) && focusWidget() == LBList) {
        Report(true, LBList->currentRow());
        return;
    }
    TFValueChooser::keyPressEvent(Event);
}
