// What the lane strips share: the refresh into columns and bars, following the
// view's cursor and selection, the sync guard, range selection and the focus
// keys; shown on the velocity strip unless a playback detail is meant.

#include "LaneFixture.h"
#include "score/ui/PlayBackEditor.h"
#include "score/ui/VelocityEditor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace LaneStripTestCases {

namespace {

using TVelocityScore = TLaneScore<TCvVelocityEditor>;
using TPlaybackScore = TLaneScore<TCvPlaybackEditor>;

TEST(LaneStrip, RefreshLaysTheVoiceOutInColumnsAndBars)
{
    TVelocityScore t;
    const TCvVelocityEditor& s = t.Strip;
    ASSERT_EQ(s.ColumnCount(), 4);
    ASSERT_EQ(s.BarCount(), 9);
    // Each note in time order, its effect bar right after it, the grace note before its main note.
    const std::vector<TCvItem*> items = {t.Notes[0], t.Effect,   t.Notes[1], t.Notes[2], t.Notes[3],
                                         t.Notes[4], t.Notes[5], t.Notes[6], t.Notes[7]};
    for (int i = 0; i < s.BarCount(); ++i) {
        SCOPED_TRACE(i);
        const TCvLaneBar& bar = s.Bar(i);
        EXPECT_EQ(bar.Effect ? static_cast<TCvItem*>(bar.Effect) : bar.Element->Item, items[i]);
    }
    EXPECT_EQ(s.Bar(1).Element, t.Notes[0]->Placement());
    // Velocity: one 5-pixel slot per bar after the 24-pixel scale; a column
    // without bars takes no width.
    const int base = 147 - 10; // the bar area is 147 high
    EXPECT_EQ(s.Bar(0).BarRect, Rect(25, base - 40, 29, base));
    EXPECT_EQ(s.Bar(1).BarRect, Rect(30, base - 50, 34, base));
    EXPECT_EQ(s.Column(0).Extent, Rect(24, 0, 50, 0));
    EXPECT_EQ(s.Column(0).LastBar, 4);
    EXPECT_EQ(s.Column(1).Extent, Rect(50, 0, 66, 0));
    EXPECT_EQ(s.Column(2).Extent, TRect{});
    EXPECT_EQ(s.Column(2).LastBar, -1);
    EXPECT_EQ(s.Column(3).Extent, Rect(66, 0, 72, 0));
    EXPECT_EQ(s.ContentWidth(), 72);
    EXPECT_EQ(s.ContentHeight(), 147);
}

TEST(LaneStrip, StartsWithNoBarFocusedAndKeepsSettingsInRange)
{
    TCvVelocityEditor v;
    TCvPlaybackEditor p;
    EXPECT_EQ(v.FocusedBar(), -1);
    EXPECT_EQ(p.FocusedBar(), -1);
    EXPECT_EQ((std::vector<int>{v.NoteHeight(), v.NoteWidth(), v.PanelWidth(), v.MeasureSize()}),
              (std::vector<int>{18, 5, 24, 64}));
    EXPECT_EQ((std::vector<int>{p.NoteHeight(), p.NoteWidth(), p.PanelWidth(), p.OffsetOctave()}),
              (std::vector<int>{12, 1, 16, 5}));
    v.SetOffsetOctave(0);
    v.SetActiveOctave(12);
    v.SetActiveNote(-3);
    v.SetNoteHeight(0);
    v.SetPanelWidth(-5);
    EXPECT_EQ((std::vector<int>{v.OffsetOctave(), v.ActiveOctave(), v.ActiveNote(), v.NoteHeight(), v.PanelWidth()}),
              (std::vector<int>{1, 9, 1, 1, 1}));
}

TEST(LaneStrip, ARefreshWhileTheCounterIsUpLeavesTheStripAlone)
{
    TVelocityScore t;
    t.Strip.BeginUpdate();
    t.Cursor(0, 0, 1); // a voice without notes
    EXPECT_EQ(t.Strip.BarCount(), 9);
    t.Strip.EndUpdate();
    t.Refresh();
    EXPECT_EQ(t.Strip.BarCount(), 0);
    EXPECT_EQ(t.Strip.ColumnCount(), 4);
    EXPECT_EQ(t.Strip.FocusedBar(), -1);
    EXPECT_EQ(t.Strip.FocusedColumn(), 0);
}

TEST(LaneStrip, FollowCursorFocusesTheLastBarAtOrBeforeTheCursor)
{
    struct TCase {
        int Measure, Time, Bar, Column;
    };
    const TCase cases[] = {
        {0, 0, 1, 0},   // the effect bar of the first note comes after it
        {0, 128, 3, 0}, // the chord: its last bar
        {0, 200, 3, 0}, // between notes
        {1, 0, 6, 1},   // the main note after its grace note
        {2, 0, -1, 2},  // an empty measure: only its column
        {3, 0, -1, 3},  // before the measure's first note
        {3, 300, 8, 3}, // after it
        {7, 0, -1, 3},  // outside the columns: nothing changes
    };
    TVelocityScore t;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Measure << ":" << c.Time);
        t.Cursor(c.Measure, c.Time);
        t.Strip.FollowCursor();
        EXPECT_EQ(t.Strip.FocusedBar(), c.Bar);
        EXPECT_EQ(t.Strip.FocusedColumn(), c.Column);
    }
}

TEST(LaneStrip, SyncSelectionMarksTheNotesOfTheShownVoice)
{
    TVelocityScore t;
    t.Cursor(3, 0); // nothing focused
    t.View.ClearSelection();
    for (TCvNote* note : {t.Notes[1], t.Notes[3], t.Notes[6]}) t.View.AddToSelection(note->Placement());
    t.Strip.SyncSelection();
    EXPECT_EQ(t.Selected(), (std::vector<int>{2, 4, 7}));
    // A note of another voice and the rest leave the bars alone; effect bars never join.
    t.View.ClearSelection();
    t.Strip.SyncSelection();
    EXPECT_EQ(t.Selected(), std::vector<int>{});
    t.View.AddToSelection(t.Notes[0]->Placement());
    t.Strip.SyncSelection();
    EXPECT_EQ(t.Selected(), std::vector<int>{0});
}

TEST(LaneStrip, TheStripsOwnSelectionChangesDoNotComeBack)
{
    TVelocityScore t;
    t.Click(2);
    t.Click(4, ssCtrl);
    t.Click(7, ssShift);
    t.Key(VKey::Home);
    EXPECT_GT(t.SelectionEvents, 0);
    EXPECT_EQ(t.SelectionEventsUnguarded, 0);
    TPlaybackScore p;
    p.Click(2);
    p.Click(4, ssCtrl);
    p.Key(VKey::End);
    EXPECT_GT(p.SelectionEvents, 0);
    EXPECT_EQ(p.SelectionEventsUnguarded, 0);
}

TEST(LaneStrip, ShiftClickSelectsFromThePreviousFocusEachTime)
{
    TVelocityScore t;
    t.Click(2);
    t.Click(4, ssShift);
    EXPECT_EQ(t.Selected(), (std::vector<int>{2, 3, 4}));
    t.Click(6, ssShift);
    EXPECT_EQ(t.Selected(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(t.Strip.FocusedBar(), 6);
    std::vector<TCvItem*> selection = t.ViewSelection();
    std::sort(selection.begin(), selection.end());
    std::vector<TCvItem*> expected = {t.Notes[3], t.Notes[4], t.Notes[5]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selection, expected);
    // A press beside the bars clears the selection but the focus.
    t.Strip.MouseDown(mbLeft, 0, 600, 10);
    EXPECT_EQ(t.Selected(), std::vector<int>{6});
    EXPECT_TRUE(t.ViewSelection().empty());
}

TEST(LaneStrip, FocusKeysStepThroughTheBars)
{
    TVelocityScore t;
    t.Cursor(2, 0); // no bar focused
    t.Key(VKey::Left);
    EXPECT_EQ(t.Strip.FocusedBar(), 8);
    t.Cursor(2, 0);
    t.Key(VKey::Right);
    // The focus moved the view's cursor into another measure, so the strip
    // follows the cursor: the last bar at its time is the first note's effect.
    EXPECT_EQ(t.Strip.FocusedBar(), 1);
    // Chord notes take slots of their own; the grace note shares its main
    // note's time, and the cursor's move into its measure focuses the main note.
    for (int expected : {2, 3, 4, 6}) {
        t.Key(VKey::Right);
        EXPECT_EQ(t.Strip.FocusedBar(), expected);
    }
    t.Key(VKey::End);
    EXPECT_EQ(t.Strip.FocusedBar(), 8);
    EXPECT_EQ(t.ViewSelection(), std::vector<TCvItem*>{t.Notes[7]});
    EXPECT_EQ(t.View.FCursorMeasure, 3);
    EXPECT_EQ(t.View.FCursorTime, 128);
    t.Key(VKey::Right); // nothing further right
    EXPECT_EQ(t.Strip.FocusedBar(), 8);
    t.Key(VKey::Left);
    EXPECT_EQ(t.Strip.FocusedBar(), 7);
    EXPECT_EQ(t.View.FCursorMeasure, 1);
    EXPECT_EQ(t.View.FCursorTime, 256);
    // In the playback strip a chord's notes share their left edge: Right skips to the next time.
    TPlaybackScore p;
    p.Click(2);
    p.Key(VKey::Right);
    EXPECT_EQ(p.Strip.FocusedBar(), 4);
    p.Key(VKey::Left);
    EXPECT_EQ(p.Strip.FocusedBar(), 3);
    p.Key(VKey::Left);
    EXPECT_EQ(p.Strip.FocusedBar(), 1); // the effect starts at 32, before the chord
}

} // namespace

} // namespace LaneStripTestCases
