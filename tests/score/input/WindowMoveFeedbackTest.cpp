// Dragging the selection: the elements stored as moved and their screen areas
// invalidated, the anchor links with their arrowheads, and the anchor a
// re-anchoring move chooses, with its fallback over another piece.

#include "InputFixture.h"
#include "platform/RecordingCanvas.h"
#include "score/input/MoveLinks.h"
#include "score/render/PageDrawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace CvMoveLinks;

namespace WindowMoveFeedbackTestCases {

namespace {

// Checks what the user sees while a selection is dragged, first the geometry and lookup helpers
// alone and then the whole of DrawMoveFeedback. The helper tests feed tables of cases to
// LinkPoints, ArrowHead and the searches through measure records. The feedback tests share
// TMoveScore, which lays out a small score, sets the drag state on the view directly and sends
// window drawing to a recording canvas. A test selects placements, calls Drag and then
// DrawMoveFeedback, and compares the host's logged invalidations, the canvas calls or the view's
// anchor fields with areas worked out from the unmoved boxes.
TEST(MoveLinks, LinkPointsByWhereTheAnchorLies)
{
    const TRect m = Rect(100, 100, 140, 120); // middle x 120, middle y 110
    // P is the start on the moved rectangle, Q the end on the anchor, and PLeft the start when the
    // flag is true. The flag swaps the middle x 120 for the left edge 100 on a top or bottom
    // start, and leaves side starts alone. The first anchor also lies left of m and the second
    // also right of it, so above and below win over the sides. Q takes the anchor's left edge in
    // each row, even where the anchor lies wholly to the left.
    struct TCase {
        TRect A;
        TPoint P, Q, PLeft;
    } cases[] = {
        {Rect(50, 40, 60, 90), {120, 100}, {50, 90}, {100, 100}},       // above
        {Rect(150, 130, 160, 170), {120, 120}, {150, 130}, {100, 120}}, // below
        {Rect(80, 100, 90, 130), {100, 110}, {80, 115}, {100, 110}},    // left
        {Rect(160, 90, 170, 120), {140, 110}, {160, 105}, {140, 110}},  // right
        {Rect(110, 95, 300, 125), {120, 120}, {110, 110}, {100, 120}},  // overlapping
    };
    for (const TCase& c : cases) {
        TPoint p, q;
        LinkPoints(m, c.A, false, p, q);
        EXPECT_EQ(p, c.P) << c.A.Left;
        EXPECT_EQ(q, c.Q) << c.A.Left;
        LinkPoints(m, c.A, true, p, q);
        EXPECT_EQ(p, c.PLeft) << c.A.Left;
        EXPECT_EQ(q, c.Q) << c.A.Left;
    }
}

TEST(MoveLinks, ArrowHeadPointsBackAlongTheLink)
{
    // The base of the head lies 6 back from the tip Q, with a corner 1 to either side. For the
    // diagonal, 6 back is about 4.24 on each axis, so the base centre is (5.76, 5.76); 0.71 to
    // either side gives about (5.05, 6.46) and (6.46, 5.05), expected as (5, 6) and (6, 5).
    // Opposite directions keep the corner order: rightward and leftward both list the smaller y
    // first.
    struct TCase {
        TPoint P, Q, B, C;
    } cases[] = {
        {{0, 0}, {10, 0}, {4, -1}, {4, 1}},      // rightward
        {{10, 0}, {0, 0}, {6, -1}, {6, 1}},      // leftward
        {{0, 0}, {0, 10}, {1, 4}, {-1, 4}},      // downward: dx = 0
        {{0, 10}, {0, 0}, {1, 6}, {-1, 6}},      // upward
        {{0, 0}, {10, 10}, {5, 6}, {6, 5}},      // diagonal
        {{0, 0}, {-20, 10}, {-14, 8}, {-15, 6}}, // down-left
    };
    for (const TCase& c : cases) {
        const auto head = PageDraw::ArrowHead(c.Q, c.Q.X - c.P.X, c.Q.Y - c.P.Y, 6, 1);
        EXPECT_EQ(head[0], c.Q);
        EXPECT_EQ(head[1], c.B) << c.Q.X << "," << c.Q.Y;
        EXPECT_EQ(head[2], c.C) << c.Q.X << "," << c.Q.Y;
    }
}

// A bare measure record over notes of a two-part score, in list order.
struct TNoteRecord : TLayoutScore {
    TCvMeasureLayout Record;

    // The second part is there for the case whose first note belongs to part 1.
    TNoteRecord() { AddPart(1); }
    TCvCalcItem* Add(int Part, int Time, int Key, bool StemDown)
    {
        // The note goes into measure 0 whatever its time; the searches under test read the record
        // filled here by hand, so no layout is run.
        TCvNote* note = Note(0, Time, 128, 35, Key, Part);
        if (StemDown) note->PutU8(NoteBlock::Flags, nfStemDown);
        // The element is reset as a whole before Item is set, because a reset afterwards would
        // wipe the pointer.
        TCvCalcItem* e = Record.TakeElement();
        *e = TCvCalcItem{};
        e->Item = note;
        return e;
    }
};

TEST(MoveLinks, ChordNoteIsTheLastStemDownNoteOfTheVoiceThere)
{
    struct TNote {
        int Part, Time, Key;
        bool Down;
    };
    // The search starts at the first note of the part and staff at the time, in whichever voice,
    // and then moves on to later stem-down notes of the wanted voice. In "stem-down notes follow"
    // it starts at index 0, a note of voice 1, and ends at index 2. In "other voices pass" the
    // note at 128 does not stop it, since its voice differs; the same time in the wanted voice
    // does stop it in the case before.
    struct TCase {
        const char* Name;
        std::vector<TNote> Notes;
        int Key, Time;
        int Expected; // index in Notes, -1 none
    } cases[] = {
        {"first of the staff at the time", {{0, 0, 0x01, false}, {0, 0, 0x00, false}}, 0x00, 0, 0},
        {"stem-down notes follow", {{0, 0, 0x01, false}, {0, 0, 0x00, true}, {0, 0, 0x00, true}}, 0x00, 0, 2},
        {"a stem-up note ends the search", {{0, 0, 0x00, true}, {0, 0, 0x00, false}, {0, 0, 0x00, true}}, 0x00, 0, 0},
        {"another time ends it", {{0, 0, 0x00, true}, {0, 128, 0x00, true}, {0, 0, 0x00, true}}, 0x00, 0, 0},
        {"other voices pass", {{0, 0, 0x00, true}, {0, 128, 0x01, false}, {0, 0, 0x00, true}}, 0x00, 0, 2},
        {"another part's note is not it", {{1, 0, 0x00, true}, {0, 0, 0x00, false}}, 0x00, 0, 1},
        {"no note of the staff", {{0, 0, 0x00, true}}, 0x10, 0, -1},
        {"no note at the time", {{0, 0, 0x00, true}}, 0x00, 128, -1},
    };
    for (const TCase& c : cases) {
        // A new record for each case, since Add only appends and list order decides the result.
        TNoteRecord t;
        std::vector<TCvCalcItem*> elements;
        for (const TNote& n : c.Notes) elements.push_back(t.Add(n.Part, n.Time, n.Key, n.Down));
        const PCvCalcItem found = FindChordNoteElement(t.Record, t.Part(0), c.Key, c.Time);
        EXPECT_EQ(found, c.Expected < 0 ? nullptr : elements[c.Expected]) << c.Name;
    }
}

// Two elements share one item here: the stem comes first in the list but has a role of its own, so
// the search must pass it and return the element left with the default role.
TEST(MoveLinks, PlacedElementIsTheItemsOwnInTheRecord)
{
    TNoteRecord t;
    TCvCalcItem* stem = t.Add(0, 0, 0, false);
    stem->Role = prStem;
    TCvCalcItem* own = t.Add(0, 0, 0, false);
    own->Item = stem->Item;
    EXPECT_EQ(FindPlacedElement(t.Record, stem->Item), own);
    EXPECT_EQ(FindPlacedElement(t.Record, nullptr), nullptr);
    // Only the stem element is still counted, so the item's own element is out of reach although
    // its data is still there.
    t.Record.CalcCount = 1; // elements past the count are stale
    EXPECT_EQ(FindPlacedElement(t.Record, stem->Item), nullptr);
}

TEST(MoveLinks, TickOfThePieceFromAMeasureOn)
{
    TViewedLayout t;
    for (int m = 0; m < 4; ++m) t.Rest(m, 0, 512);
    t.Lay();
    // T counts from the start of the piece, not from the record the search begins at: with
    // measures of 512, 1024 from measure 1 is tick 0 of measure 2, where a relative count would
    // give measure 3. Likewise 700 - 512 = 188 in measure 1.
    struct TCase {
        int64_t T;
        int From, Measure, Tick;
    } cases[] = {
        {0, 0, 0, 0},      {700, 0, 1, 188},  {1024, 1, 2, 0},
        {2047, 2, 3, 511}, {5000, 0, 3, 511}, // past the end: the last tick of the piece
    };
    for (const TCase& c : cases) {
        // Starts at a value no case expects, so a call that leaves the tick unset fails.
        int tick = -1;
        const TCvMeasureLayout* r = LocateTickInPiece(*t.Piece, c.T, t.Record(c.From), tick);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Index, c.Measure) << c.T;
        EXPECT_EQ(tick, c.Tick) << c.T;
    }
}

} // namespace

namespace {

// One staff of notes in quarters over five measures, with a tempo mark, a
// clef change, a volta, a chord symbol, a lyric on a note, a tuplet and a
// rest; a second piece after it.
struct TMoveScore : TViewedLayout {
    TCvMark* Tempo;
    TCvMark* Clef;
    TCvMark* Volta;
    TCvMark* Tuplet;
    TCvItem* Chord;
    TCvItem* Lyric;
    TCvItem* Free;
    TCvPause* RestItem;
    TCvPiece* Second;
    TRecordingCanvas Canvas;

    TMoveScore()
    {
        // Four quarters fill each measure of 512, so note k of a measure lies at tick 128 * k; the
        // lyric test relies on this to pick the note at 128.
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < 4; ++k) Note(m, 128 * k, 128, 35 + k);
        RestItem = Rest(4, 0, 512);
        Tempo = ColumnMark(0, 6, 128, 2, 120);
        Clef = Mark(1, 2, 0, 2);
        Volta = ColumnMark(2, 171, 0, 1, 1);
        Chord = Add(0, 31, 256, 0);
        Lyric = Add(0, 33, 128, 0);
        Lyric->PutU8(3, 0x10); // centred on its note
        // A note starts at this tick too, but without the byte set on Lyric this one has to link
        // to the staff instead.
        Free = Add(1, 33, 256, 0);
        Tuplet = Mark(3, 85, 0, 3);
        Tuplet->PutU16(MarkBlock::Length, 64);
        // The shares add up to 128, and the last note starts at 43 + 43 = 86, which is where the
        // second tuplet link must end.
        Tuplet->Table() = {43, 43, 42};
        Second = Score.AddPiece();
        TCvPart* part = Second->AddPart();
        part->AddStaff()->AddVoice();
        for (int m = 0; m < 2; ++m) part->AddMeasure();
        // The layout comes after all items are added, because the tests reach them through their
        // placements.
        Lay();
        Host.WindowCanvas = &Canvas;
    }
    PCvCalcItem E(TCvItem* Item) const { return Item->Placement(); }
    // A drag of the selection that has passed its threshold.
    void Drag(TPoint Start, TPoint Point)
    {
        // DrawMoveFeedback needs all three flags in this state; the first feedback test breaks
        // them one at a time. The offset of the move is Point minus Start.
        View.FItemPressed = View.FMoveArmed = true;
        View.FMoveWaiting = false;
        View.FDragStart = Start;
        View.FDragPoint = Point;
    }
    // The box as laid out, without the drag offset, also after feedback was drawn; tests add the
    // offset themselves.
    TRect ClientRect(PCvCalcItem Element) const
    {
        return View.ElementToClientRect(Element, Element->Box, View.ElementPage(Element));
    }
    // The links drawn: (start, end) of each line.
    std::vector<std::pair<TPoint, TPoint>> Links() const
    {
        std::vector<std::pair<TPoint, TPoint>> links;
        // The pen position recorded with a LineTo is where the line starts, and its first two
        // arguments are where it ends. The order is that of drawing.
        for (const TCanvasCall* c : Canvas.Find("LineTo")) links.push_back({c->PenPos, {c->Args.at(0), c->Args.at(1)}});
        return links;
    }
    // A client point on the middle line of a row at tick T of a measure record.
    TPoint OnRow(const TCvMeasureLayout& M, int T, const TCvLayoutRow& Row) const
    {
        // Slots holds x offsets from the measure's left edge, indexed by tick; at() throws for a
        // tick outside the measure.
        return View.ElementPointToClient(nullptr, {M.Left + M.Slots.at(T), (Row.TopLine + Row.BottomLine) / 2},
                                         Row.Page->PageIndex);
    }
};

TEST(MoveFeedback, NothingBeforeTheMoveRunsNorForANote)
{
    struct TCase {
        const char* Name;
        bool Pressed, Armed, Waiting, NoteLast;
    } cases[] = {
        {"no press on an element", false, true, false, false},
        {"no move armed", true, false, false, false},
        {"below the threshold", true, true, true, false},
        {"a note selected last", true, true, false, true},
    };
    for (const TCase& c : cases) {
        TMoveScore t;
        t.View.AddToSelection(t.E(t.Tempo));
        // The tempo mark stays selected, so this case shows that the last selected element
        // decides, not the first.
        if (c.NoteLast) t.View.AddToSelection(t.Elements(0, ikNote).at(0));
        t.Drag({100, 100}, {130, 120});
        // Set after Drag, which would otherwise put all three flags back to a running move.
        t.View.FItemPressed = c.Pressed;
        t.View.FMoveArmed = c.Armed;
        t.View.FMoveWaiting = c.Waiting;
        t.Host.ClearLog();
        t.View.DrawMoveFeedback(true);
        EXPECT_EQ(t.Host.Invalidations, 0) << c.Name;
        EXPECT_EQ(t.Host.WindowDraws, 0) << c.Name;
        // The low four bits hold the moved state, which becomes 1 once feedback has run, as the
        // next test expects.
        EXPECT_EQ(t.E(t.Tempo)->Flags & 0x0F, 0) << c.Name;
    }
}

TEST(MoveFeedback, AreasFollowTheWayThePainterShiftsEachKind)
{
    struct TCase {
        const char* Name;
        // Picks the item below; 6, 2 and 171 are the kinds given to the marks in TMoveScore, and
        // ikPause falls through to the rest.
        int Kind;
        // The area of r with offsets (dx, dy).
        TRect (*Area)(const TRect& R, int DX, int DY);
    } cases[] = {
        {"tempo mark: both offsets", 6, [](const TRect& R, int X, int Y) { return OffsetRect(R, X, Y); }},
        {"clef: across only", 2, [](const TRect& R, int X, int) { return OffsetRect(R, X, 0); }},
        {"rest: drawn up or down only, covered both ways", ikPause,
         [](const TRect& R, int X, int Y) { return UnionRect(OffsetRect(R, X, Y), OffsetRect(R, 0, Y)); }},
        {"volta: the right edge stays", 171,
         [](const TRect& R, int X, int Y) { return Rect(R.Left + X, R.Top + Y, R.Right, R.Bottom + Y); }},
    };
    for (const TCase& c : cases) {
        TMoveScore t;
        TCvItem* item = c.Kind == 6 ? t.Tempo
            : c.Kind == 2           ? t.Clef
            : c.Kind == 171         ? t.Volta
                                    : static_cast<TCvItem*>(t.RestItem);
        const PCvCalcItem e = t.E(item);
        ASSERT_NE(e, nullptr) << c.Name;
        t.View.AddToSelection(e);
        // The invalidated area reaches 8 pixels beyond the box on each side.
        const TRect r = InflateRect(t.ClientRect(e), 8, 8);
        t.Drag({200, 200}, {212, 207});
        t.Host.ClearLog();
        t.View.DrawMoveFeedback(true);
        // The offset is measured from the drag's start, not from the last point, so it is now (20,
        // 0) and not a sum with (12, 7).
        t.View.FDragPoint = {220, 200};
        t.View.DrawMoveFeedback(true);
        EXPECT_EQ(e->Flags & 0x0F, 1) << c.Name;
        EXPECT_EQ(e->DragOffset(), (TPoint{20, 0})) << c.Name;
        ASSERT_EQ(t.Host.Log.size(), 4u) << c.Name;
        // Each call invalidates the area at the offset stored before and then the one at the new
        // offset. The first pair is therefore the resting place and (12, 7), the second (12, 7)
        // again and (20, 0). For the volta, (12, 7) moves the left edge by 12 and both horizontal
        // edges by 7, and the right edge stays.
        const TRect expected[4] = {r, c.Area(r, 12, 7), c.Area(r, 12, 7), c.Area(r, 20, 0)};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(t.Host.Log[k].R, expected[k]) << c.Name << " " << k;
            EXPECT_TRUE(t.Host.Log[k].Erase) << c.Name;
        }
    }
}

TEST(MoveFeedback, LinksAreDottedXorLinesWithSolidArrowheads)
{
    struct TCase {
        const char* Name;
        int Links;
    } cases[] = {
        {"tempo mark", 1}, {"clef", 1}, {"rest", 1}, {"chord symbol", 1}, {"lyric", 1}, {"tuplet", 2}, {"volta", 0},
    };
    for (const TCase& c : cases) {
        TMoveScore t;
        // Must keep the order of the cases, since the item is found by the case's index.
        TCvItem* items[] = {t.Tempo, t.Clef, t.RestItem, t.Chord, t.Lyric, t.Tuplet, t.Volta};
        // The subtraction gives the index only because c is a reference into the array; with a
        // copy it would be meaningless.
        TCvItem* item = items[&c - cases];
        ASSERT_NE(t.E(item), nullptr) << c.Name;
        t.View.AddToSelection(t.E(item));
        t.Drag({200, 200}, {230, 260});
        t.View.DrawMoveFeedback(true);
        const auto lines = t.Canvas.Find("LineTo");
        const auto heads = t.Canvas.Find("Polygon");
        ASSERT_EQ(static_cast<int>(lines.size()), c.Links) << c.Name;
        ASSERT_EQ(heads.size(), lines.size()) << c.Name;
        for (const TCanvasCall* l : lines) {
            EXPECT_EQ(l->Pen.Style, psDot) << c.Name;
            // Inverting the same pixels twice restores them, so a second identical drawing erases
            // the link.
            EXPECT_EQ(l->Pen.Mode, pmXor) << c.Name;
            EXPECT_EQ(l->Pen.Color, clWhite) << c.Name;
            EXPECT_FALSE(l->Antialias) << c.Name;
            EXPECT_EQ(l->Clip, std::optional<TRect>(t.View.GetPageArea())) << c.Name;
        }
        for (const TCanvasCall* h : heads) {
            // The pen changes from dotted to solid for the head; the clear brush leaves its inside
            // unfilled.
            EXPECT_EQ(h->Pen.Style, psSolid) << c.Name;
            EXPECT_EQ(h->Brush.Style, bsClear) << c.Name;
        }
        // Drawn again: the same calls, which take the links off again.
        const auto before = t.Canvas.Log();
        // Emptied so that the log holds the second drawing alone and can be compared with the
        // first call by call.
        t.Canvas.Clear();
        t.View.DrawMoveFeedback(false);
        EXPECT_EQ(t.Canvas.Log(), before) << c.Name;
    }
}

TEST(MoveFeedback, ClefLinkStartsAtTheRectangleMovedBothWays)
{
    TMoveScore t;
    const PCvCalcItem clef = t.E(t.Clef);
    t.View.AddToSelection(clef);
    t.Drag({200, 200}, {212, 207});
    t.View.DrawMoveFeedback(true);
    // Both offsets apply to the link, although the clef's own invalidated area moves across only.
    const TRect m = OffsetRect(t.ClientRect(clef), 12, 7);
    const auto links = t.Links();
    ASSERT_EQ(links.size(), 1u);
    // The measure's left edge lies left of the moved clef, on its staff.
    EXPECT_EQ(links[0].first, (TPoint{m.Left, (m.Top + m.Bottom) / 2}));
    EXPECT_EQ(links[0].second.X, t.View.ModelXToClient(t.Record(1).Left, 0));
}

TEST(MoveFeedback, LyricLinksToItsNoteOrElseToTheStaffAtItsTime)
{
    TMoveScore t;
    t.View.AddToSelection(t.E(t.Lyric));
    // Links are drawn in the order of selection, so the attached lyric's link is the first and the
    // free one's the second.
    t.View.AddToSelection(t.E(t.Free));
    t.Drag({200, 200}, {200, 230});
    t.View.DrawMoveFeedback(true);
    const auto links = t.Links();
    ASSERT_EQ(links.size(), 2u);
    // The attached lyric ends at the left edge of the note at 128.
    EXPECT_EQ(links[0].second.X, t.ClientRect(t.Elements(0, ikNote).at(1)).Left);
    // The free one at the x of its tick on the staff.
    EXPECT_EQ(links[1].second.X, t.OnRow(t.Record(1), 256, t.Row(0, 0)).X);
}

TEST(MoveFeedback, TupletLinksBothEndsToTheirNotesTimes)
{
    TMoveScore t;
    const PCvCalcItem tuplet = t.E(t.Tuplet);
    t.View.AddToSelection(tuplet);
    t.Drag({200, 200}, {200, 180});
    t.View.DrawMoveFeedback(true);
    // The drag goes from y 200 to y 180, so the bracket moves up by 20 and keeps its x.
    const TRect m = OffsetRect(t.ClientRect(tuplet), 0, -20);
    const auto links = t.Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].first.X, m.Left);
    EXPECT_EQ(links[1].first.X, m.Right);
    const TCvLayoutRow& row = *tuplet->Row;
    EXPECT_EQ(links[0].second.X, t.OnRow(t.Record(3), 0, row).X);
    EXPECT_EQ(links[1].second.X, t.OnRow(t.Record(3), 128 - 42, row).X);
}

TEST(MoveFeedback, ReanchoringFollowsThePointerWithinItsPieceOnly)
{
    TMoveScore t;
    const PCvCalcItem tempo = t.E(t.Tempo);
    t.View.AddToSelection(tempo);
    const TRect r = t.ClientRect(tempo);
    // Dragging from this point puts the middle of the mark's left edge exactly on the target, so
    // the expected measure and time do not depend on the mark's width.
    const TPoint leftMiddle{r.Left, (r.Top + r.Bottom) / 2};
    const TCvLayoutRow* other = nullptr;
    // Finds the first row that belongs to the second piece; once it is found, the inner condition
    // keeps later pages from replacing it.
    for (const auto& page : t.Score.PageRecords())
        for (int k = 0; k < page->RowCount && !other; ++k)
            if (page->Rows[k]->System && page->Rows[k]->System->Piece == t.Second) other = page->Rows[k].get();
    ASSERT_NE(other, nullptr);
    const TPoint inPiece = t.OnRow(t.Record(2), 256, t.Row(0, 0));
    const TPoint inOther = t.OnRow(*t.Second->MeasureLayouts.at(1), 0, *other);
    struct TCase {
        const char* Name;
        bool Reanchor;
        TPoint Target;
        TCvMeasureLayout* Measure;
        int Time;
    } cases[] = {
        {"Ctrl: the measure and time under the mark", true, inPiece, &t.Record(2), 256},
        {"Ctrl over another piece: the mark's own", true, inOther, &t.Record(0), 128},
        {"no Ctrl: the mark's own", false, inPiece, &t.Record(0), 128},
    };
    for (const TCase& c : cases) {
        // One score serves all the cases, so the anchor is set to values no case expects; a result
        // left from the case before cannot pass.
        t.View.FAnchorMeasureRec = nullptr;
        t.View.FAnchorTime = -1;
        t.View.FReanchorMove = c.Reanchor;
        t.Drag(leftMiddle, c.Target);
        t.View.DrawMoveFeedback(true);
        EXPECT_EQ(t.View.FAnchorMeasureRec, c.Measure) << c.Name;
        EXPECT_EQ(t.View.FAnchorTime, c.Time) << c.Name;
        // Drawing once more takes the links off, so the next case starts without them.
        t.View.DrawMoveFeedback(false);
    }
}

} // namespace

} // namespace WindowMoveFeedbackTestCases
