// The term list file and the expression settings dialog: the rows of each
// kind, the values they write into the terms, the event dialog of a MIDI-event
// term, and pictures.

#include "score/ui/TermSettings.h"
#include "controls/ECEditor.h"
#include "controls/ECImageTrack.h"
#include "platform/IniFile.h"
#include "score/ui/EventProperties.h"
#include "score/ui/TermList.h"
#include "TestSupport.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace TermSettingsTestCases {

namespace {

// Gives the output folder of these tests and creates it with any missing parents;
// create_directories accepts a folder that is already there, so each test may call it.
std::string Folder()
{
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    return folder;
}

// Removes a file left by an earlier run, so that a test reads only what it wrote itself. The file
// is not created here, and removing a missing one is no error.
std::string FreshFile(const std::string& Name)
{
    const std::string file = Folder() + "/" + Name;
    std::filesystem::remove(file);
    return file;
}

// A list of every kind, each term's flag before its value as the shipped list
// holds them.
void Fill(TECTermList& Terms)
{
    // The order is part of the tests: they address the terms by position, 0 for Fine up to 7 for
    // D.C. The fields are text, kind, Value1, Value2 and data, so cresc. has its flag 1 in Value1
    // and 20 in Value2. A new term belongs at the end, and the expected rows and drop-down texts
    // change with it.
    Terms.Add({"Fine", 0, 0, 0, ""});
    Terms.Add({"cresc.", 1, 1, 20, ""});
    Terms.Add({"rit.", 2, 0, -30, ""});
    Terms.Add({"pizz.", 3, 1, 0, "C02D"});
    Terms.Add({"mf", 1, 0, 100, ""});
    Terms.Add({"D.S.", 4, 1, 0, "Fine"});
    Terms.Add({"accel.", 2, 0, 25, ""});
    Terms.Add({"D.C.", 4, 0, 0, ""});
}

// The dialog opens in the loaded language; its rows' hints and labels, made of
// its messages, follow a change of it while it is open.
TEST(TermSettings, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TECTermList terms(FreshFile("terms-language.ini"));
    Fill(terms);
    TFTermSettings d(&terms);
    EXPECT_EQ(d.windowTitle().toStdString(), "Vortragsbezeichnungen");
    const struct {
        int Mode;
        const char* Code;
        const char* Hint;
        const char* Repeat;
    } cases[] = {{4, "DEU", "Zu einem anderen Ausdruck springen", "Kein Sprung"},
                 {4, "UKR",
                  "\u041f\u0435\u0440\u0435\u0439\u0442\u0438 \u0434\u043e \u0456\u043d\u0448\u043e\u0433\u043e "
                  "\u0432\u0438\u0440\u0430\u0437\u0443",
                  "\u0411\u0435\u0437 \u043f\u0435\u0440\u0435\u0445\u043e\u0434\u0443"},
                 {3, "RUS",
                  "\u0418\u0441\u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u044c "
                  "\u043a\u0430\u043d\u0430\u043b \u043f\u0430\u0440\u0442\u0438\u0438",
                  ""},
                 {1, "FRA", "Changement du niveau courant", ""},
                 {4, "ENU", "Jump to another expression", "No jump"}};
    // Each round builds the rows in the language left by the round before and only then loads its
    // own, so the texts checked are ones that changed under existing rows. The UKR round, for
    // example, starts from German rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        d.Mode = c.Mode;
        d.BuildRows();
        engine.LoadLanguage(c.Code);
        ASSERT_FALSE(d.Rows().empty());
        const TFTermSettings::TRow& row = d.Rows().front();
        ASSERT_NE(row.Check, nullptr);
        EXPECT_EQ(row.Check->toolTip().toStdString(), c.Hint);
        // Rows without a repeat label, as in modes 3 and 1, count as an empty text, which is what
        // their cases expect.
        EXPECT_EQ(row.RepeatLabel ? row.RepeatLabel->text().toStdString() : "", c.Repeat);
    }
    WindowLanguage::ExpectTexts(
        engine, d, *d.FLTerms,
        {{"RUS", {{"Caption", "\u041e\u0431\u043e\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u044f"}}},
         {"ENU", {{"Caption", "Expressions"}}}});
}

// Writes the entries by hand, so that forms SaveTerms would not produce are read too.
TEST(TermList, EntriesAreReadAsWrittenAndDamagedOnesAsZero)
{
    const std::string file = FreshFile("terms-read.ini");
    {
        TIniFile ini(file);
        // TermMax is a count, not the last index: 7 covers Term0 to Term6, and Term7 stays unread.
        ini.WriteInteger("Terms", "TermMax", 7);
        ini.WriteString("Terms", "Term0", "cresc.,1,20,1,");
        ini.WriteString("Terms", "Term1", "pizz.,3,0,1,C0,2D");
        // An empty entry is skipped and does not end the reading. Seven entries less this one give
        // the six terms expected, and from here on a term's index is one lower than its entry's
        // number.
        ini.WriteString("Terms", "Term2", "");
        // The piece with no comma after it goes to Value2, unless all four fields before the data
        // are closed by commas. So 42 alone gives an empty text and Value2 42, and "solo,2,5"
        // gives kind 2, Value1 0 and Value2 5. Pieces that are not numbers, such as x and y, give
        // 0.
        ini.WriteString("Terms", "Term3", "42");
        ini.WriteString("Terms", "Term4", "rit.,x,-30,y");
        ini.WriteString("Terms", "Term5", "a,b");
        ini.WriteString("Terms", "Term6", "solo,2,5");
        ini.WriteString("Terms", "Term7", "beyond,1,1,1,");
    }
    TECTermList terms(file);
    // LoadTerms replaces the list, so this term must be gone afterwards.
    terms.Add({"old", 1, 0, 0, ""});
    terms.LoadTerms();
    const struct {
        const char* Text;
        int Kind, Value1, Value2;
        const char* Data;
    } expected[] = {
        {"cresc.", 1, 20, 1, ""}, {"pizz.", 3, 0, 1, "C0,2D"}, {"", 0, 0, 42, ""},
        {"rit.", 0, -30, 0, ""},  {"a", 0, 0, 0, ""},          {"solo", 2, 0, 5, ""},
    };
    ASSERT_EQ(terms.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TECTermDescription& t = terms.Items(i);
        EXPECT_EQ(t.Text, expected[i].Text) << i;
        EXPECT_EQ(t.Kind, expected[i].Kind) << i;
        EXPECT_EQ(t.Value1, expected[i].Value1) << i;
        EXPECT_EQ(t.Value2, expected[i].Value2) << i;
        EXPECT_EQ(t.Data, expected[i].Data) << i;
    }
}

// Saves the filled list, reads it into a second one and compares every field, then searches the
// copy.
TEST(TermList, SavedListsReadBackAndFindIgnoresCaseAndInscriptions)
{
    const std::string file = FreshFile("terms-round-trip.ini");
    TECTermList terms(file);
    Fill(terms);
    terms.SaveTerms();
    // The file holds text, kind, Value1, Value2 and data in this order, the same order in which
    // LoadTerms takes them.
    EXPECT_EQ(TIniFile(file).ReadString("Terms", "Term3", ""), "pizz.,3,1,0,C02D");
    TECTermList back(file);
    back.LoadTerms();
    ASSERT_EQ(back.Count(), terms.Count());
    for (int i = 0; i < back.Count(); ++i) {
        EXPECT_EQ(back.Items(i).Text, terms.Items(i).Text);
        EXPECT_EQ(back.Items(i).Kind, terms.Items(i).Kind);
        EXPECT_EQ(back.Items(i).Value1, terms.Items(i).Value1);
        EXPECT_EQ(back.Items(i).Value2, terms.Items(i).Value2);
        EXPECT_EQ(back.Items(i).Data, terms.Items(i).Data);
    }
    // The result is compared by address: FindTerm returns a pointer to the list's own item, not to
    // a copy. The whole text must match, so "cresc" without its full stop finds nothing.
    EXPECT_EQ(back.FindTerm("CRESC."), &back.Items(1));
    EXPECT_EQ(back.FindTerm("cresc"), nullptr);
    EXPECT_EQ(back.FindTerm("fine"), nullptr); // an inscription
    EXPECT_EQ(back.FindTerm("d.s."), &back.Items(5));
}

// A mode shows the terms whose kind equals it, in list order. Each row keeps the term's index in
// the whole list, so the second row of mode 1 is mf with index 4, and its controls are named after
// 4. No term has kind 5, so that mode has no rows.
TEST(TermSettings, RowsPerMode)
{
    TECTermList terms(FreshFile("terms-rows.ini"));
    Fill(terms);
    const struct {
        int Mode;
        std::vector<std::string> Texts;
        std::vector<int> Indexes;
    } cases[] = {
        {1, {"cresc.", "mf"}, {1, 4}},
        {2, {"rit.", "accel."}, {2, 6}},
        {3, {"pizz."}, {3}},
        {4, {"D.S.", "D.C."}, {5, 7}},
        {5, {}, {}},
    };
    for (const auto& c : cases) {
        TFTermSettings dialog(&terms);
        dialog.Mode = c.Mode;
        dialog.BuildRows();
        ASSERT_EQ(dialog.Rows().size(), c.Texts.size()) << c.Mode;
        for (size_t r = 0; r < c.Texts.size(); ++r) {
            const TFTermSettings::TRow& row = dialog.Rows()[r];
            EXPECT_EQ(row.Caption->text().toStdString(), c.Texts[r]);
            EXPECT_EQ(row.Index, c.Indexes[r]);
            EXPECT_EQ(row.Caption->y(), 11 + 20 * static_cast<int>(r)) << c.Mode;
            const QString name = QString("Value%1").arg(row.Index);
            switch (c.Mode) {
            case 1:
                // The assertions on the pointers end the test before a missing control is
                // dereferenced; which controls a row has depends on the mode.
                ASSERT_TRUE(row.Track && row.Check && row.ValueLabel);
                EXPECT_EQ(row.Track->objectName(), name);
                EXPECT_EQ(row.ValueLabel->objectName(), "L" + name);
                EXPECT_EQ(row.Track->geometry().left(), 156);
                EXPECT_EQ(row.Track->width(), 170);
                EXPECT_EQ(row.Ticks.size(), 3u);
                // The first tick stands 6 pixels inside the track's left edge: 156 + 6 = 162.
                EXPECT_EQ(row.Ticks[0]->geometry(), QRect(162, row.Track->y() - 10, 1, 6));
                break;
            case 2:
                ASSERT_TRUE(row.Track && row.ValueLabel);
                EXPECT_EQ(row.Check, nullptr);
                EXPECT_EQ(row.Track->geometry().left(), 136);
                EXPECT_EQ(row.Track->width(), 192);
                EXPECT_EQ(row.Track->Min(), -100);
                EXPECT_EQ(row.Track->Max(), 100);
                // The last tick stands 6 pixels inside the right edge: 136 + 192 - 6 = 322.
                EXPECT_EQ(row.Ticks[2]->x(), 322);
                break;
            case 3:
            case 4:
                ASSERT_TRUE(row.Editor && row.Check);
                EXPECT_EQ(row.Editor->objectName(), name);
                EXPECT_EQ(row.Editor->geometry(), QRect(156, row.Check->y() - 1, 170, row.Editor->height()));
                EXPECT_EQ(row.Track, nullptr);
                break;
            }
        }
    }
    // The relative box sets the dynamic ranges; the values come from the terms.
    TFTermSettings dialog(&terms);
    // Mode is left as constructed, and the rows are those of mode 1. cresc. has Value1 1 and gets
    // the relative range from -63, mf has 0 and gets 0 to 127.
    dialog.BuildRows();
    EXPECT_EQ(dialog.Rows()[0].Track->Min(), -63);
    EXPECT_EQ(dialog.Rows()[0].Track->Position(), 20);
    EXPECT_TRUE(dialog.Rows()[0].Check->isChecked());
    EXPECT_EQ(dialog.Rows()[1].Track->Min(), 0);
    EXPECT_EQ(dialog.Rows()[1].Track->Max(), 127);
    EXPECT_EQ(dialog.Rows()[1].ValueLabel->text(), "100");
    // Building again replaces the rows.
    dialog.BuildRows();
    EXPECT_EQ(dialog.Rows().size(), 2u);
    // The old boxes must be deleted at once: no events run between the two builds, so boxes
    // waiting for a deferred deletion would still be found here and make four.
    EXPECT_EQ(dialog.RowArea()->findChildren<QCheckBox*>().size(), 2);
}

// Works the controls of each mode and looks at the terms straight after, without closing the
// dialog: every change is written at once.
TEST(TermSettings, ChangesGoIntoTheTerms)
{
    TECTermList terms(FreshFile("terms-changes.ini"));
    Fill(terms);
    TFTermSettings dialog(&terms);
    dialog.BuildRows();
    // mf at 100: ticking the relative box limits it to 63; unticking keeps 63.
    const TFTermSettings::TRow& mf = dialog.Rows()[1];
    // The box is stored as Value1 and switches the track's range; a value outside the new range
    // moves to its nearest end, in the track, the label and the term alike.
    mf.Check->click();
    EXPECT_EQ(terms.Items(4).Value1, 1);
    EXPECT_EQ(terms.Items(4).Value2, 63);
    EXPECT_EQ(mf.Track->Min(), -63);
    EXPECT_EQ(mf.ValueLabel->text(), "63");
    mf.Track->SetPosition(-40);
    EXPECT_EQ(terms.Items(4).Value2, -40);
    EXPECT_EQ(mf.ValueLabel->text(), "-40");
    mf.Check->click();
    EXPECT_EQ(terms.Items(4).Value1, 0);
    // The absolute range starts at 0, so -40 becomes 0.
    EXPECT_EQ(terms.Items(4).Value2, 0);
    mf.Track->SetPosition(127);
    mf.Check->click();
    mf.Check->click();
    EXPECT_EQ(terms.Items(4).Value2, 63);

    dialog.Mode = 2;
    // Building replaces the rows, so the reference mf must not be used from here on.
    dialog.BuildRows();
    EXPECT_EQ(dialog.Rows()[0].Track->Position(), -30);
    dialog.Rows()[1].Track->SetPosition(-100);
    EXPECT_EQ(terms.Items(6).Value2, -100);
    // A tempo row has no box, and moving its track leaves Value1 alone.
    EXPECT_EQ(terms.Items(6).Value1, 0);

    dialog.Mode = 4;
    // Showing the dialog builds the rows for the mode set before, so BuildRows is not called here.
    // It must be shown anyway, because isVisible is false for any child of a hidden window.
    dialog.show();
    QApplication::processEvents();
    const TFTermSettings::TRow& ds = dialog.Rows()[0];
    const TFTermSettings::TRow& dc = dialog.Rows()[1];
    // The editor shows only while the row's box is ticked: D.S. starts with Value1 1, D.C. with 0.
    EXPECT_TRUE(ds.Editor->isVisible());
    EXPECT_FALSE(dc.Editor->isVisible());
    // The list holds the texts of every other term, of every kind.
    EXPECT_EQ(ds.Editor->DropDownList(),
              (std::vector<std::string>{"Fine", "cresc.", "rit.", "pizz.", "mf", "accel.", "D.C."}));
    dc.Check->click();
    EXPECT_TRUE(dc.Editor->isVisible());
    EXPECT_EQ(terms.Items(7).Value1, 1);
    dc.Editor->setText("D.S.");
    EXPECT_EQ(terms.Items(7).Data, "D.S.");
    ds.Check->click();
    EXPECT_FALSE(ds.Editor->isVisible());
    EXPECT_EQ(terms.Items(5).Value1, 0);

    dialog.Mode = 3;
    dialog.BuildRows();
    EXPECT_TRUE(dialog.Rows()[0].Check->isChecked());
    dialog.Rows()[0].Check->click();
    EXPECT_EQ(terms.Items(3).Value1, 0);
    dialog.hide();
}

// Opens the event dialog twice, first accepting a new text and then rejecting another.
TEST(TermSettings, AMidiEventTermTakesTheTextOfTheEventDialog)
{
    TECTermList terms(FreshFile("terms-event.ini"));
    Fill(terms);
    TFTermSettings dialog(&terms);
    dialog.Mode = 3;
    dialog.BuildRows();
    int prepared = 0;
    dialog.OnEventDialog = [&](TFEventProperties&) { ++prepared; };
    std::string shown;
    for (const bool ok : {true, false}) {
        // EditorButtonClick runs a modal dialog and returns only when it closes, so the answer is
        // queued first and runs in the event loop of that dialog.
        QTimer::singleShot(0, [&, ok] {
            auto* events = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(events, nullptr);
            auto* properties = static_cast<TFEventProperties*>(events);
            shown = properties->EventText();
            properties->SetEventText(ok ? "B0075A" : "9040");
            if (ok)
                properties->BBOkClick();
            else
                properties->reject();
        });
        // Rows gives constant access only, while the handler takes a row it may change.
        dialog.EditorButtonClick(const_cast<TFTermSettings::TRow&>(dialog.Rows()[0]));
    }
    EXPECT_EQ(prepared, 2);
    // This is the text the second dialog opened with: the one accepted in the first round. The
    // rejected "9040" must not reach the term.
    EXPECT_EQ(shown, "B0075A");
    EXPECT_EQ(terms.Items(3).Data, "B0075A");
}

// The file is read back without a call of SaveTerms here, so the dialog itself must have written
// it.
TEST(TermSettings, ClosingWritesTheListAndNoListGivesAnEmptyDialog)
{
    const std::string file = FreshFile("terms-close.ini");
    TECTermList terms(file);
    Fill(terms);
    {
        TFTermSettings dialog(&terms);
        dialog.BuildRows();
        dialog.Rows()[0].Track->SetPosition(7);
        // exec blocks until the dialog closes, so the closing is queued before it. Even reject
        // keeps the change, as the track had already put 7 into the term.
        QTimer::singleShot(0, [&] { dialog.reject(); });
        dialog.exec();
    }
    // The empty data leaves the trailing comma.
    EXPECT_EQ(TIniFile(file).ReadString("Terms", "Term1", ""), "cresc.,1,1,7,");
    TFTermSettings none(nullptr);
    none.BuildRows();
    EXPECT_TRUE(none.Rows().empty());
}

// Saves one picture per mode for viewing by eye, and checks only that each row has drawn
// something.
TEST(TermSettings, Pictures)
{
    TECTermList terms(FreshFile("terms-pictures.ini"));
    Fill(terms);
    for (const int mode : {1, 2, 3, 4}) {
        TFTermSettings dialog(&terms);
        dialog.Mode = mode;
        dialog.show();
        QApplication::processEvents();
        const QImage picture = dialog.grab().toImage();
        ASSERT_TRUE(picture.save(QString::fromStdString(Folder() + "/term-settings-" + std::to_string(mode) + ".png")));
        // Something is drawn on every row: dark pixels right of the captions.
        for (const TFTermSettings::TRow& row : dialog.Rows()) {
            // The caption's own position is relative to its parent, while the picture covers the
            // whole dialog, so it is converted to dialog coordinates first.
            const QPoint at = row.Caption->mapTo(&dialog, QPoint(0, 0));
            int dark = 0;
            for (int x = 130; x < 330 && x < picture.width(); ++x)
                for (int y = at.y() - 2; y < at.y() + 16; ++y)
                    if (qGray(picture.pixel(x, y)) < 100) ++dark;
            EXPECT_GT(dark, 10) << mode << " " << row.Caption->text().toStdString();
        }
        dialog.hide();
    }
}

} // namespace

} // namespace TermSettingsTestCases
