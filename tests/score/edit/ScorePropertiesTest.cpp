// The composition properties applied as one undoable step.

#include "platform/Bytes.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/UndoStep.h"
#include "UndoFixture.h"

#include <gtest/gtest.h>

namespace ScorePropertiesTestCases {

namespace {

struct TProperties {
    int32_t Scale;
    std::string Composer;
    double Width;
    size_t DrumEntries;
    int32_t NoteInterval;
};

TProperties PropertiesOf(TCvScore& Score)
{
    return {Score.Scale(), Score.Composer, Score.Page()->GetDimension(TCvPage::diWidth), Score.DrumMap.size(),
            Bytes::GetI32(&Score.Settings()[TCvScore::TSettings::NoteInterval])};
}

TEST(ScoreProperties, AnApplyIsOneStepThatUndoesOnlyTheProperties)
{
    TUndoScore t;
    t.Score.SetDrumMapEntry(36, "Kick", true, 64, 255);
    const TProperties before = PropertiesOf(t.Score);

    // Setting what is there already records nothing.
    t.Score.ChangeScoreProperties([&] {
        t.Score.SetScale(t.Score.Scale());
        t.Score.SetDrumMapEntry(36, "Kick", true, 64, 255);
    });
    EXPECT_EQ(t.Score.GetUndoCount(), 0);

    t.Score.ChangeScoreProperties([&] {
        t.Score.SetScale(150);
        t.Score.Composer = "Someone";
        TCvPage page(nullptr);
        page.Assign(*t.Score.Page());
        page.SetPaperSize(A3);
        t.Score.Page()->Assign(page);
        t.Score.ClearDrumMap();
    });
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukScoreProperties);
    EXPECT_EQ(t.Score.Scale(), 150);
    EXPECT_EQ(t.Score.DrumMap.size(), 0u);
    EXPECT_EQ(t.Score.DrumEntryForKey(36), nullptr);

    // A setting outside the properties, changed afterwards, survives the undo.
    t.Score.SetNoteInterval(before.NoteInterval + 7);
    t.Score.Undo(1);
    const TProperties undone = PropertiesOf(t.Score);
    EXPECT_EQ(undone.Scale, before.Scale);
    EXPECT_EQ(undone.Composer, before.Composer);
    EXPECT_DOUBLE_EQ(undone.Width, before.Width);
    EXPECT_EQ(undone.DrumEntries, 1u);
    EXPECT_EQ(undone.NoteInterval, before.NoteInterval + 7);
    ASSERT_NE(t.Score.DrumEntryForKey(36), nullptr); // the lookup follows the restored map
    EXPECT_EQ(t.Score.DrumEntryForKey(36)->Name, "Kick");

    t.Score.Redo(1);
    EXPECT_EQ(t.Score.Scale(), 150);
    EXPECT_EQ(t.Score.Composer, "Someone");
    EXPECT_EQ(t.Score.Page()->PaperSize(), A3);
    EXPECT_EQ(t.Score.DrumEntryForKey(36), nullptr);
}

// A smaller page moves the page objects that no longer fit into it (the
// layout does): undo puts them back where they stood, redo moves them again.
TEST(ScoreProperties, UndoPutsBackThePageObjectsASmallerPageMoved)
{
    for (TCvViewStyle style : {vsComposition, vsPart}) {
        SCOPED_TRACE(style == vsPart ? "vsPart" : "vsComposition");
        TUndoScore t;
        TCvItem* object = nullptr;
        for (TCvItem* item : style == vsPart ? t.Part()->Items() : t.Score.ScoreItems())
            if (item->Kind() == (style == vsPart ? ikText : ikRectangle)) object = item;
        ASSERT_NE(object, nullptr);
        CvRoutins::SetGraphicPage(*object, 0);
        object->PutI16(0, 5500); // in eighths of a pixel: beyond an A5 page, within an A4 one
        t.Score.SetViewStyle(style);
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        t.Score.ChangeScoreProperties([&] {
            TCvPage page(nullptr);
            page.Assign(*t.Score.Page());
            page.SetPaperSize(A5);
            t.Score.Page()->Assign(page);
        });
        ASSERT_LT(object->GetI16(0), 5500);
        const std::vector<uint8_t> after = t.Saved();
        t.Score.Undo(1);
        EXPECT_EQ(object->GetI16(0), 5500);
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
    }
}

} // namespace

namespace {

// The empty-staves dialog sets several rows in one step; the array grows with
// the first and the step gives back both its length and every row.
TEST(ScoreProperties, EmptyStavesOfSeveralRowsUndoAndRedoAsOne)
{
    TUndoScore t;
    t.Score.Recalculate(0);
    const std::vector<uint8_t> before = t.Piece->HideEmptyRows;
    ASSERT_TRUE(before.empty());
    t.Score.Bracketed([&] {
        TCvUndoStep* step = t.Score.BeginUndoStep(ukSpacing, "");
        for (int row : {0, 2}) t.Score.SetEmptyStaffs(1, 254, step, row);
    });
    const std::vector<uint8_t> after = t.Piece->HideEmptyRows;
    EXPECT_EQ(after, (std::vector<uint8_t>{1, 0, 1}));
    for (int round = 0; round < 2; ++round) {
        t.Score.Undo(1);
        EXPECT_EQ(t.Piece->HideEmptyRows, before);
        t.Score.Redo(1);
        EXPECT_EQ(t.Piece->HideEmptyRows, after);
    }
}

} // namespace

} // namespace ScorePropertiesTestCases
