// The lyric and MIDI-event strips of the document window: opened under the
// view, filled with the verse its verse box names, following the view's
// cursor and edited through the strip, then closed.

#include "platform/Text.h"
#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/render/Window.h"
#include "score/ui/EventEditor.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/QtLaneStrip.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>

namespace {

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
    auto& lane = static_cast<TCvLyricEditor&>(window.LyricStrip()->Control());
    const int first = lane.SyllableCount();
    ASSERT_GT(first, 4);
    EXPECT_EQ(static_cast<int>(TCvLyricVerse::VerseItems(window.CvScore, 0).size()), first);
    // Another verse through the verse box.
    window.UDVerse->setValue(2);
    EXPECT_EQ(lane.VerseIndex(), 1);
    EXPECT_EQ(static_cast<int>(TCvLyricVerse::VerseItems(window.CvScore, 1).size()), lane.SyllableCount());
    window.UDVerse->setValue(1);
    ASSERT_EQ(lane.SyllableCount(), first);

    // Typing into the strip: the recalculation refills it, undo gives the text back.
    const std::string before = Running(lane);
    lane.SetCaret(0, 0, true);
    lane.KeyPress(U'Ω');
    EXPECT_EQ(Running(lane), "Ω" + before);
    window.CvScore.Undo(1);
    EXPECT_EQ(Running(lane), before);

    // The caret follows the view's cursor into the second measure.
    TCvWindow& view = window.CvWindow();
    view.SetCursorMeasure(1, 0, false);
    ASSERT_TRUE(lane.Caret().Syllable >= 0 && lane.Caret().Syllable < lane.SyllableCount());
    EXPECT_EQ(lane.Syllable(lane.Caret().Syllable)->GetMeasure()->Index, 1);

    window.ToggleLyricStrip();
    EXPECT_EQ(window.LyricStrip(), nullptr);
    EXPECT_EQ(window.UDVerse, nullptr);
}

TEST(FileEditorLanes, TheEventStripOpensFollowsAndCloses)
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
    window.CvWindow().SetCursorMeasure(2, 128, false);
    EXPECT_EQ(lane.CursorMeasure(), 2);
    window.ToggleEventStrip();
    EXPECT_EQ(window.EventStrip(), nullptr);
}

} // namespace
