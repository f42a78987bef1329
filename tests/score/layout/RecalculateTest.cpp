// The recalculation driver: which pieces and measures are formatted again.

#include "LayoutFixture.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "score/model/ScoreFixture.h"
#include "score/render/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace RecalculateTestCases {

namespace {

// Pieces of one part, one staff and the given number of measures; 'S' in
// the pattern marks a separated piece.
struct TPieces {
    TCvScore Score;
    TCvWindow View;
    TEventLog Log{Score};

    explicit TPieces(const std::string& pattern, int measures = 2)
    {
        Score.BeginUpdate();
        for (char c : pattern) {
            TCvPiece* piece = Score.AddPiece();
            TCvPart* part = piece->AddPart();
            part->AddStaff()->AddVoice();
            for (int m = 0; m < measures; ++m) part->AddMeasure();
            piece->SetSeparatedStaves(c == 'S' ? 1 : 0);
        }
        Score.EndUpdate();
        Log.Clear();
    }
    ~TPieces() { View.SetScore(nullptr); }
    // Each joined piece on a page of its own: a page break after its last measure.
    void PageBreaks()
    {
        for (int p = 0; p < Score.PieceCount(); ++p) {
            TCvPiece* piece = Score.GetPiece(p);
            TCvColumn* column = piece->NeedColumn(piece->GetPart(0)->MeasureCount() - 1);
            Bytes::PutU16(&column->Block()[TCvColumn::TSettings::PageBreak], 1);
        }
    }
    // Every piece's counts set to a value no formatting gives.
    void MarkCounts()
    {
        for (int p = 0; p < Score.PieceCount(); ++p)
            Score.GetPiece(p)->MeasureCount = Score.GetPiece(p)->RealMeasureCount = 99;
    }
    std::string Counts() const
    {
        std::string s;
        for (int p = 0; p < Score.PieceCount(); ++p)
            s += (p ? " " : "") + std::to_string(Score.GetPiece(p)->MeasureCount) + "/" +
                std::to_string(Score.GetPiece(p)->RealMeasureCount);
        return s;
    }
};

} // namespace

TEST(Recalculate, FormatsEveryMeasureOfEveryPieceAndMarksTheVersion)
{
    TPieces t("JJ", 3);
    t.MarkCounts();
    t.Score.Version = 1024;
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Counts(), "3/3 3/3");
    EXPECT_EQ(t.Log.Recalculations, 1);
    EXPECT_EQ(t.Score.Version, 1027);
    // Each piece has a record per measure, and one more when a column lies beyond.
    EXPECT_EQ(t.Score.GetPiece(1)->MeasureLayouts.size(), 4u);

    // A piece whose part has no staff has no measures.
    t.Score.GetPiece(1)->GetPart(0)->ClearStaves();
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Counts(), "3/3 0/0");
}

TEST(Recalculate, LoadingChangesNothing)
{
    TPieces t("J");
    t.MarkCounts();
    t.Score.Loading = true;
    t.Score.Recalculate(0);
    t.Score.BeginUpdate();
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Score.PendingPage, -1);
    t.Score.UpdateCount = 0;
    EXPECT_EQ(t.Counts(), "99/99");
    EXPECT_EQ(t.Log.Recalculations, 0);
}

TEST(Recalculate, StartsAtThePageItIsGiven)
{
    TPieces t("JJJ");
    t.PageBreaks();
    t.Score.Recalculate(0);
    ASSERT_EQ(t.Score.PageCount, 3);
    t.MarkCounts();
    t.Score.Recalculate(1);
    EXPECT_EQ(t.Counts(), "99/99 2/2 2/2"); // the piece before the page keeps its layout

    // A page at or past the layout's pages starts at the first piece.
    t.MarkCounts();
    t.Score.Recalculate(7);
    EXPECT_EQ(t.Counts(), "2/2 2/2 2/2");

    // By piece: from the first page that reaches it; none reaches piece 5.
    // A page reaches the piece that the next one begins.
    t.MarkCounts();
    t.Score.RecalculatePiece(2);
    EXPECT_EQ(t.Counts(), "99/99 2/2 2/2");
    t.MarkCounts();
    t.Log.Clear();
    t.Score.RecalculatePiece(5);
    EXPECT_EQ(t.Counts(), "99/99 99/99 99/99");
    EXPECT_EQ(t.Log.Recalculations, 0);
}

TEST(Recalculate, SeparatedPiecesOnEarlierPagesKeepTheirLayout)
{
    TPieces t("JSJ");
    t.PageBreaks();
    t.Score.GetPiece(1)->Block()[TCvPiece::TSettings::SeparatedPage] = 1; // 1-based: page 0
    t.Score.Recalculate(0);
    t.MarkCounts();
    t.Score.Recalculate(1);
    EXPECT_EQ(t.Counts(), "99/99 99/99 2/2");
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Counts(), "2/2 2/2 2/2");
    // Shown on every page: formatted from any page.
    t.Score.GetPiece(1)->Block()[TCvPiece::TSettings::SeparatedPage] = 0;
    t.MarkCounts();
    t.Score.Recalculate(1);
    EXPECT_EQ(t.Counts(), "99/99 2/2 2/2");
}

TEST(Recalculate, PartViewFormatsTheNearestJoinedPiece)
{
    struct TCase {
        const char* Pieces;
        int Cursor;
        const char* Counts;
    };
    const TCase cases[] = {
        {"JJ", 1, "99/99 2/2"},
        {"JSJ", 1, "2/2 99/99 99/99"}, // the piece before first
        {"SSJ", 0, "99/99 99/99 2/2"}, // none before: after
        {"SS", 1, "99/99 0/0"},        // none at all: the active piece counts nothing
    };
    for (const TCase& c : cases) {
        TPieces t(c.Pieces);
        t.View.SetScore(&t.Score);
        t.View.FCursorPiece = c.Cursor;
        t.Score.SetViewStyle(vsPart);
        t.MarkCounts();
        t.Log.Clear();
        t.Score.Recalculate(0);
        EXPECT_EQ(t.Counts(), c.Counts) << c.Pieces << " at " << c.Cursor;
        EXPECT_EQ(t.Log.Recalculations, 1) << c.Pieces;
    }

    // Without a view there is no active piece: nothing at all happens.
    TPieces t("J");
    t.Score.SetViewStyle(vsPart);
    t.MarkCounts();
    t.Log.Clear();
    t.Score.Version = 1024;
    t.Score.Recalculate(0);
    EXPECT_EQ(t.Counts(), "99/99");
    EXPECT_EQ(t.Log.Recalculations, 0);
    EXPECT_EQ(t.Score.Version, 1024);
}

// A score just opened is laid out as every later recalculation lays it out:
// the first edit moves no measure to another system.
TEST(Recalculate, AnOpenedScoreKeepsItsLayoutThroughARecalculation)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml");
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "midi");
    auto dump = [](const TCvScore& S) {
        std::string text = DumpPages(S);
        for (int p = 0; p < S.PieceCount(); ++p) text += DumpPiece(*S.GetPiece(p));
        return text;
    };
    int files = 0;
    std::vector<std::filesystem::path> paths;
    for (const char* folder : {"musicxml", "midi"})
        for (const auto& entry : std::filesystem::directory_iterator(CvTest::CorpusFolder() / folder))
            if (entry.path().extension() == ".xml" || entry.path().extension() == ".mid") paths.push_back(entry.path());
    // A MIDI file is opened on the model's bare page and on the page a
    // document window starts with; a MusicXML file sets its page itself.
    std::vector<std::pair<std::filesystem::path, bool>> runs;
    for (const auto& path : paths) {
        runs.emplace_back(path, false);
        if (path.extension() == ".mid") runs.emplace_back(path, true);
    }
    for (const auto& [path, newScorePage] : runs) {
        SCOPED_TRACE(path.filename().string() + (newScorePage ? " on a new score's page" : ""));
        TCvScore score;
        if (newScorePage) score.Page()->PutNewScorePage();
        try {
            score.LoadFromFile(path.string());
        } catch (const Exception&) {
            continue; // refused (SMPTE timing): nothing laid out
        }
        const std::string opened = dump(score);
        score.Recalculate(0);
        const std::string again = dump(score);
        if (again != opened) {
            std::istringstream a(opened), b(again);
            std::string la, lb;
            int line = 0;
            while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
            ADD_FAILURE() << "line " << line << " opened:\n" << la << "\nrecalculated:\n" << lb;
        }
        ++files;
    }
    EXPECT_GT(files, 150);
}

} // namespace RecalculateTestCases
