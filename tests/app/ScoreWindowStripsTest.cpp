// The score window's editor strips: opened under the view from the Windows
// menu, filled with the notes of the cursor's voice, refilled after every
// recalculation, closed again.

#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "shell/ScoreWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

TEST(ScoreWindowStrips, OpenFillFollowAndClose)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml";
    CV_NEED_CORPUS(path);
    TScoreWindow window(path.string());
    ASSERT_EQ(window.VelocityStrip(), nullptr);
    window.ToggleVelocityStrip();
    window.TogglePlaybackStrip();
    ASSERT_NE(window.VelocityStrip(), nullptr);
    ASSERT_NE(window.PlaybackStrip(), nullptr);
    const int notes = VoiceNotes(window.Score());
    ASSERT_GT(notes, 8);
    for (TQtLaneStrip* strip : {window.VelocityStrip(), window.PlaybackStrip()}) {
        EXPECT_EQ(strip->Strip().BarCount(), notes);
        EXPECT_EQ(strip->Strip().ColumnCount(), window.Score().GetPiece(0)->GetPart(0)->MeasureCount());
    }
    EXPECT_EQ(window.VelocityStrip()->height(), 164);
    EXPECT_EQ(window.PlaybackStrip()->height(), 200);
    // The user moves the cursor into the second measure: both strips follow it.
    TCvWindow& view = window.ViewWindow().View();
    view.SetCursorMeasure(1, 0, false);
    for (TQtLaneStrip* strip : {window.VelocityStrip(), window.PlaybackStrip()}) {
        const TCvLaneStrip& s = strip->Strip();
        ASSERT_GE(s.FocusedBar(), 0);
        EXPECT_EQ(TCvLaneStrip::MeasureIndexOf(s.Bar(s.FocusedBar())), 1);
    }
    // A recalculation places every note anew; the strips hold the new elements.
    window.Score().Recalculate(0);
    const TCvLaneStrip& velocity = window.VelocityStrip()->Strip();
    for (int i = 0; i < velocity.BarCount(); ++i)
        EXPECT_EQ(velocity.Bar(i).Element, velocity.Bar(i).Element->Item->Placement());
    window.ToggleVelocityStrip();
    EXPECT_EQ(window.VelocityStrip(), nullptr);
    EXPECT_NE(window.PlaybackStrip(), nullptr);
}

} // namespace
