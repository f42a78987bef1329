// Queries at the view's cursor (accidental in force, the notes, chord symbol
// and guitar frame there), the ten bookmarks, and the timer step that blinks
// the cursor and scrolls during drags, on a settable clock.

#include "InputFixture.h"
#include "platform/Clock.h"
#include "platform/RecordingCanvas.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace WindowQueriesTestCases {

namespace {

// One part of two staves, eight measures of rests on both.
struct TQueryScore : TViewedLayout {
    // Both staves are filled so that measures 0 to 7 have a layout. The tests use measure 40 as a
    // place that does not exist.
    TQueryScore() : TViewedLayout(2, 1)
    {
        for (int m = 0; m < 8; ++m) {
            Rest(m, 0, 512);
            // The last argument holds the staff in its high four bits and the voice in the low
            // four, so 0x10 is staff 1, voice 0.
            Rest(m, 0, 512, 0x10);
        }
        // A test that adds marks or notes afterwards has to call Lay again before it queries the
        // view.
        Lay();
    }
    // Writes the cursor fields directly instead of going through SetCursor, so a test can also put
    // the cursor on a measure that does not exist.
    void CursorAt(int Measure, int Time, int Staff = 0, int Voice = 0)
    {
        View.FCursorMeasure = Measure;
        View.FCursorTime = Time;
        View.FCursorStaff = Staff;
        View.FCursorVoice = Voice;
    }
};

// Steps count from C as 0 to B as 6. Key 1 therefore raises F (step 3) and leaves C alone, while
// key 12 lowers B and E but not A.
TEST(CursorQueries, AccidentalOfTheKeyInForce)
{
    struct {
        int Key, Step, Alteration;
    } const cases[] =
        {
            {1, 3, 1},   {1, 0, 0},  {12, 6, -1}, {12, 2, -1}, {12, 5, 0},  {11, 6, -1},
            {11, 2, 0},  {7, 6, 1},  {9, 0, 1},   {17, 3, -1}, {18, 0, -1}, {19, 4, -1},
            {21, 2, -1}, {10, 6, 0}, {5, 9, 0},   {7, 9, 1}, // steps above 6 count as B
        };
    for (const auto& c : cases) {
        TQueryScore t;
        // The key stands in measure 0 and the cursor in measure 2, so the query has to find a key
        // set in an earlier measure.
        t.Mark(0, 3, 0, c.Key);
        t.Lay();
        t.CursorAt(2, 128);
        EXPECT_EQ(t.View.AccidentalAtCursor(static_cast<uint8_t>(c.Step)), c.Alteration) << c.Key << "/" << c.Step;
    }
    // Code 8: every step raised.
    TQueryScore t;
    t.Mark(0, 3, 0, 8);
    t.Lay();
    for (int step = 0; step < 7; ++step) EXPECT_EQ(t.View.AccidentalAtCursor(static_cast<uint8_t>(step)), 1) << step;
    // No key and no cursor measure.
    TQueryScore none;
    EXPECT_EQ(none.View.AccidentalAtCursor(3), 0);
    // Measure 40 lies past the eight laid out, and the answer is 0 rather than a failure.
    none.CursorAt(40, 0);
    EXPECT_EQ(none.View.AccidentalAtCursor(3), 0);
}

// Each table entry has the step in its high byte and an accidental code in its low byte. As the
// expected values show, code 1 gives -1, 2 gives -2, 4 gives 2 and 5 gives 0. Code 0 is passed
// over in favour of a later entry for the same step, and code 9 counts as no alteration.
TEST(CursorQueries, CustomKeyTakesTheFirstEntryOfTheStep)
{
    TQueryScore t;
    TCvMark* key = t.Mark(0, 3, 0, 20);
    key->Table() = {
        static_cast<uint16_t>(3 << 8 | 5), static_cast<uint16_t>(3 << 8 | 3), // F: natural first
        static_cast<uint16_t>(0 << 8 | 1),                                    // C: flat
        static_cast<uint16_t>(4 << 8 | 0), static_cast<uint16_t>(4 << 8 | 4), // G: empty entry skipped, double sharp
        static_cast<uint16_t>(6 << 8 | 2), static_cast<uint16_t>(5 << 8 | 9), // B double flat, A above 5
    };
    t.Lay();
    // In step order from C: C is flat, F takes its first entry (natural) and not the second, G
    // passes its empty entry and gets 2, A's code 9 gives 0, and B is double flat. D and E have no
    // entry and stay 0.
    const int expected[7] = {-1, 0, 0, 0, 2, 0, -2};
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ(t.View.AccidentalAtCursor(static_cast<uint8_t>(step)), expected[step]) << step;
}

// A note counts only if it begins before the cursor, and the latest such note of the same step on
// the staff wins, whatever its octave.
TEST(CursorQueries, EarlierNotesOfTheStaffOverrideTheKey)
{
    TQueryScore t;
    // Key code 0 alters nothing, so each nonzero answer below comes from a note.
    t.Mark(1, 3, 0, 0);
    TCvNote* sharp = t.Note(1, 0, 64, 4 * 7 + 3);        // F4
    TCvNote* flat = t.Note(1, 64, 64, 5 * 7 + 3);        // F5, later in the list
    TCvNote* other = t.Note(1, 64, 64, 4 * 7 + 3, 0x10); // F4 on the other staff
    TCvNote* atCursor = t.Note(1, 256, 64, 4 * 7 + 3);
    t.Lay();
    // As the layout leaves them: sharp, flat, double sharp, sharp.
    sharp->SoundingAlteration = 0x01;
    flat->SoundingAlteration = 0x41;
    other->SoundingAlteration = 0x02;
    atCursor->SoundingAlteration = 0x01;
    struct {
        int Time, Staff, Alteration;
    } const cases[] = {{32, 0, 1}, {128, 0, -1}, {256, 0, -1}, {0, 0, 0}, {128, 1, 2}, {300, 0, 1}};
    for (const auto& c : cases) {
        t.CursorAt(1, c.Time, c.Staff);
        EXPECT_EQ(t.View.AccidentalAtCursor(3), c.Alteration) << c.Time << "/" << c.Staff;
    }
}

// The caller's capacity bounds the records: eleven take nine notes whole,
// three take the first three; the record past them is never written.
TEST(CursorQueries, NotesAtTheCursorFillTheCallersCapacity)
{
    TQueryScore t;
    // Step numbers are octave times 7 plus step, so 28 is C of octave 4 with key 48, and the nine
    // notes run up the white keys to 62.
    for (int k = 0; k < 9; ++k) t.Note(5, 0, 128, 28 + k);
    t.Lay();
    t.CursorAt(5, 0);
    for (int capacity : {11, 3}) {
        SCOPED_TRACE(capacity);
        // Twelve records are filled with sentinels, one more than the larger capacity, so a write
        // past the capacity would show as a key other than 7.
        std::vector<TCvWindow::TCvCursorNote> notes(12, {7, 7, {9, 9}, 9, 9});
        t.View.GetCursorNotes(notes.data(), capacity);
        std::vector<int> keys;
        for (const auto& n : notes) keys.push_back(n.Key);
        // With room for eleven, the nine keys are followed by two cleared records, and the twelfth
        // keeps its 7. With room for three, the list is cut after 52 and nothing behind it
        // changes.
        std::vector<int> expected = {48, 50, 52, 53, 55, 57, 59, 60, 62, 0, 0, 7};
        if (capacity == 3) expected = {48, 50, 52, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(keys, expected);
    }
}

TEST(CursorQueries, NotesAtTheCursorFillAtMostEightRecords)
{
    TQueryScore t;
    for (int d : {28, 30, 32}) t.Note(3, 128, 128, d); // C4 E4 G4
    // This F4 would give key 53 between 52 and 55 if notes of the other staff were taken in.
    t.Note(3, 128, 128, 31, 0x10);                     // another staff
    TCvNote* altered = t.Note(4, 0, 128, 31);          // F4, sharpened
    for (int k = 0; k < 9; ++k) t.Note(5, 0, 128, 28 + k);
    t.Lay();
    // Set after the layout, which would otherwise work out the alteration itself.
    altered->SoundingAlteration = 0x01;
    // Guard lies directly behind the array, so a ninth record written by GetCursorNotes would land
    // in it and change 1234 or 99.
    struct {
        TCvWindow::TCvCursorNote Notes[TCvWindow::CursorNoteRoom];
        TCvWindow::TCvCursorNote Guard;
    } out;
    // Sentinels are put back before each query, so a field the query leaves alone (still 9) can be
    // told from one it clears (0).
    auto fill = [&](int Measure, int Time) {
        for (auto& n : out.Notes) n = {7, 7, {9, 9}, 9, 9};
        out.Guard = {1234, 99, {99, 99}, 99, 99};
        t.CursorAt(Measure, Time);
        // Called without a capacity, the query takes the default room of CursorNoteRoom records.
        t.View.GetCursorNotes(out.Notes);
    };
    fill(3, 128);
    const int keys[3] = {48, 52, 55}, steps[3] = {0, 2, 4};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out.Notes[k].Key, keys[k]) << k;
        EXPECT_EQ(out.Notes[k].Step, steps[k]) << k;
        EXPECT_EQ(out.Notes[k].Octave, 4) << k;
        EXPECT_EQ(out.Notes[k].Accidental, 9) << k; // unaltered: left alone
    }
    // Unused records get Key and Step zeroed and nothing else. A caller must not read Octave or
    // Accidental from them.
    for (int k = 3; k < 8; ++k) {
        EXPECT_EQ(std::vector<int>({out.Notes[k].Key, out.Notes[k].Step, out.Notes[k].Octave, out.Notes[k].Accidental,
                                    out.Notes[k].Reserved[0]}),
                  std::vector<int>({0, 0, 9, 9, 9}))
            << k;
    }
    fill(4, 0);
    // F4 is key 53 and the sharp makes it 54. Step stays 3, since it names the written note, and
    // Accidental receives the item code 52.
    EXPECT_EQ(std::vector<int>({out.Notes[0].Key, out.Notes[0].Step, out.Notes[0].Accidental}),
              std::vector<int>({54, 3, 52}));
    // Nine notes: the ninth is not written past the caller's eight records.
    fill(5, 0);
    EXPECT_EQ(out.Notes[7].Key, 48 + 12); // the eighth: C5
    EXPECT_EQ(out.Guard.Key, 1234);
    EXPECT_EQ(out.Guard.Step, 99);
    // No cursor measure: only Key and Step are cleared.
    fill(40, 0);
    EXPECT_EQ(std::vector<int>({out.Notes[0].Key, out.Notes[0].Step, out.Notes[0].Octave}),
              std::vector<int>({0, 0, 9}));
}

TEST(CursorQueries, ChordSymbolAndGuitarFrameOfTheStaffsFirstVoice)
{
    TQueryScore t;
    // Both chords carry the same data, so only the pointer comparison below can tell which of them
    // the query picked.
    auto* other = static_cast<TCvChord*>(t.Add(2, 31, 128, 0x01)); // voice 1: not looked at
    auto* chord = static_cast<TCvChord*>(t.Add(2, 31, 128, 0x00));
    const uint8_t data[] = {1, 1, 7, 8};
    chord->SetData(data, sizeof data);
    other->SetData(data, sizeof data);
    auto* frame = static_cast<TCvFrame*>(t.Add(2, 36, 128, 0x00));
    frame->SetStringCount(6);
    frame->SetFretCount(5);
    // ReadCursorFrame hands Byte9 back as frets and Byte11 as start, while used and strings come
    // from the fret and string counts.
    frame->PutU8(FrameBlock::Byte9, 24);
    frame->PutU8(FrameBlock::Byte11, 3);
    for (int r = 0; r < 5; ++r) frame->SetFretFlag(r, static_cast<uint8_t>(0x10 + r));
    for (int s = 0; s < 6; ++s) frame->SetStringMark(s, {static_cast<uint8_t>(s), 1, 2});
    frame->SetChordData(data, sizeof data);

    const uint8_t* got = nullptr;
    t.CursorAt(2, 128, 0, 1); // the voice does not matter, the staff does
    t.View.CursorChordSymbol(got);
    // The query hands out a pointer into the chord's own data, not a copy, so it is good only as
    // long as the chord keeps that data.
    EXPECT_EQ(got, chord->Data().data());
    t.View.CursorFrameChord(got);
    EXPECT_EQ(got, frame->ChordData().data());
    uint8_t flags[TCvWindow::FrameRoom] = {};
    std::array<uint8_t, 3> marks[TCvWindow::FrameRoom] = {};
    uint8_t start = 0, used = 0, frets = 0, strings = 0;
    ASSERT_TRUE(t.View.ReadCursorFrame(flags, start, used, frets, strings, marks));
    EXPECT_EQ(std::vector<int>({start, used, frets, strings}), std::vector<int>({3, 5, 24, 6}));
    // Five fret flags were set, so the sixth output stays at the zero it was initialised with. The
    // same holds for marks[6] after six strings.
    EXPECT_EQ(std::vector<int>(flags, flags + 6), std::vector<int>({0x10, 0x11, 0x12, 0x13, 0x14, 0}));
    EXPECT_EQ(marks[5], (std::array<uint8_t, 3>{5, 1, 2}));
    EXPECT_EQ(marks[6], (std::array<uint8_t, 3>{0, 0, 0}));

    // Elsewhere: outputs unchanged, false.
    const std::array<int, 3> elsewhere[] = {{2, 0, 0}, {2, 128, 1}, {40, 128, 0}};
    for (auto [m, time, staff] : elsewhere) {
        t.CursorAt(m, time, staff);
        // The local array serves as a sentinel: the pointer must still refer to it after both
        // queries.
        got = data;
        t.View.CursorChordSymbol(got);
        t.View.CursorFrameChord(got);
        EXPECT_EQ(got, data) << m << "@" << time << "/" << staff;
        EXPECT_FALSE(t.View.ReadCursorFrame(flags, start, used, frets, strings, marks));
    }
}

TEST(CursorQueries, FrameCountsBeyondTheCallersRoomAreCut)
{
    TQueryScore t;
    auto* frame = static_cast<TCvFrame*>(t.Add(2, 36, 0, 0x00));
    frame->SetStringCount(200);
    frame->SetFretCount(200);
    for (int r = 0; r < 200; ++r) frame->SetFretFlag(r, 1);
    // The guards sit right behind the arrays and start at zero, so a flag of 1 copied too far
    // would show in Guard.
    struct {
        uint8_t Flags[TCvWindow::FrameRoom];
        uint8_t Guard[4];
    } f{};
    struct {
        std::array<uint8_t, 3> Marks[TCvWindow::FrameRoom];
        std::array<uint8_t, 3> Guard;
    } m{};
    uint8_t start = 0, used = 0, frets = 0, strings = 0;
    t.CursorAt(2, 0);
    ASSERT_TRUE(t.View.ReadCursorFrame(f.Flags, start, used, frets, strings, m.Marks));
    // The count comes back uncut although only FrameRoom flags are copied. A caller looping up to
    // used has to stop at FrameRoom itself.
    EXPECT_EQ(used, 200);
    EXPECT_EQ(f.Flags[TCvWindow::FrameRoom - 1], 1);
    EXPECT_EQ(f.Guard[0], 0);
}

TEST(CursorQueries, TranspositionAndTempoOfTheCursorsPartAndPiece)
{
    TQueryScore t;
    t.Piece->SetTempo(96);
    EXPECT_EQ(t.View.PieceTempo(), 96);
    EXPECT_EQ(t.View.PartTransposition(), t.Part(0)->TransportShift());
    // The score has one part and one piece, so part 3 and piece 2 do not exist. The fallbacks are
    // no transposition and a tempo of 60.
    t.View.FCursorPart = 3;
    EXPECT_EQ(t.View.PartTransposition(), 0);
    t.View.FCursorPiece = 2;
    EXPECT_EQ(t.View.PieceTempo(), 60);
}

// Bookmarks -------------------------------------------------------------------------

TEST(Bookmarks, SetMovedAndReached)
{
    TQueryScore t;
    // The arguments after the part are measure, staff, voice, time and step: here measure 3, staff
    // 1, voice 0, time 256, step 64.
    t.View.SetCursor(0, 0, 0, 3, 1, 0, 256, 64);
    t.Score.ToggleBookmark(3);
    EXPECT_TRUE(t.Score.IsBookmarkSet(3));
    EXPECT_FALSE(t.Score.IsBookmarkSet(2));
    // An index outside the ten slots answers false instead of reading past the array.
    EXPECT_FALSE(t.View.IsBookmarkSet(12));
    // A reference into the view's array, so the checks further down see the bookmark after it has
    // moved.
    const auto& b = t.View.FBookmarks[3];
    EXPECT_EQ(std::vector<int>({b.Page, b.Piece, b.Part, b.Staff, b.Voice, b.Measure, b.Time}),
              std::vector<int>({0, 0, 0, 1, 0, 3, 256}));
    // The marker: beside the staff's middle on the left ruler.
    const TCvLayoutRow& row = t.Row(0, 1);
    const int w = t.View.Rule().Width();
    // Top and bottom line are added, converted to pixels and only then halved. The page's top and
    // the ruler's width bring the middle into view coordinates.
    const int c = t.View.Model8ToScreen(row.TopLine + row.BottomLine) / 2 + t.View.FPageRects[0].Top + w;
    EXPECT_EQ(b.Marker, Rect(w - 10, c - 7, w - 1, c + 7));

    // Toggling a set bookmark moves it; the old and the new marker are repainted.
    t.View.SetCursor(0, 0, 0, 5, 0, 0, 0, 64);
    // Scrolling both ways shows how the repaint rectangles are formed. Stored markers are
    // unscrolled, and only the vertical position is subtracted, since the markers sit on the left
    // ruler.
    t.View.VertScrollBar().SetPosition(40);
    t.View.HorzScrollBar().SetPosition(30);
    const int v = t.View.VertScrollBar().Position();
    ASSERT_GT(v, 0);
    t.Host.ClearLog();
    // Copied, because toggling overwrites the marker that b refers to.
    const TRect old = b.Marker;
    t.Score.ToggleBookmark(3);
    EXPECT_EQ(b.Measure, 5);
    EXPECT_EQ(b.Staff, 0);
    ASSERT_EQ(t.Host.Log.size(), 2u);
    EXPECT_EQ(t.Host.Log[0].R, OffsetRect(old, 0, -v));
    EXPECT_EQ(t.Host.Log[1].R, OffsetRect(b.Marker, 0, -v));
    EXPECT_TRUE(t.Host.Log[1].Erase);

    // Reached with the present step; a bookmark never set leads to the start.
    t.View.SetCursor(0, 0, 0, 7, 1, 0, 0, 66);
    t.Score.GotoBookmark(3);
    EXPECT_EQ(std::vector<int>({t.View.FCursorMeasure, t.View.FCursorStaff, t.View.FCursorTime, t.View.FCursorStep}),
              std::vector<int>({5, 0, 0, 66}));
    t.View.SetCursor(0, 0, 0, 7, 1, 0, 128, 66);
    t.Score.GotoBookmark(7);
    EXPECT_EQ(std::vector<int>({t.View.FCursorPage, t.View.FCursorMeasure, t.View.FCursorStaff, t.View.FCursorTime}),
              std::vector<int>({0, 0, 0, 0}));
    t.Score.GotoBookmark(10); // out of range: nothing
    EXPECT_EQ(t.View.FCursorMeasure, 0);
}

// Recomputing a marker also validates the bookmark. If any part of its place no longer exists, the
// slot is cleared.
TEST(Bookmarks, AMarkerWhosePlaceIsGoneClearsTheBookmark)
{
    TQueryScore t;
    t.View.SetBookmark(1);
    ASSERT_TRUE(t.View.IsBookmarkSet(1));
    struct {
        const char* Name;
        void (*Spoil)(TCvWindow::TCvBookmark&);
    } const cases[] = {
        {"page", [](TCvWindow::TCvBookmark& b) { b.Page = 9; }},
        {"piece", [](TCvWindow::TCvBookmark& b) { b.Piece = 1; }},
        {"measure", [](TCvWindow::TCvBookmark& b) { b.Measure = 8; }},
        {"part", [](TCvWindow::TCvBookmark& b) { b.Part = 1; }},
        {"staff", [](TCvWindow::TCvBookmark& b) { b.Staff = 40; }},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, since the case before has cleared it.
        t.View.SetBookmark(1);
        c.Spoil(t.View.FBookmarks[1]);
        t.View.UpdateBookmarkMarker(1);
        EXPECT_FALSE(t.View.IsBookmarkSet(1)) << c.Name;
    }
    // Without an active view the score's commands do nothing.
    TCvScore lone;
    lone.ToggleBookmark(1);
    lone.GotoBookmark(1);
    EXPECT_FALSE(lone.IsBookmarkSet(1));
}

// The view timer ----------------------------------------------------------------------

struct TClockScope {
    TFakeClock Clock;
    TClockScope() { SetClock(&Clock); }
    ~TClockScope() { SetClock(nullptr); }
};

TEST(ViewTimer, CursorBlinksEveryHalfSecondAndStaysWhilePlaying)
{
    TClockScope clock;
    TQueryScore t;
    clock.Clock.SetTickCount(100000);
    t.View.RestartCursorBlink();
    std::vector<std::string> toggles;
    t.View.OnCursorChanged = [&](TObject*, bool Visible) {
        toggles.push_back(std::to_string(clock.Clock.TickCount() - 100000) + (Visible ? " shown" : " hidden"));
    };
    // 105 steps of 20 ms cover 2100 ms.
    for (int step = 0; step < 105; ++step) {
        clock.Clock.Advance(20);
        t.Score.TickWindows();
    }
    // A toggle needs more than 500 ms since the last one. At 500 nothing happens, at 520 the
    // cursor hides, and the next count starts there, which gives 1040, 1560 and 2080.
    EXPECT_EQ(toggles, (std::vector<std::string>{"520 hidden", "1040 shown", "1560 hidden", "2080 shown"}));
    // Hidden while playing starts: shown at the next step, then left alone.
    toggles.clear();
    // Hiding fires the event itself at 2100. The first tick at 2120 shows the cursor without
    // waiting for the half second, and the 59 ticks after it add nothing.
    t.View.ShowCursor(false);
    t.View.FPlay.FPlaying = true;
    for (int step = 0; step < 60; ++step) {
        clock.Clock.Advance(20);
        t.View.TimerTick();
    }
    t.View.FPlay.FPlaying = false;
    EXPECT_EQ(toggles, (std::vector<std::string>{"2100 hidden", "2120 shown"}));
    // Inside an update bracket nothing happens.
    toggles.clear();
    t.Score.BeginUpdate();
    // Two seconds would be more than enough for a toggle outside the bracket.
    clock.Clock.Advance(2000);
    t.View.TimerTick();
    t.Score.EndUpdate();
    EXPECT_TRUE(toggles.empty());
}

TEST(ViewTimer, AutoScrollShiftsTheDragStartByTheDistanceScrolled)
{
    TClockScope clock;
    TQueryScore t;
    // The enlarged page gives the horizontal bar a range to scroll, which the assertion below
    // confirms.
    t.View.SetZoom(400);
    TScrollBar& bar = t.View.HorzScrollBar();
    // The furthest position is the maximum less one page, not the maximum itself.
    const int end = bar.Max() - bar.PageSize();
    ASSERT_GT(end, 20);
    int pos = end - 12;
    t.View.ScrollBarScroll(bar, scPosition, pos);
    ASSERT_EQ(bar.Position(), end - 12);
    t.View.FDragStart = {300, 200};
    t.View.FDragPoint = {500, 300};
    t.View.FAutoScrollX = 8;
    TRecordingCanvas window;
    t.Host.WindowCanvas = &window;
    struct {
        int Position, StartX;
    } const steps[] = {{end - 4, 292}, {end, 288}, {end, 288}};
    for (const auto& s : steps) {
        t.View.TimerTick();
        EXPECT_EQ(bar.Position(), s.Position);
        EXPECT_EQ(t.View.FDragStart.X, s.StartX);
    }
    EXPECT_EQ(t.View.FDragStart.Y, 200);
    EXPECT_TRUE(window.Find("Rectangle").empty()); // no band under way

    // A rubber band is taken off at its old place and drawn at the shifted one.
    t.View.FBandActive = true;
    t.View.FAutoScrollX = -8;
    t.View.TimerTick();
    EXPECT_EQ(t.View.FDragStart.X, 296);
    // The pen combines by XOR, so drawing the same rectangle again removes it. The first call must
    // therefore use the old start and the old scroll position.
    const auto rects = window.Find("Rectangle");
    ASSERT_EQ(rects.size(), 2u);
    for (const TCanvasCall* r : rects) {
        EXPECT_EQ(r->Pen.Mode, pmXor);
        EXPECT_EQ(r->Pen.Style, psDot);
    }
    // Each in the scroll origin of its moment: the band keeps its place on the paper.
    ASSERT_EQ(bar.Position(), end - 8);
    const TRect area = t.View.GetPageArea();
    // Adding the scroll position and subtracting the page area's corner turns view coordinates
    // into those of the drawing. The left edge stays put, as 288 + end equals 296 + end - 8, while
    // the edge at the pointer moves with the scroll.
    const int before = end - area.Left, after = end - 8 - area.Left, dy = t.View.VertScrollBar().Position() - area.Top;
    EXPECT_EQ(std::vector<int>(rects[0]->Args.begin(), rects[0]->Args.begin() + 4),
              std::vector<int>({288 + before, 200 + dy, 500 + before, 300 + dy}));
    EXPECT_EQ(std::vector<int>(rects[1]->Args.begin(), rects[1]->Args.begin() + 4),
              std::vector<int>({296 + after, 200 + dy, 500 + after, 300 + dy}));
}

} // namespace

} // namespace WindowQueriesTestCases
