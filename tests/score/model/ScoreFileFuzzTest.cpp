// Random mutations of score files: reading never crashes, always closes its
// update bracket, and what it read saves and reads back unchanged.

#include "score/render/Window.h"
#include "ScoreFileSamples.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ScoreFileFuzzTestCases {

namespace {

std::vector<std::vector<uint8_t>> LoadSeeds()
{
    // Built here rather than read from other tests' output, so that every run
    // mutates the same bytes whatever ran before.
    std::vector<std::vector<uint8_t>> seeds;
    for (unsigned seed : {11u, 5u}) {
        TCvScore full;
        FileSample::BuildScore(full, seed);
        seeds.push_back(FileSample::Save(full));
    }
    TCvScore empty;
    seeds.push_back(FileSample::Save(empty));
    return seeds;
}

void Mutate(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
    static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x21, 0x44, 0xE8, 0x03};
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        size_t at = rng() % bytes.size();
        switch (rng() % 7) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: bytes[at] = interesting[rng() % std::size(interesting)]; break;
        case 2: bytes.resize(at); break;
        case 3: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        case 4: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
        case 5: // a length or count word made huge or negative
            if (at + 2 <= bytes.size()) bytes[at] = bytes[at + 1] = 0xFF;
            break;
        default: // the header region, where every field counts
            bytes[rng() % std::min<size_t>(bytes.size(), 240)] = static_cast<uint8_t>(rng());
            break;
        }
    }
}

} // namespace

TEST(ScoreFileFuzz, MutatedFilesNeverCrashAndStayReadable)
{
    const std::vector<std::vector<uint8_t>> seeds = LoadSeeds();
    std::mt19937 rng(20261212);
    const int iterations = CvTest::Rounds(1500);
    int read = 0;
    TCvScore score;
    TCvWindow view;
    view.SetScore(&score);
    for (int i = 0; i < iterations; ++i) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        Mutate(bytes, rng);
        TMemoryStream s(bytes);
        bool ok = true;
        try {
            score.ReadScoreStream(s);
        } catch (const std::exception&) {
            ok = false;
        }
        ASSERT_EQ(score.UpdateCount, 0) << "iteration " << i;
        ASSERT_EQ(score.ExtraData.size(), score.ExtraDataSize()) << "iteration " << i;
        ASSERT_GE(view.Zoom(), TCvWindow::MinZoom);
        ASSERT_LE(view.Zoom(), TCvWindow::MaxZoom);
        ASSERT_GE(view.TempoScale(), TCvWindow::MinTempoScale);
        if (!ok) continue;
        ++read;
        const std::vector<uint8_t> saved = FileSample::Save(score);
        TCvScore again;
        TCvWindow againView; // takes the zoom and tempo scale back
        againView.SetScore(&again);
        FileSample::Load(again, saved);
        // The minimum page count belongs to the session, not the file; the
        // layout stores the size of page marks that show the page number.
        if (again.MinPageCount() != score.MinPageCount()) {
            Bytes::PutI32(&again.Settings()[TCvScore::TSettings::MinPageCount], score.MinPageCount());
            again.Recalculate(0);
        }
        const std::vector<uint8_t> resaved = FileSample::Save(again);
        if (resaved != saved) {
            size_t d = 0;
            while (d < saved.size() && d < resaved.size() && saved[d] == resaved[d]) ++d;
            ADD_FAILURE() << "iteration " << i << ": differ at " << d << " of " << saved.size() << "/"
                          << resaved.size();
            return;
        }
        againView.SetScore(nullptr);
    }
    view.SetScore(nullptr);
    EXPECT_GT(read, iterations / 10);
}

} // namespace ScoreFileFuzzTestCases
