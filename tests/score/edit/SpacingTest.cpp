// Manual spacing at the cursor: where each value lives in either view style,
// the rules of relative changes, the switch bytes, and the reset of manual
// positions; each setter and reset one step that undo takes back.

#include "score/model/CalcItem.h"
#include "score/model/MeasureLayout.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace SpacingTestCases {

namespace {

using TBytes = std::vector<uint8_t>;

// CursorTime also serves as an index into the note-space arrays, which hold one entry per time
// unit; any array read at the cursor therefore needs at least CursorTime + 1 entries.
constexpr int CursorMeasure = 1, CursorTime = 128;

// Arrays grown beforehand in the piece, the part and measure 1's column and
// measure, so that the cases can read them in place.
struct TSpacedScore : TUndoScore {
    // Counts OnChanged calls. The handler is installed at the very end of the constructor, so
    // layout and cursor placement during the set-up are not counted and a case can expect exactly
    // 1 after its one edit.
    int Changes = 0;
    explicit TSpacedScore(TCvViewStyle Style)
    {
        // Piece and Part() are of different classes, so both are cast to their common base to let
        // one loop fill them. Both get the arrays because the view style decides later which of
        // the two is read.
        for (TCvLayoutArrays* a : {static_cast<TCvLayoutArrays*>(Piece), static_cast<TCvLayoutArrays*>(Part())}) {
            a->StaffOffsets.assign(4, 0);
            a->SystemLeftOffsets.assign(4, 0);
            a->SystemRightOffsets.assign(4, 0);
            a->MeasureOffsets.assign(4, 0);
        }
        // 129 entries, so that index 128 is valid; with 128 the read in Dole() would run past the
        // end.
        Column(CursorMeasure)->DoleOffsets.assign(CursorTime + 1, 0);
        Measure(CursorMeasure)->SpacingWords.assign(CursorTime + 1, 0);
        // The style comes before the layout and the cursor after it, since the cursor's staff slot
        // and system index, which the cases use as array indices, are asked of the laid-out view.
        Score.SetViewStyle(Style);
        Lay();
        Cursor(0, 0, CursorMeasure, 0, 0, CursorTime);
        // The lambda keeps this, so a TSpacedScore must stay where it was built; a copied or moved
        // one would still count into the first object.
        Score.OnChanged = [this](TObject*) { ++Changes; };
    }
    // The owner of the four offset arrays in the current style: the piece in the composition view,
    // the part otherwise. It is looked up at each call, so the result follows a later change of
    // style or cursor part.
    TCvLayoutArrays& Arrays()
    {
        return Score.ViewStyle() == vsComposition ? *Piece : *static_cast<TCvLayoutArrays*>(Part());
    }
    // The note space stored at the cursor, read past the score's own getter. The composition view
    // keeps it in the column, the part view in the measure as an unsigned word, so the cast brings
    // the sign back: -8 is stored as 65528 and would otherwise be compared as that.
    int Dole()
    {
        if (Score.ViewStyle() == vsComposition) return Column(CursorMeasure)->DoleOffsets[CursorTime];
        return static_cast<int16_t>(Measure(CursorMeasure)->SpacingWords[CursorTime]);
    }
};

TEST(Spacing, EachSetterStoresAtTheCursorInOneStep)
{
    // Stored is separate from Value because a setter may limit what it is given. Get asks the
    // score while Where reads the array itself; checking both catches a setter and getter that
    // agree with each other on a wrong place.
    struct TCase {
        const char* Name;
        int Value, Stored;
        std::function<void(TCvScore&, int16_t)> Set;
        std::function<int(TCvScore&)> Get;
        std::function<int(TSpacedScore&)> Where;
    };
    // The member functions go into std::function with the score as their first argument. The index
    // differs by row: staff slot for the top offset, system index for left and right, measure
    // index for the measure space.
    const std::vector<TCase> cases = {
        {"top offset", 40, 40, &TCvScore::SetStaffTopOffset, &TCvScore::GetStaffTopOffset,
         [](TSpacedScore& t) { return t.Arrays().StaffOffsets[t.View.CursorStaffSlot()]; }},
        {"left offset", -24, -24, &TCvScore::SetStaffLeftOffset, &TCvScore::GetStaffLeftOffset,
         [](TSpacedScore& t) { return t.Arrays().SystemLeftOffsets[t.View.CursorSystemIndex()]; }},
        {"right offset", 16, 16, &TCvScore::SetStaffRightOffset, &TCvScore::GetStaffRightOffset,
         [](TSpacedScore& t) { return t.Arrays().SystemRightOffsets[t.View.CursorSystemIndex()]; }},
        {"measure space", -40, -40, &TCvScore::SetMeasureOffset, &TCvScore::GetMeasureOffset,
         [](TSpacedScore& t) { return t.Arrays().MeasureOffsets[CursorMeasure]; }},
        {"note space", 24, 24, &TCvScore::SetDoleOffset, &TCvScore::GetDoleOffset,
         [](TSpacedScore& t) { return t.Dole(); }},
        {"note space never below 0", -16, 0, &TCvScore::SetDoleOffset, &TCvScore::GetDoleOffset,
         [](TSpacedScore& t) { return t.Dole(); }},
    };
    for (TCvViewStyle style : {vsComposition, vsPart})
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (style == vsPart ? " in vsPart" : ""));
            TSpacedScore t(style);
            // Taken after the constructor has grown the arrays, so undo is compared with a score
            // that already has them; the growing itself is covered by the next test.
            const TBytes before = t.Saved();
            c.Set(t.Score, static_cast<int16_t>(c.Value));
            EXPECT_EQ(c.Where(t), c.Stored);
            EXPECT_EQ(c.Get(t.Score), c.Stored);
            // This holds for the last case too: -16 is cut to 0 and written over a 0, yet
            // OnChanged still fires once and a step is still recorded.
            EXPECT_EQ(t.Changes, 1);
            ASSERT_EQ(t.Score.GetUndoCount(), 1);
            EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukSpacing);
            t.Score.Undo(1);
            EXPECT_EQ(t.Saved(), before);
        }
}

// Arrays grown and a column or measure made by a step: undo gives back the
// bytes, redo the bytes after.
TEST(Spacing, UndoTakesBackGrownArraysAndMadeOwners)
{
    for (TCvViewStyle style : {vsComposition, vsPart})
        for (int measure : {CursorMeasure, 5}) {
            SCOPED_TRACE(testing::Message()
                         << (style == vsPart ? "vsPart" : "vsComposition") << ", measure " << measure);
            // A plain TUndoScore, not a TSpacedScore: the arrays must not be grown beforehand, or
            // the setters would have nothing to grow and undo nothing to shrink.
            TUndoScore t;
            t.Score.SetViewStyle(style);
            t.Lay();
            t.Cursor(0, 0, measure, 0, 0, CursorTime);
            const TBytes before = t.Saved();
            t.Score.SetDoleOffset(24);
            t.Score.SetMeasureOffset(8);
            t.Score.SetStaffRightOffset(8);
            // Unlike the three setters before it, this call is handed its step, opened here by
            // BeginUndoStep. Together they make the four steps counted below.
            t.Score.SetEmptyStaffs(1, 254, t.Score.BeginUndoStep(ukSpacing, ""), -1);
            EXPECT_EQ(t.Score.GetDoleOffset(), 24);
            const TBytes after = t.Saved();
            ASSERT_EQ(t.Score.GetUndoCount(), 4);
            t.Score.Undo(4);
            EXPECT_EQ(t.Saved(), before);
            t.Score.Redo(4);
            EXPECT_EQ(t.Saved(), after);
            EXPECT_EQ(t.Score.GetDoleOffset(), 24);
        }
}

// The Modify palette's note space may go below 0: undo and redo put back
// such a value as it was, not cut to 0.
TEST(Spacing, UndoAndRedoKeepANegativeNoteSpace)
{
    for (TCvViewStyle style : {vsComposition, vsPart}) {
        SCOPED_TRACE(style == vsPart ? "vsPart" : "vsComposition");
        TSpacedScore t(style);
        // The value starts at 0, so the two changes give 0 - 8 = -8 and -8 + 16 = 8, one step
        // each. Had the first been cut to 0, the second would show 16.
        t.Score.OffsetSpacing(TCvScore::skNoteSpace, -8);
        const TBytes negative = t.Saved();
        t.Score.OffsetSpacing(TCvScore::skNoteSpace, 16);
        EXPECT_EQ(t.Dole(), 8);
        t.Score.Undo(1);
        EXPECT_EQ(t.Dole(), -8);
        EXPECT_EQ(t.Saved(), negative);
        // This takes back the first change, so the redo that follows has to write -8 again from
        // the step's own data.
        t.Score.Undo(1);
        EXPECT_EQ(t.Dole(), 0);
        t.Score.Redo(1);
        EXPECT_EQ(t.Dole(), -8);
        EXPECT_EQ(t.Saved(), negative);
    }
}

TEST(Spacing, RelativeChangesAndTheirLimits)
{
    TSpacedScore t(vsPart);
    // Starts from an empty array, so the first call has to grow it to just slot + 1 entries before
    // it can add.
    t.Part()->StaffOffsets.clear();
    const int slot = t.View.CursorStaffSlot();
    // The staff index -1 stands for the cursor's staff, as the slot checked below shows. Three
    // calls add up: 3 * 8 = 24. The null step means that no undo is recorded.
    for (int k = 0; k < 3; ++k) t.Score.ApplyStaffTopOffset(8, -1, nullptr, false);
    ASSERT_EQ(t.Part()->StaffOffsets.size(), static_cast<size_t>(slot + 1));
    EXPECT_EQ(t.Part()->StaffOffsets[slot], 24);
    t.Score.ApplyStaffLeftOffset(70000, 2, nullptr, true); // cut to 16 bits
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    EXPECT_EQ(t.Part()->SystemLeftOffsets[2], static_cast<int16_t>(70000));

    struct TCase {
        const char* Name;
        int Old, Delta;
        bool AllowNegative;
        int Result;
    };
    // The measure space: -40 - 8 gives 0 rather than -48, and 16 - 8 gives 8. The note space: 8 -
    // 16 = -8 becomes 0 unless negative values are allowed.
    for (const TCase& c : std::vector<TCase>{{"measure: down to 0, not below", -40, -8, false, 0},
                                             {"measure: added while above 0", 16, -8, false, 8},
                                             {"note: cut to 0", 8, -16, false, 0},
                                             {"note: negative allowed", 8, -16, true, -8}}) {
        SCOPED_TRACE(c.Name);
        // The first letter of the name picks the branch, so the name of a measure case must begin
        // with "m" and that of a note case must not. AllowNegative is read in the note branch
        // alone.
        const bool measure = c.Name[0] == 'm';
        if (measure) {
            t.Part()->MeasureOffsets[CursorMeasure] = static_cast<int16_t>(c.Old);
            t.Score.ApplyMeasureOffset(c.Delta, false, nullptr);
            EXPECT_EQ(t.Score.GetMeasureOffset(), c.Result);
        } else {
            t.Measure(CursorMeasure)->SpacingWords[CursorTime] = static_cast<uint16_t>(c.Old);
            t.Score.ApplyDoleOffset(c.Delta, c.AllowNegative, nullptr, false);
            EXPECT_EQ(t.Score.GetDoleOffset(), c.Result);
        }
    }
    // Each Apply call above passed a null step, so none of them may have left one behind.
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

TEST(Spacing, SwitchBytesKeepTheOtherBits)
{
    for (TCvViewStyle style : {vsComposition, vsPart}) {
        SCOPED_TRACE(style == vsPart ? "vsPart" : "vsComposition");
        TSpacedScore t(style);
        TCvLayoutArrays& a = t.Arrays();
        const int line = t.View.CursorSystemIndex(), slot = t.View.CursorStaffSlot();
        a.MeasureAlign.assign(static_cast<size_t>(line + 1), 0);
        a.MeasureAlign[line] = 12; // alignment mode
        // The second argument is the mask of bits to keep: (12 & 127) | 128 = 140. Clearing the
        // switch gives (140 & 127) | 0 = 12, and with mask 128 the mode is replaced instead: (12 &
        // 128) | 50 = 50.
        t.Score.SetMeasureAlign(128, 127);
        EXPECT_EQ(t.Score.GetMeasureAlign(), 140);
        t.Score.SetMeasureAlign(0, 127);
        EXPECT_EQ(t.Score.GetMeasureAlign(), 12);
        t.Score.SetMeasureAlign(50, 128);
        EXPECT_EQ(t.Score.GetMeasureAlign(), 50);

        a.HideEmptyRows.assign(static_cast<size_t>(slot + 1), 6);
        // (6 & 254) | 1 = 7: the lowest bit is set and the two above it stay.
        t.Score.SetEmptyStaffs(1, 254, nullptr, -1);
        EXPECT_EQ(a.HideEmptyRows[slot], 7);

        // Staff alignment of page 3: the score's bytes, saved with it, or the part's.
        t.Score.SetStaffAlign(1, 254, 0, 3);
        if (style == vsComposition) {
            ASSERT_GE(t.Score.ExtraData.size(), 4u);
            EXPECT_EQ(t.Score.ExtraData[3], 1);
            EXPECT_GE(t.Score.ExtraDataSize(), 4);
            EXPECT_TRUE(t.Part()->StaffAlign.empty());
        } else {
            ASSERT_GE(t.Part()->StaffAlign.size(), 4u);
            EXPECT_EQ(t.Part()->StaffAlign[3], 1);
        }
        // GetStaffAlign takes no page, it goes by the cursor's; the field is set directly to reach
        // page 3 without laying out that many pages.
        t.View.FCursorPage = 3;
        EXPECT_EQ(t.Score.GetStaffAlign(), 1);
        EXPECT_EQ(t.Score.GetUndoCount(), 0);
    }
}

TEST(Spacing, DefaultSpaceAndOffsetResetTheirValuesInOneStep)
{
    // Five setters and two resets make the seven steps counted below. DefaultSpace clears the
    // measure and note space and leaves the staff offsets, which DefaultOffset clears afterwards.
    TSpacedScore t(vsComposition);
    const TBytes before = t.Saved();
    t.Score.SetStaffTopOffset(16);
    t.Score.SetStaffLeftOffset(8);
    t.Score.SetStaffRightOffset(8);
    t.Score.SetMeasureOffset(24);
    t.Score.SetDoleOffset(32);
    t.Score.DefaultSpace();
    EXPECT_EQ(t.Score.GetMeasureOffset(), 0);
    EXPECT_EQ(t.Score.GetDoleOffset(), 0);
    EXPECT_EQ(t.Score.GetStaffTopOffset(), 16);
    t.Score.DefaultOffset();
    EXPECT_EQ(t.Score.GetStaffTopOffset(), 0);
    EXPECT_EQ(t.Score.GetStaffLeftOffset(), 0);
    EXPECT_EQ(t.Score.GetStaffRightOffset(), 0);
    ASSERT_EQ(t.Score.GetUndoCount(), 7);
    // Takes back DefaultOffset as a whole; the six steps left are DefaultSpace and the five
    // setters.
    t.Score.Undo(1);
    EXPECT_EQ(t.Score.GetStaffLeftOffset(), 8);
    t.Score.Undo(6);
    EXPECT_EQ(t.Saved(), before);
}

TEST(Spacing, DefaultPositionResetsTheSelectedItemsByKind)
{
    // Horizontal and Vertical are byte offsets into the item's block, and Reset is the vertical
    // value expected afterwards, which is not 0 for each kind. The horizontal one goes back to 0
    // wherever there is one.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        size_t Horizontal, Vertical; // 99 = none
        int Reset;
    };
    const std::vector<TCase> cases = {
        {"dynamic", 110, MarkBlock::OffsetX, MarkBlock::OffsetY, -140},
        {"accent", 141, MarkBlock::OffsetX, MarkBlock::OffsetY, 0},
        {"rest", ikPause, 99, PauseBlock::Offset, 0},
        {"chord symbol", 31, 4, 6, -140},
        {"lyric", 33, 4, 6, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpacedScore t(vsComposition);
        // The rest is the last item the measure already has; the other kinds are added for the
        // case. Offsets are then written straight into the block, which records no step, and the
        // layout must follow so that there are elements to select.
        TCvItem* item =
            c.Kind == ikPause ? t.Measure(2)->GetItem(t.Measure(2)->ItemCount() - 1) : t.Add(2, c.Kind, 0, 0);
        if (c.Horizontal != 99) item->PutI16(c.Horizontal, 40);
        item->PutI16(c.Vertical, 56);
        t.Lay();
        const std::vector<TCvCalcItem*> elements = t.Elements(2, c.Kind);
        ASSERT_FALSE(elements.empty());
        for (TCvCalcItem* e : elements) t.View.AddToSelection(&t.View, e);
        const TBytes before = t.Saved();
        t.Score.DefaultPosition();
        if (c.Horizontal != 99) {
            EXPECT_EQ(item->GetI16(c.Horizontal), 0);
        }
        EXPECT_EQ(item->GetI16(c.Vertical), c.Reset);
        EXPECT_EQ(t.Changes, 1);
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

// A selection of measure columns alone still has its page recalculated and
// OnChanged fired; without a selection the rests at the cursor time go back.
TEST(Spacing, DefaultPositionOfColumnsOrOfTheRestsAtTheCursor)
{
    TSpacedScore t(vsComposition);
    // Written straight into the column's settings, so the reset is the first step recorded.
    Bytes::PutI16(&t.Column(1)->Block()[TCvColumn::TSettings::NumberOffset], 24);
    t.Lay();
    const std::vector<TCvCalcItem*> bars = t.Roles(1, prBarline);
    ASSERT_FALSE(bars.empty());
    t.View.AddToSelection(&t.View, bars.front());
    int recalculations = 0;
    t.Score.OnRecalculate = [&](TObject*) { ++recalculations; };
    t.Score.DefaultPosition();
    EXPECT_EQ(t.Column(1)->NumberOffset(), 0);
    EXPECT_EQ(t.Changes, 1);
    EXPECT_GT(recalculations, 0);

    // Needed before the second call, which would otherwise take the selected barline again instead
    // of the rests at the cursor.
    t.View.ClearSelection();
    TCvItem* rest = t.Measure(1)->GetItem(t.Measure(1)->ItemCount() - 1);
    ASSERT_EQ(rest->Kind(), ikPause);
    rest->PutI16(PauseBlock::Offset, 48);
    // The cursor is put at the rest's own position, because without a selection that time decides
    // which rests are reset.
    t.Cursor(0, 0, 1, 0, 0, rest->GetU16(PauseBlock::Position));
    t.Score.DefaultPosition();
    EXPECT_EQ(rest->GetI16(PauseBlock::Offset), 0);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
}

} // namespace

} // namespace SpacingTestCases
