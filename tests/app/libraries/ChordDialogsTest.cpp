// The user-chord dialogs and the chord palette's list: properties and saving,
// the list manager, the all-chords popup, the import of chord files.

#include "dialogs/ChordDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "libraries/Chord.h"
#include "libraries/ChordDescription.h"
#include "libraries/ECChordEditor.h"
#include "palettes/Chords.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ChordDialogsTestCases {

namespace {

// Sets the text alone; the record's other fields keep their defaults.
TCvChordRecord Token(const std::string& Text)
{
    TCvChordRecord r;
    r.Text = Text;
    return r;
}

// Holds the palette that the dialogs work on. They are constructed without a reference to it and
// still show and change its chords, so it has to exist before a test opens one.
class ChordDialogs : public DialogTest::TDialogFixture {
protected:
    ChordDialogs() { Palette = std::make_unique<TFChords>(); }
    // The palette goes first, while the base fixture is still whole.
    ~ChordDialogs() override { Palette.reset(); }

    // A user chord of the palette, its file written to the Templates folder.
    TCvChordDescription* AddChord(const std::string& File, const std::string& Group, const std::string& Name,
                                  bool Write = true)
    {
        // The palette takes ownership, so the returned pointer is good only while the chord stays
        // in UserChords. New chords go to the end, which makes the order of the calls the order
        // Files() reports. With Write false the palette knows a chord that has no file on disk.
        auto chord = std::make_unique<TCvChordDescription>();
        chord->FileName = File;
        chord->Group = Group;
        chord->Description = "about " + File;
        chord->Tokens = {Token(Name)};
        chord->Loaded = 1;
        if (Write) chord->Save();
        TCvChordDescription* raw = chord.get();
        Palette->UserChords.push_back(std::move(chord));
        return raw;
    }
    // Lists the names in the palette's order, so comparisons with it check the order as well as
    // the contents.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& c : Palette->UserChords) files.push_back(c->FileName);
        return files;
    }

    std::unique_ptr<TFChords> Palette;
};

TEST_F(ChordDialogs, PropertiesShowTheChordAndThePalettesGroups)
{
    AddChord("a", "Jazz", "7");
    AddChord("b", "jazz", "9");
    AddChord("c", "Pop", "6");
    TCvChordDescription chord;
    chord.FileName = "mine";
    chord.Group = "Blues";
    chord.Description = "shell voicing";
    chord.Tokens = {Token("m"), Token("7")};
    TFChordProperties dialog;
    dialog.SetChord(&chord);
    // SetChord() puts an "X" in front of the chord's own tokens: "m", "7" becomes "X", "m", "7",
    // with the cursor on the first token after the "X".
    ASSERT_EQ(dialog.CEName->Tokens().size(), 3u);
    EXPECT_EQ(dialog.CEName->Tokens()[0].Text, "X");
    EXPECT_EQ(dialog.CEName->Tokens()[2].Text, "7");
    EXPECT_EQ(dialog.CEName->CurrentIndex(), 1);
    EXPECT_EQ(dialog.EDescription->text(), "shell voicing");
    EXPECT_EQ(dialog.EFileName->text(), "mine");
    EXPECT_EQ(dialog.CBGroup->currentText(), "Blues");
    // "Jazz" and "jazz" count as one group under the spelling met first. The chord's own group,
    // "Blues", is shown as the current text but is not added to the list.
    ASSERT_EQ(dialog.CBGroup->count(), 2) << "groups once each, without regard to case";
    EXPECT_EQ(dialog.CBGroup->itemText(0), "Jazz");
    EXPECT_EQ(dialog.CBGroup->itemText(1), "Pop");

    // A chord without tokens gets one empty token after the "X".
    TCvChordDescription empty;
    TFChordProperties second;
    second.SetChord(&empty);
    ASSERT_EQ(second.CEName->Tokens().size(), 2u);
    EXPECT_EQ(second.CEName->Tokens()[1].Text, "");
}

TEST_F(ChordDialogs, SavingAsksWhereItMustAndWritesTheLibraryFile)
{
    // This chord has a file on disk and an entry in the palette, which the two "existing" cases
    // below run into.
    AddChord("taken", "", "7");
    // The order of the cases matters: answering Yes removes "taken" from the palette, so the No
    // case has to come before it.
    struct {
        const char* Case;
        std::string FileName;
        std::vector<QString> Answers;
        bool Accepted;
        size_t Messages;
    } cases[] = {{"empty name", "", {"Ok"}, false, 1},
                 {"existing, No", "taken", {"No"}, false, 1},
                 {"separator", "../outside", {"Ok"}, false, 1},
                 {"new file", "fresh", {}, true, 0},
                 {"existing, Yes", "taken", {"Yes"}, true, 1}};
    for (const auto& c : cases) {
        TCvChordDescription chord;
        TFChordProperties dialog;
        dialog.SetChord(&chord);
        dialog.SetShowFileName(true);
        dialog.show();
        // Index 1 is the empty token that a chord without tokens gets after the "X".
        dialog.CEName->Tokens()[1].Text = "maj7";
        dialog.EFileName->setText(QString::fromStdString(c.FileName));
        dialog.EDescription->setText("bright");
        // The answers are queued before the click because a message box is modal: BBSaveClick()
        // does not return until it has been answered.
        AppTest::TModalAnswers answers;
        for (const QString& a : c.Answers) answers.Add(answers.Click(a));
        // Starting from Rejected, an Accepted result can only have been set by the save itself.
        dialog.setResult(QDialog::Rejected);
        dialog.BBSaveClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted) << c.Case;
        EXPECT_EQ(answers.Answered(), c.Messages) << c.Case;
        if (std::string(c.Case) == "empty name") {
            ASSERT_EQ(answers.Texts.size(), 1u);
            EXPECT_NE(answers.Texts[0].find("File name"), std::string::npos) << answers.Texts[0];
        }
        if (!c.Accepted) continue;
        TCvChordDescription read;
        read.LoadFromFile((Templates() / (c.FileName + ".chd")).string());
        // One token comes back, so the leading "X" belongs to the display and is not written to
        // the file.
        ASSERT_EQ(read.Tokens.size(), 1u) << c.Case;
        EXPECT_EQ(read.Tokens[0].Text, "maj7");
        EXPECT_EQ(read.Description, "bright");
    }
    // This is where "../outside" would have landed, one level above the library folder, had the
    // name been accepted.
    EXPECT_FALSE(std::filesystem::exists(FFolder / "Corvantide5" / "outside.chd"));
    // The file saved as "fresh" does not show up either: the dialog writes the file but does not
    // add the chord to the palette.
    EXPECT_EQ(Files(), std::vector<std::string>{}) << "Yes took the palette's chord of that file away";
}

// Saving over a chord whose file cannot be replaced: the reason is told, the
// dialog stays open and the palette keeps the chord it holds.
TEST_F(ChordDialogs, AChordThatCannotReplaceItsFileLeavesThePaletteAsItWas)
{
    AddChord("held", "", "7", false);
    // A directory of the same name stands where the file should go, so the write must fail even
    // after the user has agreed to replace it.
    std::filesystem::create_directories(Templates() / "held.chd");
    TCvChordDescription chord;
    TFChordProperties dialog;
    dialog.SetChord(&chord);
    dialog.SetShowFileName(true);
    dialog.show();
    dialog.EFileName->setText("held");
    AppTest::TModalAnswers answers;
    // Two boxes are expected in this order: the question about replacing, then the message with
    // the reason for the failure.
    answers.Add(answers.Click("Yes"));
    answers.Add(answers.Click("Ok"));
    dialog.setResult(QDialog::Rejected);
    dialog.BBSaveClick();
    EXPECT_EQ(answers.Answered(), 2u);
    ASSERT_EQ(answers.Texts.size(), 2u);
    EXPECT_NE(answers.Texts[1].find((Templates() / "held.chd").string()), std::string::npos) << answers.Texts[1];
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The palette may give up its chord only once the new file is in place; otherwise a failed
    // save would lose the chord from the list.
    EXPECT_EQ(Files(), std::vector<std::string>{"held"});
    std::filesystem::remove_all(Templates() / "held.chd");
}

TEST_F(ChordDialogs, BrowseModeExportsAnywhereAndClosesWithoutOk)
{
    TCvChordDescription chord;
    TFChordProperties dialog;
    dialog.SetChord(&chord);
    dialog.SetShowBrowse(true);
    EXPECT_FALSE(dialog.SBBrowse->isHidden());
    const std::filesystem::path target = FFolder / "export.acc";
    dialog.EFileName->setText(QString::fromStdString(target.string()));
    // The result is set to Accepted beforehand so that the Rejected checked below must come from
    // the call.
    dialog.setResult(QDialog::Accepted);
    dialog.BBSaveClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The extension typed by the user is replaced: "export.acc" is written as "export.chd".
    EXPECT_TRUE(std::filesystem::exists(FFolder / "export.chd"));
}

TEST_F(ChordDialogs, RemovingOneChordAsksTwiceAndSeveralAskTwiceInAll)
{
    for (const char* file : {"one", "two", "three", "four"}) AddChord(file, "", file);
    {
        TFChordList list;
        ASSERT_EQ(list.LVChords->topLevelItemCount(), 4);
        // The first column shows the "X" followed by the chord's tokens, the second its
        // description.
        EXPECT_EQ(list.LVChords->topLevelItem(0)->text(0), "Xone");
        EXPECT_EQ(list.LVChords->topLevelItem(0)->text(1), "about one");
        EXPECT_TRUE(list.LVChords->topLevelItem(0)->isSelected());
        // The first row is selected when the list opens; making the second row current moves the
        // selection there, so only "two" is removed.
        list.LVChords->setCurrentItem(list.LVChords->topLevelItem(1));
        AppTest::TModalAnswers answers;
        // The first answer removes the chord from the palette, the second deletes its file as
        // well. The block below separates the two by answering No to the second.
        answers.Add(answers.Click("Yes"));
        answers.Add(answers.Click("Yes"));
        list.BBDeleteClick();
        EXPECT_EQ(answers.Answered(), 2u);
        EXPECT_EQ(Files(), (std::vector<std::string>{"one", "three", "four"}));
        EXPECT_FALSE(std::filesystem::exists(Templates() / "two.chd"));
        // The selection stays on index 1, which now holds "three", the chord that moved up.
        EXPECT_TRUE(list.LVChords->topLevelItem(1)->isSelected()) << "the remembered index";
    }
    {
        TFChordList list;
        // The rows are now "one", "three", "four". Selecting rows 0 and 2 leaves only "three", and
        // two questions cover both chords together.
        list.LVChords->topLevelItem(0)->setSelected(true);
        list.LVChords->topLevelItem(2)->setSelected(true);
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        answers.Add(answers.Click("No"));
        list.BBDeleteClick();
        EXPECT_EQ(answers.Answered(), 2u);
        EXPECT_EQ(Files(), (std::vector<std::string>{"three"}));
        EXPECT_TRUE(std::filesystem::exists(Templates() / "one.chd")) << "the files stay";
        // No at the first question removes nothing.
        AppTest::TModalAnswers no;
        // A single answer is queued, since No at the first question must end the removal before
        // the one about files.
        no.Add(no.Click("No"));
        list.LVChords->topLevelItem(0)->setSelected(true);
        list.BBDeleteClick();
        EXPECT_EQ(Files(), (std::vector<std::string>{"three"}));
    }
}

// A chord the chord list removes leaves the open popup of all chords at once.
TEST_F(ChordDialogs, TheAllChordsPopupFollowsTheLibrary)
{
    for (const char* file : {"one", "two", "three"}) AddChord(file, "", file);
    // Allocated with new and not deleted here, because the popup destroys itself after a chord has
    // been chosen.
    auto* popup = new TFAllChords();
    popup->show();
    // Open, as while its remove button's list is open.
    popup->HoldOpen = true;
    ASSERT_EQ(popup->Buttons().size(), 3u);
    {
        TFChordList list;
        list.LVChords->setCurrentItem(list.LVChords->topLevelItem(1));
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        answers.Add(answers.Click("Yes"));
        list.BBDeleteClick();
        ASSERT_EQ(Files(), (std::vector<std::string>{"one", "three"}));
    }
    popup->HoldOpen = false;
    // Three buttons became two while the popup stayed open, so the removal reached it without its
    // being built again by the test.
    ASSERT_EQ(popup->Buttons().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Each remaining button must lead to a chord the palette still owns; one left behind for
        // "two" would refer to a destroyed object.
        EXPECT_EQ(popup->ButtonChord(popup->Buttons()[i]), Palette->UserChords[i].get());
        // Grabbing a button makes it paint, which shows that it can still draw itself after the
        // removal.
        EXPECT_FALSE(popup->Buttons()[i]->grab().isNull());
    }
    QPointer<TFAllChords> alive = popup;
    popup->ChordButtonClick(popup->Buttons()[1]);
    // Clicking the second button moves "three" to the front, ahead of "one".
    EXPECT_EQ(Files(), (std::vector<std::string>{"three", "one"}));
    // Qt carries out a deferred deletion only when its event is processed. Sending those events
    // here lets the QPointer turn null without running an event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ChordDialogs, AllChordsPopupLaysOutGroupsInRows)
{
    // 39 chords: 5 a row, 326 wide; 40: 8 a row, 500 wide.
    for (int count : {39, 40}) {
        // The popup lays itself out when it is constructed, so the palette is filled anew first
        // and a fresh popup is made for each count.
        Palette->UserChords.clear();
        for (int i = 0; i < count; ++i) AddChord("c" + std::to_string(i), "", std::to_string(i), false);
        auto* popup = new TFAllChords();
        // Buttons stand 58 pixels apart, so 5 of them take 290 and 8 take 464; both widths are 36
        // more than that.
        EXPECT_EQ(popup->width(), count == 40 ? 500 : 326) << count;
        const int perRow = count == 40 ? 8 : 5;
        EXPECT_EQ(popup->Buttons()[static_cast<size_t>(perRow - 1)]->y(), popup->Buttons()[0]->y()) << count;
        // The first button past a full row starts the next one at x = 0, 19 pixels lower: 18 for
        // the button and 1 between rows.
        EXPECT_EQ(popup->Buttons()[static_cast<size_t>(perRow)]->y(), popup->Buttons()[0]->y() + 19) << count;
        EXPECT_EQ(popup->Buttons()[static_cast<size_t>(perRow)]->x(), 0);
        // This popup was never shown or clicked, so it does not delete itself and the test has to.
        delete popup;
    }
    // Group "A" fills exactly one row of five: group "B" starts after an empty row.
    Palette->UserChords.clear();
    // Group "b" is added first and in lower case, so "A" can come first in the popup only through
    // a sort that ignores case.
    for (int i = 0; i < 5; ++i) AddChord("b" + std::to_string(i), "b", "B", false);
    for (int i = 0; i < 5; ++i) AddChord("a" + std::to_string(i), "A", "A", false);
    auto* popup = new TFAllChords();
    const auto& buttons = popup->Buttons();
    ASSERT_EQ(buttons.size(), 10u);
    EXPECT_EQ(popup->ButtonChord(buttons[0])->Group, "A") << "sorted by group without regard to case";
    EXPECT_EQ(buttons[0]->geometry(), QRect(0, 16, 57, 18));
    EXPECT_EQ(buttons[4]->x(), 4 * 58);
    // The sum is 70: 16 for the first label, 19 for the full row, 19 for the empty row and 16 for
    // the second label.
    EXPECT_EQ(buttons[5]->y(), 16 + 19 + 16 + 19);
    ASSERT_EQ(popup->Labels().size(), 2u);
    EXPECT_EQ(popup->Labels()[0]->text(), "A");
    EXPECT_EQ(popup->Labels()[1]->pos(), QPoint(8, buttons[5]->y() - 16));
    // The last row starts at 70 and takes 19, and 28 more pixels lie below it, which makes 117.
    EXPECT_EQ(popup->height(), 16 + 19 + 16 + 19 + 19 + 28);
    // A click moves the chord to the front of the palette's list and closes the popup.
    TCvChordDescription* chosen = popup->ButtonChord(buttons[7]);
    popup->show();
    QPointer<TFAllChords> alive = popup;
    popup->ChordButtonClick(buttons[7]);
    EXPECT_EQ(Palette->UserChords.front().get(), chosen);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ChordDialogs, ImportTakesNewFilesAndAsksBeforeReplacing)
{
    std::filesystem::create_directories(FFolder / "outside");
    auto writeChord = [&](const std::filesystem::path& Path, const std::string& Name) {
        TCvChordDescription c;
        c.Tokens = {Token(Name)};
        c.SaveToFile(Path.string());
    };
    writeChord(FFolder / "outside" / "sixth.chd", "6");
    writeChord(FFolder / "outside" / "ninth.chd", "9");
    EXPECT_TRUE(Palette->ImportChordFiles(
        {(FFolder / "outside" / "sixth.chd").string(), (FFolder / "outside" / "ninth.chd").string()}));
    // Each imported chord goes to the front, so the file named last in the call comes first.
    EXPECT_EQ(Files(), (std::vector<std::string>{"ninth", "sixth"}));
    EXPECT_TRUE(std::filesystem::exists(Templates() / "sixth.chd"));
    // The import also stores the palette's list on disk. ChordMax is the number of entries, not
    // the last index: two chords are kept as Chord0 and Chord1.
    TIniFile list(Chord::ListFileName());
    EXPECT_EQ(list.ReadString("Chords", "Chord0", ""), "ninth");
    EXPECT_EQ(list.ReadInteger("Chords", "ChordMax", 0), 2);
    ASSERT_NE(Palette->ChordButton(Palette->UserChords[0].get()), nullptr);
    EXPECT_EQ(Palette->ChordButton(Palette->UserChords[0].get())->Caption(), "X9");

    // The library's own file again: nothing new, nothing asked.
    AppTest::TModalAnswers none;
    // No answers are queued, so the import must get through without opening a box.
    EXPECT_TRUE(Palette->ImportChordFiles({(Templates() / "sixth.chd").string()}));
    EXPECT_EQ(none.Answered(), 0u);
    EXPECT_EQ(Files().size(), 2u);

    // Another file of a name the library holds: No stops; Yes replaces.
    writeChord(FFolder / "outside" / "sixth.chd", "add6");
    // No comes first: it must return false and leave the library as it is, so that the same
    // question comes up again for Yes.
    for (const char* answer : {"No", "Yes"}) {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click(answer));
        const bool taken = Palette->ImportChordFiles({(FFolder / "outside" / "sixth.chd").string()});
        EXPECT_EQ(taken, std::string(answer) == "Yes");
        EXPECT_EQ(answers.Answered(), 1u);
    }
    // The replaced chord moves to the front as a new one would, without a second entry under its
    // name.
    EXPECT_EQ(Files(), (std::vector<std::string>{"sixth", "ninth"}));
    TCvChordDescription replaced;
    replaced.LoadFromFile((Templates() / "sixth.chd").string());
    EXPECT_EQ(replaced.Tokens[0].Text, "add6");

    // A missing file and an unreadable one are reported and end the import.
    std::ofstream(FFolder / "outside" / "bad.chd") << "not a chord";
    // A good file follows the bad one in the call. The import still returns false after a single
    // message, and the palette keeps its two chords.
    for (const char* file : {"missing.chd", "bad.chd"}) {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Ok"));
        EXPECT_FALSE(Palette->ImportChordFiles(
            {(FFolder / "outside" / file).string(), (FFolder / "outside" / "ninth.chd").string()}));
        EXPECT_EQ(answers.Answered(), 1u) << file;
    }
    EXPECT_EQ(Files().size(), 2u);
}

// A library folder that refuses the copy: the import says why (the file and
// the system's reason), takes nothing, and the program goes on.
TEST_F(ChordDialogs, AnImportThatCannotBeWrittenIsReported)
{
    std::filesystem::create_directories(FFolder / "outside");
    TCvChordDescription chord;
    chord.Tokens = {Token("6")};
    chord.SaveToFile((FFolder / "outside" / "sixth.chd").string());
    // The library folder is replaced by a plain file of the same name. Any path below it then
    // fails with ENOTDIR, which works whatever rights the user running the test has.
    std::filesystem::remove_all(Templates());
    std::filesystem::create_directories(Templates().parent_path());
    std::ofstream(Templates()) << "a file where the folder should be";
    AppTest::TModalAnswers answers;
    answers.Add(answers.Click("Ok"));
    EXPECT_FALSE(Palette->ImportChordFiles({(FFolder / "outside" / "sixth.chd").string()}));
    EXPECT_EQ(answers.Answered(), 1u);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find((Templates() / "sixth.chd").string()), std::string::npos) << answers.Texts[0];
    // The expected reason is taken from strerror() at run time, so the check does not depend on
    // the system's wording.
    EXPECT_NE(answers.Texts[0].find(std::strerror(ENOTDIR)), std::string::npos) << answers.Texts[0];
    EXPECT_TRUE(Files().empty());
    std::filesystem::remove(Templates());
}

TEST_F(ChordDialogs, StripButtonsStandInColumnsOfThreeAndGoWithTheirChords)
{
    for (int i = 0; i < 4; ++i) AddChord("s" + std::to_string(i), "", "7", false);
    // AddChord() puts chords straight into UserChords, so the buttons have to be built by an
    // explicit call.
    Palette->RebuildButtons();
    // Columns fill from top to bottom: the first three buttons stand at y = 0, 19 and 38, and the
    // fourth opens the next column at x = 58, y = 0.
    const int y[] = {0, 19, 38, 0}, x[] = {0, 0, 0, 58};
    for (int i = 0; i < 4; ++i) {
        TECCharButton* b = Palette->ChordButton(Palette->UserChords[static_cast<size_t>(i)].get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->pos(), QPoint(x[i], y[i])) << i;
    }
    QPointer<TECCharButton> button = Palette->ChordButton(Palette->UserChords[1].get());
    // The name differs in case from the stored "s1", so the removal must ignore case.
    Palette->RemoveUserChord("S1");
    EXPECT_TRUE(button.isNull()) << "a removed chord takes its button with it";
    EXPECT_EQ(Files(), (std::vector<std::string>{"s0", "s2", "s3"}));
}

TEST_F(ChordDialogs, Pictures)
{
    // The number of chords so far makes each file name unique: Jazz0, Jazz1, Pop2.
    for (const char* group : {"Jazz", "Jazz", "Pop"})
        AddChord(std::string(group) + std::to_string(Files().size()), group, "m7");
    TCvChordDescription chord;
    const uint8_t code[] = {3, 0, 0, 0x30, 0x12};
    CvElements::ChordCodeToTokens(code, chord.Tokens);
    // SetChord() puts its "X" in front of the tokens, so a root left in place would appear as well
    // as the "X".
    chord.Tokens.erase(chord.Tokens.begin()); // the root
    chord.FileName = "maj7";
    chord.Group = "Jazz";
    chord.Description = "major seventh";
    TFChordProperties properties;
    properties.SetChord(&chord);
    EXPECT_TRUE(DialogTest::SavePicture(properties, "chord-properties.png"));
    TFChordList list;
    EXPECT_TRUE(DialogTest::SavePicture(list, "chord-list.png"));
    auto* popup = new TFAllChords();
    EXPECT_TRUE(DialogTest::SavePicture(*popup, "all-chords.png"));
    delete popup;
}

// The chord properties and the chord list open in the loaded language and follows a change of it.
TEST_F(ChordDialogs, ItsWindowsStandInTheChosenLanguage)
{
    // The engine is declared after its owner and so is destroyed first. It leaves the owner's list
    // of children in time and is not deleted twice.
    QObject owner;
    TECLanguage engine(&owner);
    // The language is loaded before the dialog is constructed, so the first set of texts checks
    // how the window opens; the later sets check that it follows a change.
    engine.LoadLanguage("DEU");
    TFChordProperties properties;
    WindowLanguage::ExpectTexts(engine, properties, *properties.FLChordProperties,
                                {{"DEU",
                                  {{"Caption", "Akkord"},
                                   {"LGroup.Caption", "Gruppe"},
                                   {"LFileName.Caption", "Dateiname"},
                                   {"BBSave.Caption", "Speichern"}}},
                                 {"RUS",
                                  {{"LDescription.Caption", "\u041e\u043f\u0438\u0441\u0430\u043d\u0438\u0435"},
                                   {"BBCancel.Caption", "\u041e\u0442\u043c\u0435\u043d\u0430"}}},
                                 {"ENU",
                                  {{"Caption", "Chord"},
                                   {"LGroup.Caption", "Group"},
                                   {"CBFixedOctave.Caption", "Fixed octave"},
                                   {"BBSave.Caption", "Save"}}}});
    // The checks above end with another language, so German is loaded again for the list to open
    // in it.
    engine.LoadLanguage("DEU");
    TFChordList list;
    WindowLanguage::ExpectTexts(
        engine, list, *list.FLChordList,
        {{"DEU",
          {{"Caption", "Akkordliste"},
           {"LVChords.Columns[1].Caption", "Beschreibung"},
           {"BBDelete.Caption", "Entfernen"},
           {"BBOk.Caption", "Schlie\u00dfen"}}},
         {"UKR",
          {{"LVChords.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430"},
           {"BBHelp.Caption", "\u0414\u043e\u0432\u0456\u0434\u043a\u0430"}}},
         {"ENU", {{"Caption", "Chords list"}, {"LVChords.Columns[0].Caption", "Name"}, {"BBEdit.Caption", "Edit"}}}});
}

} // namespace

} // namespace ChordDialogsTestCases
