#include "score/model/Score.h"

#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ScoreTestCases {

namespace {

// How often the host was asked to repaint the view's page area.
int PageAreaRepaints(const TCountingHost& Host, const TCvWindow& View)
{
    int n = 0;
    for (const auto& i : Host.Log) n += i.R == View.GetPageArea();
    return n;
}

// A score shown in two views, each in a window that counts repaints.
struct TTwoViews {
    TCvScore Score;
    TCountingHost Host1, Host2;
    TCvWindow View1, View2;
    TEventLog Log{Score};

    TTwoViews()
    {
        View1.SetHost(&Host1);
        View2.SetHost(&Host2);
        View1.SetScore(&Score);
        View2.SetScore(&Score);
        Score.AddPiece(); // a score without pieces is not laid out
        Host1.ClearLog();
        Host2.ClearLog();
        Log.Clear();
    }
    ~TTwoViews()
    {
        View1.SetScore(nullptr);
        View2.SetScore(nullptr);
    }
};

} // namespace

TEST(ScoreUpdate, NestedBracketsRecalculateOnceFromTheLowestPage)
{
    TTwoViews t;
    t.Score.BeginUpdate();
    t.Score.BeginUpdate();
    for (int page : {5, 2, 7}) t.Score.Recalculate(page);
    t.Score.InvalidateWindows();
    t.Score.InvalidateWindows();
    EXPECT_EQ(t.Score.PendingPage, 2);
    EXPECT_TRUE(t.View1.FPagesInvalid);

    t.Score.EndUpdate(); // inner: nothing happens yet
    t.Score.Recalculate(3);
    EXPECT_EQ(t.Score.PendingPage, 2);
    EXPECT_EQ(t.Score.UpdateCount, 1);
    EXPECT_EQ(t.Log.Recalculations, 0);
    EXPECT_EQ(t.Host1.Invalidations + t.Host2.Invalidations, 0);

    t.Score.EndUpdate();
    EXPECT_EQ(t.Log.Recalculations, 1);
    EXPECT_EQ(t.Score.PendingPage, -1);
    EXPECT_EQ(t.Score.UpdateCount, 0);
    // Each view repaints its page area once the bracket has closed, however
    // often it was asked inside it (the page buttons follow the new pages).
    for (const TCountingHost* host : {&t.Host1, &t.Host2}) EXPECT_GE(PageAreaRepaints(*host, t.View1), 1);
    EXPECT_FALSE(t.View1.FPagesInvalid);
    EXPECT_FALSE(t.View2.FPagesInvalid);
}

TEST(ScoreUpdate, EndActionsRunWhateverWasPending)
{
    TTwoViews t;
    // Nothing asked for a recalculation: the deferred repaints still happen.
    t.Score.BeginUpdate();
    t.Score.InvalidateWindows();
    t.View1.InvalidateRules();
    EXPECT_TRUE(t.View1.FRulesInvalid);
    t.Score.EndUpdate();
    EXPECT_EQ(t.Log.Recalculations, 0);
    EXPECT_EQ(t.Host1.Invalidations, 3); // the page area and the two rulers
    EXPECT_FALSE(t.View1.FRulesInvalid);

    // An unmatched EndUpdate still recalculates a pending page and leaves the count at 0.
    t.Score.UpdateCount = -2;
    t.Score.PendingPage = 4;
    t.Score.EndUpdate();
    EXPECT_EQ(t.Score.UpdateCount, 0);
    EXPECT_EQ(t.Log.Recalculations, 1);
    EXPECT_EQ(t.Score.PendingPage, -1);

    // A full pass asked for inside the bracket runs once when it closes.
    t.Log.Clear();
    t.Score.BeginUpdate();
    t.Score.FullPassPending = true;
    t.Score.EndUpdate();
    EXPECT_FALSE(t.Score.FullPassPending);
    EXPECT_EQ(t.Log.Recalculations, 1);
}

TEST(ScoreUpdate, RecalculationOutsideABracket)
{
    TTwoViews t;
    t.Score.Version = 1024; // as read from an older file
    t.Score.Recalculate(-4);
    EXPECT_EQ(t.Log.Recalculations, 1);
    EXPECT_EQ(PageAreaRepaints(t.Host1, t.View1), 1);
    EXPECT_EQ(t.Score.Version, 1027);

    t.Score.NoRecalcEvent = true;
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Log.Recalculations, 1);
    EXPECT_EQ(PageAreaRepaints(t.Host1, t.View1), 2);
}

TEST(ScoreViews, AttachDetachAndTheActiveView)
{
    TCvScore score;
    TCvWindow a, b, c;
    int activeChanges = 0;
    score.OnActiveWindowChanged = [&](TObject* s) {
        EXPECT_EQ(s, &score);
        ++activeChanges;
    };
    EXPECT_EQ(score.ActiveWindow(), nullptr);

    a.SetScore(&score);
    EXPECT_EQ(score.ActiveWindowIndex, 0); // the first view becomes active
    b.SetScore(&score);
    c.SetScore(&score);
    EXPECT_EQ(score.ActiveWindow(), &a);
    EXPECT_EQ(score.WindowCount(), 3);
    EXPECT_EQ(score.GetWindow(3), nullptr);

    score.SetActiveWindow(&c);
    EXPECT_EQ(score.ActiveWindowIndex, 2);
    EXPECT_EQ(activeChanges, 1);
    c.SetScore(nullptr); // detaching does not adjust the index; reading repairs it
    EXPECT_EQ(c.Score(), nullptr);
    EXPECT_EQ(score.ActiveWindow(), &b);
    EXPECT_EQ(score.ActiveWindowIndex, 1);

    TCvWindow stranger;
    score.SetActiveWindow(&stranger);
    EXPECT_EQ(score.ActiveWindowIndex, -1);
    EXPECT_EQ(score.ActiveWindow(), &a);

    a.SetScore(nullptr);
    b.SetScore(nullptr);
    score.ActiveWindowIndex = 1;
    EXPECT_EQ(score.ActiveWindow(), nullptr);
    EXPECT_EQ(score.ActiveWindowIndex, 1);
}

TEST(ScoreViews, ViewsAndScoresLeaveEachOtherCleanly)
{
    auto score = std::make_unique<TCvScore>();
    TCvWindow kept;
    {
        TCvWindow gone;
        gone.SetScore(score.get());
        kept.SetScore(score.get());
    }
    EXPECT_EQ(score->WindowCount(), 1);
    EXPECT_EQ(score->GetWindow(0), &kept);
    // A score freed before its view leaves the view without a score.
    score.reset();
    EXPECT_EQ(kept.Score(), nullptr);
    kept.InvalidatePages(); // and the view keeps working
}

TEST(ScoreTree, OwnerlessConstructionRaisesTheOwnersMessage)
{
    auto message = [](auto make) {
        try {
            make();
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { TCvPiece p(nullptr); }), "Is not owner of the Score");
    EXPECT_EQ(message([] { TCvPart p(nullptr); }), "Is not owner of the Piece");
    EXPECT_EQ(message([] { TCvColumn c(nullptr); }), "Is not owner of the Piece");
    EXPECT_EQ(message([] { TCvStaff s(nullptr); }), "Is not owner of the Line");
    EXPECT_EQ(message([] { TCvVoice v(nullptr); }), "Is not owner of the Voice");
    EXPECT_EQ(message([] { TCvMeasure m(nullptr); }), "Is not owner of the measure");
}

TEST(ScoreTree, PiecesEnterAndLeaveTheScore)
{
    TCvScore score;
    TEventLog log(score);
    TCvPiece* p0 = score.AddPiece();
    TCvPiece* p1 = score.AddPiece();
    TCvPiece* p2 = score.AddPiece();
    EXPECT_EQ(log.Recalculations, 3);
    ASSERT_EQ(log.Events.size(), 3u);
    EXPECT_EQ(log.Events[1], (TEventLog::TEntry{"Add", p1, nullptr}));
    EXPECT_EQ(p2->Index, 2);
    EXPECT_EQ(p2->IndexInScore(), 2);

    // A handler that raises does not stop the removal.
    score.OnDeleteItem = [](TObject*, TObject*) { throw std::runtime_error("handler"); };
    delete p1;
    EXPECT_EQ(score.PieceCount(), 2);
    EXPECT_EQ(score.GetPiece(1), p2);
    EXPECT_EQ(p2->Index, 1);
    EXPECT_EQ(score.GetPiece(2), nullptr);
    EXPECT_EQ(score.GetPiece(-1), nullptr);

    // While the lists are locked a new piece stays out of them.
    score.LockLists = true;
    auto* loose = new TCvPiece(&score);
    EXPECT_EQ(score.PieceCount(), 2);
    delete loose;
    score.LockLists = false;
    EXPECT_EQ(score.GetPiece(0), p0);
}

TEST(ScoreTree, AnAdditionWhoseHandlerRaisesLeavesNoEntryBehind)
{
    // The object never finished its construction, so its owner's list must
    // not keep it; the handler's exception reaches the caller.
    struct TCase {
        const char* Name;
        std::function<void(TCvScore&)> Add;
        std::function<int(TCvScore&)> Count;
    };
    const TCase cases[] = {
        {"piece", [](TCvScore& s) { s.AddPiece(); }, [](TCvScore& s) { return s.PieceCount(); }},
        {"part", [](TCvScore& s) { s.GetPiece(0)->AddPart(); }, [](TCvScore& s) { return s.GetPiece(0)->PartCount(); }},
        {"staff", [](TCvScore& s) { s.GetPiece(0)->GetPart(0)->AddStaff(); },
         [](TCvScore& s) { return s.GetPiece(0)->GetPart(0)->StaffCount(); }},
        {"voice", [](TCvScore& s) { s.GetPiece(0)->GetPart(0)->GetStaff(0)->AddVoice(); },
         [](TCvScore& s) { return s.GetPiece(0)->GetPart(0)->GetStaff(0)->VoiceCount(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        score.AddPiece()->AddPart()->AddStaff()->AddVoice();
        const int before = c.Count(score);
        score.OnAddItem = [](TObject*, TObject*) { throw std::runtime_error("handler"); };
        EXPECT_THROW(c.Add(score), std::runtime_error);
        score.OnAddItem = nullptr;
        EXPECT_EQ(c.Count(score), before);
        // What is listed is still alive: the part's voices and every index.
        TCvPart* part = score.GetPiece(0)->GetPart(0);
        part->RebuildVoiceList(true);
        EXPECT_EQ(part->GetStaff(0)->GetVoice(0)->Index, 0);
    }
}

TEST(ScoreTree, ARemovalWhoseChangeHandlerRaisesStillCompletes)
{
    // Freeing a staff or voice before others renumbers them; a raising
    // OnItemChanged handler must not end the program from the destructor.
    struct TCase {
        const char* Name;
        std::function<void(TCvPart&)> Free;
        std::function<int(TCvPart&)> Count;
    };
    const TCase cases[] = {
        {"staff", [](TCvPart& p) { delete p.GetStaff(0); }, [](TCvPart& p) { return p.StaffCount(); }},
        {"voice", [](TCvPart& p) { delete p.GetStaff(0)->GetVoice(0); },
         [](TCvPart& p) { return p.GetStaff(0)->VoiceCount(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvScore score;
        TCvPart* part = score.AddPiece()->AddPart();
        for (int s = 0; s < 2; ++s) {
            TCvStaff* staff = part->AddStaff();
            staff->AddVoice();
            staff->AddVoice();
        }
        score.OnItemChanged = [](TObject*, TObject*) { throw std::runtime_error("handler"); };
        c.Free(*part);
        score.OnItemChanged = nullptr;
        EXPECT_EQ(c.Count(*part), 1);
        EXPECT_EQ(part->GetStaff(0)->Index, 0);
        EXPECT_EQ(part->GetStaff(0)->GetVoice(0)->Index, 0);
    }
}

TEST(ScoreTree, ScoreItemsRegisterWithTheScore)
{
    TCvScore score;
    TCvItem* text = CvEditor::CreateItem(2, &score);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(score.ScoreItemCount(), 1);
    EXPECT_EQ(text->IndexInOwner(), 0);
    score.LockLists = true;
    TCvItem* loose = CvEditor::CreateItem(2, &score);
    EXPECT_EQ(score.ScoreItemCount(), 1);
    delete loose;
    score.LockLists = false;
    delete text;
    EXPECT_EQ(score.ScoreItemCount(), 0);
}

namespace {

// Piece 0 with two parts; part 1 has two staves, the second with two voices.
struct TCursorScore {
    TCvScore Score;
    TCvWindow View;
    TCvPiece* Piece;
    TCvPart* Part1;
    TCvVoice* Voice;

    TCursorScore()
    {
        Piece = Score.AddPiece();
        Piece->AddPart()->AddStaff()->AddVoice();
        Part1 = Piece->AddPart();
        Part1->AddStaff()->AddVoice();
        TCvStaff* staff = Part1->AddStaff();
        staff->AddVoice();
        Voice = staff->AddVoice();
        for (int i = 0; i < 3; ++i) {
            Piece->AddColumn();
            Part1->AddMeasure();
        }
        View.SetScore(&Score);
    }
    ~TCursorScore() { View.SetScore(nullptr); }
};

} // namespace

TEST(ScoreCursor, AccessorsFollowTheActiveViewsCursor)
{
    TCursorScore t;
    t.View.FCursorPart = 1;
    t.View.FCursorStaff = 1;
    t.View.FCursorVoice = 1;
    t.View.FCursorMeasure = 2;
    EXPECT_EQ(t.Score.ActivePiece(), t.Piece);
    EXPECT_EQ(t.Score.ActivePart(), t.Part1);
    EXPECT_EQ(t.Score.ActiveStaff(), t.Part1->GetStaff(1));
    EXPECT_EQ(t.Score.ActiveVoice(), t.Voice);
    EXPECT_EQ(t.Score.ActiveColumn(), t.Piece->GetColumn(2));
    EXPECT_EQ(t.Score.ActiveMeasure(), t.Part1->GetMeasure(2));

    t.View.FCursorVoice = 2;
    EXPECT_EQ(t.Score.ActiveVoice(), nullptr);
    t.View.FCursorMeasure = 3;
    EXPECT_EQ(t.Score.ActiveColumn(), nullptr);
    EXPECT_EQ(t.Score.ActiveMeasure(), nullptr);
    t.View.FCursorPiece = 1;
    EXPECT_EQ(t.Score.ActivePiece(), nullptr);
    EXPECT_EQ(t.Score.ActiveVoice(), nullptr);
    t.View.SetScore(nullptr);
    EXPECT_EQ(t.Score.ActivePart(), nullptr);
}

TEST(ScoreCursor, NeedColumnAndNeedMeasureCreateWhatIsMissing)
{
    TCursorScore t;
    t.View.FCursorPart = 1;
    t.View.FCursorMeasure = 1;
    TCvColumn* column = t.Score.NeedColumn(5);
    EXPECT_EQ(t.Piece->ColumnCount(), 6);
    EXPECT_EQ(column, t.Piece->GetColumn(5));
    EXPECT_EQ(column->Index, 5);
    EXPECT_EQ(t.Score.NeedColumn(-1), t.Piece->GetColumn(1)); // the cursor's measure
    TCvMeasure* measure = t.Score.NeedMeasure(4);
    EXPECT_EQ(measure, t.Part1->GetMeasure(4));
    EXPECT_EQ(t.Part1->MeasureCount(), 5);

    // Locked lists: the new object cannot register, and the call ends.
    t.Piece->LockLists = true;
    t.Part1->LockLists = true;
    EXPECT_EQ(t.Score.NeedColumn(9), nullptr);
    EXPECT_EQ(t.Score.NeedMeasure(9), nullptr);
    EXPECT_EQ(t.Piece->ColumnCount(), 6);
    EXPECT_EQ(t.Part1->MeasureCount(), 5);
    t.Piece->LockLists = false;
    t.Part1->LockLists = false;

    // Without a view: piece 0 for N >= 0, nothing for the cursor's measure.
    t.View.SetScore(nullptr);
    EXPECT_EQ(t.Score.NeedColumn(-1), nullptr);
    column = t.Score.NeedColumn(7);
    EXPECT_EQ(column, t.Piece->GetColumn(7));
    EXPECT_EQ(t.Score.NeedMeasure(0), nullptr);

    TCvScore empty;
    EXPECT_EQ(empty.NeedColumn(0), nullptr);
}

} // namespace ScoreTestCases
