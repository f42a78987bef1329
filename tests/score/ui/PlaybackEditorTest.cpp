// The playback strip: its piano-roll geometry, the step commands, dragging
// the played edges, focus within a measure and the insertion mode.

#include "score/ui/PlayBackEditor.h"
#include "LaneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PlaybackEditorTestCases {

namespace {

using TPlaybackScore = TLaneScore<TCvPlaybackEditor>;

TEST(PlaybackEditor, LaysOutTicksAcrossAndKeysUp)
{
    TPlaybackScore t(700, 200);
    const TCvPlaybackEditor& s = t.Strip;
    // Columns one pixel per tick after the 32-pixel keyboard.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(s.Column(c).Extent, Rect(32 + 512 * c, 0, 544 + 512 * c, 0));
        EXPECT_EQ(s.Column(c).Beats, 4);
    }
    EXPECT_EQ(s.ContentWidth(), 32 + 4 * 512);
    EXPECT_EQ(s.ContentHeight(), 708);
    // A row of 8 pixels a key, key 21 at the bottom.
    const int bottom = 708 - (t.Notes[0]->MidiPitch - 21) * 8;
    EXPECT_EQ(s.Bar(0).NotatedRect, Rect(33, bottom - 8, 161, bottom - 4));
    EXPECT_EQ(s.Bar(0).PlayedRect, Rect(33, bottom - 3, 161, bottom + 1));
    EXPECT_EQ(s.Bar(0).BarRect, Rect(33, bottom - 8, 161, bottom + 1));
    // The effect of C (a D, from 32 for 32 ticks) and the grace note (its own length in measure 1).
    EXPECT_EQ(s.Bar(1).BarRect, Rect(65, bottom - 16 - 8, 97, bottom - 16 + 1));
    EXPECT_EQ(s.Bar(1).PlayedRect, s.Bar(1).BarRect);
    EXPECT_EQ(s.Bar(5).BarRect.Left, 545);
    EXPECT_EQ(s.Bar(5).BarRect.Width(), 64);
    // A played start and length move the played bar off the notated one.
    t.Notes[0]->PutI16(NoteBlock::PlayOffset, -10);
    t.Notes[0]->PutU16(NoteBlock::PlayLength, 100);
    t.Strip.ComputeBarExtent(0);
    EXPECT_EQ(s.Bar(0).PlayedRect, Rect(23, bottom - 3, 123, bottom + 1));
    EXPECT_EQ(s.Bar(0).BarRect, Rect(23, bottom - 8, 161, bottom + 1));
}

struct TStepCase {
    const char* Name;
    int Bar;          // 0: the note C4 (duration 128), 1: its effect item
    int Before;       // played length, played start offset, effect length or start
    std::string Keys; // + IncSize, - DecSize, > ShiftRight, < ShiftLeft
    int After;
    int Reports;
};

// The field a case steps: the note's played length (or start for the shift
// commands), the effect's length (or start).
int Field(TPlaybackScore& t, const TStepCase& c, bool Set, int Value = 0)
{
    const bool shift = c.Keys[0] == '>' || c.Keys[0] == '<';
    TCvItem* item = c.Bar == 0 ? static_cast<TCvItem*>(t.Notes[0]) : t.Effect;
    const size_t offset = c.Bar == 0 ? (shift ? NoteBlock::PlayOffset : NoteBlock::PlayLength)
                                     : (shift ? EffectBlock::Position : EffectBlock::Length);
    if (Set) item->PutI16(offset, static_cast<int16_t>(Value));
    return c.Bar == 0 && !shift ? item->GetU16(offset) : item->GetI16(offset);
}

TEST(PlaybackEditor, StepCommandsFollowTheirRules)
{
    const TStepCase cases[] = {
        {"a note without played length gets duration + 1", 0, 0, "+", 129, 1},
        {"and returns to 0", 0, 0, "+-", 0, 2},
        {"a step onto the duration stores 0", 0, 127, "+", 0, 1},
        {"played length 1 down gives 0: the full length again", 0, 1, "-", 0, 1},
        {"down from none gives duration - 1", 0, 0, "-", 127, 1},
        {"effect length stops at 8", 1, 9, "--", 8, 2},
        {"effect length stops at 256", 1, 255, "++", 256, 2},
        {"a note may start before its written time", 0, 0, "<<", -2, 2},
        {"and after it", 0, 0, ">", 1, 1},
        {"effect start stops at 0, unreported", 1, 0, "<", 0, 0},
        {"effect start stops at 512", 1, 511, ">>", 512, 1},
    };
    for (const TStepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlaybackScore t;
        Field(t, c, true, c.Before);
        t.Click(c.Bar);
        t.Strip.ComputeBarExtent(c.Bar);
        const int steps = t.Score.GetUndoCount();
        for (char k : c.Keys) {
            uint16_t key = k == '+' || k == '>' ? VKey::Right : VKey::Left;
            t.Strip.KeyDown(key, k == '+' || k == '-' ? ssAlt : ssCtrl);
        }
        EXPECT_EQ(Field(t, c, false), c.After);
        EXPECT_EQ(t.Changes, c.Reports);
        EXPECT_LE(t.Score.GetUndoCount() - steps, static_cast<int>(c.Keys.size()));
        // The bar shows what was stored.
        TCvLaneBar bar = t.Strip.Bar(c.Bar);
        t.Strip.ComputeBarExtent(c.Bar);
        EXPECT_EQ(t.Strip.Bar(c.Bar).BarRect, bar.BarRect);
    }
}

TEST(PlaybackEditor, CommandsWorkOnEverySelectedBarInOneStep)
{
    TPlaybackScore t;
    t.Click(2);
    t.Click(4, ssCtrl);
    t.Click(6, ssCtrl);
    t.Strip.ShiftRight();
    EXPECT_EQ(t.Notes[1]->GetI16(NoteBlock::PlayOffset), 1);
    EXPECT_EQ(t.Notes[3]->GetI16(NoteBlock::PlayOffset), 1);
    EXPECT_EQ(t.Notes[5]->GetI16(NoteBlock::PlayOffset), 1);
    EXPECT_EQ(t.Notes[0]->GetI16(NoteBlock::PlayOffset), 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(t.ChangesUnderGuard, 1);
    EXPECT_EQ(t.ChangesSyncGuarded, 0); // only the velocity strip guards its reports
    t.Score.Undo(1);
    for (int bar : {2, 4, 6}) EXPECT_EQ(t.Strip.Bar(bar).PlayedRect.Left, t.Strip.Bar(bar).NotatedRect.Left);
}

TEST(PlaybackEditor, DraggingThePlayedEdges)
{
    struct TCase {
        const char* Name;
        int Bar;
        bool Start; // the left edge, else the right one
        int By;
        int Offset, Length; // the note's played start and length, or the effect's start and length
    };
    const TCase cases[] = {
        {"the left edge moves the whole played bar", 0, true, 20, 20, 0},
        {"the left edge may go before the written time", 0, true, -40, -40, 0},
        {"the right edge changes the length", 0, false, -30, 0, 98},
        {"back onto the duration stores 0", 0, false, 0, 0, 0},
        {"past the left edge leaves the length", 0, false, -200, 0, 0},
        {"an effect's start stops at 0", 1, true, -100, 0, 32},
        {"an effect's length stops at 0", 1, false, -50, 32, 0},
        {"an effect's length grows", 1, false, 40, 32, 72},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlaybackScore t;
        TBitmap window(700, 164);
        std::unique_ptr<TCanvas> canvas = CreateBitmapCanvas(window);
        ASSERT_TRUE(canvas);
        t.LaneHost.WindowCanvas = canvas.get();
        t.Click(c.Bar); // scrolled to the bar first
        const TRect played = t.Strip.ContentToClient(t.Strip.Bar(c.Bar).PlayedRect);
        const int x = c.Start ? played.Left + 2 : played.Right - 2;
        const int y = played.Bottom - 2;
        t.Strip.MouseMove(0, x, y);
        EXPECT_EQ(t.LaneHost.PointerShape, crSizeWE);
        const int changes = t.Changes;
        t.Strip.MouseDown(mbLeft, 0, x, y);
        t.Strip.MouseMove(ssLeft, x + c.By, y);
        t.Strip.MouseUp(mbLeft, 0, x + c.By, y);
        for (uint32_t pixel : window.Pixels) ASSERT_EQ(pixel, 0xFFFFFFu); // the frame is gone
        EXPECT_EQ(t.Changes, changes + 1);
        if (c.Bar == 0) {
            EXPECT_EQ(t.Notes[0]->GetI16(NoteBlock::PlayOffset), c.Offset);
            EXPECT_EQ(t.Notes[0]->GetU16(NoteBlock::PlayLength), c.Length);
        } else {
            EXPECT_EQ(t.Effect->GetI16(EffectBlock::Position), c.Offset);
            EXPECT_EQ(t.Effect->GetI16(EffectBlock::Length), c.Length);
        }
    }
}

TEST(PlaybackEditor, UpAndDownMoveWithinTheMeasure)
{
    TPlaybackScore t;
    t.Click(0); // C4 at 0
    t.Key(VKey::Up);
    EXPECT_EQ(t.Strip.FocusedBar(), 1); // its effect D4, 32 ticks on
    t.Key(VKey::Up);
    EXPECT_EQ(t.Strip.FocusedBar(), 2); // E4 and G4 equally far: the nearer row
    t.Key(VKey::Up);
    EXPECT_EQ(t.Strip.FocusedBar(), 3);
    t.Key(VKey::Up);
    EXPECT_EQ(t.Strip.FocusedBar(), 4); // A4
    t.Key(VKey::Up);
    EXPECT_EQ(t.Strip.FocusedBar(), 4); // nothing higher in the measure
    t.Key(VKey::Down);
    EXPECT_EQ(t.Strip.FocusedBar(), 3);
    EXPECT_EQ(t.ViewSelection(), std::vector<TCvItem*>{t.Notes[2]});
}

TEST(PlaybackEditor, AltLeftWithNothingFocusedFocusesTheLastBar)
{
    TPlaybackScore t;
    t.Cursor(2, 0);
    ASSERT_EQ(t.Strip.FocusedBar(), -1);
    t.Key(VKey::Left, ssAlt);
    EXPECT_EQ(t.Strip.FocusedBar(), 8);
    EXPECT_EQ(t.Notes[7]->GetU16(NoteBlock::PlayLength), 0);
    EXPECT_EQ(t.Changes, 0);
}

TEST(PlaybackEditor, ARecalculationMakesTheNoteAtTheCursorTheOnlySelection)
{
    TPlaybackScore t;
    t.View.AddToSelection(t.Notes[1]->Placement());
    t.View.AddToSelection(t.Notes[3]->Placement());
    t.View.FCursorMeasure = 1;
    t.View.FCursorTime = 0;
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Strip.FocusedBar(), 6);
    EXPECT_EQ(t.ViewSelection(), std::vector<TCvItem*>{t.Notes[5]});
}

TEST(PlaybackEditor, DeleteRemovesTheSelectionAndFocusesTheBarBefore)
{
    TPlaybackScore t;
    t.Click(4); // A4, the view's only selection
    t.Key(VKey::Delete);
    ASSERT_EQ(t.Strip.BarCount(), 8); // refreshed after the recalculation
    EXPECT_EQ(t.Strip.FocusedBar(), 3);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.ViewSelection(), std::vector<TCvItem*>{t.Notes[2]});
}

TEST(PlaybackEditor, InsertionModeReportsMeasurePositionAndKey)
{
    TPlaybackScore t(700, 300);
    struct TReport {
        int Measure, Position, Note;
    };
    std::vector<TReport> reports;
    t.Strip.OnPlaybackNote = [&](TObject* Sender, int Measure, int Position, uint8_t Note) {
        EXPECT_EQ(Sender, &t.Strip);
        reports.push_back({Measure, Position, Note});
    };
    t.Strip.SetTool(128);
    ASSERT_EQ(t.Strip.Tool(), 128);
    const int h = t.Strip.HorzScrollBar().Position();
    const int v = t.Strip.VertScrollBar().Position();
    struct TCase {
        int X, Y; // content pixels
        TReport Expected;
    };
    const TCase cases[] = {
        {544 + 64 + 4, 4, {1, 64, 108}},       // the top row
        {544 + 64 + 4 + 7, 11, {1, 64, 108}},  // the same 8-tick step and row
        {40, 700, {0, 0, 21}},                 // the bottom row; left of the first tick: 0
        {32 + 4 * 512 + 4, 400, {4, 0, 59}},   // past the last measure
        {32 + 3 * 512 + 20, 390, {3, 16, 60}}, // C4's row
    };
    for (const TCase& c : cases) {
        t.Strip.MouseMove(0, c.X - h, c.Y - v);
        t.Strip.MouseDown(mbLeft, 0, c.X - h, c.Y - v);
        t.Strip.MouseUp(mbLeft, 0, c.X - h, c.Y - v);
    }
    ASSERT_EQ(reports.size(), std::size(cases));
    for (size_t k = 0; k < reports.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reports[k].Measure, cases[k].Expected.Measure);
        EXPECT_EQ(reports[k].Position, cases[k].Expected.Position);
        EXPECT_EQ(reports[k].Note, cases[k].Expected.Note);
    }
    // Presses in insertion mode select nothing; with the mode off they select again.
    EXPECT_EQ(t.Changes, 0);
    t.Strip.SetTool(0);
    t.Click(8);
    EXPECT_EQ(t.Strip.FocusedBar(), 8);
    EXPECT_EQ(reports.size(), std::size(cases));
}

} // namespace

} // namespace PlaybackEditorTestCases
