// Lanes of a shown main window. The lyric lane deletes syllables over two
// pages with the cursor on the second: the menu's action states change inside
// the edit, and nothing paints the score view until page 1 is laid out again
// (the check build's AddressSanitizer stops at a paint that reads a freed
// syllable). Keys typed into the lanes reach them through the main window.

#include "controls/ECMenuItem.h"
#include "ModalAnswer.h"
#include "score/edit/LyricVerse.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"
#include "score/ui/EventProperties.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LyricLaneDeletionTestCases {

namespace {

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "lyric-lane-deletion";

// Eight staves; on the first, ten measures of four quarter notes, a syllable
// under each: the lyrics run over two pages.
void WriteScore(const std::filesystem::path& Path)
{
    TCvScore score;
    score.BeginUpdate();
    TCvPiece* piece = score.AddPiece();
    TCvPart* part = piece->AddPart();
    for (int s = 0; s < 8; ++s) part->AddStaff()->AddVoice();
    auto* signature = static_cast<TCvMark*>(CvEditor::CreateItem(ikTimeSignature, piece->AddColumn()));
    signature->PutU16(MarkBlock::Length, 4 * 256 + 4);
    for (int m = 0; m < 10; ++m) {
        TCvMeasure* measure = part->AddMeasure();
        if (m > 0) piece->AddColumn();
        for (int t = 0; t < 512; t += 128) {
            auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, measure));
            note->PutU8(NoteBlock::Pitch, 4 * 16 + t / 128);
            note->PutU16(NoteBlock::Position, static_cast<uint16_t>(t));
            note->PutU16(NoteBlock::Length, 128);
            note->PutU16(NoteBlock::Duration, 128);
            auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(ikLyric, measure));
            lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(t));
            lyric->Lines() = {"la" + std::to_string(m * 4 + t / 128)};
        }
    }
    score.EndUpdate();
    score.SaveToFile(Path.string());
}

class LyricLaneDeletion : public ::testing::Test {
protected:
    LyricLaneDeletion()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
    }
    ~LyricLaneDeletion() override
    {
        if (Main) {
            TModalAnswers answers;
            answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrNo); });
            Main->close();
        }
        Main.reset();
        FinalizeProgramSettings();
    }
    std::unique_ptr<TFProgramModule> Main;
};

// The measures of the score's first part and the notes in them.
std::pair<int, int> MeasuresAndNotes(const TCvScore& Score)
{
    const TCvPart* part = Score.GetPiece(0)->GetPart(0);
    int notes = 0;
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : part->GetMeasure(m)->Items()) notes += item->Kind() == ikNote ? 1 : 0;
    return {part->MeasureCount(), notes};
}

void Key(QWidget* Widget, int K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, K, Modifiers);
        QApplication::sendEvent(Widget, &event);
    }
}

TEST_F(LyricLaneDeletion, SelectingFromTheStripsStartAndDeletingKeepsThePagesWhole)
{
    const std::filesystem::path file = Folder / "two-pages.sfd";
    WriteScore(file);
    Main = std::make_unique<TFProgramModule>(std::vector<std::string>{});
    Main->resize(1100, 800);
    Main->show();
    QApplication::processEvents();
    ProgramSettings()->WriteInteger("FFileEditor", "Editor", 0);
    ASSERT_TRUE(Main->OpenFile(file.string(), false));
    TFFileEditor* editor = Main->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_GE(editor->CvScore.PageCount, 2);
    TCvWindow& view = editor->CvWindow();
    view.CursorScoreEnd(false);
    ASSERT_GE(view.FCursorPage, 1);
    QApplication::processEvents();

    Main->MenuItem("MILyricEditor")->Click();
    QWidget* strip = editor->LyricStrip();
    ASSERT_NE(strip, nullptr);
    QApplication::processEvents();
    // A click at the strip's start, Shift+End, Delete; the score view has a
    // paint pending all the while.
    const QPointF at(6, 8);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, strip->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &click);
    }
    auto& lane = dynamic_cast<TCvLyricEditor&>(editor->LyricStrip()->Control());
    const int syllables = lane.SyllableCount();
    ASSERT_EQ(syllables, 40);
    const auto music = MeasuresAndNotes(editor->CvScore);
    Key(strip, Qt::Key_End, Qt::ShiftModifier);
    // Past the first row too: to the verse's last syllable.
    lane.SetCaret(syllables - 1, 4, false);
    editor->CvWindowHost->update();
    Key(strip, Qt::Key_Delete);
    EXPECT_EQ(lane.SyllableCount(), 1);
    EXPECT_TRUE(editor->Modified());
    // Only the syllables go.
    EXPECT_EQ(MeasuresAndNotes(editor->CvScore), music);
    // Every edit has ended: the view paints again.
    EXPECT_FALSE(editor->CvScore.PaintsDeferred());
    // Every page painted as the screen shows it.
    for (int page = 0; page < editor->CvScore.PageCount; ++page) {
        view.ScrollToCursor(page, false);
        editor->CvWindowHost->repaint();
        QApplication::processEvents();
    }
    editor->CvScore.Undo(1);
    QApplication::processEvents();
    EXPECT_EQ(lane.SyllableCount(), syllables);
}

// Ctrl+Z and Ctrl+Y typed into the focused lyric strip reach the score's
// Undo and Redo through the main window.
TEST_F(LyricLaneDeletion, UndoAndRedoKeysWorkWhileTheLyricStripHasTheFocus)
{
    const std::filesystem::path file = Folder / "undo-keys.sfd";
    WriteScore(file);
    Main = std::make_unique<TFProgramModule>(std::vector<std::string>{});
    Main->resize(1100, 800);
    Main->show();
    QApplication::processEvents();
    ASSERT_TRUE(Main->OpenFile(file.string(), false));
    TFFileEditor* editor = Main->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    Main->MenuItem("MILyricEditor")->Click();
    QWidget* strip = editor->LyricStrip();
    ASSERT_NE(strip, nullptr);
    strip->setFocus();
    editor->LyricStripFocused(editor->LyricStrip());
    QApplication::processEvents();
    ASSERT_TRUE(editor->TakesKeys());
    auto& lane = dynamic_cast<TCvLyricEditor&>(editor->LyricStrip()->Control());
    const auto text = [&] { return TCvLyricVerse::TextOf(*lane.Syllable(0)); };
    const std::u32string before = text();
    lane.SetCaret(0, 0, false);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(strip, &event);
    }
    const std::u32string typed = text();
    ASSERT_NE(typed, before);
    Key(strip, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), before);
    Key(strip, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(text(), typed);
    EXPECT_EQ(editor->FocusedControl(), strip);
}

// Insert typed into the focused MIDI events lane reaches the lane, which
// asks for a new event, and leaves the insert mode as it was.
TEST_F(LyricLaneDeletion, InsertInTheEventLaneAddsAnEventAndKeepsTheInsertMode)
{
    const std::filesystem::path file = Folder / "event-insert.sfd";
    WriteScore(file);
    Main = std::make_unique<TFProgramModule>(std::vector<std::string>{});
    Main->resize(1100, 800);
    Main->show();
    QApplication::setActiveWindow(Main.get());
    QApplication::processEvents();
    ASSERT_TRUE(Main->OpenFile(file.string(), false));
    TFFileEditor* editor = Main->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->ToggleEventStrip();
    QWidget* strip = editor->EventStrip();
    ASSERT_NE(strip, nullptr);
    strip->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), strip);
    const int state = Main->IntSetting(psAddState);
    int asked = 0;
    TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        asked += dynamic_cast<TFEventProperties*>(Modal) != nullptr ? 1 : 0;
        static_cast<QDialog*>(Modal)->reject();
    });
    Key(strip, Qt::Key_Insert);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Main->IntSetting(psAddState), state);
    // In the score view Insert still switches the mode.
    editor->CvWindowHost->setFocus();
    QApplication::processEvents();
    Key(editor->CvWindowHost, Qt::Key_Insert);
    EXPECT_NE(Main->IntSetting(psAddState), state);
}

} // namespace

} // namespace LyricLaneDeletionTestCases
