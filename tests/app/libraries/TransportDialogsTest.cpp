// The transposition list and properties dialogs: what each button does to the
// library, and when the library file is written.

#include "dialogs/TransportDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "libraries/Transports.h"
#include "ListDialogCases.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace TransportDialogsTestCases {

namespace {

// Unlike a fixture that each test must fill, this one has its three rows ready from the
// constructor. Fill stays callable on its own, because the table of cases needs the rows restored
// between presses.
class TransportDialogs : public DialogTest::TDialogFixture {
protected:
    TransportDialogs() { Fill(); }
    void Fill()
    {
        // Without this a repeated call would append three more rows to the ones already there.
        Library.Clear();
        for (auto [name, offset] : {std::pair{"Clarinet", -2}, {"Horn", -7}, {"Piccolo", 12}}) {
            TCvTransportDescription* t = Library.Add();
            t->Name = name;
            // The count has to be set before Entries()[0] is written, since it makes room for that
            // entry.
            t->SetEntryCount(1);
            // The pairs hold plain int offsets, hence the cast to the 16-bit type the entry is
            // made from.
            t->Entries()[0] = Transport::MakeEntry(static_cast<int16_t>(offset));
        }
    }
    // Takes the names in stored order from the library itself, so it shows what a button did there
    // and not just in the widget.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Library.Count(); ++i) names.push_back(Library.Get(i)->Name);
        return names;
    }
    // Answers a properties dialog with a name and an offset, then Ok or Cancel.
    static AppTest::TModalAnswers::TAnswer Properties(const QString& Name, const QString& Offset, bool Ok)
    {
        // Runs when the dialog is already open, so the arguments are captured by value. The fields
        // are filled before Cancel as well, which lets the cancel cases prove that typed text is
        // dropped.
        return [=](QWidget* Modal) {
            auto* p = dynamic_cast<TFTransportProperties*>(Modal);
            ASSERT_NE(p, nullptr);
            p->EName->setText(Name);
            p->EAll->setText(Offset);
            (Ok ? p->BBOk : p->BBCancel)->click();
        };
    }
    static void Select(TFTransportList& List, std::initializer_list<int> Rows)
    {
        // With an empty row list this is the whole effect, which is how the "without selection"
        // cases get their state.
        List.LVNames->clearSelection();
        for (int r : Rows) {
            List.LVNames->topLevelItem(r)->setSelected(true);
            // The Select flag adds to the selection. Rows {0, 2} thus stay selected together, with
            // row 2 as the current one.
            List.LVNames->setCurrentItem(List.LVNames->topLevelItem(r), 0, QItemSelectionModel::Select);
        }
    }

    TCvTransports Library;
};

// Presses each button handler on three known rows, then follows one edit down to the bytes of its
// entry. The final flag of a case is true where the library changes and false where the dialog is
// cancelled, the question is refused or nothing is selected. The cases without a selection queue
// no answer, as no dialog is expected there.
TEST_F(TransportDialogs, ButtonsChangeTheLibraryInPlace)
{
    using Answers = ListDialogTest::TAnswers;
    // The current row afterwards is not checked (-1).
    const ListDialogTest::TCase<TFTransportList> cases[] = {
        {"add ok",
         {1},
         &TFTransportList::BBAddClick,
         [](Answers& a) { a.Add(Properties("Alto sax", "-9", true)); },
         {"Clarinet", "Horn", "Piccolo", "Alto sax"},
         -1,
         true},
        {"add cancel",
         {1},
         &TFTransportList::BBAddClick,
         [](Answers& a) { a.Add(Properties("Alto sax", "-9", false)); },
         {"Clarinet", "Horn", "Piccolo"},
         -1,
         false},
        {"edit ok",
         {1},
         &TFTransportList::BBEditClick,
         [](Answers& a) { a.Add(Properties("Horn in E flat", "-9", true)); },
         {"Clarinet", "Horn in E flat", "Piccolo"},
         -1,
         true},
        {"edit cancel",
         {1},
         &TFTransportList::BBEditClick,
         [](Answers& a) { a.Add(Properties("Tuba", "0", false)); },
         {"Clarinet", "Horn", "Piccolo"},
         -1,
         false},
        {"edit without selection",
         {},
         &TFTransportList::BBEditClick,
         [](Answers&) {},
         {"Clarinet", "Horn", "Piccolo"},
         -1,
         false},
        {"remove one, yes",
         {1},
         &TFTransportList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Clarinet", "Piccolo"},
         -1,
         true},
        {"remove one, no",
         {1},
         &TFTransportList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("No")); },
         {"Clarinet", "Horn", "Piccolo"},
         -1,
         false},
        {"remove several",
         {0, 2},
         &TFTransportList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Horn"},
         -1,
         true},
        {"remove without selection",
         {},
         &TFTransportList::BBDeleteClick,
         [](Answers&) {},
         {"Clarinet", "Horn", "Piccolo"},
         -1,
         false},
    };
    // The runner gets closures to restore the rows, build the dialog, read the names and select.
    // The extra check at the end is used by a single case, to read the question that was asked.
    ListDialogTest::Run(
        cases, [&] { Fill(); }, [&] { return std::make_unique<TFTransportList>(Library); }, [&] { return Names(); },
        Select,
        [](const auto& c, TFTransportList&, Answers& answers) {
            if (std::string(c.Name) == "remove one, yes") {
                // Asserted before Texts[0] is read, so that a missing question fails the test
                // instead of indexing an empty list.
                ASSERT_EQ(answers.Texts.size(), 1u);
                QString text = QString::fromStdString(answers.Texts[0]);
                // The question may be broken over lines, so breaks are turned into spaces before
                // comparing. replace changes text itself and returns it, which allows the chained
                // call.
                EXPECT_EQ(text.replace('\n', ' ').toStdString(), "Remove the transposition \"Horn\" from the library?");
            }
        });
    // Added and edited entries hold one entry for all notes with the typed offset.
    TFTransportList list(Library);
    Select(list, {0});
    AppTest::TModalAnswers answers;
    // The offset lies outside the accepted range on purpose: -200 is stored as -127.
    answers.Add(Properties("Low", "-200", true));
    list.BBEditClick();
    // Fetched after the click, so it is the description that stands in row 0 once the edit is
    // done.
    const TCvTransportDescription* edited = Library.Get(0);
    ASSERT_EQ(edited->EntryCount(), 1);
    // The first byte names the notes the entry applies to and here holds the value for all of
    // them; the offset is read through EntryOffset.
    EXPECT_EQ(edited->Entries()[0][0], Transport::AllNotes);
    EXPECT_EQ(edited->Entries()[0][1], 0);
    EXPECT_EQ(Transport::EntryOffset(edited->Entries()[0]), -127);
}

// Covers the two shapes the dialog's single offset field cannot show directly: a description with
// several entries and one with none. Both descriptions are declared before their dialogs and so
// outlive them, which matters because Ok writes into the object given to SetTransport.
TEST_F(TransportDialogs, PropertiesShowTheFirstEntrysOffset)
{
    TCvTransportDescription twoEntries;
    twoEntries.Name = "Mixed";
    twoEntries.SetEntryCount(2);
    twoEntries.Entries()[0] = Transport::MakeEntry(5, 3);
    twoEntries.Entries()[1] = Transport::MakeEntry(-12);
    TFTransportProperties dialog;
    dialog.SetTransport(&twoEntries);
    EXPECT_EQ(dialog.EName->text(), "Mixed");
    // Shows 5 from the first entry; the -12 of the second is not shown.
    EXPECT_EQ(dialog.EAll->text(), "5");
    dialog.BBCancel->click();
    // Cancel must not reduce the description to the one entry that the dialog can show.
    EXPECT_EQ(twoEntries.EntryCount(), 2);
    TCvTransportDescription none;
    none.Name = "Empty";
    TFTransportProperties fresh;
    fresh.SetTransport(&none);
    EXPECT_EQ(fresh.EAll->text(), "0");
    // Ok on an untouched dialog still writes: the description without entries gains one, with the
    // offset 0 that was displayed.
    fresh.BBOk->click();
    ASSERT_EQ(none.EntryCount(), 1);
    EXPECT_EQ(Transport::EntryOffset(none.Entries()[0]), 0);
}

// The library changes at once, so closing by Esc after a change writes the
// file as Close does; closing without a change writes nothing.
TEST_F(TransportDialogs, TheFileIsWrittenOnEveryCloseAfterAChange)
{
    const std::filesystem::path file = Library.FileName();
    // The first pass closes with the button, the second with Esc. Library is not refilled in
    // between, so it holds four rows after the first pass and five after the second.
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Close");
        // Removes what the pass before wrote; otherwise the check that an unchanged list writes
        // nothing would find that file. When no file exists, remove just returns false.
        std::filesystem::remove(file);
        {
            TFTransportList list(Library);
            list.show();
            list.BBOk->click();
            EXPECT_FALSE(list.isVisible());
        }
        EXPECT_FALSE(std::filesystem::exists(file));
        {
            TFTransportList list(Library);
            list.show();
            AppTest::TModalAnswers answers;
            // The new row is named after the way of closing, so the last check can tell that the
            // file comes from this pass.
            answers.Add(Properties(byEscape ? "Esc" : "Close", "3", true));
            list.BBAddClick();
            if (byEscape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Delivered synchronously, so the dialog has reacted before its visibility is
                // checked.
                QApplication::sendEvent(&list, &escape);
            } else {
                list.BBOk->click();
            }
            EXPECT_FALSE(list.isVisible());
        }
        ASSERT_TRUE(std::filesystem::exists(file));
        TCvTransports reread;
        reread.Load();
        // Compared with the live library and not with a fixed number, because the count grows from
        // pass to pass.
        EXPECT_EQ(reread.Count(), Library.Count());
        // Added rows go to the end, so the last one read back is the one from this pass.
        EXPECT_EQ(reread.Get(reread.Count() - 1)->Name, byEscape ? "Esc" : "Close");
    }
}

TEST_F(TransportDialogs, ListLaysOutAndIsPictured)
{
    TFTransportList list(Library);
    list.show();
    list.resize(420, 300);
    // Lets the pending resize and layout events run, as the geometry below is read straight from
    // the widgets.
    QApplication::processEvents();
    const QWidget* client = list.LVNames->parentWidget();
    EXPECT_EQ(list.LVNames->height(), client->height());
    // With a client 420 wide and a button 80 wide the list gets 420 - 80 - 4 = 336, and the button
    // column starts at 420 - 80 - 2 = 338. A button of that width then ends at 418, 2 short of the
    // edge.
    EXPECT_EQ(list.LVNames->width(), client->width() - list.BBOk->width() - 4);
    EXPECT_EQ(list.BBHelp->x(), client->width() - list.BBOk->width() - 2);
    EXPECT_TRUE(DialogTest::SavePicture(list, "transport-list.png"));
    TFTransportProperties properties;
    properties.SetTransport(Library.Get(0));
    EXPECT_TRUE(DialogTest::SavePicture(properties, "transport-properties.png"));
}

// Both windows open in the loaded language and follow a change of it.
TEST_F(TransportDialogs, TheirTextsStandInTheChosenLanguage)
{
    // Has to outlive the engine that receives its address, hence the place before it.
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFTransportList list(Library);
    WindowLanguage::ExpectTexts(engine, list, *list.FLTransportList,
                                {{"DEU", {{"Caption", "Transpositionsliste"}, {"BBEdit.Caption", "Bearbeiten"}}},
                                 {"RUS",
                                  {{"Caption",
                                    "\u0421\u043f\u0438\u0441\u043e\u043a "
                                    "\u0442\u0440\u0430\u043d\u0441\u043f\u043e\u0437\u0438\u0446\u0438\u0439"}}},
                                 {"ENU", {{"Caption", "Transposition list"}, {"BBDelete.Caption", "Remove"}}}});
    // German is loaded again after the table that ended with ENU, so that the second window is
    // also built under it.
    engine.LoadLanguage("DEU");
    TFTransportProperties properties;
    WindowLanguage::ExpectTexts(
        engine, properties, *properties.FLTransportProperties,
        {{"DEU", {{"Caption", "Transpositionseigenschaften"}, {"LOffset.Caption", "Verschiebung"}}},
         {"UKR",
          {{"LName.Caption", "\u041d\u0430\u0437\u0432\u0430"}, {"LOffset.Caption", "\u0417\u0441\u0443\u0432"}}},
         {"ENU", {{"LName.Caption", "Name"}, {"LOffset.Caption", "Offset"}, {"BBOk.Caption", "Ok"}}}});

    // The remove question names a row in the language's own text, accents and all.
    engine.LoadLanguage("DEU");
    // The byte 0xF6 is o with diaeresis in Latin-1, so the library holds single-byte text here and
    // not UTF-8. The escape ends before the t, which is no hexadecimal digit.
    Library.Get(1)->Name = "Fl\xF6te";
    // The name was changed behind the dialog's back, so the rows are rebuilt before one is
    // selected.
    list.FillList();
    Select(list, {1});
    AppTest::TModalAnswers answers;
    // Buttons are found by caption, so under German the refusal is "Nein" and not "No".
    answers.Add(answers.Click("Nein"));
    list.BBDeleteClick();
    ASSERT_EQ(answers.Texts.size(), 1u);
    // The stored byte must reach the message as the character U+00F6: converted from the library's
    // encoding, not copied as a raw byte.
    EXPECT_EQ(answers.Texts[0], "Die Transposition \"Fl\u00f6te\" aus der Bibliothek entfernen?");
    EXPECT_EQ(Library.Count(), 3);
}

} // namespace

} // namespace TransportDialogsTestCases
