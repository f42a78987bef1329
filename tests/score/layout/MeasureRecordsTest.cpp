// Measure layout records: the element pool, time slots, dynamics entries and
// what reaches on into later measures.

#include "LayoutFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace MeasureRecordsTestCases {

TEST(MeasureRecords, PooledElementsAreReusedAndReset)
{
    TLayoutScore t;
    for (int k = 0; k < 10; ++k) t.Rest(0, k * 32, 32);
    t.Format();
    const TCvMeasureLayout& r = t.Record(0);
    const int many = r.CalcCount;
    ASSERT_GE(many, 10);

    // Fewer items: the count drops, the pool keeps its records.
    while (t.Measure(0)->ItemCount() > 3) delete t.Measure(0)->GetItem(3);
    t.Format();
    EXPECT_EQ(r.CalcCount, many - 7);
    EXPECT_GE(static_cast<int>(r.CalcItems.size()), many);

    // A reused record keeps nothing of what it showed before but its row,
    // and that only when asked to.
    TCvMeasureLayout record;
    TCvCalcItem* dirty = record.TakeElement();
    dirty->EditRefs() = {dirty};
    dirty->Reach = 7;
    dirty->Box = {1, 2, 3, 4};
    dirty->Box2 = {5, 6, 7, 8};
    dirty->LastRow = 9;
    dirty->EditText() = "x";
    dirty->Row = reinterpret_cast<TCvLayoutRow*>(dirty);
    for (bool clearRow : {false, true}) {
        record.CalcCount = 0;
        TCvCalcItem* e = t.Score.NewMeasureElement(record, nullptr, clearRow, t.Staff(0));
        ASSERT_EQ(e, dirty);
        EXPECT_TRUE(e->Refs().empty());
        EXPECT_EQ(e->Reach, 0);
        EXPECT_EQ(e->Box, TRect{});
        EXPECT_EQ(e->Box2, TRect{});
        EXPECT_EQ(e->LastRow, e->FirstRow);
        EXPECT_TRUE(e->Text().empty());
        EXPECT_EQ(e->Row != nullptr, !clearRow);
        EXPECT_EQ(e->StaffScale, 100);
    }
}

TEST(MeasureRecords, PooledElementsKeepTheirPlaceWhileThePoolGrowsAndShrinks)
{
    // Other elements, records and views point at elements: growing the pool
    // far past its first blocks moves none of them.
    TCvMeasureLayout record;
    std::vector<TCvCalcItem*> taken;
    for (int k = 0; k < 1000; ++k) {
        taken.push_back(record.TakeElement());
        taken.back()->Reach = static_cast<int16_t>(k);
    }
    ASSERT_EQ(record.CalcItems.size(), 1000u);
    for (size_t k = 0; k < taken.size(); ++k) {
        ASSERT_EQ(&record.CalcItems[k], taken[k]) << k;
        ASSERT_EQ(taken[k]->Reach, static_cast<int16_t>(k));
    }

    // A restored record drops what was taken after its saving and puts the
    // saved values back into the same elements.
    taken[5]->EditRefs() = {taken[6]};
    auto saved = record.Save();
    taken[5]->EditRefs().push_back(taken[7]);
    taken[40]->EditText() = "later";
    for (int k = 0; k < 100; ++k) record.TakeElement();
    record.Restore(*saved);
    EXPECT_EQ(record.CalcItems.size(), 1000u);
    EXPECT_EQ(&record.CalcItems[5], taken[5]);
    EXPECT_EQ(taken[5]->Refs(), std::vector<TCvCalcItem*>{taken[6]});
    EXPECT_TRUE(taken[40]->Text().empty());

    // Elements dropped from the middle of a block come back empty.
    record.CalcItems.Truncate(30);
    record.CalcCount = 30;
    EXPECT_EQ(record.CalcItems.size(), 30u);
    EXPECT_EQ(&record.CalcItems[29], taken[29]);
    TCvCalcItem* again = record.TakeElement();
    EXPECT_EQ(again, taken[30]);
    EXPECT_EQ(again->Reach, 0);

    // A copied element owns its own out-of-line values.
    TCvCalcItem copy = *taken[5];
    copy.EditRefs().clear();
    EXPECT_EQ(taken[5]->Refs().size(), 1u);
}

TEST(MeasureRecords, TimeSlotsStaySortedAndKeepTheOrderOfEqualPositions)
{
    TCvMeasureLayout r;
    TCvItem* items[6] = {};
    for (int k = 0; k < 6; ++k) items[k] = reinterpret_cast<TCvItem*>(static_cast<uintptr_t>(0x100 * (k + 1)));
    const int positions[6] = {128, 0, 128, 64, 0, -5};
    for (int k = 0; k < 6; ++k) r.AddTimeSlot(items[k], positions[k]);
    std::string order;
    for (const TCvTimeSlot& s : r.TimeSlots)
        order += std::to_string(s.Position) + ":" + std::to_string(reinterpret_cast<uintptr_t>(s.Item) / 0x100) + " ";
    // A negative position (an element carried from before) counts as 0.
    EXPECT_EQ(order, "0:2 0:5 0:6 64:4 128:1 128:3 ");
}

TEST(MeasureRecords, DynamicsEntryOfTheSamePartAndPositionGoesBeforeTheLast)
{
    TCvMeasureLayout r;
    TCvItem* a = reinterpret_cast<TCvItem*>(uintptr_t{0x10});
    TCvItem* b = reinterpret_cast<TCvItem*>(uintptr_t{0x20});
    TCvItem* c = reinterpret_cast<TCvItem*>(uintptr_t{0x30});
    r.AddDynamic(a, 0, 128);
    r.AddDynamic(b, 0, 128).Span = 64;
    r.AddDynamic(c, 1, 128);
    ASSERT_EQ(r.DynamicCount, 3);
    EXPECT_EQ(r.Dynamics[0].Item, b);
    EXPECT_EQ(r.Dynamics[0].Span, 64);
    EXPECT_EQ(r.Dynamics[1].Item, a);
    EXPECT_EQ(r.Dynamics[2].Item, c);
    EXPECT_EQ(r.Dynamics[2].StartLevel, 64);
    EXPECT_EQ(r.Dynamics[2].EndLevel, 64);
    // The array only grows: a later formatting reuses the entries.
    r.DynamicCount = 0;
    r.AddDynamic(c, 2, 0);
    EXPECT_EQ(r.Dynamics.size(), 3u);
}

TEST(MeasureRecords, ElementsReachOnIntoLaterMeasures)
{
    TLayoutScore t;
    // A tie from the last beat of measure 0 into measure 1.
    TCvNote* note = t.Note(0, 384, 256, 35);
    auto* tie = static_cast<TCvLiga*>(CvEditor::CreateItem(30, note));
    tie->PutU16(LigaBlock::Extent, 256);
    // A volta over three measures.
    t.ColumnMark(0, 171, 0, 1, 3);
    for (int m = 1; m < 5; ++m) t.Measure(m);
    t.Format();
    auto holds = [&](int m, int kind) {
        const auto& c = t.Record(m).Continuing;
        return std::any_of(c.begin(), c.end(),
                           [&](const TCvCalcItem* e) { return e->Item && e->Item->Kind() == kind; });
    };
    EXPECT_TRUE(holds(1, 30)) << t.Dump(1);
    EXPECT_FALSE(holds(2, 30));
    EXPECT_TRUE(holds(1, 171));
    EXPECT_TRUE(holds(2, 171));
    EXPECT_FALSE(holds(3, 171));
}

TEST(MeasureRecords, StartTicksCarryLinesPastSixteenBits)
{
    TLayoutScore t;
    for (int m = 0; m < 130; ++m) t.Measure(m);
    // A hairpin from measure 126 (tick 64512) that ends at tick 66012.
    TCvMark* hairpin = t.Mark(126, 110, 0, 50);
    hairpin->PutU16(MarkBlock::Length, 1500);
    t.Format();
    EXPECT_EQ(t.Record(129).StartTick, 129u * 512);
    auto holds = [&](int m) {
        const auto& c = t.Record(m).Continuing;
        return std::find(c.begin(), c.end(), hairpin->Placement()) != c.end();
    };
    EXPECT_TRUE(holds(127));
    EXPECT_TRUE(holds(128));
    EXPECT_FALSE(holds(129));
}

TEST(MeasureRecords, ItemsFlaggedForSelectionJoinTheActiveView)
{
    TLayoutScore t;
    TCvNote* note = t.Note(0, 0, 128, 35);
    TCvPause* rest = t.Rest(0, 128, 128);
    note->SetState(isSelectAfterLayout);
    t.Format();
    EXPECT_EQ(note->State() & isSelectAfterLayout, 0); // no view: only cleared

    TCvWindow view;
    view.SetScore(&t.Score);
    rest->SetState(isSelectAfterLayout | 0x01);
    t.Format();
    EXPECT_EQ(rest->State(), 0x01);
    // A rest joins its piece's selection of its measure.
    EXPECT_TRUE(view.FSelectedObjects.empty());
    ASSERT_EQ(view.SelectionList().size(), 1u);
    EXPECT_EQ(view.SelectionList()[0]->Owner, t.Piece);
    const std::vector<TCvCalcItem*>* selected = view.SelectionList()[0]->MeasureSelection(0);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(*selected, (std::vector<TCvCalcItem*>{rest->Placement()}));
    view.SetScore(nullptr);
}

TEST(MeasureRecords, FreeVoiceTextsStandOutsideThePool)
{
    TLayoutScore t;
    auto* onStaff = static_cast<TCvLyric*>(t.Add(0, 35, 0, 0));
    auto* free = static_cast<TCvLyric*>(t.Add(0, 35, 0, 0));
    free->PutU8(LyricBlock::Byte3, 0x01);
    for (int round = 0; round < 2; ++round) {
        t.Format();
        const TCvMeasureLayout& r = t.Record(0);
        ASSERT_EQ(r.VoiceTexts.size(), 2u);
        EXPECT_EQ(r.VoiceTexts[0], onStaff->Placement());
        EXPECT_EQ(r.VoiceTexts[1], free->Placement());
        const auto pooled = [&](const TCvCalcItem* e) {
            for (int k = 0; k < r.CalcCount; ++k)
                if (&r.CalcItems[k] == e) return true;
            return false;
        };
        EXPECT_TRUE(pooled(onStaff->Placement()));
        EXPECT_FALSE(pooled(free->Placement()));
        EXPECT_EQ(free->Placement()->Item, free);
    }
}

} // namespace MeasureRecordsTestCases
