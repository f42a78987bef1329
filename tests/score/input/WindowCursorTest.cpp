// The view cursor on a laid-out score: its setters and validation, the show
// count, its XOR line and tick, the page it stands on, and the mouse placing it.

#include "InputFixture.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace WindowCursorTestCases {

namespace {

// One part of two staves of two voices, the lower one under clef code 2 from
// measure 1; three measures of rests.
struct TCursorScore : TViewedLayout {
    TCursorScore() : TViewedLayout(2, 2)
    {
        for (int m = 0; m < 3; ++m) {
            Rest(m, 0, 512);
            Rest(m, 0, 512, 0x10);
        }
        Note(1, 128, 128, 35, 0x11);
        Mark(1, 2, 0, 2, 0x10);
        Lay();
    }
};

std::string Str(TPoint p) { return "(" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ")"; }

// The XOR lines drawn.
std::vector<std::string> Lines(const TRecordingCanvas& c)
{
    std::vector<std::string> lines;
    for (const TCanvasCall* call : c.Find("LineTo"))
        if (call->Pen.Mode == pmXor)
            lines.push_back(Str(call->PenPos) + "-" + Str({call->Args[0], call->Args[1]}) + " $" +
                            std::to_string(call->Pen.Color) + (call->Pen.Mode == pmXor ? " xor" : " copy") + " w" +
                            std::to_string(call->Pen.Width));
    return lines;
}

TEST(CursorSetters, StepStaysInThePitchRangeOfTheClefAtTheCursor)
{
    // Step + clef offset stays in 37..89. Under offset -12 a request of 100
    // (pitch 88) is inside the range and stays 100; 102 is limited to 101.
    struct {
        int Staff, Measure, Request, Stored;
    } const cases[] = {
        {0, 0, 35, 37},   {0, 0, 95, 89}, {0, 0, 60, 60}, {1, 1, 100, 100},
        {1, 1, 102, 101}, {1, 1, 30, 49}, {1, 0, 30, 37}, // before the clef change: offset 0
    };
    for (const auto& c : cases) {
        TCursorScore t;
        t.View.FCursorStaff = c.Staff;
        t.View.FCursorMeasure = c.Measure;
        t.View.SetCursorStep(c.Request);
        EXPECT_EQ(t.View.FCursorStep, c.Stored) << c.Staff << "/" << c.Measure << ": " << c.Request;
    }
}

TEST(CursorSetters, FretWrapsBelowTheLargestFretCount)
{
    struct {
        int Frets, Request, Stored;
    } const cases[] = {{24, 255, 23}, {24, 24, 0}, {24, 5, 5}, {0, 255, 254}, {0, 254, 254}};
    for (const auto& c : cases) {
        TCursorScore t;
        t.Staff(0)->SetFretCount(static_cast<uint8_t>(std::min(c.Frets, 12)));
        t.Staff(1)->SetFretCount(static_cast<uint8_t>(c.Frets));
        t.View.SetFret(static_cast<uint8_t>(c.Request));
        EXPECT_EQ(t.View.FCursorFret, c.Stored) << c.Frets << ": " << c.Request;
        EXPECT_EQ(t.View.FHint, c.Stored ? std::to_string(c.Stored) : std::string()) << c.Frets << ": " << c.Request;
    }
}

TEST(CursorSetters, TheChosenFretIsTheOneTablatureEntryTakes)
{
    TCursorScore t;
    t.Staff(1)->SetTablature(true);
    t.Staff(1)->SetFretCount(24);
    t.View.FCursorStaff = 1;
    t.View.FCursorMeasure = 2;
    // The wheel with Alt steps the same fret that SetFret sets.
    t.View.SetFret(5);
    t.View.DoMouseWheel(ssAlt, 120, {10, 10});
    EXPECT_EQ(t.View.FCursorFret, 6);
    EXPECT_EQ(t.View.FHint, "6");
    TCvNote* note = t.Score.InsertNote(4, 0, 128, nullptr, 0, 0, true);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetU8(NoteBlock::Fret), 7); // stored as fret + 1
    // The insert marker's hint over a tablature staff names it too.
    t.View.FHint.clear();
    t.View.SetInsertKind(1);
    t.View.ShowInsertHint({0, 0}, true);
    EXPECT_EQ(t.View.FHint, "6");
}

TEST(CursorSetters, SetCursorValidatesFiresOnceAndNothingForTheSameValues)
{
    TCursorScore t;
    std::vector<std::string> events;
    t.View.OnActiveChanged = [&](TObject* o) { events.push_back(o == t.Staff(1)->GetVoice(1) ? "voice" : "other"); };
    t.View.OnCursorChanged = [&](TObject*, bool v) { events.push_back(v ? "shown" : "hidden"); };
    t.View.SetCursor(0, 0, 0, 0, 0, 0, 0, 60);
    EXPECT_TRUE(events.empty());
    // Out of range: staff, voice, measure and time are brought back into the score.
    t.View.SetCursor(0, 0, 0, 7, 5, 9, 900, 64);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden", "shown", "voice"}));
    EXPECT_EQ(std::vector<int>({t.View.FCursorMeasure, t.View.FCursorStaff, t.View.FCursorVoice, t.View.FCursorTime,
                                t.View.FCursorStep}),
              std::vector<int>({2, 1, 1, 0, 64}));
    // Time setters neither validate nor fire OnActiveChanged.
    events.clear();
    t.View.SetCursorTime(128);
    t.View.SetActiveMeasure(1);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden", "shown", "hidden", "shown"}));
    // Snapping to the nearest event of the cursor's voice.
    t.View.SetCursorMeasure(1, 200, true);
    EXPECT_EQ(t.View.FCursorTime, 128);
    t.View.SetCursorPieceMeasure(0, 2, 300, true);
    EXPECT_EQ(t.View.FCursorTime, 0);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
}

TEST(CursorValidation, IndexesAndPageFollowTheScore)
{
    TCursorScore t;
    // Three more pieces' worth of measures put the last ones on a second page.
    for (int m = 3; m < 150; ++m) t.Rest(m, 0, 512);
    t.Lay();
    ASSERT_GT(t.Score.PageCount, 1);
    const int last = t.Piece->MeasureCount - 1;
    t.View.FCursorPiece = 4;
    t.View.FCursorPart = 3;
    t.View.FCursorMeasure = 900;
    t.View.FCursorTime = 512;
    t.View.ValidateCursor(false, 0);
    EXPECT_EQ(t.View.FCursorPiece, 0);
    EXPECT_EQ(t.View.FCursorPart, 0);
    EXPECT_EQ(t.View.FCursorMeasure, last);
    EXPECT_EQ(t.View.FCursorTime, 0);
    EXPECT_EQ(t.View.FCursorPage, t.Score.PageCount - 1);
    t.View.FCursorMeasure = -3;
    t.View.ValidateCursor(false, 0);
    EXPECT_EQ(t.View.FCursorMeasure, 0);
    EXPECT_EQ(t.View.FCursorPage, 0);
}

TEST(CursorShow, CountBalancesAndDrawsOnlyAtTransitions)
{
    TCursorScore t;
    TRecordingCanvas window;
    t.Host.WindowCanvas = &window;
    t.View.FCursorShowCount = 9999; // a view never painted
    // The first paint: the hide only starts the count, the show draws.
    TRecordingCanvas paint;
    t.Host.PaintInvalid(t.View, paint);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
    EXPECT_EQ(Lines(paint).size(), 2u); // line and tick
    // Two nested hides and one show leave it hidden; the second show draws.
    t.View.ShowCursor(false);
    t.View.ShowCursor(false);
    t.View.ShowCursor(true);
    EXPECT_EQ(t.View.FCursorShowCount, -1);
    EXPECT_EQ(t.Host.WindowDraws, 1);
    t.View.ShowCursor(true);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
    EXPECT_EQ(t.Host.WindowDraws, 2);
    // Hiding and showing draw the same figure: XOR takes it off again.
    const auto lines = Lines(window);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], lines[2]);
    EXPECT_EQ(lines[1], lines[3]);
    ASSERT_FALSE(t.Host.Shown.empty());
    EXPECT_FALSE(t.Host.Shown[0].IsEmpty());
    // Preview, print and export neither count nor draw.
    for (TCvWindowStyle style : {wsPreview, wsPrint, wsExport}) {
        t.View.FStyle = style;
        t.View.ShowCursor(false);
        EXPECT_EQ(t.View.FCursorShowCount, 0);
    }
    EXPECT_EQ(t.Host.WindowDraws, 2);
}

TEST(CursorShow, LineTickColourAndVoiceShift)
{
    TCursorScore t;
    TRecordingCanvas window;
    t.Host.WindowCanvas = &window;
    t.View.ShowCursor(false);
    window.Clear();
    t.View.ShowCursor(true);
    const TCvLayoutRow& row = t.Row(0, 0);
    const TCvMeasureLayout& m = t.Record(0);
    const TRect area = t.View.GetPageArea();
    const int x = area.Left + t.View.Model8ToScreen(m.Left + m.Slots[0]) - 3;
    const int top = area.Top + t.View.Model8ToScreen(row.TopLine);
    const int bottom = area.Top + t.View.Model8ToScreen(row.BottomLine);
    const int e = TViewedLayout::LineSpace;
    // Unfocused in teal; the first of two voices one line space up; the tick
    // at step 60, one line space below the bottom line, not shifted.
    EXPECT_EQ(Lines(window),
              (std::vector<std::string>{
                  "(" + std::to_string(x) + ", " + std::to_string(top - e) + ")-(" + std::to_string(x) + ", " +
                      std::to_string(bottom - e) + ") $" + std::to_string(clTeal) + " xor w2",
                  "(" + std::to_string(x - 4) + ", " + std::to_string(top + 5 * e) + ")-(" + std::to_string(x + 4) +
                      ", " + std::to_string(top + 5 * e) + ") $" + std::to_string(clTeal) + " xor w1"}));
    window.Clear();
    t.View.WMSetFocus();
    t.View.FCursorVoice = 1; // changed while hidden by the next pair only in tests
    window.Clear();
    t.View.ShowCursor(false);
    window.Clear();
    t.View.ShowCursor(true);
    const auto lines = Lines(window);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "(" + std::to_string(x) + ", " + std::to_string(top + e) + ")-(" + std::to_string(x) + ", " +
                  std::to_string(bottom + e) + ") $" + std::to_string(clYellow) + " xor w2");
}

TEST(CursorPage, ActivePageKeepsTheRowAndTheMeasureOffsetInTheSystem)
{
    TCursorScore t;
    for (int m = 3; m < 150; ++m) t.Rest(m, 0, 512);
    t.Lay();
    ASSERT_GT(t.Score.PageCount, 1);
    const TCvLayoutPage& second = t.Page(1);
    ASSERT_FALSE(second.Systems.empty());
    t.View.FCursorStaff = 1;
    t.View.FCursorVoice = 1;
    t.View.FCursorMeasure = 1;
    t.View.SetActivePage(1);
    EXPECT_EQ(t.View.FCursorPage, 1);
    const TCvLayoutSystem& first = *second.Systems[0];
    EXPECT_EQ(t.View.FCursorMeasure, first.FirstMeasure + 1);
    EXPECT_EQ(t.View.FCursorStaff, 1);
    EXPECT_EQ(t.View.FCursorShowCount, 0);
    t.View.SetActivePage(-5);
    EXPECT_EQ(t.View.FCursorPage, 0);
    EXPECT_EQ(t.View.FCursorMeasure, 1);
}

TEST(CursorPointer, PressPlacesTheCursorButKeepsTheVoice)
{
    TCursorScore t;
    t.View.FCursorVoice = 1;
    int events = 0;
    t.View.OnActiveChanged = [&](TObject*) { ++events; };
    const TPoint p = t.At(1, 128, t.Row(0, 1), 66);
    t.View.PositionAtPoint(p, false);
    t.View.SetCursorAtPointer(p);
    EXPECT_EQ(std::vector<int>({t.View.FCursorStaff, t.View.FCursorMeasure, t.View.FCursorTime, t.View.FCursorStep,
                                t.View.FCursorVoice}),
              std::vector<int>({1, 1, 128, 66, 1}));
    EXPECT_EQ(t.View.FCursorRow, &t.Row(0, 1));
    EXPECT_EQ(events, 1);
    // The same place again, whatever the voice: nothing.
    t.View.FCursorVoice = 0;
    t.View.SetCursorAtPointer(p);
    EXPECT_EQ(events, 1);
}

} // namespace

} // namespace WindowCursorTestCases
