// The instrument list and properties dialogs: where Add puts the new entry,
// Edit, Remove, what the properties dialog shows and stores, its refusals,
// and that the library file is written on every close after a change.

#include "dialogs/InstrumentDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "controls/SpeedButton.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "ListDialogCases.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace InstrumentDialogsTestCases {

namespace {

// The dialogs get both libraries by reference and change them in memory, so a test can read
// Library right after a button press. The library starts empty; tests that need its four
// instruments call Fill.
class InstrumentDialogs : public DialogTest::TDialogFixture {
protected:
    InstrumentDialogs()
    {
        // With the entry for none in front, "In B flat" is index 1 of the transposition box and
        // "In F" index 2.
        for (auto [name, offset] : {std::pair{"In B flat", -2}, {"In F", -7}}) {
            TCvTransportDescription* t = Transports.Add();
            t->Name = name;
            // The description needs its one entry before the next line may assign to it.
            t->SetEntryCount(1);
            t->Entries()[0] = Transport::MakeEntry(static_cast<int16_t>(offset));
        }
    }
    void Fill()
    {
        // Emptying first lets the fill function run again for each new case without piling up
        // instruments.
        Library.Clear();
        // "Woods" and "woods" differ only in case, which the group list of the properties dialog
        // has to treat as one group.
        for (auto [name, group] :
             {std::pair{"Flute", "Woods"}, {"Oboe", "woods"}, {"Horn", "Brass"}, {"Piano", "Keys"}}) {
            TCvInstrumentDescription* i = Library.Add();
            i->Name = name;
            i->Group = group;
        }
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Library.Count(); ++i) names.push_back(Library.Get(i)->Name);
        return names;
    }
    // Selects exactly the given rows. The old selection and the current item are dropped first, so
    // an empty list really leaves nothing selected.
    static void Select(TFInstrumentList& List, std::initializer_list<int> Rows)
    {
        List.LVNames->clearSelection();
        List.LVNames->setCurrentItem(nullptr);
        // The Select flag adds to the selection instead of replacing it: {0, 3} ends with both
        // rows selected and row 3 current.
        for (int r : Rows) List.LVNames->setCurrentItem(List.LVNames->topLevelItem(r), 0, QItemSelectionModel::Select);
    }
    static AppTest::TModalAnswers::TAnswer Editor(const QString& Name, const QString& Group)
    {
        // Name and group are captured by copy because the answer runs later, when the dialog
        // opens, and the arguments may be gone by then.
        return [=](QWidget* Modal) {
            auto* p = dynamic_cast<TFInstrumentProperties*>(Modal);
            // Should another window turn up, the assertion records a failure and leaves only this
            // answer, before the null pointer is used.
            ASSERT_NE(p, nullptr);
            p->EName->setText(Name);
            // Typed as text and not picked, so a group the library does not have yet, such as
            // "Strings", works too.
            p->CBGroup->setEditText(Group);
            p->BBOk->click();
        };
    }

    TCvInstruments Library;
    TCvTransports Transports;
};

TEST_F(InstrumentDialogs, ListButtonsChangeTheLibraryInPlace)
{
    using Answers = ListDialogTest::TAnswers;
    using ListDialogTest::Escape;
    // Each case gives its name, the selected rows, the button handler, the answers, the names
    // expected afterwards, the row then selected (-1 for none) and whether the library changed.
    // Add inserts after the selected row, so row 2 gives index 3, and at the top when nothing is
    // selected. A removal leaves no selection. Edit and Remove without a selection have no answer
    // queued, since no window should open.
    const ListDialogTest::TCase<TFInstrumentList> cases[] = {
        {"add after the third row",
         {2},
         &TFInstrumentList::BBAddClick,
         [](Answers& a) { a.Add(Editor("Tuba", "Brass")); },
         {"Flute", "Oboe", "Horn", "Tuba", "Piano"},
         3,
         true},
        {"add after the last row",
         {3},
         &TFInstrumentList::BBAddClick,
         [](Answers& a) { a.Add(Editor("Harp", "Strings")); },
         {"Flute", "Oboe", "Horn", "Piano", "Harp"},
         4,
         true},
        {"add without selection",
         {},
         &TFInstrumentList::BBAddClick,
         [](Answers& a) { a.Add(Editor("Tuba", "Brass")); },
         {"Tuba", "Flute", "Oboe", "Horn", "Piano"},
         0,
         true},
        {"add cancelled",
         {1},
         &TFInstrumentList::BBAddClick,
         [](Answers& a) { a.Add(Escape()); },
         {"Flute", "Oboe", "Horn", "Piano"},
         1,
         false},
        {"edit ok",
         {1},
         &TFInstrumentList::BBEditClick,
         [](Answers& a) { a.Add(Editor("Cor anglais", "Woods")); },
         {"Flute", "Cor anglais", "Horn", "Piano"},
         1,
         true},
        {"edit cancelled",
         {1},
         &TFInstrumentList::BBEditClick,
         [](Answers& a) { a.Add(Escape()); },
         {"Flute", "Oboe", "Horn", "Piano"},
         1,
         false},
        {"edit without selection",
         {},
         &TFInstrumentList::BBEditClick,
         [](Answers&) {},
         {"Flute", "Oboe", "Horn", "Piano"},
         -1,
         false},
        {"remove one",
         {1},
         &TFInstrumentList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Flute", "Horn", "Piano"},
         -1,
         true},
        {"remove several",
         {0, 3},
         &TFInstrumentList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Oboe", "Horn"},
         -1,
         true},
        {"remove refused",
         {1},
         &TFInstrumentList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("No")); },
         {"Flute", "Oboe", "Horn", "Piano"},
         1,
         false},
        {"remove without selection",
         {},
         &TFInstrumentList::BBDeleteClick,
         [](Answers&) {},
         {"Flute", "Oboe", "Horn", "Piano"},
         -1,
         false},
    };
    // The shared runner receives the fixture's own steps as functions: fill the library, build the
    // dialog, read the names, select rows, and a last check of each case.
    ListDialogTest::Run(
        cases, [&] { Fill(); },
        [&] {
            auto list = std::make_unique<TFInstrumentList>(Library, Transports);
            // The group column shows the text as stored, in lower case here.
            EXPECT_EQ(list->LVNames->topLevelItem(1)->text(1), "woods");
            return list;
        },
        [&] { return Names(); }, Select,
        [&](const auto& c, TFInstrumentList& list, Answers&) {
            // Removals are left out because they end with row -1, for which there is neither a
            // current item nor a library entry.
            if (c.Modified && c.Press != &TFInstrumentList::BBDeleteClick)
                EXPECT_EQ(list.LVNames->currentItem()->text(1).toStdString(), Library.Get(c.SelectedAfter)->Group);
        });
}

// Three dialogs are used in turn. The first shows and then changes every field of a horn, the
// second shrinks the same horn again, and the third opens an instrument with larger counts and
// presses OK without touching it.
TEST_F(InstrumentDialogs, PropertiesShowAndStoreEveryField)
{
    Fill();
    TCvInstrumentDescription horn;
    horn.Name = "Horn";
    horn.Abbreviation = "Hn.";
    horn.Group = "Brass";
    horn.SetTimbre(60);
    horn.SetBank(0x8105);
    horn.SetLineCount(5);
    horn.SetStaffCount(2);
    horn.SetClef(0, 1);
    horn.SetClef(1, 6);
    // The horn holds just the offset and no name; the dialog finds "In F" by comparing entries.
    const TCvTransportEntry inF = Transport::MakeEntry(-7);
    horn.SetTransposition(1, &inF);
    horn.SetOrder(12);
    horn.SetAccoladeStyle(2);
    horn.SetAccoladeMode(1);

    TFInstrumentProperties p(Library, Transports);
    p.SetInstrument(&horn);
    // Needed for the checks below: isVisible is false for any control whose window is not shown.
    p.show();
    // Groups once each, letter case ignored, in library order.
    QStringList groups;
    for (int i = 0; i < p.CBGroup->count(); ++i) groups << p.CBGroup->itemText(i);
    // Four instruments give three groups, and the first spelling met, "Woods", stands for both.
    EXPECT_EQ(groups, (QStringList{"Woods", "Brass", "Keys"}));
    EXPECT_EQ(p.CBGroup->currentText(), "Brass");
    EXPECT_EQ(p.EBrief->text(), "Hn.");
    // Program 60, counted from 0, is the French horn of General MIDI.
    EXPECT_EQ(p.EInstrument->text(), "French Horn");
    EXPECT_EQ(p.CBTransport->count(), 3);
    EXPECT_EQ(p.CBTransport->currentText(), "In F");
    EXPECT_EQ(p.EStaffCount->text(), "2");
    // Two staves show the clef buttons 0 and 1 and hide those after them, together with their
    // labels.
    EXPECT_TRUE(p.CBClefs[1]->isVisible());
    EXPECT_FALSE(p.CBClefs[2]->isVisible());
    EXPECT_FALSE(p.LClefs[2]->isVisible());
    EXPECT_EQ(p.CBClefs[1]->Value(), 6);
    EXPECT_EQ(p.CBClefs[2]->Value(), 1); // a new button starts with clef 1
    EXPECT_EQ(p.EOrder->text(), "12");
    EXPECT_EQ(p.CBAccolade->Value(), 2);
    // Accolade mode 1 is the instrument button; the group button chosen further down is stored as
    // 2.
    EXPECT_TRUE(p.RGAccoladeInstrument->isChecked());

    // Three staves as typed, the third clef, no transposition, a new program.
    p.EStaffCount->setText("3");
    // The up-down handler is run after the text is set, and the third clef button must then be
    // visible before a clef is chosen on it.
    p.UDStaffCount->Click(TUpDown::btNext);
    EXPECT_TRUE(p.CBClefs[2]->isVisible());
    p.CBClefs[2]->SetValue(9);
    p.CBTransport->setCurrentIndex(0);
    // Sets program and bank together, so the old bank 0x8105 must be gone after the OK.
    p.SetTimbre(70, 0);
    p.CBLineCount->setCurrentIndex(1);
    p.CBTab->setChecked(true);
    // More than a byte can hold; the order is stored as 255, not as the 44 that plain truncation
    // would leave.
    p.EOrder->setText("300");
    p.RGAccoladeGroup->setChecked(true);
    p.BBOkClick();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(horn.StaffCount(), 3);
    // The first two clefs are kept, and the third is the value given to the new button.
    EXPECT_EQ(horn.Clefs(), (std::vector<uint8_t>{1, 6, 9}));
    EXPECT_EQ(horn.TransposeCount(), 0);
    EXPECT_EQ(horn.Timbre(), 70);
    EXPECT_EQ(horn.Bank(), 0);
    EXPECT_EQ(horn.LineCount(), 1);
    EXPECT_TRUE(horn.Tablature());
    EXPECT_EQ(horn.Order(), 255);
    EXPECT_EQ(horn.AccoladeMode(), 2);

    // Fewer staves drop the clefs beyond them; a transposition is copied.
    TFInstrumentProperties q(Library, Transports);
    q.SetInstrument(&horn);
    // The horn goes from three staves to one, so of the clefs 1, 6 and 9 only the first may
    // remain.
    q.SetStaffCount(1);
    q.CBTransport->setCurrentIndex(1);
    q.BBOkClick();
    EXPECT_EQ(horn.Clefs(), (std::vector<uint8_t>{1}));
    ASSERT_EQ(horn.TransposeCount(), 1);
    // Index 1 is "In B flat", with offset -2.
    EXPECT_EQ(Transport::EntryOffset(horn.Transposition()[0]), -2);

    // Counts beyond the dialog's choices (from a file) survive an OK.
    TCvInstrumentDescription organ;
    organ.Name = "Organ";
    organ.Group = "Keys";
    // Line and staff counts set directly in the description, as a file could deliver them.
    organ.SetLineCount(12);
    organ.SetStaffCount(4);
    for (int i = 0; i < 4; ++i) organ.SetClef(i, static_cast<uint8_t>(i + 1));
    TFInstrumentProperties r(Library, Transports);
    r.SetInstrument(&organ);
    // The box has to show the odd count itself; falling back to one of its usual entries would
    // change the instrument on OK.
    EXPECT_EQ(r.CBLineCount->currentText(), "12");
    EXPECT_EQ(r.EStaffCount->text(), "4");
    r.BBOkClick();
    EXPECT_EQ(organ.LineCount(), 12);
    EXPECT_EQ(organ.Clefs(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Spaces alone count as missing for both fields. A refused OK leaves the dialog open and the
// instrument as it was.
TEST_F(InstrumentDialogs, PropertiesRefuseMissingNameOrGroup)
{
    struct {
        const char *Name, *Group;
        int Lines; // collected messages, 0 when accepted
    } cases[] = {{"Horn", "Brass", 0}, {" ", "Brass", 1}, {"Horn", "", 1}, {"", " ", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "/" + c.Group);
        // A new description has an empty name, so a name still empty after the click means that
        // nothing was stored.
        TCvInstrumentDescription entry;
        TFInstrumentProperties p(Library, Transports);
        p.SetInstrument(&entry);
        p.EName->setText(c.Name);
        p.CBGroup->setEditText(c.Group);
        AppTest::TModalAnswers answers;
        // Queued in the accepted case as well, where no box comes up to use it.
        answers.Add(answers.Click("Ok"));
        // The dialog must be visible first, or its visibility after the click would say nothing
        // about whether it closed.
        p.show();
        p.BBOk->click();
        EXPECT_EQ(p.isVisible(), c.Lines != 0);
        EXPECT_EQ(entry.Name, c.Lines ? "" : c.Name);
        if (c.Lines) {
            // Both complaints share one message box; "Type a" occurs in it once for each missing
            // field.
            ASSERT_EQ(answers.Texts.size(), 1u);
            const QString text = QString::fromStdString(answers.Texts[0]);
            EXPECT_TRUE(text.endsWith("!"));
            EXPECT_EQ(text.count("Type a"), c.Lines) << answers.Texts[0];
        }
    }
}

// The file is checked after two closings: one with the button and no change, one with Escape after
// a removal.
TEST_F(InstrumentDialogs, TheFileIsWrittenOnEveryCloseAfterAChange)
{
    Fill();
    const std::filesystem::path file = Library.FileName();
    {
        TFInstrumentList list(Library, Transports);
        list.show();
        list.BBOk->click();
    }
    // Without a change, closing must not even create the file.
    EXPECT_FALSE(std::filesystem::exists(file));
    {
        TFInstrumentList list(Library, Transports);
        list.show();
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        // The test selects no row, so the removal falls on the row the list opens with, the first
        // one.
        list.BBDeleteClick();
        // Sent straight to the dialog. Escape usually means cancel, but here it has to write the
        // changes like any other way of closing.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&list, &escape);
        EXPECT_FALSE(list.isVisible());
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // A fresh library proves that the change reached the file and not only the one in memory.
    TCvInstruments reread;
    reread.Load();
    ASSERT_EQ(reread.Count(), 3);
    // "Flute" was removed, so "Oboe" has moved up to the front.
    EXPECT_EQ(reread.Get(0)->Name, "Oboe");
}

TEST_F(InstrumentDialogs, DialogsArePictured)
{
    Fill();
    TFInstrumentList list(Library, Transports);
    EXPECT_EQ(list.LVNames->topLevelItemCount(), 4);
    EXPECT_TRUE(DialogTest::SavePicture(list, "instrument-list.png"));
    TCvInstrumentDescription piano;
    piano.Name = "Piano";
    piano.Abbreviation = "Pno.";
    piano.Group = "Keys";
    piano.SetStaffCount(2);
    piano.SetClef(0, 1);
    piano.SetClef(1, 6);
    piano.SetAccoladeStyle(0);
    piano.SetAccoladeMode(1);
    TFInstrumentProperties p(Library, Transports);
    p.SetInstrument(&piano);
    EXPECT_EQ(p.CBClefs[1]->Value(), 6);
    EXPECT_TRUE(DialogTest::SavePicture(p, "instrument-properties.png"));
}

// Both windows open in the loaded language and follow a change of it.
TEST_F(InstrumentDialogs, TheirTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialogs are built, so the first texts checked are those a window opens
    // with.
    engine.LoadLanguage("DEU");
    TFInstrumentList list(Library, Transports);
    WindowLanguage::ExpectTexts(
        engine, list, *list.FLInstrumentList,
        {{"DEU",
          {{"Caption", "Instrumentenliste"},
           {"LVNames.Columns[1].Caption", "Gruppe"},
           {"BBDelete.Caption", "Entfernen"}}},
         {"RUS", {{"LVNames.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"}}},
         {"ENU",
          {{"Caption", "Instrument list"}, {"LVNames.Columns[1].Caption", "Group"}, {"BBOk.Caption", "Close"}}}});
    engine.LoadLanguage("RUS");
    // No instrument is set; the entry for none must be there from construction.
    TFInstrumentProperties properties(Library, Transports);
    // The transposition list starts with the loaded language's "none", whatever its code page.
    EXPECT_EQ(properties.CBTransport->itemText(0).toStdString(), "(\u043d\u0435\u0442)");
    WindowLanguage::ExpectTexts(
        engine, properties, *properties.FLInstrumentProperties,
        {{"RUS",
          {{"Caption",
            "\u0421\u0432\u043e\u0439\u0441\u0442\u0432\u0430 "
            "\u0438\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442\u0430"},
           {"LClef.Caption", "\u041a\u043b\u044e\u0447"}}},
         {"DEU",
          {{"Caption", "Instrumenteigenschaften"},
           {"LInstrument.Caption", "Klangfarbe"},
           {"LClef.Caption", "Schl\u00fcssel"},
           {"RGAccoladeGroup.Caption", "F\u00fcr die Gruppe"},
           {"BBHelp.Caption", "&Hilfe"}}},
         {"UKR",
          {{"LStaffCount.Caption", "\u041d\u043e\u0442\u043d\u0456 \u0441\u0442\u0430\u043d\u0438"},
           {"CBTab.Caption", "\u0422\u0430\u0431\u0443\u043b\u0430\u0442\u0443\u0440\u0430"}}},
         {"ENU", {{"LBrief.Caption", "Abbr."}, {"LOrder.Caption", "Order"}, {"RGAccoladeNone.Caption", "None"}}}});
    // English is the last language of the table above, so it is the loaded one here.
    EXPECT_EQ(properties.CBTransport->itemText(0).toStdString(), "(none)");
    engine.LoadLanguage("DEU");
    // The entry changes in the open dialog, without the list being opened again.
    EXPECT_EQ(properties.CBTransport->itemText(0).toStdString(), "(keines)");
}

} // namespace

} // namespace InstrumentDialogsTestCases
