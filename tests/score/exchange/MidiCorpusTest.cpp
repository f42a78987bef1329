// Every file of the shared MIDI corpus opens, or is refused with a message,
// and leaves the score usable.

#include "MidiFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace MidiCorpusTestCases {

namespace fs = std::filesystem;
using namespace MidiFiles;

namespace {

// The default-constructed iterator in the return marks the end of the stream. A path that cannot
// be opened gives an empty vector instead of an error, so a missing file reaches the import as
// zero bytes.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(MidiCorpus, EveryFileOpensOrIsRefusedClearly)
{
    const fs::path folder = CvTest::CorpusFolder() / "midi";
    CV_NEED_CORPUS(folder);
    // What is no Standard MIDI File, or a damaged one.
    const std::set<std::string> refused = {
        "LICENSE.md",          "test-corrupt-file-extra-byte.mid", "test-corrupt-file-missing-byte.mid",
        "test-empty-file.mid", "test-not-a-midi-file.mid",         "test-syx-7e-06-01-id-request.syx"};
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        // A new score for each file, so that nothing a refused import left behind reaches the next
        // one.
        TCvScore score;
        score.Triplet = true;
        score.AutoClefs = true;
        score.TrackNames = true;
        std::string error;
        try {
            Import(score, ReadAll(entry.path()));
            // Reached only when Import returns normally, so a refused file is not counted.
            ++opened;
        } catch (const Exception& e) {
            error = e.Message();
        }
        // This works both ways: a listed file that opens fails, and so does an unlisted one that
        // raises a message. An exception with an empty message would look like a success here.
        EXPECT_EQ(refused.count(name) == 1, !error.empty()) << name << ": " << error;
        // Both counters are checked after refusals too, so an import that throws halfway must
        // still have undone its update and undo locks.
        EXPECT_EQ(score.UpdateCount, 0) << name;
        EXPECT_EQ(score.UndoLockCount, 0) << name;
        // Fatal, unlike the checks above, because GetPiece(0) is used right after it.
        ASSERT_GE(score.PieceCount(), 1) << name;
        if (error.empty()) {
            for (const TCvPart* part : score.GetPiece(0)->Parts()) EXPECT_GE(part->MeasureCount(), 1) << name;
        }
    }
    // Keeps the loop from passing on a folder that is nearly empty.
    EXPECT_GT(opened, 60);
}

TEST(MidiCorpus, ScaleFilesGiveTheScaleInQuarters)
{
    // Plain, running-status and non-MIDI-chunk variants of one C major scale in quarters.
    const fs::path folder = CvTest::CorpusFolder() / "midi";
    CV_NEED_CORPUS(folder);
    for (const char* name : {"test-c-major-scale.mid", "test-running-status-metaevent.mid",
                             "test-running-status-sysex.mid", "test-non-midi-track.mid", "test-vlq-4-byte.mid"}) {
        TCvScore score;
        Import(score, ReadAll(folder / name));
        const TCvPiece* piece = score.GetPiece(0);
        ASSERT_GE(piece->PartCount(), 1) << name;
        // The scale is looked for in the last part, so parts built before it do not disturb the
        // comparison.
        const TCvPart* part = piece->GetPart(piece->PartCount() - 1);
        std::vector<int> pitches, positions;
        for (int m = 0; m < 2; ++m)
            for (const TPlaced& n : Notes(part->GetMeasure(m))) {
                pitches.push_back(n.Pitch);
                // A 4/4 measure is 512 ticks and a quarter 128, so the first note of the second
                // measure lies at 512 and the eighth note at 512 + 384 = 896.
                positions.push_back(m * 512 + n.Position);
                EXPECT_EQ(n.Display, 128) << name;
            }
        // The last value, 6 * 16, is step 0 of the next octave, the C that closes the scale.
        EXPECT_EQ(pitches, (std::vector<int>{PitchC, PitchD, PitchE, PitchF, PitchG, PitchA, PitchB, 6 * 16})) << name;
        // Eight notes have seven steps between them, 896 ticks. Only the distance is compared, not
        // where the scale starts.
        EXPECT_EQ(positions.back() - positions.front(), 7 * 128) << name;
    }
}

} // namespace MidiCorpusTestCases
