// The key-signature list and editor: the list's buttons on the library, the
// editor's placing of accidentals, its refusals, and when the file is written.

#include "dialogs/ToneDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "libraries/Tones.h"
#include "ListDialogCases.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace ToneDialogsTestCases {

namespace {

using TBlock = TFToneProperties::TBlock;

// Each entry is stored low byte first, so 0x0102 becomes 0x02 at index 2 * i and 0x01 at 2 * i +
// 1. The index is not checked, so callers must keep the list within the block's slots.
TBlock BlockOf(std::initializer_list<uint16_t> Entries)
{
    // Zeroed first, so slots beyond the list read as entry 0. The comparison of a whole block
    // further down relies on that.
    TBlock block{};
    int i = 0;
    for (uint16_t e : Entries) {
        block[2 * i] = e & 0xFF;
        block[2 * i + 1] = e >> 8;
        ++i;
    }
    return block;
}

// Library belongs to the fixture and the list dialog is built on that same object, so a test
// presses a button and then looks for the result here. It starts without these rows: a test that
// needs them calls Fill itself.
class ToneDialogs : public DialogTest::TDialogFixture {
protected:
    void Fill()
    {
        Library.Clear();
        for (auto [major, minor] : {std::pair{"One", "one"}, {"Two", "two"}, {"Three", "three"}}) {
            TCvToneDescription* t = Library.Add();
            t->MajorName = major;
            t->MinorName = minor;
            // Gives slot 0 kind 3 on step 3 in octave 6. The "edit ok" case later depends on this
            // start value to show that the kind changes while step and octave stay.
            t->SetEntry(0, ToneEntry::Make(3, 3, 6));
        }
    }
    // Reads the library and not the widget, in stored order, so a move that changed just the
    // visible rows would not pass.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Library.Count(); ++i) names.push_back(Library.Get(i)->MajorName);
        return names;
    }
    static void Select(TFToneList& List, std::initializer_list<int> Rows)
    {
        List.LVNames->clearSelection();
        // The explicit Select flag adds the row to the selection instead of replacing it, so {0,
        // 2} leaves both rows selected. The last row given becomes the current one.
        for (int r : Rows) List.LVNames->setCurrentItem(List.LVNames->topLevelItem(r), 0, QItemSelectionModel::Select);
    }
    // Answers an editor: names, a flat on the first slot, then Ok.
    static AppTest::TModalAnswers::TAnswer Editor(const QString& Major, const QString& Minor)
    {
        // Captures by value, because the answer runs later, when the dialog is open and the
        // arguments of Editor are gone.
        return [=](QWidget* Modal) {
            auto* p = dynamic_cast<TFToneProperties*>(Modal);
            ASSERT_NE(p, nullptr);
            p->EMajor->setText(Major);
            p->EMinor->setText(Minor);
            p->SetSlot(0);
            // A click toggles the kind of the slot chosen just before, so SetSlot has to come
            // first.
            p->CBBemol->click();
            p->BBOk->click();
        };
    }

    TCvTones Library;
};

// Runs one table of button presses against a fresh three-row library. The handlers are called
// directly through member pointers, while the dialogs they open are answered by the prepared
// lambdas.
TEST_F(ToneDialogs, ListButtonsChangeTheLibraryInPlace)
{
    using Answers = ListDialogTest::TAnswers;
    // After the name come the rows to select, the handler, the answers to queue, the expected
    // names, the expected current row and a flag that is true just where the library changes. A
    // closed or refused dialog must leave names and flag as they were; a move past either end does
    // the same without any dialog.
    const ListDialogTest::TCase<TFToneList> cases[] = {
        {"add ok",
         {0},
         &TFToneList::BBAddClick,
         [](Answers& a) { a.Add(Editor("Four", "four")); },
         {"One", "Two", "Three", "Four"},
         3,
         true},
        {"add closed",
         {0},
         &TFToneList::BBAddClick,
         [](Answers& a) { a.Add(ListDialogTest::Escape()); },
         {"One", "Two", "Three"},
         0,
         false},
        {"edit ok",
         {1},
         &TFToneList::BBEditClick,
         [](Answers& a) { a.Add(Editor("Deux", "deux")); },
         {"One", "Deux", "Three"},
         1,
         true},
        {"edit closed",
         {1},
         &TFToneList::BBEditClick,
         [](Answers& a) { a.Add(ListDialogTest::Escape()); },
         {"One", "Two", "Three"},
         1,
         false},
        {"remove one",
         {1},
         &TFToneList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"One", "Three"},
         -1,
         true},
        {"remove refused",
         {1},
         &TFToneList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("No")); },
         {"One", "Two", "Three"},
         1,
         false},
        {"remove several",
         {0, 2},
         &TFToneList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Two"},
         -1,
         true},
        {"up", {1}, &TFToneList::BBUpClick, [](Answers&) {}, {"Two", "One", "Three"}, 0, true},
        {"up at the top", {0}, &TFToneList::BBUpClick, [](Answers&) {}, {"One", "Two", "Three"}, 0, false},
        {"down", {1}, &TFToneList::BBDownClick, [](Answers&) {}, {"One", "Three", "Two"}, 2, true},
        {"down at the end", {2}, &TFToneList::BBDownClick, [](Answers&) {}, {"One", "Two", "Three"}, 2, false},
    };
    // The closures let the shared runner refill the library, build a dialog, read the names and
    // select rows without knowing the tone types. The last one adds checks that the table has no
    // column for.
    ListDialogTest::Run(
        cases, [&] { Fill(); }, [&] { return std::make_unique<TFToneList>(Library); }, [&] { return Names(); }, Select,
        [&](const auto& c, TFToneList&, Answers&) {
            // Names alone would not show that the editor's other fields reached the library, so
            // this case also looks at the minor name and the first accidental.
            if (std::string(c.Name) == "edit ok") {
                EXPECT_EQ(Library.Get(1)->MinorName, "deux");
                // Fill stored Make(3, 3, 6). The flat button replaces kind 3 by kind 1 and keeps
                // step 3 and octave 6.
                EXPECT_EQ(Library.Get(1)->GetEntry(0), ToneEntry::Make(1, 3, 6));
            }
        });
}

// One editor goes through the whole test, so later parts start from the block and slot that
// earlier ones left. Entries are written as Make(kind, step, octave), where kind 0 is an empty
// slot that may still remember its place.
TEST_F(ToneDialogs, EditorPlacesAndMovesAccidentals)
{
    TFToneProperties editor;
    // Steps 0 and 1 taken: a natural on an empty slot goes to step 2, octave 6.
    editor.SetAccidentals(BlockOf({ToneEntry::Make(1, 0, 6), ToneEntry::Make(3, 1, 5)}));
    editor.SetSlot(2);
    editor.CBBecarre->click();
    EXPECT_EQ(editor.Entry(2), ToneEntry::Make(5, 2, 6));
    EXPECT_TRUE(editor.CBBecarre->isChecked());
    // Another kind keeps the place; releasing empties the kind and keeps the place.
    editor.CBDoubleDiesis->click();
    // The kind goes from 5 to 4 on the same step 2 and octave 6, and the natural button is
    // released, as one slot holds one kind.
    EXPECT_EQ(editor.Entry(2), ToneEntry::Make(4, 2, 6));
    EXPECT_FALSE(editor.CBBecarre->isChecked());
    // Clicking the button that is already down releases it, which sets the kind to 0.
    editor.CBDoubleDiesis->click();
    EXPECT_EQ(editor.Entry(2), ToneEntry::Make(0, 2, 6));
    // Step moves cross the octave; an empty slot does not move.
    struct {
        // Steps run from 0 to 6 within an octave. The last two rows are the limits: step 6 in
        // octave 15 does not go up and step 0 in octave 0 does not go down, so the entry stays
        // whole instead of wrapping round.
        uint16_t From;
        int Delta;
        uint16_t To;
    } steps[] = {{ToneEntry::Make(1, 6, 5), 1, ToneEntry::Make(1, 0, 6)},
                 {ToneEntry::Make(1, 0, 6), -1, ToneEntry::Make(1, 6, 5)},
                 {ToneEntry::Make(1, 3, 6), 1, ToneEntry::Make(1, 4, 6)},
                 {ToneEntry::Make(0, 3, 6), 1, ToneEntry::Make(0, 3, 6)},
                 {ToneEntry::Make(1, 6, 15), 1, ToneEntry::Make(1, 6, 15)},
                 {ToneEntry::Make(1, 0, 0), -1, ToneEntry::Make(1, 0, 0)}};
    for (const auto& s : steps) {
        // Replaces the whole block, so no entry from the row before can affect this one.
        editor.SetAccidentals(BlockOf({s.From}));
        editor.SetSlot(0);
        (s.Delta > 0 ? editor.CBUp : editor.CBDown)->click();
        EXPECT_EQ(editor.Entry(0), s.To) << s.From << " by " << s.Delta;
    }
    // Swapping with the neighbour takes the cursor along, never past the ends.
    editor.SetAccidentals(BlockOf({ToneEntry::Make(1, 0, 6), ToneEntry::Make(3, 1, 6)}));
    editor.SetSlot(0);
    // At slot 0 there is no left neighbour, so the cursor stays. The swap to the right after it
    // then starts from the unchanged pair.
    editor.CBMoveLeft->click();
    EXPECT_EQ(editor.Slot(), 0);
    editor.CBMoveRight->click();
    EXPECT_EQ(editor.Slot(), 1);
    EXPECT_EQ(editor.Entry(0), ToneEntry::Make(3, 1, 6));
    EXPECT_EQ(editor.Entry(1), ToneEntry::Make(1, 0, 6));
    // The buttons follow the cursor: slot 1 now holds the moved flat, so its button is the one
    // that is down.
    EXPECT_TRUE(editor.CBBemol->isChecked());
    // Clicks and keys choose the slot within 0-6; B, D and R toggle their buttons.
    for (auto [x, slot] : {std::pair{0, 0}, {24, 0}, {40, 2}, {79, 6}, {200, 6}}) {
        // Positions outside the slots are clamped to the nearest end: 0 gives slot 0 just as 24
        // does, and 200 gives slot 6 just as 79 does.
        editor.SampleClick(x);
        EXPECT_EQ(editor.Slot(), slot) << x;
    }
    editor.SetSlot(3);
    // SampleKey returns true for a key it handles. Slots 0 and 1 hold steps 1 and 0 after the
    // swap, so the natural takes step 2, the first free one.
    EXPECT_TRUE(editor.SampleKey(Qt::Key_R));
    EXPECT_EQ(editor.Entry(3), ToneEntry::Make(5, 2, 6));
    EXPECT_TRUE(editor.SampleKey(Qt::Key_D));
    // D changes the kind from 5 to 3 in place. The second D finds that kind already set and clears
    // it.
    EXPECT_EQ(editor.Entry(3), ToneEntry::Make(3, 2, 6));
    EXPECT_TRUE(editor.SampleKey(Qt::Key_D));
    EXPECT_EQ(editor.Entry(3), ToneEntry::Make(0, 2, 6));
    EXPECT_TRUE(editor.SampleKey(Qt::Key_Left));
    EXPECT_EQ(editor.Slot(), 2);
    // A key without a meaning here returns false and leaves the block alone, as the final
    // comparison confirms.
    EXPECT_FALSE(editor.SampleKey(Qt::Key_X));
    TBlock out{};
    // Slot 2 was visited but not filled, so it comes back as 0. Slot 3 was filled and released, so
    // it comes back as kind 0 still carrying step 2 and octave 6.
    editor.GetAccidentals(out);
    EXPECT_EQ(out, BlockOf({ToneEntry::Make(3, 1, 6), ToneEntry::Make(1, 0, 6), 0, ToneEntry::Make(0, 2, 6)}));
}

TEST_F(ToneDialogs, EditorRefusesMissingNamesAndSharedSteps)
{
    // Two accidentals on one step are refused even when octave and kind differ, as with step 3 in
    // octaves 6 and 5. An entry of kind 0 does not count as sharing. A name of blanks counts as
    // missing, so the fourth row collects two texts, one for each name.
    struct {
        const char *Major, *Minor;
        TBlock Block;
        int Messages; // collected texts, 0 when accepted
    } cases[] = {
        {"E", "c#", BlockOf({ToneEntry::Make(3, 3, 6), ToneEntry::Make(3, 0, 6)}), 0},
        {"E", "c#", BlockOf({ToneEntry::Make(3, 3, 6), ToneEntry::Make(1, 3, 5)}), 1},
        {"E", "c#", BlockOf({ToneEntry::Make(3, 3, 6), ToneEntry::Make(0, 3, 6)}), 0},
        {" ", "", BlockOf({}), 2},
        {"", "x", BlockOf({ToneEntry::Make(1, 2, 6), ToneEntry::Make(2, 2, 6)}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Major) + "/" + c.Minor);
        TFToneProperties editor;
        editor.SetAccidentals(c.Block);
        editor.EMajor->setText(c.Major);
        editor.EMinor->setText(c.Minor);
        AppTest::TModalAnswers answers;
        // Queued before the click on Ok, because that click does not return until the message has
        // been answered.
        answers.Add(answers.Click("Ok"));
        editor.show();
        editor.BBOk->click();
        // A fresh dialog already has the result Rejected, so the result alone cannot tell a
        // refusal from a dialog that was never answered. The visibility check after it shows that
        // a refused editor stays open.
        EXPECT_EQ(editor.result(), c.Messages == 0 ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(editor.isVisible(), c.Messages != 0);
        if (c.Messages) {
            // However many problems there are, they come in a single message.
            ASSERT_EQ(answers.Texts.size(), 1u);
            const QString text = QString::fromStdString(answers.Texts[0]);
            EXPECT_TRUE(text.endsWith("!"));
            // Counts lines as line breaks plus one and asks for at least one line per problem: two
            // problems need one break or more.
            EXPECT_EQ(text.count('\n') + 1 >= c.Messages, true);
        }
    }
}

// First closes an untouched list, then one with a moved row. The order matters, since the first
// half can only show that nothing is written while no file exists yet.
TEST_F(ToneDialogs, TheFileIsWrittenOnEveryCloseAfterAChange)
{
    Fill();
    const std::filesystem::path file = Library.FileName();
    {
        // The scope destroys the dialog before the file is looked for, so a write made during
        // destruction would be noticed too.
        TFToneList list(Library);
        list.show();
        list.BBOk->click();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    {
        TFToneList list(Library);
        list.show();
        Select(list, {2});
        // Moves "Three" from row 2 to row 1, a change that keeps the count and shows in the order
        // alone.
        list.BBUpClick();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, so the dialog has handled Esc by the next line
        // without an event loop.
        QApplication::sendEvent(&list, &escape);
        EXPECT_FALSE(list.isVisible());
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // A second library object reads the file back, so the check rests on what was written and not
    // on what Library holds in memory.
    TCvTones reread;
    reread.Load();
    ASSERT_EQ(reread.Count(), 3);
    EXPECT_EQ(reread.Get(1)->MajorName, "Three");
}

TEST_F(ToneDialogs, DialogsArePictured)
{
    Fill();
    Library.Get(0)->SetEntry(1, ToneEntry::Make(1, 6, 5));
    TFToneList list(Library);
    EXPECT_TRUE(DialogTest::SavePicture(list, "tone-list.png"));
    TFToneProperties editor;
    editor.SetAccidentals(BlockOf(
        {ToneEntry::Make(3, 3, 6), ToneEntry::Make(3, 0, 6), ToneEntry::Make(1, 6, 5), ToneEntry::Make(5, 4, 6)}));
    // Slot 2 holds the entry of kind 1, so the picture shows the flat button pressed; the check
    // before the picture makes sure of it.
    editor.SetSlot(2);
    editor.EMajor->setText("Mixed");
    editor.EMinor->setText("mixed");
    EXPECT_TRUE(editor.CBBemol->isChecked());
    EXPECT_TRUE(DialogTest::SavePicture(editor, "tone-properties.png"));
}

// Both windows open in the loaded language and follow a change of it.
TEST_F(ToneDialogs, TheirTextsStandInTheChosenLanguage)
{
    // Declared before the engine that is given its address, so it is destroyed after it.
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the window is built, so the German texts are tested on a window that opens in
    // that language, and the later blocks on one that has to change.
    engine.LoadLanguage("DEU");
    Fill();
    TFToneList list(Library);
    WindowLanguage::ExpectTexts(engine, list, *list.FLToneList,
                                {{"DEU",
                                  {{"Caption", "Tonartenliste"},
                                   {"LVNames.Columns[1].Caption", "Moll"},
                                   {"BBUp.Caption", "Nach oben"},
                                   {"BBHelp.Caption", "Hilfe"}}},
                                 {"UKR",
                                  {{"LVNames.Columns[1].Caption", "\u041c\u0456\u043d\u043e\u0440"},
                                   {"BBDown.Caption", "\u0423\u043d\u0438\u0437"}}},
                                 {"ENU",
                                  {{"Caption", "Key signature list"},
                                   {"LVNames.Columns[0].Caption", "Name"},
                                   {"BBDown.Caption", "Move down"}}}});
    // The table above ends with ENU. Loading German again lets the second window also be built in
    // a language other than the last one checked.
    engine.LoadLanguage("DEU");
    TFToneProperties properties;
    WindowLanguage::ExpectTexts(
        engine, properties, *properties.FLToneProperties,
        {{"DEU", {{"Caption", "Tonarteigenschaften"}, {"LMajor.Caption", "Dur"}, {"LMinor.Caption", "Moll"}}},
         {"RUS", {{"LMajor.Caption", "\u041c\u0430\u0436\u043e\u0440"}}},
         {"ENU", {{"Caption", "Key signature properties"}, {"LMinor.Caption", "Minor"}, {"BBOk.Caption", "&Ok"}}}});
}

} // namespace

} // namespace ToneDialogsTestCases
