// The MIDI-event lane: its rebuild and row packing, focus and selection with
// the mouse, the keys, deleting and editing through undo steps, and a picture.

#include "score/ui/EventEditor.h"
#include "score/input/InputFixture.h"
#include "score/model/Column.h"
#include "score/model/items/MIDIEvent.h"
#include "score/render/HeadlessHost.h"
#include "score/ui/QtLaneStrip.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace EventEditorTestCases {

namespace {

// Six measures of 4/4 and a last one of 2/4, a note each, and a lane on a
// headless window beside the view.
struct TEventScore : TViewedLayout {
    TCvHeadlessHost LaneHost{700, 200};
    TCvEventEditor Lane;
    int Changes = 0;
    int SelectionChanges = 0;

    TEventScore()
    {
        Score.MaxUndo = 100;
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        for (int m = 0; m < 7; ++m) Note(m, 0, m == 6 ? 256 : 512, 28 + m);
        ColumnMark(6, 4, 0, 0, 2 * 256 + 4);
        Score.OnChanged = [this](TObject* Sender) {
            if (Sender == &Lane) ++Changes;
        };
        Lane.OnSelectionChange = [this](TObject*) { ++SelectionChanges; };
    }
    ~TEventScore() { Score.OnChanged = nullptr; }

    TCvMIDIEvent* Event(int Measure, int Time, std::vector<uint8_t> Data = {0xB0, 0x07, 0x64})
    {
        auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(ikMIDIEvent, Column(Measure)));
        event->PutU16(MIDIEventBlock::Word0, static_cast<uint16_t>(Time));
        event->SetData(Data.data(), Data.size());
        return event;
    }
    // Lays the score out and shows it in the lane.
    void Show()
    {
        Lay();
        Lane.SetHost(&LaneHost);
        Lane.SetScore(&Score);
    }
    const TEventLabelRec& Label(int Measure, int Index) const { return *Lane.Measure(Measure).Events.at(Index); }
    TPoint Middle(const TEventLabelRec& L) const
    {
        const TRect r = Lane.ContentToClient(L.Bounds);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(const TEventLabelRec& L, TShiftState Shift = 0)
    {
        const TPoint p = Middle(L);
        Lane.MouseDown(mbLeft, Shift, p.X, p.Y);
    }
    void Key(uint16_t K, TShiftState Shift = 0) { Lane.KeyDown(K, Shift); }
    int Events()
    {
        int count = 0;
        for (int c = 0; c < Piece->ColumnCount(); ++c)
            for (TCvItem* item : Piece->GetColumn(c)->Items()) count += item->Kind() == ikMIDIEvent;
        return count;
    }
};

TEST(EventEditor, RebuildShowsTheColumnsEventsAsHexLabels)
{
    TEventScore t;
    t.Event(1, 64, {0x90, 0x3C, 0x7F});
    t.Show();
    ASSERT_EQ(t.Lane.MeasureCount(), 7);
    EXPECT_EQ(t.Lane.Measure(1).EventCount, 1);
    EXPECT_EQ(t.Label(1, 0).Text, "90 3C 7F");
    EXPECT_EQ(t.Label(1, 0).Time, 64);
    // One pixel per tick from the start of the piece.
    EXPECT_EQ(t.Lane.Measure(1).Bounds.Left, 512);
    EXPECT_EQ(t.Label(1, 0).Bounds.Left, 512 + 64);
    EXPECT_EQ(t.Lane.ContentWidth(), 6 * 512 + 256);
    EXPECT_EQ(t.Lane.Measure(6).Bounds.Right, 6 * 512 + 256);
}

TEST(EventEditor, LabelsArePackedIntoRows)
{
    TEventScore t;
    t.Event(0, 0);
    t.Event(0, 100);
    t.Event(0, 110);
    // In the last measure: a long label that reaches past the end of the
    // piece takes the row of the label placed just before it (they are placed
    // from the last to the first).
    t.Event(6, 130, {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xF7});
    t.Event(6, 200);
    t.Event(6, 205);
    t.Show();
    const TCvEventEditor& lane = t.Lane;
    ASSERT_EQ(lane.Measure(0).EventCount, 3);
    ASSERT_GT(t.Label(6, 0).Bounds.Right, lane.ContentWidth());
    EXPECT_EQ(lane.RowOf(t.Label(0, 2)), 0); // 110, placed first in its measure
    EXPECT_EQ(lane.RowOf(t.Label(0, 1)), 1); // 100 overlaps it
    EXPECT_EQ(lane.RowOf(t.Label(0, 0)), 0); // 0 ends before 110
    EXPECT_EQ(lane.RowOf(t.Label(6, 2)), 0); // 205
    EXPECT_EQ(lane.RowOf(t.Label(6, 1)), 1); // 200
    EXPECT_EQ(lane.RowOf(t.Label(6, 0)), 1); // the long one
    // Row i's box from B - 26 - 16 i to B - 10 - 16 i.
    const int b = lane.Measure(0).Bounds.Bottom;
    EXPECT_EQ(t.Label(0, 1).Bounds.Top, b - 42);
    EXPECT_EQ(t.Label(0, 1).Bounds.Bottom, b - 26);
    EXPECT_EQ(lane.ContentHeight(), 16 + 26);
}

TEST(EventEditor, APieceWithoutEventsFillsTheVisibleHeight)
{
    TEventScore t;
    t.Show();
    EXPECT_EQ(t.Lane.Measure(0).Bounds.Bottom, 200 - 17);
    EXPECT_EQ(t.Lane.ContentHeight(), 26);
    EXPECT_LE(t.Lane.VertScrollBar().Max() - t.Lane.VertScrollBar().PageSize(), 0);
    EXPECT_EQ(t.Lane.FocusedEvent(), nullptr);
    EXPECT_FALSE(t.Lane.HasSelection());
}

TEST(EventEditor, ClicksFocusSelectAndMoveTheCursor)
{
    TEventScore t;
    t.Event(2, 128);
    t.Event(2, 300);
    t.Show();
    std::vector<int> pressed;
    t.Lane.OnEventMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int) { pressed.push_back(X); };
    t.Click(t.Label(2, 1));
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(2, 1));
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(t.Lane.CursorMeasure(), 2);
    EXPECT_EQ(t.Lane.CursorTime(), 300);
    EXPECT_EQ(t.View.FCursorMeasure, 2);
    // Ctrl toggles the selection; a selected label unselected by Ctrl stays focused.
    t.Click(t.Label(2, 0), ssCtrl);
    EXPECT_TRUE(t.Label(2, 0).Selected);
    t.Click(t.Label(2, 0), ssCtrl);
    EXPECT_FALSE(t.Label(2, 0).Selected);
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(2, 0));
    EXPECT_TRUE(t.Lane.HasSelection());
    EXPECT_EQ(pressed.size(), 1u);
    // A press beside the labels moves the cursor there and focuses what stands at it.
    const TRect m = t.Lane.ContentToClient(t.Lane.Measure(2).Bounds);
    t.Lane.MouseDown(mbLeft, 0, m.Left + 128, m.Top + 2);
    EXPECT_EQ(t.Lane.CursorTime(), 128);
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(2, 0));
    t.Lane.MouseDown(mbLeft, 0, m.Left + 129, m.Top + 2);
    EXPECT_EQ(t.Lane.FocusedEvent(), nullptr);
    EXPECT_GT(t.SelectionChanges, 0);
}

TEST(EventEditor, KeysMoveTheCursorThroughTheMeasures)
{
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        int Measure, Time;
    };
    const TCase cases[] = {
        {VKey::Right, 0, 5, 101}, {VKey::Home, 0, 5, 0},       {VKey::Left, 0, 4, 511},     {VKey::End, 0, 4, 511},
        {VKey::Right, 0, 5, 0},   {VKey::Right, ssCtrl, 6, 0}, {VKey::Right, ssCtrl, 6, 0}, {VKey::Home, ssCtrl, 0, 0},
        {VKey::Left, 0, 0, 0},    {VKey::Left, ssCtrl, 0, 0},  {VKey::End, ssCtrl, 6, 255}, {VKey::Right, 0, 6, 255},
    };
    TEventScore t;
    t.Show();
    t.View.SetCursorMeasure(5, 100, false);
    t.Lane.FollowCursor();
    ASSERT_EQ(t.Lane.CursorMeasure(), 5);
    ASSERT_EQ(t.Lane.CursorTime(), 100);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << "/" << int(c.Shift) << " to " << c.Measure << ":" << c.Time);
        t.Key(c.Key, c.Shift);
        EXPECT_EQ(t.Lane.CursorMeasure(), c.Measure);
        EXPECT_EQ(t.Lane.CursorTime(), c.Time);
        EXPECT_EQ(t.View.FCursorMeasure, c.Measure);
    }
}

// A new lane stands at the view's cursor, and a key that moves the cursor out
// of sight scrolls the lane to it.
TEST(EventEditor, ANewLaneTakesTheViewsCursorAndKeysScrollToIt)
{
    TEventScore t;
    t.Lay();
    t.View.SetCursorMeasure(4, 100, false);
    t.Lane.SetHost(&t.LaneHost);
    t.Lane.SetScore(&t.Score);
    EXPECT_EQ(t.Lane.CursorMeasure(), 4);
    EXPECT_EQ(t.Lane.CursorTime(), 100);
    const auto visible = [&] {
        const TRect m = t.Lane.ContentToClient(t.Lane.Measure(t.Lane.CursorMeasure()).Bounds);
        const int x = m.Left + t.Lane.CursorTime();
        return x >= 0 && x < t.LaneHost.ClientWidth() - TCvEventEditor::ScrollBarSize;
    };
    EXPECT_TRUE(visible());
    t.Key(VKey::Home, ssCtrl);
    EXPECT_EQ(t.Lane.CursorMeasure(), 0);
    EXPECT_EQ(t.Lane.HorzScrollBar().Position(), 0);
    // Step to the last measure and back: the cursor is in sight after every key.
    for (int k = 0; k < 6; ++k) {
        t.Key(VKey::Right, ssCtrl);
        EXPECT_TRUE(visible()) << k;
    }
    EXPECT_GT(t.Lane.HorzScrollBar().Position(), 0);
    t.Key(VKey::End, 0);
    EXPECT_TRUE(visible());
    t.Key(VKey::Home, ssCtrl);
    EXPECT_TRUE(visible());
    EXPECT_EQ(t.Lane.HorzScrollBar().Position(), 0);
}

TEST(EventEditor, UpAndDownStepThroughTheLabels)
{
    TEventScore t;
    t.Event(1, 0);
    t.Event(3, 10);
    t.Event(3, 200);
    t.Event(5, 50);
    t.Show();
    t.Click(t.Label(5, 0));
    t.Key(VKey::Up);
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(3, 1));
    EXPECT_EQ(t.Lane.CursorMeasure(), 3);
    EXPECT_EQ(t.Lane.CursorTime(), 200);
    t.Key(VKey::Up);
    t.Key(VKey::Up);
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(1, 0));
    t.Key(VKey::Up); // nothing before
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(1, 0));
    t.Key(VKey::Down);
    EXPECT_EQ(t.Lane.FocusedEvent(), &t.Label(3, 0));
    // Enter, Insert and Delete are the host's.
    std::string asked;
    t.Lane.OnEditEvent = [&](TObject*) { asked += "edit "; };
    t.Lane.OnAddEvent = [&](TObject*) { asked += "add "; };
    t.Lane.OnDeleteEvent = [&](TObject*) { asked += "delete"; };
    t.Key(VKey::Return);
    t.Key(VKey::Insert);
    t.Key(VKey::Delete);
    EXPECT_EQ(asked, "edit add delete");
}

TEST(EventEditor, DeletingFreesEachItemOnceInOneUndoStep)
{
    TEventScore t;
    t.Event(2, 0);
    t.Event(2, 200);
    t.Event(4, 0);
    t.Show();
    t.Click(t.Label(2, 0));
    t.Click(t.Label(2, 0), ssCtrl); // focused and selected
    t.Click(t.Label(4, 0), ssCtrl);
    EXPECT_TRUE(t.Label(2, 0).Selected);
    t.Lane.DeleteSelected();
    EXPECT_EQ(t.Events(), 1);
    EXPECT_EQ(t.Changes, 1);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_FALSE(t.Label(2, 0).Selected);
    EXPECT_EQ(t.Lane.Measure(2).EventCount, 1);
    EXPECT_EQ(t.Lane.Measure(4).EventCount, 0);
    // The focused event alone.
    t.Click(t.Label(2, 0));
    t.Lane.DeleteSelected();
    EXPECT_EQ(t.Events(), 0);
    EXPECT_EQ(t.Changes, 2);
    t.Score.Undo(2);
    t.Lane.Refresh();
    EXPECT_EQ(t.Events(), 3);
    EXPECT_EQ(t.Lane.Measure(2).EventCount, 2);
}

TEST(EventEditor, EditingASelectedLabelShowsTheNewBytes)
{
    TEventScore t;
    t.Event(3, 0);
    t.Event(3, 256);
    t.Show();
    t.Click(t.Label(3, 1));
    t.Click(t.Label(3, 1), ssCtrl); // selected
    t.Click(t.Label(3, 0), ssCtrl);
    t.Click(t.Label(3, 0), ssCtrl); // focused, not selected
    EXPECT_EQ(t.Lane.GetSelectedEventText(), "B00764");
    const uint8_t data[] = {0xC0, 0x05};
    t.Lane.SetSelectedEventData(data, 2);
    EXPECT_EQ(t.Label(3, 1).Text, "C0 05");
    EXPECT_EQ(t.Label(3, 0).Text, "B0 07 64");
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.Undo(1);
    t.Lane.Refresh();
    EXPECT_EQ(t.Label(3, 1).Text, "B0 07 64");
}

TEST(EventEditor, Picture)
{
    TEventScore t;
    t.Event(0, 100);
    t.Event(0, 110, {0x90, 0x3C, 0x40});
    t.Event(0, 0, {0xC0, 0x05});
    t.Event(1, 30, {0xB0, 0x0A, 0x20});
    t.Lay();
    TQtLaneStrip w(std::make_unique<TCvEventEditor>());
    w.SetBevelOuter(bvNone);
    w.resize(700 + 2 * w.FrameWidth(), 140 + 2 * w.FrameWidth());
    auto& lane = static_cast<TCvEventEditor&>(w.Control());
    lane.SetScore(&t.Score);
    const TEventLabelRec& focused = *lane.Measure(0).Events.at(1);
    const TRect r = lane.ContentToClient(focused.Bounds);
    lane.MouseDown(mbLeft, 0, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    w.PaintImage();
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(w.grab().save(QString::fromStdString(folder + "/event-lane.png")));
    const QImage& image = w.Image();
    auto at = [&](int X, int Y) { return image.pixel(X, Y) & 0xFFFFFF; };
    // An unfocused label is yellow, the focused one grey while the lane lacks the keyboard focus.
    const TEventLabelRec& other = *lane.Measure(0).Events.at(2); // C0 05 at tick 0
    const TRect o = lane.ContentToClient(other.Bounds);
    EXPECT_EQ(at(o.Right - 2, o.Top + 3), 0xFFFF00u);
    EXPECT_EQ(at(r.Right - 2, r.Top + 3), 0x808080u);
    // The ruler's first block is black, the second white.
    const TRect m = lane.ContentToClient(lane.Measure(1).Bounds);
    EXPECT_EQ(at(m.Left + 4, m.Bottom - 2), 0x000000u);
    EXPECT_EQ(at(m.Left + 12, m.Bottom - 2), 0xFFFFFFu);
}

} // namespace

} // namespace EventEditorTestCases
