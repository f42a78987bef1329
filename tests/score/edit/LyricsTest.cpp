// Lyrics, inscriptions and instrument names made at the cursor, the lyric of
// the next or previous note, and the mark at the cursor.

#include "score/model/items/Lyric.h"
#include "score/model/Measure.h"
#include "score/model/UndoStep.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LyricsTestCases {

namespace {

using UndoRows::Pick;
using UndoRows::TRandom;

// Writes the fields directly instead of calling AddLyric, so the line is the one the case names
// and not a computed one, and no undo step is recorded.
TCvLyric* Lyric(TUndoScore& T, int M, uint8_t Kind, int Time, int Key, int Line)
{
    auto* lyric = static_cast<TCvLyric*>(T.Add(M, Kind, Time, Key));
    lyric->PutU16(LyricBlock::Position, static_cast<uint16_t>(Time));
    lyric->PutU8(LyricBlock::VoiceKey, static_cast<uint8_t>(Key));
    lyric->PutU8(LyricBlock::Line, static_cast<uint8_t>(Line));
    lyric->Lines() = {"x"};
    return lyric;
}

TEST(Lyrics, ANewLyricTakesTheLineAboveTheLyricsOfItsPlace)
{
    struct TExisting {
        uint8_t Kind;
        int Time, Key, Line;
    };
    struct {
        const char* Name;
        std::vector<TExisting> Existing;
        uint8_t Kind;
        int WantLine;
    } const cases[] = {
        {"nothing there", {}, 33, 0},
        {"lines 0 and 2", {{33, 128, 16, 0}, {33, 128, 16, 2}}, 33, 3},
        {"an inscription counts lyrics too", {{33, 128, 16, 0}, {33, 128, 16, 2}}, 34, 3},
        {"inscriptions are not counted", {{34, 128, 16, 5}}, 33, 0},
        {"voice 1 of the staff is not counted", {{33, 128, 17, 4}}, 33, 0},
        {"another staff is not counted", {{33, 128, 0, 4}}, 33, 0},
        {"another time is not counted", {{33, 0, 16, 4}}, 33, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        for (const TExisting& e : c.Existing) Lyric(t, 2, e.Kind, e.Time, e.Key, e.Line);
        t.Lay();
        // Measure 2, staff 1, time 128. A voice key is staff * 16 + voice, so the expected key 16
        // is voice 0 of that staff, and the existing items with key 17 or 0 lie outside the count.
        t.Cursor(0, 0, 2, 1, 1, 128);
        t.Score.TextFontName = "Liberation Serif";
        t.Score.TextFontSize = 14;
        t.Score.TextFontStyle = 2;
        t.Score.TextColor = 0x0000FF;
        // The callbacks are set after the layout, so that the setup does not add to the counts.
        int recalculated = 0, changed = 0;
        t.Score.OnRecalculate = [&](TObject*) { ++recalculated; };
        t.Score.OnChanged = [&](TObject*) { ++changed; };
        const auto before = t.Saved();
        const std::vector<std::string> lines{"la", "lo"};
        // The arguments after the lines are the switch for text entry, then Byte3, OffsetX and
        // OffsetY. The font, its size, style and colour are not passed: they come from the score's
        // text settings set above.
        TCvLyric* lyric = t.Score.AddLyric(c.Kind, &lines, false, 0x80, -16, 40);
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->GetMeasure(), t.Part()->GetMeasure(2));
        EXPECT_EQ(lyric->Kind(), c.Kind);
        EXPECT_EQ(lyric->GetU8(LyricBlock::Line), c.WantLine);
        EXPECT_EQ(lyric->GetU16(LyricBlock::Position), 128);
        EXPECT_EQ(lyric->GetU8(LyricBlock::VoiceKey), 16);
        EXPECT_EQ(lyric->GetU8(LyricBlock::Byte3), 0x80);
        EXPECT_EQ(lyric->GetI16(LyricBlock::OffsetX), -16);
        EXPECT_EQ(lyric->GetI16(LyricBlock::OffsetY), 40);
        EXPECT_EQ(lyric->GetU8(LyricBlock::FontSize), 14);
        EXPECT_EQ(lyric->GetU8(LyricBlock::FontStyle), 2);
        EXPECT_EQ(lyric->GetU32(LyricBlock::Color), 0x0000FFu);
        EXPECT_EQ(lyric->Text(), "Liberation Serif");
        EXPECT_EQ(lyric->Lines(), lines);
        EXPECT_EQ(recalculated, 1);
        EXPECT_EQ(changed, 1);
        // Text entry was not asked for, so the view must not have an open text element.
        EXPECT_EQ(t.View.FTextElement, nullptr);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 7);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(Lyrics, AddingEntersTextEntryAndAppendsTheCursorMeasure)
{
    TUndoScore t;
    // The score has measures 0 to 3, so a cursor in measure 5 needs two more, and the count below
    // becomes 6.
    t.Cursor(0, 0, 5, 0, 0, 0);
    const auto before = t.Saved();
    // Without lines the lyric starts with an empty list, not with one empty line, and the third
    // argument opens it for text entry.
    TCvLyric* lyric = t.Score.AddLyric(33, nullptr, true, 0x80, 0, 0);
    ASSERT_NE(lyric, nullptr);
    EXPECT_EQ(t.Part()->MeasureCount(), 6);
    EXPECT_EQ(lyric->GetMeasure(), t.Part()->GetMeasure(5));
    EXPECT_TRUE(lyric->Lines().empty());
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextElement->Item, lyric);
    // Leaving the empty syllable deletes it; both steps undo.
    t.View.SetTextElement(nullptr);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    t.Score.Undo(2);
    EXPECT_EQ(t.Saved(), before);
}

TEST(Lyrics, NothingIsMadeWithoutAView)
{
    TUndoScore t;
    // With the view detached there is no cursor to take a place from. The calls have to return
    // nullptr before they record a step or notify a listener, and so before LyricAtNextNote could
    // use the null step it is given.
    t.View.SetScore(nullptr);
    int changed = 0;
    t.Score.OnChanged = [&](TObject*) { ++changed; };
    const std::vector<std::string> lines{"a"};
    EXPECT_EQ(t.Score.AddLyric(33, &lines, true, 0, 0, 0), nullptr);
    EXPECT_EQ(t.Score.AddVoiceText(&lines, "Arial", 0, 0, 10, 0, 0), nullptr);
    EXPECT_EQ(t.Score.LyricAtNextNote(0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(t.Score.FindMarkAtCursor(116), nullptr);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

TEST(Lyrics, InstrumentNamesGoIntoTheFirstMeasureAtTheCursorTime)
{
    TUndoScore t;
    // The cursor is in measure 3 on staff 1. The names keep just its time, 256: they go into
    // measure 0 with voice key 0.
    t.Cursor(0, 0, 3, 1, 1, 256);
    const auto before = t.Saved();
    int recalculated = 0;
    t.Score.OnRecalculate = [&](TObject*) { ++recalculated; };
    const std::vector<std::string> full{"Violin"}, brief{"Vl."};
    // The argument after the offset ends up in Byte3 and tells the two names apart: 0 for the full
    // one, 1 for the short one.
    TCvLyric* name = t.Score.AddVoiceText(&full, "Liberation Sans", -24, 0, 12, 1, 0x00FF00);
    TCvLyric* shortName = t.Score.AddVoiceText(&brief, "Liberation Sans", -24, 1, 10, 0, 0x00FF00);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(shortName, nullptr);
    for (TCvLyric* n : {name, shortName}) {
        EXPECT_EQ(n->GetMeasure(), t.Part()->GetMeasure(0));
        EXPECT_EQ(n->Kind(), 35);
        EXPECT_EQ(n->GetU16(LyricBlock::Position), 256);
        EXPECT_EQ(n->GetU8(LyricBlock::VoiceKey), 0);
        EXPECT_EQ(n->GetI16(LyricBlock::OffsetY), -24);
        EXPECT_EQ(n->GetU8(LyricBlock::Line), 0);
        EXPECT_EQ(n->Text(), "Liberation Sans");
    }
    EXPECT_EQ(name->GetU8(LyricBlock::Byte3), 0);
    EXPECT_EQ(shortName->GetU8(LyricBlock::Byte3), 1);
    EXPECT_EQ(name->GetU8(LyricBlock::FontSize), 12);
    EXPECT_EQ(shortName->Lines(), brief);
    // One recalculation and one undo step for each call; the two names are not gathered into one
    // step.
    EXPECT_EQ(recalculated, 2);
    ASSERT_EQ(t.Score.GetUndoCount(), 2);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 13);
    t.Score.Undo(2);
    EXPECT_EQ(t.Saved(), before);
}

TEST(Lyrics, TheLaneFindsOrMakesTheLyricOfTheNextOrPreviousNote)
{
    // Each measure: voice key 0 notes at 0, key 1 at 128, a rest of key 0 at 256, key 16 at 0.
    struct {
        const char* Name;
        bool Next;
        int Measure, Time, Key, Line;
        int WantMeasure, WantTime; // -1: nil
    } const cases[] = {
        {"next note in the measure", true, 0, 0, 1, 0, 0, 128},
        {"a rest is no note: the next measure's start", true, 0, 0, 0, 1, 1, 0},
        {"after the last measure one is made", true, 3, 128, 1, 0, 4, 0},
        {"previous note in the measure", false, 1, 200, 1, 2, 1, 128},
        {"previous note at the measure start", false, 2, 128, 0, 0, 2, 0},
        {"none before time 0: the previous measure at that time", false, 2, 0, 0, 0, 1, 0},
        {"none in measure 0", false, 0, 0, 0, 0, -1, -1},
        {"another staff's note", false, 3, 300, 16, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoScore t;
        const auto before = t.Saved();
        // The caller opens the step and hands it over, so several lookups can share one undo step.
        TCvUndoStep* step = t.Score.BeginUndoStep(17, "Lyrics");
        // Kept as a lambda so that the same lookup can be made twice with equal arguments.
        auto call = [&] {
            return c.Next ? t.Score.LyricAtNextNote(c.Measure, c.Time, static_cast<uint8_t>(c.Key),
                                                    static_cast<uint8_t>(c.Line), step)
                          : t.Score.LyricAtPreviousNote(c.Measure, c.Time, static_cast<uint8_t>(c.Key),
                                                        static_cast<uint8_t>(c.Line), step);
        };
        TCvLyric* lyric = call();
        if (c.WantMeasure < 0) {
            EXPECT_EQ(lyric, nullptr);
            // A search that finds no place must leave the step without records, since there is
            // nothing to undo.
            EXPECT_EQ(step->SnapshotCount + step->LayoutCount, 0);
            continue;
        }
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->GetMeasure(), t.Part()->GetMeasure(c.WantMeasure));
        EXPECT_EQ(lyric->Kind(), 33);
        EXPECT_EQ(lyric->GetU16(LyricBlock::Position), c.WantTime);
        EXPECT_EQ(lyric->GetU8(LyricBlock::VoiceKey), c.Key);
        EXPECT_EQ(lyric->GetU8(LyricBlock::Line), c.Line);
        // One empty line, unlike AddLyric without lines, which leaves the list empty.
        EXPECT_EQ(lyric->Lines(), std::vector<std::string>{""});
        EXPECT_EQ(lyric->GetU8(LyricBlock::FontSize), 0);
        // A second call finds it and records nothing more.
        const int records = step->SnapshotCount + step->LayoutCount;
        EXPECT_GT(records, 0);
        EXPECT_EQ(call(), lyric);
        EXPECT_EQ(step->SnapshotCount + step->LayoutCount, records);
        // Takes back the lyric and, in the case past the last measure, the measure made for it.
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(Lyrics, TheMarkAtTheCursorIsLookedUpByKindAndTime)
{
    TUndoScore t;
    // The second mark has the same kind at another time, so a lookup that compared the kind alone
    // could return the wrong one.
    TCvItem* fermata = t.Mark(1, 116, 128, 0, 17);
    t.Mark(1, 116, 256, 0, 0);
    struct {
        uint8_t Kind;
        int Measure, Staff, Time;
        TCvItem* Want;
    } const cases[] = {
        {116, 1, 0, 128, fermata}, // staff and voice are not compared
        {116, 1, 1, 64, nullptr},  {116, 2, 1, 128, nullptr}, {20, 1, 0, 0, nullptr}, // a note is no mark
        {116, 9, 0, 128, nullptr},                                                    // no measure at the cursor
    };
    for (const auto& c : cases) {
        t.Cursor(0, 0, c.Measure, c.Staff, 0, c.Time);
        EXPECT_EQ(t.Score.FindMarkAtCursor(c.Kind), c.Want) << int(c.Kind) << " at " << c.Measure << ":" << c.Time;
    }
    // The cursor was in measure 9 for the last case. A lookup must not append measures the way
    // adding a lyric does.
    EXPECT_EQ(t.Part()->MeasureCount(), 4);
}

// A random time of a measure, on an eighth.
int RandomTime(TRandom& r) { return Pick(r, 0, 7) * 64; }

// Each row names an operation, the kind its undo step must have and a function that carries it out
// at a random place. The kinds 7, 13 and 17 match those used in the tests above.
const UndoRows::TUndoRows LyricRows({
    {"AddLyric", 7,
     [](TUndoScore& t, TRandom& r) {
         // Measure 4 is one past the four a new score has, so some draws also go through appending
         // a measure.
         t.Cursor(0, 0, Pick(r, 0, 4), Pick(r, 0, 1), Pick(r, 0, 1), RandomTime(r));
         const std::vector<std::string> lines{std::string(1, static_cast<char>('a' + Pick(r, 0, 25)))};
         // Draws a lyric or an inscription. Text entry stays off, because leaving an empty element
         // would add a step of another kind.
         t.Score.AddLyric(static_cast<uint8_t>(Pick(r, 33, 34)), &lines, false, 0x80, 0, 0);
     }},
    {"AddVoiceText", 13,
     [](TUndoScore& t, TRandom& r) {
         UndoRows::RandomCursor(t, r);
         const std::vector<std::string> lines{"Name"};
         t.Score.AddVoiceText(&lines, "Arial", -16, static_cast<uint8_t>(Pick(r, 0, 1)), 10, 0, 0);
     }},
    {"LyricAtNextNote and LyricAtPreviousNote", 17,
     [](TUndoScore& t, TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         TCvUndoStep* step = t.Score.BeginUndoStep(17, "Lyrics");
         // The measure starts at 1 because a search backwards from measure 0 can find nothing and
         // would leave the step empty.
         const int m = Pick(r, 1, 4), time = RandomTime(r);
         // Gives the keys 0, 1, 16 and 17, that is, two voices on each of two staves.
         const auto key = static_cast<uint8_t>(Pick(r, 0, 1) * 16 + Pick(r, 0, 1));
         const auto line = static_cast<uint8_t>(Pick(r, 0, 2));
         if (Pick(r, 0, 1))
             t.Score.LyricAtNextNote(m, time, key, line, step);
         else
             t.Score.LyricAtPreviousNote(m, time, key, line, step);
         // The row opened the step itself and also does the recalculation itself once the lookup
         // is done.
         t.Score.Recalculate(0);
     }},
});

} // namespace

} // namespace LyricsTestCases
