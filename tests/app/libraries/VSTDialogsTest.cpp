// The plug-in list dialog, the entry dialog and the plug-in window, on a
// plug-in host of the test's own.

#include "dialogs/VSTDialogs.h"
#include "../dialogs/DialogFixture.h"
#include "../ModalAnswers.h"
#include "libraries/VST.h"
#include "platform/Exception.h"
#include "platform/PluginHost.h"
#include "WindowLanguage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace VSTDialogsTestCases {

namespace {

// Lists three instruments; only the loadable ones give a handle.
class TFakeHost : public TPluginHost {
public:
    // Records the request before deciding, so Asked also holds URIs that do not load. Both
    // loadable URIs share the handle 7, and 0 means that there is no plug-in.
    intptr_t Handle(const std::string& Uri) override
    {
        Asked.push_back(Uri);
        return Loadable.count(Uri) ? 7 : 0;
    }
    bool ProcessEvent(intptr_t, uint8_t, uint8_t, uint8_t) override { return false; }
    // The three entries differ on purpose: one has a name, one has an empty name so that the
    // dialog must find its own, and one is listed here but missing from Loadable, so choosing it
    // fails.
    std::vector<TInstrument> Instruments() override
    {
        return {{"urn:test:piano", "Grand Piano"},
                {"http://example.org/plugins/organ#", ""},
                {"urn:test:broken", "broken"}};
    }
    // Counts the call and gives no view, so a test can tell "the host was not asked" from "the
    // host refused".
    std::unique_ptr<TPluginView> OpenView(intptr_t, uintptr_t, std::string& Why) override
    {
        ++Views;
        Why = "none";
        return nullptr;
    }
    std::set<std::string> Loadable{"urn:test:piano", "http://example.org/plugins/organ#"};
    std::vector<std::string> Asked;
    int Views = 0;
};

// Puts a fake host in place of the program's plug-in host for the length of a test, and keeps the
// list in a file inside the fixture's folder.
class VSTDialogs : public DialogTest::TDialogFixture {
protected:
    // The base class is constructed first, so FFolder can be used here. The host is registered in
    // the body, when Host is fully built.
    VSTDialogs() : List((FFolder / "VST.ini").string()) { SetPluginHost(&Host); }
    // The body of a destructor runs before the members go, so the global pointer is cleared while
    // Host still exists.
    ~VSTDialogs() override { SetPluginHost(nullptr); }
    // The stored order is Piano, Missing, Organ, which differs from the order by name that the
    // dialog shows. "urn:gone" is unknown to the host and stands for a plug-in that is not
    // installed.
    void Fill()
    {
        List.Clear();
        for (auto [file, name, group] : {std::tuple{"urn:test:piano", "Piano", "Keys"},
                                         {"urn:gone", "Missing", "Keys"},
                                         {"http://example.org/plugins/organ#", "Organ", ""}}) {
            TCvVSTDescription* d = List.Add();
            d->SetFileName(file);
            d->SetName(name);
            d->SetGroup(group);
        }
        // Saving leaves the list unmodified. Without it the cases that expect Modified() to be
        // false would already fail from the Add calls.
        List.Save();
    }
    // Gives the captions in displayed order, whereas Names gives the stored order; a case checks
    // both, as they differ.
    static std::vector<std::string> Rows(const TFVSTList& Dialog)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < Dialog.LVVST->topLevelItemCount(); ++i)
            rows.push_back(Dialog.LVVST->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < List.GetCount(); ++i) names.push_back(List.GetItem(i)->Name());
        return names;
    }
    // Finds rows by caption, because the displayed position of an entry changes with sorting. A
    // caption that matches no row selects nothing and raises no failure here.
    static void Select(TFVSTList& Dialog, std::initializer_list<const char*> Captions)
    {
        Dialog.LVVST->clearSelection();
        for (const char* c : Captions)
            for (int i = 0; i < Dialog.LVVST->topLevelItemCount(); ++i)
                if (Dialog.LVVST->topLevelItem(i)->text(0) == c)
                    Dialog.LVVST->setCurrentItem(Dialog.LVVST->topLevelItem(i), 0,
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Fills the entry dialog through its setters, without typing, and presses Save. The pointers
    // are copied and not the text, so callers pass string literals.
    static AppTest::TModalAnswers::TAnswer Entry(const char* Name, const char* Group, const char* File)
    {
        return [=](QWidget* Modal) {
            auto* p = dynamic_cast<TFVSTProperies*>(Modal);
            ASSERT_NE(p, nullptr);
            p->SetName(Name);
            p->SetGroup(Group);
            p->SetFileName(File);
            p->BBSave->click();
        };
    }

    // Declared before List, so it is constructed first and destroyed last.
    TFakeHost Host;
    TCvVST List;
};

// Goes through add, edit and remove, comparing shown rows, stored names, the modified flag and the
// state of the buttons after each press.
TEST_F(VSTDialogs, ListButtonsEditTheList)
{
    using Answers = AppTest::TModalAnswers;
    // Rows is the expected display order and Names the expected stored order. Modified also
    // settles how often OnListChanged must have been called. The arrays behind the Selected lists
    // live as long as the table does, which is why the loop takes its cases by reference.
    struct TCase {
        const char* Name;
        std::initializer_list<const char*> Selected;
        void (TFVSTList::*Press)();
        std::function<void(Answers&)> Answer;
        std::vector<std::string> Rows, Names;
        bool Modified;
    };
    // A new entry is stored last but shown by name: "Bass" ends up fourth in the library and first
    // in the dialog. It may share its plug-in with "Piano". An edit keeps the stored place, so
    // "Accordion" takes the third place of "Organ". Changing "Organ" to "ORGAN" counts as no
    // change: the old spelling stays and the list is not modified.
    const TCase cases[] = {
        {"add",
         {"Piano"},
         &TFVSTList::BBAddClick,
         [](Answers& a) { a.Add(Entry("Bass", "Keys", "urn:test:piano")); },
         {"Bass", "Missing", "Organ", "Piano"},
         {"Piano", "Missing", "Organ", "Bass"},
         true},
        {"add cancelled",
         {"Piano"},
         &TFVSTList::BBAddClick,
         [](Answers& a) { a.Add(a.Click("Cancel")); },
         {"Missing", "Organ", "Piano"},
         {"Piano", "Missing", "Organ"},
         false},
        {"edit",
         {"Organ"},
         &TFVSTList::BBEditClick,
         [](Answers& a) { a.Add(Entry("Accordion", "Reeds", "urn:test:piano")); },
         {"Accordion", "Missing", "Piano"},
         {"Piano", "Missing", "Accordion"},
         true},
        {"edit only in letter case",
         {"Organ"},
         &TFVSTList::BBEditClick,
         [](Answers& a) { a.Add(Entry("ORGAN", "", "http://example.org/plugins/organ#")); },
         {"Missing", "Organ", "Piano"},
         {"Piano", "Missing", "Organ"},
         false},
        {"remove one",
         {"Missing"},
         &TFVSTList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Organ", "Piano"},
         {"Piano", "Organ"},
         true},
        {"remove several",
         {"Missing", "Piano"},
         &TFVSTList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("Yes")); },
         {"Organ"},
         {"Organ"},
         true},
        {"remove refused",
         {"Missing"},
         &TFVSTList::BBDeleteClick,
         [](Answers& a) { a.Add(a.Click("No")); },
         {"Missing", "Organ", "Piano"},
         {"Piano", "Missing", "Organ"},
         false},
        {"remove without selection",
         {},
         &TFVSTList::BBDeleteClick,
         [](Answers&) {},
         {"Missing", "Organ", "Piano"},
         {"Piano", "Missing", "Organ"},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill();
        int rebuilt = 0;
        {
            TFVSTList dialog(List);
            dialog.OnListChanged = [&] { ++rebuilt; };
            // The dialog is never shown here, so isVisible would be false for any child.
            // isVisibleTo asks whether the button would appear together with the dialog.
            EXPECT_FALSE(dialog.BBSelect->isVisibleTo(&dialog));
            EXPECT_FALSE(dialog.BBEdit->isEnabled());
            Select(dialog, c.Selected);
            // Edit depends on the selection: off for the case that selects nothing, on for the
            // others, including the one with two rows.
            EXPECT_EQ(dialog.BBEdit->isEnabled(), c.Selected.size() > 0);
            Answers answers;
            c.Answer(answers);
            (dialog.*c.Press)();
            EXPECT_EQ(Rows(dialog), c.Rows);
            EXPECT_EQ(Names(), c.Names);
            EXPECT_EQ(List.Modified(), c.Modified);
            // Some presses leave a row selected and others do not, so this ties the button to
            // whatever selection is there now and not to a fixed value.
            EXPECT_EQ(dialog.BBDelete->isEnabled(), !dialog.LVVST->selectedItems().isEmpty());
        }
        // Checked after the dialog is gone, so a call made while it is destroyed counts as well.
        // Removing two entries still gives one call and not two.
        EXPECT_EQ(rebuilt, c.Modified ? 1 : 0);
    }
    // The entry of a plug-in that is not installed is shown greyed.
    Fill();
    TFVSTList dialog(List);
    // Takes the colour from the dialog's own palette, so the check holds under any style.
    const QColor grey = dialog.LVVST->palette().color(QPalette::Disabled, QPalette::Text);
    // Row 0 is "Missing" and row 2 is "Piano", since the rows stand by name and not in the order
    // of Fill.
    EXPECT_EQ(dialog.LVVST->topLevelItem(0)->foreground(0).color(), grey);
    EXPECT_NE(dialog.LVVST->topLevelItem(2)->foreground(0).color(), grey);
}

// One dialog serves both for editing and for picking. The test goes from the plain state to the
// one after ShowSelect, and ends with a pick by double click.
TEST_F(VSTDialogs, SelectPicksAnEntryOnlyWhenShown)
{
    Fill();
    TFVSTList dialog(List);
    dialog.show();
    Select(dialog, {"Organ"});
    // The handler is called although its button is hidden: without ShowSelect it must not close
    // the dialog, even with a row selected.
    dialog.BBSelectClick();
    EXPECT_TRUE(dialog.isVisible());
    dialog.ShowSelect();
    Select(dialog, {});
    EXPECT_FALSE(dialog.BBSelect->isEnabled());
    // Called directly, since a click on the disabled button would do nothing anyway; the handler
    // itself has to refuse an empty selection.
    dialog.BBSelectClick();
    EXPECT_TRUE(dialog.isVisible());
    Select(dialog, {"Organ"});
    // Emitting the signal stands in for a double click on the row, which must pick the entry and
    // close the dialog.
    emit dialog.LVVST->itemDoubleClicked(dialog.LVVST->currentItem(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The choice is still available after the dialog has closed, which is when a caller reads it.
    ASSERT_NE(dialog.Selected(), nullptr);
    EXPECT_EQ(dialog.Selected()->FileName(), "http://example.org/plugins/organ#");
}

// Keeps one entry dialog through the first two parts, so the plug-in taken last is the one the
// chooser must find selected. Saving is then tried on fresh dialogs.
TEST_F(VSTDialogs, EntryDialogTakesPlugInsAndRefusesEmptyFields)
{
    Fill();
    TFVSTProperies p(List);
    QStringList groups;
    for (int i = 0; i < p.CBGroup->count(); ++i) groups << p.CBGroup->itemText(i);
    // "Keys" is used by two entries and offered once, and the empty group of "Organ" is not
    // offered.
    EXPECT_EQ(groups, QStringList{"Keys"});
    // The rows build on one another. The broken plug-in gives a message and leaves the file and
    // name of the row before, which is why the organ's values are expected twice.
    struct {
        const char* Uri;
        const char *File, *Name; // shown afterwards
        bool Message;
    } takes[] = {
        {"urn:test:piano", "urn:test:piano", "Grand Piano", false},
        {"http://example.org/plugins/organ#", "http://example.org/plugins/organ#", "organ", false},
        {"urn:test:broken", "http://example.org/plugins/organ#", "organ", true},
    };
    for (const auto& t : takes) {
        SCOPED_TRACE(t.Uri);
        AppTest::TModalAnswers answers;
        // Queued in every round, although just the broken plug-in brings up a message to use it.
        answers.Add(answers.Click("Ok"));
        p.TakePlugIn(t.Uri);
        EXPECT_EQ(p.GetFileName(), t.File);
        // The host gives the organ no name, so it is made from the URI: ".../plugins/organ#"
        // becomes "organ".
        EXPECT_EQ(p.GetName(), t.Name);
        ASSERT_EQ(answers.Texts.size(), t.Message ? 1u : 0u);
        if (t.Message) EXPECT_NE(answers.Texts[0].find("urn:test:broken"), std::string::npos);
    }
    // Browsing lists the installed instruments, the present one chosen.
    {
        AppTest::TModalAnswers answers;
        QStringList listed;
        // Capturing listed by reference works because the chooser is answered inside
        // SBBrowseClick, while this block is still running.
        answers.Add([&](QWidget* Modal) {
            auto* chooser = dynamic_cast<TFPlugInChooser*>(Modal);
            ASSERT_NE(chooser, nullptr);
            for (int i = 0; i < chooser->LVPlugIns->topLevelItemCount(); ++i)
                listed << chooser->LVPlugIns->topLevelItem(i)->text(0);
            // The dialog still holds the organ's URI from the table above, so that row must be
            // current before another one is chosen.
            EXPECT_EQ(chooser->LVPlugIns->currentItem()->text(0), "organ");
            chooser->LVPlugIns->setCurrentItem(chooser->LVPlugIns->findItems("Grand Piano", Qt::MatchExactly)[0]);
            chooser->BBOk->click();
        });
        p.SBBrowseClick();
        // By name, letter case aside.
        EXPECT_EQ(listed, (QStringList{"broken", "Grand Piano", "organ"}));
        EXPECT_EQ(p.GetFileName(), "urn:test:piano");
        EXPECT_EQ(p.GetName(), "Grand Piano");
        EXPECT_EQ(answers.Texts.size(), 0u);
    }
    // Listed is the text expected after the colon of the message, or null where saving succeeds.
    // Missing fields are joined by a comma without a space.
    struct {
        const char *Name, *File, *Listed;
    } saves[] = {{"Piano", "urn:test:piano", nullptr},
                 {"", "urn:test:piano", "Name"},
                 {"Piano", "", "File name"},
                 {"", "", "Name,File name"}};
    for (const auto& s : saves) {
        SCOPED_TRACE(std::string(s.Name) + "|" + s.File);
        TFVSTProperies q(List);
        q.SetName(s.Name);
        q.SetFileName(s.File);
        q.show();
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Ok"));
        q.BBSave->click();
        // A refused Save leaves the dialog open for correction; an accepted one closes it.
        EXPECT_EQ(q.isVisible(), s.Listed != nullptr);
        if (s.Listed) {
            ASSERT_EQ(answers.Texts.size(), 1u);
            // Searching with the colon in front ties the match to the start of the list: ": File
            // name" would not be found in a message that also names the missing Name.
            EXPECT_NE(answers.Texts[0].find(std::string(": ") + s.Listed), std::string::npos) << answers.Texts[0];
        } else
            EXPECT_EQ(q.result(), QDialog::Accepted);
    }
    // The place is kept after Save and after Cancel alike.
    for (bool save : {true, false}) {
        // The dialogs above and the pass before may have stored a place already, so it is emptied
        // to make sure that the value read below comes from this dialog.
        ProgramSettings()->WriteString("VSTProperies", "Bounds", "");
        TFVSTProperies q(List);
        q.SetName("Piano");
        q.SetFileName("urn:test:piano");
        q.move(31, 42);
        (save ? q.BBSave : q.BBCancel)->click();
        // rfind with position 0 can match at the start alone, so this is a test for the prefix.
        // Width and height follow it and are left open.
        EXPECT_EQ(ProgramSettings()->ReadString("VSTProperies", "Bounds", "").rfind("31,42,", 0), 0u) << save;
    }
}

// Follows the link between an entry and its window in both directions: set by SetVST, cleared when
// the window goes, kept when loading fails, and used by the list dialog to close the window of a
// removed entry.
TEST_F(VSTDialogs, TheWindowIsTheEntrysWhileItExists)
{
    Fill();
    TCvVSTDescription* piano = List.GetItem(0);
    // The window deletes itself after closing, so it is created with new and watched by a
    // QPointer, which becomes null when the object is gone.
    QPointer<TFVSTEditor> window = new TFVSTEditor;
    window->SetVST(piano);
    EXPECT_EQ(piano->Window, window.data());
    EXPECT_EQ(window->windowTitle(), "Piano");
    // Attaching the entry already asks the host for the plug-in, before the window is shown.
    EXPECT_EQ(Host.Asked.back(), "urn:test:piano");
    // Shown where no X11 display is: the window says that it cannot show the
    // plug-in's own window and asks the host for none.
    window->show();
    EXPECT_EQ(window->PlugInView(), nullptr);
    EXPECT_TRUE(window->LNoView->isVisible());
    EXPECT_EQ(window->LNoView->text().toStdString(), "The plug-in's own window cannot be shown on this display.");
    EXPECT_EQ(Host.Views, 0);
    EXPECT_TRUE(DialogTest::SavePicture(*window, "vst-editor-offscreen.png"));
    window->close();
    // Deletion is only posted by close, and no event loop runs here to carry it out. The posted
    // delete events are therefore sent by hand; the same is done again after the removal below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The entry outlives its window, so its pointer has to be cleared or it would lead to a
    // deleted object.
    EXPECT_EQ(piano->Window, nullptr);
    // A plug-in that does not load: an error, and the window stays the entry's.
    TCvVSTDescription* missing = List.GetItem(1);
    auto* failing = new TFVSTEditor;
    // The host returns 0 for "urn:gone", which SetVST turns into an exception. The link to the
    // entry is there all the same.
    EXPECT_THROW(failing->SetVST(missing), Exception);
    EXPECT_EQ(missing->Window, failing);
    // Removing the entry in the list dialog closes its window.
    QPointer<TFVSTEditor> open = failing;
    {
        TFVSTList dialog(List);
        Select(dialog, {"Missing"});
        AppTest::TModalAnswers answers;
        answers.Add(answers.Click("Yes"));
        dialog.BBDeleteClick();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

TEST_F(VSTDialogs, DialogsArePictured)
{
    Fill();
    TFVSTList dialog(List);
    // Makes the Select button part of the picture.
    dialog.ShowSelect();
    Select(dialog, {"Piano"});
    EXPECT_TRUE(DialogTest::SavePicture(dialog, "vst-list.png"));
    TFVSTProperies p(List);
    p.SetName("Piano");
    p.SetGroup("Keys");
    p.SetFileName("urn:test:piano");
    EXPECT_TRUE(DialogTest::SavePicture(p, "vst-properties.png"));
}

// The list, the entry dialog and its plug-in chooser open in the loaded
// language and follow a change of it; the missing fields are named in it.
TEST_F(VSTDialogs, TheirTextsStandInTheChosenLanguage)
{
    // Placed before the engine, which gets its address, so that it is destroyed later.
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("DEU");
    TFVSTList list(List);
    WindowLanguage::ExpectTexts(
        engine, list, *list.FLVSTList,
        {{"DEU",
          {{"Caption", "VST-Liste"}, {"LVVST.Columns[1].Caption", "Gruppe"}, {"BBSelect.Caption", "Ausw\u00e4hlen"}}},
         {"UKR",
          {{"LVVST.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430"},
           {"BBOk.Caption", "\u0417\u0430\u043a\u0440\u0438\u0442\u0438"}}},
         {"ENU", {{"Caption", "VST list"}, {"LVVST.Columns[0].Caption", "Name"}, {"BBEdit.Caption", "Edit"}}}});
    // The list's table ends with ENU, so German is loaded again for the entry dialog to be built
    // in.
    engine.LoadLanguage("DEU");
    TFVSTProperies properties(List);
    WindowLanguage::ExpectTexts(
        engine, properties, *properties.FLVSTProperies,
        {{"DEU", {{"LGroup.Caption", "Gruppe"}, {"LFileName.Caption", "Dateiname"}, {"BBSave.Caption", "Speichern"}}},
         {"RUS", {{"BBCancel.Caption", "\u041e\u0442\u043c\u0435\u043d\u0430"}}},
         {"ENU", {{"LName.Caption", "Name"}, {"BBSave.Caption", "Save"}}}});
    // The chooser belongs to the entry dialog and exists without being opened, so its texts can be
    // checked without a modal answer. Its table starts with ENU, where the one before it ends.
    TFPlugInChooser& chooser = *properties.SDVSTProperty;
    WindowLanguage::ExpectTexts(
        engine, chooser, *chooser.FLPlugInChooser,
        {{"ENU", {{"LVPlugIns.Columns[1].Caption", "File name"}, {"BBOk.Caption", "Ok"}}},
         {"DEU", {{"LVPlugIns.Columns[1].Caption", "Dateiname"}, {"BBCancel.Caption", "Abbrechen"}}},
         {"RUS", {{"LVPlugIns.Columns[0].Caption", "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"}}}});
    // Loaded before Save is pressed, because the message and the field names in it are expected in
    // German.
    engine.LoadLanguage("DEU");
    properties.show();
    std::string said;
    AppTest::TModalAnswers answers;
    answers.Add([&said](QWidget* Modal) {
        // The message stands in a text box inside the modal window and is read before the window
        // closes. Closing it without a button avoids depending on a translated caption.
        said = Modal->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
        Modal->close();
    });
    properties.BBSave->click();
    // Both fields of the fresh dialog are empty, so both are named, in the order name, then file.
    EXPECT_EQ(said, "Bitte ausf\u00fcllen: Name,Dateiname");
}

// The plug-in window says in the chosen language why it shows no interface.
TEST_F(VSTDialogs, ThePlugInWindowsNoticeStandsInTheChosenLanguage)
{
    Fill();
    QObject owner;
    TECLanguage engine(&owner);
    // Code picks the language and Notice is the full text expected in it, compared as UTF-8.
    const struct {
        const char* Code;
        const char* Notice;
    } cases[] = {{"DEU", "Das eigene Fenster des Plug-ins kann auf diesem Bildschirm nicht angezeigt werden."},
                 {"UKR",
                  "\u0412\u043b\u0430\u0441\u043d\u0435 \u0432\u0456\u043a\u043d\u043e "
                  "\u043f\u043b\u0430\u0433\u0456\u043d\u0430 "
                  "\u043d\u0435 \u043c\u043e\u0436\u0435 \u0431\u0443\u0442\u0438 "
                  "\u043f\u043e\u043a\u0430\u0437\u0430\u043d\u0435 "
                  "\u043d\u0430 \u0446\u044c\u043e\u043c\u0443 \u0435\u043a\u0440\u0430\u043d\u0456."},
                 {"ENU", "The plug-in's own window cannot be shown on this display."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // Loaded before the window of this round is built and shown, so the notice is produced
        // under the language being tested.
        engine.LoadLanguage(c.Code);
        // Lives on the stack, unlike the windows that delete themselves. It must therefore not be
        // closed here, as closing leads to a delete of the object.
        TFVSTEditor window;
        window.SetVST(List.GetItem(0));
        window.show();
        EXPECT_EQ(window.LNoView->text().toStdString(), c.Notice);
        // Detaches the entry before the window leaves scope, so that the entry is free for the
        // window of the next language.
        window.SetVST(nullptr);
    }
}

} // namespace

} // namespace VSTDialogsTestCases
