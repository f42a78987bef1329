// The lyric lane: syllables wrapping like words, the caret keys and the
// mouse, the coupling with the view's cursor, editing through the lane's
// keys, and a picture.

#include "score/ui/LyricEditor.h"
#include "platform/Clipboard.h"
#include "platform/FixedFontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "platform/ScreenCanvas.h"
#include "platform/Text.h"
#include "score/input/InputFixture.h"
#include "score/model/items/Lyric.h"
#include "score/render/HeadlessHost.h"
#include "score/ui/QtLaneStrip.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace LyricEditorTestCases {

namespace {

// Text measured with fixed advances: at size 8 every character is 5 pixels
// wide and 13 high, at size 16 10 wide and 25 high.
struct TFixedScreen {
    TFixedFontMetrics Metrics;
    TScreenCanvasFactory Previous =
        SetScreenCanvasFactory([this] { return std::make_unique<TRecordingCanvas>(&Metrics); });
    ~TFixedScreen() { SetScreenCanvasFactory(Previous); }
};

// One voice in 4/4 with notes at 0, 128, 256, 384 of measure 0, 0 and 256 of
// measure 1 and 0 of measure 2 (the slots of a verse), and a lyric lane 100
// pixels of text wide beside the view, refreshed after every recalculation.
struct TLyricLane : TViewedLayout {
    static constexpr std::pair<int, int> Slots[] = {{0, 0}, {0, 128}, {0, 256}, {0, 384}, {1, 0}, {1, 256}, {2, 0}};
    TFixedScreen Fixed;
    TMemoryClipboardBackend Memory;
    TClipboardBackend* PreviousClipboard = SetClipboardBackend(&Memory);
    TCvHeadlessHost LaneHost{100 + TCvLyricEditor::ScrollBarSize, 60};
    TCvLyricEditor Lane;
    int Verse = 1;
    int SelectedEvents = 0;
    int SelectionChanges = 0;

    TLyricLane()
    {
        Score.MaxUndo = 100;
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        for (int t : {0, 128, 256, 384}) Note(0, t, 128, 28);
        Note(1, 0, 256, 30);
        Note(1, 256, 256, 31);
        Note(2, 0, 512, 32);
        Lay();
        Lane.SetScore(&Score);
        Lane.SetHost(&LaneHost);
        Score.OnRecalculate = [this](TObject*) { Lane.Refresh(Verse); };
        Lane.OnSelected = [this](TObject*) { ++SelectedEvents; };
        View.OnSelectedChanged = [this](TObject*) { ++SelectionChanges; };
        View.OnActiveChanged = [this](TObject*) { Lane.FollowCursor(); };
        Lane.Refresh(Verse);
    }
    ~TLyricLane()
    {
        Score.OnRecalculate = nullptr;
        View.OnSelectedChanged = nullptr;
        View.OnActiveChanged = nullptr;
        SetClipboardBackend(PreviousClipboard);
    }

    // Syllables on the slots, words of Texts with the font size of Sizes (0: none).
    void Lyrics(const std::vector<std::string>& Texts, const std::vector<int>& Sizes = {})
    {
        for (size_t k = 0; k < Texts.size(); ++k) {
            auto* lyric = static_cast<TCvLyric*>(Add(Slots[k].first, ikLyric, Slots[k].second, 0));
            std::string text = Texts[k];
            if (!text.empty() && text[0] == '-') {
                lyric->PutU8(LyricBlock::Byte3, 1);
                text.erase(0, 1);
            }
            lyric->Lines() = {text};
            if (k < Sizes.size()) lyric->PutU8(LyricBlock::FontSize, static_cast<uint8_t>(Sizes[k]));
        }
        Lay();
    }
    std::string Shown() const
    {
        std::string text;
        for (int i = 0; i < Lane.SyllableCount(); ++i) {
            if (i > 0) text += TCvLyricVerse::Joined(*Lane.Syllable(i)) ? "-" : " ";
            text += Text::Utf32ToUtf8(TCvLyricVerse::TextOf(*Lane.Syllable(i)));
        }
        return text;
    }
    void Key(uint16_t K, TShiftState Shift = 0) { Lane.KeyDown(K, Shift); }
    int ViewSelectionCount() const
    {
        int count = 0;
        for (const auto& record : View.SelectionList())
            for (const auto& list : record->Measures)
                if (list) count += static_cast<int>(list->size());
        return count;
    }
    void Type(const std::string& Utf8)
    {
        for (char32_t c : Text::Utf8ToUtf32(Utf8)) Lane.KeyPress(c);
    }
    // The client point before character Char of a syllable (middle height).
    TPoint At(int Syllable, int Char) const
    {
        const TRect r = Lane.ContentToClient(Lane.Cell(Syllable).Rect);
        return {r.Left + 5 * Char + 2, (r.Top + r.Bottom) / 2};
    }
    void Click(TPoint P, TShiftState Shift = 0)
    {
        Lane.MouseDown(mbLeft, Shift, P.X, P.Y);
        Lane.MouseUp(mbLeft, Shift, P.X, P.Y);
    }
};

TEST(LyricEditor, SyllablesWrapLikeWordsOnTheRowsBottom)
{
    TLyricLane t;
    // Widths with the space: 25, 15, 45, 15 (ends at 100: fits), 10 (wraps),
    // the big one 30 x 25, then one wider than a row.
    t.Lyrics({"abcd", "ef", "ghijklmn", "op", "q", "rs", "-tuvwxyzabcdefghijklmn"}, {0, 0, 0, 0, 0, 16, 0});
    ASSERT_EQ(t.Lane.SyllableCount(), 7);
    const std::vector<TRect> want = {
        Rect(0, 0, 25, 13),  Rect(25, 0, 40, 13),  Rect(40, 0, 85, 13),  Rect(85, 0, 100, 13),
        Rect(0, 13, 10, 38), Rect(10, 13, 40, 38), Rect(0, 38, 110, 51),
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.Lane.Cell(i).Rect, want[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(t.Lane.Cell(i).TextHeight, i == 5 ? 25 : 13) << i;
    }
    EXPECT_EQ(t.Lane.ContentHeight(), 51);
    EXPECT_EQ(t.Lane.VertScrollBar().Max(), 67);
    EXPECT_EQ(t.Lane.VertScrollBar().PageSize(), 60);
    EXPECT_EQ(t.Lane.VertScrollBar().Left(), 100);
    EXPECT_FALSE(t.Lane.HorzScrollBar().Visible());

    // Texts sit on the row's bottom; a syllable before a joined one shows "-".
    TBitmapCanvasFactory previous = SetBitmapCanvasFactory({});
    TRecordingCanvas canvas(&t.Fixed.Metrics);
    t.Lane.Paint(canvas);
    SetBitmapCanvasFactory(previous);
    std::vector<std::pair<std::string, int>> texts;
    for (const TCanvasCall* call : canvas.Find("TextOut")) texts.emplace_back(call->Text, call->Args.at(1));
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[4], (std::pair<std::string, int>{"q ", 38 - 13}));
    EXPECT_EQ(texts[5], (std::pair<std::string, int>{"rs-", 38 - 25}));
    EXPECT_EQ(texts[6].first, "tuvwxyzabcdefghijklmn ");
}

TEST(LyricEditor, CaretKeysMoveAndExtendTheSelection)
{
    struct {
        const char* Name;
        TCvVersePlace From;
        std::vector<std::pair<uint16_t, TShiftState>> Keys;
        TCvVersePlace Caret, Anchor;
    } const cases[] = {
        {"Shift+Right twice selects two characters",
         {0, 1},
         {{VKey::Right, ssShift}, {VKey::Right, ssShift}},
         {0, 3},
         {0, 1}},
        {"Shift+End selects to the end of the verse", {1, 1}, {{VKey::End, ssShift}}, {4, 1}, {1, 1}},
        {"Home", {2, 1}, {{VKey::Home, 0}}, {0, 0}, {0, 0}},
        {"Right at a syllable's end goes to the next start", {0, 4}, {{VKey::Right, 0}}, {1, 0}, {1, 0}},
        {"Left at a syllable's start goes to the previous end", {1, 0}, {{VKey::Left, 0}}, {0, 4}, {0, 4}},
        {"Left at the very start does nothing", {0, 0}, {{VKey::Left, 0}}, {0, 0}, {0, 0}},
        {"Right at the very end does nothing", {4, 1}, {{VKey::Right, 0}}, {4, 1}, {4, 1}},
        {"Ctrl+Right goes to the end of the next syllable", {0, 1}, {{VKey::Right, ssCtrl}}, {1, 2}, {1, 2}},
        {"Ctrl+Left goes to the start of the previous one", {2, 3}, {{VKey::Left, ssCtrl}}, {1, 0}, {1, 0}},
        {"Ctrl+Left in the first syllable does nothing", {0, 3}, {{VKey::Left, ssCtrl}}, {0, 3}, {0, 3}},
        // Rows: "abcd ef ghijklmn op" then "q".
        {"Down to the row below", {2, 3}, {{VKey::Down, 0}}, {4, 1}, {4, 1}},
        {"Up from the second row takes the syllable left of the caret", {4, 1}, {{VKey::Up, ssShift}}, {0, 2}, {4, 1}},
        {"Up in the first row goes to the first syllable, as far as the caret's x",
         {2, 3},
         {{VKey::Up, 0}},
         {0, 4},
         {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLyricLane t;
        t.Lyrics({"abcd", "ef", "ghijklmn", "op", "q"});
        t.Lane.SetCaret(c.From.Syllable, c.From.Char, true);
        for (const auto& [key, shift] : c.Keys) t.Key(key, shift);
        EXPECT_EQ(t.Lane.Caret(), c.Caret);
        EXPECT_EQ(t.Lane.Anchor(), c.Anchor);
    }
    // Nothing happens on an empty lane.
    TLyricLane empty;
    for (uint16_t key : {VKey::Home, VKey::End, VKey::Left, VKey::Right, VKey::Up, VKey::Down, VKey::Back})
        empty.Key(key);
    EXPECT_EQ(empty.Lane.Caret(), (TCvVersePlace{0, 0}));
    EXPECT_EQ(empty.Score.GetUndoCount(), 0);
}

TEST(LyricEditor, TheMousePlacesTheCaretAndDragsASelection)
{
    TLyricLane t;
    t.Lyrics({"abcd", "ef", "ghijklmn", "op", "q"});
    // On a character: before it.
    t.Click(t.At(2, 3));
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{2, 3}));
    // Below the last row: the end of the verse; in the top-left corner: its start.
    t.Click({50, 50});
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{4, 1}));
    t.Click({1, 1});
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{0, 0}));
    // A drag from one syllable into another selects, the anchor where it began.
    const TPoint from = t.At(0, 1), to = t.At(2, 2);
    t.Lane.MouseDown(mbLeft, 0, from.X, from.Y);
    t.Lane.MouseMove(ssLeft, to.X, to.Y);
    t.Lane.MouseUp(mbLeft, 0, to.X, to.Y);
    EXPECT_EQ(t.Lane.Anchor(), (TCvVersePlace{0, 1}));
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{2, 2}));
    EXPECT_EQ(t.Lane.SelectedText(), "bcd ef gh");
    // A click beside the syllables collapses it.
    const int events = t.SelectedEvents;
    t.Click({50, 50});
    EXPECT_FALSE(t.Lane.HasSelection());
    EXPECT_GT(t.SelectedEvents, events);
}

TEST(LyricEditor, TheCaretAndTheViewsCursorFollowEachOther)
{
    TLyricLane t;
    t.Lyrics({"la", "li", "lo", "lu", "le"});
    t.View.AddToSelection(t.Lane.Syllable(0)->Placement());
    ASSERT_EQ(t.ViewSelectionCount(), 1);
    const int changes = t.SelectionChanges;
    // Into another syllable: the view's cursor to its note, the view's selection cleared.
    t.Lane.SetCaret(4, 1, true);
    EXPECT_EQ(t.View.FCursorMeasure, 1);
    EXPECT_EQ(t.View.FCursorTime, 0);
    EXPECT_EQ(t.ViewSelectionCount(), 0);
    EXPECT_GT(t.SelectionChanges, changes);
    // The view's move came back through OnActiveChanged into FollowCursor
    // under the guard: the caret stayed inside its syllable.
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{4, 1}));
    EXPECT_FALSE(t.Lane.SyncGuard());

    // Following the cursor: the nearest syllable of the measure, at its start.
    struct {
        int Measure, Time;
        TCvVersePlace Caret;
    } const follow[] = {{0, 200, {2, 0}}, {0, 192, {1, 0}}, {0, 128, {1, 0}}, {0, 500, {3, 0}}, {2, 0, {3, 0}}};
    for (const auto& f : follow) {
        SCOPED_TRACE(f.Time);
        t.View.FCursorMeasure = f.Measure;
        t.View.FCursorTime = f.Time;
        t.Lane.FollowCursor();
        EXPECT_EQ(t.Lane.Caret(), f.Caret);
        EXPECT_EQ(t.Lane.Anchor(), f.Caret);
        // The cursor stays where it was put.
        EXPECT_EQ(t.View.FCursorTime, f.Time);
    }
}

TEST(LyricEditor, EditingThroughTheLanesKeys)
{
    TLyricLane t;
    // Typing into the empty lane starts the verse at the view's cursor.
    t.View.FCursorMeasure = 0;
    t.View.FCursorTime = 128;
    t.Type("ab-cd ef");
    EXPECT_EQ(t.Shown(), "ab-cd ef");
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{2, 2}));
    EXPECT_EQ(TCvLyricVerse::VerseItems(t.Score, 0).size(), 3u);
    EXPECT_EQ(t.Score.GetUndoCount(), 8);
    // Backspace at the start of "cd" joins it; Ctrl+C, Ctrl+V.
    t.Lane.SetCaret(1, 0, true);
    t.Key(VKey::Back);
    EXPECT_EQ(t.Shown(), "abcd ef");
    EXPECT_EQ(t.Lane.Caret(), (TCvVersePlace{0, 2}));
    t.Key(VKey::Right, ssShift);
    t.Key(VKey::Right, ssShift);
    t.Key('C', ssCtrl);
    t.Key(VKey::End);
    t.Key('V', ssCtrl);
    EXPECT_EQ(t.Shown(), "abcd efcd");
    t.Key(VKey::Home);
    t.Key(VKey::Delete);
    EXPECT_EQ(t.Shown(), "bcd efcd");
    t.Lane.SelectAll();
    t.Key('X', ssCtrl);
    EXPECT_EQ(t.Shown(), "");
    EXPECT_EQ(t.Lane.SyllableCount(), 1);
    // Undo gives the verse back step by step; the lane refreshes with the score.
    t.Score.Undo(1);
    EXPECT_EQ(t.Shown(), "bcd efcd");
    // A refresh while the lane's update bracket is open leaves it alone.
    t.Lane.BeginUpdate();
    t.Lane.Refresh(2);
    EXPECT_EQ(t.Lane.SyllableCount(), 2);
    t.Lane.EndUpdate();
    t.Lane.Refresh(2);
    EXPECT_EQ(t.Lane.SyllableCount(), 0);
}

TEST(LyricEditor, Picture)
{
    TLyricLane t;
    t.Lyrics({"Glo", "-ri", "-a", "in", "ex", "-cel", "-sis"});
    // Measured with the real fonts, as painted.
    const TScreenCanvasFactory fixed = SetScreenCanvasFactory(t.Fixed.Previous);
    TQtLaneStrip w(std::make_unique<TCvLyricEditor>());
    w.SetBevelOuter(bvNone);
    w.resize(240 + 2 * w.FrameWidth(), 90 + 2 * w.FrameWidth());
    auto& lane = static_cast<TCvLyricEditor&>(w.Control());
    lane.SetScore(&t.Score);
    lane.Refresh(1);
    lane.WMSetFocus();
    lane.SetCaret(0, 1, true);
    lane.SetCaret(3, 1, false);
    w.PaintImage();
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(w.grab().save(QString::fromStdString(folder + "/lyric-lane.png")));
    const QImage& image = w.Image();
    auto at = [&](int X, int Y) { return image.pixel(X, Y) & 0xFFFFFF; };
    // The selection's fill (Windows colour $B59284) inside the second syllable.
    const TRect selected = lane.ContentToClient(lane.Cell(1).Rect);
    int filled = 0;
    for (int x = selected.Left; x < selected.Right; ++x) filled += at(x, selected.Top + 1) == 0x8492B5u;
    EXPECT_GT(filled, selected.Width() / 2);
    // Unselected syllables stand on white; the bottom band is button face.
    const TRect plain = lane.ContentToClient(lane.Cell(5).Rect);
    EXPECT_EQ(at(plain.Right - 1, plain.Top + 1), 0xFFFFFFu);
    EXPECT_NE(at(5, lane.TextArea().Bottom - 3), 0xFFFFFFu);
    SetScreenCanvasFactory(fixed);
}

} // namespace

} // namespace LyricEditorTestCases
