// The view's selection on a laid-out score: adding, removing and clearing with
// the count of adds and the time range, reselection after a layout, queries,
// scope selection and the Shift+cursor grow and shrink.

#include "InputFixture.h"
#include "score/model/items/Lyric.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace WindowSelectionTestCases {

namespace {

// One part of two staves; staff 0 has two voices. Measure 0: notes A B C D
// in voice 0 of staff 0, a rest in its voice 1, a rest and a lyric on staff 1.
// Measure 1: a clef change and a note on staff 1, a rest and a slash on staff 0.
// A text on the first page.
struct TSelScore : TViewedLayout {
    TCvNote* N[4];
    TCvItem* Text;

    TSelScore() : TViewedLayout(2, 2)
    {
        for (int k = 0; k < 4; ++k) N[k] = Note(0, 128 * k, 128, 35 + k);
        Rest(0, 0, 512, 0x01);
        Rest(0, 0, 512, 0x10);
        Add(0, 33, 0, 0x10);
        Mark(1, 2, 0, 2, 0x10);
        Note(1, 0, 512, 30, 0x10);
        Rest(1, 0, 512);
        Mark(1, ikSlash, 0, 0, 0x01)->PutU16(4, 512);
        Rest(2, 0, 512);
        Rest(2, 0, 512, 0x10);
        Text = CvEditor::CreateItem(200, &Score);
        Text->PutU16(4, 400);
        Text->PutU16(6, 100);
        Text->PutU16(8, 1);
        Lay();
    }
    PCvCalcItem E(TCvItem* Item) const { return Item->Placement(); }
    // Kind:measure:position of the selected items, in selection order.
    std::set<std::string> Selected() const
    {
        std::set<std::string> s;
        for (const auto& sel : View.FSelection)
            for (const auto& list : sel->Measures)
                if (list)
                    for (PCvCalcItem e : *list)
                        if (e->Item)
                            s.insert(std::to_string(e->Item->Kind()) + ":" + std::to_string(e->Layout->Index) + ":" +
                                     std::to_string(CvEditor::ItemTime(*e->Item)) + ":" +
                                     std::to_string(e->Item->GetU8(e->Item->Kind() == ikNote        ? 13
                                                                       : e->Item->Kind() == ikPause ? 6
                                                                       : e->Item->Kind() == 33      ? 2
                                                                                                    : 14)));
        return s;
    }
    std::vector<int> Range() const
    {
        return {View.FSelCount,     View.FSelStartPiece, View.FSelStartMeasure,
                View.FSelStartTime, View.FSelEndMeasure, View.FSelEndTime};
    }
};

TEST(Selection, AddsOfNotesRestsSlashesAndPageObjectsCountAndMakeTheRange)
{
    TSelScore t;
    int changed = 0;
    t.View.OnSelectedChanged = [&](TObject*) { ++changed; };
    EXPECT_TRUE(t.View.AddToSelection(t.E(t.N[1])));
    EXPECT_TRUE(t.View.AddToSelection(t.E(t.N[1]))); // twice: one entry, both adds counted
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 0, 0, 128, 0, 256}));
    EXPECT_EQ(changed, 1);
    EXPECT_GT(t.Host.Invalidations, 0);
    EXPECT_EQ(t.View.FLastSelected, t.E(t.N[1]));
    t.View.ClearSelection();
    // A clef and a lyric are selected but neither count nor make a range.
    const auto clefs = t.Elements(1, 2);
    ASSERT_FALSE(clefs.empty());
    t.View.AddToSelection(clefs[0]);
    t.View.AddToSelection(t.Elements(0, 33).at(0));
    EXPECT_TRUE(t.View.IsSelected(clefs[0]));
    EXPECT_EQ(t.Range(), (std::vector<int>{0, 0, 10000, 10000, -1, 0}));
    EXPECT_EQ(t.View.SelectedMusicItems(), 2);
    // A note, a slash and a rest count and widen the range.
    t.View.AddToSelection(t.E(t.N[1]));
    t.View.AddToSelection(t.Elements(1, ikSlash).at(0));
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 0, 0, 128, 1, 512}));
    t.View.AddToSelection(t.Elements(2, ikPause).at(0));
    EXPECT_EQ(t.Range(), (std::vector<int>{3, 0, 0, 128, 2, 512}));
    EXPECT_TRUE(t.View.PlaysSelection());
    // A page object counts without a range.
    const PCvCalcItem text = t.Page(0).PageItems.at(0).get();
    t.View.AddToSelection(text);
    EXPECT_EQ(t.View.FSelectedObjects, std::vector<PCvCalcItem>{text});
    EXPECT_EQ(t.Range(), (std::vector<int>{4, 0, 0, 128, 2, 512}));
    EXPECT_TRUE(t.View.SelectionHasDesignObject());
    // Removing counts what stays: the range shrinks to the note and the slash.
    t.View.RemoveFromSelection(t.Elements(2, ikPause).at(0));
    EXPECT_EQ(t.Range(), (std::vector<int>{3, 0, 0, 128, 1, 512}));
    t.View.RemoveFromSelection(text);
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 0, 0, 128, 1, 512}));
    EXPECT_TRUE(t.View.FHasSelection);

    t.View.ClearSelection();
    EXPECT_EQ(t.Range(), (std::vector<int>{0, 0, 10000, 10000, -1, 0}));
    EXPECT_EQ(changed, 4);
    EXPECT_FALSE(t.View.IsSelected(t.E(t.N[1])));
    EXPECT_TRUE(t.View.FSelectedObjects.empty());
    EXPECT_EQ(t.View.FSelection.size(), 1u); // the piece's record stays, empty
    EXPECT_EQ(t.View.FLastSelected, nullptr);
    // Elements without an item select nothing.
    TCvCalcItem bare;
    EXPECT_FALSE(t.View.AddToSelection(&bare));
}

TEST(Selection, TwoPageObjectsOrTwoMarksMakeNoRangeToPlay)
{
    TSelScore t;
    TCvItem* second = CvEditor::CreateItem(200, &t.Score);
    second->PutU16(4, 400);
    second->PutU16(6, 300);
    second->PutU16(8, 1);
    t.Lay();
    t.View.SelectPageObjects(false);
    ASSERT_EQ(t.View.FSelectedObjects.size(), 2u);
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 10000, 10000, 10000, -1, 0}));
    EXPECT_FALSE(t.View.PlaysSelection());
}

TEST(Selection, RangeComparesMeasuresWhateverTheirPiece)
{
    TSelScore t;
    TCvPiece* second = t.Score.AddPiece();
    TCvPart* part = second->AddPart();
    part->AddStaff()->AddVoice();
    TCvMeasure* m0 = part->AddMeasure();
    part->AddMeasure();
    m0->NoRegister = true;
    TCvItem* rest = CvEditor::CreateItem(ikPause, m0);
    m0->NoRegister = false;
    rest->PutU16(2, 512);
    m0->InsertItem(0, rest);
    t.Lay();
    // The staff-1 note of measure 1 of the first piece, then a rest in
    // measure 0 of the second: the start is the rest's, the end the note's.
    t.View.AddToSelection(t.Elements(1, ikNote).at(0));
    t.View.AddToSelection(rest->Placement());
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 1, 0, 0, 1, 512}));
}

TEST(Selection, MarkedItemsAreSelectedAgainByTheNextLayout)
{
    TSelScore t;
    t.View.AddToSelection(t.E(t.N[0]));
    t.View.AddToSelection(t.E(t.N[3]));
    t.View.AddToSelection(t.Page(0).PageItems.at(0).get());
    t.View.MarkSelectionForRelayout();
    EXPECT_TRUE(t.N[0]->State() & isSelectAfterLayout);
    EXPECT_FALSE(t.View.IsSelected(t.E(t.N[0])));
    EXPECT_EQ(t.View.FSelCount, 1); // the page object stays
    t.Score.Recalculate(0);
    EXPECT_EQ(t.N[0]->State() & isSelectAfterLayout, 0);
    EXPECT_EQ(t.N[3]->State() & isSelectAfterLayout, 0);
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"20:0:0:0", "20:0:384:0"}));
    EXPECT_TRUE(t.View.IsSelected(t.E(t.N[0])));
    EXPECT_EQ(t.Range(), (std::vector<int>{3, 0, 0, 0, 0, 512}));
}

// Two staves in two barline groups, so that each measure has two staff-group
// barlines; the barlines of measure 0 selected.
struct TBarlineScore : TViewedLayout {
    TBarlineScore() : TViewedLayout(2, 1)
    {
        Bytes::PutI16(&Staff(1)->Block()[TCvStaff::TSettings::Interval], 1);
        for (int m = 0; m < 3; ++m) {
            Rest(m, 0, 512);
            Rest(m, 0, 512, 0x10);
        }
        Lay();
        for (PCvCalcItem e : Roles(0, prBarline)) EXPECT_TRUE(View.AddToSelection(e));
    }
    // The selected elements, each with what it shows: "b<staff>" for a live
    // barline of the present layout, "?" for anything else.
    std::vector<std::string> Selection() const
    {
        std::vector<std::string> shown;
        for (const auto& sel : View.FSelection)
            for (const auto& list : sel->Measures)
                if (list)
                    for (PCvCalcItem e : *list) {
                        const TCvMeasureLayout& r = *e->Layout;
                        bool live = false;
                        for (int k = 0; k < r.CalcCount; ++k) live = live || &r.CalcItems[k] == e;
                        shown.push_back(live && e->Role == prBarline && e->Staff
                                            ? "b" + std::to_string(e->Staff == Staff(0) ? 0 : 1)
                                            : "?");
                    }
        return shown;
    }
};

TEST(Selection, StaffGroupBarlines)
{
    {
        // Ctrl+click on one selected barline deselects its staff's only.
        TBarlineScore t;
        ASSERT_EQ(t.Selection(), (std::vector<std::string>{"b0", "b1"}));
        PCvCalcItem first = t.Roles(0, prBarline).at(0);
        const TRect r = t.View.ElementToClientRect(first, first->Box, t.View.ElementPage(first));
        t.View.SelectAtPoint({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, true, false, false);
        EXPECT_EQ(t.Selection(), (std::vector<std::string>{"b1"}));
    }
    {
        // A move re-lays the measure out, its pool refilled with more
        // elements than before: the barlines are those of the new layout.
        TBarlineScore t;
        t.Note(0, 0, 128, 35, 0x10);
        t.View.ApplySelectionMove(8, 0);
        EXPECT_EQ(t.Piece->GetColumn(0)->NumberOffset(), 64);
        EXPECT_EQ(t.Selection(), (std::vector<std::string>{"b0", "b1"}));
    }
}

TEST(Selection, KindAndChordQueries)
{
    TSelScore t;
    TCvNote* chordNote = t.Note(0, 128, 128, 40);
    t.Lay();
    t.View.AddToSelection(t.E(t.N[1]));
    EXPECT_TRUE(t.View.SelectionHasKind(20, 0));
    EXPECT_FALSE(t.View.SelectionHasKind(21, 30));
    EXPECT_FALSE(t.View.SelectionHasChord());
    t.View.AddToSelection(t.E(chordNote));
    EXPECT_TRUE(t.View.SelectionHasChord());
    EXPECT_FALSE(t.View.SelectionHasDesignObject());
}

TEST(SelectAll, ScopesOfScorePiecePartStaffAndVoice)
{
    struct {
        uint8_t Scope;
        int Staff, Voice;
        std::set<std::string> Expected;
    } const cases[] = {
        {3, 1, 0, {"21:0:0:16", "33:0:0:16", "2:1:0:16", "20:1:0:16", "21:2:0:16"}},
        {4, 0, 1, {"21:0:0:1", "40:1:0:1"}},
        {4, 0, 0, {"20:0:0:0", "20:0:128:0", "20:0:256:0", "20:0:384:0", "21:1:0:0", "21:2:0:0"}},
    };
    for (const auto& c : cases) {
        TSelScore t;
        t.View.FCursorStaff = c.Staff;
        t.View.FCursorVoice = c.Voice;
        t.Score.SelectSymbols(c.Scope);
        EXPECT_EQ(t.Score.FSelectScope, c.Scope);
        EXPECT_EQ(t.Selected(), c.Expected) << int(c.Scope) << " " << c.Staff << "/" << c.Voice;
    }
    // The whole score: everything of the two staves, the first clef excepted,
    // and no page object.
    TSelScore t;
    t.Score.SelectSymbols(0);
    const auto all = t.Selected();
    EXPECT_EQ(all.count("2:1:0:16"), 1u);
    EXPECT_EQ(all.count("20:0:0:0"), 1u);
    EXPECT_EQ(all.count("40:1:0:1"), 1u);
    for (const std::string& s : all) EXPECT_NE(s.substr(0, 4), "2:0:") << s;
    EXPECT_TRUE(t.View.FSelectedObjects.empty());
    // Page objects of the cursor's page, then of every page.
    t.View.FCursorPage = 1;
    t.Score.SelectDesignObjects(false);
    EXPECT_TRUE(t.View.FSelectedObjects.empty());
    EXPECT_TRUE(t.Selected().empty());
    t.View.FCursorPage = 0;
    t.Score.SelectDesignObjects(false);
    EXPECT_EQ(t.View.FSelectedObjects.size(), 1u);
    t.Score.SelectDesignObjects(true);
    EXPECT_EQ(t.View.FSelectedObjects.size(), 1u);
}

TEST(ExtendSelection, ShiftRightGrowsAndShiftLeftShrinks)
{
    TSelScore t;
    t.Score.SelectSymbols(4);
    t.View.ClearSelection();
    // Three Shift+Right moves from A select A, B, C and D.
    for (int k = 1; k < 4; ++k) {
        const int old = t.View.FCursorTime;
        t.View.SetCursorTime(128 * k);
        t.View.ExtendSelectionToCursor(1, 0, static_cast<uint16_t>(old));
    }
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"20:0:0:0", "20:0:128:0", "20:0:256:0", "20:0:384:0"}));
    // Each added range holds its ends: B and C are added twice.
    EXPECT_EQ(t.Range(), (std::vector<int>{6, 0, 0, 0, 0, 512}));
    // One Shift+Left to C deselects C and D.
    t.View.SetCursorTime(256);
    t.View.ExtendSelectionToCursor(0, 0, 384);
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"20:0:0:0", "20:0:128:0"}));
    EXPECT_EQ(t.Range(), (std::vector<int>{2, 0, 0, 0, 0, 256}));
}

TEST(ExtendSelection, TheStaffScopeAddsTheCursorsStaffOnly)
{
    TSelScore t;
    t.Score.SelectSymbols(3);
    t.View.ClearSelection();
    t.View.SetCursorMeasure(1, 0, false);
    t.View.ExtendSelectionToCursor(1, 0, 384);
    // The slash has no part for the scope filter to pass.
    EXPECT_EQ(t.Selected(), (std::set<std::string>{"20:0:384:0", "21:1:0:0"}));
}

TEST(SendProgramChange, TheVoiceOrItsPartsInstrument)
{
    TSelScore t;
    std::vector<int> sent;
    t.View.OnPlayShort = [&](TObject*, uint8_t m, uint8_t d1, uint8_t d2, int, bool show) { sent = {m, d1, d2, show}; };
    t.Part()->Block()[TCvPart::TSettings::Instrument] = 40;
    t.Staff(0)->GetVoice(0)->SetInstrument(255);
    t.View.SendProgramChange(18);
    EXPECT_EQ(sent, (std::vector<int>{0xC2, 40, 0, 1}));
}

} // namespace

} // namespace WindowSelectionTestCases
