/*
 * Shows one month as a grid of seven columns, with a row of day names above six weeks, and wraps
 * it in a popup with a title and year and month buttons. FDate is the chosen date, and
 * FMonthOffset, set by LayoutMonth, ties cells to days for drawing, selection and clicks, so a
 * change of FDate needs a new layout before the grid is used. SetCalendarDate and SetDateElement
 * lay out first and raise OnChange after, which the popup uses to refresh its title. A finished
 * choice leaves through OnResultClick, which TECOverCalendar connects to its own handler in
 * BindPopup.
 */
#include "controls/EcCalendar.h"

#include "platform/FormatSettings.h"
#include "platform/qt/QtStrings.h"

#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int kPopupWidth = 187, kPopupHeight = 124;
constexpr const char* kNavPictures[4] = {"PREV2", "PREV1", "NEXT1", "NEXT2"};
constexpr const char* kNavHints[4] = {"Preview year", "Preview month", "Next month", "Next year"};

bool NoShiftKeys(Qt::KeyboardModifiers Shift)
{
    return !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

// ---- TECCalendar ----

TECCalendar::TECCalendar(QWidget* AParent) : TCustomGrid(AParent)
{
    SetFixedCols(0);
    SetColCount(7);
    SetRowCount(7);
    SetFixedRows(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetOptions((Options() & ~goRangeSelect) | goDrawFocusSelected);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    FDate = Date();
    UpdateCalendar();
}

int TECCalendar::GetDateElement(int Index) const
{
    int y, m, d;
    DecodeDate(FDate, y, m, d);
    switch (Index) {
    case 1: return y;
    case 2: return m;
    case 3: return d;
    default: return -1;
    }
}

void TECCalendar::SetCalendarDate(TDateTime Value)
{
    if (Value == FDate) return;
    FDate = Value;
    UpdateCalendar();
    if (OnChange) OnChange(this);
}

// Index is 1 for the year, 2 for the month and 3 for the day. A value below 1, past the end of its
// range or equal to the present one is dropped without OnChange.
void TECCalendar::SetDateElement(int Index, int Value)
{
    if (Value < 1) return;
    int y, m, d;
    DecodeDate(FDate, y, m, d);
    switch (Index) {
    case 1:
        if (Value == y) return;
        y = Value;
        break;
    case 2:
        if (Value > 12 || Value == m) return;
        m = Value;
        // From 31 March to month 4 the day becomes 30.
        d = std::min(d, DaysInAMonth(y, m));
        break;
    case 3:
        if (Value > DaysInAMonth(y, m) || Value == d) return;
        d = Value;
        break;
    default: return;
    }
    FDate = EncodeDate(y, m, d);
    FUseCurrentDate = false;
    LayoutMonth(Index == 3);
    if (OnChange) OnChange(this);
}

void TECCalendar::SetStartOfWeek(TDayOfWeekName Value)
{
    FStartOfWeek = Value;
    UpdateCalendar();
}

void TECCalendar::SetUseCurrentDate(bool Value)
{
    if (Value == FUseCurrentDate) return;
    FUseCurrentDate = Value;
    if (Value) {
        FDate = Date();
        UpdateCalendar();
    }
}

void TECCalendar::SetWeekendColor(TColor Value)
{
    FWeekendColor = Value;
    InvalidateGrid();
}

void TECCalendar::SetWeekends(TDaysOfWeek Value)
{
    FWeekends = Value;
    UpdateCalendar();
}

void TECCalendar::ChangeMonth(int Delta)
{
    int y, m, d;
    DecodeDate(FDate, y, m, d);
    const int day = d;
    // Delta is added in days to the edge of the month, so 1 or -1 lands in the neighbouring month:
    // 31 January plus 1 gives 1 February, and the day is then cut to 28 or 29.
    const TDateTime edge = Delta < 0 ? EncodeDate(y, m, 1) : EncodeDate(y, m, DaysInAMonth(y, m));
    DecodeDate(edge + Delta, y, m, d);
    SetCalendarDate(EncodeDate(y, m, std::min(day, DaysInAMonth(y, m))));
}

void TECCalendar::PrevYear()
{
    // The year case of SetDateElement keeps the day, and 29 February does not exist in the year
    // before or after a leap year, so the day moves to 28 first.
    if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
    SetYear(Year() - 1);
}

void TECCalendar::NextYear()
{
    if (IsLeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
    SetYear(Year() + 1);
}

// Inverse of the day formula in GetCellText: with FMonthOffset -1, day 10 is 11 days on, hence
// column 4 and row 2, and -1 + 4 + 7 is 10 again.
void TECCalendar::DayCell(int ADay, int& ACol, int& ARow) const
{
    ACol = ((ADay - FMonthOffset) % 7 + 7) % 7;
    ARow = (ADay - FMonthOffset) / 7 + 1;
}

void TECCalendar::LayoutMonth(bool DayOnly)
{
    // SelectCell lets the focus move in a read-only calendar only while this is set.
    FUpdating = true;
    TryFinally(
        [&] {
            int y, m, d;
            DecodeDate(FDate, y, m, d);
            // a is the one-based column of day 1, with 0 standing for the last column. If
            // FStartOfWeek is 0, a month opening on DayOfWeek 4 gives a = 4, offset -2 and column
            // 3; DayOfWeek 7 gives a = 0, offset -5 and column 6.
            const int a = (DayOfWeek(EncodeDate(y, m, 1)) - static_cast<int>(FStartOfWeek) + 7) % 7;
            FMonthOffset = a == 0 ? -5 : 2 - a;
            int c, r;
            DayCell(d, c, r);
            FocusCell(c, r);
            if (DayOnly)
                viewport()->repaint();
            else
                InvalidateGrid();
        },
        [&] { FUpdating = false; });
}

std::string TECCalendar::GetCellText(int ACol, int ARow) const
{
    if (ARow == 0) return FormatSettings().ShortDayNames[(ACol + static_cast<int>(FStartOfWeek)) % 7];
    const int d = FMonthOffset + ACol + (ARow - 1) * 7;
    // Cells before the first and after the last day are blank, which also makes SelectCell refuse
    // them.
    if (d < 1 || d > DaysInAMonth(Year(), Month())) return "";
    return std::to_string(d);
}

bool TECCalendar::SelectCell(int ACol, int ARow)
{
    if ((!FUpdating && FReadOnly) || GetCellText(ACol, ARow).empty()) return false;
    return TCustomGrid::SelectCell(ACol, ARow);
}

void TECCalendar::Click()
{
    // Relies on the current cell lying below the row of names, since any text found is read as a
    // number.
    const std::string text = GetCellText(Col(), Row());
    if (!text.empty()) SetDay(std::stoi(text));
}

void TECCalendar::SizeChanged()
{
    const int lw = GridLineWidth();
    const TSize client = ClientSize();
    // Seven columns have six lines between them. A client width of 185 gives 25 with one-pixel
    // vertical lines, (185 - 6) / 7, and 26 without; the remainder is not shared out.
    SetDefaultColWidth((client.cx - (Options() & goVertLine ? 6 * lw : 0)) / 7);
    SetDefaultRowHeight((client.cy - 6 * lw) / 7);
}

bool TECCalendar::IsWeekendColumn(int ACol) const
{
    return FWeekends.test(static_cast<size_t>((ACol + static_cast<int>(FStartOfWeek)) % 7));
}

void TECCalendar::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    TCanvas& canvas = *Canvas();
    if (IsWeekendColumn(ACol) && !(AState & gdSelected)) canvas.SetFontColor(FWeekendColor);
    const std::string text = GetCellText(ACol, ARow);
    const TSize size = canvas.TextExtent(text);
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(ARect.Left + (ARect.Width() - size.cx) / 2, ARect.Top + (ARect.Height() - size.cy) / 2, text);
}

// Key is set to 0 once a step by a day has used it up; other keys, Enter and Escape included, go
// on to the grid.
void TECCalendar::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (NoShiftKeys(Shift)) {
        const bool keypad = Shift & Qt::KeypadModifier;
        switch (Key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (OnResultClick) OnResultClick(this, Key == Qt::Key_Escape ? mrCancel : mrOk);
            break;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            if (Key == Qt::Key_Minus && !keypad) break;
            // SetDay refuses 0, so leaving day 1 goes through the full date, which also switches
            // the month.
            if (Day() == 1)
                SetCalendarDate(FDate - 1);
            else
                SetDay(Day() - 1);
            Key = 0;
            return;
        case Qt::Key_Right:
        case Qt::Key_Plus:
            if (Key == Qt::Key_Plus && !keypad) break;
            if (Day() == DaysInAMonth(Year(), Month()))
                SetCalendarDate(FDate + 1);
            else
                SetDay(Day() + 1);
            Key = 0;
            return;
        default: break;
        }
    }
    TCustomGrid::KeyDown(Key, Shift);
}

void TECCalendar::KeyPress(QChar& Key)
{
    if (Key == QLatin1Char('T') || Key == QLatin1Char('t')) {
        SetCalendarDate(Date());
        Key = QChar();
        return;
    }
    TCustomGrid::KeyPress(Key);
}

// ---- TECLocCalendar ----

TECLocCalendar::TECLocCalendar(QWidget* AParent) : TECCalendar(AParent)
{
    MakeUnfocusable(this);
    MakeUnfocusable(viewport());
    SetBorderless(true);
    SetCalendarDate(Date());
    SetUseCurrentDate(false);
    SetFixedColor(Color());
    // Replaces the whole option set, so goVertLine is off and SizeChanged shares out the full
    // width.
    SetOptions(goFixedHorzLine);
}

void TECLocCalendar::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    TECCalendar::DrawCell(ACol, ARow, ARect, AState);
    if (ARow == 0) return;
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    // Today is framed only while its month is on show, as DayCell works with the offset of the
    // displayed month.
    if (y != Year() || m != Month()) return;
    int c, r;
    DayCell(d, c, r);
    if (c != ACol || r != ARow) return;
    TCanvas& canvas = *Canvas();
    canvas.SetPen({clBtnShadow});
    canvas.MoveTo(ARect.Left, ARect.Bottom - 1);
    canvas.LineTo(ARect.Left, ARect.Top);
    canvas.LineTo(ARect.Right - 1, ARect.Top);
    canvas.SetPen({clBtnHighlight});
    canvas.LineTo(ARect.Right - 1, ARect.Bottom - 1);
    canvas.LineTo(ARect.Left, ARect.Bottom - 1);
}

// ---- TECPopupCalendar ----

TECPopupCalendar::TECPopupCalendar(QWidget* AOwner) : TEcPopupWindow(AOwner)
{
    resize(kPopupWidth, kPopupHeight);
    FOuter = new QFrame(this);
    FOuter->setFrameStyle(QFrame::Panel | QFrame::Raised);
    MakeUnfocusable(FOuter);
    SetClientControl(FOuter);
    const int titleWidth = kPopupWidth - 4;
    FTitle = new QWidget(FOuter);
    FTitle->setGeometry(1, 1, titleWidth, 18);
    FCalendar = new TECLocCalendar(FOuter);
    FCalendar->setGeometry(1, 19, FOuter->width() - 2, FOuter->height() - 20);
    // With titleWidth 183 the buttons sit at -1, 12, 157 and 170. Each is 14 wide at steps of 13,
    // so neighbours share a border pixel, and the label fits between the pairs, 125 wide from 29.
    const int lefts[4] = {-1, 12, titleWidth - 26, titleWidth - 13};
    for (int i = 0; i < 4; ++i) {
        FButtons[i] = new TECTimerSpeedButton(FTitle);
        FButtons[i]->setGeometry(lefts[i], -1, 14, 14);
        FButtons[i]->SetGlyph(PopupPicture(kNavPictures[i]));
        FButtons[i]->setToolTip(kNavHints[i]);
    }
    FButtons[0]->OnClick = [this](TObject*) { FCalendar->PrevYear(); };
    FButtons[1]->OnClick = [this](TObject*) { FCalendar->PrevMonth(); };
    FButtons[2]->OnClick = [this](TObject*) { FCalendar->NextMonth(); };
    FButtons[3]->OnClick = [this](TObject*) { FCalendar->NextYear(); };
    FTitleLabel = new QLabel(FTitle);
    FTitleLabel->setGeometry(29, 1, titleWidth - 58, 14);
    FTitleLabel->setAlignment(Qt::AlignCenter);
    FTitleLabel->installEventFilter(this);
    TFont font;
    font.SetSize(8);
    font.Color = clWindowText;
    FCalendar->SetFont(font);
    FCalendar->OnChange = [this](TObject*) { UpdateTitle(); };
    FCalendar->OnMouseUp = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
        if (Button != Qt::LeftButton || !NoShiftKeys(Shift)) return;
        int c, r;
        FCalendar->MouseToCell(X, Y, c, r);
        // Day names and blank cells have no date to give, so releasing the mouse there leaves the
        // popup open.
        if (r >= 1 && r <= 6 && c >= 0 && !FCalendar->GetCellText(c, r).empty()) CloseUp(true);
    };
    FCalendar->OnDblClick = [this](TObject*) {
        if (FCalendar->OnResultClick) FCalendar->OnResultClick(this, mrOk);
    };
    UpdateTitle();
}

bool TECPopupCalendar::eventFilter(QObject* Watched, QEvent* Event)
{
    // A double-click on the title goes back to today.
    if (Watched == FTitleLabel && Event->type() == QEvent::MouseButtonDblClick) {
        FCalendar->SetCalendarDate(Date());
        return true;
    }
    return TEcPopupWindow::eventFilter(Watched, Event);
}

std::string TECPopupCalendar::TitleText() const { return FromQString(FTitleLabel->text()); }

void TECPopupCalendar::UpdateTitle()
{
    FTitleLabel->setText(ToQString(FormatDateTime("mmmm, yyyy", FCalendar->CalendarDate())));
}

TVariant TECPopupCalendar::GetValue() { return TVariant::Date(FCalendar->CalendarDate()); }

void TECPopupCalendar::SetValue(const TVariant& V)
{
    TDateTime value = Date();
    if (!V.IsEmptyText()) {
        try {
            value = V.AsDate();
        } catch (const Exception&) {
            value = Date();
        }
    }
    FCalendar->SetCalendarDate(value);
    // SetCalendarDate raises no OnChange for an equal date, so the title is refreshed here in
    // either case.
    UpdateTitle();
}

void TECPopupCalendar::CloseUp(bool Accept)
{
    if (FCalendar->OnResultClick) FCalendar->OnResultClick(this, Accept ? mrOk : mrCancel);
}

// Page keys step a month, or a year with Ctrl, and are used up here; the rest goes to the
// calendar.
void TECPopupCalendar::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    const bool ctrl = Shift & Qt::ControlModifier;
    if (Key == Qt::Key_PageUp) {
        ctrl ? FCalendar->PrevYear() : FCalendar->PrevMonth();
        Key = 0;
    } else if (Key == Qt::Key_PageDown) {
        ctrl ? FCalendar->NextYear() : FCalendar->NextMonth();
        Key = 0;
    } else {
        FCalendar->KeyDown(Key, Shift);
    }
}

void TECPopupCalendar::KeyPress(QChar& Key) { FCalendar->KeyPress(Key); }

// ---- TECOverCalendar ----

TECOverCalendar::TECOverCalendar(QWidget* AOwner) : TECOverKind(AOwner, "CALENDARIMAGE")
{
    for (char c = '0'; c <= '9'; ++c) FValidChars.set(static_cast<unsigned char>(c));
}

void TECOverCalendar::SetOnResult(TECResultEvent Value)
{
    TECOverKind::SetOnResult(std::move(Value));
    if (Popup()) Popup()->Calendar()->OnResultClick = FOnResult;
}

std::string TECOverCalendar::GetText()
{
    return Popup() ? FormatDateTime(FormatSettings().ShortDateFormat, Popup()->Calendar()->CalendarDate()) : "";
}

// Without a popup the text is dropped. Unlike in SetValue, text that is no date does not fall back
// on today.
void TECOverCalendar::SetText(const std::string& S)
{
    if (!Popup()) return;
    try {
        Popup()->Calendar()->SetCalendarDate(StrToDate(S));
    } catch (const EConvertError&) {
        // Not a date: the calendar keeps its date.
    }
}

TEcPopupWindow* TECOverCalendar::CreatePopup() { return new TECPopupCalendar(Host()); }

// Leaves OnChange alone, since the popup needs it to keep the title in step with the date.
void TECOverCalendar::BindPopup()
{
    TECLocCalendar* calendar = Popup()->Calendar();
    calendar->SetColor(clBtnFace);
    calendar->SetFixedColor(clBtnFace);
    calendar->OnResultClick = FOnResult;
}
