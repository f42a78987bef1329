// The guitar list dialog: tuning rows, counts, transposition, guitars added,
// renamed and deleted, chord frames through the frame dialog.

#include "dialogs/GuitarList.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECStringGrid.h"
#include "dialogs/FrameDialogs.h"
#include "libraries/Guitars.h"
#include "libraries/Transports.h"
#include "palettes/GetName.h"
#include "palettes/Guitar.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace GuitarListTestCases {

namespace {

// Each test starts from two guitars in the palette: "Classic" with six strings and three chord
// frames, "Bass" with four strings and a transposition. The dialog takes no arguments and works on
// the palette's own guitar objects, so a test can change a guitar through G() and read the result
// in the dialog, or the other way round.
class GuitarList : public DialogTest::TDialogFixture {
protected:
    GuitarList()
    {
        // This library is local to the constructor, so the dialogs can only get the two
        // transpositions from the file that Save writes. Their order fixes the combo box indexes:
        // 0 is no transposition, 1 "Fifth down", 2 "Octave down".
        TCvTransports library;
        TCvTransportDescription* fifth = library.Add();
        fifth->Name = "Fifth down";
        fifth->Entries() = {Transport::MakeEntry(-7)};
        TCvTransportDescription* octave = library.Add();
        octave->Name = "Octave down";
        octave->Entries() = {Transport::MakeEntry(-12)};
        library.Save();
        Palette = std::make_unique<TFGuitar>();
        for (const char* name : {"Classic", "Bass"}) {
            auto g = std::make_unique<TCvGuitarDescription>();
            g->Name = name;
            g->FileName = std::string(name) + ".gtr";
            Palette->Guitars.push_back(std::move(g));
        }
        // Pitches are semitone numbers with twelve to an octave, 0 being "0 C". Index 0 is the
        // lowest string: 40 is 3 * 12 + 4, "3 E", and 64 is 5 * 12 + 4, "5 E".
        const uint8_t standard[] = {40, 45, 50, 55, 59, 64};
        for (int i = 0; i < 6; ++i) Palette->Guitars[0]->SetTuning(i, standard[i]);
        Palette->Guitars[1]->SetStringCount(4);
        // The entry equals that of the library's second description, which lets the dialog show
        // index 2 for this guitar.
        Palette->Guitars[1]->SetTransposition(1, &octave->Entries()[0]);
        // The first byte of a chord code is the number of bytes after the second: 2 for a
        // four-byte code, 3 for a five-byte one. The third byte counts the note letters from C, so
        // 0 is C, 4 is G and 5 is A. The three frames read C, Am7 and a G chord.
        Palette->Guitars[0]->AddFrame()->ChordCode() = {2, 0, 0, 0x10};
        Palette->Guitars[0]->AddFrame()->ChordCode() = {3, 0, 5, 0x20, 0x12};
        Palette->Guitars[0]->AddFrame()->ChordCode() = {2, 0, 4, 0x12};
        // A row count set on purpose, so that the frame dialog test can see it survive an edit.
        Palette->Guitars[0]->GetFrame(2)->SetFretRowCount(4);
    }
    ~GuitarList() override { Palette.reset(); }
    // Looks the guitar up by its present position, without a range check. After the first guitar
    // is deleted, G(0) means "Bass".
    TCvGuitarDescription& G(size_t I) { return *Palette->Guitars[I]; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& g : Palette->Guitars) names.push_back(g->Name);
        return names;
    }

    // Owns the guitars. The tests hold their dialog as a local variable, so it is gone before the
    // palette is released.
    std::unique_ptr<TFGuitar> Palette;
};

// Grid row r belongs to string index count - 1 - r, and its first column shows that index plus
// one. The test follows this mapping with six strings, then again with eight, where the same row
// means another string.
TEST_F(GuitarList, TuningRowsRunFromTheHighestString)
{
    TFGuitarList dialog;
    ASSERT_EQ(dialog.LVGuitars->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.Guitar(), &G(0));
    EXPECT_EQ(dialog.PitchNames()[0], "0 C");
    // 127 is 10 * 12 + 7, the seventh semitone above C in octave 10.
    EXPECT_EQ(dialog.PitchNames()[127], "10 G");
    EXPECT_EQ(dialog.SGTuning->RowCount(), 6);
    EXPECT_EQ(dialog.SGTuning->Cells(0, 0), "6");
    // Row 0 is string index 5, tuned to 64.
    EXPECT_EQ(dialog.SGTuning->Cells(1, 0), "5 E");
    EXPECT_EQ(dialog.SGTuning->Cells(0, 5), "1");
    EXPECT_EQ(dialog.SGTuning->Cells(1, 5), dialog.PitchNames()[G(0).GetTuning(0)]);
    EXPECT_EQ(dialog.EStringCount->text(), "6");
    EXPECT_TRUE(dialog.SGSTuning->isHidden());
    ASSERT_EQ(dialog.LVChords->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.LVChords->topLevelItem(1)->text(0), "Am7");
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 0);

    // More strings: more rows in both grids, the new string tuned by the description.
    dialog.StringCountChanged(8);
    EXPECT_EQ(G(0).StringCount(), 8);
    EXPECT_EQ(dialog.SGTuning->RowCount(), 8);
    EXPECT_EQ(dialog.SGSTuning->RowCount(), 8);
    // With eight strings row 0 moves on to index 7, so the former top string now stands in row 2.
    EXPECT_EQ(dialog.SGTuning->Cells(0, 0), "8");
    EXPECT_EQ(dialog.SGTuning->Cells(1, 0), dialog.PitchNames()[G(0).GetTuning(7)]);

    // A pitch typed into a row tunes that string; a text that is no pitch changes nothing.
    dialog.SGTuning->SetRow(2);
    dialog.SGTuning->SetEditText(1, 2, "4 E");
    EXPECT_EQ(G(0).GetTuning(5), 52);
    dialog.SGTuning->SetEditText(1, 2, "high E");
    EXPECT_EQ(G(0).GetTuning(5), 52);
    // Row 0 is again string index 7, and 60 is 5 * 12, "5 C". The second tuning is stored and
    // shown in its grid even while that grid is hidden.
    dialog.SecondTuningChosen(0, 60);
    EXPECT_EQ(G(0).GetSecondTuning(7), 60);
    EXPECT_EQ(dialog.SGSTuning->Cells(1, 0), "5 C");
    // The click must both set the flag in the guitar and bring out the second grid.
    dialog.CBDouble->click();
    EXPECT_TRUE(G(0).SecondPair());
    EXPECT_FALSE(dialog.SGSTuning->isHidden());
}

TEST_F(GuitarList, TranspositionShowsItsLibraryEntryOrNone)
{
    TFGuitarList dialog;
    // The two library descriptions and the leading entry for none.
    ASSERT_EQ(dialog.CBTransport->count(), 3);
    EXPECT_EQ(dialog.CBTransport->itemText(0), "(no transposition)");
    dialog.LVGuitars->setCurrentItem(dialog.LVGuitars->topLevelItem(1));
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 2);
    // Not in the library: entry 0, and the guitar keeps its transposition.
    const TCvTransportEntry third = Transport::MakeEntry(-3);
    // Changed while "Bass" is selected, so the dialog learns of it only when the selection comes
    // back to this guitar.
    G(0).SetTransposition(1, &third);
    dialog.LVGuitars->setCurrentItem(dialog.LVGuitars->topLevelItem(0));
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 0);
    // Showing entry 0 must not count as choosing it, or merely selecting a guitar would wipe a
    // transposition the library lacks.
    EXPECT_EQ(G(0).TransposeShift(), -3);
    dialog.CBTransport->setCurrentIndex(1);
    // The handler is called directly, so the check does not depend on which combo box signal the
    // dialog listens to.
    dialog.CBTransportChange();
    EXPECT_EQ(G(0).TransposeShift(), -7);
    dialog.CBTransport->setCurrentIndex(0);
    dialog.CBTransportChange();
    // Choosing entry 0 removes the transposition altogether; it does not store an entry with
    // offset 0.
    EXPECT_EQ(G(0).TransposeCount(), 0);
}

TEST_F(GuitarList, NewGuitarsGetTheirOwnFileNames)
{
    TFGuitarList dialog;
    // The name check: empty and taken names are refused with a message.
    struct {
        const char* Name;
        bool Accepted;
    } checks[] = {{"  ", false}, {"bass", false}, {"Lute", true}};
    // A message is expected only for a refused name, hence the answer is queued only then, and the
    // count of answers shows whether a box appeared. "  " counts as empty, and "bass" collides
    // with "Bass" because case is ignored.
    for (const auto& c : checks) {
        TFGetName name;
        name.EName->setText(c.Name);
        AppTest::TModalAnswers answers;
        if (!c.Accepted) answers.Add(answers.Click("Ok"));
        EXPECT_EQ(dialog.CheckName(&name), c.Accepted) << c.Name;
        EXPECT_EQ(answers.Answered(), c.Accepted ? 0u : 1u) << c.Name;
    }
    // Renamed in place, "Bass" keeps its file; a new "Bass" must not take that file.
    dialog.LVGuitars->topLevelItem(1)->setText(0, "Fretless");
    // The item's text edit goes straight into the guitar's name.
    EXPECT_EQ(G(1).Name, "Fretless");
    EXPECT_EQ(G(1).FileName, "Bass.gtr");
    // The rename made the name "Bass" free but not "Bass.gtr", so the new guitar gets a 2 after
    // its name. In the second name each slash becomes an underscore while the dots stay.
    const struct {
        const char* Typed;
        const char* File;
    } added[] = {{"Bass", "Bass2.gtr"}, {"../Up/Banjo", ".._Up_Banjo.gtr"}};
    for (const auto& a : added) {
        AppTest::TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* name = static_cast<TFGetName*>(Modal);
            name->EName->setText(a.Typed);
            name->BBOk->click();
        });
        dialog.BBAddClick();
        EXPECT_EQ(answers.Answered(), 1u) << a.Typed;
        EXPECT_EQ(Palette->Guitars.back()->FileName, a.File) << a.Typed;
        // The guitar just added goes to the end of the list and becomes the selected one.
        EXPECT_EQ(dialog.Guitar(), Palette->Guitars.back().get());
    }
    // A name taken (without regard to case) is refused and the dialog stays until cancelled.
    AppTest::TModalAnswers refused;
    refused.Add([](QWidget* Modal) {
        auto* name = static_cast<TFGetName*>(Modal);
        name->EName->setText("banjo ");
        name->EName->setText("../up/BANJO");
        name->BBOk->click();
    });
    // The three answers run in order: Ok in the name dialog, Ok in the message that refuses
    // "../up/BANJO", then Cancel in the name dialog, which is still open.
    refused.Add(refused.Click("Ok"));
    refused.Add(refused.Click("Cancel"));
    dialog.BBAddClick();
    EXPECT_EQ(refused.Answered(), 3u);
    // "Classic", "Fretless", "Bass" and "../Up/Banjo"; the refused name added nothing.
    EXPECT_EQ(Names().size(), 4u);
    Palette->SaveGuitars();
    for (const auto& g : Palette->Guitars)
        EXPECT_TRUE(std::filesystem::exists(Templates() / g->FileName)) << g->FileName;
    // With its slashes kept, the last name would lead out of the templates folder into a folder
    // "Up" beside it.
    EXPECT_FALSE(std::filesystem::exists(FFolder / "Corvantide5" / "Up"));
}

TEST_F(GuitarList, DeletingSelectsTheItemBefore)
{
    TFGuitarList dialog;
    // Chords: deleting the first selects the new last one.
    dialog.LVChords->setCurrentItem(dialog.LVChords->topLevelItem(0));
    {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        dialog.SBDeleteChordClick();
        ASSERT_EQ(answers.Texts.size(), 1u);
        // The question names the chord about to be deleted, so it must be asked before the frame
        // goes.
        EXPECT_NE(answers.Texts[0].find("\"C\""), std::string::npos) << answers.Texts[0];
    }
    EXPECT_EQ(G(0).FrameCount(), 2);
    // Of three frames two remain, and index 1 is the last of them.
    EXPECT_EQ(dialog.Frame(), G(0).GetFrame(1));
    {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("No"));
        dialog.SBDeleteChordClick();
    }
    EXPECT_EQ(G(0).FrameCount(), 2);
    // Guitars: deleting the first selects the new first one; its file stays.
    {
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        dialog.BBDeleteClick();
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"Bass"});
    // "Bass" has moved up to index 0, and the four tuning rows show that the grid was filled again
    // for it.
    EXPECT_EQ(dialog.Guitar(), &G(0));
    EXPECT_EQ(dialog.SGTuning->RowCount(), 4);
}

TEST_F(GuitarList, ChordFramesGoThroughTheFrameDialog)
{
    TFGuitarList dialog;
    dialog.LVChords->setCurrentItem(dialog.LVChords->topLevelItem(2));
    G(0).SetTuning(0, 38); // drop D since the frame was made
    // A string mark is packed into one number: the pitch in the lowest byte, the other two values
    // in the next two bytes. The stored pitch is still 40 here, while the string is now tuned to
    // 38.
    G(0).GetFrame(2)->SetStringMark(0, 40 | 0 << 8 | 1 << 16);
    {
        AppTest::TModalAnswers answers;
        answers.Add([](QWidget* Modal) {
            auto* editor = static_cast<TFFrameEditor*>(Modal);
            EXPECT_EQ(editor->GetStringMark(0), 38 | 0 << 8 | 1 << 16) << "the guitar's present tuning";
            EXPECT_EQ(editor->CBChordNote->Caption(), "G");
            editor->CBChordMinor->SetDown(true);
            editor->SetStringMark(0, 38 | 2 << 8 | 3 << 16);
            editor->BBSave->click();
        });
        dialog.SBEditChordClick();
        EXPECT_EQ(answers.Answered(), 1u);
    }
    const Guitars::TCvFrame& edited = *G(0).GetFrame(2);
    // Minor inserts 0x20 before the 0x12 that was there, and the leading count rises from 2 to 3.
    EXPECT_EQ(edited.ChordCode(), (std::vector<uint8_t>{3, 0, 4, 0x20, 0x12}));
    EXPECT_EQ(dialog.LVChords->topLevelItem(2)->text(0), "Gm7");
    Guitars::TStringMark mark{};
    edited.GetStringMark(0, mark);
    EXPECT_EQ(mark, (Guitars::TStringMark{38, 2, 3}));
    // The row count was not touched in the dialog and must come through the save.
    EXPECT_EQ(edited.FretRows(), 4);

    // A new frame: every string open at its tuning until the dialog changes it.
    {
        AppTest::TModalAnswers answers;
        answers.Add([](QWidget* Modal) {
            auto* editor = static_cast<TFFrameEditor*>(Modal);
            // Only the lowest byte, the pitch, is compared; index 5 is the string tuned to 64.
            EXPECT_EQ(editor->GetStringMark(5) & 0xFF, 64);
            editor->SetStartFret(4);
            editor->SetFretFlag(0, 1);
            editor->BBSave->click();
        });
        dialog.SBAddChordClick();
    }
    ASSERT_EQ(G(0).FrameCount(), 4);
    const Guitars::TCvFrame& added = *G(0).GetFrame(3);
    // No chord button was pressed, so this is the code a new frame starts with, the same as the
    // fixture's C chord.
    EXPECT_EQ(added.ChordCode(), (std::vector<uint8_t>{2, 0, 0, 0x10}));
    EXPECT_EQ(added.StartFret(), 4);
    EXPECT_EQ(added.GetFretFlag(0), 1);
    EXPECT_EQ(added.StringMarks().size(), 6u);
    EXPECT_EQ(dialog.Frame(), &added);
    // Cancel adds nothing.
    AppTest::TModalAnswers cancel;
    cancel.Add(cancel.Click("Cancel"));
    dialog.SBAddChordClick();
    EXPECT_EQ(G(0).FrameCount(), 4);
}

TEST_F(GuitarList, Picture)
{
    // Set before the dialog is built, so that the picture shows a guitar with a second pair.
    G(0).SetSecondPair(true);
    TFGuitarList dialog;
    EXPECT_TRUE(DialogTest::SavePicture(dialog, "guitar-list.png"));
}

// The window opens in the loaded language and follows a change of it; so do
// the boxes of its name check.
TEST_F(GuitarList, ItsTextsStandInTheChosenLanguage)
{
    // Declared before the engine, so it outlives it.
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFGuitarList dialog;
    WindowLanguage::ExpectTexts(engine, dialog, *dialog.FLGuitarList,
                                {{"DEU",
                                  {{"Caption", "Gitarrenliste"},
                                   {"LVGuitars.Columns[0].Caption", "Gitarren"},
                                   {"LTuning.Caption", "Stimmung"},
                                   {"SBDeleteChord.Hint", "Akkord l\u00f6schen"},
                                   {"BBClose.Caption", "Schlie\u00dfen"}}},
                                 {"RUS",
                                  {{"LInstrument.Caption", "\u0422\u0435\u043c\u0431\u0440"},
                                   {"BBAdd.Caption", "\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c"}}},
                                 {"ENU",
                                  {{"LStringCount.Caption", "String count"},
                                   {"CBDouble.Caption", "Second pair"},
                                   {"BBDelete.Caption", "Delete"}}}});
    // The first transposition, none, follows too.
    EXPECT_EQ(dialog.CBTransport->itemText(0).toStdString(), "(no transposition)");
    // The check before this one relies on English being the last language in the table; from here
    // the open dialog has to change its first entry.
    engine.LoadLanguage("RUS");
    EXPECT_EQ(dialog.CBTransport->itemText(0).toStdString(),
              "(\u0431\u0435\u0437 \u0442\u0440\u0430\u043d\u0441\u043f\u043e\u0437\u0438\u0446\u0438\u0438)");
    engine.LoadLanguage("FRA");
    TFGetName name;
    std::string title;
    AppTest::TModalAnswers answers;
    // The title is read before the box is closed, since the box may not outlive the call.
    answers.Add([&title](QWidget* Modal) {
        title = Modal->windowTitle().toStdString();
        Modal->close();
    });
    EXPECT_FALSE(dialog.CheckName(&name));
    EXPECT_EQ(title, "Nom");
}

} // namespace

} // namespace GuitarListTestCases
