// Selecting by click and by rectangle on a laid-out score, and entering text
// by double click.

#include "InputFixture.h"
#include "score/model/items/Line.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Text.h"
#include "score/model/Routins.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace WindowClicksTestCases {

namespace {

// One part, one staff of two voices; measures 0 and 1 make the first system,
// 2 and 3 the second, under a clef and a time signature. Voice 0 has notes,
// voice 1 rests. A lyric under N0, a
// volta over the second system; a text and a diagonal line on the page.
struct TClickScore : TViewedLayout {
    // N0 to N2 fill measure 0, starting at ticks 0, 128 and 256; N3, N4 and N5 each fill one of
    // measures 1 to 3. R is indexed by measure.
    TCvNote* N[6];
    TCvItem* R[4];
    TCvLyric* Lyric;
    TCvText* Text;
    TCvItem* Line;
    TCvItem* Volta;
    // Short names for the items, used by Selected to report a selection as readable text.
    std::map<const TCvItem*, std::string> Names;
    // Counts the selection notifications since the last Select, which resets it.
    int Changed = 0;

    TClickScore() : TViewedLayout(1, 2)
    {
        // Kinds 2 and 4 are the clef and the time signature that the rectangle test looks up again
        // in measure 0.
        Mark(0, 2, 0, 1);
        Mark(0, 4, 0, 0)->PutU16(MarkBlock::Length, 0x0404);
        N[0] = Note(0, 0, 128, 35);
        N[1] = Note(0, 128, 128, 37);
        N[2] = Note(0, 256, 256, 39);
        N[3] = Note(1, 0, 512, 35);
        N[4] = Note(2, 0, 512, 35);
        N[5] = Note(3, 0, 512, 35);
        for (int m = 0; m < 4; ++m) R[m] = Rest(m, 0, 512, 0x01);
        Lyric = static_cast<TCvLyric*>(Add(0, 33, 0, 0));
        Lyric->Lines() = {"Hallo"};
        // The break after measure 1 puts N4, N5, R2 and R3 into the second system. The Alt+click
        // cases need this to tell a system from the whole piece.
        Column(1)->Block()[TCvColumn::TSettings::StaffBreak] = 1;
        Volta = ColumnMark(2, 171, 0, 1, 2);
        Volta->PutU16(MarkBlock::OffsetY, static_cast<uint16_t>(-160)); // its top 20 pixels above the staff
        Text = static_cast<TCvText*>(CvEditor::CreateItem(200, &Score));
        // Page coordinates run at 8 units to a pixel at 96 pixels per inch and zoom 100, so the
        // text sits at (100, 500) on its page and the line below runs from (100, 800) to (500,
        // 1000).
        Text->PutU16(TextBlock::X, 800);
        Text->PutU16(TextBlock::Y, 4000);
        // Pages are numbered from 1 here, while E finds the same object through Page(0).
        Text->PutU16(TextBlock::Page, 1);
        Text->Lines() = {"Text"};
        Line = CvEditor::CreateItem(202, &Score);
        Line->PutU16(LineBlock::X1, 800);
        Line->PutU16(LineBlock::Y1, 6400);
        Line->PutU16(LineBlock::X2, 4000);
        Line->PutU16(LineBlock::Y2, 8000);
        Line->PutU16(LineBlock::Page, 1);
        // Everything must be in the score by now: E and the rectangles built on it read the
        // elements that this layout places.
        Lay();
        for (int k = 0; k < 6; ++k) Names[N[k]] = "N" + std::to_string(k);
        for (int k = 0; k < 4; ++k) Names[R[k]] = "R" + std::to_string(k);
        Names[Lyric] = "Ly";
        Names[Text] = "T";
        Names[Line] = "L";
        Names[Volta] = "V";
        // The handler captures this, so the fixture has to stay where it was constructed.
        View.OnSelectedChanged = [this](TObject*) { ++Changed; };
    }

    // The item's placed element; a page object's from its page.
    PCvCalcItem E(const TCvItem* Item)
    {
        // Items with a placement of their own are answered directly. The rest are searched for on
        // the first page only, and null comes back if nothing matches; Client uses the result
        // unchecked, so its item must have been laid out.
        if (Item->Placement()) return Item->Placement();
        for (const auto& e : Page(0).PageItems)
            if (e->Item == Item) return e.get();
        return nullptr;
    }
    TRect Client(const TCvItem* Item)
    {
        // Converts with the element's own page, so the points derived from it are client points
        // that can be passed straight to the click methods.
        return View.ElementToClientRect(E(Item), E(Item)->Box, View.ElementPage(E(Item)));
    }
    TPoint Centre(const TCvItem* Item)
    {
        const TRect r = Client(Item);
        // For the diagonal line the middle of the box also lies on the line itself, which is why
        // its click case can use this.
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The names of the selected items.
    std::set<std::string> Selected() const
    {
        // A set, so several selected elements of one item count once and the order of selecting
        // does not matter.
        std::set<std::string> s;
        auto name = [&](PCvCalcItem e) {
            if (!e->Item) return;
            const auto it = Names.find(e->Item);
            // An item without a name is reported by its kind, so an unexpected one makes the
            // comparison fail visibly instead of vanishing.
            s.insert(it == Names.end() ? "kind " + std::to_string(e->Item->Kind()) : it->second);
        };
        // The selection lives in two places: lists per measure, which may be null, and a flat list
        // of objects. Both are merged here.
        for (const auto& sel : View.FSelection)
            for (const auto& list : sel->Measures)
                if (list)
                    for (PCvCalcItem e : *list) name(e);
        for (PCvCalcItem e : View.FSelectedObjects) name(e);
        return s;
    }
    // Adds to whatever is already selected; clear first for a fresh start. The count is reset
    // last, so the setup's own notifications are not counted.
    void Select(std::initializer_list<const TCvItem*> Items)
    {
        for (const TCvItem* item : Items) View.AddToSelection(E(item));
        Changed = 0;
    }
};

// Empty paper: right of the first system's notes, above the text.
TPoint Paper(TClickScore& t)
{
    // The point lies 20 pixels above the text's top left corner; the cases rely on no element
    // being there.
    const TRect r = t.Client(t.Text);
    return {r.Left, r.Top - 20};
}

// Where and Before are functions because each case gets its own score, whose positions are known
// only after layout. Before makes the starting selection and returns it.
struct TClickCase {
    const char* Name;
    std::function<TPoint(TClickScore&)> Where;
    bool Ctrl, Alt;
    std::function<std::set<std::string>(TClickScore&)> Before;
    bool Result;
    std::set<std::string> After;
};

// Alt gathers items like the one clicked, notes or rests, from the same voice: within the system,
// or through the piece when Ctrl is held too. What was selected before stays.
const TClickCase ClickCases[] = {
    {"plain click on an unselected note",
     [](TClickScore& t) { return t.Centre(t.N[1]); },
     false,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     true,
     {"N1"}},
    {"plain click on a selected note keeps the selection",
     [](TClickScore& t) { return t.Centre(t.N[0]); },
     false,
     false,
     [](TClickScore& t) {
         // Two notes are selected, so keeping both differs from narrowing the selection to the
         // clicked one.
         t.Select({t.N[0], t.N[2]});
         return t.Selected();
     },
     true,
     {"N0", "N2"}},
    {"Ctrl+click on a selected note removes it",
     [](TClickScore& t) { return t.Centre(t.N[0]); },
     true,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0], t.N[2]});
         return t.Selected();
     },
     true,
     {"N2"}},
    {"Ctrl+click on an unselected note adds it",
     [](TClickScore& t) { return t.Centre(t.N[1]); },
     true,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     true,
     {"N0", "N1"}},
    {"plain click on empty paper clears",
     Paper,
     false,
     false,
     [](TClickScore& t) {
         // A miss returns false, yet one notification is expected because N0 is dropped.
         t.Select({t.N[0]});
         return t.Selected();
     },
     false,
     {}},
    {"Ctrl+click on empty paper keeps",
     Paper,
     true,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     false,
     {"N0"}},
    {"Alt+click: the notes of the part and voice in the system, added",
     [](TClickScore& t) { return t.Centre(t.N[1]); },
     false,
     true,
     [](TClickScore& t) {
         // R2 belongs to the other voice and the other system, so its survival shows that the old
         // selection is kept, and the absence of N4 and N5 shows the limit to the system.
         t.Select({t.R[2]});
         return t.Selected();
     },
     true,
     {"N0", "N1", "N2", "N3", "R2"}},
    {"Alt+Ctrl+click: the notes of the part and voice in the piece",
     [](TClickScore& t) { return t.Centre(t.N[1]); },
     true,
     true,
     [](TClickScore& t) {
         t.Select({t.R[2]});
         return t.Selected();
     },
     true,
     {"N0", "N1", "N2", "N3", "N4", "N5", "R2"}},
    {"Alt+click on a rest: the rests of the voice in the system",
     [](TClickScore& t) { return t.Centre(t.R[3]); },
     false,
     true,
     [](TClickScore& t) {
         // Selects nothing and just resets the count. R0 and R1 stay out of the result because
         // they are in the first system.
         t.Select({});
         return t.Selected();
     },
     true,
     {"R2", "R3"}},
    {"Alt+click on a selected note keeps it",
     [](TClickScore& t) { return t.Centre(t.N[4]); },
     true,
     true,
     [](TClickScore& t) {
         // Ctrl is held as well, and Ctrl alone would remove a selected note; with Alt the clicked
         // N4 stays and the whole piece is taken.
         t.Select({t.N[4]});
         return t.Selected();
     },
     true,
     {"N0", "N1", "N2", "N3", "N4", "N5"}},
    {"click on the text object",
     [](TClickScore& t) { return t.Centre(t.Text); },
     false,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     true,
     {"T"}},
    {"click on the diagonal line",
     [](TClickScore& t) { return t.Centre(t.Line); },
     false,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     true,
     {"L"}},
    {"click in the line's box far from the line",
     [](TClickScore& t) {
         const TRect r = t.Client(t.Line);
         // Near the top right corner of the box, while the line reaches its right end at the
         // bottom. The box alone must not count as a hit, so this behaves like a click on empty
         // paper.
         return TPoint{r.Right - 4, r.Top + 4};
     },
     false,
     false,
     [](TClickScore& t) {
         t.Select({t.N[0]});
         return t.Selected();
     },
     false,
     {}},
};

// The notification count does not follow the visible change: a plain click on an already selected
// note expects one even though the set stays the same, while Ctrl+click on empty paper expects
// none.
TEST(SelectAtPoint, ClickScenarios)
{
    for (const TClickCase& c : ClickCases) {
        TClickScore t;
        const TPoint p = c.Where(t);
        // Runs the setup, so it has to precede the click. Whether anything was selected matters
        // later, as clearing an empty selection notifies nobody.
        const bool had = !c.Before(t).empty();
        // The third argument asks for an exclusive selection, which holding Ctrl turns off.
        EXPECT_EQ(t.View.SelectAtPoint(p, true, !c.Ctrl, c.Alt), c.Result) << c.Name;
        EXPECT_EQ(t.Selected(), c.After) << c.Name;
        // The batch flag must be down again after hits and misses alike.
        EXPECT_FALSE(t.View.FSelectBatch) << c.Name;
        // Listeners are told once when anything was hit or the selection went away.
        EXPECT_EQ(t.Changed, c.Result || (had && c.After.empty()) ? 1 : 0) << c.Name;
    }
}

TEST(SelectAtPoint, AMusicHitSetsThePointerFields)
{
    TClickScore t;
    // The step and the offsets are those of the point on the hit's staff,
    // whatever the pointer held before.
    t.View.PositionAtPoint(t.Centre(t.N[2]), false);
    ASSERT_EQ(t.View.FPointerRow, t.E(t.N[2])->Row);
    // Reference values taken from plain pointer positioning at the same point; the click has to
    // arrive at the same ones.
    const int step = t.View.FPointerStep, staffY = t.View.FPointerStaffY, partY = t.View.FPointerPartY;
    // Deliberately wrong values, so fields the click fails to write cannot match by chance.
    t.View.FPointerStep = 44;
    t.View.FPointerStaffY = t.View.FPointerPartY = -999;
    ASSERT_TRUE(t.View.SelectAtPoint(t.Centre(t.N[2]), true, true, false));
    EXPECT_EQ(t.View.FPointerMeasureRec, &t.Record(0));
    EXPECT_EQ(t.View.FPointerRow, t.E(t.N[2])->Row);
    EXPECT_EQ(t.View.FPointerTime, 256);
    EXPECT_EQ(t.View.FPointerMeasure, 0);
    EXPECT_EQ(t.View.FPointerStep, step);
    EXPECT_EQ(t.View.FPointerStaffY, staffY);
    EXPECT_EQ(t.View.FPointerPartY, partY);
    // R3 starts at tick 0 of measure 3 in the second system, so record, measure and time all have
    // to change from the previous hit.
    ASSERT_TRUE(t.View.SelectAtPoint(t.Centre(t.R[3]), true, true, false));
    EXPECT_EQ(t.View.FPointerMeasureRec, &t.Record(3));
    EXPECT_EQ(t.View.FPointerMeasure, 3);
    EXPECT_EQ(t.View.FPointerTime, 0);
    EXPECT_EQ(t.View.FPointerStaff, 0);
    // The element in text entry takes no click.
    t.View.SetTextElement(t.E(t.Text));
    // The same click selects the text in the table above; here it must return false and leave the
    // text entry running.
    EXPECT_FALSE(t.View.SelectAtPoint(t.Centre(t.Text), true, true, false));
    EXPECT_EQ(t.View.FTextElement, t.E(t.Text));
}

TEST(SelectAtPoint, AVoltaTakesClicksOnItsTopStripAndRightEnd)
{
    TClickScore t;
    const auto voltas = t.Elements(2, 171);
    ASSERT_FALSE(voltas.empty());
    const TRect r = t.View.ElementToClientRect(voltas[0], voltas[0]->Box, 0);
    // 8 units of top strip and 2 of right end at zoom 100 and 96 pixels per inch.
    ASSERT_GT(r.Height(), 10);
    // With more than 10 pixels each way, the top strip and the right end leave room between them
    // for the points that must miss.
    ASSERT_GT(r.Width(), 10);
    // Each pair brackets an edge: 8 pixels below the top still hits and 9 misses; 2 pixels from
    // the right hits and 3 misses. The last two points lie near the bottom, clear of the top
    // strip.
    struct {
        TPoint P;
        bool Hit;
    } const cases[] = {
        {{r.Left, r.Top}, true},
        {{r.Left + 1, r.Top + 8}, true},
        {{r.Left + 1, r.Top + 9}, false},
        {{r.Right - 2, r.Bottom - 1}, true},
        {{r.Right - 3, r.Bottom - 1}, false},
    };
    for (const auto& c : cases) {
        // The clicks below are not exclusive, so a volta left from the previous point would still
        // be selected and spoil the comparison.
        t.View.ClearSelection();
        t.Select({t.N[0]});
        EXPECT_EQ(t.View.SelectAtPoint(c.P, true, false, false), c.Hit) << c.P.X - r.Left << "," << c.P.Y - r.Top;
        const std::set<std::string> after = c.Hit ? std::set<std::string>{"N0", "V"} : std::set<std::string>{"N0"};
        EXPECT_EQ(t.Selected(), after);
    }
}

TEST(SelectInRect, BandsMeetElements)
{
    TClickScore t;
    // Around N1 only: the exclusive band replaces the selection.
    t.Select({t.N[3]});
    const TRect n1 = t.Client(t.N[1]);
    // Shrinking the note's box by a pixel on each side keeps the band off its neighbours. The
    // exclusive band drops N3 and takes N1, with one notification for both.
    EXPECT_TRUE(t.View.SelectInRect(InflateRect(n1, -1, -1), true));
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"N1"}));
    EXPECT_EQ(t.Changed, 1);
    EXPECT_FALSE(t.View.FSelectBatch);
    // A band with Alt adds.
    EXPECT_TRUE(t.View.SelectInRect(InflateRect(t.Client(t.N[5]), -1, -1), false));
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"N1", "N5"}));
    // A band that touches the text's box meets it.
    const TRect text = t.Client(t.Text);
    // The band starts exactly at the bottom right corner of the text, so sharing a single point is
    // enough to meet it.
    EXPECT_TRUE(t.View.SelectInRect(Rect(text.Right, text.Bottom, text.Right + 5, text.Bottom + 5), true));
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"T"}));
    // Nothing met: the selection stays, also for an exclusive band.
    t.Changed = 0;
    const TPoint paper = Paper(t);
    // Unlike a plain click on empty paper, which clears, an exclusive band that meets nothing
    // leaves the text selected and notifies nobody.
    EXPECT_FALSE(t.View.SelectInRect(Rect(paper.X, paper.Y, paper.X + 2, paper.Y + 2), true));
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"T"}));
    EXPECT_EQ(t.Changed, 0);
}

TEST(SelectInRect, TheFirstClefAndTheTimeSignatureAreNotTaken)
{
    TClickScore t;
    t.Select({t.N[3]});
    TRect band;
    for (int kind : {2, 4})
        for (PCvCalcItem e : t.Elements(0, kind)) band = UnionRect(band, t.View.ElementToClientRect(e, e->Box, 0));
    // An empty band would meet nothing and let the expectations below hold for the wrong reason.
    ASSERT_FALSE(band.IsEmpty());
    const TRect n0 = t.Client(t.N[0]);
    ASSERT_LT(band.Right, n0.Left) << "the band must stay clear of the first note";
    // The band covers both signs completely and still counts as meeting nothing, so N3 survives
    // although the band is exclusive.
    EXPECT_FALSE(t.View.SelectInRect(band, true));
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"N3"}));
}

TEST(PointNearLine, TheLinesPageAndTheScreenResolution)
{
    TClickScore t;
    // Built without a score and handed directly to the check, so no layout is involved.
    TCvLine line(nullptr);
    line.SetKind(202);
    line.PutU16(LineBlock::X1, 0);
    line.PutU16(LineBlock::Y1, 0);
    line.PutU16(LineBlock::X2, 800);
    line.PutU16(LineBlock::Y2, 800);
    // Page 1 of two at 192 pixels per inch: the line runs from (1000, 50)
    // to (1200, 250) in view pixels; 6 units are 12 pixels.
    const auto saved = t.View.FPageRects;
    t.View.FPixelsPerInch = 192;
    // The layout may have produced a single page; the resize only grows the list, so index 1
    // exists.
    if (t.View.FPageRects.size() < 2) t.View.FPageRects.resize(2);
    t.View.FPageRects[1] = {1000, 50, 2000, 1500};
    // The line has a slope of 1, so 8 pixels off both ways is about 11.3 away and near, while 9 is
    // about 12.7 and beyond the 12 allowed. The point (100, 100) would lie on the line if the
    // page's offset were left out.
    struct {
        TPoint P;
        bool Near;
    } const cases[] = {
        {{1100, 150}, true},  {{1200, 250}, true}, {{1108, 142}, true},
        {{1109, 141}, false}, {{100, 100}, false}, {{1150, 150}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(t.View.PointNearLine(line, c.P, 1), c.Near) << c.P.X << "," << c.P.Y;
    // Both ends in one point: always near.
    line.PutU16(LineBlock::X2, 0);
    // A line without length has no direction to measure from, so even (0, 0), far from the page's
    // corner at (1000, 50), counts as near.
    line.PutU16(LineBlock::Y2, 0);
    EXPECT_TRUE(t.View.PointNearLine(line, {0, 0}, 1));
    t.View.FPixelsPerInch = 96;
    t.View.FPageRects = saved;
}

TEST(EditTextAtPoint, LyricsAndTextsOnly)
{
    TClickScore t;
    // A note is no text: the call returns false and no entry begins.
    EXPECT_FALSE(t.View.EditTextAtPoint(t.Centre(t.N[2])));
    EXPECT_EQ(t.View.FTextElement, nullptr);
    EXPECT_TRUE(t.View.EditTextAtPoint(t.Centre(t.Lyric)));
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextElement->Item, t.Lyric);
    // The lyric is still being edited at this point, so this also covers moving the entry straight
    // from one element to another.
    EXPECT_TRUE(t.View.EditTextAtPoint(t.Centre(t.Text)));
    ASSERT_NE(t.View.FTextElement, nullptr);
    EXPECT_EQ(t.View.FTextElement->Item, t.Text);
    EXPECT_FALSE(t.View.FSelectBatch);
    // Ends the entry before the fixture's destructor takes the score away from the view.
    t.View.SetTextElement(nullptr);
}

} // namespace

} // namespace WindowClicksTestCases
