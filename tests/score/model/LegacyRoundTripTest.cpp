// Older score files read, saved in the current chunks and read back; and a
// bounded mutation run of the reader.
#include "LegacyWriter.h"
#include "TestSupport.h"

#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <random>

using namespace LegacyFile;

namespace {

void ReadLegacyBytes(TCvScore& score, const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    stream.SetPosition(1);
    score.ReadLegacy(stream, bytes[0]);
}

// The score's pieces and score items in the current chunk forms.
TBytes Save(const TCvScore& score)
{
    TMemoryStream stream;
    stream.WriteU16(static_cast<uint16_t>(score.PieceCount()));
    for (int i = 0; i < score.PieceCount(); ++i) score.GetPiece(i)->SaveToStream(stream);
    WriteItemList(stream, score.ScoreItems());
    return stream.TakeBytes();
}

void Reload(TCvScore& score, const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    const int pieces = stream.ReadU16();
    for (int i = 0; i < pieces; ++i) score.AddPiece()->LoadFromStream(stream);
    const int count = stream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = stream.ReadU8();
        TCvItem* item = CvEditor::CreateItem(kind, &score);
        ASSERT_NE(item, nullptr) << int(kind);
        item->LoadFromStream(stream);
    }
}

size_t CountItems(const TCvScore& score)
{
    size_t n = score.ScoreItems().size();
    for (int p = 0; p < score.PieceCount(); ++p)
        for (const TCvPart* part : score.GetPiece(p)->Parts()) {
            n += part->Items().size();
            for (const TCvMeasure* m : part->Measures()) n += m->Items().size();
        }
    return n;
}

} // namespace

TEST(LegacyRoundTripTest, SavedTreeReadsBackTheSame)
{
    for (uint16_t v : {640, 816, 847, 848, 850, 851, 852, 853, 864, 880}) {
        for (uint8_t layout : {245, 250}) {
            SCOPED_TRACE(v * 1000 + layout);
            TCvScore legacy;
            ReadLegacyBytes(legacy, Write(LegacyFile::Sample(v, layout)));
            ASSERT_EQ(legacy.GetPiece(0)->PartCount(), 2);
            const TBytes saved = Save(legacy);
            TCvScore again;
            Reload(again, saved);
            EXPECT_EQ(CountItems(again), CountItems(legacy));
            // Every item kept a kind that a reader knows, so the second save is the first.
            EXPECT_EQ(Save(again), saved);
        }
    }
}

namespace {

// One edit of the mutation run: a byte set, a bit flipped, the file cut, a
// byte inserted.
struct TMutation {
    int Op;
    size_t At;
    uint8_t Value;
};

void Mutate(TBytes& Bytes, const TMutation& M)
{
    switch (M.Op) {
    case 0: Bytes[M.At] = M.Value; break;
    case 1: Bytes[M.At] ^= static_cast<uint8_t>(1u << (M.Value % 8)); break;
    case 2: Bytes.resize(std::max<size_t>(2, M.At)); break;
    default: Bytes.insert(Bytes.begin() + static_cast<long>(M.At), M.Value); break;
    }
}

// Reads the bytes into a score (a failure to read counted); whatever was read
// saves as a native file, opens as the program opens it (one layout when all
// is in) and saves the same.
void ExpectStableSaves(const TBytes& Bytes, int& Failures)
{
    TCvScore score;
    try {
        ReadLegacyBytes(score, Bytes);
    } catch (const Exception&) {
        ++Failures;
    }
    TMemoryStream first;
    score.WriteScoreStream(first);
    TCvScore opened;
    first.SetPosition(0);
    opened.LoadFromStream(first, "again.sfd");
    TMemoryStream second;
    opened.WriteScoreStream(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
}

} // namespace

TEST(LegacyFuzzTest, MutatedFilesNeverCrash)
{
    std::mt19937 random(20261212);
    const uint16_t versions[] = {640, 847, 850, 852, 853, 880, 768};
    std::vector<TBytes> seeds;
    for (uint16_t v : versions) seeds.push_back(Write(LegacyFile::Sample(v, v == 768 ? 250 : 245)));
    const int Rounds = CvTest::Rounds(250);
    int failures = 0;
    for (int round = 0; round < Rounds; ++round) {
        const size_t seed = random() % seeds.size();
        TBytes bytes = seeds[seed];
        std::vector<TMutation> edits(1 + random() % 8);
        for (TMutation& e : edits) {
            e.At = 1 + random() % (bytes.size() - 1);
            e.Op = static_cast<int>(random() % 4);
            e.Value = e.Op == 2 ? 0 : e.Op == 1 ? static_cast<uint8_t>(random() % 8) : static_cast<uint8_t>(random());
            Mutate(bytes, e);
        }
        ExpectStableSaves(bytes, failures);
        if (HasFailure()) {
            // The row that repeats it in MutationsOfLongRunsSaveTheSameTwice.
            std::string row = "{" + std::to_string(versions[seed]) + ", {";
            for (const TMutation& e : edits)
                row +=
                    "{" + std::to_string(e.Op) + ", " + std::to_string(e.At) + ", " + std::to_string(e.Value) + "}, ";
            FAIL() << "round " << round << ": " << row << "}}";
        }
    }
    EXPECT_LT(failures, Rounds);
}

// Files of the long mutation run whose saves differed: the sample's version
// and the edits, as the run made them. (The run's reload lays out the
// half-read score, which shapes two slurs the whole one leaves unplaced.)
TEST(LegacyFuzzTest, MutationsOfLongRunsSaveTheSameTwice)
{
    struct TCase {
        uint16_t Version;
        std::vector<TMutation> Edits;
    };
    const std::vector<TCase> cases = {
        {850, {{0, 159, 119}, {3, 2820, 40}, {1, 671, 5}, {3, 2253, 142}, {0, 121, 109}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TBytes bytes = Write(LegacyFile::Sample(c.Version, c.Version == 768 ? 250 : 245));
        for (const TMutation& e : c.Edits) Mutate(bytes, e);
        // The native file written, opened as the program opens it (one
        // layout when all is in) and written again.
        TCvScore score;
        try {
            ReadLegacyBytes(score, bytes);
        } catch (const Exception&) {
        }
        TMemoryStream first;
        score.WriteScoreStream(first);
        TCvScore opened;
        first.SetPosition(0);
        opened.LoadFromStream(first, "again.sfd");
        TMemoryStream second;
        opened.WriteScoreStream(second);
        EXPECT_EQ(second.Bytes(), first.Bytes());
    }
}

TEST(LegacyRoundTripTest, NativeFileOfALegacyScoreSavesTheSameTwice)
{
    for (uint16_t v : {640, 847, 850, 853, 880}) {
        SCOPED_TRACE(v);
        const TBytes legacy = Write(LegacyFile::Sample(v));
        TCvScore first;
        TMemoryStream in(legacy);
        first.ReadScoreStream(in);
        ASSERT_EQ(first.GetPiece(0)->PartCount(), 2);
        TMemoryStream saved;
        first.WriteScoreStream(saved);
        TCvScore second;
        saved.SetPosition(0);
        second.ReadScoreStream(saved);
        EXPECT_EQ(CountItems(second), CountItems(first));
        TMemoryStream again;
        second.WriteScoreStream(again);
        EXPECT_EQ(again.Bytes(), saved.Bytes());
    }
}
