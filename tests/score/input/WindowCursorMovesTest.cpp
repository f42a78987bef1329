// Cursor moves on a laid-out score of two pieces: by event, voice, staff,
// part, row and page, to the ends of lines, pieces and the score, by a
// duration, and the searches for the nearest event and the note at the cursor.

#include "InputFixture.h"
#include "score/model/items/Note.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace WindowCursorMovesTestCases {

namespace {

// Drives a view's cursor over one two-piece score and compares where it lands, the events it fires
// and the page it shows with tables of expected values. A place is the six indexes of TAt;
// TMoveScore builds and lays out the score, sets a place with Put and reads it back with At.
// RunMoves takes each table row through Put, Move and the checks, so rows share a score but not a
// starting place. The selection, duration and search tests call the view directly. Notes added
// after construction need another Lay before the cursor is tried on them.
struct TAt {
    int Piece, Part, Staff, Voice, Measure, Time;
    friend bool operator==(const TAt&, const TAt&) = default;
    friend std::ostream& operator<<(std::ostream& o, const TAt& a)
    {
        return o << "piece " << a.Piece << " part " << a.Part << " staff " << a.Staff << " voice " << a.Voice
                 << " measure " << a.Measure << " time " << a.Time;
    }
};

constexpr int Measures = 160;

// Piece 0: part 0 of two staves of two voices, part 1 of one staff; enough
// measures for several pages. Piece 1: one part of one staff, two measures.
struct TMoveScore : TViewedLayout {
    TCvPiece* First;
    TCvPiece* Second;

    TMoveScore() : TViewedLayout(2, 2)
    {
        AddPart(1, 1);
        for (int m = 0; m < Measures; ++m) {
            // The fourth argument packs the staff in the high hex digit and the voice in the low
            // one, so 0x10 is staff 1, voice 0. Voice 1 of staff 1 gets no event here, and the
            // empty-voice cases rely on that.
            Rest(m, 0, 512, 0x10);
            Rest(m, 0, 512, 0, 1);
            // Measures 0 and 1 get notes in this voice below, so the filler rests start at measure
            // 2.
            if (m > 1) Rest(m, 0, 512);
        }
        for (int t = 0; t < 512; t += 128) Note(0, t, 128, 30 + t / 128);
        Rest(0, 0, 256, 0x01);
        // Voice 1 of staff 0 has events in measure 0 alone, at 0 and 256. The up and down cases
        // use this coarser grid to show how a time is snapped.
        Note(0, 256, 256, 28, 0x01);
        Note(1, 0, 256, 30);
        Note(1, 256, 256, 32);
        // An event past the measure's end is not landed on.
        Note(1, 600, 128, 30);
        First = Piece;
        Score.BeginUpdate();
        // The building helpers work on Piece, so it points at the new piece while that is filled
        // and must go back to First before the tests add anything.
        Piece = Second = Score.AddPiece();
        AddPart(1, 1);
        Score.EndUpdate();
        Note(0, 0, 256, 30);
        Note(0, 256, 256, 31);
        Rest(1, 0, 512);
        Piece = First;
        Lay();
    }

    TAt At() const
    {
        return {View.FCursorPiece, View.FCursorPart,    View.FCursorStaff,
                View.FCursorVoice, View.FCursorMeasure, View.FCursorTime};
    }
    void Put(const TAt& a)
    {
        // SetCursor takes the measure before staff and voice, unlike TAt. The step is handed back
        // unchanged because TAt does not hold it.
        View.SetCursor(0, a.Piece, a.Part, a.Measure, a.Staff, a.Voice, a.Time, View.FCursorStep);
        // SetCursor brings indexes outside the score back into it, so a row with an impossible
        // start fails here instead of quietly testing another place. The assertion returns from
        // Put alone; the calling test goes on.
        ASSERT_EQ(At(), a);
    }
    int LastMeasure(const TCvPiece& p) const { return p.MeasureCount - 1; }
    // Takes a measure index of piece 0; at() throws when that piece has no layout for it.
    const TCvLayoutSystem& SystemOf(int Measure) const { return *First->MeasureLayouts.at(Measure)->System; }
};

enum TMove { mvLeft, mvRight, mvUp, mvDown, mvHome, mvEnd, mvScoreStart, mvScoreEnd, mvBegin, mvEndOfScore };

// Extend reaches the left, right, line and score moves; up, down, begin and end of score take no
// such argument and ignore it.
void Move(TCvWindow& v, TMove m, bool Extend = false)
{
    switch (m) {
    case mvLeft: v.CursorLeft(Extend); break;
    case mvRight: v.CursorRight(Extend); break;
    case mvUp: v.CursorUp(); break;
    case mvDown: v.CursorDown(); break;
    case mvHome: v.CursorLineStart(Extend); break;
    case mvEnd: v.CursorLineEnd(Extend); break;
    case mvScoreStart: v.CursorScoreStart(Extend); break;
    case mvScoreEnd: v.CursorScoreEnd(Extend); break;
    case mvBegin: v.GotoBegin(); break;
    case mvEndOfScore: v.GotoEnd(); break;
    }
}

// One row of a move table. Events is 1 where To differs from From and 0 where the move has nowhere
// to go, so a needless notification fails as well as a missing one.
struct TMoveCase {
    const char* Name;
    TAt From;
    TMove Move;
    TAt To;
    int Events; // OnActiveChanged fired
};

void RunMoves(TMoveScore& t, const std::vector<TMoveCase>& cases)
{
    for (const auto& c : cases) {
        t.Put(c.From);
        int events = 0;
        // Installed after Put, so that placing the cursor at the start of the row is not counted.
        t.View.OnActiveChanged = [&](TObject*) { ++events; };
        Move(t.View, c.Move);
        // The handler holds a reference to this round's counter, so it has to go before the next
        // Put can fire it.
        t.View.OnActiveChanged = nullptr;
        EXPECT_EQ(t.At(), c.To) << c.Name;
        EXPECT_EQ(events, c.Events) << c.Name;
        // Zero means the cursor is shown: the hides and shows inside the move have to cancel out.
        EXPECT_EQ(t.View.FCursorShowCount, 0) << c.Name;
        // The page shows the cursor's measure.
        const TCvLayoutPage& page = t.Page(t.View.FCursorPage);
        const TCvPiece* piece = t.Score.GetPiece(t.View.FCursorPiece);
        const TCvLayoutSystem* system = piece->MeasureLayouts.at(t.View.FCursorMeasure)->System;
        // Compares addresses, so a move that changes the measure but leaves FCursorPage on the old
        // page fails here.
        EXPECT_EQ(system->Page, &page) << c.Name;
    }
}

TEST(CursorMoves, LeftAndRightLandOnTheEventsOfTheCursorVoice)
{
    TMoveScore t;
    const int last = t.LastMeasure(*t.First);
    // Measure 1 has notes at 0, 256 and 600. From 256 the next one would be 600, but the measure
    // ends at 512, so the cursor goes on to the rest at 0 in measure 2. Crossing into piece 1 cuts
    // staff 1, voice 1 down to 0 and 0, and the way back does not restore them.
    RunMoves(t,
             {
                 {"next event", {0, 0, 0, 0, 0, 0}, mvRight, {0, 0, 0, 0, 0, 128}, 1},
                 {"last event to the next measure's first", {0, 0, 0, 0, 0, 384}, mvRight, {0, 0, 0, 0, 1, 0}, 1},
                 {"not onto an event past the measure end", {0, 0, 0, 0, 1, 256}, mvRight, {0, 0, 0, 0, 2, 0}, 1},
                 {"previous event", {0, 0, 0, 0, 0, 384}, mvLeft, {0, 0, 0, 0, 0, 256}, 1},
                 {"first event to the previous measure's last", {0, 0, 0, 0, 1, 0}, mvLeft, {0, 0, 0, 0, 0, 384}, 1},
                 {"second voice", {0, 0, 0, 1, 0, 0}, mvRight, {0, 0, 0, 1, 0, 256}, 1},
                 {"second voice back", {0, 0, 0, 1, 0, 256}, mvLeft, {0, 0, 0, 1, 0, 0}, 1},
                 {"empty voice: into the next measure at 0", {0, 0, 1, 1, 0, 0}, mvRight, {0, 0, 1, 1, 1, 0}, 1},
                 {"empty voice: into the previous measure at 0", {0, 0, 1, 1, 2, 0}, mvLeft, {0, 0, 1, 1, 1, 0}, 1},
                 {"first event of the score", {0, 0, 0, 0, 0, 0}, mvLeft, {0, 0, 0, 0, 0, 0}, 0},
                 {"into the next piece, indexes limited to it", {0, 0, 1, 1, last, 0}, mvRight, {1, 0, 0, 0, 0, 0}, 1},
                 {"back into the previous piece", {1, 0, 0, 0, 0, 0}, mvLeft, {0, 0, 0, 0, last, 0}, 1},
                 {"last event of the score", {1, 0, 0, 0, 1, 0}, mvRight, {1, 0, 0, 0, 1, 0}, 0},
             });
}

TEST(CursorMoves, AllVoicesFlagDropsTheVoiceTestLeftAndStaffAndVoiceRight)
{
    TMoveScore t;
    t.Note(3, 128, 128, 40, 0x11); // staff 1, voice 1
    t.Note(3, 320, 64, 40, 0x01);  // staff 0, voice 1
    // The flag is added to the measure's other flags. Without it voice 0 of staff 0 has just the
    // rest at 0 here, so a move right from 0 would leave the measure.
    t.Measure(3)->Block()[TCvMeasure::TSettings::Flags] |= TCvMeasure::mfAllVoices;
    t.Lay();
    // The time comes from the other voice's event while the cursor keeps its own staff and voice:
    // right from 0 takes time 128 from staff 1, voice 1 but stays on staff 0, voice 0.
    RunMoves(t,
             {
                 {"right: any staff and voice", {0, 0, 0, 0, 3, 0}, mvRight, {0, 0, 0, 0, 3, 128}, 1},
                 {"left: the cursor's staff, any voice", {0, 0, 0, 0, 3, 448}, mvLeft, {0, 0, 0, 0, 3, 320}, 1},
             });
}

TEST(CursorMoves, UpAndDownThroughVoicesStavesAndParts)
{
    TMoveScore t;
    // A vertical move also snaps the time to an event of the voice it reaches. Voice 1 of staff 0
    // has events at 0 and 256: coming from 384 gives 256, and 128, equally far from both, gives
    // the earlier 0.
    RunMoves(t,
             {
                 {"up: voice 1 to voice 0", {0, 0, 0, 1, 0, 256}, mvUp, {0, 0, 0, 0, 0, 256}, 1},
                 {"up: staff 1 to the last voice of staff 0", {0, 0, 1, 0, 0, 384}, mvUp, {0, 0, 0, 1, 0, 256}, 1},
                 {"up: part 1 to the last voice of the last staff of part 0",
                  {0, 1, 0, 0, 0, 0},
                  mvUp,
                  {0, 0, 1, 1, 0, 0},
                  1},
                 {"down: voice 0 to voice 1, time snapped", {0, 0, 0, 0, 0, 128}, mvDown, {0, 0, 0, 1, 0, 0}, 1},
                 {"down: last voice to the next staff", {0, 0, 0, 1, 0, 256}, mvDown, {0, 0, 1, 0, 0, 0}, 1},
                 {"down: last staff to the next part", {0, 0, 1, 1, 0, 0}, mvDown, {0, 1, 0, 0, 0, 0}, 1},
             });
}

// Measure lefts set by hand so that the measure under the old one is known.
void SetLefts(TMoveScore& t, const TCvLayoutSystem& s, std::vector<int> lefts)
{
    // Measures beyond the given lefts are put at 9000 and up, far right of the others, so none of
    // them can be picked by accident.
    for (int k = 0; k < s.MeasureCount; ++k)
        t.First->MeasureLayouts.at(s.FirstMeasure + k)->Left = k < static_cast<int>(lefts.size()) ? lefts[k] : 9000 + k;
}

TEST(CursorMoves, RowsUpAndDownPickTheMeasureByItsLeftEdge)
{
    TMoveScore t;
    // Page 1 is used because it has a page before it, which the cases that cross the page edge
    // need.
    ASSERT_GE(t.Score.PageCount, 3);
    const TCvLayoutPage& p1 = t.Page(1);
    ASSERT_GE(p1.SystemCount, 2);
    const TCvLayoutSystem& s0 = *p1.Systems[0];
    const TCvLayoutSystem& s1 = *p1.Systems[1];
    const TCvLayoutSystem& above = t.SystemOf(s0.FirstMeasure - 1); // last system of page 0
    ASSERT_GE(s1.MeasureCount, 4);
    ASSERT_GE(above.MeasureCount, 3);
    SetLefts(t, s1, {100, 300, 500, 700});
    SetLefts(t, s0, {100, 400, 800});
    SetLefts(t, above, {100, 200, 450});
    // The third measure of the lower row, so its left of 500 falls between 400 and 800 in the row
    // above.
    const int m = s1.FirstMeasure + 2; // left 500
    // The row moved to gives its last measure whose left is not beyond the old one, which need not
    // be the nearest: from 400 up to lefts 100, 200 and 450 the cursor takes 200, though 450 is
    // closer. Upward it enters at the bottom voice of the row, downward at the top one.
    RunMoves(t,
             {
                 {"up a row: the system above, last part, staff and voice",
                  {0, 0, 0, 0, m, 0},
                  mvUp,
                  {0, 1, 0, 0, s0.FirstMeasure + 1, 0},
                  1},
                 {"down a row: the first voice of the system below",
                  {0, 1, 0, 0, s0.FirstMeasure + 2, 0},
                  mvDown,
                  {0, 0, 0, 0, s1.FirstMeasure + 3, 0},
                  1},
                 {"up from the page's top row: the last row of the page before",
                  {0, 0, 0, 0, s0.FirstMeasure + 1, 0},
                  mvUp,
                  {0, 1, 0, 0, above.FirstMeasure + 1, 0},
                  1},
                 {"down from the page's last row to the next page",
                  {0, 1, 0, 0, above.FirstMeasure + 2, 0},
                  mvDown,
                  {0, 0, 0, 0, s0.FirstMeasure + 1, 0},
                  1},
                 {"up from the first row of the score", {0, 0, 0, 0, 1, 0}, mvUp, {0, 0, 0, 0, 1, 0}, 0},
             });
    // The page changes with the row.
    t.Put({0, 0, 0, 0, s0.FirstMeasure + 1, 0});
    EXPECT_EQ(t.View.FCursorPage, 1);
    t.View.CursorUp();
    EXPECT_EQ(t.View.FCursorPage, 0);
}

TEST(CursorMoves, DownFromTheLastRowOfTheLastPageDoesNothing)
{
    TMoveScore t;
    const TAt end{1, 0, 0, 0, 1, 0};
    // The last measure of piece 1 lies in the score's last row, so there is no row to enter; the
    // place stays and no event fires.
    RunMoves(t, {{"last row", end, mvDown, end, 0}});
}

TEST(CursorMoves, PartViewGoesToTheSystemAboveInsteadOfTheOtherPart)
{
    TMoveScore t;
    // The part is chosen before the view style changes, and the rows below expect the cursor to
    // stay in part 1.
    t.View.FCursorPart = 1;
    t.Score.SetViewStyle(vsPart);
    t.Lay();
    // Stops here if the style was not taken, since the cases below would then test the full score
    // view.
    ASSERT_EQ(t.Score.ViewStyle(), vsPart);
    const TCvLayoutSystem& s = t.SystemOf(t.View.FCursorMeasure);
    const TCvLayoutSystem& next = *t.Page(0).Systems.at(1);
    // In the full view, up from part 1 enters part 0 of the same row. Here the part index stays at
    // 1 and the measure moves to the first one of the neighbouring system.
    RunMoves(t,
             {
                 {"down: the next system, same part",
                  {0, 1, 0, 0, s.FirstMeasure, 0},
                  mvDown,
                  {0, 1, 0, 0, next.FirstMeasure, 0},
                  1},
                 {"up: the system above, same part",
                  {0, 1, 0, 0, next.FirstMeasure, 0},
                  mvUp,
                  {0, 1, 0, 0, s.FirstMeasure, 0},
                  1},
             });
}

TEST(CursorMoves, LineScoreAndPieceEnds)
{
    TMoveScore t;
    const TCvLayoutSystem& s = t.SystemOf(5);
    const int lineEnd = s.FirstMeasure + s.MeasureCount - 1;
    const int last = t.LastMeasure(*t.First);
    // The piece of the last system on page 0 is piece 0; piece 1 ends the last page.
    ASSERT_EQ(t.Page(0).Systems.at(t.Page(0).SystemCount - 1)->Piece, t.First);
    const int lastPage = t.Score.PageCount - 1;
    ASSERT_EQ(t.Page(lastPage).Systems.at(t.Page(lastPage).SystemCount - 1)->Piece, t.Second);
    // Ctrl+End depends on the page: it goes to the end of the piece that owns the page's last
    // system, so from page 0 it stops in piece 0. GotoEnd goes to the last piece from the same
    // start. The line ends expect time 0 because their last measure holds a single rest.
    RunMoves(
        t,
        {
            {"home", {0, 0, 0, 0, 5, 0}, mvHome, {0, 0, 0, 0, s.FirstMeasure, 0}, 1},
            {"end: the last event of the line",
             {0, 0, 0, 0, 0, 128},
             mvEnd,
             {0, 0, 0, 0, t.SystemOf(0).FirstMeasure + t.SystemOf(0).MeasureCount - 1, 0},
             1},
            {"home on the first line: its first event", {0, 0, 0, 0, 0, 256}, mvHome, {0, 0, 0, 0, 0, 0}, 1},
            {"end from a middle line", {0, 0, 1, 0, 5, 0}, mvEnd, {0, 0, 1, 0, lineEnd, 0}, 1},
            {"ctrl+home from piece 1", {1, 0, 0, 0, 1, 0}, mvScoreStart, {0, 0, 0, 0, 0, 0}, 1},
            {"ctrl+home at the start", {0, 0, 0, 0, 0, 0}, mvScoreStart, {0, 0, 0, 0, 0, 0}, 0},
            {"ctrl+end on page 0: the end of its last piece", {0, 0, 0, 0, 0, 0}, mvScoreEnd, {0, 0, 0, 0, last, 0}, 1},
            {"ctrl+end on the last page: the end of piece 1", {1, 0, 0, 0, 0, 0}, mvScoreEnd, {1, 0, 0, 0, 1, 0}, 1},
            {"ctrl+end at the end", {1, 0, 0, 0, 1, 0}, mvScoreEnd, {1, 0, 0, 0, 1, 0}, 0},
            {"go to beginning", {1, 0, 0, 0, 1, 0}, mvBegin, {0, 0, 0, 0, 0, 0}, 1},
            {"go to end: the last event of the last piece", {0, 0, 0, 0, 0, 0}, mvEndOfScore, {1, 0, 0, 0, 1, 0}, 1},
        });
}

TEST(CursorMoves, ShiftMovesGrowTheSelectionFromTheOldPlace)
{
    TMoveScore t;
    t.Put({0, 0, 0, 0, 0, 128});
    t.View.CursorRight(true);
    t.View.CursorRight(true);
    EXPECT_GT(t.View.FSelCount, 0);
    // The cursor stands at 384 after two moves, but the selection ends at 512: the quarter under
    // the cursor is included, 384 + 128.
    EXPECT_EQ(
        std::vector<int>({t.View.FSelStartMeasure, t.View.FSelStartTime, t.View.FSelEndMeasure, t.View.FSelEndTime}),
        std::vector<int>({0, 128, 0, 512}));
    // Ctrl+End with Shift grows from where the cursor was; at the end it does nothing.
    t.View.CursorLeft(false);
    // A move without Shift drops the selection, which gives the next part of the test a clean
    // start.
    EXPECT_EQ(t.View.FSelCount, 0);
    t.Put({1, 0, 0, 0, 0, 256});
    t.View.CursorScoreEnd(true);
    EXPECT_EQ(t.At(), (TAt{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(
        std::vector<int>({t.View.FSelStartPiece, t.View.FSelStartMeasure, t.View.FSelStartTime, t.View.FSelEndMeasure}),
        std::vector<int>({1, 0, 256, 1}));
    // Repeating the move at the end of the score must leave the selection as it was rather than
    // clear or restart it.
    const int count = t.View.FSelCount;
    t.View.CursorScoreEnd(true);
    EXPECT_EQ(t.View.FSelCount, count);
}

TEST(CursorMoves, AdvanceByADuration)
{
    // Time past a measure's end carries into the next: 448 + 128 = 576, which is 64 in measure 1,
    // and 256 + 1034 = 1290 is two measures of 512 and 266 more. The result is not snapped to an
    // event, and a sum that exactly fills the measure gives 0 in the next one.
    struct {
        int Measure, Time, Duration, ToMeasure, ToTime;
    } const cases[] = {
        {0, 0, 128, 0, 128},
        {0, 448, 128, 1, 64},
        {0, 0, 512, 1, 0},
        {0, 256, 2 * 512 + 10, 2, 266},
        {0, 0, -1, 0, 0},                         // nothing
        {Measures - 1, 0, 4096, Measures - 1, 0}, // past the piece's end: stays
    };
    for (const auto& c : cases) {
        TMoveScore t;
        t.Put({0, 0, 0, 0, c.Measure, c.Time});
        int events = 0;
        t.View.OnActiveChanged = [&](TObject*) { ++events; };
        t.View.AdvanceCursor(c.Duration, -1, -1, false);
        EXPECT_EQ(t.At(), (TAt{0, 0, 0, 0, c.ToMeasure, c.ToTime})) << c.Measure << "/" << c.Time << "+" << c.Duration;
        // AdvanceCursor does not fire OnActiveChanged, even where it changes the measure.
        EXPECT_EQ(events, 0);
        EXPECT_EQ(t.View.FCursorShowCount, 0);
    }
}

TEST(CursorMoves, AdvanceAppendsTheMeasuresThePartLacks)
{
    TMoveScore t;
    // Part 1 ends after measure 1; the piece has more measure columns from part 0.
    while (t.Part(1)->MeasureCount() > 2) delete t.Part(1)->GetMeasure(t.Part(1)->MeasureCount() - 1);
    // The loop above ends because deleting a measure also takes it out of its part. The new layout
    // has to be made before the cursor is placed.
    t.Lay();
    t.Put({0, 1, 0, 0, 1, 0});
    t.View.AdvanceCursor(512 * 3, -1, -1, false);
    // Without appending, the cursor still reaches column 4, three measures on from 1, while the
    // part keeps its two measures.
    EXPECT_EQ(t.Part(1)->MeasureCount(), 2);
    EXPECT_EQ(t.View.FCursorMeasure, 4);
    t.Put({0, 1, 0, 0, 1, 0});
    t.View.AdvanceCursor(512 * 3, -1, -1, true);
    // With appending, the part is filled up to the cursor's measure: index 4 needs five measures.
    EXPECT_EQ(t.Part(1)->MeasureCount(), 5);
    EXPECT_EQ(t.View.FCursorMeasure, 4);
}

TEST(CursorSearch, NearestEventSnapAndTheNoteAtTheCursor)
{
    TMoveScore t;
    // Nearest event of the cursor voice: a strictly smaller distance wins.
    t.Note(4, 100, 28, 30);
    t.Note(4, 300, 28, 30);
    t.Note(5, 128, 128, 30);
    t.Note(5, 256, 128, 30);
    t.Lay();
    // In measure 4, time 200 is 100 away from both notes and the earlier one is kept. In measure
    // 1, time 10000 gives 256, not the closer 600, because that event lies past the measure's end.
    // Rests count too: measure 3 has just one, at 0.
    struct {
        int Measure, Time, Nearest;
    } const nearest[] = {{5, 200, 256}, {4, 200, 100}, {4, 10000, 300}, {1, 10000, 256}, {3, 300, 0}};
    for (const auto& c : nearest) {
        t.Put({0, 0, 0, 0, c.Measure, 0});
        EXPECT_EQ(t.View.NearestNoteTime(c.Time), c.Nearest) << c.Measure << "@" << c.Time;
    }
    // Snapping looks at every voice.
    t.Put({0, 0, 1, 1, 0, 0});
    // The cursor's own voice is empty, so a search limited to it would find nothing. The time is
    // written to the field directly; 256 is 56 away and 128 is 72 away.
    t.View.FCursorTime = 200; // between the notes at 128 and 256 of staff 0
    t.View.SnapCursorToNote();
    EXPECT_EQ(t.View.FCursorTime, 256);
    EXPECT_EQ(t.View.FCursorShowCount, 0);

    // The note at the cursor: highest or lowest by the layout's key, or ending there.
    t.Note(6, 256, 256, 30);
    // The highest pitch is added between the other two, so taking the first or last note found
    // cannot pass for the highest.
    t.Note(6, 256, 256, 34);
    t.Note(6, 256, 256, 32);
    t.Note(7, 0, 512, 36);
    t.Lay();
    // With Before set, the search takes notes that end at the cursor: those at 256 in measure 6
    // last 256, so they end at 512, which is time 0 of measure 7. Time 128 has no note starting
    // there and gives -1.
    struct {
        int Measure, Time;
        bool Before, Highest;
        int Pitch; // diatonic, -1 none
    } const found[] = {
        {6, 256, false, true, 34}, {6, 256, false, false, 30},
        {7, 0, true, true, 34},    {7, 0, true, false, 30}, // ending where the measure ends
        {7, 0, false, true, 36},   {6, 128, false, true, -1},
    };
    // Turns the packed pitch byte into a diatonic number, octave in the high four bits and step in
    // the low four: 0x46 gives 4 * 7 + 6 = 34. A null note gives -1, the tables' mark for none.
    auto pitch = [](const TCvNote* n) {
        return n ? (n->GetU8(NoteBlock::Pitch) >> 4) * 7 + (n->GetU8(NoteBlock::Pitch) & 15) : -1;
    };
    for (const auto& c : found) {
        t.Put({0, 0, 0, 0, c.Measure, c.Time});
        EXPECT_EQ(pitch(t.View.FindCursorNote(c.Before, c.Highest)), c.Pitch)
            << c.Measure << "@" << c.Time << (c.Before ? " before" : "") << (c.Highest ? " high" : " low");
    }
    // A selected note is looked for first.
    t.Put({0, 0, 0, 0, 6, 256});
    // The middle note is selected, so that neither the highest nor the lowest rule could return
    // it.
    for (TCvCalcItem* e : t.Elements(6, ikNote))
        if (pitch(static_cast<const TCvNote*>(e->Item)) == 32) t.View.AddToSelection(e);
    EXPECT_EQ(pitch(t.View.FindCursorNote(false, true)), 32);
}

} // namespace

} // namespace WindowCursorMovesTestCases
