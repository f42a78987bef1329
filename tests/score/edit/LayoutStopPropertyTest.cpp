// Random edits of the undo property rows on a score of several pages: the
// recalculation each edit makes may stop where the layout stops changing,
// and what it leaves equals a full recalculation, field for field.

#include "../layout/LayoutDump.h"
#include "score/model/LayoutPage.h"
#include "TestSupport.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace LayoutStopPropertyTestCases {

namespace {

using namespace UndoRows;

std::string Dump(TCvScore& Score)
{
    std::string s = DumpPages(Score);
    for (int p = 0; p < Score.PieceCount(); ++p) s += DumpPiece(*Score.GetPiece(p));
    return s;
}

// The undo fixture with its four measures followed by plainer ones, on short
// pages, so that its music runs over several pages.
struct TPagedScore : TUndoScore {
    TPagedScore()
    {
        constexpr int C4 = 28;
        for (int m = 4; m < 64; ++m) {
            Note(m, 0, 128, C4 + m % 7);
            Note(m, 128, 128, C4 + (m + 2) % 7, 1);
            Rest(m, 256, 256, 0);
            Note(m, 0, 512, C4 - 7 + m % 5, 16);
            if (m % 6 == 0) Mark(m, 110, 0, 50)->PutU16(MarkBlock::Length, 256);
        }
        Score.Page()->SetDimension(TCvPage::diHeight, 90);
        Lay();
        // The rows' cursor stays on the first page (see RunSeed).
        CursorPageFollows = false;
    }
};

// The same edits on two copies of the score: the second always recalculates
// in full (as after a change the layout cannot place), the first as its edits
// ask. Names, when given, pick the rows (the draws as the run made them).
// Counts the edits, and those whose recalculation stopped before the last page.
void RunSeed(unsigned Seed, int& Edits, int& Stopped, const std::vector<std::string>* Names = nullptr)
{
    TRandom random(Seed), twin(Seed);
    TPagedScore t, full;
    ASSERT_GE(t.Score.PageCount, 4);
    std::string done;
    const int count = Pick(random, 1, 4);
    Pick(twin, 1, 4);
    size_t named = 0;
    for (int k = 0; k < count; ++k) {
        // A mark on the last page tells whether the edit laid it out again.
        TCvLayoutPage& last = *t.Score.PageRecords()[t.Score.PageCount - 1];
        const uint16_t scan = last.ItemScan;
        last.ItemScan = 0xBEEF;
        const int pages = t.Score.PageCount, steps = t.Score.GetUndoCount();
        full.Score.NoteOtherChange();
        // The rows place the cursor by measure; its page stays the first, so
        // that every edit recalculates from a page before its measures.
        t.View.FCursorPage = full.View.FCursorPage = 0;
        const bool undo = Pick(random, 0, 4) == 0 && t.Score.CanUndo();
        Pick(twin, 0, 4);
        if (Names && named >= Names->size()) break;
        const std::string name = Names ? (*Names)[named++] : "";
        if (Names && (name == "Undo") != undo)
            FAIL() << "seed " << Seed << ": " << name << " where the run drew otherwise";
        if (undo) {
            done += "Undo; ";
            t.Score.Undo(1);
            full.Score.Undo(1);
        } else {
            int row = Pick(random, 0, static_cast<int>(Operations().size()) - 1);
            Pick(twin, 0, static_cast<int>(Operations().size()) - 1);
            if (Names) {
                const auto it = std::find_if(Operations().begin(), Operations().end(),
                                             [&](const TOperation& o) { return name == o.Name; });
                ASSERT_NE(it, Operations().end()) << "no row " << name;
                row = static_cast<int>(it - Operations().begin());
            }
            done += std::string(Operations()[row].Name) + "; ";
            Operations()[row].Run(t, random);
            Operations()[row].Run(full, twin);
        }
        SCOPED_TRACE(testing::Message() << "seed " << Seed << ": " << done);

        const bool edited = undo || t.Score.GetUndoCount() != steps;
        if (edited && t.Score.PageCount == pages && t.Score.PageRecords()[pages - 1].get() == &last &&
            last.ItemScan == 0xBEEF)
            ++Stopped;
        if (last.ItemScan == 0xBEEF) last.ItemScan = scan;
        ++Edits;
        ASSERT_EQ(Dump(t.Score), Dump(full.Score));
    }
}

TEST(LayoutStopProperty, EditsLeaveTheLayoutOfAFullRecalculation)
{
    const unsigned Seeds = static_cast<unsigned>(CvTest::Rounds(40));
    int edits = 0, stopped = 0;
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        RunSeed(seed, edits, stopped);
        if (HasFatalFailure()) return;
    }
    // Edits of notes and marks end the layout before the last page; the rows
    // that change settings, parts, staves or objects lay out every page.
    EXPECT_GT(stopped, edits / 20);
}

// Runs of the long property run whose layout differed: each seed's rows by
// name, with the draws the run made, so that new rows leave them as they were.
TEST(LayoutStopProperty, SequencesOfLongRunsLeaveTheLayoutOfAFullRecalculation)
{
    const struct {
        unsigned Seed;
        std::vector<std::string> Rows;
    } cases[] = {
        {113, {"AlignSelectionHorizontally", "InsertKeySignature", "InsertKeySignature"}},
        // An object moved from every page to one leaves the pages before the cursor's too.
        {1561, {"PasteSectionFromClipboard of the copied piece", "SetObjectsPage", "SplitNotePairs split"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seed);
        int edits = 0, stopped = 0;
        RunSeed(c.Seed, edits, stopped, &c.Rows);
        EXPECT_EQ(edits, static_cast<int>(c.Rows.size()));
    }
}

} // namespace

} // namespace LayoutStopPropertyTestCases
