// Editing in text entry: typing, Backspace, Delete, Enter and pasted text in
// texts and lyrics, lyric entry from note to note, and their undo steps.

#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/RhythmItems.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include "../edit/UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowTextEditTestCases {

namespace {

using UndoRows::Pick;
using UndoRows::TRandom;

// These codes can stand inside the test strings, so one string mixes typed text and editing keys.
// Keys sends them to calls of their own; other control characters, such as the \r in the
// ignored-characters case, still reach TextInputChar.
constexpr char16_t Backspace = u'\b', Delete = u'\x7f', Enter = u'\n';

// Runs the keys: Backspace, Delete and Enter by their codes, anything else typed.
void Keys(TCvWindow& View, const std::u16string& Keys, bool Ctrl = false)
{
    // Each UTF-16 unit is a call of its own, so a surrogate pair arrives as two TextInputChar
    // calls and the view has to join the halves. Ctrl goes along with typed characters and has no
    // effect on the three editing keys.
    for (char16_t k : Keys) {
        if (k == Backspace)
            View.TextBackspace();
        else if (k == Delete)
            View.TextDeleteChar();
        else if (k == Enter)
            View.TextNewLine();
        else
            View.TextInputChar(k, Ctrl);
    }
}

// Pastes as the view's paste does in text entry: the selection goes first.
void Paste(TCvWindow& View, const std::u16string& Text)
{
    // The result is dropped on purpose: with no selection nothing is deleted and the text goes in
    // at the caret.
    View.DeleteTextSelection();
    // InsertText takes its length in bytes, two for each UTF-16 unit: "x\ny" has 3 units and is
    // passed as 6.
    View.InsertText(Text.data(), static_cast<int32_t>(Text.size() * 2));
}

// Runs each case on a bare window and a bare item, without a score, and compares lines, caret,
// remaining selection and the modified flag.
TEST(TextEditing, KeysAndPastesChangeTheLinesAtTheCaret)
{
    // Equal start and end mean no selection. Kind 200 is edited as a text, the other kinds (33, 34
    // and 35) as a lyric. The kind matters for space and hyphen: 34 and 35 take them as typed
    // characters, while a syllable of kind 33 needs Ctrl for a space to stay in its line.
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        int Line, Char;                 // the caret
        int SelStartLine, SelStartChar; // the selection
        int SelEndLine, SelEndChar;
        uint8_t Kind;
        bool Reverse, Ctrl;
        std::u16string Keys, Pasted;
        std::vector<std::string> Want;
        int WantLine, WantChar;
    };
    const std::vector<std::string> empty{""}, abcd{"abcd"};
    // In the first case characters 1 to 4 of "abcdef" go, leaving "aef" with the caret at 1, and x
    // then makes "axef" with the caret at 2. Reverse mirrors the edits around the caret: typing
    // "ab" gives "ba" with the caret still at 0, and Enter at 1 in "abcd" sends "a" to the new
    // second line. A paste of two lines into "abcd" at 2 puts "x" after "ab" and "y" before "cd".
    const std::vector<TCase> cases = {
        {"typing over a selection", {"abcdef"}, 0, 4, 0, 1, 0, 4, 200, false, false, u"x", u"", {"axef"}, 0, 2},
        {"reversed typing stays at the caret", empty, 0, 0, 0, 0, 0, 0, 200, true, false, u"ab", u"", {"ba"}, 0, 0},
        {"a space in a text", abcd, 0, 2, 0, 0, 0, 0, 200, false, false, u" -", u"", {"ab -cd"}, 0, 4},
        {"a space in an inscription", abcd, 0, 4, 0, 0, 0, 0, 34, false, false, u" ", u"", {"abcd "}, 0, 5},
        {"a hyphen in an instrument name", abcd, 0, 0, 0, 0, 0, 0, 35, false, false, u"-", u"", {"-abcd"}, 0, 1},
        {"Ctrl+space in a syllable", abcd, 0, 1, 0, 0, 0, 0, 33, false, true, u" ", u"", {"a bcd"}, 0, 2},
        {"control characters are ignored", abcd, 0, 1, 0, 0, 0, 0, 200, false, false, u"\x1b\t\r", u"", abcd, 0, 1},
        {"a surrogate pair is one character",
         abcd,
         0,
         1,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"\xD834\xDD1E",
         u"",
         {"a\xF0\x9D\x84\x9E"
          "bcd"},
         0,
         2},
        {"a lone low surrogate is dropped", abcd, 0, 1, 0, 0, 0, 0, 200, false, false, u"\xDD1E", u"", abcd, 0, 1},
        {"Backspace inside a line", {"abc"}, 0, 2, 0, 0, 0, 0, 200, false, false, u"\b", u"", {"ac"}, 0, 1},
        {"reversed Backspace deletes after the caret",
         {"abc"},
         0,
         1,
         0,
         0,
         0,
         0,
         200,
         true,
         false,
         u"\b",
         u"",
         {"ac"},
         0,
         1},
        {"Backspace at line 2 joins it to line 1",
         {"a", "bc", "de"},
         2,
         0,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"\b",
         u"",
         {"a", "bcde"},
         1,
         2},
        {"reversed Backspace at a line end joins before",
         {"ab", "cd"},
         1,
         2,
         0,
         0,
         0,
         0,
         200,
         true,
         false,
         u"\b",
         u"",
         {"cdab"},
         0,
         2},
        {"Backspace deletes the selection only",
         {"abcd"},
         0,
         3,
         0,
         1,
         0,
         3,
         200,
         false,
         false,
         u"\b",
         u"",
         {"ad"},
         0,
         1},
        {"Delete inside a line", {"abc"}, 0, 1, 0, 0, 0, 0, 200, false, false, u"\x7f", u"", {"ac"}, 0, 1},
        {"Delete at a line end joins the next",
         {"ab", "cd"},
         0,
         2,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"\x7f",
         u"",
         {"abcd"},
         0,
         2},
        {"Delete at the text end changes nothing",
         {"ab", "cd"},
         1,
         2,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"\x7f",
         u"",
         {"ab", "cd"},
         1,
         2},
        {"Enter splits the line", abcd, 0, 2, 0, 0, 0, 0, 200, false, false, u"\n", u"", {"ab", "cd"}, 1, 0},
        {"reversed Enter keeps the rest on the caret line",
         abcd,
         0,
         1,
         0,
         0,
         0,
         0,
         200,
         true,
         false,
         u"\n",
         u"",
         {"bcd", "a"},
         1,
         0},
        {"Enter at the line end", abcd, 0, 4, 0, 0, 0, 0, 200, false, false, u"\n", u"", {"abcd", ""}, 1, 0},
        {"Enter over a selection", abcd, 0, 3, 0, 1, 0, 3, 200, false, false, u"\n", u"", {"a", "d"}, 1, 0},
        {"a selection over three lines",
         {"abcd", "efgh", "ijkl"},
         1,
         0,
         0,
         2,
         2,
         1,
         200,
         false,
         false,
         u"\x7f",
         u"",
         {"abjkl"},
         0,
         2},
        {"no deletion when the caret is outside the selection",
         {"abcd", "efgh"},
         1,
         2,
         0,
         1,
         0,
         3,
         200,
         false,
         false,
         u"\x7f",
         u"",
         {"abcd", "efh"},
         1,
         2},
        {"a one-line paste", abcd, 0, 2, 0, 0, 0, 0, 200, false, false, u"", u"xyz", {"abxyzcd"}, 0, 5},
        {"CR LF, CR and LF break lines; blank ones stay",
         empty,
         0,
         0,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"",
         u"a\r\n\r\nb\rc\nd",
         {"a", "", "b", "c", "d"},
         4,
         1},
        {"a leading break", empty, 0, 0, 0, 0, 0, 0, 200, false, false, u"", u"\r\nx", {"", "x"}, 1, 1},
        {"a paste splits the caret line",
         abcd,
         0,
         2,
         0,
         0,
         0,
         0,
         200,
         false,
         false,
         u"",
         u"x\ny",
         {"abx", "ycd"},
         1,
         1},
        {"a paste replaces the selection", abcd, 0, 1, 0, 1, 0, 3, 200, false, false, u"", u"\r\n", {"a", "d"}, 1, 0},
        {"typing into a syllable without lines", {}, 0, 0, 0, 0, 0, 0, 33, false, true, u"a", u"", {"a"}, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new window for each case keeps the caret, selection and modified flag of one case out
        // of the next.
        TCvWindow view;
        TCvText text(nullptr);
        TCvLyric lyric(nullptr);
        // The cast gives both branches the type TCvItem&, so item refers to the chosen object
        // itself and what is set through it shows up in text or lyric.
        TCvItem& item = c.Kind == 200 ? static_cast<TCvItem&>(text) : lyric;
        item.SetKind(c.Kind);
        (c.Kind == 200 ? text.Lines() : lyric.Lines()) = c.Lines;
        // Value 8 is the reverse flag in both classes, but it sits in a different byte of each
        // block.
        item.PutU8(c.Kind == 200 ? TextBlock::Flags : LyricBlock::Byte3, c.Reverse ? 8 : 0);
        TCvCalcItem element;
        element.Item = &item;
        // The text entry fields are set directly instead of through SetTextElement, so the case
        // starts from exactly the caret and block given here.
        view.FTextElement = &element;
        view.FTextItem = &item;
        view.FCaretLine = c.Line;
        view.FCaretChar = c.Char;
        // SetTextSelection takes the end character before the end line, the opposite order to the
        // fields of TCase.
        view.SetTextSelection(c.SelStartLine, c.SelStartChar, c.SelEndChar, c.SelEndLine);
        // A case fills either Keys or Pasted, so the order of these two calls decides nothing for
        // the present table. A case that filled both would type first.
        Keys(view, c.Keys, c.Ctrl);
        if (!c.Pasted.empty()) Paste(view, c.Pasted);
        // Lines are UTF-8 while the caret counts characters: the surrogate pair becomes four bytes
        // in the line but moves the caret from 1 to 2.
        EXPECT_EQ(c.Kind == 200 ? text.Lines() : lyric.Lines(), c.Want);
        EXPECT_EQ(view.FCaretLine, c.WantLine);
        EXPECT_EQ(view.FCaretChar, c.WantChar);
        // Delete inside a line leaves a selection the caret is outside of.
        EXPECT_EQ(view.HasTextSelection(),
                  c.Keys == u"\x7f" && c.SelStartChar != c.SelEndChar &&
                      (c.Line < c.SelStartLine || c.Line > c.SelEndLine));
        // A lone Delete sets the flag even at the text end, where no line changes. Ignored control
        // characters and a dropped low surrogate leave it unset.
        EXPECT_EQ(view.FTextModified, c.Want != c.Lines || c.Keys == u"\x7f");
    }
}

// With no text element set, each editing call has to return without touching an item, and
// DeleteTextSelection reports that it deleted nothing.
TEST(TextEditing, NothingOutsideTextEntry)
{
    TCvWindow view;
    view.TextInputChar(u'a', false);
    view.TextBackspace();
    view.TextDeleteChar();
    view.TextNewLine();
    const std::u16string pasted = u"x";
    view.InsertText(pasted.data(), 2);
    EXPECT_FALSE(view.DeleteTextSelection());
    EXPECT_FALSE(view.FTextModified);
}

// A text in text entry in the undo fixture; the caret at its end.
struct TTextEntry : TUndoScore {
    // The view is given the address of this element, so it has to stay in place while text entry
    // is on.
    TCvCalcItem Element;
    // Counts the OnChanged calls whose sender is the view; calls from other senders add 0.
    int Changed = 0;

    explicit TTextEntry(std::vector<std::string> Lines)
    {
        Text()->Lines() = std::move(Lines);
        Element.Item = Text();
        // Entering comes before the caret is set, so the position below is the one the test starts
        // from.
        View.SetTextElement(&Element);
        // Needs at least one line: an empty list would put the caret on line -1.
        View.FCaretLine = static_cast<int>(Text()->Lines().size()) - 1;
        // A column far past the line's end stands for the end, as the edits bring it back into the
        // line: typing "ab" into "one" from here gives "oneab".
        View.FCaretChar = 99;
        // Hooked up last, so that entering the text is not counted as a change.
        Score.OnChanged = [this](TObject* Sender) { Changed += Sender == &View; };
    }
};

// The first edit opens the step and gives it its kind; later edits join it as long as the caret is
// not moved by other means. Undo has to bring back the state before the whole run, and Redo the
// state after it.
TEST(TextEditing, ARunOfEditsIsOneUndoStepOfTheKindThatBeganIt)
{
    struct {
        const char* Name;
        std::u16string Keys, Pasted;
        std::vector<uint8_t> WantKinds; // newest first
    } const cases[] = {
        {"typing, Enter and Backspace", u"ab\ncd\b", u"", {ukTextTyped}},
        {"Backspace first", u"\bx", u"", {ukTextDeleted}},
        {"a paste first, then typing", u"", u"x\r\ny", {ukTextInserted}},
        {"typing, then a paste", u"ab", u"z", {ukTextTyped}},
        {"Delete at the end changes nothing and opens nothing", u"\x7f", u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextEntry t({"one", "two"});
        // Taken once text entry is on, so that what entering writes to the item belongs to the
        // state Undo must reach.
        const auto before = t.Saved();
        // With both strings filled, the keys run first and the paste joins their step; with no
        // keys, the paste opens the step itself.
        if (!c.Pasted.empty() && c.Keys.empty()) Paste(t.View, c.Pasted);
        Keys(t.View, c.Keys);
        if (!c.Pasted.empty() && !c.Keys.empty()) Paste(t.View, c.Pasted);
        ASSERT_EQ(t.Score.GetUndoCount(), static_cast<int>(c.WantKinds.size()));
        for (size_t k = 0; k < c.WantKinds.size(); ++k) EXPECT_EQ(t.Score.GetUndoStep(int(k))->Kind, c.WantKinds[k]);
        // Text entry is left before the second snapshot, so that anything leaving stores is part
        // of what Redo has to give back.
        t.View.SetTextElement(nullptr);
        if (c.WantKinds.empty()) continue;
        EXPECT_GT(t.Changed, 0);
        const auto after = t.Saved();
        t.Score.Undo(t.Score.GetUndoCount());
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(t.Score.GetRedoCount());
        EXPECT_EQ(t.Saved(), after);
    }
}

// An empty text inserted changes no line but opens its step and tells the score.
TEST(TextEditing, AnEmptyInsertOpensItsStep)
{
    TTextEntry t({"ab"});
    const char16_t none[1] = {0};
    // A length of 0 with a valid pointer, which keeps the empty insert apart from a call without
    // data.
    t.View.InsertText(none, 0);
    EXPECT_EQ(t.Text()->Lines(), std::vector<std::string>{"ab"});
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukTextInserted);
    EXPECT_GT(t.Changed, 0);
    t.View.SetTextElement(nullptr);
}

// CaretHome and CaretEnd each close the running step. "oneab" loses two characters at its start
// and becomes "eab", the paste makes it "x" and "yeab", and Backspace at the end leaves "yea".
TEST(TextEditing, AMovedCaretBeginsANewStep)
{
    TTextEntry t({"one"});
    const auto before = t.Saved();
    Keys(t.View, u"ab");
    t.View.CaretHome(false);
    Keys(t.View, u"\x7f\x7f");
    Paste(t.View, u"x\ny");
    t.View.CaretEnd(false);
    Keys(t.View, u"\b");
    ASSERT_EQ(t.Score.GetUndoCount(), 3);
    // Index 0 is the oldest step: the typing, then the two Deletes with the paste that joined
    // them, then the Backspace.
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukTextTyped);
    EXPECT_EQ(t.Score.GetUndoStep(1)->Kind, ukTextDeleted);
    EXPECT_EQ(t.Score.GetUndoStep(2)->Kind, ukTextDeleted);
    EXPECT_EQ(t.Text()->Lines(), (std::vector<std::string>{"x", "yea"}));
    t.View.SetTextElement(nullptr);
    t.Score.Undo(3);
    EXPECT_EQ(t.Saved(), before);
}

TEST(TextEditing, PastingFromTheClipboardReplacesTheSelection)
{
    TTextEntry t({"abcd"});
    const std::u16string text = u"x\ny";
    std::vector<uint8_t> bytes = Text::Utf8ToUtf16LeBytes(Text::Utf16ToUtf8(text));
    // A zero unit and then a z, still within the size given to the clipboard: the paste has to
    // stop at the zero, or the z would show up in the lines.
    bytes.insert(bytes.end(), {0, 0, 'z', 0});
    Clipboard()->SetBuffer(RegisterClipboardFormat(ClipboardUnicodeTextFormat), bytes.data(), bytes.size());
    t.View.FCaretChar = 3;
    // Selects "bc", so "ad" remains and the paste splits it into "ax" and "yd". Deletion and
    // insertion together make one undo step.
    t.View.SetTextSelection(0, 1, 3, 0);
    t.View.PasteFromClipboard(0);
    EXPECT_EQ(t.Text()->Lines(), (std::vector<std::string>{"ax", "yd"}));
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

// The syllables of voice 0 in a measure: "text@position/style".
std::string Syllables(TUndoScore& T, int M)
{
    std::string s;
    // Syllables come in the order of the measure's list, not by time, which lets a test see where
    // a new one was inserted.
    for (const TCvItem* item : T.Part()->GetMeasure(M)->Items())
        if (item->Kind() == 33 && item->GetU8(LyricBlock::VoiceKey) == 0) {
            const auto* lyric = static_cast<const TCvLyric*>(item);
            if (!s.empty()) s += ' ';
            // A lyric without lines shows as "-", while one with an empty line shows nothing
            // before the @.
            s += (lyric->Lines().empty() ? std::string("-") : lyric->Lines().front()) + '@' +
                std::to_string(item->GetU16(LyricBlock::Position)) + '/' +
                std::to_string(item->GetU8(LyricBlock::Byte3));
        }
    return s;
}

// Follows one run of lyric entry through three measures: a hyphen or space leaves the syllable,
// goes to the next note of the voice and makes a syllable there if it has none.
TEST(LyricEntry, SpaceAndHyphenMoveOnFromNoteToNote)
{
    TUndoScore t;
    t.Cursor(0, 0, 0, 0, 0, 0);
    // Differs from anything set on the syllables here, so the check of 12 further down shows that
    // new ones take the score's size.
    t.Score.TextFontSize = 12;
    const auto before = t.Saved();
    // Each measure: a note of voice 0 at 0 and a rest at 256; measure 3
    // holds the syllables "la" at 0 and "lo" at 256.
    TCvLyric* first = t.Score.AddLyric(33, nullptr, true, 0x80 | 0x10, 0, 40);
    ASSERT_NE(first, nullptr);
    Keys(t.View, u"Hal");
    // Selects "al", so the hyphen has to delete it and leave "H" before it moves on.
    t.View.SetTextSelection(0, 1, 3, 0);
    t.View.FCaretChar = 3;
    Keys(t.View, u"-"); // the selection goes, lyric entry passes the rest to the next note
    EXPECT_EQ(Syllables(t, 0), "H@0/144");
    // The style goes from 144 to 145: after a hyphen the next syllable takes the old style with
    // the lowest bit set. After the space below it is 0, as 145 has none of the bits that a space
    // hands on.
    EXPECT_EQ(Syllables(t, 1), "@0/145");
    Keys(t.View, u"le lu");
    EXPECT_EQ(Syllables(t, 1), "le@0/145");
    EXPECT_EQ(Syllables(t, 2), "lu@0/0");
    ASSERT_NE(t.View.FTextElement, nullptr);
    const auto* entered = static_cast<const TCvLyric*>(t.View.FTextElement->Item);
    EXPECT_EQ(entered->GetI16(LyricBlock::OffsetY), 40);
    EXPECT_EQ(entered->GetU8(LyricBlock::FontSize), 12);
    // AddLyric, "Hal" with the selection deleted, "-", "le", " ", "lu".
    EXPECT_EQ(t.Score.GetUndoCount(), 6);
    // Counted from the oldest step, those of kind 7 put in a syllable and alternate with the
    // typing into it, so moving on ends the typing step.
    for (int k : {0, 2, 4}) EXPECT_EQ(t.Score.GetUndoStep(k)->Kind, 7) << k;
    for (int k : {1, 3, 5}) EXPECT_EQ(t.Score.GetUndoStep(k)->Kind, ukTextTyped) << k;

    // Backspace at the start goes back over the rest to the previous syllable, at its end.
    t.View.FCaretChar = 0;
    Keys(t.View, u"\b");
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextElement->Item->GetU16(LyricBlock::Position), 0);
    EXPECT_EQ(static_cast<const TCvLyric*>(t.View.FTextElement->Item)->GetMeasure()->Index, 1);
    // The caret stands after the two characters of "le"; going back adds no undo step.
    EXPECT_EQ(t.View.FCaretChar, 2);
    EXPECT_EQ(t.Score.GetUndoCount(), 6);
    t.View.SetTextElement(nullptr);
    const auto after = t.Saved();
    t.Score.Undo(6);
    EXPECT_EQ(t.Saved(), before);
    t.Score.Redo(6);
    EXPECT_EQ(t.Saved(), after);
}

// The selection of the syllable left goes in a text step of its own before
// the step that inserts the next syllable: undone one by one, each step finds
// its syllable, also where the new one stands before the old in the list.
TEST(LyricEntry, TheSelectionGoesBeforeTheStepThatInsertsTheNextSyllable)
{
    TUndoScore t;
    // Measure 1: voice 0 has notes at 0 and 256; a note of voice 1 at 384,
    // then the syllables "mi" (second verse) and "la" at 0 last in the list.
    TCvMeasure* measure = t.Part()->GetMeasure(1);
    // Clears the rest at 256 to make room for a note there. The loop ends right after the delete,
    // since the list being walked has lost an item.
    for (TCvItem* item : measure->Items())
        if (CvRhythm::IsRest(item) && CvRhythm::Key(*item) == 0 && CvRhythm::Start(*item) == 256) {
            delete item;
            break;
        }
    t.Note(1, 256, 256, 30);
    t.Note(1, 384, 128, 30, 1);
    auto syllable = [&](const char* Text, int Verse) {
        // The flag is on just while the item is created; InsertItem then gives the lyric its place
        // at the end of the list.
        measure->NoRegister = true;
        auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(33, measure));
        measure->NoRegister = false;
        lyric->Lines() = {Text};
        lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(Verse));
        measure->InsertItem(measure->ItemCount(), lyric);
        return lyric;
    };
    syllable("mi", 1);
    TCvLyric* la = syllable("la", 0);
    t.Lay();
    t.Cursor(0, 0, 1, 0, 0, 0);
    t.View.SetTextElement(t.Score.FindItemPlacement(la, -1));
    ASSERT_NE(t.View.FTextElement, nullptr);
    const auto before = t.Saved();
    // Selects the "a" of "la". The space deletes it, inserts a syllable at 256 and moves there,
    // and x is typed into that one: three steps in all.
    t.View.SetTextSelection(0, 1, 2, 0);
    t.View.FCaretChar = 2;
    Keys(t.View, u" x");
    EXPECT_EQ(Syllables(t, 1), "x@256/0 mi@0/0 l@0/0");
    t.View.SetTextElement(nullptr);
    ASSERT_EQ(t.Score.GetUndoCount(), 3);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukTextDeleted);
    EXPECT_EQ(t.Score.GetUndoStep(1)->Kind, 7);
    EXPECT_EQ(t.Score.GetUndoStep(2)->Kind, ukTextTyped);
    const auto after = t.Saved();
    // Takes back the typing and the insertion but not the deletion, so the old syllable still
    // reads "l"; the next Undo restores "la".
    t.Score.Undo(2);
    EXPECT_EQ(Syllables(t, 1), "mi@0/0 l@0/0");
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
    t.Score.Redo(3);
    EXPECT_EQ(t.Saved(), after);
}

TEST(LyricEntry, AnExistingSyllableKeepsItsTextAndTakesTheStyle)
{
    for (char16_t c : {u'-', u' '}) {
        SCOPED_TRACE(static_cast<char>(c));
        TUndoScore t;
        TCvLyric* la = nullptr;
        for (TCvItem* item : t.Part()->GetMeasure(3)->Items())
            if (item->Kind() == 33 && !la) la = static_cast<TCvLyric*>(item);
        ASSERT_NE(la, nullptr);
        // All bits but the lowest are set, which shows what each key hands on: the hyphen adds the
        // lowest bit and gives 255, the space keeps bits 1 to 3 and gives 14.
        la->PutU8(LyricBlock::Byte3, 0xFE);
        // A size that "lo" has to take over from "la" when entry moves to it.
        la->PutU8(LyricBlock::FontSize, 9);
        t.Lay();
        t.Cursor(0, 0, 3, 0, 0, 0);
        t.View.SetTextElement(t.Score.FindItemPlacement(la, -1));
        ASSERT_NE(t.View.FTextElement, nullptr);
        // Entering stores the measured size in the block: the bytes from there on.
        const auto before = t.Saved();
        Keys(t.View, std::u16string(1, c));
        EXPECT_EQ(Syllables(t, 3), c == u'-' ? "la@0/254 lo@256/255" : "la@0/254 lo@256/14");
        ASSERT_NE(t.View.FTextElement, nullptr);
        EXPECT_EQ(t.View.FTextElement->Item->GetU8(LyricBlock::FontSize), 9);
        // Moving to a syllable that exists already is one step, which also has to take back the
        // style and size written to it.
        EXPECT_EQ(t.Score.GetUndoCount(), 1);
        t.View.SetTextElement(nullptr);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

// Backspace at the very start of a text deletes nothing but moves the cursor to the previous event
// of its voice, and text entry follows if a syllable stands there.
TEST(LyricEntry, BackspaceAtTheStartOfATextMovesTheCursorBack)
{
    TTextEntry t({"", "x"});
    t.Cursor(0, 0, 3, 0, 1, 256);
    t.View.FCaretLine = 0;
    t.View.FCaretChar = 0;
    Keys(t.View, u"\b");
    EXPECT_EQ(t.View.FCursorMeasure, 3);
    EXPECT_EQ(t.View.FCursorTime, 128);
    // No syllable at 128: text entry stays on the text.
    EXPECT_EQ(t.View.FTextElement, &t.Element);
    // The same key in voice 0: the event before 256 is at 0, where "la" stands, so entry moves to
    // its end without an undo step.
    t.View.FCursorVoice = 0;
    t.View.FCursorTime = 256;
    Keys(t.View, u"\b");
    EXPECT_EQ(t.View.FCursorTime, 0);
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(static_cast<const TCvLyric*>(t.View.FTextElement->Item)->Lines().front(), "la");
    EXPECT_EQ(t.View.FCaretChar, 2);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
    t.View.SetTextElement(nullptr);
}

// Each row has a name, the kind of step expected and an operation run on a score with random
// picks. An operation returns early where the score has nothing suitable for it.
const UndoRows::TUndoRows TextEditRows({
    {"Typing, Enter, Backspace, Delete and pasting in a text", ukTextTyped,
     [](TUndoScore& t, TRandom& r) {
         // Entering stores the measured size, a change without a step; the
         // element is set as it stands, on a text that entering leaves as it
         // is: one the layout measures (size 0), or whose size is the measured
         // one (not one whose box a handle edit sized).
         TCvCalcItem e;
         e.Item = t.Text();
         if (!e.Item) return;
         // MeasureTextElement writes into the block, so a copy is kept to compare with and is put
         // back whether or not the row goes on.
         const std::vector<uint8_t> block = e.Item->Block();
         const bool unsized = e.Item->GetU16(TextBlock::Width) == 0 || e.Item->GetU16(TextBlock::Height) == 0;
         t.View.MeasureTextElement(&e, false, true);
         const bool measured = unsized || e.Item->Block() == block;
         e.Item->Block() = block;
         if (!measured) return;
         t.View.FTextElement = &e;
         t.View.FTextItem = e.Item;
         // Line and column are picked without a look at the text, so the edits have to cope with a
         // caret outside it.
         t.View.FCaretLine = Pick(r, 0, 3);
         t.View.FCaretChar = Pick(r, 0, 9);
         // A typed character always comes first, which makes the step ukTextTyped whatever edits
         // the picks below add to it.
         t.View.TextInputChar(static_cast<char16_t>(u'a' + Pick(r, 0, 25)), false);
         // Up to four more edits that have to join the same step; each break leaves the switch and
         // not the loop.
         for (int k = Pick(r, 0, 4); k > 0; --k) switch (Pick(r, 0, 4)) {
             case 0: t.View.TextInputChar(static_cast<char16_t>(u'a' + Pick(r, 0, 25)), false); break;
             case 1: t.View.TextNewLine(); break;
             case 2: Paste(t.View, u"p\r\n\nq"); break;
             case 3: t.View.TextDeleteChar(); break;
             default:
                 // Backspace, but not at the text's start, where it leaves for a syllable.
                 if (t.View.FCaretLine > 0 || t.View.FCaretChar > 0) t.View.TextBackspace();
             }
         t.View.SetTextElement(nullptr);
     }},
    {"Lyric entry moving on to the next syllable", 7,
     [](TUndoScore& t, TRandom& r) {
         // The syllable "la" of voice 0, when a later note or rest of its
         // measure takes lyric entry on: leaving "la" stores its measured
         // size, which only the step's record of that measure takes back.
         TCvPart* part = t.Score.GetPiece(0)->GetPart(0);
         // The first matching syllable decides: the row either runs on it or returns, and does not
         // look for another.
         for (int m = 0; m < part->MeasureCount(); ++m) {
             TCvMeasure* measure = part->GetMeasure(m);
             for (TCvItem* item : measure->Items()) {
                 auto* lyric = dynamic_cast<TCvLyric*>(item);
                 if (!lyric || item->Kind() != 33 || lyric->Lines() != std::vector<std::string>{"la"} ||
                     item->GetU8(LyricBlock::VoiceKey) != 0)
                     continue;
                 const int time = item->GetU16(LyricBlock::Position);
                 // Looks for a note or rest of voice 0 after the syllable and before 512. Without
                 // one, lyric entry would have to leave the measure.
                 bool later = false;
                 for (TCvItem* event : measure->Items())
                     later = later ||
                         (CvRhythm::TakesTime(event) && CvRhythm::Key(*event) == 0 && CvRhythm::Start(*event) > time &&
                          CvRhythm::Start(*event) < 512);
                 if (!later) return;
                 t.Cursor(0, 0, m, 0, 0, time);
                 // Set directly and not through SetTextElement, so that entering does not write to
                 // the block before the step opens.
                 t.View.FTextElement = t.Score.FindItemPlacement(lyric, -1);
                 t.View.FTextItem = lyric;
                 if (!t.View.FTextElement) return;
                 t.View.TextInputChar(Pick(r, 0, 1) ? u'-' : u' ', false);
                 // An empty syllable made there would go with a step of its own as it is left.
                 auto* next = dynamic_cast<TCvLyric*>(t.View.FTextElement ? t.View.FTextElement->Item : nullptr);
                 // Typing into the empty syllable keeps it when it is left; one that already had
                 // text, such as "lo", is not touched.
                 if (next && next->Lines() == std::vector<std::string>{""}) t.View.TextInputChar(u'x', false);
                 t.View.SetTextElement(nullptr);
                 return;
             }
         }
     }},
});

} // namespace

} // namespace WindowTextEditTestCases
