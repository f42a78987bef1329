// Handle edits written into the score: the box and arc rules, stems and
// chords, slurs, accolades, staff groups, the endings and events of each
// kind, one undo step each, and the rows of the undo property test.

#include "score/edit/UndoOperations.h"
#include "score/input/InputFixture.h"
#include "score/layout/PageLayouter.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Note.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace WindowHandleEditTestCases {

namespace {

// A laid-out score in a view at zoom 100 and 96 pixels per inch, so that a
// drag of one pixel is 8 eighths; dragged elements are made by hand.
struct THandleScore : TViewedLayout {
    // The callbacks capture this, so they write to the vectors of the very object they were set
    // on; a copied THandleScore would go on logging into its source.
    explicit THandleScore(int Staves = 1) : TViewedLayout(Staves)
    {
        // The tests read GetUndoCount as the number of recorded edits, so the limit has to lie
        // well above the ten or so edits that one of them makes.
        Score.MaxUndo = 100;
        Score.OnChanged = [this](TObject* Sender) { ChangedBy.push_back(Sender); };
        // Every recalculation fires it for the score; the edit's own for the view.
        Score.OnRecalculate = [this](TObject* Sender) {
            if (Sender != &Score) RecalculatedBy.push_back(Sender);
        };
    }

    // Makes an element without the layout, with just the fields an edit needs; a caller sets Row,
    // Box2 or Staff afterwards where the rule wants them. Item may be null for a barline, which is
    // known by its staff. The pointer lasts as long as the score object.
    PCvCalcItem Element(TCvItem* Item, uint8_t Role = prItem)
    {
        TCvCalcItem& e = FElements.emplace_back();
        e.Item = Item;
        e.Role = Role;
        return &e;
    }
    // Sets the drag state directly and applies the edit, so no mouse handler takes part. DX and DY
    // are pixels. Edits that end on a part, a staff or a time read FDragTargetPart,
    // FDragTargetStaff or FDragTargetValue, which the caller must set first. E may be null.
    void Drag(PCvCalcItem E, int Handle, int DX, int DY)
    {
        View.FDragElement = E;
        View.FDragHandle = Handle;
        View.ApplyHandleEdit(DX, DY);
    }
    // The whole score as it would be stored. Comparing these bytes also catches a change that an
    // edit or its undo leaves in some other item, which a look at the edited words would miss.
    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
    // One step, and one undo gives back the score's bytes.
    void ExpectOneUndo(const std::vector<uint8_t>& Before)
    {
        // The count must be exactly 1, so this fits a score that has had a single edit; the tests
        // build a new one for each case. A failed ASSERT leaves just this helper, before
        // GetUndoStep(0) could reach for a step that is not there.
        ASSERT_EQ(Score.GetUndoCount(), 1);
        // The same operation number stands in the rows of HandleRows below.
        EXPECT_EQ(Score.GetUndoStep(0)->Kind, 21);
        Score.Undo(1);
        EXPECT_EQ(Saved(), Before);
    }

    // The senders in the order the events fired. They pile up over the life of the score, so a
    // test that checks one edit clears both first.
    std::vector<TObject*> ChangedBy, RecalculatedBy;

private:
    // A deque because emplace_back leaves the addresses of its elements alone; a vector could move
    // them and break the pointers that Element gave out earlier.
    std::deque<TCvCalcItem> FElements;
};

// Reads the four words as signed, so a negative offset compares as such. The offsets are bytes in
// the item's block and set the order of the result.
std::array<int, 4> Words(const TCvItem& Item, std::array<size_t, 4> Offsets)
{
    return {Item.GetI16(Offsets[0]), Item.GetI16(Offsets[1]), Item.GetI16(Offsets[2]), Item.GetI16(Offsets[3])};
}

// Handle 1 moves the top left corner: 5 pixels are 40 eighths, so x and y grow by 40 while width
// and height shrink to 260 and 110. A width that falls to 0 or less, or a height of 99 or less,
// becomes 64, but the moved edge still goes the full way: handle 8 by 40 pixels gives x 1320 and
// width 64. Handle 9 leaves the box as it is and still records a step.
TEST(HandleEdit, BoxRulesOfPageObjectsAndLyricBoxes)
{
    // x 1000, y 2000, width 300, height 150; a pixel is 8 eighths.
    struct TCase {
        int Handle, DX, DY;
        std::array<int, 4> Box; // x, y, width, height after
    } cases[] = {
        {1, 5, 5, {1040, 2040, 260, 110}},
        {2, 5, 10, {1000, 2080, 300, 64}}, // 150 - 80 is not above 99; y moves all
                                           // the same
        {3, 5, -5, {1000, 1960, 340, 190}},
        {4, -50, 0, {1000, 2000, 64, 150}}, // 300 - 400 is not above 0; x stays
        {5, 5, 5, {1000, 2000, 340, 190}},
        {6, 0, -10, {1000, 2000, 300, 64}},
        {7, -5, 5, {960, 2000, 340, 190}},
        {8, 40, 3, {1320, 2000, 64, 150}},
        {9, 5, 5, {1000, 2000, 300, 150}},
    };
    for (const bool lyric : {false, true})
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (lyric ? "lyric" : "rectangle") << " handle " << c.Handle);
            THandleScore t;
            TCvItem* item = lyric ? t.Add(0, 33, 0, 0) : CvEditor::CreateItem(203, &t.Score);
            // The same four quantities lie at different offsets in the two kinds; a lyric's width
            // and height are the words at 18 and 20. With the offsets chosen here, one table of
            // cases serves both.
            const std::array<size_t, 4> box = lyric
                ? std::array<size_t, 4>{LyricBlock::OffsetX, LyricBlock::OffsetY, 18, 20}
                : std::array<size_t, 4>{RectangleBlock::X, RectangleBlock::Y, RectangleBlock::Width,
                                        RectangleBlock::Height};
            for (int k = 0; k < 4; ++k) item->PutI16(box[k], static_cast<int16_t>(std::array{1000, 2000, 300, 150}[k]));
            t.Lay();
            // Taken after the start values are written and the score is laid out, so the later
            // comparison covers the edit and its undo and nothing else.
            const std::vector<uint8_t> before = t.Saved();
            t.Drag(t.Element(item), c.Handle, c.DX, c.DY);
            EXPECT_EQ(Words(*item, box), c.Box);
            t.ExpectOneUndo(before);
        }
}

// A text whose size words are 0 is shown at its measured size, and a resize has to start from
// that. Starting from the stored zeros, handle 5 would work from 0 + 40 and the box would jump
// away from what the user sees.
TEST(HandleEdit, TextWithoutASizeTakesTheMeasuredBox)
{
    THandleScore t;
    auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, &t.Score));
    text->Lines() = {"Allegro", "ma non troppo"};
    text->PutI16(TextBlock::X, 1000);
    text->PutI16(TextBlock::Y, 2000);
    const std::array<size_t, 4> box{TextBlock::X, TextBlock::Y, TextBlock::Width, TextBlock::Height};
    t.Lay();
    // The layout measures the text for its box and leaves its size words 0.
    EXPECT_EQ(Words(*text, box), (std::array{1000, 2000, 0, 0}));
    // The element comes from the layout here, not from Element, because the measured size is read
    // from the placed element.
    const PCvCalcItem placed = t.Score.FindItemPlacement(text, -1);
    ASSERT_TRUE(placed);
    // Copied before the drag: the edit has the score laid out anew, after which the placed element
    // must not be read again.
    const TSize measured = TCvPageLayouter::PlacedTextSize(*placed);
    EXPECT_GE(measured.cx, 128);
    EXPECT_GT(measured.cy, 0);
    const std::vector<uint8_t> before = t.Saved();
    t.Drag(placed, 5, 5, 5);
    EXPECT_EQ(Words(*text, box), (std::array{1000, 2000, measured.cx + 40, measured.cy + 40}));
    t.ExpectOneUndo(before);
}

// Unlike the boxes, an arc has no smallest size. Handle 1 by 2 and 3 pixels adds 16 to x and 24 to
// y and takes the same from width and height: 116, 224, 284, 376. Handles 9 and 10 leave the box
// alone and shift one radial point, (10, 20) to (26, 44) or (30, 40) to (46, 64).
TEST(HandleEdit, ArcRules)
{
    // x 100, y 200, width 300, height 400, radial points (10, 20) and (30, 40);
    // dragged by 16 and 24 eighths, without lower limits.
    struct TCase {
        int Handle;
        std::array<int, 8> Words;
    } cases[] = {
        {1, {116, 224, 284, 376, 10, 20, 30, 40}}, {2, {100, 224, 300, 376, 10, 20, 30, 40}},
        {3, {100, 224, 316, 376, 10, 20, 30, 40}}, {4, {100, 200, 316, 400, 10, 20, 30, 40}},
        {5, {100, 200, 316, 424, 10, 20, 30, 40}}, {6, {100, 200, 300, 424, 10, 20, 30, 40}},
        {7, {116, 200, 284, 424, 10, 20, 30, 40}}, {8, {116, 200, 284, 400, 10, 20, 30, 40}},
        {9, {100, 200, 300, 400, 26, 44, 30, 40}}, {10, {100, 200, 300, 400, 10, 20, 46, 64}},
    };
    // The order must match the columns of Words in the table and the start values below, as all
    // three are walked with one index.
    constexpr size_t offsets[8] = {ArcBlock::X,      ArcBlock::Y,      ArcBlock::Width, ArcBlock::Height,
                                   ArcBlock::StartX, ArcBlock::StartY, ArcBlock::EndX,  ArcBlock::EndY};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.Handle);
        THandleScore t;
        TCvItem* arc = CvEditor::CreateItem(205, &t.Score);
        const int start[8] = {100, 200, 300, 400, 10, 20, 30, 40};
        for (int k = 0; k < 8; ++k) arc->PutI16(offsets[k], static_cast<int16_t>(start[k]));
        // No layout is needed for this rule: the edit works on the eight words of the item alone.
        const std::vector<uint8_t> before = t.Saved();
        t.Drag(t.Element(arc), c.Handle, 2, 3);
        std::array<int, 8> words{};
        for (int k = 0; k < 8; ++k) words[k] = arc->GetI16(offsets[k]);
        EXPECT_EQ(words, c.Words);
        t.ExpectOneUndo(before);
    }
}

TEST(HandleEdit, LinesAndOffsetsStayInTheirFields)
{
    THandleScore t;
    TCvItem* line = CvEditor::CreateItem(202, &t.Score);
    // 1000 pixels are 8000 eighths, and 32000 + 8000 = 40000 does not fit a signed 16-bit word, so
    // the result stops at 32767.
    line->PutI16(0, 32000);
    t.Drag(t.Element(line), 1, 1000, -10);
    EXPECT_EQ(line->GetI16(0), 32767); // not wrapped to a negative x
    EXPECT_EQ(line->GetI16(2), -80);
    // The second end has its own two words, at 4 and 6; the first end's words are left as the
    // first drag set them.
    t.Drag(t.Element(line), 2, 1, 1);
    EXPECT_EQ(line->GetI16(4), 8);
    EXPECT_EQ(line->GetI16(6), 8);
}

// On a staff of 50 percent s is 10000 / 100 / 50 = 2, so 5 pixels add 10 to the length 10. With
// Scale 0 it is 10000 / 1 / 100 = 100, and one pixel makes 110 of 10. The direction follows the
// stem: a drag down lengthens a stem that points down and shortens one that points up. The result
// is held to 0 to 255.
TEST(HandleEdit, StemLengthsOfNotesAndChords)
{
    // A pixel down is one layout unit: s = 10000 / Scale / staff percent per unit.
    struct TCase {
        bool Down;
        int Length, DY, Scale, StaffPercent, Expected;
    } cases[] = {
        {false, 10, 100, 100, 100, 0}, // pulled past the head: not below 0
        {true, 10, 5, 100, 100, 15},    {false, 10, -5, 100, 100, 15},
        {true, 10, 5, 100, 50, 20},     // a small staff's units are worth more
        {true, 250, 20, 100, 100, 255}, // the byte does not wrap
        {true, 10, 1, 0, 0, 110},       // Scale 0 divides as 1, staff size 0 reads 100
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Length << " by " << c.DY);
        THandleScore t;
        // Scale is a 32-bit value in the score's settings, while the staff's percent below is a
        // single byte. Both are written before Lay, so the layout sees them too.
        Bytes::PutI32(&t.Score.Settings()[TCvScore::TSettings::Scale], c.Scale);
        t.Staff(0)->Block()[TCvStaff::TSettings::Scale] = static_cast<uint8_t>(c.StaffPercent);
        TCvNote* note = t.Note(0, 0, 128, 30);
        note->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(c.Length));
        note->PutU8(NoteBlock::Flags, c.Down ? nfStemDown : 0);
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        PCvCalcItem stem = t.Element(note, prStem);
        // The row comes from the note's placement, which the layout makes, so this has to follow
        // Lay.
        stem->Row = note->Placement()->Row;
        // The handle is 0: a stem is told by its role prStem, not by a handle number.
        t.Drag(stem, 0, 0, c.DY);
        EXPECT_EQ(note->GetU8(NoteBlock::StemLength), c.Expected);
        t.ExpectOneUndo(before);
    }

    // The stem of a chord: its other notes of the voice and time follow.
    THandleScore t;
    // The first three notes form the chord. The fourth sounds at the same time in another voice
    // and the fifth comes later in the same voice, so neither may change.
    TCvNote* notes[] = {t.Note(0, 0, 128, 28), t.Note(0, 0, 128, 30), t.Note(0, 0, 128, 32), t.Note(0, 0, 128, 35, 1),
                        t.Note(0, 128, 128, 30)};
    const int lengths[] = {10, 20, 30, 10, 10};
    for (int k = 0; k < 5; ++k) {
        notes[k]->PutU8(NoteBlock::StemLength, static_cast<uint8_t>(lengths[k]));
        notes[k]->PutU8(NoteBlock::Flags, k < 3 ? nfChord : 0);
    }
    t.Lay();
    // Dragging the middle stem up by 4 adds 4 to the three lengths, which keeps their differences:
    // 10, 20, 30 become 14, 24, 34. The whole chord is one undo step.
    t.Drag(t.Element(notes[1], prStem), 0, 0, -4);
    const int expected[] = {14, 24, 34, 10, 10};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(notes[k]->GetU8(NoteBlock::StemLength), expected[k]) << k;
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

// Ends move by the plain distance, 3 and 2 pixels giving 24 and 16 eighths. With a RefWidth of 0
// control points do as well, while a RefWidth of 200 on the 800 wide slur halves 80 and -40 to 40
// and -20. In a tie a vertical move of one end sets the other to the same height. Handle 2 moves
// nothing but is still recorded.
TEST(HandleEdit, SlurEndsAndControlPoints)
{
    struct TCase {
        int Handle, DX, DY;
        bool Tie;
        uint16_t RefWidth;        // of a slur 800 eighths wide
        std::array<int, 8> Moves; // ends x, y, x, y; control points x, y, x, y
    } cases[] = {
        {1, 3, 2, false, 0, {24, 16, 0, 0, 0, 0, 0, 0}},
        {1, 3, 2, true, 0, {24, 16, 0, 16, 0, 0, 0, 0}}, // both ends at one height (both at 0 before)
        {3, -3, 2, true, 0, {0, 16, -24, 16, 0, 0, 0, 0}},
        {9, 10, -5, false, 0, {0, 0, 0, 0, 80, -40, 0, 0}},
        {10, 10, -5, false, 200, {0, 0, 0, 0, 0, 0, 40, -20}}, // a quarter of the width: half the way
        {2, 10, 10, false, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The last four are the words of the two control points, x before y, in the order of Moves.
    constexpr size_t offsets[8] = {
        LigaBlock::StartX, LigaBlock::StartOffset, LigaBlock::EndX, LigaBlock::EndOffset, 12, 14, 16, 18};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.Handle);
        THandleScore t;
        TCvNote* note = t.Note(0, 0, 128, 30);
        TCvItem* slur = CvEditor::CreateItem(30, note);
        slur->PutU8(LigaBlock::Flags, c.Tie ? lfTie : 0);
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        std::array<int, 8> moves{};
        // Starts from the negated old value and adds the new one after the drag, so the table
        // holds differences and does not depend on what a new slur contains.
        for (int k = 0; k < 8; ++k) moves[k] = -slur->GetI16(offsets[k]);
        PCvCalcItem e = t.Element(slur);
        // The slur's width is taken from this box, 900 - 100 = 800, and is what RefWidth is
        // measured against.
        e->Box2 = {100, 0, 900, 50};
        e->SetRefWidth(c.RefWidth);
        t.Drag(e, c.Handle, c.DX, c.DY);
        for (int k = 0; k < 8; ++k) moves[k] += slur->GetI16(offsets[k]);
        EXPECT_EQ(moves, c.Moves);
        t.ExpectOneUndo(before);
    }
}

// In a bend, 3 pixels give 24 eighths of width: all of it to word 4 in form 0, 12 each to words 4
// and 6 in form 2, and for -3 pixels a loss of 8 from each of three words in form 4. Its height,
// word 10, counts pixels upwards, so -5 gives 105. Kinds 112 and 173 take eighths in word 4
// instead: 100 - 40 = 60.
TEST(HandleEdit, BendsAndMarkHeights)
{
    // Words 4, 6, 8 and 10 at 100 before; dragged by dx 3 (24 eighths) or -3, dy -5.
    struct TCase {
        int Kind, Form, DX;
        std::array<int, 4> Words;
    } cases[] = {
        {119, 0, 3, {124, 100, 100, 105}}, {119, 2, 3, {112, 112, 100, 105}}, // bend and release share the width
        {119, 4, -3, {92, 92, 92, 105}},                                      // bend, hold and release: a third each
        {111, 0, 3, {100, 100, 100, 100}},                                    // whole layout units by eight: -5 gives 0
        {112, 0, 3, {60, 100, 100, 100}},  {173, 0, 3, {60, 100, 100, 100}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " form " << c.Form);
        THandleScore t;
        t.Note(0, 0, 512, 30);
        TCvItem* item = t.Add(0, static_cast<uint8_t>(c.Kind), 0, 0);
        // Byte 0 holds the form, which decides how a bend shares out its width; the other kinds in
        // the table use 0.
        item->PutU8(0, static_cast<uint8_t>(c.Form));
        for (size_t offset : {4, 6, 8, 10}) item->PutI16(offset, 100);
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        t.Drag(t.Element(item), 5, c.DX, -5);
        EXPECT_EQ(Words(*item, {4, 6, 8, 10}), c.Words);
        t.ExpectOneUndo(before);
    }
    // Mark 111 counts in whole steps of eight units.
    THandleScore t;
    t.Note(0, 0, 512, 30);
    TCvItem* mark = t.Add(0, 111, 0, 0);
    t.Lay();
    t.Drag(t.Element(mark), 5, 0, 20);
    // 20 / 8 is cut to 2. Cutting towards zero is also why -5 left the word at 100 above; rounding
    // down would have taken a step.
    EXPECT_EQ(mark->GetU16(4), 2);
}

// The length counts the parts below the accolade's own, which is part 1 here: target 3 gives 3 - 1
// = 2 and target 1 gives 0. A target above it, part 0, gives 0 and no negative length. The
// vertical distance of the drag has no say in it.
TEST(HandleEdit, AccoladeSpansThePartsBelowItsOwn)
{
    THandleScore t;
    for (int p = 1; p < 4; ++p) t.AddPart(1);
    for (int p = 0; p < 4; ++p) t.Note(0, 0, 512, 30, 0, p);
    TCvItem* accolade = t.Add(0, 1, 0, 0, 1);
    t.Lay();
    for (const auto& [target, span] : {std::pair{3, 2}, std::pair{1, 0}, std::pair{0, 0}, std::pair{2, 1}}) {
        t.View.FDragTargetPart = t.Part(target);
        t.Drag(t.Element(accolade), 5, 0, 40);
        EXPECT_EQ(accolade->GetI16(MarkBlock::Length), span) << target;
    }
    // Four edits, four steps: the third sets 0 where 0 already stood and is recorded all the same,
    // unlike mark 149 and the staff groups below.
    EXPECT_EQ(t.Score.GetUndoCount(), 4);
}

// Neighbouring staves with the same number belong to one group. Staves from the dragged one to the
// target take the dragged one's number. A group that went on past the target is cut there, and its
// rest takes the next group's number: in 0 0 0 2, split after a, b and c become 2. Without a later
// group the rest gets a fresh number, as 4 4 4 4 split after b becomes 4 4 5 5.
TEST(HandleEdit, StaffGroupBarlines)
{
    // Staves a, b of the first part and c, d of the second, in score order.
    struct TCase {
        std::array<int16_t, 4> Groups;
        int From, To;
        std::array<int16_t, 4> Expected;
    } cases[] = {
        {{0, 0, 1, 2}, 0, 2, {0, 0, 0, 2}}, // joined down to c
        {{0, 0, 0, 2}, 0, 0, {0, 2, 2, 2}}, // split after a: the rest join the next group
        {{0, 1, 1, 2}, 1, 3, {0, 1, 1, 1}}, {{0, 0, 1, 2}, 0, 3, {0, 0, 0, 0}},
        {{4, 4, 4, 4}, 1, 1, {4, 4, 5, 5}}, // no later group: a new word
        {{4, 4, 4, 4}, 0, 3, {4, 4, 4, 4}}, // nothing to change, nothing recorded
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
        THandleScore t(2);
        t.AddPart(2);
        TCvStaff* staves[] = {t.Staff(0), t.Staff(1), t.Staff(0, 1), t.Staff(1, 1)};
        for (int k = 0; k < 4; ++k) Bytes::PutI16(&staves[k]->Block()[TCvStaff::TSettings::Interval], c.Groups[k]);
        for (int p = 0; p < 2; ++p) t.Note(0, 0, 512, 30, 0, p);
        t.Lay();
        // A barline has no item, so the edit finds its staff through the element's Staff.
        PCvCalcItem barline = t.Element(nullptr, prBarline);
        barline->Staff = staves[c.From];
        t.View.FDragTargetStaff = staves[c.To];
        t.Drag(barline, 0, 0, 30);
        std::array<int16_t, 4> groups{};
        for (int k = 0; k < 4; ++k) groups[k] = staves[k]->Interval();
        EXPECT_EQ(groups, c.Expected);
        const bool changed = c.Groups != c.Expected;
        ASSERT_EQ(t.Score.GetUndoCount(), changed ? 1 : 0);
        if (!changed) continue;
        t.Score.Undo(1);
        // Read through the pointers fetched before the edit, so this also relies on the undo
        // restoring the staves in place.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(staves[k]->Interval(), c.Groups[k]) << k;
    }
}

// A changed time or ending fires both events with the view as sender; a height or a box fires just
// OnChanged. The tuplet's height is reported by the score itself. Where the value does not change,
// as for mark 149 already at 0, there is neither an event nor an undo step.
TEST(HandleEdit, EndingsAndEventsByKind)
{
    THandleScore t;
    t.Note(0, 0, 512, 30);
    TCvItem* tuplet = t.Mark(0, 85, 0, 3);
    TCvItem* mark = t.Mark(0, 149, 0, 0);
    TCvItem* volta = t.ColumnMark(0, 171, 0, 0, 2);
    TCvItem* hairpin = t.Mark(0, 110, 0, 0);
    hairpin->PutU16(MarkBlock::Length, 256);
    TCvItem* rect = CvEditor::CreateItem(203, &t.Score);
    t.Lay();
    TObject* view = &t.View;
    TObject* score = &t.Score;

    // The cases share one score and build on each other, so their order matters: mark 149 goes
    // from 0 to 7, back to 0, and then has to stay there without a step. The volta and the hairpin
    // likewise go on from the case before.
    struct TCase {
        const char* Name;
        // Run later, inside the loop. The edits that need FDragTargetValue set it in the same
        // lambda, ahead of the drag that reads it.
        std::function<void()> Edit;
        std::function<int()> Value;
        int Expected;
        int Steps;
        std::vector<TObject*> Changed, Recalculated;
    } cases[] = {
        {"tuplet height",
         [&] { t.Drag(t.Element(tuplet), 5, 0, 2); },
         [&] { return tuplet->GetI16(MarkBlock::TupletBracket); },
         16,
         1,
         {score},
         {}},
        {"mark 149 up",
         [&] { t.Drag(t.Element(mark), 5, 0, 7); },
         [&] { return mark->GetU16(MarkBlock::Length); },
         7,
         1,
         {view},
         {}},
        {"mark 149 not below 0",
         [&] { t.Drag(t.Element(mark), 5, 0, -20); },
         [&] { return mark->GetU16(MarkBlock::Length); },
         0,
         1,
         {view},
         {}},
        {"mark 149 unchanged",
         [&] { t.Drag(t.Element(mark), 5, 0, -20); },
         [&] { return mark->GetU16(MarkBlock::Length); },
         0,
         0,
         {},
         {}},
        {"volta",
         [&] { t.View.FDragTargetValue = 3, t.Drag(t.Element(volta), 4, 40, 0); },
         [&] { return volta->GetU16(MarkBlock::Length); },
         3,
         1,
         {view},
         {view}},
        {"volta below 0",
         [&] { t.View.FDragTargetValue = -1, t.Drag(t.Element(volta), 4, -40, 0); },
         [&] { return volta->GetU16(MarkBlock::Length); },
         0,
         1,
         {view},
         {view}},
        {"hairpin length",
         [&] { t.View.FDragTargetValue = 384, t.Drag(t.Element(hairpin), 4, 20, 0); },
         [&] { return hairpin->GetU16(MarkBlock::Length); },
         384,
         1,
         {view},
         {view}},
        {"hairpin length below 0",
         [&] { t.View.FDragTargetValue = -5, t.Drag(t.Element(hairpin), 4, -20, 0); },
         [&] { return hairpin->GetU16(MarkBlock::Length); },
         0,
         1,
         {view},
         {view}},
        {"hairpin height",
         [&] { t.Drag(t.Element(hairpin), 2, 0, -3); },
         [&] { return hairpin->GetI16(MarkBlock::LineEnd); },
         -24,
         1,
         {view},
         {}},
        {"rectangle",
         [&] { t.Drag(t.Element(rect), 6, 0, 30); },
         [&] { return rect->GetI16(RectangleBlock::Height); },
         240,
         1,
         {view},
         {}},
        {"nothing dragged", [&] { t.Drag(nullptr, 1, 5, 5); }, [] { return 0; }, 0, 0, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Steps of earlier cases remain in the list, so the difference is what counts.
        const int steps = t.Score.GetUndoCount();
        t.ChangedBy.clear();
        t.RecalculatedBy.clear();
        c.Edit();
        EXPECT_EQ(c.Value(), c.Expected);
        EXPECT_EQ(t.Score.GetUndoCount() - steps, c.Steps);
        EXPECT_EQ(t.ChangedBy, c.Changed);
        EXPECT_EQ(t.RecalculatedBy, c.Recalculated);
    }
}

// An edit lays the score out again and so replaces the elements that the view points to. The
// dragged element must be dropped and the selection moved to the new element of the same item;
// otherwise the view would hold pointers into the old layout.
TEST(HandleEdit, NoStaleElementIsKept)
{
    THandleScore t;
    t.Note(0, 0, 512, 30);
    TCvItem* rect = CvEditor::CreateItem(203, &t.Score);
    // Pages are numbered from 1 here, so the rectangle shows up among the items of Page(0).
    CvRoutins::SetGraphicPage(*rect, 1);
    rect->PutI16(RectangleBlock::Width, 400);
    rect->PutI16(RectangleBlock::Height, 400);
    t.Lay();
    // Searches the current layout on each call. Keeping the result over the edit would compare
    // with the very element that has gone.
    auto placed = [&]() -> PCvCalcItem {
        const TCvLayoutPage& page = t.Page(0);
        for (int k = 0; k < page.PageItemCount; ++k)
            if (page.PageItems[k]->Item == rect) return page.PageItems[k].get();
        return nullptr;
    };
    ASSERT_NE(placed(), nullptr);
    t.View.AddToSelection(&t.View, placed());
    t.Drag(placed(), 4, 10, 0);
    EXPECT_EQ(rect->GetI16(RectangleBlock::Width), 480);
    EXPECT_EQ(t.View.FDragElement, nullptr);
    // Selected again as the layout placed it anew.
    ASSERT_EQ(t.View.SelectedObjects().size(), 1u);
    EXPECT_EQ(t.View.SelectedObjects()[0], placed());
}

// Rows of the undo property test ------------------------------------------------

using namespace UndoRows;

// Every item of the kinds that the present layout shows: in measures,
// attached to notes and rests, in columns, and the design objects of the
// score, or in the part view those of the shown part and its piece.
std::vector<TCvItem*> ItemsOfKinds(TUndoScore& t, std::initializer_list<int> Kinds)
{
    std::vector<TCvItem*> found;
    // Takes the item itself and then what is attached to it, one level deep. The cast gives null
    // for items that own no list. An owner of another kind is still searched, which is how slurs
    // on notes are found.
    auto take = [&](TCvItem* Item) {
        if (std::find(Kinds.begin(), Kinds.end(), Item->Kind()) != Kinds.end()) found.push_back(Item);
        if (auto* owner = dynamic_cast<TCvItemListOwner*>(Item))
            for (TCvItem* attached : owner->Items())
                if (std::find(Kinds.begin(), Kinds.end(), attached->Kind()) != Kinds.end()) found.push_back(attached);
    };
    for (TCvItem* item : ShownObjects(t)) take(item);
    // Null outside the part view, and then nothing is filtered. In the part view the columns of
    // the shown part's piece are still taken, as they belong to the piece and not to one part.
    const TCvPart* shown = t.Score.ViewStyle() == vsPart ? t.Score.ActivePart() : nullptr;
    for (int pc = 0; pc < t.Score.PieceCount(); ++pc) {
        TCvPiece* piece = t.Score.GetPiece(pc);
        if (shown && shown->Piece() != piece) continue;
        for (int c = 0; c < piece->ColumnCount(); ++c)
            for (TCvItem* item : piece->GetColumn(c)->Items()) take(item);
        for (int pt = 0; pt < piece->PartCount(); ++pt) {
            TCvPart* part = piece->GetPart(pt);
            if (shown && part != shown) continue;
            for (int m = 0; m < part->MeasureCount(); ++m)
                for (TCvItem* item : part->GetMeasure(m)->Items()) take(item);
        }
    }
    return found;
}

// Drags a handle of an element of a random item of the kinds by a random distance.
void DragRandom(TUndoScore& t, TRandom& r, std::initializer_list<int> Kinds, int Handle, uint8_t Role = prItem)
{
    const std::vector<TCvItem*> items = ItemsOfKinds(t, Kinds);
    // A random score may have no such item. The row then does nothing, so it adds no undo step.
    if (items.empty()) return;
    TCvItem* item = items[static_cast<size_t>(Pick(r, 0, static_cast<int>(items.size()) - 1))];
    TCvCalcItem e;
    e.Item = item;
    e.Role = Role;
    // The random width and reference width matter to slurs, whose control points are scaled by
    // them. Both may come out as 0, so those ends of the range are tried too.
    e.Box2 = {0, 0, Pick(r, 0, 2000), 0};
    e.SetRefWidth(Pick(r, 0, 1000));
    t.View.FDragElement = &e;
    t.View.FDragHandle = Handle;
    // DX may be 0 but DY is 1 to 60 with a random sign, so there is some vertical movement even
    // for edits that look at the height alone.
    t.View.ApplyHandleEdit(Pick(r, -60, 60), Pick(r, 1, 60) * (Pick(r, 0, 1) ? 1 : -1));
    // The element is a local of this function, so the view must let go of it before the function
    // returns.
    t.View.FDragElement = nullptr;
    t.View.FDragHandle = 0;
}

const TUndoRows HandleRows({
    {"Handle edit of a page object's box", 21,
     [](TUndoScore& t, TRandom& r) {
         // Handles 1 to 8 are those that change a box. Handle 9 would leave it as it was.
         DragRandom(t, r, {161, 200, 201, 203, 204}, Pick(r, 1, 8));
     }},
    {"Handle edit of an arc", 21,
     [](TUndoScore& t, TRandom& r) {
         // Goes up to 10 because an arc adds a handle for each of its two radial points.
         DragRandom(t, r, {205, 206, 207}, Pick(r, 1, 10));
     }},
    {"Handle edit of a line", 21, [](TUndoScore& t, TRandom& r) { DragRandom(t, r, {202}, Pick(r, 1, 2)); }},
    {"Handle edit of a lyric box", 21,
     [](TUndoScore& t, TRandom& r) {
         DragRandom(t, r, {33, 34, 35}, Pick(r, 1, 8));
     }},
    {"Handle edit of a stem", 21, [](TUndoScore& t, TRandom& r) { DragRandom(t, r, {ikNote}, 0, prStem); }},
    {"Handle edit of a slur", 21,
     [](TUndoScore& t, TRandom& r) {
         // The handles that move something: the two ends and the two control points.
         static const int handles[] = {1, 3, 9, 10};
         DragRandom(t, r, {30}, handles[Pick(r, 0, 3)]);
     }},
    {"Handle edit of a tuplet's height", 21, [](TUndoScore& t, TRandom& r) { DragRandom(t, r, {85}, 5); }},
    {"Handle edit of a mark's height", 21,
     [](TUndoScore& t, TRandom& r) {
         DragRandom(t, r, {111, 112, 173}, 5);
     }},
    {"Handle edit of a bend", 21, [](TUndoScore& t, TRandom& r) { DragRandom(t, r, {119}, 5); }},
    {"Handle edit of mark 149", 21,
     [](TUndoScore& t, TRandom& r) {
         const std::vector<TCvItem*> marks = ItemsOfKinds(t, {149});
         if (marks.empty()) return;
         TCvCalcItem e;
         e.Item = marks[0];
         t.View.FDragElement = &e;
         // Mark 149 does not go below 0, and an edit that changes nothing records no step. The
         // sign follows the mark's Value for that reason, and the distance is at least 1.
         t.View.ApplyHandleEdit(0, Pick(r, 1, 60) * (marks[0]->GetU8(MarkBlock::Value) == 0 ? 1 : -1));
     }},
    {"Handle edit of an accolade", 21,
     [](TUndoScore& t, TRandom& r) {
         // Items of kind 1 outside measures are no accolades.
         std::vector<TCvItem*> accolades = ItemsOfKinds(t, {1});
         std::erase_if(accolades, [](TCvItem* Item) { return !Item->GetMeasure(); });
         if (accolades.empty()) return;
         TCvPiece* piece = accolades[0]->GetMeasure()->Part()->Piece();
         // May be the accolade's own part or one above it, which gives the length 0.
         t.View.FDragTargetPart = piece->GetPart(Pick(r, 0, piece->PartCount() - 1));
         DragRandom(t, r, {1}, 5);
     }},
    {"Handle edit of a volta", 21,
     [](TUndoScore& t, TRandom& r) {
         // Includes -1, which the edit turns into 0.
         t.View.FDragTargetValue = Pick(r, -1, 4);
         DragRandom(t, r, {171}, 4);
     }},
    {"Handle edit of an extender line", 21,
     [](TUndoScore& t, TRandom& r) {
         // Set at random so that the edit and its undo run with the setting both on and off.
         t.Score.AutoEffect = Pick(r, 0, 1) != 0;
         t.View.FDragTargetValue = Pick(r, -1, 600);
         DragRandom(t, r, {110, 113, 118, 120, 123, 130, 169, 170, 172}, Pick(r, 3, 4));
     }},
    {"Handle edit of a staff group's barline", 21,
     [](TUndoScore& t, TRandom& r) {
         // From any staff to one that is not the piece's last, so that a
         // later staff changes its group.
         std::vector<std::vector<TCvStaff*>> pieces;
         for (int pc = 0; pc < t.Score.PieceCount(); ++pc) {
             std::vector<TCvStaff*> staves;
             TCvPiece* piece = t.Score.GetPiece(pc);
             for (int p = 0; p < piece->PartCount(); ++p)
                 for (int s = 0; s < piece->GetPart(p)->StaffCount(); ++s)
                     staves.push_back(piece->GetPart(p)->GetStaff(s));
             // A piece with one staff is left out: the target below is picked from 0 to size - 2,
             // and that range would be empty.
             if (staves.size() >= 2) pieces.push_back(staves);
         }
         if (pieces.empty()) return;
         const std::vector<TCvStaff*>& staves =
             pieces[static_cast<size_t>(Pick(r, 0, static_cast<int>(pieces.size()) - 1))];
         TCvCalcItem e;
         e.Role = prBarline;
         e.Staff = staves[static_cast<size_t>(Pick(r, 0, static_cast<int>(staves.size()) - 1))];
         t.View.FDragTargetStaff = staves[static_cast<size_t>(Pick(r, 0, static_cast<int>(staves.size()) - 2))];
         t.View.FDragElement = &e;
         t.View.ApplyHandleEdit(0, Pick(r, -60, 60));
         // Both pointers are cleared: the element is about to go out of scope, and a target left
         // behind would carry over into a later row's edit.
         t.View.FDragElement = nullptr;
         t.View.FDragTargetStaff = nullptr;
     }},
});

} // namespace

} // namespace WindowHandleEditTestCases
