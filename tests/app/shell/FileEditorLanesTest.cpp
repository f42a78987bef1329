// The lyric and MIDI-event strips of the document window: opened under the
// view, filled with the verse its verse box names, following the view's
// cursor and edited through the strip, then closed.

#include "ModalAnswer.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/Measure.h"
#include "score/model/Piece.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/EventProperties.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "services/MessageBlock.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace FileEditorLanesTestCases {

namespace {

// Puts the separator in front of a syllable, chosen by Joined on that same syllable: "a", a joined
// "b" and an unjoined "c" give "a-b c". The lyric test compares this text before and after an
// edit.
std::string Running(const TCvLyricEditor& Lane)
{
    std::string text;
    for (int i = 0; i < Lane.SyllableCount(); ++i) {
        if (i > 0) text += TCvLyricVerse::Joined(*Lane.Syllable(i)) ? "-" : " ";
        text += Text::Utf32ToUtf8(TCvLyricVerse::TextOf(*Lane.Syllable(i)));
    }
    return text;
}

TEST(FileEditorLanes, TheLyricStripShowsTheChosenVerseAndEditsIt)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "61a-Lyrics.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    window.ToggleLyricStrip();
    ASSERT_NE(window.LyricStrip(), nullptr);
    ASSERT_NE(window.UDVerse, nullptr);
    EXPECT_EQ(window.LyricStrip()->height(), 200);
    // The static_cast is not checked at run time: it relies on ToggleLyricStrip having just opened
    // a lyric strip. The lane belongs to that strip, so it is not used once the last toggle has
    // closed it.
    auto& lane = static_cast<TCvLyricEditor&>(window.LyricStrip()->Control());
    const int first = lane.SyllableCount();
    // Keeps the count comparisons below from passing on an empty lane, as 0 == 0.
    ASSERT_GT(first, 4);
    EXPECT_EQ(static_cast<int>(TCvLyricVerse::VerseItems(window.CvScore, 0).size()), first);
    // Another verse through the verse box.
    window.UDVerse->setValue(2);
    // The verse box counts from 1 and the lane from 0, so 2 in the box is verse index 1.
    EXPECT_EQ(lane.VerseIndex(), 1);
    EXPECT_EQ(static_cast<int>(TCvLyricVerse::VerseItems(window.CvScore, 1).size()), lane.SyllableCount());
    // Back to the first verse, so that the typing below changes that verse. The old count shows
    // that the lane was refilled.
    window.UDVerse->setValue(1);
    ASSERT_EQ(lane.SyllableCount(), first);

    // Typing into the strip: the recalculation refills it, undo gives the text back.
    const std::string before = Running(lane);
    // The caret goes before the first letter of the first syllable, so the typed letter must come
    // out ahead of the whole text.
    lane.SetCaret(0, 0, true);
    lane.KeyPress(U'Ω');
    EXPECT_EQ(Running(lane), "Ω" + before);
    // One undo step is enough: a typed letter is a single change of the score.
    window.CvScore.Undo(1);
    EXPECT_EQ(Running(lane), before);

    // The caret follows the view's cursor into the second measure.
    TCvWindow& view = window.CvWindow();
    view.SetCursorMeasure(1, 0, false);
    // The caret's syllable is used as an index in the next line, so its range is asserted first.
    ASSERT_TRUE(lane.Caret().Syllable >= 0 && lane.Caret().Syllable < lane.SyllableCount());
    EXPECT_EQ(lane.Syllable(lane.Caret().Syllable)->GetMeasure()->Index, 1);

    window.ToggleLyricStrip();
    EXPECT_EQ(window.LyricStrip(), nullptr);
    EXPECT_TRUE(window.PLyric->isHidden());
}

// Two digits make a byte. A lone last digit is dropped, so "C55" gives only C5. A zero byte does
// not end the data: "E00040" keeps all three bytes.
TEST(FileEditorLanes, EventBytesFromHexDigits)
{
    using B = std::vector<uint8_t>;
    EXPECT_EQ(TFFileEditor::EventBytes("903C7F"), (B{0x90, 0x3C, 0x7F}));
    EXPECT_EQ(TFFileEditor::EventBytes("C55"), (B{0xC5}));
    EXPECT_EQ(TFFileEditor::EventBytes("E00040"), (B{0xE0, 0x00, 0x40}));
    EXPECT_EQ(TFFileEditor::EventBytes(""), B{});
}

// The raw MIDI events of the active piece, as hex text.
std::vector<std::string> Events(TCvScore& Score)
{
    std::vector<std::string> texts;
    TCvPiece* piece = Score.ActivePiece();
    // Columns are walked in order and each text starts with its column's index, so a comparison
    // checks the event's place as well as its bytes: "2:C505" is C5 05 in column 2.
    for (int c = 0; c < piece->ColumnCount(); ++c)
        for (TCvItem* item : piece->GetColumn(c)->Items())
            if (item->Kind() == ikMIDIEvent) {
                std::string text;
                for (uint8_t byte : static_cast<TCvMIDIEvent*>(item)->Data()) {
                    // Two digits and the closing zero. A byte never needs more, and %02X keeps the
                    // leading zero, so 7 becomes "07".
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02X", byte);
                    text += hex;
                }
                texts.push_back(std::to_string(c) + ":" + text);
            }
    return texts;
}

TEST(FileEditorLanes, TheEventStripAddsEditsAndDeletesThroughTheDialog)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    window.ToggleEventStrip();
    ASSERT_NE(window.EventStrip(), nullptr);
    auto& lane = static_cast<TCvEventEditor&>(window.EventStrip()->Control());
    EXPECT_EQ(lane.Score(), &window.CvScore);
    EXPECT_GT(lane.MeasureCount(), 1);
    // Measures count from 0, so this is the third one. Insert puts the new event where this cursor
    // stands, which is why column 2 is expected below.
    window.CvWindow().SetCursorMeasure(2, 128, false);
    EXPECT_EQ(lane.CursorMeasure(), 2);

    // Insert: the dialog, typed bytes, OK.
    TModalAnswers answers;
    // The answer is queued before the key is sent, because the dialog opens and is answered inside
    // KeyDown.
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->SetEventText("B0075A");
        dialog->BBOk->click();
    });
    uint16_t key = VKey::Insert;
    lane.KeyDown(key, 0);
    // The whole list is compared, so this also shows that the score held no other MIDI event.
    ASSERT_EQ(Events(window.CvScore), std::vector<std::string>{"2:B0075A"});
    ASSERT_EQ(lane.Measure(2).EventCount, 1);

    // Enter edits the focused label.
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFEventProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->EventText(), "B0075A");
        dialog->SetEventText("C505");
        dialog->BBOk->click();
    });
    // Nothing moves the focus after the insert, so Enter reaches the new event. Its three bytes
    // are replaced by two and no second event appears.
    key = VKey::Return;
    lane.KeyDown(key, 0);
    EXPECT_EQ(Events(window.CvScore), std::vector<std::string>{"2:C505"});

    // Delete asks; No keeps the event, Yes deletes it.
    answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrNo); });
    key = VKey::Delete;
    lane.KeyDown(key, 0);
    EXPECT_EQ(Events(window.CvScore).size(), 1u);
    answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->done(TFMessageBlock::mrYes); });
    key = VKey::Delete;
    lane.KeyDown(key, 0);
    EXPECT_TRUE(Events(window.CvScore).empty());
    // One dialog for the insert, one for the edit and two questions for Delete. A further box
    // would raise the count.
    EXPECT_EQ(answers.Seen, 4);

    window.ToggleEventStrip();
    EXPECT_EQ(window.EventStrip(), nullptr);
}

} // namespace

} // namespace FileEditorLanesTestCases
