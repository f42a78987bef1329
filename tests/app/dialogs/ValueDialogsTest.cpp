/*
 * Tests two small dialogs, one for an offset and one for a measure number. An offset goes in as
 * layout units, is shown as text in the chosen unit and is parsed back to layout units, so the
 * unit is set before the value or the typed text. The measure number dialog is checked for its
 * upper limit, its captions and the settings it hands on to the next one.
 */
#include "DialogFixture.h"
#include "WindowLanguage.h"

#include "controls/SpeedButton.h"
#include "dialogs/ValueDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace DialogTest;

namespace ValueDialogsTestCases {

namespace {

class ValueDialogs : public TDialogFixture {};

// The offset and measure number dialogs open in the loaded language and follow
// a change of it; the count caption comes in the loaded language too.
TEST_F(ValueDialogs, TheirTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFOffsetValue offset;
    TFMeasureNumber number;
    // Checked before ExpectTexts runs, so these texts come from construction and not from a later
    // change of language.
    EXPECT_EQ(offset.LStart->text().toStdString(), "Abstand");
    EXPECT_EQ(number.CBActivePartOnly->text().toStdString(), "Nur in der aktiven Stimme");
    WindowLanguage::ExpectTexts(engine, offset, *offset.FLanguage,
                                {{"DEU", {{"Caption", "Eigenschaften"}, {"BBCancel.Caption", "Abbrechen"}}},
                                 {"UKR", {{"LStart.Caption", "\u0417\u043c\u0456\u0449\u0435\u043d\u043d\u044f"}}},
                                 {"ENU", {{"LStart.Caption", "Offset"}, {"BBOk.Caption", "&Ok"}}}});
    WindowLanguage::ExpectTexts(
        engine, number, *number.FLanguage,
        {{"DEU", {{"LStart.Caption", "Startnummer"}, {"CBBeforeAfter.Caption", "Vor/nach dem aktuellen"}}},
         {"RUS",
          {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430"},
           {"CBActivePartOnly.Caption",
            "\u0422\u043e\u043b\u044c\u043a\u043e \u0432 \u0430\u043a\u0442\u0438\u0432\u043d\u043e\u0439 "
            "\u043f\u0430\u0440\u0442\u0438\u0438"}}},
         {"ENU", {{"LStart.Caption", "Start number"}, {"CBActivePartOnly.Caption", "In active part only"}}}});
    engine.LoadLanguage("FRA");
    number.SetCountCaption();
    EXPECT_EQ(number.LStart->text().toStdString(), "Nombre");
}

TEST_F(ValueDialogs, OffsetsShowInThePagesUnitAndComeBackInLayoutUnits)
{
    // There are 768 layout units to the inch and 8 to the pixel. 10 units are 10 / 768 = 0.013 in,
    // or 0.33 mm shown as 0.3mm, or 1.25 pixels shown as 1p.
    struct {
        int Unit;
        int16_t Value;
        const char* Shown;
    } shown[] = {{0, 10, "0.3mm"}, {1, 10, "0.013in"}, {2, 10, "1p"}, {0, -8, "-0.3mm"}, {2, 0, "0p"}};
    for (const auto& c : shown) {
        TFOffsetValue d;
        d.SetUnit(c.Unit);
        d.SetValue(c.Value);
        EXPECT_EQ(d.EStart->text().toStdString(), c.Shown) << c.Unit << " " << c.Value;
    }
    // A number without a suffix is in the dialog's unit: 12 / 25.4 * 768 = 362.8, rounded to 363.
    // An empty field counts as 0, while text that is no number gives no value. 2000 mm would be
    // 60472 units and -5000 pixels -40000, hence the limits.
    struct {
        int Unit;
        const char* Typed;
        std::optional<int> Value;
    } typed[] = {
        {0, "12", 363},
        {0, "-2mm", -60},
        {1, "1in", 768},
        {2, "25p", 200},
        {2, "", 0},
        {0, "-", std::nullopt},
        {0, ".", std::nullopt},
        {0, "1-2", std::nullopt},
        // Lengths past a 16-bit offset stop at its limits instead of wrapping.
        {0, "2000", 32767},
        {2, "-5000", -32768},
    };
    for (const auto& c : typed) {
        TFOffsetValue d;
        d.SetUnit(c.Unit);
        d.EStart->setText(c.Typed);
        EXPECT_EQ(d.GetValue(), c.Value) << c.Unit << " " << c.Typed;
    }
    // The up-down steps by one unit and follows what is typed.
    TFOffsetValue d;
    d.SetUnit(0);
    // 4.6 is rounded to position 5, and one step up writes 6 back with the unit's decimal and
    // suffix.
    d.EStart->setText("4.6");
    EXPECT_EQ(d.UDStart->Position(), 5);
    d.UDStart->Click(TUpDown::btNext);
    EXPECT_EQ(d.EStart->text(), "6.0mm");
}

// Under a comma locale an offset shows a comma and takes a typed comma or
// point; pixels take no fraction.
TEST_F(ValueDialogs, OffsetsFollowTheLocalesSeparator)
{
    TDefaultLocale german(QLocale(QLocale::German));
    TFOffsetValue d;
    d.SetUnit(0);
    d.SetValue(-8);
    EXPECT_EQ(d.EStart->text(), "-0,3mm");
    struct {
        int Unit;
        QString Typed;
        int Value;
    } typed[] = {{0, "-2,5", -76}, {0, "2.5", 76}, {1, "0,5", 384}, {2, "3,5", 280}};
    for (const auto& c : typed) {
        TFOffsetValue e;
        e.SetUnit(c.Unit);
        e.EStart->clear();
        // Keys go through the field's input check, which setText would bypass. In pixels the comma
        // is refused and the digits stay, so 3,5 becomes 35, and 35 * 8 = 280.
        TypeKeys(e.EStart, c.Typed);
        EXPECT_EQ(e.GetValue(), c.Value) << c.Unit << " " << c.Typed.toStdString();
    }
}

TEST_F(ValueDialogs, TheMeasureNumberDialogKeepsItsPlaceAndChecks)
{
    {
        // The first dialog has a block of its own: its place and boxes are stored on closing, and
        // the second, made once it is gone, must read them back. The count caption is not kept.
        TFMeasureNumber d;
        EXPECT_EQ(d.UDStart->value(), 1);
        d.SetCountCaption();
        EXPECT_EQ(d.LStart->text(), "Count");
        d.move(40, 30);
        d.CBActivePartOnly->setChecked(true);
        d.CBBeforeAfter->setChecked(true);
        d.UDStart->setValue(20000);
        EXPECT_EQ(d.UDStart->value(), 10000);
        d.reject(); // kept when the dialog closes, Cancel too
    }
    EXPECT_TRUE(Ini().ReadBool("BarNumberForm", "ActivePartOnly", false));
    TFMeasureNumber d;
    EXPECT_EQ(d.pos(), QPoint(40, 30));
    EXPECT_TRUE(d.CBActivePartOnly->isChecked());
    EXPECT_TRUE(d.CBBeforeAfter->isChecked());
    EXPECT_EQ(d.LStart->text(), "Start number");
}

} // namespace

} // namespace ValueDialogsTestCases
