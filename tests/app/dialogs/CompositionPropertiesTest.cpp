/*
 * Drives the composition properties dialog against real scores and checks what it shows, what it
 * writes back and what it leaves alone. Tests that need a score take it from a wizard document,
 * hand it over with SetScore, work the controls, then press Ok or Apply and read the score again.
 * Two helpers give the before and after pictures: a struct of the fields the dialog writes, and
 * the score's whole byte stream. The remaining tests cover language changes, unit conversion, the
 * paper sample and the page index and position kept in the settings between dialogs.
 */
#include "DialogFixture.h"
#include "ScoreDocument.h"

#include "controls/Action.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/CompositionProperties.h"
#include "dialogs/DrumMap.h"
#include "platform/Stream.h"
#include "score/model/Page.h"
#include "score/model/UndoStep.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

using namespace DialogTest;

namespace CompositionPropertiesTestCases {

namespace {

// Adds nothing to the base fixture; TEST_F takes the suite name from the class, so these tests get
// one of their own.
class CompositionProperties : public TDialogFixture {};

// What the dialog writes, read from the score.
struct TWritten {
    std::string Composer, Poet, Rights;
    std::vector<std::string> Description;
    int Scale, Align, AutoJoin, HorzAlign, EmptyPages, PrintLines, PrintNumber;
    int Paper, Orientation;
    double LeftMargin;
    int DefaultWidth, OffsetStem;
    std::vector<std::string> Drums; // "key name play position style"
    // Compares member by member, LeftMargin included, so Undo must restore that double exactly and
    // not merely closely. A field added to the struct is compared without further work here.
    bool operator==(const TWritten&) const = default;
};

// The initialisers follow the declaration order of TWritten, so a field inserted there needs its
// value at the same place here; neighbouring ints swapped by mistake would still compile. The
// trailing empty braces are Drums, filled afterwards.
TWritten Written(TCvScore& S)
{
    TWritten w{S.Composer,
               S.Poet,
               S.Rights,
               S.Description,
               S.Scale(),
               S.Align(),
               S.AutoJoin(),
               S.Settings()[TCvScore::TSettings::HorzAlign],
               S.EmptyPagesBefore(),
               S.Settings()[TCvScore::TSettings::PrintEmptyLines],
               S.Settings()[TCvScore::TSettings::PrintMeasureNumbers],
               S.Page()->PaperSize(),
               S.Page()->Orientation(),
               S.Page()->GetDimension(TCvPage::diLeftMargin),
               S.DefaultWidth(),
               S.OffsetStem(),
               {}};
    for (const auto& e : S.DrumMap)
        w.Drums.push_back(std::to_string(e->Key()) + " " + e->Name + " " + std::to_string(e->Play()) + " " +
                          std::to_string(e->StaffPosition()) + " " + std::to_string(e->DrumInstrument()));
    // Makes the comparison independent of the map's own order. The sort is by text, not by key:
    // "100 ..." would come before "20 ...", which matters when writing an expected list.
    std::sort(w.Drums.begin(), w.Drums.end());
    return w;
}

TEST_F(CompositionProperties, ApplyWritesEveryPageAsOneStepThatUndoes)
{
    // Declared before the dialog, so the dialog, which works on the score through a pointer, is
    // destroyed first.
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    score.ClearDrumMap();
    // Keys 20 and 90 lie outside the grid; 40 is in it.
    score.SetDrumMapEntry(20, "Low", true, 60, 255);
    score.SetDrumMapEntry(40, "Snare", true, 66, 255);
    score.SetDrumMapEntry(90, "High", false, 70, 1);
    score.Composer = "Old";
    // Both baselines are taken after the drum map and composer were set up, so the single Undo
    // further down has to land exactly on this state and not on the bare wizard document.
    const TWritten before = Written(score);
    const int steps = score.GetUndoCount();

    TFCompositionProperties d;
    d.SetScore(&score);
    EXPECT_EQ(d.EComposer->text(), "Old");
    // Rows run downwards from high keys to low ones, row = 88 - key: key 40 stands in row 48 and
    // key 36 in row 52. Column 1 holds the name and column 3 the staff position.
    EXPECT_EQ(d.SGDrumMap->Cells(1, 88 - 40), "Snare");
    EXPECT_EQ(d.SGDrumMap->Cells(3, 88 - 40), "66");
    EXPECT_EQ(d.SGDrumMap->Cells(4, 88 - 40), "1");
    EXPECT_EQ(d.SGDrumMap->Cells(1, 88 - 36), "");

    d.EComposer->setText("Composer");
    d.EPoet->setText("Poet");
    d.ERights->setText("(c)");
    d.MDescription->setPlainText("one\ntwo");
    d.TBScale->setValue(150);
    EXPECT_EQ(d.LScale->text(), "Scale = 150%");
    d.AutoJoinItems[3]->setChecked(true);
    d.UDUnionCount->setValue(5);
    d.RBEvenly->click();
    d.UDNoteInterval->setValue(20);
    d.CBHorzAlign->setChecked(true);
    d.UDPageBreak->setValue(2);
    d.CBPrintLines->setChecked(true);
    d.CBPrintNumber->setChecked(true);
    d.SetPaperSize(A3);
    d.SetOrientation(true);
    // The unit is chosen before any distance is typed, because a bare number is read in the
    // current unit: "25" and "5" below mean millimetres.
    d.SetMetric(rmMM);
    d.ELeftMargin->setText("25");
    d.DistanceEdits[TFCompositionProperties::ldDefaultWidth]->setText("5");
    d.DistanceUpDowns[TFCompositionProperties::ldStem]->SetPosition(-3);
    // Plays the arrow press by calling the handler directly, after the position has been set by
    // hand.
    d.DistanceUpDowns[TFCompositionProperties::ldStem]->OnClick(nullptr, TUpDown::btPrev);
    // The grid: a new instrument at 36; the snare's name cleared (blanks are empty).
    d.SGDrumMap->SetCells(1, 88 - 36, "Kick");
    d.ToggleUse(88 - 36);
    d.SGDrumMap->SetCells(3, 88 - 36, "62");
    d.SGDrumMap->SetCells(1, 88 - 40, "   ");
    d.BBApply->click();

    const TWritten after = Written(score);
    EXPECT_EQ(after.Composer, "Composer");
    EXPECT_EQ(after.Description, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(after.Scale, 150);
    // The stored code for the fourth beaming item is its count plus one, so the 5 entered above
    // becomes 6.
    EXPECT_EQ(after.AutoJoin, 6);
    // Even spacing is stored as 10 plus the note interval: 10 + 20 = 30.
    EXPECT_EQ(after.Align, 30);
    EXPECT_EQ(after.HorzAlign, 1);
    EXPECT_EQ(after.EmptyPages, 2);
    EXPECT_EQ(after.PrintLines, 1);
    EXPECT_EQ(after.PrintNumber, 1);
    EXPECT_EQ(after.Paper, A3);
    EXPECT_EQ(after.Orientation, poLandscape);
    EXPECT_NEAR(after.LeftMargin, 25, 1e-9);
    EXPECT_EQ(after.DefaultWidth, 151); // round(5 * 8 * 96 / 25.4)
    // The exact result of the arrow press is not fixed here; the score must agree with what the
    // dialog itself reports, and the sign must have survived.
    EXPECT_EQ(after.OffsetStem, d.Distance(TFCompositionProperties::ldStem));
    EXPECT_LT(after.OffsetStem, 0);
    // The keys the grid cannot show keep their entries.
    EXPECT_EQ(after.Drums, (std::vector<std::string>{"20 Low 1 60 255", "36 Kick 1 62 255", "90 High 0 70 1"}));
    // An ASSERT, because index steps in the next line exists only if exactly one step was added;
    // steps are counted from zero, so that index is the newest one.
    ASSERT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_EQ(score.GetUndoStep(steps)->Kind, ukScoreProperties);

    // Applying again with nothing changed records nothing; Cancel keeps what Apply wrote.
    d.BBApply->click();
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    d.BBCancel->click();
    EXPECT_EQ(Written(score), after);
    score.Undo(1);
    EXPECT_EQ(Written(score), before);
    score.Redo(1);
    EXPECT_EQ(Written(score), after);
}

// Serialises the score into memory. Comparing these bytes also catches changes to stored data that
// TWritten does not list.
std::vector<uint8_t> ScoreBytes(TCvScore& S)
{
    TMemoryStream stream;
    S.WriteScoreStream(stream);
    return stream.TakeBytes();
}

// Ok without a change leaves the score's bytes as they were in every unit,
// though the edits show the distances rounded (448 units are 14.8 mm, which
// read back as 447); a field the user edits still writes its new value.
TEST_F(CompositionProperties, OkKeepsTheValuesNobodyEdited)
{
    using D = TFCompositionProperties;
    // Edited indexes both DistanceEdits and the expected array. Written follows from 8 layout
    // units to a pixel at 96 pixels per inch: "5" in millimetres gives 5 * 8 * 96 / 25.4 = 151.18,
    // stored as 151, and "-2p" gives -2 * 8 = -16.
    struct {
        TCvMetrix Unit;
        int Edited; // the distance typed into, or -1
        const char* Typed;
        int16_t Written; // what the typed text gives
    } cases[] = {
        {rmMM, -1, "", 0},
        {rmInches, -1, "", 0},
        {rmPixels, -1, "", 0},
        {rmMM, D::ldEndDole, "5", 151},
        {rmPixels, D::ldStem, "-2p", -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.Unit) << " " << c.Edited);
        TFProgramModule main;
        TCvScore& score = WizardDocument(main)->CvScore;
        score.Page()->SetMetrix(c.Unit);
        // Millimetres are shown with one decimal, so a margin written back from its edit would
        // turn 12.34 into 12.3, far outside the tolerance checked after Ok.
        score.Page()->SetDimension(TCvPage::diLeftMargin, 12.34);
        score.SetDefaultWidth(448);
        score.SetDefaultStartDole(128);
        score.SetDefaultEndDole(64);
        score.SetOffsetAfterStart(16);
        score.SetOffsetAfterSize(453);
        score.SetOffsetAfterTone(21);
        score.SetOffsetAfterClef(19);
        score.SetOffsetStem(-5);
        // Starts the count from zero, so the checks below can demand exactly 0 steps without an
        // edit and 1 with one.
        score.ClearUndo();
        const std::vector<uint8_t> before = ScoreBytes(score);
        // The order must be that of the dialog's ld constants, since the edited entry is replaced
        // in this array by such an index.
        const auto distances = [&] {
            return std::array<int, D::DistanceCount>{
                score.DefaultWidth(),    score.DefaultStartDole(), score.DefaultEndDole(),  score.OffsetAfterStart(),
                score.OffsetAfterSize(), score.OffsetAfterTone(),  score.OffsetAfterClef(), score.OffsetStem()};
        };
        auto expected = distances();

        D d;
        d.SetScore(&score);
        if (c.Edited >= 0) {
            d.DistanceEdits[static_cast<size_t>(c.Edited)]->setText(c.Typed);
            expected[static_cast<size_t>(c.Edited)] = c.Written;
        }
        // Ok has to tell edited fields from untouched ones. In the edited cases the other seven
        // distances must still equal their old values, not their rounded texts.
        d.BBOk->click();
        EXPECT_EQ(distances(), expected);
        EXPECT_NEAR(score.Page()->GetDimension(TCvPage::diLeftMargin), 12.34, 1e-9);
        if (c.Edited < 0) {
            EXPECT_EQ(ScoreBytes(score), before);
            EXPECT_EQ(score.GetUndoCount(), 0);
        } else {
            EXPECT_EQ(score.GetUndoCount(), 1);
        }
    }
}

// Under a comma locale the page values and distances show a comma and take it
// back, typed or kept, as well as a point.
TEST_F(CompositionProperties, PageValuesFollowTheLocalesSeparator)
{
    // Set before the dialog is built and filled, so both the shown texts and the typing below meet
    // the comma locale.
    TDefaultLocale german(QLocale(QLocale::German));
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    score.Page()->SetMetrix(rmMM);
    score.Page()->SetDimension(TCvPage::diLeftMargin, 12.3);
    TFCompositionProperties d;
    d.SetScore(&score);
    EXPECT_EQ(d.ELeftMargin->text(), "12,3mm");
    d.ELeftMargin->clear();
    // The trailing letter is refused while typing, so the text stays at "14,5" and remains a
    // readable number.
    EXPECT_EQ(TypeKeys(d.ELeftMargin, "14,5a"), "14,5");
    // PageCopy gives the page as the dialog currently has it, which lets the parsed value be
    // checked before Ok writes it to the score.
    EXPECT_DOUBLE_EQ(d.PageCopy().GetDimension(TCvPage::diLeftMargin), 14.5);
    d.ETopMargin->setText("7.25mm");
    EXPECT_DOUBLE_EQ(d.PageCopy().GetDimension(TCvPage::diTopMargin), 7.25);
    QLineEdit* width = d.DistanceEdits[TFCompositionProperties::ldDefaultWidth];
    width->clear();
    TypeKeys(width, "2,5");
    d.BBOk->click();
    EXPECT_DOUBLE_EQ(score.Page()->GetDimension(TCvPage::diLeftMargin), 14.5);
    EXPECT_EQ(score.DefaultWidth(), 76); // round(2.5 * 8 * 96 / 25.4)
}

// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control on each of its six pages.
TEST_F(CompositionProperties, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialog exists, so its texts start out in German; the loop then changes the
    // language under the same open object.
    engine.LoadLanguage("DEU");
    TFCompositionProperties d;
    const struct {
        const char* Code;
        const char* Title;
        const char* PrintTab;
        const char* Composer;
        const char* Stem;
    } cases[] = {{"DEU", "Eigenschaften der Komposition", "Druckeinstellungen", "Komponist", "Hals"},
                 {"RUS",
                  "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 "
                  "\u043a\u043e\u043c\u043f\u043e\u0437\u0438\u0446\u0438\u0438",
                  "\u041f\u0430\u0440\u0430\u043c\u0435\u0442\u0440\u044b \u043f\u0435\u0447\u0430\u0442\u0438",
                  "\u041a\u043e\u043c\u043f\u043e\u0437\u0438\u0442\u043e\u0440", "\u0428\u0442\u0438\u043b\u044c"},
                 {"ITA", "Propriet\u00e0 della composizione", "Impostazioni di stampa", "Compositore", "Gambo"},
                 {"ENU", "Composition properties", "Print settings", "Composer", "Stem"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FCompositionProperties");
        // An ASSERT, since the following lines dereference the record.
        ASSERT_TRUE(record.has_value());
        // Pins the size of the record in each of the four languages, so an entry missing from one
        // translation shows up. A text added to the dialog's record needs this number raised.
        EXPECT_EQ(record->Entries().size(), 65u);
        EXPECT_TRUE(d.FLCompositionProperties->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.PCProperties->tabText(3).toStdString(), c.PrintTab);
        EXPECT_EQ(d.findChild<QLabel*>("LComposer")->text().toStdString(), c.Composer);
        EXPECT_EQ(d.findChild<QLabel*>("LOffsetStem")->text().toStdString(), c.Stem);
    }
    // A dialog built after the change must pick up the current language by itself, without a later
    // change to trigger it.
    engine.LoadLanguage("FRA");
    TFCompositionProperties later;
    EXPECT_EQ(later.windowTitle().toStdString(), "Propri\u00e9t\u00e9s de la composition");
}

TEST_F(CompositionProperties, UnitsPaperAndSample)
{
    TFProgramModule main;
    TCvScore& score = WizardDocument(main)->CvScore;
    TFCompositionProperties d;
    d.SetScore(&score);
    d.SetPaperSize(A4);
    d.SetOrientation(false);
    d.SetMetric(rmMM);
    // One paper width in three units: 210 mm / 25.4 = 8.268 inches, and times 96 that is 793.7,
    // shown as 794 pixels. Changing the unit converts the text and leaves the paper as it is.
    EXPECT_EQ(d.EWidthPaper->text(), "210.0mm");
    d.SetMetric(rmInches);
    EXPECT_EQ(d.EWidthPaper->text(), "8.268in");
    d.SetMetric(rmPixels);
    EXPECT_EQ(d.EWidthPaper->text(), "794p");
    EXPECT_FALSE(d.EWidthPaper->isEnabled());
    // Distances follow the unit: 10 layout units at 96 pixels per inch.
    d.DistanceEdits[0]->setText("1p");
    // One pixel is 8 layout units. It is also 25.4 / 96 = 0.26 mm, hence the "0.3mm" after the
    // unit changes.
    EXPECT_EQ(d.Distance(0), 8);
    d.SetMetric(rmMM);
    EXPECT_EQ(d.DistanceEdits[0]->text(), "0.3mm");

    d.SetOrientation(true);
    EXPECT_EQ(d.EWidthPaper->text(), "297.0mm");
    EXPECT_EQ(d.ELengthPaper->text(), "210.0mm");
    d.SetPaperSize(27); // Custom keeps the dimensions and opens them
    EXPECT_EQ(d.EWidthPaper->text(), "297.0mm");
    EXPECT_TRUE(d.EWidthPaper->isEnabled());
    // Without a suffix the number counts in the current unit, here millimetres.
    d.EWidthPaper->setText("300");
    EXPECT_DOUBLE_EQ(d.PageCopy().GetDimension(TCvPage::diWidth), 300);
    // Two separators are no number: the width stays.
    d.EWidthPaper->setText("3.0.1");
    EXPECT_DOUBLE_EQ(d.PageCopy().GetDimension(TCvPage::diWidth), 300);

    d.show();
    d.PCProperties->setCurrentWidget(d.TSPage);
    // Lets the pending show and layout events run; the geometry checked below is settled by them.
    QApplication::processEvents();
    // The sample keeps the paper's proportions: 300 by 210 mm drawn 100 wide is 100 * 210 / 300 =
    // 70 high.
    EXPECT_EQ(d.SPaper->size(), QSize(100, 70));
    // The sheet laid out after the dialog showed: the paper stands in the
    // middle of its group as large as the sheet makes it.
    EXPECT_GT(d.GBSample->width(), 300);
    EXPECT_NEAR(d.SPaper->geometry().center().x(), d.GBSample->width() / 2, 1);
    EXPECT_NEAR(d.SPaper->geometry().center().y(), d.GBSample->height() / 2, 1);
    EXPECT_LT(d.SMargin->width(), d.SPaper->width());
    EXPECT_TRUE(SavePicture(d, "composition-page.png"));
    // A margin wider than the paper: the margin shape covers the paper.
    d.ELeftMargin->setText("400");
    EXPECT_EQ(d.SMargin->geometry(), d.SPaper->geometry());
    // Nothing reached the score.
    EXPECT_NE(score.Page()->PaperSize(), 27);
}

TEST_F(CompositionProperties, SpacingAndBeamingCodesShowAsStored)
{
    // The spacing code packs mode and value into one byte: 10 + interval for even (49 gives 39),
    // 50 + interval for proportional (55 gives 5), 100 + count for positional (104 gives 4). The
    // value that does not belong to the mode shows its default, interval 0 or count 3. Checked is
    // a pointer to member, so a row can name its radio button before any dialog exists.
    struct {
        uint8_t Align;
        QRadioButton* TFCompositionProperties::*Checked;
        int Interval, Count;
        uint8_t Back;
    } cases[] = {
        {10, &TFCompositionProperties::RBEvenly, 0, 3, 10},
        {49, &TFCompositionProperties::RBEvenly, 39, 3, 49},
        {55, &TFCompositionProperties::RBProportional, 5, 3, 55},
        {104, &TFCompositionProperties::RBPositional, 0, 4, 104},
        // A stored 100 reads as position with the least count.
        {100, &TFCompositionProperties::RBPositional, 0, 1, 101},
    };
    for (const auto& c : cases) {
        TFProgramModule main;
        TCvScore& score = WizardDocument(main)->CvScore;
        score.SetAlign(c.Align);
        score.SetAutoJoin(6);
        TFCompositionProperties d;
        d.SetScore(&score);
        EXPECT_TRUE((d.*c.Checked)->isChecked()) << int(c.Align);
        EXPECT_EQ(d.UDNoteInterval->value(), c.Interval) << int(c.Align);
        EXPECT_EQ(d.UDMeasureCount->value(), c.Count) << int(c.Align);
        EXPECT_TRUE(d.AutoJoinItems[3]->isChecked());
        EXPECT_EQ(d.UDUnionCount->value(), 5);
        // Applies without touching a control, so the codes must survive being read and written
        // again. Just the stored 100 changes, to 101, because the count cannot go below 1.
        d.BBApplyClick();
        EXPECT_EQ(score.Align(), c.Back) << int(c.Align);
        EXPECT_EQ(score.AutoJoin(), 6);
    }
}

TEST_F(CompositionProperties, KeepsItsPageAndPlaceAndTheCommandOpensIt)
{
    {
        // Each dialog lives in its own block, so the first is gone before the next one reads the
        // settings. Cancelling is enough to keep page and position.
        TFCompositionProperties d;
        d.PCProperties->setCurrentIndex(4);
        d.move(50, 60);
        d.reject();
    }
    EXPECT_EQ(Ini().ReadInteger("CompositionPropertiesForm", "PageIndex", 0), 4);
    {
        TFCompositionProperties d;
        EXPECT_EQ(d.PCProperties->currentIndex(), 4);
        EXPECT_EQ(d.pos(), QPoint(50, 60));
    }
    // The six pages have indexes 0 to 5, so a stored 9 is out of range and the dialog falls back
    // to the first page.
    Ini().WriteInteger("CompositionPropertiesForm", "PageIndex", 9);
    TFCompositionProperties d;
    EXPECT_EQ(d.PCProperties->currentIndex(), 0);

    TFProgramModule main;
    main.Action("ACompositionProperties")->Execute(); // no document: nothing opens
    TFFileEditor* document = WizardDocument(main);
    // Registered before the command runs, as the callback has to act while the dialog is open. Its
    // Ok click ends the dialog, and the composer can be checked once Execute returns.
    WhenShown<TFCompositionProperties>([&](TFCompositionProperties& Dialog) {
        // A new document: its name as its tab shows it.
        EXPECT_EQ(Dialog.EFileName->text().toStdString(), "Untitled");
        Dialog.EComposer->setText("Named");
        for (int page : {0, 2, 3, 4, 5}) {
            Dialog.PCProperties->setCurrentIndex(page);
            // Indexed by page number; the loop skips page 1, whose slot just keeps the later names
            // in place.
            const char* names[] = {"composition-general.png", "",
                                   "composition-drums.png",   "composition-print.png",
                                   "composition-layout.png",  "composition-signature.png"};
            EXPECT_TRUE(SavePicture(Dialog, names[page]));
        }
        Dialog.BBOk->click();
    });
    main.Action("ACompositionProperties")->Execute();
    EXPECT_EQ(document->CvScore.Composer, "Named");
}

} // namespace

} // namespace CompositionPropertiesTestCases
