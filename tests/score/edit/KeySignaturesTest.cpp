// Key signatures set at the cursor and the accidentals they rewrite.

#include "score/input/InputFixture.h"
#include "score/model/items/Mark.h"
#include "score/model/UndoStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace KeySignaturesTestCases {

namespace {

// Positions count diatonic steps, seven to the octave; the random test below builds its notes from
// 28 upwards, so F4 is 28 + 3 and B4 is 28 + 6.
constexpr int F4 = 31, B4 = 34;
// Flat is 0, so a missing accidental needs a value outside the codes; a test for zero would drop
// the flats.
enum : int { Flat = 0, Sharp = 2, Natural = 4, None = -1 };

struct TKeyScore : TViewedLayout {
    explicit TKeyScore(int Code)
    {
        Mark(0, ikKeySignature, 0, Code);
        Measure(3);
    }
    // A note of measure m at Position with an accidental (None: without).
    TCvNote* Put(int m, int Position, int Diatonic, int Accidental = None)
    {
        TCvNote* note = Note(m, Position, 128, Diatonic);
        if (Accidental != None) Attach(note, ikAccidental, Accidental);
        return note;
    }
    // Time 0 puts the cursor where the constructor placed its key signature. A test that wants
    // another place in the measure sets FCursorTime after this call, since the call resets it.
    void Cursor(int Measure)
    {
        View.FCursorPiece = 0;
        View.FCursorPart = 0;
        View.FCursorMeasure = Measure;
        View.FCursorStaff = 0;
        View.FCursorVoice = 0;
        View.FCursorTime = 0;
    }
    // The accidental sub-codes of a note, in list order.
    static std::vector<int> Signs(const TCvNote* Note)
    {
        // Collecting all the signs, not just the first, lets a comparison catch an accidental that
        // was added twice.
        std::vector<int> signs;
        for (const TCvItem* item : Note->Items())
            if (item->Kind() == ikAccidental) signs.push_back(item->GetU8(MarkBlock::Value));
        return signs;
    }
    TCvMark* KeyOf(int m)
    {
        for (TCvItem* item : Measure(m)->Items())
            if (item->Kind() == ikKeySignature) return static_cast<TCvMark*>(item);
        return nullptr;
    }
};

using TSigns = std::vector<int>;

TEST(KeySignatures, NewKeyKeepsThePitchesAfterIt)
{
    struct TCase {
        const char* Name;
        int OldCode, NewCode;
        int Diatonic, Accidental;
        TSigns Expected;       // of the note in measure 1
        TSigns SecondExpected; // of a plain note of the same step after it
    };
    // Under code 11 a plain B sounds flat, so the change to 0 writes a flat on the first B; the
    // second stays plain because that flat still holds in the measure. In the opposite direction
    // the second B does get its own natural, although the first one already shows it.
    const TCase cases[] = {
        {"C to G: plain F gets a natural", 0, 1, F4, None, {Natural}, {}},
        {"C to G: F sharp loses its sharp", 0, 1, F4, Sharp, {}, {}},
        {"F to C: plain B gets a flat once", 11, 0, B4, None, {Flat}, {}},
        {"C to F: B natural keeps it, the next B gets one", 0, 11, B4, Natural, {Natural}, {Natural}},
        {"C to F: B flat loses its flat", 0, 11, B4, Flat, {}, {}},
        {"same key: nothing", 3, 3, F4, None, {}, {}},
        {"D to C: an F sharp the old key made redundant keeps its sharp", 2, 0, F4, Sharp, {Sharp}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKeyScore t(c.OldCode);
        TCvNote* first = t.Put(1, 0, c.Diatonic, c.Accidental);
        TCvNote* second = t.Put(1, 128, c.Diatonic);
        t.Lay();
        t.Cursor(0);
        t.Score.ToneModify = true;
        TCvMark* key = t.Score.InsertKeySignature(static_cast<uint8_t>(c.NewCode), nullptr, 0);
        // KeyOf returns the first key signature of the measure, so this fails if the new mark is
        // merely added behind the old one.
        ASSERT_EQ(key, t.KeyOf(0));
        EXPECT_EQ(key->GetU8(MarkBlock::Value), c.NewCode);
        EXPECT_EQ(TKeyScore::Signs(first), c.Expected);
        EXPECT_EQ(TKeyScore::Signs(second), c.SecondExpected);
    }
}

TEST(KeySignatures, LaterKeySignatureEndsTheUpdate)
{
    TKeyScore t(0);
    TCvNote* before = t.Put(1, 0, F4);
    // This mark repeats code 0, the key in force before the change, so the notes from measure 2 on
    // sound as they did and need no accidental. Only the note in measure 1 comes under the new
    // key.
    t.Mark(2, ikKeySignature, 0, 0);
    TCvNote* at = t.Put(2, 128, F4);
    TCvNote* after = t.Put(3, 0, F4);
    t.Lay();
    t.Cursor(0);
    t.Score.ToneModify = true;
    t.Score.InsertKeySignature(1, nullptr, 0);
    EXPECT_EQ(TKeyScore::Signs(before), TSigns{Natural});
    EXPECT_TRUE(TKeyScore::Signs(at).empty());
    EXPECT_TRUE(TKeyScore::Signs(after).empty());
}

TEST(KeySignatures, CustomTableAltersLikeTheBuiltInKey)
{
    TKeyScore t(0);
    TCvNote* note = t.Put(1, 0, F4);
    t.Lay();
    t.Cursor(0);
    t.Score.ToneModify = true;
    const uint16_t table[7] = {0x0303, 0, 0, 0, 0, 0, 0x0707}; // F sharp; step 7 is no step
    // The result for the note must match that of code 1 in the first test. The table has to be
    // stored with all seven entries, the last one included, and the third argument ends up in the
    // mark's flags.
    TCvMark* key = t.Score.InsertKeySignature(20, table, 5);
    EXPECT_EQ(TKeyScore::Signs(note), TSigns{Natural});
    EXPECT_EQ(key->Table(), std::vector<uint16_t>(table, table + 7));
    EXPECT_EQ(key->GetU8(MarkBlock::Flags), 5);
}

TEST(KeySignatures, WithoutToneModifyOnlyTheMarkChanges)
{
    TKeyScore t(0);
    // Clearing the measure removes the constructor's key signature, so the call has to create a
    // mark at the cursor instead of meeting an existing one.
    t.Measure(0)->Clear();
    TCvNote* note = t.Put(1, 0, F4);
    t.Lay();
    t.Cursor(0);
    t.View.FCursorTime = 128;
    TCvMark* key = t.Score.InsertKeySignature(1, nullptr, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetU16(MarkBlock::Position), 128);
    EXPECT_TRUE(TKeyScore::Signs(note).empty());
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, ukInsertSymbol);
}

TEST(KeySignatures, NothingWithoutAView)
{
    // This fixture has no view and therefore no cursor to insert at; the call must return null and
    // record no undo step.
    TLayoutScore t;
    EXPECT_EQ(t.Score.InsertKeySignature(1, nullptr, 0), nullptr);
    EXPECT_EQ(t.Score.GetUndoCount(), 0);
}

// Random notes with random accidentals under random key changes sound the
// same after every change.
TEST(KeySignatures, KeyChangesKeepEverySoundingPitch)
{
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17};
    // None is listed twice, so on average two notes in five carry no accidental and depend on the
    // key or on the signs before them.
    const int signs[] = {None, None, Flat, Sharp, Natural};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The seed fixes the run, though the shuffle and the distribution may draw differently
        // with another standard library, so a failing seed is tied to the library it was seen
        // with.
        std::mt19937 random(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        TKeyScore t(codes[pick(15)]);
        std::vector<TCvNote*> notes;
        // Steps differ within a measure: the layout reads an accidental
        // relative to an earlier one of the same step.
        for (int m = 0; m < 4; ++m) {
            std::vector<int> steps = {0, 1, 2, 3, 4, 5, 6};
            std::shuffle(steps.begin(), steps.end(), random);
            // Four of the seven shuffled steps are used, at positions 0, 128, 256 and 384, which
            // keeps the steps of a measure distinct.
            for (int p = 0; p < 4; ++p) notes.push_back(t.Put(m, p * 128, 28 + steps[p], signs[pick(5)]));
        }
        t.Lay();
        t.Score.ToneModify = true;
        // The pitches are read from the notes as the last layout left them. No Lay follows the
        // insertions below, so InsertKeySignature itself must bring them up to date.
        auto pitches = [&] {
            std::vector<int> found;
            for (const TCvNote* n : notes) found.push_back(n->MidiPitch);
            return found;
        };
        const std::vector<int> before = pitches();
        for (int k = 0; k < 4; ++k) {
            const int code = codes[pick(15)];
            SCOPED_TRACE(testing::Message() << "seed " << seed << " change " << k << " to " << code);
            t.Cursor(0);
            t.Score.InsertKeySignature(static_cast<uint8_t>(code), nullptr, 0);
            // Each change is compared with the pitches from before the first one, so a small error
            // cannot build up unseen over the four changes.
            ASSERT_EQ(pitches(), before);
        }
    }
}

} // namespace

} // namespace KeySignaturesTestCases
