// The viewer's view only views: clicks move the cursor, Shift-drags pan, the
// first five page buttons act, keys move the cursor and turn pages, and
// nothing selects or edits.

#include "platform/Stream.h"
#include "score/input/InputFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViewerInputTestCases {

namespace {

// Drives a score view in viewer mode through its mouse and key handlers and checks what moves and
// what must stay as it was. The fixture turns the score into a viewer first, fills it with notes,
// lays it out and then hooks the view's events into one log, Events. Each test sends presses,
// moves or keys and reads back the cursor, the scroll bars or the selection. Where editing must be
// ruled out, the serialized score is compared with a copy taken at the start.
struct TViewerView : TViewedLayout {
    std::vector<std::string> Events;

    explicit TViewerView(int Measures = 8)
    {
        Score.Viewer = true;
        // As the control shows it: no rulers.
        View.Rule().SetVisible(false);
        // Runs after the rule is hidden, so the view's size handling already sees it gone.
        View.WMSize();
        // Four notes of 128 at 0, 128, 256 and 384 fill a measure of 512, so the click at measure
        // 2, time 256 has a note starting there.
        for (int m = 0; m < Measures; ++m)
            for (int q = 0; q < 4; ++q) Note(m, q * 128, 128, 30 + q);
        Lay();
        // The handlers are attached last, so nothing raised while the score is built and laid out
        // gets into the log.
        View.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Events.push_back("down"); };
        View.OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { Events.push_back("up"); };
        View.OnScoreClick = [this](TObject*) { Events.push_back("score"); };
        View.OnChoosePage = [this](TObject*) { Events.push_back("choose"); };
        View.OnAddState = [this](TObject*) { Events.push_back("addstate"); };
        View.OnKeyDown = [this](TObject*, uint16_t&, TShiftState) { Events.push_back("key"); };
    }
    // The score as its native stream. Built with an explicit size, so zero bytes inside it don't
    // cut the string short.
    std::string Bytes()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return std::string(reinterpret_cast<const char*>(s.Memory()), s.GetSize());
    }
    // Leaves out FCursorStep; a test of vertical movement must compare that separately.
    std::vector<int> Cursor() const
    {
        return {View.FCursorPiece, View.FCursorMeasure, View.FCursorTime, View.FCursorPage};
    }
    void Key(uint16_t K, TShiftState Shift = 0) { View.KeyDown(K, Shift); }
};

} // namespace

TEST(ViewerInput, ClickMovesTheCursorAndDragSelectsNothing)
{
    TViewerView t;
    const std::string before = t.Bytes();
    const TPoint note = t.At(2, 256, t.Row(0, 0), 66);
    t.View.MouseDown(mbLeft, ssLeft, note.X, note.Y);
    t.View.MouseUp(mbLeft, 0, note.X, note.Y);
    EXPECT_EQ(t.View.FCursorMeasure, 2);
    EXPECT_EQ(t.View.FCursorTime, 256);
    EXPECT_EQ(t.View.FSelCount, 0);
    EXPECT_TRUE(t.View.FSelectedObjects.empty());
    // The order counts too: the score click is reported after the press and before the release.
    EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "score", "up"}));
    // A drag over notes with the left button alone: no band, no move, no selection.
    const TPoint from = t.At(0, 0, t.Row(0, 0), 68), to = t.At(3, 384, t.Row(0, 0), 62);
    t.View.MouseDown(mbLeft, ssLeft, from.X, from.Y);
    t.View.MouseMove(ssLeft, to.X, to.Y);
    // Checked while the button is still down, since a release could end a band or move and hide
    // that it had begun.
    EXPECT_FALSE(t.View.FBandActive);
    EXPECT_FALSE(t.View.FMoveArmed);
    t.View.MouseUp(mbLeft, 0, to.X, to.Y);
    EXPECT_EQ(t.View.FSelCount, 0);
    // The bytes catch a change that bypassed undo; the undo count catches a step recorded without
    // a change.
    EXPECT_EQ(t.Bytes(), before);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

TEST(ViewerInput, ShiftDragPansBothWaysAndReleaseRestoresThePointer)
{
    TViewerView t;
    // Enlarged and scrolled away from the edges, so there is room to pan in both directions
    // without reaching a limit.
    t.View.SetZoom(300);
    t.View.ScrollTo(200, 300);
    const int h = t.View.HorzScrollBar().Position(), v = t.View.VertScrollBar().Position();
    t.View.MouseDown(mbLeft, ssLeft | ssShift, 400, 300);
    EXPECT_EQ(t.Host.PointerShape, crHandPoint);
    t.View.MouseMove(ssLeft | ssShift, 370, 340);
    // The page follows the pointer, so the bars move against it: 30 pixels left adds 30, 40 pixels
    // down takes 40 off.
    EXPECT_EQ(t.View.HorzScrollBar().Position(), h + 30);
    EXPECT_EQ(t.View.VertScrollBar().Position(), v - 40);
    // Measured from the press at 400, 300 the pointer is now 0 across and 10 down, hence h and v -
    // 10.
    t.View.MouseMove(ssLeft | ssShift, 400, 310);
    EXPECT_EQ(t.View.HorzScrollBar().Position(), h);
    EXPECT_EQ(t.View.VertScrollBar().Position(), v - 10);
    t.View.MouseUp(mbLeft, ssShift, 400, 310);
    EXPECT_EQ(t.Host.PointerShape, crDefault);
    EXPECT_FALSE(t.View.FPressTracking);
}

TEST(ViewerInput, OnlyTheFirstFivePageButtonsAct)
{
    TViewerView t(240);
    // With fewer than three pages, the next and the last page could be the same and the checks
    // below would prove less.
    ASSERT_GE(t.Score.PageCount, 3);
    // Clicks just inside a button's corner and returns the button number noted at the press, 0 for
    // none. It clears the log first, so Events holds the latest click only.
    auto click = [&](const TRect& r) {
        t.Events.clear();
        t.View.MouseDown(mbLeft, ssLeft, r.Left + 2, r.Top + 2);
        const int pressed = t.View.FPressedPageButton;
        t.View.MouseUp(mbLeft, 0, r.Left + 2, r.Top + 2);
        return pressed;
    };
    const int least = t.Score.GetMinPageCount();
    EXPECT_EQ(click(t.View.FPageButtonRects[6]), 0);
    EXPECT_EQ(click(t.View.FPageButtonRects[7]), 0);
    EXPECT_EQ(click(t.View.FAddStateRect), 0);
    EXPECT_EQ(t.Score.GetMinPageCount(), least);
    EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(click(t.View.FPageButtonRects[4]), 4);
    EXPECT_EQ(t.View.FCursorPage, 1);
    EXPECT_EQ(click(t.View.FPageButtonRects[3]), 3);
    // The choice of a page is reported after the release, not at the press.
    EXPECT_EQ(t.Events, (std::vector<std::string>{"down", "up", "choose"}));
    EXPECT_EQ(click(t.View.FPageButtonRects[5]), 5);
    EXPECT_EQ(t.View.FCursorPage, t.Score.PageCount - 1);
    EXPECT_EQ(click(t.View.FPageButtonRects[1]), 1);
    EXPECT_EQ(t.View.FCursorPage, 0);
}

TEST(ViewerInput, KeysMoveTheCursorAndTurnPagesButNeverEdit)
{
    TViewerView t(120);
    const std::string before = t.Bytes();
    // Shift+Right moves exactly like Right, and selects nothing.
    t.Key(VKey::Right);
    const std::vector<int> right = t.Cursor();
    // Back to the start, so Shift+Right sets out from the same place as Right did.
    t.Key(VKey::Left);
    t.Key(VKey::Right, ssShift);
    EXPECT_EQ(t.Cursor(), right);
    EXPECT_EQ(t.View.FSelCount, 0);
    // Shift+Up does nothing; Up alone moves.
    const std::vector<int> at = t.Cursor();
    const int step = t.View.FCursorStep;
    t.Key(VKey::Up, ssShift);
    EXPECT_EQ(t.Cursor(), at);
    EXPECT_EQ(t.View.FCursorStep, step);
    // Page Down, Ctrl+Page Down, Ctrl+Page Up.
    t.Key(VKey::Next);
    EXPECT_EQ(t.View.FCursorPage, 1);
    t.Key(VKey::Next, ssCtrl);
    EXPECT_EQ(t.View.FCursorPage, t.Score.PageCount - 1);
    t.Key(VKey::Prior, ssCtrl);
    EXPECT_EQ(t.View.FCursorPage, 0);
    // Editing keys change nothing and record nothing; other keys reach the platform.
    t.Events.clear();
    // These keys are swallowed: not even OnKeyDown hears of them.
    for (uint16_t k : {VKey::Delete, VKey::Back, VKey::Insert, VKey::Return, VKey::Add, VKey::Subtract}) t.Key(k);
    EXPECT_TRUE(t.Events.empty());
    t.Key('Z', ssCtrl);
    t.Key('V', ssCtrl);
    EXPECT_EQ(t.Events, (std::vector<std::string>{"key", "key"}));
    // Typed characters arrive by a handler of their own, apart from KeyDown.
    t.View.WMChar('a', false);
    EXPECT_EQ(t.Bytes(), before);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

TEST(ViewerInput, PreviewStyleKeysScrollThePage)
{
    TViewerView t;
    t.View.SetZoom(300);
    // In this style the arrow keys scroll by 10 instead of moving the cursor.
    t.View.FStyle = wsPreview;
    t.View.ScrollTo(200, 300);
    const int h = t.View.HorzScrollBar().Position(), v = t.View.VertScrollBar().Position();
    t.Key(VKey::Left);
    EXPECT_EQ(t.View.HorzScrollBar().Position(), h - 10);
    t.Key(VKey::Down);
    EXPECT_EQ(t.View.VertScrollBar().Position(), v + 10);
    t.Key(VKey::Home);
    EXPECT_EQ(t.View.HorzScrollBar().Position(), 0);
    EXPECT_EQ(t.View.VertScrollBar().Position(), 0);
    t.Key(VKey::End);
    // The position marks the start of the visible part, so the furthest it can go is the maximum
    // less one page size.
    EXPECT_EQ(t.View.VertScrollBar().Position(), t.View.VertScrollBar().Max() - t.View.VertScrollBar().PageSize());
}

} // namespace ViewerInputTestCases
