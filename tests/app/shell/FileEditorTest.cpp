// The document window: its score and view, the editor strips under the view,
// the close question, the undo captions and saving.

#include "shell/FileEditor.h"
#include "FileSizeLimit.h"
#include "ModalAnswer.h"
#include "score/edit/SelectionWalk.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/UndoStep.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "services/FileDialogs.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "TestSupport.h"

#include "controls/ECFormLanguage.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace FileEditorTestCases {

namespace {

// The notes of voice 0 of staff 0 in the first part.
int VoiceNotes(TCvScore& Score)
{
    int count = 0;
    for (const TCvMeasure* measure : Score.GetPiece(0)->GetPart(0)->Measures())
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == 0) ++count;
    return count;
}

// The strips open under the view, are filled with the notes of the cursor's
// voice, refilled after every recalculation, and close again.
TEST(FileEditorStrips, OpenFillFollowAndClose)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    ASSERT_EQ(window.VelocityStrip(), nullptr);
    const int notes = VoiceNotes(window.CvScore);
    ASSERT_GT(notes, 8);
    TCvWindow& view = window.CvWindow();
    for (bool velocity : {true, false}) {
        SCOPED_TRACE(velocity ? "velocity" : "playback");
        view.SetCursorMeasure(0, 0, false);
        if (velocity)
            window.ToggleVelocityStrip();
        else
            window.TogglePlaybackStrip();
        TQtLaneStrip* strip = velocity ? window.VelocityStrip() : window.PlaybackStrip();
        ASSERT_NE(strip, nullptr);
        // Docked, the other strip made room for this one.
        EXPECT_EQ(window.Strips(), std::vector<QWidget*>{strip});
        EXPECT_EQ(strip->Strip().BarCount(), notes);
        EXPECT_EQ(strip->Strip().ColumnCount(), window.CvScore.GetPiece(0)->GetPart(0)->MeasureCount());
        EXPECT_EQ(strip->height(), velocity ? 164 : 200);
        // The user moves the cursor into the second measure: the strip follows it.
        view.SetCursorMeasure(1, 0, false);
        const TCvLaneStrip& s = strip->Strip();
        ASSERT_GE(s.FocusedBar(), 0);
        EXPECT_EQ(TCvLaneStrip::MeasureIndexOf(s.Bar(s.FocusedBar())), 1);
        // A recalculation places every note anew; the strip holds the new elements.
        window.CvScore.Recalculate(0);
        for (int i = 0; i < s.BarCount(); ++i) EXPECT_EQ(s.Bar(i).Element, s.Bar(i).Element->Item->Placement());
    }
    EXPECT_EQ(window.VelocityStrip(), nullptr);
    window.TogglePlaybackStrip();
    EXPECT_EQ(window.PlaybackStrip(), nullptr);
    EXPECT_TRUE(window.Strips().empty());
}

} // namespace

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test output, emptied first.
fs::path CleanFolder(const std::string& Name)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "app" / Name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A native score file made from a corpus score.
fs::path NativeScore(const fs::path& Folder, const std::string& Name)
{
    TCvScore score;
    score.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
    const fs::path path = Folder / Name;
    score.SaveToFile(path.string());
    return path;
}

std::string ReadText(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The message box answered with Result, its caption and text kept (the
// box's line breaks read as blanks, wherever the box wrapped the text).
TModalAnswers::TAnswer Answer(int Result, std::string* Caption = nullptr, std::string* Text = nullptr)
{
    return [=](QWidget* Modal) {
        auto* box = dynamic_cast<TFMessageBlock*>(Modal);
        ASSERT_NE(box, nullptr);
        if (Caption) *Caption = box->windowTitle().toStdString();
        if (Text) *Text = box->MMessageBlock->toPlainText().replace('\n', ' ').toStdString();
        box->done(Result);
    };
}

TEST(FileEditor, CloseQueryAsksOnlyAboutChangesAndKeepsTheDocumentOnCancel)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("close-query");
    const fs::path path = NativeScore(folder, "Song.sfd");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    TFFileEditor editor;
    editor.SetFileName(path.string());
    editor.SetHasFile(true);
    EXPECT_FALSE(editor.Modified());
    TModalAnswers answers;
    // Nothing changed: no question.
    EXPECT_TRUE(editor.CloseQuery());
    EXPECT_EQ(answers.Seen, 0);

    const auto before = fs::file_size(path);
    struct {
        int Answer;
        bool Result, ModifiedAfter, Backup;
    } const cases[] = {
        {TFMessageBlock::mrCancel, false, true, false},
        {TFMessageBlock::mrNo, true, true, false},
        {TFMessageBlock::mrYes, true, false, true}, // saved in place, the old file kept as backup 1
    };
    for (const auto& c : cases) {
        editor.CvScore.Changed();
        ASSERT_TRUE(editor.Modified());
        std::string caption, text;
        answers.Add(Answer(c.Answer, &caption, &text));
        EXPECT_EQ(editor.CloseQuery(), c.Result) << c.Answer;
        EXPECT_EQ(answers.Pending(), 0);
        EXPECT_EQ(caption, editor.FLFileEditor->GetMessage(26));
        EXPECT_NE(text.find("Song.sfd"), std::string::npos) << text;
        EXPECT_EQ(editor.Modified(), c.ModifiedAfter);
        EXPECT_EQ(fs::exists(folder / "Song.v1.sfd"), c.Backup);
    }
    EXPECT_EQ(fs::file_size(folder / "Song.v1.sfd"), before);
    FinalizeProgramSettings();
}

// A score read from another format has no file of its own: Save asks for a
// name, and cancelling it writes nothing and keeps the document open.
TEST(FileEditor, AnImportedScoreIsSavedOnlyUnderANameTheUserChooses)
{
    const fs::path source = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(source);
    const fs::path folder = CleanFolder("imported");
    fs::copy_file(source, folder / "Song.xml");
    TFFileEditor editor;
    editor.SetFileName((folder / "Song.xml").string());
    editor.SetHasFile(false);
    EXPECT_EQ(editor.FileName(), (folder / "Song.sfd").string());
    editor.CvScore.Changed();
    TModalAnswers answers;
    answers.Add(Answer(TFMessageBlock::mrYes));
    bool dialogShown = false;
    answers.Add([&](QWidget* Modal) {
        dialogShown = Modal->inherits("QFileDialog");
        static_cast<QDialog*>(Modal)->reject();
    });
    EXPECT_FALSE(editor.CloseQuery());
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(editor.Modified());
    EXPECT_FALSE(fs::exists(folder / "Song.sfd"));
}

// Every document window reads the texts of the one form, whatever settings
// section it keeps: the second one's close question names its file and its
// Save as lists every kind.
TEST(FileEditor, TheSecondDocumentHasItsTexts)
{
    TFFileEditor first, second;
    ASSERT_NE(first.SettingsSection(), second.SettingsSection());
    for (int message : {25, 26, 28, 77}) {
        EXPECT_FALSE(second.FLFileEditor->GetMessage(message).empty()) << message;
        EXPECT_EQ(second.FLFileEditor->GetMessage(message), first.FLFileEditor->GetMessage(message)) << message;
    }
    second.SetNewFileName("Second.sfd");
    second.CvScore.Changed();
    TModalAnswers answers;
    std::string caption, text;
    answers.Add(Answer(TFMessageBlock::mrCancel, &caption, &text));
    EXPECT_FALSE(second.CloseQuery());
    EXPECT_EQ(caption, first.FLFileEditor->GetMessage(26));
    EXPECT_NE(text.find("Second.sfd"), std::string::npos) << text;
    QStringList kinds;
    answers.Add([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) kinds = dialog->nameFilters();
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(second.SaveAs(false));
    EXPECT_TRUE(kinds.join(' ').contains("MIDI")) << kinds.join(' ').toStdString();
    EXPECT_TRUE(kinds.join(' ').contains("MusicXML")) << kinds.join(' ').toStdString();
}

// The same file by another path (relative, through a link) is not read again;
// a name in other letters is another file on this system.
TEST(FileEditor, SettingTheSameFileAgainDoesNotReload)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("same-path");
    const fs::path path = NativeScore(folder, "Song.sfd");
    fs::create_symlink(path, folder / "Link.sfd");
    TFFileEditor editor;
    editor.SetFileName(path.string());
    editor.SetHasFile(true);
    editor.CvScore.Changed();
    for (const fs::path& same : {folder / "Link.sfd", folder / "." / "Song.sfd"}) {
        editor.SetFileName(same.string());
        EXPECT_TRUE(editor.Modified()) << same;
        EXPECT_EQ(editor.FileName(), path.string());
    }
    EXPECT_THROW(editor.SetFileName((folder / "SONG.sfd").string()), Exception);
}

TEST(FileEditor, UndoCaptionsByStepKindNewestFirst)
{
    struct {
        int Kind, Message;
    } const cases[] = {{1, 0}, {8, 2}, {12, 2}, {27, 29}, {37, 69}, {90, 70}, {102, 15}, {11, 24}, {0, 24}, {255, 24}};
    for (const auto& c : cases) EXPECT_EQ(TFFileEditor::UndoCaptionMessage(c.Kind), c.Message) << c.Kind;
    TFFileEditor editor;
    for (uint8_t kind : {1, 2, 200}) {
        editor.CvScore.UndoList().push_back(std::make_unique<TCvUndoStep>());
        editor.CvScore.UndoList().back()->Kind = kind;
    }
    std::vector<std::string> list{"old"};
    editor.FillUndoList(list);
    const std::vector<std::string> expected{editor.FLFileEditor->GetMessage(24), editor.FLFileEditor->GetMessage(1),
                                            editor.FLFileEditor->GetMessage(0)};
    EXPECT_EQ(list, expected);
    for (const std::string& caption : list) EXPECT_FALSE(caption.empty());
    editor.FillRedoList(list);
    EXPECT_TRUE(list.empty());
    // A change of the selection's font, size or colour is named for what it is.
    editor.CvScore.UndoList().push_back(std::make_unique<TCvUndoStep>());
    editor.CvScore.UndoList().back()->Kind = CvSelectionWalk::ukAttributes;
    editor.FillUndoList(list);
    EXPECT_EQ(list.front(), "Change attributes");
}

} // namespace

namespace {

TEST(FileEditorSave, TheNameFollowsTheKindChosen)
{
    struct {
        const char* Name;
        int Kind;
        const char* Saved;
    } const cases[] = {{"a", 1, "a.sfd"},          {"a.SFD", 1, "a.SFD"},   {"a.mid", 1, "a.mid.sfd"},
                       {"a", 2, "a.mid"},          {"a.MIDI", 2, "a.MIDI"}, {"a.sfd", 2, "a.sfd.mid"},
                       {"a", 3, "a.kar"},          {"a", 4, "a.xml"},       {"a.musicxml", 4, "a.musicxml"},
                       {"a.v2/b", 7, "a.v2/b.sfd"}};
    for (const auto& c : cases) EXPECT_EQ(TFFileEditor::NameForKind(c.Name, c.Kind), c.Saved) << c.Name;
}

TEST(FileEditorSave, ANameTypedWithAnExchangeExtensionIsSavedAsThatKind)
{
    struct {
        const char* Name;
        int Filter, Kind;
    } const cases[] = {{"a.mid", 1, 2}, {"a.MIDI", 1, 2}, {"a.kar", 1, 3}, {"a.xml", 1, 4},     {"a.musicxml", 1, 4},
                       {"a.sfd", 1, 1}, {"a.txt", 1, 1},  {"a.xml", 2, 2}, {"a.mid.sfd", 1, 1}, {"a", 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(TFFileEditor::KindForName(c.Name, c.Filter), c.Kind) << c.Name;
}

// Save as offers the document's name without its extension, whatever texts
// the score holds.
TEST(FileEditorSave, SaveAsOffersTheNameWithoutItsExtension)
{
    const fs::path folder = CleanFolder("save-offered");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    struct {
        const char* Name;               // nullptr: a new document
        std::vector<std::string> Lines; // of the first text; none: no text
        const char* Offered;
    } const cases[] = {{nullptr, {}, "Untitled"},
                       {nullptr, {"Night Song"}, "Untitled"},
                       {"Song.v1.sfd", {"Night Song"}, "Song.v1"},
                       {"Etude.sfd", {}, "Etude"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offered);
        TFFileEditor editor;
        if (c.Name) editor.SetNewFileName((folder / c.Name).string());
        if (!c.Lines.empty()) {
            auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, &editor.CvScore));
            text->Lines() = c.Lines;
        }
        TModalAnswers answers;
        std::string offered;
        answers.Add([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_FALSE(dialog->selectedFiles().isEmpty());
            offered = QFileInfo(dialog->selectedFiles().front()).fileName().toStdString();
            static_cast<QDialog*>(dialog)->reject();
        });
        EXPECT_FALSE(editor.SaveAs(false));
        EXPECT_EQ(offered, c.Offered);
    }
    FinalizeProgramSettings();
}

// Numbered backups of the file a save replaces: numbered above every file of
// the pattern, and only the backups the program made are thinned.
TEST(FileEditorSave, BackupsAreNumberedAndLimited)
{
    struct {
        const char* Case;
        std::vector<std::string> Present; // the user's own files
        int Saves, Limit;
        bool LimitOn;
        std::vector<std::string> After;
    } const cases[] = {
        {"numeric maximum",
         {"Song.v2.sfd", "Song.v10.sfd"},
         1,
         5,
         true,
         {"Song.v10.sfd", "Song.v11.sfd", "Song.v2.sfd"}},
        {"limit 3", {}, 4, 3, true, {"Song.v2.sfd", "Song.v3.sfd", "Song.v4.sfd"}},
        {"limit 1", {}, 3, 1, true, {"Song.v3.sfd"}},
        {"no limit", {}, 3, 1, false, {"Song.v1.sfd", "Song.v2.sfd", "Song.v3.sfd"}},
        {"first backup", {}, 1, 1, true, {"Song.v1.sfd"}},
        {"the user's own files stay",
         {"Song.v2.sfd", "Song.version.sfd"},
         3,
         1,
         true,
         {"Song.v2.sfd", "Song.v5.sfd", "Song.version.sfd"}},
    };
    for (const auto& c : cases) {
        const fs::path folder = CleanFolder("backups.v1"); // a ".v" in a folder name does not matter
        InitializeProgramSettings((folder / "ProgramSetting.ini").string());
        ProgramSettings()->WriteInteger("Editor", "CountBackUp", c.Limit);
        ProgramSettings()->WriteBool("Editor", "LimitBackUp", c.LimitOn);
        std::ofstream(folder / "Song.sfd") << "score";
        for (const std::string& name : c.Present) std::ofstream(folder / name) << name;
        TFFileEditor editor;
        for (int i = 0; i < c.Saves; ++i) editor.MakeBackup((folder / "Song.sfd").string());
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "Song.sfd" && name != "ProgramSetting.ini") after.push_back(name);
        }
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.After) << c.Case;
        for (const std::string& name : c.Present) EXPECT_EQ(ReadText(folder / name), name) << c.Case;
        FinalizeProgramSettings();
    }
    // A backup file is never backed up again; a first save has nothing to back up.
    const fs::path folder = CleanFolder("backup-of-backup");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    std::ofstream(folder / "Song.v1.sfd") << "backup";
    TFFileEditor editor;
    editor.MakeBackup((folder / "Song.v1.sfd").string());
    EXPECT_NO_THROW(editor.MakeBackup((folder / "New.sfd").string()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
    FinalizeProgramSettings();
}

// A disk that takes no more (a file size limit stands in for it): the backup
// copy fails whole and deletes nothing, and a failed save names the system's reason.
TEST(FileEditorSave, AFullDiskDeletesNoBackupAndSaysWhy)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("full-disk");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    ProgramSettings()->WriteInteger("Editor", "CountBackUp", 2);
    const fs::path song = NativeScore(folder, "Song.sfd");
    TFFileEditor editor;
    editor.SetFileName(song.string());
    editor.SetHasFile(true);
    editor.MakeBackup(song.string());
    editor.MakeBackup(song.string());
    ASSERT_TRUE(fs::exists(folder / "Song.v1.sfd") && fs::exists(folder / "Song.v2.sfd"));
    const auto size = fs::file_size(song);
    editor.CvScore.Changed();

    TModalAnswers answers;
    std::vector<std::string> texts(2);
    answers.Add(Answer(TFMessageBlock::mrOk, nullptr, &texts[0]));
    {
        CvTest::TFileSizeLimit limit(64);
        EXPECT_THROW(editor.MakeBackup(song.string()), Exception);
        EXPECT_FALSE(editor.Save());
    }
    EXPECT_EQ(answers.Seen, 1);
    EXPECT_NE(texts[0].find(std::strerror(EFBIG)), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("Song.v3.sfd"), std::string::npos) << texts[0];
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(fs::file_size(song), size);
    for (const char* kept : {"Song.v1.sfd", "Song.v2.sfd"}) EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_FALSE(fs::exists(folder / "Song.v3.sfd"));
    EXPECT_FALSE(fs::exists(folder / "Song.v4.sfd"));
    FinalizeProgramSettings();
}

// After Save as the document has its file: Save writes it without a dialog.
TEST(FileEditorSave, SaveAsGivesTheDocumentItsFile)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("save-as-file");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    TFFileEditor editor;
    editor.CvScore.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
    editor.CvScore.Changed();
    ASSERT_FALSE(editor.HasFile());
    TModalAnswers answers;
    answers.Add([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString((folder / "Mine").string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    // A second Save as dialog (the fault) is cancelled rather than waited for.
    answers.Add([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    ASSERT_TRUE(editor.SaveAs(false));
    EXPECT_TRUE(editor.HasFile());
    EXPECT_EQ(editor.FileName(), (folder / "Mine.sfd").string());
    editor.CvScore.Changed();
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(answers.Seen, 1); // no second dialog
    EXPECT_FALSE(editor.Modified());
    FinalizeProgramSettings();
}

// A read-only score is not replaced, whatever its folder allows.
TEST(FileEditorSave, AReadOnlyScoreIsNotReplaced)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("read-only");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    ProgramSettings()->WriteBool("Editor", "SaveBackUp", false);
    const fs::path song = NativeScore(folder, "Song.sfd");
    TFFileEditor editor;
    editor.SetFileName(song.string());
    editor.SetHasFile(true);
    fs::permissions(song, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadText(song);
    editor.CvScore.Composer = "changed";
    editor.CvScore.Changed();
    TModalAnswers answers;
    std::string text;
    answers.Add(Answer(TFMessageBlock::mrOk, nullptr, &text));
    EXPECT_FALSE(editor.Save());
    EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
    EXPECT_EQ(ReadText(song), before);
    EXPECT_TRUE(editor.Modified());
    fs::permissions(song, fs::perms::owner_write, fs::perm_options::add);
    FinalizeProgramSettings();
}

} // namespace

namespace {

TEST(FileDialogs, FiltersBecomeNameFiltersWithBlankSeparatedPatterns)
{
    const std::vector<std::string> expected{"All scores (*.sfd *.mid)", "MIDI file (*.mid)", "Any (*)"};
    EXPECT_EQ(TSaveDialog::NameFilters("All scores (*.sfd;*.mid)|*.sfd;*.mid|MIDI file|*.mid|Any|*"), expected);
    EXPECT_TRUE(TSaveDialog::NameFilters("").empty());
    EXPECT_TRUE(TSaveDialog::NameFilters("Odd entry without patterns").empty());
}

} // namespace

namespace {

// Save as: the kind chosen in the dialog decides the writer; only a native
// save renames the document and clears its change mark.
TEST(FileEditorSave, SaveAsWritesTheKindChosen)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("save-as");
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    TFFileEditor editor;
    editor.SetFileName(NativeScore(folder, "Song.sfd").string());
    editor.SetHasFile(true);
    editor.CvScore.Changed();
    struct {
        const char* Typed;
        int Filter; // 1 score, 2 MIDI, 4 MusicXML
        const char* Written;
        bool Renamed;
    } const cases[] = {{"a", 2, "a.mid", false},     {"t.mid", 1, "t.mid", false}, // typed with a MIDI extension: MIDI
                       {"k.KAR", 1, "k.KAR", false}, {"x.musicxml", 1, "x.musicxml", false},
                       {"s", 1, "s.sfd", true},      {"b", 4, "b.xml", false}};
    for (const auto& c : cases) {
        TModalAnswers answers;
        answers.Add([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->selectNameFilter(dialog->nameFilters()[c.Filter - 1]);
            dialog->selectFile(QString::fromStdString((folder / c.Typed).string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::string before = editor.FileName();
        const bool wasModified = editor.Modified();
        EXPECT_EQ(editor.SaveAs(false), c.Renamed) << c.Typed;
        EXPECT_TRUE(fs::exists(folder / c.Written)) << c.Written;
        EXPECT_EQ(editor.FileName(), c.Renamed ? (folder / c.Written).string() : before);
        EXPECT_EQ(editor.Modified(), c.Renamed ? false : wasModified);
    }
    // A save that fails says why and leaves the document changed.
    editor.CvScore.Changed();
    for (int kind : {1, 2, 4}) {
        TModalAnswers answers;
        std::string text;
        answers.Add(Answer(TFMessageBlock::mrOk, nullptr, &text));
        const std::string target = (folder / "no-such-folder" / "c.sfd").string();
        EXPECT_FALSE(editor.SaveToPath(target, kind));
        EXPECT_EQ(answers.Seen, 1);
        EXPECT_NE(text.find(target), std::string::npos) << text;
        EXPECT_TRUE(editor.Modified());
    }
    // Each file is of its kind: the MIDI kinds Standard MIDI Files, the score the native file.
    auto head = [&](const char* Name) {
        std::ifstream in(folder / Name, std::ios::binary);
        std::string bytes(4, '\0');
        in.read(bytes.data(), 4);
        return bytes;
    };
    for (const char* name : {"a.mid", "t.mid", "k.KAR"}) EXPECT_EQ(head(name), "MThd") << name;
    EXPECT_EQ(head("s.sfd")[0], '\xFB');
    // The files read back as what they were saved as.
    for (const char* name : {"a.mid", "t.mid", "k.KAR", "x.musicxml", "s.sfd", "b.xml"}) {
        TCvScore score;
        EXPECT_NO_THROW(score.LoadFromFile((folder / name).string())) << name;
        EXPECT_GT(score.PieceCount(), 0) << name;
    }
    FinalizeProgramSettings();
}

} // namespace

} // namespace FileEditorTestCases
