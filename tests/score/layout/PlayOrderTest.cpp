// Play order: repeats, voltas, jumps, codas, stops and multi-measure rests
// expanded into measure plays with pass numbers and start times.

#include "LayoutFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PlayOrderTestCases {

namespace {

// Measures 0..Count-1 holding a whole rest each.
void Measures(TLayoutScore& t, int Count)
{
    for (int m = 0; m < Count; ++m) t.Rest(m, 0, 512);
}

// Returns the text so that a case can change it further. In the cases below kind 4 jumps, by
// measure number in mode 1 and by label in mode 2, and kind 5 stops on the pass given in value.
TCvLyric* Term(TLayoutScore& t, int m, uint8_t kind, uint16_t mode, int16_t value)
{
    auto* text = static_cast<TCvLyric*>(t.Add(m, 34, 0, 0));
    text->Lines().push_back("term");
    TCvTermRecord term;
    term.TermKind = kind;
    term.Mode = mode;
    term.Value = value;
    text->SetTerm(&term);
    return text;
}

// "measure:pass" of every play.
std::string Plays(const TCvPiece& piece)
{
    // Both numbers count from 0, so 1:1 is the second measure on its second pass.
    std::string s;
    for (int k = 0; k < piece.PlayCount; ++k)
        s +=
            (k ? " " : "") + std::to_string(piece.PlayOrder[k].Measure) + ":" + std::to_string(piece.PlayOrder[k].Pass);
    return s;
}

} // namespace

TEST(PlayOrder, WrittenStructuresExpandToMeasurePlays)
{
    struct TCase {
        const char* Name;
        int Count;
        // Jumps by number count measures from 1: value 2 goes to index 1. A number past the last
        // earlier measure, such as 99, plays the jump's own measure once more. A jump is taken
        // once; the replay runs through it to the end.
        std::function<void(TLayoutScore&)> Write;
        const char* Expected;
    } cases[] = {
        {"plain", 3, [](TLayoutScore&) {}, "0:0 1:0 2:0"},
        {"volta 1 and 2", 5,
         [](TLayoutScore& t) {
             // The repeat ends at measure 3, which lies under volta 1. The second pass therefore
             // leaves out 3 and goes from 2 to 4, which lies under volta 2.
             t.ColumnMark(3, 156, 0);
             t.ColumnMark(3, 171, 0, 1, 1);
             t.ColumnMark(4, 171, 0, 2, 1);
         },
         "0:0 1:0 2:0 3:0 0:1 1:1 2:1 4:1"},
        {"da capo takes the inner repeat again", 4,
         [](TLayoutScore& t) {
             // Mark 153 sends play back to the start after measure 3. The passes begin again at 0,
             // so the repeat at measure 1 is taken a second time, and 153 is passed over when it
             // is met again.
             t.ColumnMark(1, 156, 0);
             t.ColumnMark(3, 153, 0);
         },
         "0:0 1:0 0:1 1:1 2:1 3:1 0:0 1:0 0:1 1:1 2:1 3:1"},
        {"dal segno", 4,
         [](TLayoutScore& t) {
             // Mark 150 is the target and 154 the jump: after measure 3 play goes on from measure
             // 1.
             t.ColumnMark(1, 150, 0);
             t.ColumnMark(3, 154, 0);
         },
         "0:0 1:0 2:0 3:0 1:0 2:0 3:0"},
        {"coda skip", 5,
         [](TLayoutScore& t) {
             // The two 151 marks do nothing the first time through. After the jump back from
             // measure 4, play goes from 0 straight to 3, so the measure with the first mark is
             // itself left out.
             t.ColumnMark(1, 151, 0);
             t.ColumnMark(3, 151, 0);
             t.ColumnMark(4, 153, 0);
         },
         "0:0 1:0 2:0 3:0 4:0 0:0 3:0 4:0"},
        {"stop on the second pass", 4,
         [](TLayoutScore& t) {
             // The stop counts passes from 1: value 2 lets pass 0 run through and ends the piece
             // after measure 1 on pass 1.
             Term(t, 1, 5, 0, 2);
             t.ColumnMark(3, 156, 0);
         },
         "0:0 1:0 2:0 3:0 0:1 1:1"},
        {"jump to a number beyond every earlier measure", 3, [](TLayoutScore& t) { Term(t, 2, 4, 1, 99); },
         "0:0 1:0 2:0 2:0"},
        {"jump to measure number 2", 3, [](TLayoutScore& t) { Term(t, 2, 4, 1, 2); }, "0:0 1:0 2:0 1:0 2:0"},
        {"jump to a label", 4,
         [](TLayoutScore& t) {
             t.ColumnMark(0, 156, 0); // met again in the replay
             // The jump finds this text by its words and ignores case, as HERE reaches Here. After
             // the jump the pass is 0 again, although measure 3 was left on pass 1.
             auto* label = static_cast<TCvLyric*>(t.Add(1, 34, 0, 0));
             label->Lines().push_back("Here");
             // A text whose term is taken away is plain text and must not jump; only the next text
             // does.
             Term(t, 3, 4, 2, 0)->SetTerm(nullptr);
             TCvTermRecord jump{4, 2, 0, "HERE"};
             static_cast<TCvLyric*>(t.Add(3, 34, 0, 0))->SetTerm(&jump);
         },
         "0:0 0:1 1:1 2:1 3:1 1:0 2:0 3:0"},
        {"multi-measure rest of 4", 3, [](TLayoutScore& t) { t.ColumnMark(1, 42, 0, 0, 4); },
         "0:0 1:0 1:0 1:0 1:0 2:0"},
        {"start repeat counts the pass down", 4,
         [](TLayoutScore& t) {
             // The first repeat leaves the pass at 1, and measure 2, which carries the start mark,
             // still shows it. From measure 3 on it is 0, so that the second repeat can be taken,
             // and its replay runs on pass 1.
             t.ColumnMark(1, 156, 0);
             t.ColumnMark(2, 155, 0);
             t.ColumnMark(3, 156, 0);
         },
         "0:0 1:0 0:1 1:1 2:1 3:0 2:1 3:1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayoutScore t;
        Measures(t, c.Count);
        c.Write(t);
        t.Format();
        EXPECT_EQ(Plays(*t.Piece), c.Expected);
    }
}

TEST(PlayOrder, StartTimesRunOverThePlaysAndMarkEachMeasuresFirstPlay)
{
    TLayoutScore t;
    Measures(t, 3);
    t.ColumnMark(1, 156, 0);
    t.Format();
    ASSERT_EQ(Plays(*t.Piece), "0:0 1:0 0:1 1:1 2:1");
    const double d = t.Record(0).Duration;
    // With a duration of 0 all the times below would agree without proving anything.
    ASSERT_GT(d, 0);
    double clock = 0;
    for (int k = 0; k < t.Piece->PlayCount; ++k) {
        EXPECT_DOUBLE_EQ(t.Piece->PlayOrder[k].StartTime, clock);
        clock += t.Record(t.Piece->PlayOrder[k].Measure).Duration;
    }
    EXPECT_DOUBLE_EQ(t.Piece->PieceTime, clock);
    EXPECT_DOUBLE_EQ(t.Score.ScoreTime, clock);
    // All measures last equally long and four plays come before measure 2, so it starts at 4 * d.
    EXPECT_DOUBLE_EQ(t.Record(2).StartTime, 4 * d);
    EXPECT_EQ(t.Record(2).PlayEntry, 4);
    // Measure 1 is played at entries 1 and 3, and the record keeps the first.
    EXPECT_EQ(t.Record(1).PlayEntry, 1);
}

TEST(PlayOrder, JoinedPiecesSumIntoScoreTimeASeparatedPieceKeepsItsOwnClock)
{
    TLayoutScore t;
    Measures(t, 2);
    t.Score.BeginUpdate();
    for (int p = 0; p < 2; ++p) {
        TCvPiece* piece = t.Score.AddPiece();
        TCvPart* part = piece->AddPart();
        part->AddStaff()->AddVoice();
        part->AddMeasure();
        // Only the last piece has separated staves. The one before it is joined to the first piece
        // and starts when that ends.
        piece->SetSeparatedStaves(p == 1 ? 1 : 0);
    }
    t.Score.EndUpdate();
    t.Format();
    TCvPiece* second = t.Score.GetPiece(1);
    TCvPiece* separated = t.Score.GetPiece(2);
    ASSERT_EQ(second->PlayCount, 1);
    ASSERT_EQ(separated->PlayCount, 1);
    // The separated piece is left out of the sum; its plays start at 0 and it still gets a time of
    // its own.
    EXPECT_DOUBLE_EQ(t.Score.ScoreTime, t.Piece->PieceTime + second->PieceTime);
    EXPECT_DOUBLE_EQ(second->PlayOrder[0].StartTime, t.Piece->PieceTime);
    EXPECT_DOUBLE_EQ(separated->PlayOrder[0].StartTime, 0);
    EXPECT_GT(separated->PieceTime, 0);
}

TEST(PlayOrder, EndRepeatsWithoutAStartStayBounded)
{
    TLayoutScore t;
    Measures(t, 30);
    // With no start mark each repeat goes back to measure 0 and takes the earlier repeats again:
    // measures 0 and 1 alone give the six plays checked below. The number of plays roughly doubles
    // with every measure, so the list is cut off at 65535.
    for (int m = 0; m < 30; ++m) t.ColumnMark(m, 156, 0);
    t.Format();
    EXPECT_EQ(t.Piece->PlayCount, 65535);
    EXPECT_EQ(Plays(*t.Piece).substr(0, 23), "0:0 0:1 1:1 0:2 0:3 1:3");
}

TEST(PlayOrder, ATieIntoARepeatContinuesTheNoteWithoutStrikingIt)
{
    TLayoutScore t;
    TCvNote* first = t.Note(0, 0, 512, 30);
    TCvNote* last = t.Note(1, 0, 512, 30);
    // The tie hangs on the note it leaves, the last one before the repeat. The play after measure
    // 1 is measure 0, so its target is the first note.
    auto* tie = static_cast<TCvLiga*>(CvEditor::CreateItem(30, last));
    tie->PutU8(LigaBlock::Flags, lfTie);
    t.ColumnMark(1, 156, 0);
    t.Format();
    ASSERT_EQ(Plays(*t.Piece), "0:0 1:0 0:1 1:1");
    EXPECT_TRUE(first->State() & isTieContinued);
    EXPECT_EQ(first->MidiPitch, last->MidiPitch);
    // Within consecutive plays the second note is not the tie's target pitch.
    EXPECT_FALSE(last->State() & isTieContinued);
}

TEST(PlayOrder, ATieAcrossAJumpIsDrawnAgainAtTheStartOfTheJumpsTarget)
{
    TLayoutScore t;
    t.Note(0, 0, 512, 30);
    TCvNote* last = t.Note(1, 0, 512, 30);
    auto* tie = static_cast<TCvLiga*>(CvEditor::CreateItem(30, last));
    tie->PutU8(LigaBlock::Flags, lfTie);
    // A distinct value that can be found again in the right edge of the arc drawn at the target.
    tie->PutI16(LigaBlock::EndX, 5);
    t.Note(2, 0, 512, 30);
    t.ColumnMark(1, 156, 0);
    t.Format();
    ASSERT_EQ(Plays(*t.Piece), "0:0 1:0 0:1 1:1 2:1");
    // Only the jump from 1 back to 0 carries the arc; 1 to 2 is consecutive.
    ASSERT_EQ(t.Elements(1, 30).size(), 1u);
    EXPECT_TRUE(t.Elements(2, 30).empty());
    const std::vector<TCvCalcItem*> arcs = t.Elements(0, 30);
    ASSERT_EQ(arcs.size(), 1u);
    const TCvCalcItem& L = *arcs[0];
    const TCvCalcItem& T = *t.Elements(1, 30)[0];
    const TCvMeasureLayout& ra = t.Record(1);
    const TCvMeasureLayout& rb = t.Record(0);
    EXPECT_EQ(L.Item, tie);
    // The arc at the target comes first in the item's chain and leads on to the arc at the tie's
    // own note.
    EXPECT_EQ(L.Next, &T);
    EXPECT_EQ(tie->Placement(), &L);
    ASSERT_NE(L.Row, nullptr);
    EXPECT_EQ(L.Row, rb.System->Page->Rows[rb.System->FirstRow].get());
    // The two measures may stand in different systems, so heights are taken from the top of the
    // source measure and put below the top of the target.
    const int y = rb.TopY + T.Box2.Bottom - ra.TopY;
    // The arc runs from the left edge of the target measure to its first slot plus EndX, with both
    // ends at the same height.
    EXPECT_EQ(L.Box2, (TRect{rb.Left, y, rb.Left + rb.Slots[0] + 5, y}));
    EXPECT_EQ(L.Box.Top, rb.TopY + T.Box.Top - ra.TopY);
    EXPECT_EQ(L.Box.Bottom, rb.TopY + T.Box.Bottom - ra.TopY);
    // A second build over the same layout keeps one arc.
    t.Score.BuildPlayOrder();
    EXPECT_EQ(t.Elements(0, 30).size(), 1u);
}

// A later build walks only the pairs of measures formatted or placed since
// the last one, and those whose first measure the walk changed: a pitch
// carried into a tie chain reaches its end, through measures left as they were.
TEST(PlayOrder, ALaterBuildCarriesAChangedPitchAlongATieChain)
{
    TLayoutScore t;
    std::vector<TCvNote*> notes;
    for (int m = 0; m < 8; ++m) notes.push_back(t.Note(m, 0, 512, 30));
    // Ties leave the notes of measures 2, 3 and 4, so the chain ends at the note of measure 5, and
    // measure 6 shows that nothing is carried beyond it.
    for (int m = 2; m < 5; ++m) {
        auto* tie = static_cast<TCvLiga*>(CvEditor::CreateItem(30, notes[m]));
        tie->PutU8(LigaBlock::Flags, lfTie);
    }
    t.Format();
    const int natural = notes[2]->MidiPitch;
    for (int m = 3; m <= 5; ++m) {
        ASSERT_EQ(notes[m]->MidiPitch, natural) << m;
        ASSERT_TRUE(notes[m]->State() & isTieContinued) << m;
    }
    // Measure 2 as a recalculation leaves it after a sharp, the rest as they were.
    for (int m = 0; m < 8; ++m) ASSERT_TRUE(t.Record(m).TiesCarried) << m;
    notes[2]->MidiPitch = static_cast<uint8_t>(natural + 1);
    t.Record(2).TiesCarried = false;
    // The walk starts from measure 2 alone. The new pitch changes measure 3, which brings on the
    // pair 3 and 4, and then 4 and 5.
    t.Score.BuildPlayOrder();
    for (int m = 3; m <= 5; ++m) EXPECT_EQ(notes[m]->MidiPitch, natural + 1) << m;
    EXPECT_EQ(notes[6]->MidiPitch, natural);
    // A full recalculation formats every measure and carries the same.
    TLayoutScore::Attach(notes[2], 50, 2);
    t.Format();
    for (int m = 2; m <= 5; ++m) EXPECT_EQ(notes[m]->MidiPitch, natural + 1) << m;
    EXPECT_EQ(notes[6]->MidiPitch, natural);
}

} // namespace PlayOrderTestCases
