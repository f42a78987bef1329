// Every list the native file stores reads back as long as the writer stores it:
// up to 65,535 entries; one more is refused when writing.

#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "ScoreFileSamples.h"

#include <gtest/gtest.h>

#include <functional>

namespace ListLimitTestCases {

namespace {

// One row of the table: fill works on a score that already has one piece, one part and one staff,
// and count must then return n. The id becomes part of the test's name, so it has to be unique and
// made of letters and digits.
struct TList {
    const char* id;
    // Adds n entries to the list in a score of one piece with one part.
    std::function<void(TCvScore&, int n)> fill;
    std::function<int(const TCvScore&)> count;
};

TCvPiece* Piece(const TCvScore& s) { return s.GetPiece(0); }
TCvPart* Part(const TCvScore& s) { return Piece(s)->GetPart(0); }

// Fills for lists that already have their first entry (parts, pieces, staves) start at 1, the
// others at 0, so n is the total either way.
const TList Lists[] = {
    {"Parts",
     [](TCvScore& s, int n) {
         // A new part gets a staff as well, so that it has the shape of the first one.
         for (int i = 1; i < n; ++i) Piece(s)->AddPart()->AddStaff();
     },
     [](const TCvScore& s) { return Piece(s)->PartCount(); }},
    {"Pieces",
     [](TCvScore& s, int n) {
         for (int i = 1; i < n; ++i) s.AddPiece();
     },
     [](const TCvScore& s) { return s.PieceCount(); }},
    {"Staves",
     [](TCvScore& s, int n) {
         for (int i = 1; i < n; ++i) Part(s)->AddStaff();
     },
     [](const TCvScore& s) { return Part(s)->StaffCount(); }},
    {"Voices",
     [](TCvScore& s, int n) {
         Part(s)->VoiceBatch([&] {
             for (int i = 0; i < n; ++i) Part(s)->GetStaff(0)->AddVoice();
         });
     },
     [](const TCvScore& s) { return Part(s)->GetStaff(0)->VoiceCount(); }},
    {"Measures",
     [](TCvScore& s, int n) {
         for (int i = 0; i < n; ++i) Part(s)->AddMeasure();
     },
     [](const TCvScore& s) { return Part(s)->MeasureCount(); }},
    {"Columns",
     [](TCvScore& s, int n) {
         for (int i = 0; i < n; ++i) Piece(s)->AddColumn();
     },
     [](const TCvScore& s) { return Piece(s)->ColumnCount(); }},
    {"MeasureItems",
     [](TCvScore& s, int n) {
         // The score has no measure before this, so the new one is measure 0, which count looks
         // at.
         TCvMeasure* m = Part(s)->AddMeasure();
         for (int i = 0; i < n; ++i) CvEditor::CreateItem(31, m);
     },
     [](const TCvScore& s) { return Part(s)->GetMeasure(0)->ItemCount(); }},
    {"ScoreItems",
     [](TCvScore& s, int n) {
         for (int i = 0; i < n; ++i) CvEditor::CreateItem(202, &s);
     },
     [](const TCvScore& s) { return s.ScoreItemCount(); }},
};

void Build(TCvScore& score, const TList& list, int n)
{
    // Laid out as a loaded score is, which sizes the staff-voice bytes.
    score.Bracketed([&] {
        list.fill(score, n);
        // Runs after the fill, within the same bracket, so that the layout is worked out for the
        // complete list.
        score.Recalculate(0);
    });
}

} // namespace

class ListLimit : public testing::TestWithParam<TList> {};

TEST_P(ListLimit, ListsBeyondTenThousandEntriesSurviveSaveAndLoad)
{
    const TList& list = GetParam();
    // 65535 is 0xFFFF, the largest count that fits in 16 bits.
    for (int n : {10001, 65535}) {
        SCOPED_TRACE(n);
        TCvScore score;
        score.AddPiece()->AddPart()->AddStaff();
        Build(score, list, n);
        // Checked before saving: a fill that fell short would otherwise let a smaller list pass
        // the round trip.
        ASSERT_EQ(list.count(score), n);
        const std::vector<uint8_t> saved = FileSample::Save(score);
        TCvScore loaded;
        FileSample::Load(loaded, saved);
        EXPECT_EQ(list.count(loaded), n);
        // Saving the loaded score again compares the stored contents too, where the count alone
        // would miss a changed entry.
        EXPECT_EQ(FileSample::Save(loaded), saved);
    }
}

TEST_P(ListLimit, OneEntryMoreThanTheFileHoldsIsRefusedWhenWriting)
{
    TCvScore score;
    score.AddPiece()->AddPart()->AddStaff();
    // 65536 is 0x10000: cut to 16 bits it would be stored as 0 and the list would seem empty on
    // loading, so the writer has to throw instead.
    Build(score, GetParam(), 65536);
    EXPECT_THROW(FileSample::Save(score), Exception);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListLimit, testing::ValuesIn(Lists),
                         [](const testing::TestParamInfo<TList>& info) { return std::string(info.param.id); });

} // namespace ListLimitTestCases
