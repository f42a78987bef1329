// The languages shipped beside English: each holds every text English has,
// and each loads beside the program with its own texts.

#include "../ModalAnswers.h"
#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "controls/ECPropertyView.h"
#include "controls/LanguageFile.h"
#include "controls/LanguageSource.h"
#include "dialogs/ChordDialogs.h"
#include "dialogs/CompositionProperties.h"
#include "dialogs/SymbolDialogs.h"
#include "HostsFixture.h"
#include "palettes/Choosers.h"
#include "palettes/ChooseTembr.h"
#include "palettes/ChordChoosers.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Midi.h"
#include "platform/qt/midi/DesktopMidi.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/model/ClefKeyNames.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/TimbreNames.h"
#include "score/ui/MidiNames.h"
#include "services/Failures.h"
#include "services/MessageBlock.h"
#include "services/MidiDeviceTest.h"
#include "shell/AboutModule.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "shell/SettingsModule.h"
#include "WindowLanguage.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks translations on three levels: the source texts compared with the English ones, the built
// language files loaded through the engine, and the texts that open windows and name functions
// really show. English is missing from this list because it is the reference the others are held
// against. The window tests switch one live main window through several languages and return to
// English last, which also shows that nothing of the previous language stays behind. Expected
// texts are UTF-8, while records keep theirs in the language's code page, so these are converted
// before comparing.
const char* const Languages[] = {"DEU", "FRA", "ITA", "RUS", "UKR"};

// Parses the source text of a language instead of the built file. Binary mode hands the parser the
// bytes as they are, in the code page that belongs to the language.
std::vector<TLanguageForm> Source(const std::string& Code)
{
    std::ifstream in(std::string(CV_RESOURCES_DIR) + "/languages/" + Code + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ParseLanguageSource(text.str(), Code + ".txt", LanguageCodePage(Code));
}

// Counts the places where a message takes an argument: "Cannot save %s: %s" gives 2. Translations
// must agree on the count, since a missing place would drop an argument.
int Placeholders(const std::string& Text)
{
    int n = 0;
    // Going on at + 2 steps over the marker just found, so two markers side by side count as two
    // and the loop always moves forward.
    for (size_t at = Text.find("%s"); at != std::string::npos; at = Text.find("%s", at + 2)) ++n;
    return n;
}

} // namespace

// Every window, property entry and message of English, with as many "%s",
// and a text wherever English has one.
TEST(ShippedLanguages, EachHoldsEveryEnglishText)
{
    const std::vector<TLanguageForm> english = Source("ENU");
    // With an empty English list the loops below would have nothing to compare and the test would
    // pass without checking anything.
    ASSERT_FALSE(english.empty());
    for (const char* code : Languages) {
        SCOPED_TRACE(code);
        const std::vector<TLanguageForm> forms = Source(code);
        std::map<std::string, const TLanguageForm*> byName;
        // The map points into forms, which therefore has to stay alive and unchanged while the map
        // is used. If a name occurred twice, the later form would be the one found.
        for (const TLanguageForm& form : forms) byName[form.Name] = &form;
        // The comparison runs from English to the translation. An additional window or entry in a
        // translation is not reported, whereas the number of messages has to match exactly,
        // because messages are addressed by their position.
        for (const TLanguageForm& form : english) {
            const auto found = byName.find(form.Name);
            if (found == byName.end()) {
                ADD_FAILURE() << "no window " << form.Name;
                // Reports the gap and goes on with the next window, so one run lists what is
                // missing instead of stopping at the first find.
                continue;
            }
            const TLanguageForm& other = *found->second;
            EXPECT_EQ(other.Messages.size(), form.Messages.size()) << form.Name;
            // A difference in count was reported above; the smaller size keeps the index inside
            // both lists, so the common part is still compared.
            for (size_t i = 0; i < std::min(other.Messages.size(), form.Messages.size()); ++i) {
                EXPECT_EQ(Placeholders(other.Messages[i]), Placeholders(form.Messages[i])) << form.Name << " " << i;
                EXPECT_EQ(other.Messages[i].empty(), form.Messages[i].empty()) << form.Name << " " << i;
            }
            for (const TLanguageEntry& entry : form.Entries) {
                const auto there =
                    std::find_if(other.Entries.begin(), other.Entries.end(), [&](const TLanguageEntry& e) {
                        // A matching path is not enough: the value must be of the same kind as
                        // well. This is also what lets the std::get<std::string> below read the
                        // found entry without throwing.
                        return e.Path == entry.Path && e.Value.index() == entry.Value.index();
                    });
                if (there == other.Entries.end()) {
                    ADD_FAILURE() << "no entry " << form.Name << " " << entry.Path;
                    continue;
                }
                // Only texts are compared for being empty. For any other kind of value it is
                // enough that the entry exists.
                if (const auto* text = std::get_if<std::string>(&entry.Value))
                    EXPECT_EQ(std::get<std::string>(there->Value).empty(), text->empty())
                        << form.Name << " " << entry.Path;
            }
        }
    }
}

// The language files built beside the program load with their own texts.
TEST(ShippedLanguages, EachLoadsItsTextsBesideTheProgram)
{
    // Parent of the engine, declared first. The engine is destroyed before it and leaves the
    // parent's list of children, so the parent does not delete an object that lives on the stack.
    QObject owner;
    TECLanguage engine(&owner);
    const struct {
        const char* Code;
        const char* Cancel;
    } cases[] = {{"DEU", "Abbrechen"},
                 {"FRA", "Annuler"},
                 {"ITA", "Annulla"},
                 {"RUS", "\u041e\u0442\u043c\u0435\u043d\u0430"},
                 {"UKR", "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438"},
                 {"ENU", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // One engine loads the languages in turn, so each round also shows that the texts of the
        // round before were replaced.
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FMessageBlock");
        ASSERT_TRUE(record.has_value());
        // Message 1 of the message box's record is the caption of its Cancel button. The two
        // assertions keep a missing record or message from being dereferenced.
        const std::optional<std::string> cancel = record->Message(1);
        ASSERT_TRUE(cancel.has_value());
        EXPECT_EQ(Text::CodePageToUtf8(*cancel, engine.CodePage()), c.Cancel);
    }
}

// Qt's own windows (file dialogs, standard buttons of its message boxes)
// follow the language of the engine, back to English when English is chosen
// or the engine goes.
TEST(ShippedLanguages, QtsOwnDialogsFollowTheChosenLanguage)
{
    // The translations belong to the Qt installation, not to the program. Where one of them is
    // absent the engine has nothing to load for Qt's windows, so the test is skipped instead of
    // failing.
    const QDir translations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    for (const char* locale : {"de", "fr", "it", "ru", "uk"})
        if (!translations.exists(QStringLiteral("qtbase_%1.qm").arg(locale)))
            GTEST_SKIP() << "Qt's translations are not installed in " << translations.path().toStdString();
    const struct {
        const char* Code;
        const char* Cancel;
        const char* FileName;
    } cases[] = {{"DEU", "Abbrechen", "Datei&name:"},
                 {"RUS", "\u041e\u0442\u043c\u0435\u043d\u0430", "&\u0418\u043c\u044f \u0444\u0430\u0439\u043b\u0430:"},
                 {"FRA", "Annuler", "&Nom de fichier :"},
                 {"ENU", "Cancel", "File &name:"}};
    // Builds a new box and a new file dialog on each call, because Qt looks up these texts when
    // the widgets are made. Neither is shown; the texts are read straight from the widgets.
    auto shown = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel);
        QFileDialog dialog;
        // A native dialog belongs to the system and has no child widgets to search. Qt's own
        // dialog has the label named fileNameLabel.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QLabel* label = dialog.findChild<QLabel*>("fileNameLabel");
        return std::make_pair(box.button(QMessageBox::Cancel)->text().toStdString(),
                              label ? label->text().toStdString() : std::string("(no label)"));
    };
    {
        // The inner block ends the engine's life before the last check, which expects "Cancel"
        // again: the engine has to take its Qt translation with it when it goes.
        QObject owner;
        TECLanguage engine(&owner);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Code);
            engine.LoadLanguage(c.Code);
            EXPECT_EQ(shown(), std::make_pair(std::string(c.Cancel), std::string(c.FileName)));
        }
        // A language other than English has to be loaded when the engine goes, otherwise the
        // return to English after the block would prove nothing.
        engine.LoadLanguage("UKR");
        EXPECT_EQ(shown().first, "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438");
        // A language whose file is missing keeps the texts of the one loaded.
        engine.LoadLanguage("XYZ");
        EXPECT_EQ(shown().first, "\u0421\u043a\u0430\u0441\u0443\u0432\u0430\u0442\u0438");
    }
    EXPECT_EQ(shown().first, "Cancel");
}

namespace {

// What the window shows for the entry's path: a caption, or a widget's tool tip.
std::string Shown(QObject* window, const std::string& Path)
{
    // Splits the path at its first dot: "CBPart.Hint" looks for the child named CBPart and reads
    // its Hint. The search covers the window's descendants, not the window itself.
    const size_t dot = Path.find('.');
    QObject* object = window->findChild<QObject*>(QString::fromStdString(Path.substr(0, dot)));
    // A missing object gives a readable text instead of a crash, so the comparison fails with the
    // name that was not found.
    if (!object) return "(no " + Path.substr(0, dot) + ")";
    const std::string property = Path.substr(dot + 1);
    // Commands come first because their texts are read through Caption() and Hint(), not through a
    // Qt property. What is not a command goes on to the property lookups below.
    if (const auto* action = dynamic_cast<const TCustomAction*>(object))
        return (property == "Hint" ? action->Hint() : action->Caption()).toStdString();
    // For widgets the record says Hint where Qt says toolTip, so the name has to be translated
    // before the property is read.
    if (property == "Hint" && qobject_cast<QWidget*>(object))
        return object->property("toolTip").toString().toStdString();
    return object->property(property.c_str()).toString().toStdString();
}

} // namespace

class MainWindowLanguage : public HostsTest {};

// Choosing a language puts its texts on the main window: every entry of the
// window's record reaches its menu item, command, page or button, the menu
// items and tool-bar buttons of a command show its caption, and English
// comes back as it was.
TEST_F(MainWindowLanguage, MenusCommandsAndButtonsShowTheChosenLanguage)
{
    TFProgramModule main;
    const struct {
        const char* Code;
        const char* File;
        const char* Open;
    } cases[] = {{"DEU", "Datei", "\u00d6ffnen"},
                 {"FRA", "Fichier", "Ouvrir"},
                 {"ITA", "File", "Apri"},
                 {"RUS", "\u0424\u0430\u0439\u043b", "\u041e\u0442\u043a\u0440\u044b\u0442\u044c"},
                 {"UKR", "\u0424\u0430\u0439\u043b", "\u0412\u0456\u0434\u043a\u0440\u0438\u0442\u0438"},
                 {"ENU", "File", "Open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // The same window is switched again and again without being rebuilt, so the texts checked
        // are those changed in place.
        main.SetInterfaceLanguage(c.Code);
        ASSERT_EQ(main.InterfaceLanguage(), c.Code);
        const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord("FProgramModule");
        ASSERT_TRUE(record.has_value());
        const std::vector<TLanguageEntry> entries = record->Entries();
        // A lower bound, so that a record that loaded nearly empty cannot pass the two checks
        // below, which look only at the entries that exist.
        EXPECT_GT(entries.size(), 150u);
        EXPECT_TRUE(main.FLProgramModule->UnreachedEntries(entries).empty());
        for (const TLanguageEntry& entry : entries) {
            // The record keeps the bytes of its code page while Shown() returns UTF-8, so the
            // entry is converted with the page of the language now loaded. Each entry must hold a
            // text here, or std::get would throw.
            const std::string text =
                Text::CodePageToUtf8(std::get<std::string>(entry.Value), GlobalLanguage()->CodePage());
            EXPECT_EQ(Shown(&main, entry.Path), text) << entry.Path;
        }
        EXPECT_EQ(main.MenuItem("MIFile")->Caption().toStdString(), c.File);
        EXPECT_EQ(main.MenuItem("MIOpen")->Caption().toStdString(), c.Open);
        // The menu item and the tool-bar button carry out the same command, so the one caption has
        // to reach both.
        EXPECT_EQ(main.MenuItem("TBOpen")->Caption().toStdString(), c.Open);
    }
}

// The document window's buttons take the chosen language's hints, also with
// its client area docked on a sheet of the main window, and its view's
// overwrite mark the language's word; every entry of the window's record
// reaches a control through one of its two clients.
TEST_F(MainWindowLanguage, TheDocumentWindowsButtonsShowTheChosenLanguage)
{
    TFProgramModule main;
    const std::string path = (Folder / "Document.sfd").string();
    {
        // Writes a small document with one section and lets the score go before the window opens
        // the file, so the window works on what was saved.
        TCvScore score;
        score.InsertPiece();
        score.SaveToFile(path);
    }
    ASSERT_TRUE(main.OpenFile(path, false));
    TFFileEditor* editor = main.GetActiveEditor();
    ASSERT_TRUE(editor);
    // The rest of the test depends on this. Once docked, the buttons are no longer below the
    // editor in the tree of objects, and a search starting from the editor alone would miss them.
    ASSERT_NE(editor->PClient->parent(), editor); // on the main window's sheet
    const struct {
        const char* Code;
        const char* Part;
        const char* ShowTree;
        const char* Overwrite;
    } cases[] = {
        {"DEU", "Nur die aktive Stimme", "Projektbaum einblenden", "\u00dcberschreiben"},
        {"UKR",
         "\u041b\u0438\u0448\u0435 \u0430\u043a\u0442\u0438\u0432\u043d\u0430 \u043f\u0430\u0440\u0442\u0456\u044f",
         "\u041f\u043e\u043a\u0430\u0437\u0430\u0442\u0438 \u0434\u0435\u0440\u0435\u0432\u043e "
         "\u043f\u0440\u043e\u0454\u043a\u0442\u0443",
         "\u0417\u0430\u043c\u0456\u043d\u0430"},
        {"ENU", "Active part only", "Show project tree", "Overwrite"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        main.SetInterfaceLanguage(c.Code);
        const std::optional<TLanguageRecord> record = GlobalLanguage()->FindFormRecord("FFileEditor");
        ASSERT_TRUE(record.has_value());
        std::vector<std::string> unreached;
        const std::vector<std::string> own = editor->FLFileEditor->UnreachedEntries(record->Entries());
        // Each of the two clients reaches only the controls in its own tree, so its list of
        // leftovers is not an error by itself. An entry counts as unreached only when it is in
        // both lists.
        for (const std::string& entry : editor->FLClient->UnreachedEntries(record->Entries()))
            if (std::find(own.begin(), own.end(), entry) != own.end()) unreached.push_back(entry);
        // The streamed text is evaluated only if the check fails, and then the list has at least
        // one element for front() to return.
        EXPECT_TRUE(unreached.empty()) << unreached.front();
        // Searched from PClient and not from the editor, because the client area now has its
        // parent on the main window's sheet.
        EXPECT_EQ(Shown(editor->PClient, "CBPart.Hint"), c.Part);
        EXPECT_EQ(Shown(editor->PClient, "SBShowInstruments.Hint"), c.ShowTree);
        // The view's insert or overwrite mark.
        EXPECT_EQ(editor->CvScore.OverwriteName, c.Overwrite);
    }
}

namespace {

// The text of the message box Step shows, answered with No.
std::string BoxText(const std::function<void()>& Step)
{
    std::string text;
    AppTest::TModalAnswers answers;
    answers.Add([&text](QWidget* Box) {
        if (auto* memo = Box->findChild<QPlainTextEdit*>()) text = memo->toPlainText().toStdString();
        static_cast<QDialog*>(Box)->done(TFMessageBlock::mrNo);
    });
    // A refused file ends in EAbort after its box has been answered. That is the expected way out
    // and is dropped; other exceptions pass through to the test.
    try {
        Step();
    } catch (const EAbort&) {
        // the refused file
    }
    return text;
}

// Returns what follows the last line break: "a\nb" gives "b". Without a break, rfind() returns
// npos, and npos + 1 wraps to 0, so the whole text comes back.
std::string LastLine(const std::string& Text) { return Text.substr(Text.rfind('\n') + 1); }

// The text a failure of Step reports.
std::string FailureText(const std::function<void()>& Step)
{
    try {
        Step();
    } catch (...) {
        return Failures::TextOf(std::current_exception());
    }
    return "(no failure)";
}

} // namespace

// The engine's refusals of a file, the file questions, the popups' titles and
// hints, the project tree's column and rows, the document's context menus, a
// new document's name, the program, clef and key names follow the chosen
// language while the windows are open.
TEST_F(MainWindowLanguage, EngineMessagesPopupsAndNamesShowTheChosenLanguage)
{
    TMidiDevices devices; // outlives the main window
    devices.AddBackend(CreateSynthBackend("none"));
    devices.Refresh();
    TFProgramModule main;
    auto* document = new TFFileEditor;
    main.AddDocumentTab(document);
    // Fetched once, before any language is chosen, like the section row below. The rows of the
    // table read these same objects after each switch, which shows that an open tree changes its
    // texts in place.
    TECPropertyColumn* nameColumn = document->PVTracks->Columns().Items(0);
    main.SetMidiDevices(&devices);
    ASSERT_NE(document->CvScore.InsertPiece(), nullptr);
    TECPropertyNode* sectionRow = document->TreeNodeOf(document->CvScore.GetPiece(0));
    ASSERT_NE(sectionRow, nullptr);
    const std::string notMusicXML = (Folder / "page.xml").string(), notMidi = (Folder / "song.mid").string();
    // The unnamed stream closes at the end of the statement, so the content is on disk before a
    // later step opens the file. This one is well-formed XML with the wrong root element; the next
    // one has the right root but no part.
    std::ofstream(notMusicXML) << "<?xml version=\"1.0\"?>\n<html></html>\n";
    const std::string partless = (Folder / "partless.musicxml").string();
    std::ofstream(partless) << "<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\"/>\n";
    std::ofstream(notMidi) << "RIFF....";
    const std::string damaged = (std::filesystem::path(CV_TEST_DATA_DIR) / "musicxml" / "damaged.xml").string();
    auto chooserTitle = [](const QWidget& Chooser) { return Chooser.windowTitle().toStdString(); };
    // A file the user made read-only is not replaced: the system's reason stays its own.
    const std::string readOnly = (Folder / "read-only.ini").string();
    std::ofstream(readOnly) << "[Play]\n";
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string quoted = "\"" + readOnly + "\"", denied = ": Permission denied";
    // The three texts in the order English, German, Russian. Only the sentence is translated; the
    // reason from the system stays as it is. The rows below keep c_str() pointers into these
    // strings, so the array must outlive the table.
    const std::string cannotSave[] = {"Cannot save " + quoted + denied,
                                      quoted + " kann nicht gespeichert werden" + denied,
                                      "\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f "
                                      "\u0441\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c " +
                                          quoted + denied};
    // Each row pairs a way of getting a text with its three expected forms. The functions run
    // again for each language: some build a new window or raise the message again, others read a
    // window that has been open since before the switch, so both ways of following the language
    // are covered.
    const struct {
        const char* What;
        std::function<std::string()> Shown;
        const char *English, *German, *Russian;
    } rows[] = {
        {"a file that is not MusicXML",
         [&] { return LastLine(BoxText([&] { main.OpenFileReporting(notMusicXML, false); })); },
         "This is not MusicXML file!", "Dies ist keine MusicXML-Datei!",
         "\u042d\u0442\u043e \u043d\u0435 \u0444\u0430\u0439\u043b MusicXML!"},
        {"a MusicXML file without a part",
         [&] { return LastLine(BoxText([&] { main.OpenFileReporting(partless, false); })); },
         "The MusicXML file has no part: there is no score in it",
         "Die MusicXML-Datei hat keine Stimme: sie enth\u00e4lt keine Partitur",
         "\u0412 \u0444\u0430\u0439\u043b\u0435 MusicXML \u043d\u0435\u0442 \u043d\u0438 "
         "\u043e\u0434\u043d\u043e\u0439 \u043f\u0430\u0440\u0442\u0438\u0438: \u0432 "
         "\u043d\u0451\u043c \u043d\u0435\u0442 \u043f\u0430\u0440\u0442\u0438\u0442\u0443\u0440\u044b"},
        {"a file that is not MIDI", [&] { return FailureText([&] { TCvScore().LoadFromFile(notMidi); }); },
         "This is not a MIDI file", "Dies ist keine MIDI-Datei",
         "\u042d\u0442\u043e \u043d\u0435 \u0444\u0430\u0439\u043b MIDI"},
        {"a file that cannot be saved",
         [&] { return FailureText([&] { AtomicReplace(readOnly, [](TStream& Out) { Out.WriteU8(1); }); }); },
         cannotSave[0].c_str(), cannotSave[1].c_str(), cannotSave[2].c_str()},
        {"a print or export of a score cut at the page limit",
         [] {
             // The box breaks the long line; the words are what counts.
             std::string text = BoxText([] { MessageBlock::TellTruncated(true, "Export"); });
             // Where the line is broken depends on the length of the translated words, so the
             // breaks become blanks before the comparison.
             std::replace(text.begin(), text.end(), '\n', ' ');
             return text;
         },
         "The score is too long: only its first 1000 pages were laid out, so the music after them is missing from what "
         "was printed or exported.",
         "Die Partitur ist zu lang: nur ihre ersten 1000 Seiten wurden gesetzt, die Musik danach fehlt im Druck oder "
         "Export.",
         "\u041f\u0430\u0440\u0442\u0438\u0442\u0443\u0440\u0430 \u0441\u043b\u0438\u0448\u043a\u043e\u043c "
         "\u0434\u043b\u0438\u043d\u043d\u0430\u044f: \u0441\u0432\u0451\u0440\u0441\u0442\u0430\u043d\u044b "
         "\u0442\u043e\u043b\u044c\u043a\u043e \u0435\u0451 \u043f\u0435\u0440\u0432\u044b\u0435 1000 "
         "\u0441\u0442\u0440\u0430\u043d\u0438\u0446, \u043c\u0443\u0437\u044b\u043a\u0430 "
         "\u043f\u043e\u0441\u043b\u0435 "
         "\u043d\u0438\u0445 \u043e\u0442\u0441\u0443\u0442\u0441\u0442\u0432\u0443\u0435\u0442 \u0432 "
         "\u043f\u0435\u0447\u0430\u0442\u0438 \u0438\u043b\u0438 \u044d\u043a\u0441\u043f\u043e\u0440\u0442\u0435."},
        {"a damaged file",
         [] {
             // The exception is created inside the step, so its text is put together in the
             // language that is current at that moment.
             return FailureText(
                 [] { throw ScoreMessages::Error<EReadError>(ScoreMessages::smDamagedFile, {"a.sfd"}); });
         },
         "The file \"a.sfd\" is damaged or incomplete and cannot be opened",
         "Die Datei \"a.sfd\" ist besch\u00e4digt oder unvollst\u00e4ndig und kann nicht ge\u00f6ffnet werden",
         "\u0424\u0430\u0439\u043b \"a.sfd\" \u043f\u043e\u0432\u0440\u0435\u0436\u0434\u0451\u043d \u0438\u043b\u0438 "
         "\u043d\u0435\u043f\u043e\u043b\u043e\u043d \u0438 \u043d\u0435 \u043c\u043e\u0436\u0435\u0442 "
         "\u0431\u044b\u0442\u044c "
         "\u043e\u0442\u043a\u0440\u044b\u0442"},
        {"the question over a file not well-formed",
         [&] { return LastLine(BoxText([&] { TFFileEditor().SetFileName(damaged); })); }, "Open what could be read?",
         "\u00d6ffnen, was gelesen werden konnte?",
         "\u041e\u0442\u043a\u0440\u044b\u0442\u044c \u0442\u043e, \u0447\u0442\u043e "
         "\u0443\u0434\u0430\u043b\u043e\u0441\u044c "
         "\u043f\u0440\u043e\u0447\u0438\u0442\u0430\u0442\u044c?"},
        {"the chord root chooser", [&] { return chooserTitle(TFChooseChordNote()); }, "Note", "Note",
         "\u041d\u043e\u0442\u0430"},
        {"the chord minor chooser", [&] { return chooserTitle(TFChooseChordMinor()); }, "Minor", "Moll",
         "\u041c\u0438\u043d."},
        {"the added tone chooser", [&] { return chooserTitle(TFChooseChordAdd()); }, "Add", "Zusatz",
         "\u0421\u0442\u0443\u043f\u0435\u043d\u044c"},
        {"the all-chords popup's add hint", [&] { return TFAllChords().CBPlus->toolTip().toStdString(); }, "Add chord",
         "Akkord hinzuf\u00fcgen",
         "\u0414\u043e\u0431\u0430\u0432\u0438\u0442\u044c \u0430\u043a\u043a\u043e\u0440\u0434"},
        {"the all-symbols popup's remove hint", [&] { return TFAllSymbols().CBMinus->toolTip().toStdString(); },
         "Remove symbol", "Symbol entfernen",
         "\u0423\u0431\u0440\u0430\u0442\u044c \u0441\u0438\u043c\u0432\u043e\u043b"},
        {"the project tree's name column", [&] { return nameColumn->CaptionText().toStdString(); }, "Name", "Name",
         "\u041d\u0430\u0437\u0432\u0430\u043d\u0438\u0435"},
        {"the project tree's section row", [&] { return sectionRow->Caption(); }, "Section 1", "Abschnitt 1",
         "\u0420\u0430\u0437\u0434\u0435\u043b 1"},
        {"the project tree's channel hint",
         [&] { return document->PVTracks->Columns().Items(2)->HintText().toStdString(); }, "Channel", "Kanal",
         "\u041a\u0430\u043d\u0430\u043b"},
        {"the view menu's point item", [&] { return document->MenuItem("MIPoint")->Caption().toStdString(); },
         "Point <Q>", "Zeiger <Q>", "\u0423\u043a\u0430\u0437\u0430\u0442\u0435\u043b\u044c <Q>"},
        {"the view menu's bookmark 3", [&] { return document->MenuItem("MIToggleBookmark3")->Caption().toStdString(); },
         "Bookmark 3", "Lesezeichen 3", "\u0417\u0430\u043a\u043b\u0430\u0434\u043a\u0430 3"},
        {"the tree menu's staff item", [&] { return document->MenuItem("MITracksStaff")->Caption().toStdString(); },
         "Staff", "Notensystem", "\u041d\u043e\u0442\u043e\u043d\u043e\u0441\u0435\u0446"},
        {"the settings' key table",
         [&] {
             // A settings window is built for each call and gone afterwards. Two cells are joined
             // into one text, "Keys: Tone", so that a single row checks the header and a row
             // title.
             TFSettingsModule settings(main);
             return settings.SGNotes->horizontalHeaderItem(1)->text().toStdString() + ": " +
                 settings.SGNotes->item(3, 0)->text().toStdString();
         },
         "Keys: Tone", "Tasten: Tonart",
         "\u041a\u043b\u0430\u0432\u0438\u0448\u0438: "
         "\u0422\u043e\u043d\u0430\u043b\u044c\u043d\u043e\u0441\u0442\u044c"},
        {"the about box's credits",
         [&] {
             TFAboutModule about(Folder.string());
             return about.LProgrammers->text().toStdString();
         },
         "Software developers", "Softwareentwicklung",
         "\u0420\u0430\u0437\u0440\u0430\u0431\u043e\u0442\u0447\u0438\u043a\u0438 "
         "\u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b"},
        {"the built-in synthesizer in a device list",
         [] {
             QComboBox box;
             // The list is filled anew for each language, because the entry is a plain text in the
             // box and would not change by itself.
             MidiDeviceChoice::FillDeviceList(&box, false);
             return box.itemText(0).toStdString();
         },
         "Built-in synthesizer", "Eingebauter Synthesizer",
         "\u0412\u0441\u0442\u0440\u043e\u0435\u043d\u043d\u044b\u0439 "
         "\u0441\u0438\u043d\u0442\u0435\u0437\u0430\u0442\u043e\u0440"},
        {"a new document's tab", [&] { return main.PCFiles->ActivePage()->Caption().toStdString(); }, "Untitled",
         "Unbenannt", "\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"},
        {"a new document's name in the composition properties",
         [&] {
             std::string shown;
             AppTest::TModalAnswers answers;
             // Reads the name and then rejects, so looking at the dialog changes nothing in the
             // document and the next language starts from the same state.
             answers.Add([&shown](QWidget* Dialog) {
                 shown = Dialog->findChild<QLineEdit*>("EFileName")->text().toStdString();
                 static_cast<QDialog*>(Dialog)->reject();
             });
             main.Action("ACompositionProperties")->Execute();
             return shown;
         },
         "Untitled", "Unbenannt", "\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"},
        {"the composition properties' drum map column",
         [] {
             TFCompositionProperties properties;
             return WindowLanguage::Shown(properties, "SGDrumMap.Columns[0].Caption");
         },
         "Pitch", "Ton", "\u041d\u043e\u0442\u0430"},
        {"a new document's name offered by Save as",
         [&] {
             std::string offered;
             AppTest::TModalAnswers answers;
             answers.Add([&offered](QWidget* Dialog) {
                 offered =
                     QFileInfo(qobject_cast<QFileDialog*>(Dialog)->selectedFiles().front()).fileName().toStdString();
                 // Rejecting keeps SaveAs() from writing a file, so the document stays unnamed and
                 // the rows after this one still see the name of a new document.
                 static_cast<QDialog*>(Dialog)->reject();
             });
             document->SaveAs(false);
             return offered;
         },
         "Untitled", "Unbenannt", "\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"},
        {"a new document's window", [&] { return document->windowTitle().toStdString(); }, "Untitled", "Unbenannt",
         "\u0411\u0435\u0437 \u0438\u043c\u0435\u043d\u0438"},
        {"the MIDI instruments dialog's program 40",
         [] {
             TFChooseTembr chooser;
             chooser.SetProgram(40);
             // The chooser selects the tree node of the program it is given. Its caption carries
             // the number in front of the name, so 40 reads "40.Violin".
             return chooser.CVInstruments->GetSelectedNode()->Caption();
         },
         "40.Violin", "40.Violine", "40.\u0421\u043a\u0440\u0438\u043f\u043a\u0430"},
        {"the percussion program", [] { return MidiNames::Program(128); }, "Percussion", "Schlagzeug",
         "\u0423\u0434\u0430\u0440\u043d\u044b\u0435"},
        {"the clef of code 2", [] { return Choosers::ClefName(2); }, "Bass", "Bass",
         "\u0411\u0430\u0441\u043e\u0432\u044b\u0439"},
        {"the clef of code 14", [] { return Choosers::ClefName(14); }, "Percussion 1", "Schlagzeug 1",
         "\u0423\u0434\u0430\u0440\u043d\u044b\u0435 1"},
        {"the key of code 5", [] { return Choosers::KeyName(5); }, "B major", "H-Dur", "H-dur"},
        {"the minor key of code 13", [] { return Choosers::KeyName(13, true); }, "C minor", "c-Moll", "c-moll"},
    };
    // English comes last, after two other languages, so its round also checks that the texts
    // return to what they were.
    for (const char* code : {"DEU", "RUS", "ENU"}) {
        SCOPED_TRACE(code);
        main.SetInterfaceLanguage(code);
        for (const auto& row : rows) {
            // The first letter of the code is enough to pick the column: D for DEU, R for RUS, and
            // English for the rest. A further language needs a column and a branch here, or it
            // would be compared with the English texts.
            const std::string expected = code[0] == 'D' ? row.German : code[0] == 'R' ? row.Russian : row.English;
            EXPECT_EQ(row.Shown(), expected) << row.What;
        }
    }
    // French and Italian name keys as their musicians write them short.
    main.SetInterfaceLanguage("FRA");
    EXPECT_EQ(Choosers::KeyName(6), "Fa# M");
    EXPECT_EQ(Choosers::KeyName(15, true), "sib m");
    EXPECT_EQ(Choosers::ClefName(1), "Sol");
    main.SetInterfaceLanguage("ENU");
}

// The English data holds the engine's messages and the clef and key names as
// the engine has them, so English shows what it always showed.
TEST(ShippedLanguages, EnglishHoldsTheEnginesMessagesAndNames)
{
    QObject owner;
    TECLanguage engine(&owner);
    engine.LoadLanguage("ENU");
    // The number i is both the value of the enum and the position in the language record. A
    // message inserted in one of the two alone would shift the ones after it, and this loop would
    // show it.
    for (int i = 0; i < ScoreMessages::smCount; ++i)
        EXPECT_EQ(TECFormLanguage::FormMessage(ScoreMessages::Record, i),
                  ScoreMessages::English(static_cast<ScoreMessages::TMessage>(i)))
            << i;
    // A file under /proc cannot be replaced, so the failure is certain. rfind() with start 0 can
    // match only at the beginning, so a result of 0 means the text starts with the sentence; the
    // system's reason after it is left unchecked.
    EXPECT_EQ(FailureText([] {
                  AtomicReplace("/proc/version", [](TStream&) {});
              }).rfind("Cannot save \"/proc/version\": ", 0),
              0u);
    // The bound is included on purpose: programs 0 to 127 are the instruments and 128 is the
    // percussion entry, so the table holds 129 names.
    for (int program = 0; program <= 128; ++program)
        EXPECT_EQ(MidiNames::Program(program), CvTypes::TimbreNames[program]) << program;
    // Clef codes start at 1 and the table at 0, hence the - 1: code 2, the bass clef, is
    // ClefNames[1].
    for (int clef = 1; clef <= 15; ++clef) EXPECT_EQ(Choosers::ClefName(clef), CvTypes::ClefNames[clef - 1]) << clef;
    // Major and minor names sit in two tables that share the same 18 codes, 0 to 17, so one loop
    // checks both; the second argument selects minor.
    for (int key = 0; key < 18; ++key) {
        EXPECT_EQ(Choosers::KeyName(key), CvTypes::MajorKeyNames[key]) << key;
        EXPECT_EQ(Choosers::KeyName(key, true), CvTypes::MinorKeyNames[key]) << key;
    }
}
