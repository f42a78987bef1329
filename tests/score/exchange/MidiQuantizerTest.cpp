// The import quantiser: notes of one measure put on binary or triplet grids,
// cut at the bar line and lengthened into the room after them.

#include "MidiFiles.h"

#include <gtest/gtest.h>

using namespace MidiFiles;

namespace {

struct TPlayed {
    int Start, Length;
};

// One violin part (one staff) playing the notes on keys rising from D, one by one.
TCvScore& ImportNotes(TCvScore& score, const std::vector<TPlayed>& notes)
{
    TTrack t;
    t.Program(0, 0, 40);
    int time = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const int key = KeyC4 + 2 + static_cast<int>(i);
        t.On(static_cast<uint32_t>(notes[i].Start - time), 0, key);
        t.Off(static_cast<uint32_t>(notes[i].Length), 0, key);
        time = notes[i].Start + notes[i].Length;
    }
    Import(score, File({t}));
    return score;
}

const TCvMeasure* Measure(const TCvScore& score, int index) { return score.GetPiece(0)->GetPart(0)->GetMeasure(index); }

} // namespace

TEST(MidiQuantizer, NotesSnapToTheCoarsestFittingGrid)
{
    const struct {
        const char* Name;
        uint16_t Quantize;
        bool Triplet;
        std::vector<TPlayed> Played;
        std::vector<std::vector<int>> Written;
        size_t Tuplets;
    } cases[] = {
        {"three thirds of a beat as a triplet",
         32,
         true,
         {{0, 42}, {43, 42}, {85, 43}},
         {{0, 64, 42}, {42, 64, 43}, {85, 64, 43}},
         1},
        {"the same without triplets",
         32,
         false,
         {{0, 42}, {43, 42}, {85, 43}},
         {{0, 32, 32}, {64, 32, 32}, {96, 32, 32}},
         0},
        {"a grid of beats finds no triplet",
         128,
         true,
         {{0, 42}, {43, 42}, {85, 43}},
         {{0, 128, 128}, {0, 128, 128}, {128, 128, 128}},
         0},
        {"a long note alone becomes a half", 32, false, {{0, 300}}, {{0, 256, 256}}, 0},
        {"eighths stay eighths",
         32,
         true,
         {{0, 60}, {66, 60}, {130, 126}},
         {{0, 64, 64}, {64, 64, 64}, {128, 128, 128}},
         0},
        {"no quantisation unit still ends", 0, true, {{0, 128}}, {{0, 128, 128}}, 0},
    };
    for (const auto& c : cases) {
        TCvScore score;
        score.Quantize = c.Quantize;
        score.Triplet = c.Triplet;
        ImportNotes(score, c.Played);
        const TCvMeasure* m = Measure(score, 0);
        EXPECT_EQ(Timing(m), c.Written) << c.Name;
        EXPECT_EQ(ItemsOfKind(m->Items(), ikTuplet).size(), c.Tuplets) << c.Name;
    }
}

TEST(MidiQuantizer, TripletMarkHoldsTheThirds)
{
    TCvScore score;
    score.Triplet = true;
    ImportNotes(score, {{128, 42}, {128 + 43, 42}, {128 + 85, 43}});
    const auto tuplets = ItemsOfKind(Measure(score, 0)->Items(), ikTuplet);
    ASSERT_EQ(tuplets.size(), 1u);
    const auto* tuplet = static_cast<const TCvMark*>(tuplets[0]);
    EXPECT_EQ(tuplet->GetU8(MarkBlock::Value), 3);
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Position), 128);
    EXPECT_EQ(tuplet->GetU16(MarkBlock::Length), 64);
    EXPECT_EQ(tuplet->GetU8(MarkBlock::VoiceKey), 0);
    EXPECT_EQ(tuplet->Table(), (std::vector<uint16_t>{42, 43, 43}));
    EXPECT_EQ(Timing(Measure(score, 0))[0], (std::vector<int>{128, 64, 42}));
}

TEST(MidiQuantizer, NotesPastTheBarLineByMoreThanFourTicksAreCut)
{
    const struct {
        int Length;
        bool Cut;
    } cases[] = {{4, false}, {6, false}, {7, true}, {10, true}};
    for (const auto& c : cases) {
        TCvScore score;
        ImportNotes(score, {{510, c.Length}});
        // A note kept to its measure ends the score there: no measure follows.
        const TCvMeasure* next = Measure(score, 1);
        EXPECT_EQ(next != nullptr && !Notes(next).empty(), c.Cut) << c.Length;
        if (!c.Cut) EXPECT_EQ(next, nullptr) << c.Length;
        const auto first = ItemsOfKind(Measure(score, 0)->Items(), ikNote);
        ASSERT_FALSE(first.empty());
        // The piece before the bar line is tied to the rest of the note.
        EXPECT_EQ(Attached(first.back(), 30).size(), c.Cut ? 1u : 0u) << c.Length;
    }
}

// A note that starts inside a measure and crosses the bar line keeps its
// start; its pieces reach the bar line and are tied on into the next measure.
TEST(MidiQuantizer, ASyncopationAcrossTheBarLineKeepsItsStart)
{
    const struct {
        const char* Name;
        std::vector<TPlayed> Played;
        std::vector<std::vector<int>> First, Second;
    } cases[] = {
        {"on beat 2", {{0, 128}, {128, 512}}, {{0, 128, 128}, {128, 256, 256}, {384, 128, 128}}, {{0, 128, 128}}},
        {"on beat 4", {{0, 384}, {384, 256}}, {{0, 256, 384}, {384, 128, 128}}, {{0, 128, 128}}},
    };
    for (const auto& c : cases) {
        TCvScore score;
        ImportNotes(score, c.Played);
        EXPECT_EQ(Timing(Measure(score, 0)), c.First) << c.Name;
        ASSERT_NE(Measure(score, 1), nullptr) << c.Name;
        EXPECT_EQ(Timing(Measure(score, 1)), c.Second) << c.Name;
        // Every piece of the crossing note but the last is tied on.
        const auto pieces = ItemsOfKind(Measure(score, 0)->Items(), ikNote);
        for (size_t k = 1; k < pieces.size(); ++k) {
            if (pieces[k]->GetU16(NoteBlock::Position) >= c.Played[1].Start) {
                EXPECT_EQ(Attached(pieces[k], 30).size(), 1u) << c.Name << " " << k;
            }
        }
    }
}

TEST(MidiQuantizer, EmptyMeasuresStayEmpty)
{
    TCvScore score;
    score.Triplet = true;
    ImportNotes(score, {{512 + 128, 128}});
    const TCvMeasure* first = Measure(score, 0);
    EXPECT_TRUE(Notes(first).empty());
    EXPECT_TRUE(ItemsOfKind(first->Items(), ikTuplet).empty());
    const auto rests = ItemsOfKind(first->Items(), ikPause);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0]->GetU16(4), 512);
    EXPECT_EQ(Timing(Measure(score, 1)), (std::vector<std::vector<int>>{{128, 128, 128}}));
}
