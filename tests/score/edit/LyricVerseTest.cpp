// Editing a verse of lyrics as running text: typing and splitting, joining
// with Backspace and Delete, selections, the clipboard and the font
// commands, with their undo steps.

#include "platform/Text.h"
#include "score/input/InputFixture.h"
#include "score/model/UndoStep.h"
#include "VerseFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace LyricVerseTestCases {

namespace {

using TSlots = std::vector<std::pair<int, int>>;

// One voice in 4/4: quarters at 0, 128, 256 and 384 of measure 0, halves at
// 0 and 256 of measure 1, a whole note in measure 2. A lyric slot past the
// last note is time 0 of a measure 3 made for it.
const TSlots Slots = {{0, 0}, {0, 128}, {0, 256}, {0, 384}, {1, 0}, {1, 256}, {2, 0}, {3, 0}};

// Each fixture carries its own in-memory clipboard and puts it in place for its lifetime, so a
// test neither reads nor changes the clipboard of the machine. Two fixtures in one test have to
// end in the reverse order of their making, as locals do: the inner one puts back the outer one's
// Memory, then the outer one puts back the original.
struct TVerseScore : TViewedLayout {
    TTestVerse Verse;
    TMemoryClipboardBackend Memory;
    // Declared after Memory because members are built in this order: the constructor hands out
    // &Memory while initialising Previous, and by then Memory has to exist.
    TClipboardBackend* Previous;

    TVerseScore() : Previous(SetClipboardBackend(&Memory))
    {
        // The longest typing case makes 20 steps and then takes all of them back, so the limit
        // must not fall below that.
        Score.MaxUndo = 100;
        // The time signature is packed with its numerator in the high byte, so 4/4 is 4 * 256 + 4
        // = 1028.
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        // Four notes of length 128 fill the 512 units of a 4/4 measure. These positions have to
        // match the first four entries of Slots, which the expectations are read from.
        for (int t : {0, 128, 256, 384}) Note(0, t, 128, 28);
        Note(1, 0, 256, 30);
        Note(1, 256, 256, 31);
        Note(2, 0, 512, 32);
        Lay();
        Verse.Fill(Score, 0);
    }
    ~TVerseScore() { SetClipboardBackend(Previous); }

    // Syllables on the slots from First on, written as running text
    // ("ab cd-ef": the third joined to the second).
    void Lyrics(const std::string& Running, int First = 0)
    {
        // Working in UTF-32 makes one element one character, so the search and the cut cannot land
        // inside a multi-byte sequence.
        const std::u32string text = Text::Utf8ToUtf32(Running);
        size_t start = 0;
        bool joined = false;
        // The comparison is <= so that a text ending in a separator still gets its last, empty
        // syllable: after "ab " start is 3, equal to the size, and one more pass runs. For the
        // same reason an empty text gives one empty syllable. First plus the number of syllables
        // must stay within the eight entries of Slots.
        for (int slot = First; start <= text.size(); ++slot) {
            size_t end = text.find_first_of(U" -", start);
            if (end == std::u32string::npos) end = text.size();
            // Items put in through Add leave no undo step, which is why the tests can expect a
            // count of 1 after a single edit.
            auto* lyric = static_cast<TCvLyric*>(Add(Slots[slot].first, ikLyric, Slots[slot].second, 0));
            lyric->Lines() = {Text::Utf32ToUtf8(text.substr(start, end - start))};
            // The hyphen is stored on the syllable after it: 1 in Byte3 joins a syllable to the
            // one before. For "ab cd-ef" the three bytes are 0, 0 and 1.
            lyric->PutU8(LyricBlock::Byte3, joined ? 1 : 0);
            if (end == text.size()) break;
            // Remembered for the next pass, since the separator found here decides the flag of the
            // following syllable.
            joined = text[end] == U'-';
            start = end + 1;
        }
        // The verse was filled before these items existed, so it is filled again; otherwise the
        // edits would start from the old, empty list.
        Lay();
        Verse.Fill(Score, 0);
    }
    void Type(const std::string& Utf8)
    {
        // Decoded first, so that TypeChar gets whole characters and one call stands for one
        // keystroke.
        for (char32_t c : Text::Utf8ToUtf32(Utf8)) Verse.TypeChar(c);
    }
    std::vector<uint8_t> Saved()
    {
        // The tests compare these bytes before an edit and after its undo, which also catches
        // leftovers the shown text would not reveal, such as an added measure.
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
    // The verse as a fresh refresh finds it equals the one the edits kept.
    void ExpectRefreshAgrees()
    {
        TTestVerse fresh;
        fresh.Fill(Score, 0);
        EXPECT_EQ(fresh.Shown(), Verse.Shown());
        EXPECT_EQ(fresh.Slots(), Verse.Slots());
    }
};

// N may be at most 8, the size of Slots. The expected places are thus the first N notes without a
// gap.
TSlots First(size_t N) { return TSlots(Slots.begin(), Slots.begin() + static_cast<long>(N)); }

TEST(LyricVerse, TypingGivesSyllablesOnConsecutiveNotesOneStepPerCharacter)
{
    struct {
        const char* Typed;
        const char* Shown;
        size_t Syllables;
        // A place is a syllable index and an offset in characters, not bytes: {2, 2} in the fourth
        // case stands after the emoji and one more letter.
        TCvVersePlace Caret;
    } const cases[] = {
        {"ab cd", "ab cd", 2, {1, 2}},
        {"ab-cd", "ab-cd", 2, {1, 2}},
        {"ab cd ef gh ij kl mn", "ab cd ef gh ij kl mn", 7, {6, 2}},
        // Characters outside any code page stay as typed.
        {"ñé 日本 😀ж", "ñé 日本 😀ж", 3, {2, 2}},
        // Control codes are not typed.
        {"a\x08\x1b\tb", "ab", 1, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        TVerseScore t;
        const auto before = t.Saved();
        t.Type(c.Typed);
        EXPECT_EQ(t.Verse.Shown(), c.Shown);
        EXPECT_EQ(t.Verse.Slots(), First(c.Syllables));
        EXPECT_EQ(t.Verse.Caret(), c.Caret);
        EXPECT_EQ(t.Verse.Anchor(), c.Caret);
        t.ExpectRefreshAgrees();
        // Counted from the shown text, not the typed one, because control codes make no step: the
        // last case types five characters and expects two steps. A separator does count, so "ab
        // cd" makes five.
        const int typed = static_cast<int>(Text::Utf8ToUtf32(c.Shown).size());
        ASSERT_EQ(t.Score.GetUndoCount(), typed);
        t.Score.Undo(typed);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(LyricVerse, TheFirstCharacterMakesASyllableAtTheCursorWithTheTextSettings)
{
    TVerseScore t;
    // The verse has no syllable yet, so the cursor decides where the first one goes: measure 1,
    // time 256, the second half note.
    t.View.FCursorMeasure = 1;
    t.View.FCursorTime = 256;
    t.Verse.OnGetTextSettings = [] { return TCvTextSettings{"Liberation Serif", 12, 2, 0x0000FF}; };
    t.Verse.OnGetLevel = [] { return 280; };
    t.Verse.Fill(t.Score, 1);
    t.Type("x");
    ASSERT_EQ(t.Verse.SyllableCount(), 1);
    const TCvLyric& lyric = *t.Verse.Syllable(0);
    EXPECT_EQ(t.Verse.Slots(), (TSlots{{1, 256}}));
    EXPECT_EQ(lyric.Lines(), std::vector<std::string>{"x"});
    EXPECT_EQ(lyric.GetU8(LyricBlock::Line), 1);
    EXPECT_EQ(lyric.GetU8(LyricBlock::VoiceKey), 0);
    EXPECT_EQ(lyric.Text(), "Liberation Serif");
    EXPECT_EQ(lyric.GetU8(LyricBlock::FontSize), 12);
    EXPECT_EQ(lyric.GetU8(LyricBlock::FontStyle), 2);
    EXPECT_EQ(lyric.GetU32(LyricBlock::Color), 0x0000FFu);
    // The vertical offset comes from OnGetLevel, not from the text settings.
    EXPECT_EQ(lyric.GetI16(LyricBlock::OffsetY), 280);
    EXPECT_EQ(t.Verse.Caret(), (TCvVersePlace{0, 1}));
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, TCvLyricVerse::ukLyricTyped);
}

TEST(LyricVerse, SplittingAndJoiningMoveTheTextsAlongTheNotes)
{
    // B and D are capitals so that they cannot be mistaken for typed text; a case that has to type
    // one of these two letters would need another marker.
    struct {
        const char* Name;
        const char* Verse;
        TCvVersePlace Caret;
        char32_t Key; // a typed character, or B (Backspace) or D (Delete)
        const char* Shown;
        size_t Syllables;
        TCvVersePlace After;
    } const cases[] = {
        {"a space inside a syllable", "abc de fg", {0, 1}, U' ', "a bc de fg", 4, {1, 0}},
        {"a hyphen inside a syllable", "abc de", {0, 2}, U'-', "ab-c de", 3, {1, 0}},
        {"a space at the end of a syllable", "ab cd", {0, 2}, U' ', "ab  cd", 3, {1, 0}},
        {"a space at the end of the voice makes a measure",
         "a b c d e f gh",
         {6, 1},
         U' ',
         "a b c d e f g h",
         8,
         {7, 0}},
        {"Backspace at a syllable's start joins it", "ab cd ef", {1, 0}, U'B', "abcd ef", 2, {0, 2}},
        {"Backspace joins a hyphenated syllable", "ab-cd ef", {1, 0}, U'B', "abcd ef", 2, {0, 2}},
        {"Delete at a syllable's end joins the next", "ab cd-ef", {0, 2}, U'D', "abcd-ef", 2, {0, 2}},
        {"Backspace inside a syllable", "abc de", {0, 2}, U'B', "ac de", 2, {0, 1}},
        {"Delete inside a syllable", "abc de", {1, 0}, U'D', "abc e", 2, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVerseScore t;
        t.Lyrics(c.Verse);
        const auto before = t.Saved();
        t.Verse.Place(c.Caret);
        if (c.Key == U'B' || c.Key == U'D')
            t.Verse.DeleteChar(c.Key == U'B');
        else
            t.Verse.TypeChar(c.Key);
        EXPECT_EQ(t.Verse.Shown(), c.Shown);
        EXPECT_EQ(t.Verse.Slots(), First(c.Syllables));
        EXPECT_EQ(t.Verse.Caret(), c.After);
        t.ExpectRefreshAgrees();
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        // Edits inside one syllable are expected to record the same kind as splits and joins;
        // ukLyricTyped belongs to typed letters.
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, TCvLyricVerse::ukLyricMoved);
        // Undo takes away the items the step made, the measure too.
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        // Read by a new verse because t.Verse was not filled again after Undo and Redo, and its
        // syllables may no longer match the score.
        TTestVerse redone;
        redone.Fill(t.Score, 0);
        EXPECT_EQ(redone.Shown(), c.Shown);
    }
}

TEST(LyricVerse, BackspaceAtTheVerseStartMovesTheVerseOneNoteEarlier)
{
    TVerseScore t;
    // Starting at slot 2 puts the syllables at 256 and 384 of measure 0 and at 0 of measure 1.
    // Backspace then shifts all three back by one slot, with the hyphen and the caret's place in
    // the text unchanged.
    t.Lyrics("ab-cd ef", 2);
    t.Verse.Place({0, 0});
    t.Verse.DeleteChar(true);
    EXPECT_EQ(t.Verse.Shown(), "ab-cd ef");
    EXPECT_EQ(t.Verse.Slots(), (TSlots{{0, 128}, {0, 256}, {0, 384}}));
    EXPECT_EQ(t.Verse.Caret(), (TCvVersePlace{0, 0}));
    t.ExpectRefreshAgrees();
    EXPECT_EQ(t.Score.GetUndoCount(), 1);

    // On the voice's first note it does nothing.
    TVerseScore first;
    first.Lyrics("ab cd");
    const auto before = first.Saved();
    first.Verse.Place({0, 0});
    first.Verse.DeleteChar(true);
    EXPECT_EQ(first.Saved(), before);
    EXPECT_EQ(first.Score.GetUndoCount(), 0);
    // Nor does Delete at the end of the last syllable.
    first.Verse.Place({1, 2});
    first.Verse.DeleteChar(false);
    EXPECT_EQ(first.Score.GetUndoCount(), 0);
}

TEST(LyricVerse, DeleteCutAndPasteOverASelectionLeaveTheCaretAtItsStart)
{
    for (const char* command : {"Delete", "Backspace", "Cut", "Paste", "Type"}) {
        SCOPED_TRACE(command);
        TVerseScore t;
        t.Lyrics("abcdef gh");
        PutClipboardText("XY");
        // The caret comes first and the anchor second, so this selects "bcd" backwards from its
        // end. The caret has to move from 4 to 1 when the selection goes.
        t.Verse.Place({0, 4}, {0, 1});
        const std::string c = command;
        if (c == "Delete" || c == "Backspace") t.Verse.DeleteChar(c == "Backspace");
        if (c == "Cut") t.Verse.CutToClipboard();
        if (c == "Paste") t.Verse.PasteFromClipboard();
        if (c == "Type") t.Verse.TypeChar(U'Z');
        // Pasting gives "aXYef gh" with the caret at 3, typing gives "aZef gh" with it at 2.
        // Taking size() as a number of characters holds because the inserted texts are ASCII.
        const std::string inserted = c == "Paste" ? "XY" : c == "Type" ? "Z" : "";
        EXPECT_EQ(t.Verse.Shown(), "a" + inserted + "ef gh");
        EXPECT_EQ(t.Verse.Caret(), (TCvVersePlace{0, 1 + static_cast<int>(inserted.size())}));
        EXPECT_EQ(t.Verse.Anchor(), t.Verse.Caret());
        if (c == "Cut") EXPECT_EQ(ClipboardText(), "bcd");
        // Each command is one step, typing over a selection too.
        EXPECT_EQ(t.Score.GetUndoCount(), 1);
    }
}

TEST(LyricVerse, DeletingASelectionAcrossSyllablesMovesTheRestBack)
{
    TVerseScore t;
    t.Lyrics("ab cd ef-gh ij");
    const auto before = t.Saved();
    // The selection runs from after "c" to after "g". What is left of its two end syllables
    // becomes "ch", the whole of "ef" goes, and "ij" moves from the fifth note to the third.
    t.Verse.Place({1, 1}, {3, 1});
    t.Verse.DeleteChar(false);
    EXPECT_EQ(t.Verse.Shown(), "ab ch ij");
    EXPECT_EQ(t.Verse.Slots(), First(3));
    EXPECT_EQ(t.Verse.Caret(), (TCvVersePlace{1, 1}));
    t.ExpectRefreshAgrees();
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

TEST(LyricVerse, PastedWordsGoOntoConsecutiveNotes)
{
    struct {
        const char* Name;
        const char* Verse; // nullptr: none
        TCvVersePlace Caret;
        const char* Text;
        const char* Shown;
        size_t Syllables;
        TCvVersePlace After;
    } const cases[] = {
        {"four words into an empty syllable", "", {0, 0}, "one two-three four", "one two-three four", 4, {3, 4}},
        {"into the middle of a syllable", "abcd ef", {0, 2}, "x y-z", "abx y-zcd ef", 4, {2, 1}},
        {"one word", "abcd ef", {0, 2}, "xyz", "abxyzcd ef", 2, {0, 5}},
        {"leading spaces are skipped, the first empty word ends the list", "ab", {0, 2}, "  c  d", "abc", 1, {0, 3}},
        {"every character kept", "", {0, 0}, "ça δέ-日本 😀", "ça δέ-日本 😀", 4, {3, 1}},
        {"an empty text on an empty verse makes one empty syllable", nullptr, {0, 0}, "   ", "", 1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TVerseScore t;
        // With nullptr the verse has no syllables at all, while an empty string makes one empty
        // syllable; the two are different starting points.
        if (c.Verse) t.Lyrics(c.Verse);
        const auto before = t.Saved();
        t.Verse.Place(c.Caret);
        PutClipboardText(c.Text);
        ASSERT_TRUE(t.Verse.CanPaste());
        t.Verse.PasteFromClipboard();
        EXPECT_EQ(t.Verse.Shown(), c.Shown);
        EXPECT_EQ(t.Verse.Slots(), First(c.Syllables));
        EXPECT_EQ(t.Verse.Caret(), c.After);
        t.ExpectRefreshAgrees();
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
    // Without text on the clipboard an empty verse stays empty.
    TVerseScore t;
    // Data of a format other than text, so the clipboard is not empty and CanPaste has to look at
    // the format.
    Clipboard()->SetBuffer(RegisterClipboardFormat("Other"), "x", 1);
    EXPECT_FALSE(t.Verse.CanPaste());
    t.Verse.PasteFromClipboard();
    EXPECT_EQ(t.Verse.SyllableCount(), 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

TEST(LyricVerse, CopiedTextJoinsTheSyllablesWithTheirSeparators)
{
    struct {
        const char* Verse;
        TCvVersePlace Anchor, Caret;
        const char* Text;
    } const cases[] = {
        {"abc de-fg hi", {0, 1}, {3, 1}, "bc de-fg h"},
        {"abc de-fg hi", {3, 1}, {0, 1}, "bc de-fg h"},
        {"ab-cd", {0, 1}, {1, 1}, "b- c"},
        {"abcdef", {0, 1}, {0, 4}, "bcd"},
        {"ñandú ß", {0, 2}, {1, 1}, "ndú ß"},
        {"ab", {0, 1}, {0, 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TVerseScore t;
        t.Lyrics(c.Verse);
        // A known text put there first shows whether the copy wrote anything.
        PutClipboardText("before");
        t.Verse.Place(c.Caret, c.Anchor);
        t.Verse.CopyToClipboard();
        EXPECT_EQ(t.Verse.SelectedText(), c.Text);
        // An empty selection leaves the clipboard alone.
        EXPECT_EQ(ClipboardText(), *c.Text ? c.Text : "before");
        EXPECT_EQ(t.Score.GetUndoCount(), 0);
    }
}

TEST(LyricVerse, FontCommandsChangeTheSyllablesFromAnchorToCaret)
{
    TVerseScore t;
    t.Lyrics("ab cd ef gh");
    // Measured again by the layout: set a mark it cannot give.
    for (int i = 0; i < 4; ++i) t.Verse.Syllable(i)->PutU16(LyricBlock::MeasuredWidth, 9999);
    // The selection covers "cd" and just the first letter of "ef", yet both syllables change as a
    // whole, because the font is stored per syllable.
    t.Verse.Place({1, 0}, {2, 1}); // right to left
    // Taken after the widths were set to 9999, so the undo has to bring those marks back as well.
    const auto before = t.Saved();
    t.Verse.SetFontSize(14);
    for (int i = 0; i < 4; ++i) {
        const bool inside = i == 1 || i == 2;
        EXPECT_EQ(t.Verse.Syllable(i)->GetU8(LyricBlock::FontSize), inside ? 14 : 0) << i;
        EXPECT_EQ(t.Verse.Syllable(i)->GetU16(LyricBlock::MeasuredWidth) != 9999, inside) << i;
    }
    t.Verse.SetFontName("Liberation Sans");
    t.Verse.SetFontStyle(1);
    t.Verse.SetFontColor(0x00FF00);
    std::string name;
    int size = 0;
    uint8_t style = 0;
    uint32_t color = 0;
    // The getters read the syllable of the caret, index 1, which is inside the changed range.
    ASSERT_TRUE(t.Verse.GetCaretFontName(name));
    ASSERT_TRUE(t.Verse.GetCaretFontSize(size));
    ASSERT_TRUE(t.Verse.GetCaretStyle(style));
    ASSERT_TRUE(t.Verse.GetCaretColor(color));
    EXPECT_EQ(name, "Liberation Sans");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(t.Verse.Syllable(3)->Text(), "");
    ASSERT_EQ(t.Score.GetUndoCount(), 4);
    t.Score.Undo(4);
    EXPECT_EQ(t.Saved(), before);

    // With the caret in the first syllable, its font; none without syllables.
    t.Verse.Fill(t.Score, 0);
    t.Verse.Place({0, 0});
    ASSERT_TRUE(t.Verse.GetCaretFontSize(size));
    // The stored size is 0 here, as the untouched syllables above show, and the getter reports 8
    // in its place.
    EXPECT_EQ(size, 8);
    TVerseScore empty;
    EXPECT_FALSE(empty.Verse.GetCaretFontName(name));
    empty.Verse.SetFontSize(20);
    EXPECT_EQ(empty.Score.GetUndoCount(), 0);
}

} // namespace

} // namespace LyricVerseTestCases
