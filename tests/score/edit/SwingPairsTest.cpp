// Swing pairs written into the playback values under triplet-feel marks.

#include "score/input/InputFixture.h"
#include "score/model/items/Mark.h"

#include <gtest/gtest.h>

#include <vector>

namespace SwingPairsTestCases {

namespace {

// Counted in scale steps, seven to the octave: 28 is step 0 of octave 4.
constexpr int C4 = 28;
constexpr int Untouched = 7; // a play length the pass never writes

// Notes must come from Put: Apply presets only those listed in Notes, so one added by Note
// directly would keep its layout values and could not be compared with Kept.
struct TSwingScore : TViewedLayout {
    TSwingScore() : TViewedLayout(1, 2) { Measure(3); }
    TCvNote* Put(int m, int Position, int Length, int Duration = 0, int Key = 0)
    {
        TCvNote* note = Note(m, Position, Length, C4, Key);
        // A Duration of 0 keeps what Note set; another value makes the sounding time differ from
        // the written Length, as for a dotted note.
        if (Duration) note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(Duration));
        Notes.push_back(note);
        return note;
    }
    void Feel(int m, int Sub, int Value, int Position = 0) { ColumnMark(m, 8, Position, Sub, Value); }
    void Apply(int Start)
    {
        Lay();
        // After the layout, which may compute the playback values anew.
        for (TCvNote* note : Notes) {
            // A reset writes 0, so the preset must be some other value to tell a reset note from
            // one the pass skipped.
            note->PutU16(NoteBlock::PlayLength, Untouched);
            note->PutI16(NoteBlock::PlayOffset, Untouched);
        }
        View.FCursorPiece = 0;
        Score.ApplySwingPairs(Start, nullptr);
    }
    std::vector<TCvNote*> Notes;
};

// Played offset and length of a note.
std::vector<int> Played(const TCvNote* Note)
{
    return {Note->GetI16(NoteBlock::PlayOffset), Note->GetU16(NoteBlock::PlayLength)};
}
const std::vector<int> Kept = {Untouched, Untouched};

TEST(SwingPairs, EqualNotesOfOneVoicePlayLongShort)
{
    struct TCase {
        const char* Name;
        int Sub, Value; // of the mark at 0 of measure 0
        int Length;     // of both notes
        std::vector<int> First, Second;
    };
    // A quarter is 128. For swung eighths the first note grows by half, 64 + 32 = 96; the second
    // starts 32 late and lasts 32, so the pair still ends at 128. The first note's offset stays
    // unwritten, even in a reset.
    const TCase cases[] = {
        {"eighths swung", 2, 64, 64, {Untouched, 96}, {32, 32}},
        {"sixteenths swung", 2, 32, 32, {Untouched, 48}, {16, 16}},
        {"eighths under a sixteenth mark reset", 2, 32, 64, {Untouched, 0}, {0, 0}},
        {"eighths under a mark that is off reset", 0, 64, 64, {Untouched, 0}, {0, 0}},
        {"quarters are no pair", 2, 64, 128, Kept, Kept},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSwingScore t;
        t.Feel(0, c.Sub, c.Value);
        TCvNote* a = t.Put(0, 0, c.Length);
        TCvNote* b = t.Put(0, c.Length, c.Length);
        t.Apply(0);
        EXPECT_EQ(Played(a), c.First);
        EXPECT_EQ(Played(b), c.Second);
    }
}

TEST(SwingPairs, DottedChordAndOtherVoiceNotesAreNoPairs)
{
    TSwingScore t;
    t.Feel(0, 2, 64);
    // Written as an eighth but lasting 96, so the sixteenth follows at 96 and the lengths differ.
    TCvNote* dotted = t.Put(0, 0, 64, 96);
    TCvNote* sixteenth = t.Put(0, 96, 32);
    TCvNote* chord = t.Put(0, 128, 64);
    chord->PutU8(NoteBlock::Flags, nfChord);
    TCvNote* afterChord = t.Put(0, 192, 64);
    // Starts at 320, leaving a gap after afterChord, which ends at 256; its only close neighbour
    // is the note of voice 1 at 384.
    TCvNote* voice0 = t.Put(0, 320, 64);
    TCvNote* voice1 = t.Put(0, 384, 64, 0, 1);
    t.Apply(0);
    for (const TCvNote* n : {dotted, sixteenth, chord, afterChord, voice0, voice1}) EXPECT_EQ(Played(n), Kept);
}

TEST(SwingPairs, MarksCarryOnUntilAMeasureWithItsOwn)
{
    TSwingScore t;
    t.Feel(0, 2, 64);
    t.Feel(2, 0, 64);
    std::vector<TCvNote*> firsts, seconds;
    for (int m = 0; m < 4; ++m) {
        firsts.push_back(t.Put(m, 0, 64));
        seconds.push_back(t.Put(m, 64, 64));
    }
    // Starts after the measure holding the first mark, so measure 1 swings only if the pass looks
    // back for the feel in force.
    t.Apply(1);
    EXPECT_EQ(Played(firsts[0]), Kept); // before the start
    EXPECT_EQ(Played(firsts[1]), (std::vector<int>{Untouched, 96}));
    EXPECT_EQ(Played(seconds[1]), (std::vector<int>{32, 32}));
    EXPECT_EQ(Played(firsts[2]), (std::vector<int>{Untouched, 0})); // its own mark is off
    EXPECT_EQ(Played(seconds[2]), (std::vector<int>{0, 0}));
    EXPECT_EQ(Played(firsts[3]), Kept); // the scan ended at measure 2
}

} // namespace

} // namespace SwingPairsTestCases
