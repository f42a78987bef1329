/*
 * Lets a time be picked with hour, minute and optional second arrows, as a popup with a variant
 * value or behind an editor that trades text with it. FTime in the panel is the one stored time:
 * SetTime loads it and moves the arrows, while ArrowClick rebuilds it from the arrows and raises
 * OnChange. TECOverTime reaches the panel only while a popup exists, so BindPopup must hand over
 * its handlers once one has been created.
 */
#include "controls/ECTime.h"

#include "platform/FormatSettings.h"

// ---- TECTimePanel ----

TECTimePanel::TECTimePanel(TECPopupTime* AOwner, bool ShowSeconds) : QFrame(AOwner)
{
    MakeUnfocusable(this);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto arrows = [this](int max) {
        auto* control = new TUpDown(this);
        control->setGeometry(4, 4, 17, 20);
        control->Wrap = true;
        control->Min = 0;
        control->Max = max;
        control->OnClick = [this](TObject*, TUpDown::TUDBtnType) { ArrowClick(); };
        return control;
    };
    FHour = arrows(23);
    FMinute = arrows(59);
    if (ShowSeconds) FSecond = arrows(59);
    FOk = new TSpeedButton(this);
    FOk->SetCaption("=");
    FOk->move(7, 0);
    FOk->resize(FOk->width(), 17);
    TFont bold = FOk->Font();
    bold.Style = fsBold;
    FOk->SetFont(bold);
    FOk->OnClick = [this](TObject*) {
        if (OnResultClick) OnResultClick(this, mrOk);
    };
}

void TECTimePanel::SetTime(TDateTime Value)
{
    if (Value == FTime) return;
    FTime = Value;
    int h, n, s, ms;
    DecodeTime(Value, h, n, s, ms);
    FHour->SetPosition(h);
    FMinute->SetPosition(n);
    if (FSecond) FSecond->SetPosition(s);
}

void TECTimePanel::ArrowClick()
{
    // The time is rebuilt from the arrows alone, so a date part or milliseconds loaded by SetTime
    // drop out here; without a seconds arrow the seconds become 0.
    const TDateTime t = EncodeTime(FHour->Position(), FMinute->Position(), FSecond ? FSecond->Position() : 0, 0);
    if (t == FTime) return;
    FTime = t;
    if (OnChange) OnChange(this);
}

void TECTimePanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // A panel 68 wide with three arrows and one 48 wide with two both give 20 pixels an arrow: 60
    // / 3 and 40 / 2.
    const int w = (width() - 8) / (FSecond ? 3 : 2);
    FOk->setGeometry(FOk->x(), height() - 22, width() - 14, FOk->height());
    TUpDown* controls[3] = {FHour, FMinute, FSecond};
    for (int k = 0; k < 3 && controls[k]; ++k) controls[k]->setGeometry(4 + k * w, 4, w, height() - 28);
}

// ---- TECPopupTime ----

TECPopupTime::TECPopupTime(QWidget* AOwner) : TEcPopupWindow(AOwner)
{
    const std::string& format = FormatSettings().LongTimeFormat;
    FShowSeconds = format.find_first_of("sS") != std::string::npos;
    resize(FShowSeconds ? 68 : 48, 54);
    FPanel = new TECTimePanel(this, FShowSeconds);
    SetClientControl(FPanel);
    FPanel->OnChange = [this](TObject*) { RepaintOwner(); };
    FPanel->OnResultClick = [this](TObject*, TModalResult) { CloseUp(true); };
}

TVariant TECPopupTime::GetValue() { return TVariant::Date(FPanel->Time()); }

void TECPopupTime::SetValue(const TVariant& V)
{
    // Empty text and a value that cannot be read as a date both end as 0, which is midnight.
    TDateTime value = 0;
    if (!V.IsEmptyText()) {
        try {
            value = V.AsDate();
        } catch (const Exception&) {
            value = 0;
        }
    }
    FPanel->SetTime(value);
}

// ---- TECOverTime ----

TECOverTime::TECOverTime(QWidget* AOwner) : TECOverKind(AOwner, "TIMEIMAGE")
{
    for (char c = '0'; c <= '9'; ++c) FValidChars.set(static_cast<unsigned char>(c));
}

bool TECOverTime::IsValidChar(QChar Key)
{
    // The separator is read when asked: the locale may change after creation.
    return Key == QLatin1Char(FormatSettings().TimeSeparator) || TECOverKind::IsValidChar(Key);
}

void TECOverTime::SetOnChange(TNotifyEvent Value)
{
    TECOverKind::SetOnChange(std::move(Value));
    // Value has been moved from by now, so the panel is given the stored FOnChange.
    if (Popup()) Popup()->Panel()->OnChange = FOnChange;
}

void TECOverTime::SetOnResult(TECResultEvent Value)
{
    TECOverKind::SetOnResult(std::move(Value));
    if (Popup()) Popup()->Panel()->OnResultClick = FOnResult;
}

std::string TECOverTime::GetText()
{
    return Popup() ? FormatDateTime(FormatSettings().LongTimeFormat, Popup()->Panel()->Time()) : "";
}

void TECOverTime::SetText(const std::string& S)
{
    if (Popup()) Popup()->SetValue(TVariant(S));
}

TEcPopupWindow* TECOverTime::CreatePopup() { return new TECPopupTime(Host()); }

// Needs a popup in place, since Popup() is used unchecked. Handlers set before the popup existed
// take effect here and replace those of the TECPopupTime constructor.
void TECOverTime::BindPopup()
{
    Popup()->Panel()->OnChange = FOnChange;
    Popup()->Panel()->OnResultClick = FOnResult;
}
