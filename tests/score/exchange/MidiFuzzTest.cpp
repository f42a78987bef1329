// Random mutations of Standard MIDI Files: the import never crashes or hangs,
// raises only the system's own errors, and what it builds saves and reads back.

#include "MidiFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

using namespace MidiFiles;

namespace MidiFuzzTestCases {

namespace {

// Files as a division and the chunks after the header, so that a mutation
// can change the events of a chunk and keep the chunks framed.
struct TSeed {
    uint16_t Division;
    // Complete chunks, with their four-byte id and four-byte length in front.
    std::vector<std::vector<uint8_t>> Chunks;

    // The track count is taken from the list, so the header stays true to the number of chunks
    // whatever their contents have become.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out = Header(Division, 1, static_cast<uint16_t>(Chunks.size()));
        for (const auto& chunk : Chunks) Append(out, chunk);
        return out;
    }
};

std::vector<TSeed> Seeds()
{
    TTrack conductor, piano, words, drums;
    conductor.Meta(0, 3, "Song").TimeSignature(0, 3, 2).Tempo(0, 500000).KeySignature(0, -2, 1);
    // At 960 ticks to the quarter, 384 * 20 = 7680 is eight quarters, so the change to 6/8 comes
    // in the middle of the third 3/4 measure instead of on a bar line.
    conductor.Meta(0, 2, "(c)").TimeSignature(384 * 20, 6, 3).Tempo(1000, 400000);
    piano.Program(0, 0, 0).Raw(0, {0xB0, 7, 100, 10, 30});
    piano.On(0, 0, 36).Raw(0, {60, 90}).Raw(640, {63, 80}).Raw(430, {60, 0}).Raw(420, {70, 70});
    piano.Raw(0, {0xE0, 0, 64}).Raw(0, {0xF0, 3, 1, 2, 0xF7}).Note(2000, 0, 98, 7000).Off(0, 0, 36).Off(0, 0, 63);
    piano.Note(50, 0, 61, 10).Note(0, 0, 61, 30000);
    // A track of text without notes: karaoke-style text events, a lyric and a marker.
    words.Meta(0, 1, "@KMIDI").Meta(0, 1, "/Ly-").Meta(960, 1, "ric ").Meta(960, 5, "line").Meta(0, 6, "mark");
    drums.Note(0, 9, 38, 300).Note(300, 9, 42, 300).Program(0, 9, 0).Note(0, 9, 36, 600);
    // The seeds differ in division and in number of tracks. The last one opens with a chunk of
    // unknown id, which the header still counts as one of its three.
    return {{960, {conductor.Bytes(), piano.Bytes(), words.Bytes(), drums.Bytes()}},
            {480, {piano.Bytes()}},
            {240, {Chunk("Junk", {1, 2, 3}), words.Bytes(), drums.Bytes()}}};
}

// Makes one to four edits in place. The bytes may shrink, even to nothing, or grow.
void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
    static const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x07, 0x7F, 0x80, 0x81, 0x90,
                                          0xF0, 0xF7, 0xFF, 0x2F, 0x51, 0x58, 0x59};
    const int edits = 1 + static_cast<int>(rng() % 4);
    // The test for emptiness is needed on every round, because a cut or an erase may have removed
    // the last byte and the modulo below would then divide by zero.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = rng() % bytes.size();
        switch (rng() % 6) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = interesting[rng() % std::size(interesting)]; break;
        // Cuts off everything from this position on; position 0 leaves nothing.
        case 2: bytes.resize(at); break;
        case 3: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
        case 4: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        default:
            // Overwrites a run of up to four bytes, shorter where the end comes first.
            for (size_t k = at; k < std::min(at + 4, bytes.size()); ++k) bytes[k] = static_cast<uint8_t>(rng());
            break;
        }
    }
}

} // namespace

TEST(MidiFuzz, MutatedFilesNeverCrashAndBuildSavableScores)
{
    const std::vector<TSeed> seeds = Seeds();
    // The fixed seed makes the iteration number in a failure message enough to find the same input
    // again. Every draw shifts the ones after it, so adding or moving a call to rng changes all
    // later cases.
    std::mt19937 rng(20261221);
    const int iterations = CvTest::Rounds(200);
    int opened = 0;
    for (int i = 0; i < iterations; ++i) {
        // A copy, so that mutations do not pile up in the seeds.
        TSeed seed = seeds[rng() % seeds.size()];
        std::vector<uint8_t> bytes;
        // About one case in four damages the whole file, header and chunk lengths included. The
        // others damage the events inside one chunk, so that the import gets past the framing and
        // into the event reader.
        if (rng() % 4 == 0) {
            bytes = seed.Bytes();
            Mutate(bytes, rng);
        } else {
            std::vector<uint8_t>& chunk = seed.Chunks[rng() % seed.Chunks.size()];
            // Skips the id and the length.
            std::vector<uint8_t> body(chunk.begin() + 8, chunk.end());
            Mutate(body, rng);
            // Framing the body anew makes the stored length fit the mutated size.
            chunk = Chunk(std::string(chunk.begin(), chunk.begin() + 4), body);
            bytes = seed.Bytes();
        }
        TCvScore score;
        // Besides usual note values the list holds 0, no unit at all, and 1000, which is no power
        // of two.
        const uint16_t units[] = {0, 8, 16, 32, 64, 128, 1000};
        score.Quantize = units[rng() % std::size(units)];
        score.Triplet = rng() % 2;
        score.OneStaff = rng() % 2;
        score.AutoClefs = rng() % 2;
        score.TrackNames = rng() % 2;
        try {
            Import(score, bytes);
            ++opened;
        } catch (const Exception& e) {
            // Only Exception is caught, so an error of any other type fails the test.
            ASSERT_FALSE(e.Message().empty()) << "iteration " << i;
            // A damaged track is reported once the score is built from what was read.
            if (e.Message().find("an event runs past the end of track") != std::string::npos) ++opened;
        }
        ASSERT_EQ(score.UpdateCount, 0) << "iteration " << i;
        ASSERT_EQ(score.UndoLockCount, 0) << "iteration " << i;
        TMemoryStream saved;
        // The round trip also runs after a refused import, since whatever is left in the score
        // must still save and load.
        score.WriteScoreStream(saved);
        // Writing leaves the position at the end, so the stream is rewound before it is read.
        saved.SetPosition(0);
        TCvScore again;
        again.ReadScoreStream(saved);
        ASSERT_EQ(again.PieceCount(), score.PieceCount()) << "iteration " << i;
        // Piece 0 is read without a check, which relies on a score keeping at least one piece even
        // after a refusal.
        ASSERT_EQ(again.GetPiece(0)->PartCount(), score.GetPiece(0)->PartCount()) << "iteration " << i;
    }
    // Without this the test could pass with nearly every input refused early. With 200 iterations
    // at least 101 must build a score.
    EXPECT_GT(opened, iterations / 2);
}

} // namespace MidiFuzzTestCases
