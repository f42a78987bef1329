// Random mutations of stored pieces: reading never crashes or leaves its chunk,
// and whatever was read saves and reads again to the same bytes.

#include "SampleItems.h"
#include "SavedBytes.h"
#include "score/model/Column.h"
#include "score/model/file/Chunk.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace PieceFuzzTestCases {

namespace {

// A small piece with every section filled and a voice shown in two staves.
std::vector<uint8_t> Seed()
{
    // The fixed seed gives the same draws on each run. MakeNote and MakeMark take their values
    // from this one generator in turn, so adding or reordering those calls changes the sample data
    // that follows.
    std::mt19937 rng(3);
    TCvScore score;
    TCvPiece* piece = score.AddPiece();
    piece->SetName("Seed");
    piece->MeasureAlign = {1, 2};
    piece->StaffOffsets = {3};
    TCvPart* part = piece->AddPart();
    part->SetBriefName("S.");
    part->HideEmptyRows = {1};
    const uint32_t steps[] = {0x00010000u};
    part->SetTransport(1, steps);
    for (int s = 0; s < 3; ++s) {
        TCvStaff* staff = part->AddStaff();
        staff->SetLineCount(static_cast<uint8_t>(4 + s));
        staff->AddVoice();
        staff->AddVoice();
    }
    part->GetStaff(0)->GetVoice(1)->SetTwoStaves(true);
    part->GetStaff(1)->GetVoice(0)->SetTwoStaves(false);
    part->GetStaff(1)->GetVoice(1)->SetTwoStaves(true);
    TCvMeasure* measure = part->AddMeasure();
    measure->SpacingWords = {1, 2};
    measure->StaffVoices = {1, 0, 1};
    Sample::MakeNote(measure, rng);
    Sample::MakeMark(measure, 2, rng);
    Sample::MakeMark(part, 118, rng);
    TCvColumn* column = piece->AddColumn();
    column->DoleOffsets = {5};
    Sample::MakeMark(column, 4, rng);
    return Saved(*piece);
}

// Changes the bytes in place with one to three edits. The vector can shrink to nothing, so the
// loop tests for that before each edit; otherwise the remainder by its size would divide by zero.
void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
    static const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x18, 0x19};
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = rng() % bytes.size();
        switch (rng() % 5) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = interesting[rng() % std::size(interesting)]; break;
        // Since at is below the size, this can only shorten; at 0 leaves nothing.
        case 2: bytes.resize(at); break;
        case 3: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
        default:
            // Two neighbouring bytes become the word 0xFFFF. When at is the last byte there is no
            // second one, and the edit does nothing.
            if (at + 2 <= bytes.size()) bytes[at] = bytes[at + 1] = 0xFF;
            break;
        }
    }
}

} // namespace

TEST(PieceFuzz, MutatedPiecesNeverCrashAndStayReadable)
{
    const std::vector<uint8_t> seed = Seed();
    std::mt19937 rng(20261213);
    const int rounds = CvTest::Rounds(1000);
    for (int i = 0; i < rounds; ++i) {
        std::vector<uint8_t> bytes = seed;
        Mutate(bytes, rng);
        // The piece inside an enclosing chunk, then a sentinel after it.
        TMemoryStream s;
        {
            // The outer chunk is written around bytes that are already mutated, so its own framing
            // is intact even where the length inside the piece is damaged.
            TCvChunkWriter outer(s, 1);
            outer.WriteBlock({});
            s.WriteBytes(bytes);
            outer.Finish();
        }
        s.WriteU8(0xC3);
        s.SetPosition(0);
        TCvScore score;
        TCvPiece* piece = score.AddPiece();
        {
            TCvChunkReader chunk(s);
            // Nothing here catches an exception, so a failed read has to end inside Guard for the
            // test to reach the sentinel.
            chunk.Guard([&] {
                std::vector<uint8_t> block;
                chunk.ReadBlock(block);
                piece->LoadFromStream(chunk.Stream());
            });
        }
        // However far the piece was read, the stream must stand just behind the outer chunk.
        ASSERT_EQ(s.ReadU8(), 0xC3) << "iteration " << i;

        // Mutated input need not be in the form that saving produces, so the first save is the
        // baseline and the second is compared with it, not with the input.
        const std::vector<uint8_t> once = Saved(*piece);
        TCvPiece* again = score.AddPiece();
        TMemoryStream s2(once);
        again->LoadFromStream(s2);
        ASSERT_EQ(Saved(*again), once) << "iteration " << i;
    }
}

} // namespace PieceFuzzTestCases
