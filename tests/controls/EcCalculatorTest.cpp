/*
 * Checks the calculator at two levels: the panel as a key-driven engine, and the popup whose
 * buttons flash before they click. Engine tests feed characters straight to CalcKey and look at
 * the display text and state. The popup test types into the widget and advances a clock, because a
 * key with a button takes effect only when its flash ends or when the host reads the value.
 * Errors, beeps and result notifications are counted on the way.
 */
#include "controls/EcCalculator.h"
#include "platform/FormatSettings.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace TestInput;

namespace EcCalculatorTestCases {

namespace {

class Calculator : public ::testing::Test {
protected:
    Calculator()
    {
        SetMessageBeepHandler([this] { ++FBeeps; });
    }
    ~Calculator() override
    {
        SetMessageBeepHandler(nullptr);
        FormatSettings() = FSaved;
    }

    // Each character is one key; "\b" back-space, "\r" Enter, "_" change sign.
    static void Keys(TECCalculatorPanel& panel, const std::string& keys)
    {
        // Bypasses the buttons, so no flash or clock is involved and each key acts at once.
        for (char c : keys) panel.CalcKey(QChar(static_cast<char16_t>(c)));
    }

    int FBeeps = 0;
    TFormatSettings FSaved = FormatSettings();
};

TEST_F(Calculator, ImmediateExecution)
{
    // Operators run from left to right without precedence: 2+3*4= is (2+3)*4 = 20. After plus,
    // percent is taken of the first operand, so 200+10% is 200+20 = 220, while 50*10% is 50*0.1 =
    // 5.
    const struct {
        const char* Keys;
        const char* Display;
        // csValid means a number is being typed, csFirst that the next digit starts a new one:
        // after 2+3+ the display shows 5, and a 1 then replaces it. In csError digits and
        // operators are ignored until C.
        TCalcState State;
    } cases[] = {
        {"2+3*", "5", csFirst},     {"2+3*4=", "20", csFirst},    {"2+3+", "5", csFirst},
        {"2+3+1=", "6", csFirst},   {"200+10%", "220", csFirst},  {"50*10%", "5", csFirst},
        {"12+3\r", "15", csFirst},  {"05", "5", csValid},         {"12\b", "1", csValid},
        {"12\b\b", "0", csValid},   {"5_\b", "0", csValid},       {"9Q", "3", csFirst},
        {"4R", "0.25", csFirst},    {"4_Q", "Error", csError},    {"0R", "Error", csError},
        {"7/0=", "Error", csError}, {"7/0=5+", "Error", csError}, {"7/0=5C", "0", csFirst},
        {"1.5.", "1.5", csValid},   {".5", "0.5", csValid},       {"3_", "-3", csValid},
        {"1e", "1", csValid},       {"8-10=", "-2", csFirst},     {"1/3=", "0.333333333333333", csFirst},
    };
    for (const auto& c : cases) {
        // A new panel for each row, so that no pending operator or error carries over.
        TECCalculatorPanel panel(nullptr);
        Keys(panel, c.Keys);
        EXPECT_EQ(panel.DisplayText(), c.Display) << c.Keys;
        EXPECT_EQ(panel.State(), c.State) << c.Keys;
    }
}

TEST_F(Calculator, NotificationsResultsAndErrors)
{
    TECCalculatorPanel panel(nullptr);
    std::vector<TModalResult> results;
    int changes = 0, errors = 0;
    panel.OnResultClick = [&](TObject*, TModalResult r) { results.push_back(r); };
    panel.OnChange = [&](TObject*) { ++changes; };
    panel.OnError = [&](TObject*) { ++errors; };
    Keys(panel, "12");
    EXPECT_EQ(changes, 2);
    // Dividing by zero with the percent key raises one error and one beep, but as a result key it
    // still reports mrOk. The numeric display reads 0 in the meantime.
    Keys(panel, "/0%");
    EXPECT_EQ(panel.DisplayText(), "Error");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(FBeeps, 1);
    EXPECT_EQ(results, std::vector<TModalResult>{mrOk}); // the result key still reports
    EXPECT_EQ(panel.GetDisplay(), 0);
    Keys(panel, "=");
    EXPECT_EQ(results.size(), 1u); // ignored in the error state
    // Loading a value ends the error state and leaves = as the pending operator, so the 3 typed
    // next replaces 12.5.
    panel.LoadValue(12.5);
    EXPECT_EQ(panel.PendingOperator(), QLatin1Char('='));
    Keys(panel, "3");
    EXPECT_EQ(panel.DisplayText(), "3");
}

TEST_F(Calculator, PrecisionLimitsTypedDigits)
{
    TECCalculatorPanel panel(nullptr);
    // The 16th digit is refused with a beep; the 15 before it stay.
    Keys(panel, "1234567890123456");
    EXPECT_EQ(panel.DisplayText(), "123456789012345");
    EXPECT_EQ(FBeeps, 1);
    TECCalculatorPanel negative(nullptr);
    Keys(negative, "5_12345678901234567");
    EXPECT_EQ(negative.DisplayText(), "-512345678901234"); // the minus adds one character
    TECCalculatorPanel fraction(nullptr);
    Keys(fraction, "1.23456789012345");
    EXPECT_EQ(fraction.DisplayText(), "1.2345678901234"); // the separator counts
    // Set before the panel is built. The second comma and the point then leave 1,5 unchanged, and
    // both characters find the same button.
    FormatSettings().DecimalSeparator = ',';
    TECCalculatorPanel comma(nullptr);
    Keys(comma, "1,,5.");
    EXPECT_EQ(comma.DisplayText(), "1,5");
    EXPECT_EQ(comma.FindButton(QLatin1Char('.')), comma.FindButton(QLatin1Char(',')));
}

TEST_F(Calculator, KeysFlashOnATimerThenClick)
{
    // Declared before the widgets, so it is destroyed after them.
    TTestClock clock;
    QWidget host;
    TECOverCalculator strategy(&host);
    auto* popup = static_cast<TECPopupCalculator*>(strategy.GetPopup(nullptr));
    EXPECT_EQ(popup->size(), QSize(104, 127));
    TECLocCalculator* panel = popup->Panel();
    TECCalcButton* seven = panel->FindButton(QLatin1Char('7'));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->geometry(), QRect(6, 6, 21, 21));
    // Enter and = share one button, while Q has none; that is why the q typed further down acts
    // without a flash.
    EXPECT_EQ(panel->FindButton(QChar(13)), panel->FindButton(QLatin1Char('=')));
    EXPECT_EQ(panel->FindButton(QLatin1Char('='))->width(), 44);
    EXPECT_EQ(panel->FindButton(QLatin1Char('Q')), nullptr);
    Type(popup, "7");
    EXPECT_TRUE(seven->Down());
    popup->show();
    Render(popup).save(QString::fromStdString(TestPicturePath("calculator-popup.png")));
    // The button is down, but the digit is not entered until the flash runs out.
    EXPECT_EQ(panel->DisplayText(), "0");
    clock.Advance(20);
    EXPECT_FALSE(seven->Down());
    EXPECT_EQ(panel->DisplayText(), "7");
    Type(popup, "q"); // no key on the pad: straight to the engine
    EXPECT_EQ(panel->DisplayText(), "2.64575131106459");
    EXPECT_TRUE(strategy.IsValidKey(QChar(13)));
    EXPECT_TRUE(strategy.IsValidKey(QLatin1Char('C')));
    // C is accepted as a command key, yet it is not a character of the value's text.
    EXPECT_FALSE(strategy.IsValidChar(QLatin1Char('C')));
    // The host reads the value before a flashing key has clicked: the key counts.
    Type(popup, "5");
    EXPECT_EQ(strategy.GetText(), "5");
    EXPECT_FALSE(panel->FindButton(QLatin1Char('5'))->Down());
    Type(popup, "1");
    EXPECT_EQ(popup->GetValue().AsDouble(), 51);
    // A result key still flashing while the host reads computes its result;
    // the host is already closing, so nobody is asked to close again.
    int results = 0;
    panel->OnResultClick = [&](TObject*, TModalResult) { ++results; };
    // Three keys with no clock step between them, and none is lost: 51+4= gives 55 when the host
    // reads.
    Type(popup, "+4=");
    EXPECT_EQ(strategy.GetText(), "55");
    EXPECT_EQ(results, 0);
    Type(popup, "=");
    clock.Advance(20);
    EXPECT_EQ(results, 1); // left to its flash, the key reports as ever
    // Text that is not a number loads as 0.
    popup->SetValue(TVariant("x"));
    EXPECT_EQ(panel->DisplayText(), "0");
    popup->SetValue(TVariant(2.5));
    EXPECT_EQ(strategy.GetText(), "2.5");
    EXPECT_EQ(popup->GetValue().AsDouble(), 2.5);
}

} // namespace

} // namespace EcCalculatorTestCases
