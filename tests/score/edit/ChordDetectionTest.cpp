// Chord detection: the chords of selected notes, or of the cursor, named in
// chord symbols.

#include "score/layout/LayoutFixture.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/UndoStep.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ChordDetectionTestCases {

namespace {

// Places notes in a small score, runs CalcSelectedChords and compares the chord symbols it leaves
// in the measure. With nothing selected the chord at the cursor is named; otherwise the chords of
// the selected notes are. The fixture ties a score to a view, since detection reads selection and
// cursor from there, and its helpers add notes, select them and collect the symbols. Notes are
// given as diatonic steps, seven to the octave, so C4 + 7 is the C above C4 and C4 - 1 the B below
// it.
constexpr int C4 = 28;
constexpr uint8_t Flat = 0x41, Sharp = 0x01; // sounding alterations

struct TChordScore {
    TLayoutScore T{2};
    TCvWindow View;
    // Held by pointer so that an element keeps its address while the vector grows; Select hands
    // that raw address to the view.
    std::vector<std::unique_ptr<TCvCalcItem>> Elements;

    TChordScore() { View.SetScore(&T.Score); }

    // Notes of a voice key at a position, lowest first: (diatonic, alteration).
    std::vector<TCvNote*> Chord(int m, int position, std::vector<std::pair<int, uint8_t>> notes, int key = 0)
    {
        std::vector<TCvNote*> made;
        for (auto [diatonic, alteration] : notes) {
            // The notes share position, length and voice key, which makes them one chord. They
            // come back in the order given, so index 0 is the lowest if the caller lists them
            // upwards.
            TCvNote* n = T.Note(m, position, 128, diatonic, key);
            n->SoundingAlteration = alteration;
            made.push_back(n);
        }
        return made;
    }
    void Select(TCvItem* item)
    {
        Elements.push_back(std::make_unique<TCvCalcItem>());
        Elements.back()->Item = item;
        View.AddToSelection(&View, Elements.back().get());
    }
    std::vector<TCvChord*> Symbols(int m)
    {
        // Keeps the measure's own item order, which the test of several selected chords relies on
        // when it compares symbol k with expected[k].
        std::vector<TCvChord*> found;
        for (TCvItem* item : T.Measure(m)->Items())
            if (item->Kind() == 31) found.push_back(static_cast<TCvChord*>(item));
        return found;
    }
};

using TBytes = std::vector<uint8_t>;

} // namespace

TEST(ChordDetection, IntervalsAboveTheLowestNoteGiveTheChordData)
{
    const int C = C4, D = C4 + 1, E = C4 + 2, F = C4 + 3, G = C4 + 4, A = C4 + 5, B = C4 + 6;
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, uint8_t>> Notes;
        // The first byte counts the bytes that follow the second one, and index 2 holds the root.
        // For C E G, {2, 0, 0x00, 0x10} has two more bytes, the first of them the root 0x00; a
        // further byte, as for an added ninth, raises the count to 3.
        TBytes Data;
    } cases[] = {
        {"C E G", {{C, 0}, {E, 0}, {G, 0}}, {2, 0, 0x00, 0x10}},
        {"C Eb G", {{C, 0}, {E, Flat}, {G, 0}}, {3, 0, 0x00, 0x10, 0x20}},
        {"C E G Bb", {{C, 0}, {E, 0}, {G, 0}, {B, Flat}}, {3, 0, 0x00, 0x12, 0x00}},
        {"C E G B", {{C, 0}, {E, 0}, {G, 0}, {B, 0}}, {3, 0, 0x00, 0x10, 0xB0}},
        {"C E G#", {{C, 0}, {E, 0}, {G, Sharp}}, {3, 0, 0x00, 0x10, 0x30}},
        {"C G C'", {{C, 0}, {G, 0}, {C + 7, 0}}, {3, 0, 0x00, 0x10, 0x50}},
        {"C D F", {{C, 0}, {D, 0}, {F, 0}}, {3, 0, 0x00, 0x10, 0x40}},
        {"C E Gb", {{C, 0}, {E, 0}, {G, Flat}}, {3, 0, 0x00, 0x10, 0x90}},
        {"A C E (minor on A)", {{A - 7, 0}, {C, 0}, {E, 0}}, {3, 0, 0x05, 0x10, 0x20}},
        {"Bb D F", {{B - 7, Flat}, {D, 0}, {F, 0}}, {2, 0, 0x26, 0x10}},
        {"F# A# C#", {{F, Sharp}, {A, Sharp}, {C + 7, Sharp}}, {2, 0, 0x13, 0x10}},
        // Ninth, eleventh and thirteenth chords on a dominant seventh.
        {"C9", {{C, 0}, {E, 0}, {G, 0}, {B, Flat}, {D + 7, 0}}, {2, 0, 0x00, 0x13}},
        {"C11", {{C, 0}, {E, 0}, {G, 0}, {B, Flat}, {D + 7, 0}, {F + 7, 0}}, {2, 0, 0x00, 0x14}},
        {"C13", {{C, 0}, {E, 0}, {G, 0}, {B, Flat}, {D + 7, 0}, {A + 7, 0}}, {2, 0, 0x00, 0x15}},
        // Added ninths, elevenths and thirteenths, plain, lowered and raised.
        {"C add9", {{C, 0}, {E, 0}, {G, 0}, {D + 7, 0}}, {3, 0, 0x00, 0x10, 0xC0}},
        {"C add b9", {{C, 0}, {E, 0}, {G, 0}, {D + 7, Flat}}, {3, 0, 0x00, 0x10, 0xC2}},
        {"C add #9", {{C, 0}, {E, 0}, {G, 0}, {D + 7, Sharp}}, {3, 0, 0x00, 0x10, 0xC1}},
        {"C add11", {{C, 0}, {E, 0}, {G, 0}, {F + 7, 0}}, {3, 0, 0x00, 0x10, 0xD0}},
        {"C add13", {{C, 0}, {E, 0}, {G, 0}, {A + 7, 0}}, {3, 0, 0x00, 0x10, 0xE0}},
        {"C add b13", {{C, 0}, {E, 0}, {G, 0}, {A + 7, Flat}}, {3, 0, 0x00, 0x10, 0xE2}},
        {"C add9 #11", {{C, 0}, {E, 0}, {G, 0}, {D + 7, 0}, {F + 7, Sharp}}, {4, 0, 0x00, 0x10, 0xC0, 0xD1}},
        {"Cmaj7 add9", {{C, 0}, {E, 0}, {G, 0}, {B, 0}, {D + 7, 0}}, {4, 0, 0x00, 0x10, 0xB0, 0xC0}},
        // A tone doubled an octave up names nothing more.
        {"C E G E' (doubled third)", {{C, 0}, {E, 0}, {G, 0}, {E + 7, 0}}, {2, 0, 0x00, 0x10}},
        {"A C E C' (doubled minor third)", {{A - 7, 0}, {C, 0}, {E, 0}, {C + 7, 0}}, {3, 0, 0x05, 0x10, 0x20}},
        {"C E G Bb Bb' (doubled seventh)",
         {{C, 0}, {E, 0}, {G, 0}, {B, Flat}, {B + 7, Flat}},
         {3, 0, 0x00, 0x12, 0x00}},
        {"C E G C' D' (doubled root, add9)",
         {{C, 0}, {E, 0}, {G, 0}, {C + 7, 0}, {D + 7, 0}},
         {3, 0, 0x00, 0x10, 0xC0}},
        {"C9 with the ninth doubled", {{C, 0}, {E, 0}, {G, 0}, {B, Flat}, {D + 7, 0}, {D + 14, 0}}, {2, 0, 0x00, 0x13}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChordScore s;
        // Nothing is selected here, so the chord is found through the cursor, which no case moves
        // from its starting place. The fresh score for each case keeps an earlier symbol out of
        // the count.
        s.Chord(0, 0, c.Notes);
        s.T.Score.CalcSelectedChords();
        const std::vector<TCvChord*> symbols = s.Symbols(0);
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0]->Data(), c.Data);
    }
}

TEST(ChordDetection, SelectedChordsAreNamedEachWithItsOwnRoot)
{
    TChordScore s;
    std::vector<TCvNote*> bFlat = s.Chord(0, 0, {{C4 - 1, Flat}, {C4 + 1, 0}, {C4 + 3, 0}});
    std::vector<TCvNote*> c = s.Chord(0, 128, {{C4, 0}, {C4 + 2, 0}, {C4 + 4, 0}});
    // Voice key 16 is the first voice of staff 1: the expected keys below are the staff times 16.
    // Its position equals that of the first chord, so only the staff tells the two symbols apart.
    std::vector<TCvNote*> lower = s.Chord(0, 0, {{C4 - 14, 0}, {C4 - 12, 0}, {C4 - 10, 0}}, 16);
    s.Select(bFlat[1]);
    s.Select(bFlat[0]); // the same chord again
    s.Select(c[2]);
    s.Select(lower[0]);
    // One note alone makes no chord, so this selection must add neither a symbol nor a request for
    // a text.
    TCvItem* single = s.T.Note(0, 256, 128, C4);
    s.Select(single);
    s.T.Score.GetChordLevel = [](TObject*) { return -30; };
    int texts = 0;
    s.T.Score.GetChordText = [&](TObject* Sender, const uint8_t* Flags, void* Text) {
        EXPECT_EQ(Sender, &s.T.Score);
        auto* records = static_cast<std::vector<TCvChordRecord>*>(Text);
        records->push_back({});
        // Flags is the chord data, so index 2 is the root, and the text shows which chord was
        // asked about: root 0x26 gives "38". The check below compares it with the symbol that
        // received it.
        records->back().Text = std::to_string(Flags[2]);
        ++texts;
    };
    s.T.Score.CalcSelectedChords();
    const std::vector<TCvChord*> symbols = s.Symbols(0);
    ASSERT_EQ(symbols.size(), 3u);
    // One request for each of the four selected chord notes. The B flat chord is asked about
    // twice, yet it ends up with one symbol, hence three symbols and four texts.
    EXPECT_EQ(texts, 4);
    struct TExpected {
        int Position, Staff;
        uint8_t Root;
    } expected[] = {{0, 0, 0x26}, {128, 0, 0x00}, {0, 1, 0x00}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        TCvChord* chord = symbols[k];
        EXPECT_EQ(chord->GetU16(ChordBlock::Position), expected[k].Position);
        EXPECT_EQ(chord->GetU8(ChordBlock::VoiceKey), expected[k].Staff * 16);
        EXPECT_EQ(chord->GetI16(ChordBlock::Level), -30);
        ASSERT_GE(chord->Data().size(), 3u);
        EXPECT_EQ(chord->Data()[2], expected[k].Root);
        ASSERT_FALSE(chord->Records().empty());
        EXPECT_EQ(chord->Records().back().Text, std::to_string(expected[k].Root));
    }
}

TEST(ChordDetection, RunningTwiceReplacesTheSymbolAndRecordsOneUndoStepEachTime)
{
    TChordScore s;
    s.Chord(0, 0, {{C4, 0}, {C4 + 2, 0}, {C4 + 4, 0}});
    s.T.Score.CalcSelectedChords();
    ASSERT_EQ(s.Symbols(0).size(), 1u);
    TCvChord* first = s.Symbols(0)[0];
    s.T.Score.CalcSelectedChords();
    ASSERT_EQ(s.Symbols(0).size(), 1u);
    // The same address is expected: the second run fills the existing symbol again instead of
    // putting a new one in its place.
    EXPECT_EQ(s.Symbols(0)[0], first);
    auto& undo = s.T.Score.UndoList();
    ASSERT_EQ(undo.size(), 2u);
    for (const auto& step : undo) {
        EXPECT_EQ(step->Kind, 5);
        EXPECT_TRUE(step->Caption.empty());
        EXPECT_EQ(step->SnapshotCount, 1);
        ASSERT_TRUE(step->Snapshots);
        const TBytes& bytes = step->Snapshots->Bytes();
        // The last field read below takes bytes 34 to 37.
        ASSERT_GT(bytes.size(), 38u);
        EXPECT_EQ(bytes[0], 246);                          // a measure record
        EXPECT_EQ(Bytes::GetU32(&bytes[1]), bytes.size()); // its end
        EXPECT_EQ(Bytes::GetU32(&bytes[34]), 0u);          // measure 0
    }
    // The first step holds the measure before its symbol, the second after.
    EXPECT_LT(undo[0]->Snapshots->GetSize(), undo[1]->Snapshots->GetSize());
}

TEST(ChordDetection, NothingHappensWithoutAChord)
{
    TChordScore s;
    s.T.Note(0, 0, 128, C4);
    TCvVorschlag* group = static_cast<TCvVorschlag*>(s.T.Add(0, ikGraceGroup, 128, 0));
    for (int k = 0; k < 3; ++k) {
        auto* q = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        // The block stores the octave in the high four bits and the step in the low four: 0x40,
        // 0x42 and 0x44 are C, E and G of octave 4. They would name a C major chord if grace notes
        // counted.
        q->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(0x40 + 2 * k));
        s.Select(q);
    }
    int notified = 0;
    s.T.Score.OnChanged = [&](TObject*) { ++notified; };
    // Shares the counter with OnChanged, so a single zero shows that neither event came.
    s.T.Score.OnRecalculate = [&](TObject*) { ++notified; };
    s.T.Score.CalcSelectedChords(); // grace notes are skipped; the cursor stands on one note
    EXPECT_TRUE(s.Symbols(0).empty());
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(s.T.Score.UndoList().empty());

    TCvScore alone;
    alone.CalcSelectedChords(); // no view
    EXPECT_EQ(alone.PieceCount(), 0);
}

TEST(ChordDetection, ChordsOfMoreThanEightNotesTakeTheLowestEight)
{
    TChordScore s;
    std::vector<std::pair<int, uint8_t>> notes;
    // The steps run 28, 30, 32 and so on up to 50. The lowest eight end at 42, the C two octaves
    // above the first, which only doubles the root and adds no byte to the data.
    for (int k = 0; k < 12; ++k) notes.push_back({C4 + 2 * k, 0}); // stacked thirds
    s.Chord(0, 0, notes);
    s.T.Score.LockUndo(true); // recording locked: the chord is written all the same
    s.T.Score.CalcSelectedChords();
    ASSERT_EQ(s.Symbols(0).size(), 1u);
    EXPECT_TRUE(s.T.Score.UndoList().empty());
    // C E G B D F A C: a major seventh with added ninth, eleventh and thirteenth.
    EXPECT_EQ(s.Symbols(0)[0]->Data(), (TBytes{6, 0, 0x00, 0x10, 0xB0, 0xC0, 0xD0, 0xE0}));
}

} // namespace ChordDetectionTestCases
