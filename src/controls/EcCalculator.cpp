/*
 * Runs a keypad calculator and offers it as a popup for entering numbers. Typed characters go
 * through KeyPress, which flashes the matching button and clicks it when the timer fires; clicks
 * and characters without a button both end in CalcKey, which carries out the key. The display text
 * is also the working number: GetDisplay parses it back, and FStatus tells whether the next digit
 * starts a new entry, extends the current one or is blocked by an error. Code that reads the value
 * from outside must end a running flash first, or the last key typed is missing.
 */
#include "controls/EcCalculator.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/qt/QtStrings.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>

namespace {

// The characters of the keys, by Tag; back-space and clear close the list.
const QString& KeyList()
{
    // The place in this string is the key's Tag and its kind less one, so the order here, kKeypad
    // and the kind tests in TECCalcButton must change together: kind 20 has Tag 19, which is '='.
    static const QString list = QStringLiteral("0123456789_./*-+Q%R=") + QChar(8) + QLatin1Char('C');
    return list;
}

struct TKeyPlace {
    int Kind, X, Y;
};

// The keypad by rows; "=" is two keys wide.
constexpr TKeyPlace kKeypad[] = {
    {8, 6, 6},    {9, 29, 6},   {10, 52, 6}, {13, 75, 6},  {5, 6, 29},   {6, 29, 29}, {7, 52, 29},
    {14, 75, 29}, {2, 6, 52},   {3, 29, 52}, {4, 52, 52},  {15, 75, 52}, {1, 6, 75},  {12, 29, 75},
    {11, 52, 75}, {16, 75, 75}, {22, 6, 98}, {21, 29, 98}, {20, 52, 98},
};

constexpr int kFlashMs = 20;

TFont CalculatorFont()
{
    TFont font;
    font.SetSize(8);
    font.Style = fsBold;
    font.Color = clWindowText;
    return font;
}

} // namespace

// ---- TECCalcButton ----

TECCalcButton::TECCalcButton(QWidget* AParent, int AKind) : TSpeedButton(AParent), FKind(AKind)
{
    Tag = AKind >= 1 && AKind <= 22 ? AKind - 1 : -1;
    if (AKind <= 10)
        SetCaption(std::to_string(AKind - 1));
    else if (AKind == 12)
        SetCaption(std::string(1, FormatSettings().DecimalSeparator));
    else if (AKind == 21)
        SetCaption("<-");
    else
        SetCaption(FromQString(QString(KeyChar() == QLatin1Char('_') ? QLatin1Char('-') : KeyChar())));
    TFont font = CalculatorFont();
    font.Color = AKind >= 13 && AKind <= 20 ? clPurple : AKind == 21 || AKind == 22 ? clMaroon : clBtnText;
    SetFont(font);
}

QChar TECCalcButton::KeyChar() const
{
    // The list holds '.', but the key types the current decimal separator, looked up on each call.
    if (FKind == 12) return QLatin1Char(FormatSettings().DecimalSeparator);
    return Tag >= 0 && Tag < KeyList().size() ? KeyList()[Tag] : QChar();
}

// ---- TECCalculatorPanel ----

TECCalculatorPanel::TECCalculatorPanel(QWidget* AParent) : QFrame(AParent), FFlashTimer(new TTimer(this))
{
    setFrameStyle(QFrame::NoFrame);
    resize(98, 124);
    for (const TKeyPlace& place : kKeypad) {
        auto* key = new TECCalcButton(this, place.Kind);
        key->setGeometry(place.X, place.Y, place.Kind == 20 ? 44 : 21, 21);
        key->OnClick = [this](TObject* Sender) { BtnClick(Sender); };
    }
    FFlashTimer->SetEnabled(false);
    FFlashTimer->SetInterval(kFlashMs);
    FFlashTimer->SetOnTimer([this](TObject*) { FinishFlash(); });
}

void TECCalculatorPanel::TextChanged()
{
    if (DisplayControl) DisplayControl(FText);
}

// Equal text returns early without any event. With Notify false DisplayControl still gets the text
// through TextChanged, but OnChange stays silent.
void TECCalculatorPanel::SetText(const std::string& S, bool Notify)
{
    if (S == FText) return;
    FText = S;
    TextChanged();
    if (Notify && OnChange) OnChange(this);
}

void TECCalculatorPanel::SetDisplay(double X)
{
    // A number shown through here counts as an entry; callers that want the next digit to replace
    // it set csFirst again afterwards, as Clear and LoadValue do.
    FStatus = csValid;
    const std::string s = FloatToStrGeneral(X, std::max(2, Precision));
    if (s != FText) {
        SetText(s, true);
        if (OnDisplayChange) OnDisplayChange(this);
    }
}

double TECCalculatorPanel::GetDisplay() const
{
    if (FStatus == csError || FText.empty()) return 0;
    double value = 0;
    // A display that no longer reads as a number (an overflow) counts as 0.
    return TryStrToFloat(FText, value) ? value : 0;
}

// Starts a new entry: after a result or a loaded value the first digit, separator or back-space
// replaces the display with "0" before it acts.
void TECCalculatorPanel::CheckFirst()
{
    if (FStatus != csFirst) return;
    FStatus = csValid;
    SetText("0", true);
}

void TECCalculatorPanel::Error()
{
    FStatus = csError;
    SetText("Error", false);
    if (BeepOnError) MessageBeep();
    if (OnError) OnError(this);
}

void TECCalculatorPanel::Clear()
{
    FStatus = csFirst;
    SetDisplay(0);
    FStatus = csFirst;
    FOperator = QLatin1Char('=');
}

void TECCalculatorPanel::LoadValue(double X)
{
    SetDisplay(X);
    FStatus = csFirst;
    FOperator = QLatin1Char('=');
}

void TECCalculatorPanel::Copy() { QGuiApplication::clipboard()->setText(ToQString(FText)); }

void TECCalculatorPanel::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    std::string s = FromQString(text);
    const std::string& currency = FormatSettings().CurrencyString;
    // An empty currency string would be found again and again while erasing it changes nothing, so
    // without the test this loop would not end.
    for (size_t at; !currency.empty() && (at = s.find(currency)) != std::string::npos;) s.erase(at, currency.size());
    double value = 0;
    if (TryStrToFloat(Trim(s), value))
        SetDisplay(value);
    else
        SetText("0", true);
}

void TECCalculatorPanel::CalcKey(QChar Key)
{
    Key = Key.toUpper();
    if (FStatus == csError && Key != QLatin1Char('C')) Key = QChar();
    if (OnCalcKey) OnCalcKey(this, Key);
    const char sep = FormatSettings().DecimalSeparator;
    if (Key == QLatin1Char(',') || Key == QLatin1Char('.') || Key == QLatin1Char(sep)) {
        CheckFirst();
        if (FText.find(sep) == std::string::npos) SetText(FText + sep, true);
        return;
    }
    const char16_t k = Key.unicode();
    if (k >= '0' && k <= '9') {
        CheckFirst();
        // The lone zero is dropped so that typing 5 gives "5" and not "05"; no OnChange is raised
        // for the empty text in between.
        if (FText == "0") SetText("", false);
        if (FText.find('E') != std::string::npos) return;
        // With Precision 15 the text may grow to 15 characters, or 16 with a minus sign; the
        // decimal separator counts as one of them.
        const size_t limit =
            static_cast<size_t>(std::max(2, Precision)) + (FText.find('-') != std::string::npos ? 1 : 0);
        if (FText.size() < limit)
            SetText(FText + static_cast<char>(k), true);
        else if (BeepOnError)
            MessageBeep();
        return;
    }
    switch (k) {
    case 8:
        CheckFirst();
        // "7" and "-7" both become "0", so neither an empty text nor a bare minus is left.
        if (FText.size() == 1 || (FText.size() == 2 && FText[0] == '-'))
            SetText("0", true);
        else
            SetText(FText.substr(0, FText.size() - 1), true);
        break;
    case '_': SetDisplay(-GetDisplay()); break;
    case 'Q':
    case 'R': {
        if (FStatus == csError) break;
        FStatus = csFirst;
        const double x = GetDisplay();
        if (k == 'Q' ? x < 0 : x == 0) {
            Error();
            break;
        }
        SetDisplay(k == 'Q' ? std::sqrt(x) : 1 / x);
        // SetDisplay marked the result as an entry; this makes the next digit replace it.
        FStatus = csFirst;
        break;
    }
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '%':
    case 13: {
        // Only a fresh entry applies the pending operator, so pressing '+' and then '*' just swaps
        // it. For 2 + 3 * 4 = the '*' shows 5 and the '=' shows 20.
        if (FStatus == csValid) {
            FStatus = csFirst;
            double r = GetDisplay();
            const char16_t op = FOperator.unicode();
            // A percentage is of the stored operand for '+' and '-', and a plain hundredth for '*'
            // and '/': 200 + 10 % turns r into 20 and shows 220, while 200 * 10 % turns it into
            // 0.1 and shows 20.
            if (k == '%') {
                if (op == '*' || op == '/')
                    r /= 100;
                else if (op == '+' || op == '-')
                    r = FOperand * r / 100;
            }
            switch (op) {
            case '+': SetDisplay(FOperand + r); break;
            case '-': SetDisplay(FOperand - r); break;
            case '*': SetDisplay(FOperand * r); break;
            case '/':
                if (r == 0)
                    Error();
                else
                    SetDisplay(FOperand / r);
                break;
            default: break;
            }
            if (FStatus != csError) FStatus = csFirst;
        }
        FOperator = Key;
        // The operand is read back from the display, so the next step works with the number as
        // shown, rounded to Precision digits.
        FOperand = GetDisplay();
        if ((k == '=' || k == '%' || k == 13) && OnResultClick) OnResultClick(this, mrOk);
        break;
    }
    case 27:
    case 'C': Clear(); break;
    case 3: Copy(); break;
    case 22: Paste(); break;
    default: break;
    }
}

void TECCalculatorPanel::BtnClick(TObject* Sender)
{
    if (auto* key = dynamic_cast<TECCalcButton*>(Sender)) CalcKey(key->KeyChar());
}

// Finds the button by the key list, where any decimal separator counts as '.', Enter as '=' and
// Escape as 'C'. Q, R and % are in the list but have no button in kKeypad, so they give null, and
// KeyPress then hands them to CalcKey directly.
TECCalcButton* TECCalculatorPanel::FindButton(QChar Key) const
{
    const char sep = FormatSettings().DecimalSeparator;
    if (Key == QLatin1Char(',') || Key == QLatin1Char('.') || Key == QLatin1Char(sep))
        Key = QLatin1Char('.');
    else if (Key == QChar(13))
        Key = QLatin1Char('=');
    else if (Key == QChar(27))
        Key = QLatin1Char('C');
    const qsizetype tag = KeyList().indexOf(Key.toUpper());
    if (tag < 0) return nullptr;
    for (QObject* child : children())
        if (auto* key = dynamic_cast<TECCalcButton*>(child); key && key->Tag == tag) return key;
    return nullptr;
}

void TECCalculatorPanel::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Escape && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
        OnResultClick)
        OnResultClick(this, mrCancel);
}

void TECCalculatorPanel::KeyPress(QChar Key)
{
    TECCalcButton* key = FindButton(Key);
    if (!key) {
        CalcKey(Key);
        return;
    }
    // The key shows pressed for a moment, then clicks; the window thread keeps running meanwhile.
    FinishFlash();
    FFlashing = key;
    key->SetDown(true);
    key->repaint();
    FFlashTimer->SetEnabled(true);
}

void TECCalculatorPanel::FinishFlash(bool Report)
{
    FFlashTimer->SetEnabled(false);
    QPointer<TECCalcButton> key = FFlashing;
    // Cleared before the click, because a result key can lead to GetValue, which calls FinishFlash
    // again and must find nothing left to click.
    FFlashing = nullptr;
    if (!key) return;
    key->SetDown(false);
    key->repaint();
    if (Report) {
        key->Click();
        return;
    }
    // The handler is set aside during the click, so '=' computes without closing, and TryFinally
    // puts it back even when the click throws.
    TECResultEvent result = std::move(OnResultClick);
    OnResultClick = nullptr;
    TryFinally([&] { key->Click(); }, [&] { OnResultClick = std::move(result); });
}

// ---- TECLocCalculator ----

TECLocCalculator::TECLocCalculator(QWidget* AParent) : TECCalculatorPanel(AParent)
{
    MakeUnfocusable(this);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

// ---- TECPopupCalculator ----

TECPopupCalculator::TECPopupCalculator(QWidget* AOwner) : TEcPopupWindow(AOwner)
{
    resize(104, 127);
    FPanel = new TECLocCalculator(this);
    FPanel->Precision = 15;
    SetClientControl(FPanel);
    FPanel->OnChange = [this](TObject*) { RepaintOwner(); };
}

TVariant TECPopupCalculator::GetValue()
{
    // A key still flashing counts: its click is part of what was typed.
    FPanel->FinishFlash(false);
    if (FPanel->State() == csError) {
        if (FPanel->BeepOnError) MessageBeep();
        return TVariant("0");
    }
    return TVariant(FPanel->GetDisplay());
}

void TECPopupCalculator::SetValue(const TVariant& V)
{
    double value = 0;
    if (V.Type() == varString) {
        if (!TryStrToFloat(V.AsString(), value)) value = 0;
    } else if (!V.AsString().empty()) {
        try {
            value = V.AsDouble();
        } catch (const Exception&) {
            value = 0;
        }
    }
    // A key still flashing belongs to the old value; clicked later it would change the one loaded
    // here.
    FPanel->FinishFlash();
    FPanel->LoadValue(value);
}

void TECPopupCalculator::CloseUp(bool Accept)
{
    if (FPanel->OnResultClick) FPanel->OnResultClick(this, Accept ? mrOk : mrCancel);
}

// ---- TECOverCalculator ----

TECOverCalculator::TECOverCalculator(QWidget* AOwner) : TECOverKind(AOwner, "CALCIMAGE")
{
    for (char c : std::string("+-0123456789Ee")) FValidChars.set(static_cast<unsigned char>(c));
}

bool TECOverCalculator::IsValidChar(QChar Key)
{
    return Key == QLatin1Char(FormatSettings().DecimalSeparator) || TECOverKind::IsValidChar(Key);
}

bool TECOverCalculator::IsValidKey(QChar Key)
{
    if (!Popup()) return TECOverKind::IsValidKey(Key);
    // With the popup open a key that has a button is accepted too, such as '*' or Enter, not only
    // the characters of a number.
    return IsValidChar(Key) || Popup()->Panel()->FindButton(Key);
}

void TECOverCalculator::SetOnChange(TNotifyEvent Value)
{
    TECOverKind::SetOnChange(std::move(Value));
    if (Popup()) Popup()->Panel()->OnChange = FOnChange;
}

void TECOverCalculator::SetOnResult(TECResultEvent Value)
{
    TECOverKind::SetOnResult(std::move(Value));
    if (Popup()) Popup()->Panel()->OnResultClick = FOnResult;
}

std::string TECOverCalculator::GetText()
{
    if (!Popup()) return "";
    Popup()->Panel()->FinishFlash(false);
    return FloatToStr(Popup()->Panel()->GetDisplay());
}

void TECOverCalculator::SetText(const std::string& S)
{
    if (Popup()) Popup()->SetValue(TVariant(S));
}

TEcPopupWindow* TECOverCalculator::CreatePopup() { return new TECPopupCalculator(Host()); }

void TECOverCalculator::BindPopup()
{
    Popup()->Panel()->OnChange = FOnChange;
    Popup()->Panel()->OnResultClick = FOnResult;
}
