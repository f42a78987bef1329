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

TEST(LegacyFuzzTest, MutatedFilesNeverCrash)
{
    std::mt19937 random(20261212);
    std::vector<TBytes> seeds;
    for (uint16_t v : {640, 847, 850, 852, 853, 880}) seeds.push_back(Write(LegacyFile::Sample(v)));
    seeds.push_back(Write(LegacyFile::Sample(768, 250)));
    const int Rounds = CvTest::Rounds(250);
    int failures = 0;
    for (int round = 0; round < Rounds; ++round) {
        TBytes bytes = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = 1 + random() % (bytes.size() - 1);
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<uint8_t>(random()); break;
            case 1: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            case 2: bytes.resize(std::max<size_t>(2, at)); break;
            default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
            }
        }
        TCvScore score;
        try {
            ReadLegacyBytes(score, bytes);
        } catch (const Exception&) {
            ++failures;
        }
        // Whatever was read is a tree that saves and reads back.
        const TBytes saved = Save(score);
        TCvScore again;
        Reload(again, saved);
        ASSERT_EQ(Save(again), saved) << round;
    }
    EXPECT_LT(failures, Rounds);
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
