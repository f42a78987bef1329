/*
 * Drives the measure properties dialog alone and through the main window's commands. Values go in
 * through setters and come back through getters, so the first cases show which codes survive the
 * trip; later ones check the translated texts and which controls are enabled. The command cases
 * share one pattern: an answer is registered with WhenShown, then Execute runs the modal dialog,
 * the answer fills it in and presses OK or Cancel, and the score is read. The answer has to be
 * registered first, because Execute returns after the dialog has closed.
 */
#include "DialogFixture.h"
#include "ScoreDocument.h"

#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "dialogs/MeasureProperties.h"
#include "dialogs/ModifyPopups.h"
#include "dialogs/ValueDialogs.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace DialogTest;

namespace MeasurePropertiesTestCases {

namespace {

class MeasureProperties : public TDialogFixture {};

// No control is touched between setter and getter in the tables, so a value that the controls
// cannot show must be remembered beside them for the round trip to succeed.
TEST_F(MeasureProperties, ValuesShowAsTheyAreStoredAndComeBackOut)
{
    // A time signature packs the numerator in the high byte and the denominator in the low one:
    // 3/8 is 3 * 256 + 8 = 776. Zero means no change, and the controls then still show 4 and "4"
    // beside the unchecked box.
    struct {
        uint16_t Signature;
        bool Checked;
        int Notes;
        const char* Size;
        uint16_t Back;
    } signatures[] = {
        {0, false, 4, "4", 0},
        {3 * 256 + 8, true, 3, "8", 3 * 256 + 8},
        {6 * 256 + 64, true, 6, "64", 6 * 256 + 64},
        // A denominator the list lacks selects nothing and comes back as it
        // was, and so does a numerator beyond the count's range.
        {5 * 256 + 12, true, 5, "", 5 * 256 + 12},
        {4 * 256 + 1, true, 4, "", 4 * 256 + 1},
        {200 * 256 + 8, true, 128, "8", 200 * 256 + 8},
    };
    for (const auto& c : signatures) {
        TFMeasureProperties d;
        d.SetTimeSignature(c.Signature);
        EXPECT_EQ(d.CBSizeActive->isChecked(), c.Checked) << c.Signature;
        EXPECT_EQ(d.UDNotesCount->value(), c.Notes) << c.Signature;
        EXPECT_EQ(d.CBSizeDoles->currentText().toStdString(), c.Size) << c.Signature;
        EXPECT_EQ(d.GetTimeSignature(), c.Back) << c.Signature;
    }
    // A size chosen replaces the one the list lacked; a count changed replaces the numerator.
    {
        TFMeasureProperties d;
        // Neither half fits the controls: 200 is above the count's 128 and 12 is not in the size
        // list.
        d.SetTimeSignature(200 * 256 + 12);
        d.UDNotesCount->setValue(7);
        // Changing the count gives up the remembered 200 but keeps the 12: 7 * 256 + 12 = 1804.
        EXPECT_EQ(d.GetTimeSignature(), 7 * 256 + 12);
        d.CBSizeDoles->setCurrentIndex(d.CBSizeDoles->findText("16"));
        EXPECT_EQ(d.GetTimeSignature(), 7 * 256 + 16);
    }
    // No change offers 4/4 once the check is on.
    TFMeasureProperties d;
    d.SetTimeSignature(0);
    d.CBSizeActive->click();
    EXPECT_EQ(d.GetTimeSignature(), 4 * 256 + 4);

    // A stored page break is the number of pages plus one, with 0 for none: 3 shows 2 pages, 1
    // shows 0.
    struct {
        uint16_t Stored;
        bool Checked;
        int Pages;
    } breaks[] = {{0, false, 0}, {1, true, 0}, {3, true, 2}};
    for (const auto& c : breaks) {
        d.SetPageBreak(c.Stored);
        EXPECT_EQ(d.CBPageBreak->isChecked(), c.Checked);
        EXPECT_EQ(d.UDPageCount->value(), c.Pages);
        EXPECT_EQ(d.GetPageBreak(), c.Stored);
    }
    d.SetPageBreak(0);
    d.CBPageBreak->click();
    EXPECT_EQ(d.GetPageBreak(), 1); // a plain page break

    // Styles 0 to 2 have a button each; a custom style is the group count plus one, so 4 means 3
    // groups. The group figure in the first three rows is not compared.
    struct {
        uint8_t Style;
        TECCharButton* Down;
        int Groups;
    } styles[] = {{0, d.CBJoinNone, 2}, {1, d.CBJoinFull, 2}, {2, d.CBJoinSize, 2}, {4, d.CBJoinCustom, 3}};
    for (const auto& c : styles) {
        d.SetJoinStyle(c.Style);
        for (TECCharButton* b : {d.CBJoinNone, d.CBJoinFull, d.CBJoinSize, d.CBJoinCustom})
            EXPECT_EQ(b->Down(), b == c.Down) << int(c.Style);
        if (c.Style > 2) EXPECT_EQ(d.UDJoinCount->value(), c.Groups);
        EXPECT_EQ(d.GetJoinStyle(), c.Style);
    }
    // The staff break is a flag: a stored 5 reads back as 1.
    d.SetStaffBreak(5);
    EXPECT_EQ(d.GetStaffBreak(), 1);
    d.SetJoinActive(1);
    EXPECT_EQ(d.GetJoinActive(), 1);
}

// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control.
TEST_F(MeasureProperties, ItsTextsStandInTheChosenLanguage)
{
    // Declared before the engine, so it is destroyed after it.
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFMeasureProperties d;
    const struct {
        const char* Code;
        const char* Title;
        const char* PageBreak;
        const char* Groups;
        const char* Cancel;
    } cases[] = {{"DEU", "Takteigenschaften", "Seitenumbruch", "Anzahl der Gruppen", "Abbrechen"},
                 {"UKR",
                  "\u0412\u043b\u0430\u0441\u0442\u0438\u0432\u043e\u0441\u0442\u0456 \u0442\u0430\u043a\u0442\u0443",
                  "\u0420\u043e\u0437\u0440\u0438\u0432 \u0441\u0442\u043e\u0440\u0456\u043d\u043a\u0438",
                  "\u041a\u0456\u043b\u044c\u043a\u0456\u0441\u0442\u044c \u0433\u0440\u0443\u043f",
                  "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438"},
                 {"ITA", "Propriet\u00e0 della battuta", "Interruzione di pagina", "Numero di gruppi", "Annulla"},
                 {"ENU", "Measure properties", "Page break", "Number of groups", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FMeasureProperties");
        ASSERT_TRUE(record.has_value());
        // The count matters for the next check: a record with no entries would have none unreached
        // and pass.
        EXPECT_EQ(record->Entries().size(), 15u);
        EXPECT_TRUE(d.FLMeasureProperties->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.CBPageBreak->text().toStdString(), c.PageBreak);
        EXPECT_EQ(d.LJoinCustom->text().toStdString(), c.Groups);
        EXPECT_EQ(d.BBCancel->text().toStdString(), c.Cancel);
    }
    engine.LoadLanguage("FRA");
    TFMeasureProperties later;
    EXPECT_EQ(later.windowTitle().toStdString(), "Propri\u00e9t\u00e9s de la mesure");
}

TEST_F(MeasureProperties, ChecksEnableWhatTheyGovern)
{
    TFMeasureProperties d;
    d.SetTimeSignature(0);
    d.SetPageBreak(0);
    d.SetJoinActive(0);
    // Style 4 selects the custom grouping. With another style the group count would stay disabled
    // even after the join box is checked, as the end of this test shows.
    d.SetJoinStyle(4);
    for (QWidget* w : std::initializer_list<QWidget*>{d.UDNotesCount, d.CBSizeDoles, d.LNotesCount, d.UDPageCount,
                                                      d.LPageCount, d.LJoinNone, d.UDJoinCount})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    d.CBSizeActive->click();
    d.CBPageBreak->click();
    d.CBJoinActive->click();
    for (QWidget* w : std::initializer_list<QWidget*>{d.UDNotesCount, d.CBSizeDoles, d.LNotesCount, d.UDPageCount,
                                                      d.LPageCount, d.LJoinNone, d.UDJoinCount})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The group count only goes with "Number of groups".
    d.CBJoinFull->SetDown(true);
    // The join box is still checked here, so it is the style alone that disables the count.
    d.CBJoinFull->Click();
    EXPECT_FALSE(d.UDJoinCount->isEnabled());
    d.show();
    EXPECT_TRUE(SavePicture(d, "measure-properties.png"));
}

// The main window's commands: measure properties, join notes style and add
// page break, each applied as one undo step on OK and nothing on Cancel.
TEST_F(MeasureProperties, TheCommandsApplyOnOkAsOneStep)
{
    TFProgramModule main;
    TFFileEditor* document = WizardDocument(main);
    TCvScore& score = document->CvScore;
    // Undo counts are compared with this start, so steps recorded while the document was made do
    // not matter.
    const int steps = score.GetUndoCount();

    WhenShown<TFMeasureProperties>([](TFMeasureProperties& d) {
        EXPECT_FALSE(d.CBPageBreak->isChecked());
        d.CBPageBreak->click();
        d.UDPageCount->setValue(2);
        d.BBCancel->click();
    });
    main.Action("AMeasureProperties")->Execute();
    EXPECT_EQ(score.GetUndoCount(), steps);

    // The size is left at the 4 offered by default, giving 3 * 256 + 4 = 772, and 2 pages are
    // stored as 3. The page break click switches the box on because the cancelled run left no
    // break behind.
    WhenShown<TFMeasureProperties>([](TFMeasureProperties& d) {
        d.CBSizeActive->click();
        d.UDNotesCount->setValue(3);
        d.CBPageBreak->click();
        d.UDPageCount->setValue(2);
        d.BBOk->click();
    });
    main.Action("AMeasureProperties")->Execute();
    uint16_t signature = 0, staffBreak = 0, pageBreak = 0;
    uint8_t on = 0, style = 0;
    score.GetMeasureProperties(signature, staffBreak, pageBreak, on, style);
    EXPECT_EQ(signature, 3 * 256 + 4);
    EXPECT_EQ(pageBreak, 3);
    // Asserted, since the next line reads the step at index steps, which exists only if one was
    // added.
    ASSERT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_EQ(score.GetUndoStep(steps)->Kind, 37);

    // "Join notes style": the command reads the dialog after it closed and frees it itself.
    WhenShown<TFBarUnion>([](TFBarUnion& d) {
        EXPECT_TRUE(d.BBOk->isVisible());
        d.CBActive->click();
        d.CBCustom->SetDown(true);
        d.CBCustom->Click();
        // Three groups give style 4, the same count-plus-one code as in the properties dialog.
        d.UDUnionCount->setValue(3);
        d.BBOk->click();
    });
    main.Action("AMeasureUnion")->Execute();
    score.GetMeasureUnion(on, style);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(style, 4);
    ASSERT_EQ(score.GetUndoCount(), steps + 2);
    EXPECT_EQ(score.GetUndoStep(steps + 1)->Kind, 36);
    EXPECT_EQ(main.findChildren<TFBarUnion*>().size(), 0);

    // "Add page break" with 0 pages stores a plain break.
    score.ActiveWindow()->FCursorMeasure = 1;
    WhenShown<TFPageCount>([](TFPageCount& d) {
        EXPECT_EQ(d.UDCount->value(), 0);
        d.BBOk->click();
    });
    main.Action("AAddPageBreak")->Execute();
    // pageBreak still holds 3 from the first command, so the 1 must come from this read.
    score.GetMeasureProperties(signature, staffBreak, pageBreak, on, style);
    EXPECT_EQ(pageBreak, 1);
    EXPECT_EQ(score.GetUndoCount(), steps + 3);
}

// The spacing commands ask for a length in the page's unit and set it; the
// measure commands ask for a count.
TEST_F(MeasureProperties, OffsetAndCountCommandsApplyWhatWasTyped)
{
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    WhenShown<TFOffsetValue>([](TFOffsetValue& d) {
        EXPECT_EQ(d.EStart->text(), "0.0mm");
        d.EStart->setText("2");
        d.BBOk->click();
    });
    main.Action("AStaffTopOffset")->Execute();
    // Two millimetres are 7.56 pixels at 96 to the inch; the offset is kept in eighths of a pixel,
    // 60.47, and rounded to 60.
    EXPECT_EQ(score.GetStaffTopOffset(), 60); // round(2 * 8 * 96 / 25.4)
    WhenShown<TFOffsetValue>([](TFOffsetValue& d) {
        // 60 eighths are 1.98 mm, shown as 2.0mm at one decimal.
        EXPECT_EQ(d.EStart->text(), "2.0mm");
        d.EStart->setText("9");
        d.BBCancel->click();
    });
    main.Action("AStaffTopOffset")->Execute();
    EXPECT_EQ(score.GetStaffTopOffset(), 60);

    const int measures = score.GetPiece(0)->GetPart(0)->MeasureCount();
    // Add and delete share this dialog; the before-or-after choice is shown for adding and hidden
    // for deleting.
    WhenShown<TFMeasureNumber>([](TFMeasureNumber& d) {
        EXPECT_EQ(d.LStart->text(), "Count");
        EXPECT_TRUE(d.CBBeforeAfter->isVisibleTo(&d));
        d.UDStart->setValue(2);
        d.BBOk->click();
    });
    main.Action("AAddMeasure")->Execute();
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), measures + 2);
    WhenShown<TFMeasureNumber>([](TFMeasureNumber& d) {
        EXPECT_FALSE(d.CBBeforeAfter->isVisibleTo(&d));
        d.UDStart->setValue(1);
        d.BBOk->click();
    });
    main.Action("ADeleteMeasure")->Execute();
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->MeasureCount(), measures + 1);
}

} // namespace

} // namespace MeasurePropertiesTestCases
