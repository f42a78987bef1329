// Text entry in the score view: caret keys, the text selection, the selected
// text, entering and leaving, and the deletion of an empty lyric as it is left.

#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include "../edit/UndoFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowTextTestCases {

namespace {

// Exercises text entry in the score window by putting the caret, selection and undo state in
// place, running one operation and comparing the resulting fields. The tables of caret keys and
// selected text run on a bare window with a hand-made element, while the tests for undo, clicks
// and recalculation use a laid-out score. In both, entering a text stores its element in the
// window, and leaving it with a null element clears the selection and may delete an empty lyric.
// The undo list and the count of selection notifications show side effects that the caret fields
// alone would not.
enum TKey { kHome, kEnd, kLeft, kRight, kUp, kDown };

// The rows are filled by position, so the order of the fields matters. Each position is a line and
// a character, both counted from 0, and the caret before the key may lie outside the text.
struct TCaretCase {
    const char* Name;
    std::vector<std::string> Lines;
    int Line, Char;                 // caret before
    int SelStartLine, SelStartChar; // selection before
    int SelEndLine, SelEndChar;
    TKey Key;
    bool Shift, Ctrl;
    int WantLine, WantChar;
    int WantStartLine, WantStartChar, WantEndLine, WantEndChar;
};

// An instance points into itself: Element holds the address of Text, and the callback captures
// this. It must therefore stay where it was built and not be copied or moved. A new one for each
// case also starts the count at zero.
struct TEditedText {
    TCvWindow View;
    TCvText Text{nullptr};
    TCvCalcItem Element;
    int PasteChanged = 0;

    explicit TEditedText(std::vector<std::string> Lines)
    {
        Text.Lines() = std::move(Lines);
        Element.Item = &Text;
        View.OnPasteChanged = [this](TObject*) { ++PasteChanged; };
    }
};

TEST(TextEntry, CaretKeysMoveTheCaretAndTheSelection)
{
    const std::vector<std::string> abc{"abc def"};
    const std::vector<std::string> three{"abcdefghijk", "abcd", "abcdefghijk"};
    const std::vector<TCaretCase> cases = {
        {"Home at 0 keeps the selection", abc, 0, 0, 0, 0, 0, 3, kHome, false, false, 0, 0, 0, 0, 0, 3},
        {"Home at 5 collapses at 0", abc, 0, 5, 0, 1, 0, 3, kHome, false, false, 0, 0, 0, 0, 0, 0},
        {"Shift+Home grows the start", abc, 0, 5, 0, 5, 0, 5, kHome, true, false, 0, 0, 0, 0, 0, 5},
        {"Shift+Right from the start moves the start", abc, 0, 1, 0, 1, 0, 4, kRight, true, false, 0, 2, 0, 2, 0, 4},
        {"Shift+Right past the end moves the end", abc, 0, 4, 0, 1, 0, 4, kRight, true, false, 0, 5, 0, 1, 0, 5},
        {"Shift+End", abc, 0, 2, 0, 2, 0, 2, kEnd, true, false, 0, 7, 0, 2, 0, 7},
        {"Ctrl+Right inside a word", abc, 0, 1, 0, 0, 0, 0, kRight, false, true, 0, 4, 0, 4, 0, 4},
        {"Ctrl+Right before the space", abc, 0, 3, 0, 0, 0, 0, kRight, false, true, 0, 7, 0, 7, 0, 7},
        {"Ctrl+Left from the end", abc, 0, 7, 0, 0, 0, 0, kLeft, false, true, 0, 3, 0, 3, 0, 3},
        {"Ctrl+Left stops at the text start", abc, 0, 2, 0, 0, 0, 0, kLeft, false, true, 0, 0, 0, 0, 0, 0},
        {"Up limits the character", three, 2, 9, 0, 0, 0, 0, kUp, false, false, 1, 4, 1, 4, 1, 4},
        {"Down from line 0", three, 0, 2, 0, 0, 0, 0, kDown, false, false, 1, 2, 1, 2, 1, 2},
        {"Down on the last line does nothing", three, 2, 3, 0, 0, 0, 1, kDown, false, false, 2, 3, 0, 0, 0, 1},
        {"Left at a line start", three, 1, 0, 0, 0, 0, 0, kLeft, false, false, 0, 11, 0, 11, 0, 11},
        {"Right at a line end", three, 1, 4, 0, 0, 0, 0, kRight, false, false, 2, 0, 2, 0, 2, 0},
        {"Right at the text end does nothing", three, 2, 11, 0, 0, 0, 1, kRight, false, false, 2, 11, 0, 0, 0, 1},
        {"Shift+Up grows the start", three, 2, 3, 2, 3, 2, 3, kUp, true, false, 1, 3, 1, 3, 2, 3},
        {"A caret past its line is limited first", abc, 5, 99, 0, 0, 0, 0, kLeft, false, false, 0, 6, 0, 6, 0, 6},
    };
    for (const TCaretCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditedText t(c.Lines);
        // The fields are set directly because SetTextElement fires OnPasteChanged on entry, which
        // would add one to the count checked below.
        t.View.FTextElement = &t.Element;
        t.View.FTextItem = &t.Text;
        t.View.FCaretLine = c.Line;
        t.View.FCaretChar = c.Char;
        t.View.FTextSelStartLine = c.SelStartLine;
        t.View.FTextSelStartChar = c.SelStartChar;
        t.View.FTextSelEndLine = c.SelEndLine;
        t.View.FTextSelEndChar = c.SelEndChar;
        // The typing run starts open, so the last check can tell a key that closes it from one
        // that leaves it alone.
        t.View.FTextUndoOpen = true;
        switch (c.Key) {
        case kHome: t.View.CaretHome(c.Shift); break;
        case kEnd: t.View.CaretEnd(c.Shift); break;
        case kLeft: t.View.CaretLeft(c.Shift, c.Ctrl); break;
        case kRight: t.View.CaretRight(c.Shift, c.Ctrl); break;
        case kUp: t.View.CaretUp(c.Shift); break;
        case kDown: t.View.CaretDown(c.Shift); break;
        }
        EXPECT_EQ(t.View.FCaretLine, c.WantLine);
        EXPECT_EQ(t.View.FCaretChar, c.WantChar);
        EXPECT_EQ(t.View.FTextSelStartLine, c.WantStartLine);
        EXPECT_EQ(t.View.FTextSelStartChar, c.WantStartChar);
        EXPECT_EQ(t.View.FTextSelEndLine, c.WantEndLine);
        EXPECT_EQ(t.View.FTextSelEndChar, c.WantEndChar);
        const bool selectionChanged = c.SelStartLine != c.WantStartLine || c.SelStartChar != c.WantStartChar ||
            c.SelEndLine != c.WantEndLine || c.SelEndChar != c.WantEndChar;
        // A key notifies at most once, even if both ends of the selection change. Home from 0:5
        // with 1 to 3 selected gives 0 to 0 and a count of 1; Home at 0 keeps 0 to 3 and gives 0.
        EXPECT_EQ(t.PasteChanged, selectionChanged ? 1 : 0);
        // A move ends the run of typing; a key that does nothing leaves it.
        const bool moved = c.Line != c.WantLine || (c.Char != c.WantChar && c.Line < static_cast<int>(c.Lines.size()));
        EXPECT_EQ(t.View.FTextUndoOpen, !moved);
    }
}

TEST(TextEntry, SelectedTextJoinsTheLinesWithCrLf)
{
    // The end character is exclusive: from 0:2 to 2:1 takes "cd" from the first line, all of the
    // second and only "i" from the third.
    struct TCase {
        std::vector<std::string> Lines;
        int StartLine, StartChar, EndLine, EndChar;
        std::string Want;
    } const cases[] = {
        {{"abcd", "efgh", "ijk"}, 0, 2, 2, 1, "cd\r\nefgh\r\ni"},
        {{"ab", "efgh", "ijk"}, 0, 1, 2, 1, "b\r\nefgh\r\ni"},
        {{"ab", "efgh", "ijk"}, 0, 2, 1, 2, "\r\nef"}, // from a line end: its break first
        {{"ab", "", "ijk"}, 0, 0, 2, 1, "ab\r\n\r\ni"},
        {{"h\xC3\xA9llo"}, 0, 1, 0, 3, "\xC3\xA9l"}, // characters, not bytes
        {{"abcd"}, 0, 2, 0, 2, ""},                  // no selection
        {{"abcd"}, 0, 3, 0, 1, ""},                  // start after end
    };
    for (const TCase& c : cases) {
        TEditedText t(c.Lines);
        t.View.FTextElement = &t.Element;
        t.View.FTextItem = &t.Text;
        // The end is passed as character first and line second, the reverse of the start. Swapping
        // them would still compile, since all four are integers.
        t.View.SetTextSelection(c.StartLine, c.StartChar, c.EndChar, c.EndLine);
        EXPECT_EQ(t.View.GetSelectedText(), c.Want) << c.StartLine << ":" << c.StartChar;
    }
}

TEST(TextEntry, EnteringMeasuresAndFiresOncePerChange)
{
    TEditedText t({"abc", "de"});
    t.Text.PutI16(TextBlock::X, 100);
    t.Text.PutI16(TextBlock::Y, 200);
    t.View.FCaretChar = 2;
    t.View.SetTextElement(&t.Element);
    EXPECT_EQ(t.View.FTextElement, &t.Element);
    EXPECT_EQ(t.PasteChanged, 1);
    // Entering the element that is already being edited must not notify again.
    t.View.SetTextElement(&t.Element);
    EXPECT_EQ(t.PasteChanged, 1);
    // At least 128 wide; the box and the hit box are the same, 24 around the text.
    const TRect& b = t.Element.Box;
    // The margin of 24 is taken off the text's position: 100 - 24 = 76 here, and 200 - 24 = 176
    // for the top.
    EXPECT_EQ(b.Left, 76);
    EXPECT_EQ(b.Top, 176);
    // The 48 is the margin on both sides, added to the least text width, so the box is at least
    // 176 wide.
    EXPECT_GE(b.Right - b.Left, 128 + 48);
    EXPECT_GT(b.Bottom - b.Top, 48);
    EXPECT_EQ(t.Element.Box2, b);
    // The box is the view's: entering changes no byte of the score.
    EXPECT_EQ(t.Text.GetI16(TextBlock::Width), 0);
    EXPECT_EQ(t.Text.GetI16(TextBlock::Height), 0);
    // Turned by 90 degrees: the box turns about its top-left corner.
    t.Text.PutU16(TextBlock::Angle, 90);
    // This has to be a copy, because the next call overwrites the element's box, and b only refers
    // to it.
    const TRect straight = t.Element.Box;
    // Width and height change places and the box rises from its old top edge. A straight box 176
    // wide with its corner at 76, 176 would then run from top 0 to bottom 176.
    t.View.MeasureTextElement(&t.Element, true, true);
    EXPECT_EQ(t.Element.Box,
              Rect(straight.Left, straight.Top - straight.Width(), straight.Left + straight.Height(), straight.Top));
    EXPECT_EQ(t.Text.GetI16(TextBlock::Width), 0);
    // Gives leaving something to clear. The count of 2 below is one notification for entering and
    // one for leaving, so measuring adds none.
    t.View.FTextSelEndChar = 1;
    t.View.SetTextElement(nullptr);
    EXPECT_EQ(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextSelEndChar, 0);
    EXPECT_EQ(t.PasteChanged, 2);
}

TEST(TextEntry, TypingRunsMakeOneUndoStepUntilTheCaretMoves)
{
    TUndoScore t;
    auto* text = t.Text();
    ASSERT_EQ(text->Kind(), 200);
    text->Lines() = {"ab"};
    TCvCalcItem e;
    e.Item = text;
    t.View.SetTextElement(&e);
    for (const char* c : {"x", "y", "z"}) {
        // The undo step is opened before the letter is added, so it can hold the text as it was.
        // The first call leaves the run open, and the next two join its step.
        t.View.BeginTextUndo(ukTextTyped, "Typing");
        text->Lines()[0] += c;
    }
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
    // The loop changes the line without moving the caret, so the caret is put at the end of
    // "abxyz" by hand. The step left to 4 is a real move and closes the run.
    t.View.FCaretChar = 5;
    t.View.CaretLeft(false, false);
    t.View.BeginTextUndo(ukTextTyped, "Typing");
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukTextTyped);
}

TEST(TextEntry, LeavingAnEmptyLyricDeletesItUndoably)
{
    // Only kinds 33 and 35 are deleted, and only with no lines or a single empty one. A space or a
    // second empty line counts as content, and kind 34 stays even when empty.
    struct TCase {
        uint8_t Kind;
        std::vector<std::string> Lines;
        bool Deleted;
    } const cases[] = {
        {33, {}, true},     {33, {""}, true},  {35, {""}, true},
        {33, {" "}, false}, {34, {""}, false}, {33, {"", ""}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " with " << c.Lines.size() << " lines");
        TUndoScore t;
        TCvMeasure* m = t.Part()->GetMeasure(1);
        auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(c.Kind, m));
        lyric->Lines() = c.Lines;
        t.Lay();
        const int items = m->ItemCount();
        TCvCalcItem e;
        e.Item = lyric;
        e.Layout = &t.Record(1);
        t.View.SetTextElement(&e);
        // Taken after entering and before leaving, so undoing the deletion must bring back exactly
        // this saved form.
        const auto before = t.Saved();
        t.View.SetTextElement(nullptr);
        EXPECT_EQ(m->ItemCount(), c.Deleted ? items - 1 : items);
        // For a lyric that stays, the count of 0 also shows that entering and leaving add no undo
        // step of their own.
        EXPECT_EQ(t.Score.GetUndoCount(), c.Deleted ? 1 : 0);
        if (!c.Deleted) continue;
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukDeleteSelection);
        t.Score.Undo(1);
        EXPECT_EQ(m->ItemCount(), items);
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        EXPECT_EQ(m->ItemCount(), items - 1);
    }
}

} // namespace

namespace {

TEST(TextEntry, TheCaretStandsWhereAClickPutsIt)
{
    for (uint8_t align : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "alignment " << int(align));
        TViewedLayout t;
        auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &t.Score));
        text->Lines() = {"one two", "three"};
        text->PutU8(TextBlock::Page, 1);
        text->PutI16(TextBlock::X, 800);
        text->PutI16(TextBlock::Y, 800);
        text->PutU8(TextBlock::FontSize, 12);
        // The alignment sits in the flags from bit 4 up, so 0, 1 and 2 become 0x00, 0x10 and 0x20.
        text->PutU8(TextBlock::Flags, static_cast<uint8_t>(align << 4));
        t.Lay();
        PCvCalcItem e = nullptr;
        for (const auto& p : t.Page(0).PageItems)
            if (p->Item == text) e = p.get();
        ASSERT_NE(e, nullptr);
        t.View.SetTextElement(e);
        const TRect area = t.View.GetPageArea();
        int lastX = -1;
        for (int line : {0, 1})
            for (int ch = 0; ch <= 5; ++ch) {
                t.View.FCaretLine = line;
                t.View.FCaretChar = ch;
                TCvWindow::TCursorShape s;
                ASSERT_TRUE(t.View.CaretShape(s));
                if (line == 0) {
                    EXPECT_GT(s.X, lastX);
                }
                lastX = s.X;
                EXPECT_GT(s.Y2, s.Y1);
                // A click just right of the caret's place, halfway down its line, puts it back there.
                t.View.FCaretLine = t.View.FCaretChar = 0;
                // The caret's shape is relative to the page area and the click to the window, so
                // the area's corner is added and the scroll positions are taken off.
                const TPoint click{area.Left + s.X + 2 - t.View.HorzScrollBar().Position(),
                                   area.Top + (s.Y1 + s.Y2) / 2 - t.View.VertScrollBar().Position()};
                t.View.SetCursorAtPointer(click);
                EXPECT_EQ(t.View.FCaretLine, line) << ch;
                EXPECT_EQ(t.View.FCaretChar, ch) << line;
                // A click also collapses the selection onto the caret, so both ends must follow
                // it.
                EXPECT_EQ(t.View.FTextSelStartChar, ch);
                EXPECT_EQ(t.View.FTextSelEndChar, ch);
            }
        t.View.SetTextElement(nullptr);
    }
}

} // namespace

namespace {

TEST(TextEntry, TheEditedElementIsFoundAgainAfterARecalculation)
{
    TViewedLayout t;
    auto newText = [&](const char* Line) {
        auto* text = static_cast<TCvText*>(CvEditor::CreateItem(200, &t.Score));
        text->Lines() = {Line};
        text->PutU8(TextBlock::Page, 1);
        return text;
    };
    TCvText* a = newText("a");
    TCvText* b = newText("b");
    TCvItem* line = CvEditor::CreateItem(202, &t.Score);
    line->PutU16(8, 1);
    t.Lay();
    PCvCalcItem e = t.Score.FindItemPlacement(a, -1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Item, a);
    EXPECT_EQ(t.Score.FindItemPlacement(a, 0), e);
    // An item that belongs to the score but has no placed element gives null, as does a null item.
    EXPECT_EQ(t.Score.FindItemPlacement(line, -1), nullptr);
    EXPECT_EQ(t.Score.FindItemPlacement(nullptr, -1), nullptr);
    t.View.SetTextElement(e);
    // After a to the end of the list: its old pooled element now shows b.
    a->MoveToOwner(nullptr);
    a->MoveToOwner(&t.Score);
    t.Lay();
    // Confirms that the stored pointer has really gone stale. Without this the checks below could
    // pass even if the window simply returned its old element.
    ASSERT_EQ(e->Item, b);
    // The lookup must follow the edited text and not the stored element. It also writes the
    // element it finds back to FTextElement; otherwise later uses of that field would work on b.
    PCvCalcItem now = t.View.CurrentTextElement();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Item, a);
    EXPECT_EQ(t.View.FTextElement, now);
}

} // namespace

} // namespace WindowTextTestCases
