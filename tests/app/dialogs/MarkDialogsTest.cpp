/*
 * Covers the small dialogs for score marks: pause counts, rehearsal marks, voltas, tempo, triplet
 * feel, barre, harmonics and grace notes. First come the texts in several languages, then the
 * conversion between controls and stored values, the limits, and what is kept in the settings for
 * the next dialog of the same kind. The last cases run edit commands on a score, where a queued
 * modal answer changes and accepts the dialog while the command waits. The barre and harmonic
 * tests read settings left by an earlier dialog, so that dialog sits in an inner block that ends
 * first.
 */
#include "../ModalAnswers.h"
#include "DialogFixture.h"
#include "score/edit/AttributeFixture.h"
#include "WindowLanguage.h"

#include "dialogs/ItemEditCommands.h"
#include "dialogs/MarkDialogs.h"
#include "palettes/DesignChoosers.h"
#include "platform/SymbolFont.h"
#include "score/model/items/Vorschlag.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <stdexcept>

using namespace DialogTest;

namespace MarkDialogsTestCases {

namespace {

class MarkDialogs : public TDialogFixture {};

// Types Text into the widget key by key.
void Type(QWidget* Widget, const QString& Text)
{
    // The event carries only the text, with key code 0. sendEvent() delivers it at once through
    // the widget's own key handling, so refused characters are dropped as they would be at the
    // keyboard; setEditText() goes round that.
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Widget, &press);
    }
}

// Each of the mark dialogs opens in the loaded language and follows a change of
// it, every entry of its record reaching a control.
TEST_F(MarkDialogs, TheirTextsStandInTheChosenLanguage)
{
    using WindowLanguage::TLanguageCase;
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialogs exist, so the two checks after the declarations see texts set
    // during construction.
    engine.LoadLanguage("DEU");
    TFPauseCount pause;
    TFRehearsalMarkCount rehearsal;
    TFPartComposition volta;
    TFTempoProperties tempo;
    TFBluseProperties feel;
    TFBarreProperties barre;
    TFFlajoletProperties harmonic;
    TFVorschlagProperties grace;
    EXPECT_EQ(grace.windowTitle().toStdString(), "Vorschl\u00e4ge");
    EXPECT_EQ(barre.CBLineStyle->toolTip().toStdString(), "Linienart");
    const struct {
        QDialog* Dialog;
        TECFormLanguage* Client;
        std::vector<TLanguageCase> Cases;
    } windows[] = {
        {&pause,
         pause.FLanguage,
         {{"DEU", {{"LCount.Caption", "Taktanzahl"}}},
          {"RUS", {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430"}}},
          {"ENU", {{"LCount.Caption", "Measure count"}}}}},
        {&rehearsal,
         rehearsal.FLRehearsalMarkCount,
         {{"DEU", {{"LValue.Caption", "Aktuelle Nummer"}}},
          {"UKR", {{"BBCancel.Caption", "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438"}}},
          {"ENU", {{"LValue.Caption", "Current number"}}}}},
        {&volta,
         volta.FLanguage,
         {{"DEU", {{"LNumber.Caption", "Nummer"}}},
          {"RUS",
           {{"Caption", "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 \u0432\u043e\u043b\u044c\u0442\u044b"}}},
          {"ENU", {{"Caption", "Volta properties"}, {"LCount.Caption", "Measure count"}}}}},
        {&tempo,
         tempo.FLanguage,
         {{"DEU", {{"CBNote4.Hint", "Viertelnote"}}},
          {"RUS", {{"CBNote8.Hint", "\u0412\u043e\u0441\u044c\u043c\u0430\u044f"}}},
          {"ENU", {{"CBNote16.Hint", "1/16 Note"}}}}},
        {&feel,
         feel.FLanguage,
         {{"DEU", {{"RB8th.Caption", "Achtel triolisch"}}},
          {"UKR",
           {{"RBNo.Caption", "\u0420\u0456\u0432\u043d\u0435 \u0432\u0438\u043a\u043e\u043d\u0430\u043d\u043d\u044f"}}},
          {"ENU", {{"Caption", "Triplet Feel"}, {"BBOk.Caption", "Ok"}}}}},
        {&barre,
         barre.FLanguage,
         {{"DEU", {{"GBAmount.Caption", " Umfang "}, {"CBBrackets.Caption", "Klammern"}}},
          {"RUS",
           {{"LFret.Caption", "\u041b\u0430\u0434"},
            {"CBLineStyle.Hint", "\u0421\u0442\u0438\u043b\u044c \u043b\u0438\u043d\u0438\u0438"}}},
          {"ENU", {{"GBShow.Caption", " Show "}, {"RBAll.Caption", "All"}}}}},
        {&harmonic,
         harmonic.FLanguage,
         {{"DEU", {{"CBContinue.Caption", "Fortsetzen"}}},
          {"UKR", {{"LFret.Caption", "\u041b\u0430\u0434"}}},
          {"ENU", {{"CBLineStyle.Hint", "Line style"}}}}},
        {&grace,
         grace.FLanguage,
         {{"DEU", {{"GBDuration.Caption", " Dauer "}, {"RBBefore.Caption", "Vor der Note"}}},
          {"RUS",
           {{"Caption", "\u0424\u043e\u0440\u0448\u043b\u0430\u0433\u0438"},
            {"LNoteInterval.Caption",
             "\u0418\u043d\u0442\u0435\u0440\u0432\u0430\u043b \u043c\u0435\u0436\u0434\u0443 "
             "\u043d\u043e\u0442\u0430\u043c\u0438"}}},
          {"ENU", {{"RGPlace.Caption", " Place "}, {"BBHelp.Caption", "Help"}}}}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Dialog->objectName().toStdString());
        ASSERT_NE(w.Client, nullptr);
        WindowLanguage::ExpectTexts(engine, *w.Dialog, *w.Client, w.Cases);
    }
    // A language that none of the open windows was tested with; a dialog built only now must come
    // up in it.
    engine.LoadLanguage("ITA");
    TFBarreProperties later;
    EXPECT_EQ(later.findChild<QLabel*>("LFret")->text().toStdString(), "Tasto");
}

TEST_F(MarkDialogs, RehearsalMarksInLettersAndNumbers)
{
    // Counting starts at 0 and there is no zero digit: after 26 single letters come 26 times 26
    // pairs, so AA is 26 and the last pair ZZ is 26 + 676 - 1 = 701.
    const std::pair<int, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}};
    for (const auto& [n, text] : letters) EXPECT_EQ(RehearsalMarkCount::LettersOf(n), text) << n;

    TFRehearsalMarkCount d;
    d.SetNumeric(false);
    EXPECT_EQ(d.CBValue->count(), 26);
    EXPECT_EQ(d.CBValue->maxVisibleItems(), 12);
    EXPECT_EQ(d.CBValue->lineEdit()->maxLength(), 3);
    // The dialog's value counts from 1, one above LettersOf: 1 is A and 702 is ZZ. Zero and
    // negative values become 1. AA is shown although the list has only 26 entries.
    const std::pair<int, const char*> shown[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {0, "A"}, {-4, "A"}};
    for (const auto& [value, text] : shown) {
        d.SetValue(value);
        EXPECT_EQ(d.CBValue->currentText(), text) << value;
        EXPECT_EQ(d.GetValue(), value > 0 ? value : 1) << value;
    }
    // Lower-case letters come in as capitals; digits are refused.
    d.CBValue->setEditText("");
    Type(d.CBValue->lineEdit(), "a1b");
    EXPECT_EQ(d.CBValue->currentText(), "AB");
    // A counts 1 and B counts 2, so AB is 1 * 26 + 2 = 28.
    EXPECT_EQ(d.GetValue(), 28);

    d.SetNumeric(true);
    EXPECT_EQ(d.CBValue->count(), 99);
    EXPECT_EQ(d.CBValue->itemText(98), "99");
    d.CBValue->setEditText("");
    // Only the 5 gets in: in this mode the 0 key is refused along with the x.
    Type(d.CBValue->lineEdit(), "50x");
    EXPECT_EQ(d.CBValue->currentText(), "5");
    d.CBValue->setCurrentIndex(9);
    EXPECT_EQ(d.GetValue(), 10);
    d.SetValue(42);
    EXPECT_EQ(d.GetValue(), 42);
    // A text that is no number is the caller's conversion error.
    d.CBValue->setEditText("A");
    EXPECT_THROW(d.GetValue(), std::invalid_argument);
    d.CBValue->setEditText("");
    EXPECT_THROW(d.GetValue(), std::invalid_argument);
    // OK with such a text says so and keeps the dialog open; a number closes it.
    AppTest::TModalAnswers answers;
    // Queued before the click, since BBOk->click() doesn't return until the message box is closed.
    answers.Add(answers.Click("Ok"));
    d.CBValue->setEditText("A");
    d.BBOk->click();
    EXPECT_EQ(answers.Answered(), 1u);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("\"A\" is not a number"), std::string::npos) << answers.Texts[0];
    // The dialog was never run with exec(), so result() is what tells a kept-open dialog from an
    // accepted one.
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.CBValue->setEditText("7");
    d.BBOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(answers.Answered(), 1u);
}

TEST_F(MarkDialogs, TempoNoteTripletFeelCountsAndVolta)
{
    TFTempoProperties tempo;
    EXPECT_TRUE(tempo.CBNote4->isChecked());
    EXPECT_TRUE(tempo.windowFlags() & Qt::WindowStaysOnTopHint);
    // Codes 0 to 4 come back as they are; 7 and -1 match no note and read as 2.
    const std::pair<int, int> notes[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {2, 2}, {7, 2}, {-1, 2}};
    for (const auto& [code, read] : notes) {
        tempo.SetTempoNote(code);
        EXPECT_EQ(tempo.GetTempoNote(), read) << code;
    }
    tempo.SetTempoNote(0);
    EXPECT_TRUE(tempo.CBNote->isChecked());
    EXPECT_FALSE(tempo.CBNote4->isChecked());
    tempo.SetTempo(65535);
    EXPECT_EQ(tempo.GetTempo(), 65535);
    // The beat notes are the symbol font's note glyphs (codes 42 to 46), drawn in ink.
    int code = 42;
    // The buttons are listed in the order of their codes, so code grows by one per button, from 42
    // for CBNote to 46 for CBNote16.
    for (QToolButton* b : {tempo.CBNote, tempo.CBNote2, tempo.CBNote4, tempo.CBNote8, tempo.CBNote16}) {
        EXPECT_EQ(b->font().family(), "Brevant Symbols");
        EXPECT_EQ(b->text(), QString::fromStdString(SymbolFont::SymbolText(code))) << code;
        // Counted in code points, not QChars, so one glyph is one entry even if it needs a
        // surrogate pair.
        const QList<uint> chars = b->text().toUcs4();
        ASSERT_EQ(chars.size(), 1);
        EXPECT_TRUE(QFontMetrics(b->font()).inFontUcs4(chars[0])) << code;
        // The glyph is drawn alone on a label so that a button's frame can't count as ink. More
        // than 10 pixels darker than gray 100 are needed; a blank glyph would give none.
        QLabel glyph(b->text());
        glyph.setFont(b->font());
        const QImage ink = glyph.grab().toImage();
        int dark = 0;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x) dark += qGray(ink.pixel(x, y)) < 100;
        EXPECT_GT(dark, 10) << code;
        ++code;
    }

    TFBluseProperties feel;
    EXPECT_EQ(feel.BBOk->text(), "Ok");
    // Each button gives a value and a note length; the note for RB8th, 64, is twice the 32 of
    // RB16th, and RBNo gives 0 for both.
    const std::tuple<QRadioButton*, int, int> feels[] = {{feel.RB16th, 2, 32}, {feel.RB8th, 2, 64}, {feel.RBNo, 0, 0}};
    for (const auto& [button, value, note] : feels) {
        button->setChecked(true);
        EXPECT_EQ(feel.GetTripletFeel(), value);
        EXPECT_EQ(feel.GetTripletNote(), note);
    }

    {
        TFPauseCount count;
        EXPECT_EQ(count.UDCount->value(), 2);
        EXPECT_EQ(count.UDCount->minimum(), 2);
        EXPECT_EQ(count.UDCount->maximum(), 20);
        // Moved before it closes, so that the stored place is one the test can recognise.
        count.move(30, 40);
        TFPartComposition volta;
        EXPECT_EQ(volta.windowTitle(), "Volta properties");
        EXPECT_EQ(volta.ENumber->text(), "1");
        EXPECT_EQ(volta.UDCount->value(), 1);
        EXPECT_EQ(volta.UDCount->maximum(), 20);
        // The place is kept when a dialog closes, OK or Cancel alike.
        count.reject();
        volta.accept();
    }
    // Each keeps its place in its own section.
    EXPECT_EQ(Ini().ReadString("PauseCountForm", "Bounds", "").substr(0, 6), "30,40,");
    EXPECT_NE(Ini().ReadString("PartNumberForm", "Bounds", ""), "");
    {
        TFBluseProperties again;
        again.reject();
    }
    EXPECT_NE(Ini().ReadString("FBluseProperties", "Bounds", ""), "");
    // The new dialog takes its place from the stored text, whose first two numbers are left and
    // top.
    TFPauseCount count;
    EXPECT_EQ(count.pos(), QPoint(30, 40));
}

TEST_F(MarkDialogs, BarreStylesAndTheirDefaults)
{
    {
        TFBarreProperties d;
        // The stored defaults: fret 1, "1/2 BII" with "1/2", dotted line.
        EXPECT_EQ(d.GetFret(), 1);
        EXPECT_EQ(d.GetBarreStyle(), 19);
        EXPECT_TRUE(d.RGType[1]->isChecked());
        EXPECT_TRUE(d.RB12->isChecked());
        EXPECT_FALSE(d.CBBrackets->isChecked());
        EXPECT_EQ(d.GetLineStyle(), 2);
        d.RGType[2]->setChecked(true);
        d.RB56->setChecked(true);
        d.CBBrackets->setChecked(true);
        // 165 is 0xA5: 128 for the brackets, 2 * 16 for the third type button and 5 for RB56. In
        // the same way the default 19 is 1 * 16 + 3.
        EXPECT_EQ(d.GetBarreStyle(), 165);
        const uint8_t styles[] = {0, 0x15, 0x80, 0x23, 19};
        for (const uint8_t s : styles) {
            d.SetBarreStyle(s);
            EXPECT_EQ(d.GetBarreStyle(), s) << int(s);
        }
        // 31 is the highest fret kept; 40 is cut down to it.
        d.SetFret(40);
        EXPECT_EQ(d.GetFret(), 31);
        d.SetFret(7);
        d.SetLineStyle(3);
        d.SetBarreStyle(0x12);
        d.reject(); // Cancel keeps them too
    }
    // The last values are the next defaults.
    EXPECT_EQ(Ini().ReadInteger("BarrePropertiesForm", "Fret", 0), 7);
    // Nothing is set on this one, so what it shows are the values the cancelled dialog left
    // behind.
    TFBarreProperties d;
    EXPECT_EQ(d.GetFret(), 7);
    EXPECT_EQ(d.GetBarreStyle(), 0x12);
    EXPECT_EQ(d.GetLineStyle(), 3);
}

// The line-style drop part opens the palettes' line-style pop-up, a child of
// the dialog, preset with the style; a choice sets it.
TEST_F(MarkDialogs, TheLineStyleDropPartIsThePalettesChooser)
{
    TFBarreProperties d;
    d.CBLineStyle->SetLineStyle(2);
    d.CBLineStyle->Drop();
    // The return type is spelled out because the lambda returns both a TFLineStyles pointer and
    // nullptr, from which none could be deduced.
    TFLineStyles* popup = [&]() -> TFLineStyles* {
        // No meta-object of its own: found by its C++ type.
        for (QWidget* w : d.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<TFLineStyles*>(w)) return found;
        return nullptr;
    }();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->Buttons().size(), 6u);
    // Calls the pop-up's handler directly in place of a click on a button; the handler must pass
    // the 4 on to CBLineStyle.
    popup->OnChoose(popup, 4);
    EXPECT_EQ(d.CBLineStyle->LineStyle(), 4);
}

TEST_F(MarkDialogs, HarmonicFretsScrollIntoTheStrip)
{
    const std::pair<int, const char*> numerals[] = {{1, "I"},    {4, "IV"},   {9, "IX"},   {10, "X"},
                                                    {14, "XIV"}, {21, "XXI"}, {24, "XXIV"}};
    for (const auto& [n, text] : numerals) EXPECT_EQ(TFFlajoletProperties::Roman(n), text) << n;
    {
        TFFlajoletProperties d;
        EXPECT_EQ(d.GetButtonIndex(), 0);
        EXPECT_EQ(d.GetContinue(), 0);
        EXPECT_EQ(d.GetLineStyle(), 2);
        d.SetButtonIndex(20);
        EXPECT_EQ(d.GetButtonIndex(), 20);
        EXPECT_EQ(d.Frets[20]->text(), "XXI");
        // The button's place within the strip is its own x plus the x of the scrolled panel; the
        // two checks below demand that it is wholly in view.
        const int left = d.Frets[20]->x() + d.PButtons->x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + TFFlajoletProperties::ButtonStep, TFFlajoletProperties::StripWidth);
        // A step is 23 pixels, so button 20 starts at 20 * 23 = 460. The panel moves left by 115,
        // which puts the button at 345, the last of the 16 places in view.
        EXPECT_EQ(d.PButtons->x(), 345 - 460);
        // Back to the first fret: the strip scrolls back left.
        d.SetButtonIndex(0);
        EXPECT_EQ(d.PButtons->x(), 0);
        // Indexes run from 0 to 23; 24 is past the last button and reads back as 0.
        d.SetButtonIndex(24);
        EXPECT_EQ(d.GetButtonIndex(), 0);
        // The arrows stop at both ends.
        d.FretLeft();
        EXPECT_EQ(d.PButtons->x(), 0);
        // More presses than needed: the panel stops at -184, which is 8 steps of 23. With 24
        // buttons and 16 in view, 8 is as far as it goes.
        for (int k = 0; k < 20; ++k) d.FretRight();
        EXPECT_EQ(d.PButtons->x(), -184);
        d.FretLeft();
        EXPECT_EQ(d.PButtons->x(), -161);
        // The setting is an on/off state, so 3 comes back as 1.
        d.SetContinue(3);
        EXPECT_EQ(d.GetContinue(), 1);
        d.SetButtonIndex(5);
        d.SetLineStyle(4);
        d.reject(); // kept when the dialog closes, Cancel too
    }
    TFFlajoletProperties d;
    EXPECT_EQ(d.GetButtonIndex(), 5);
    EXPECT_EQ(d.GetContinue(), 1);
    EXPECT_EQ(d.GetLineStyle(), 4);
}

TEST_F(MarkDialogs, GraceNoteDurationRunsBackwardsOnTheTrackBar)
{
    TFVorschlagProperties d;
    EXPECT_TRUE(d.GetBefore());
    EXPECT_FALSE(d.GetShort());
    // Duration and slider add up to 72: 32 puts the slider at 40, and the slider at 64 below gives
    // 72 - 64 = 8.
    d.SetDuration(32);
    EXPECT_EQ(d.TBDuration->value(), 40);
    EXPECT_EQ(d.GetDuration(), 32);
    // The default is read as duration 0, whatever the slider shows; moving the slider below takes
    // the choice of default back.
    d.RBDefault->setChecked(true);
    EXPECT_EQ(d.GetDuration(), 0);
    d.TBDuration->setValue(64);
    EXPECT_FALSE(d.RBDefault->isChecked());
    EXPECT_EQ(d.GetDuration(), 8);
    d.SetDuration(0);
    EXPECT_TRUE(d.RBDefault->isChecked());
    EXPECT_EQ(d.GetDuration(), 0);
    d.SetBefore(false);
    d.SetShort(true);
    d.SetNoteInterval(100);
    EXPECT_FALSE(d.GetBefore());
    EXPECT_TRUE(d.GetShort());
    EXPECT_EQ(d.GetNoteInterval(), 100);
}

// The first item of a kind in the fixture's last measure or its column.
TCvItem* Fixture(TAttributeScore& t, uint8_t Kind)
{
    for (const TCvItemListOwner* list :
         {static_cast<TCvItemListOwner*>(t.Measure(3)), static_cast<TCvItemListOwner*>(t.Column(3))})
        for (TCvItem* item : list->Items())
            if (item->Kind() == Kind) return item;
    return nullptr;
}

// Each edit command shows the selected item's values, writes the dialog's
// values on OK as one undo step, and nothing on Cancel.
TEST_F(MarkDialogs, EditCommandsApplyAsOneStep)
{
    // Kind picks the item in the fixture. Written is given the score as well as the item, because
    // the barre and harmonic cases read their values back through the score's getters.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::function<bool(TCvScore&)> Command;
        std::function<void(QWidget*)> Check; // reads what was shown, then changes it
        std::function<bool(TCvScore&, TCvItem&)> Written;
    };
    const std::vector<TCase> cases = {
        {"tempo", 6, [](TCvScore& s) { return ItemEditCommands::EditTempo(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFTempoProperties*>(w);
             ASSERT_NE(d, nullptr);
             // The shown values are checked before anything is changed; 2 and 120 are what the
             // fixture's tempo mark holds.
             EXPECT_EQ(d->GetTempoNote(), 2);
             EXPECT_EQ(d->GetTempo(), 120);
             d->CBNote8->setChecked(true);
             d->ETempo->setValue(96);
         },
         [](TCvScore&, TCvItem& i) { return i.GetU8(MarkBlock::Value) == 3 && i.GetU16(MarkBlock::Length) == 96; }},
        {"barre", 170, [](TCvScore& s) { return ItemEditCommands::EditBarre(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFBarreProperties*>(w);
             ASSERT_NE(d, nullptr);
             d->SetFret(5);
             d->SetBarreStyle(165);
             d->SetLineStyle(1);
         },
         [](TCvScore& s, TCvItem&) {
             // The start values differ from the expected ones, so a getter that wrote nothing
             // would fail.
             uint8_t fret = 0, style = 0, line = 0;
             s.GetBarreProperties(fret, style, line);
             return fret == 5 && style == 165 && line == 1;
         }},
        {"harmonic", 172, [](TCvScore& s) { return ItemEditCommands::EditFlajolet(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFFlajoletProperties*>(w);
             ASSERT_NE(d, nullptr);
             d->SetButtonIndex(11);
             d->SetContinue(1);
         },
         [](TCvScore& s, TCvItem&) {
             uint8_t button = 0, go = 0, line = 9;
             s.GetFlajoletProperties(button, go, line);
             return button == 11 && go == 1;
         }},
        {"grace notes", ikGraceGroup, [](TCvScore& s) { return ItemEditCommands::EditVorschlag(s, nullptr); },
         [](QWidget* w) {
             auto* d = dynamic_cast<TFVorschlagProperties*>(w);
             ASSERT_NE(d, nullptr);
             d->SetBefore(false);
             d->SetShort(true);
             d->TBDuration->setValue(48);
             d->SetNoteInterval(9);
         },
         [](TCvScore&, TCvItem& i) {
             const auto& g = static_cast<TCvVorschlag&>(i);
             // The length is 24 because the slider was set to 48 and 72 - 48 = 24.
             return g.GetU8(GraceBlock::Flags) == 17 && g.GetI16(GraceBlock::NoteLength) == 24;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAttributeScore t;
        TCvItem* item = Fixture(t, c.Kind);
        ASSERT_NE(item, nullptr);
        // For grace notes the first note inside the group is selected, while Written still checks
        // the group itself.
        TCvItem* shown = c.Kind == ikGraceGroup ? static_cast<TCvVorschlag*>(item)->GetNote(0) : item;
        t.Select({shown});
        const int steps = t.Score.GetUndoCount();
        // Taken before Cancel is tried, so the last comparison also covers bytes that Cancel might
        // have changed.
        const std::vector<uint8_t> before = t.Saved();
        {
            AppTest::TModalAnswers answers;
            answers.Add(answers.Click("Cancel"));
            EXPECT_FALSE(c.Command(t.Score));
            EXPECT_EQ(answers.Answered(), 1u);
        }
        EXPECT_EQ(t.Score.GetUndoCount(), steps);
        AppTest::TModalAnswers answers;
        // accept() stands outside Check: a failed ASSERT in a case leaves only that lambda, and
        // the dialog still closes so that the command can return.
        answers.Add([&](QWidget* w) {
            c.Check(w);
            if (auto* d = dynamic_cast<QDialog*>(w)) d->accept();
        });
        EXPECT_TRUE(c.Command(t.Score));
        EXPECT_TRUE(c.Written(t.Score, *item));
        EXPECT_EQ(t.Score.GetUndoCount(), steps + 1);
        EXPECT_NE(t.Saved(), before);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
    // The edited barre and harmonic are the next defaults.
    EXPECT_EQ(Ini().ReadInteger("BarrePropertiesForm", "Style", 0), 165);
    // The Fret entry holds the button index that was set, 11, which is the button for fret XII.
    EXPECT_EQ(Ini().ReadInteger("FlajoletPropertiesForm", "Fret", 0), 11);
}

TEST_F(MarkDialogs, Pictures)
{
    TFPauseCount count;
    TFRehearsalMarkCount rehearsal;
    rehearsal.SetNumeric(false);
    // The mode is set first, so 28 is shown in letters, as AB.
    rehearsal.SetValue(28);
    TFPartComposition volta;
    TFTempoProperties tempo;
    tempo.SetTempo(120);
    TFBluseProperties feel;
    TFBarreProperties barre;
    TFFlajoletProperties harmonic;
    // Button 20 lies outside the first 16, so the picture shows the strip scrolled.
    harmonic.SetButtonIndex(20);
    TFVorschlagProperties grace;
    grace.SetDuration(32);
    const std::pair<QWidget*, const char*> pictures[] = {
        {&count, "pause-count.png"}, {&rehearsal, "rehearsal-mark.png"}, {&volta, "volta.png"},
        {&tempo, "tempo.png"},       {&feel, "triplet-feel.png"},        {&barre, "barre.png"},
        {&harmonic, "harmonic.png"}, {&grace, "grace-notes.png"}};
    for (const auto& [widget, name] : pictures) EXPECT_TRUE(SavePicture(*widget, name)) << name;
}

} // namespace

} // namespace MarkDialogsTestCases
