// Pitch commands on the selection: steps and octaves, vertical nudges,
// transposition against the alterations in force, the enharmonic rewrite and
// the tablature fret step.

#include "EntryFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace SelectionPitchTestCases {

namespace {

constexpr int C = 0, D = 1, E = 2, F = 3, G = 4, B = 6;

void Select(TEntryScore& T, const std::vector<TCvItem*>& Items)
{
    for (TCvItem* item : Items) ASSERT_TRUE(T.View.AddToSelection(item->Placement()));
}

// "octave:step" and the note's accidental sub-codes, as "4:3 b" style text:
// b flat, bb double flat, # sharp, x double sharp, n natural.
std::string Written(const TCvNote& N)
{
    static const char* names[] = {"b", "bb", "#", "x", "n", "nb", "n#"};
    const int pitch = N.GetU8(NoteBlock::Pitch);
    std::string s = std::to_string(pitch >> 4) + ':' + std::to_string(pitch & 0x0F);
    for (const TCvItem* item : N.Items())
        if (item->Kind() == 50) {
            const int code = item->GetU8(MarkBlock::Value);
            s += std::string(" ") + (code <= 6 ? names[code] : "?");
        }
    return s;
}

TCvNote* NoteAt(TEntryScore& T, int Octave, int Step, int Position = 128, std::vector<int> Accidentals = {})
{
    TCvNote* n = T.Note(0, Position, 128, Octave * 7 + Step);
    for (int code : Accidentals) TLayoutScore::Attach(n, 50, code);
    return n;
}

TEST(SelectionPitch, StepsAndOctaves)
{
    struct {
        const char* Name;
        int Octave, Step, Direction;
        const char* Want;
    } cases[] = {
        {"up a step", 4, C, -1, "4:1"},           {"up an octave", 4, C, -7, "5:0"},
        {"down a step", 4, C, 1, "3:6"},          {"at the lowest step", 1, 5, 1, "1:5"},
        {"at the highest step", 9, 0, -1, "9:0"}, {"down an octave", 4, B, 7, "3:6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        TCvNote* n = NoteAt(t, c.Octave, c.Step, 0, {2});
        t.Lay();
        Select(t, {n});
        const std::vector<uint8_t> before = t.Saved();
        t.Score.MoveSelectionUpDown(c.Direction);
        EXPECT_EQ(Written(*n), std::string(c.Want) + " #"); // the accidental stays
        EXPECT_EQ(t.Score.GetUndoCount(), t.Saved() == before ? 0 : 1);
    }
}

// A chord whose notes a transposition or a step brings a second apart puts
// one of the two heads across the stem: B3 and D flat 4 a semitone up are
// C4 and D4; C4 and E4 with the E a step down are C4 and D4.
TEST(SelectionPitch, ChordsMovedIntoASecondPutAHeadAcrossTheStem)
{
    for (const bool transpose : {true, false}) {
        SCOPED_TRACE(transpose ? "transposed" : "stepped");
        TEntryScore t(0);
        TCvNote* low = transpose ? NoteAt(t, 3, B, 0) : NoteAt(t, 4, C, 0);
        TCvNote* high = transpose ? NoteAt(t, 4, D, 0, {0}) : NoteAt(t, 4, E, 0);
        for (TCvNote* n : {low, high}) n->PutU8(NoteBlock::Flags, nfChord);
        t.Lay();
        EXPECT_EQ(t.HeadSides(0, 0), "0 0");
        Select(t, transpose ? std::vector<TCvItem*>{low, high} : std::vector<TCvItem*>{high});
        if (transpose)
            t.Score.TransposeSelection(1);
        else
            t.Score.MoveSelectionUpDown(1);
        EXPECT_EQ(Written(*low), "4:0");
        EXPECT_EQ(Written(*high), "4:1");
        t.Lay();
        EXPECT_EQ(t.HeadSides(0, 0), "1 0");
    }
}

TEST(SelectionPitch, MarksMoveWithTheirNoteOrByTheNudgeStep)
{
    TEntryScore t(0);
    TCvNote* n = NoteAt(t, 4, C, 0);
    TCvMark* staccato = TLayoutScore::Attach(n, 70, 0);
    TCvMark* dynamic = t.Mark(0, 110, 0, 3);
    TCvPause* rest = t.Rest(0, 128, 128);
    t.Lay();
    Select(t, {n, staccato});
    t.Score.MoveSelectionUpDown(-1);
    EXPECT_EQ(Written(*n), "4:1");
    EXPECT_EQ(staccato->GetI16(MarkBlock::OffsetY), 0);
    t.View.ClearSelection();
    Select(t, {staccato, dynamic, rest});
    t.Score.MoveSelectionUpDown(-1);
    EXPECT_EQ(staccato->GetI16(MarkBlock::OffsetY), -8);
    EXPECT_EQ(dynamic->GetI16(MarkBlock::OffsetY), -8);
    EXPECT_EQ(rest->GetI16(PauseBlock::Offset), -8);
    EXPECT_EQ(t.Score.GetUndoCount(), 2);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
}

TEST(SelectionPitch, WithNothingSelectedEveryVoiceAtTheCursorMoves)
{
    TEntryScore t(0, 4 * 256 + 4, 2, 2);
    TCvNote* a = t.Note(0, 128, 128, 4 * 7);
    TCvNote* b = t.Note(0, 128, 128, 3 * 7, 0x11);
    TCvNote* other = t.Note(0, 0, 128, 4 * 7);
    TCvPause* rest = t.Rest(0, 128, 128, 0x01);
    t.Lay();
    t.At(0, 128);
    t.Score.MoveSelectionUpDown(-1);
    EXPECT_EQ(Written(*a), "4:1");
    EXPECT_EQ(Written(*b), "3:1");
    EXPECT_EQ(Written(*other), "4:0");
    EXPECT_EQ(rest->GetI16(PauseBlock::Offset), -8);
}

TEST(SelectionPitch, TranspositionWritesAgainstTheAlterationsInForce)
{
    struct {
        const char* Name;
        int Key; // key signature code, -1 none
        int Octave, Step;
        std::vector<int> Accidentals;
        int Interval;
        const char* Want;
    } cases[] = {
        {"E up a semitone", -1, 4, E, {}, 1, "4:3"},
        {"C down a semitone", -1, 4, C, {}, -1, "3:6"},
        {"C up: D flat", -1, 4, C, {}, 1, "4:1 b"},
        {"D up: E flat, as D flat major writes it", -1, 4, D, {}, 1, "4:2 b"},
        {"F in G major up", 1, 4, F, {}, 1, "4:4"},
        {"F natural in G major up: G flat, as A flat major writes it", 1, 4, F, {4}, 1, "4:4 b"},
        {"two accidentals leave one", -1, 4, D, {0, 0}, 1, "4:1 b"},
        {"clamped to key 127", -1, 4, C, {}, 200, "10:4"},
        {"B under seven flats up: B, as C major writes it", 17, 4, B, {}, 1, "4:6 n"},
        {"C sharp written with its natural-sharp in D major up: D, the sign goes", 2, 4, C, {6}, 13, "5:1"},
        {"C sharp in D major down to C: a natural, never a flat", 2, 4, C, {2, 6}, -1, "4:0 n"},
        // F major up a tone is G major, whose signature the score does not show.
        {"E in F major up a tone: F sharp", 11, 4, E, {}, 2, "4:3 #"},
        {"B flat in F major up a tone: C", 11, 4, B, {}, 2, "5:0"},
        {"B natural in F major up a tone: C sharp, from G major's side", 11, 4, B, {4}, 2, "5:0 #"},
        {"A flat in F major up a tone: A sharp, from G major's side", 11, 4, 5, {0}, 2, "4:5 #"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        if (c.Key >= 0) t.Mark(0, ikKeySignature, 0, c.Key);
        TCvNote* n = NoteAt(t, c.Octave, c.Step, 128, c.Accidentals);
        t.Lay();
        Select(t, {n});
        t.Score.TransposeSelection(c.Interval);
        EXPECT_EQ(Written(*n), c.Want);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 21);
    }
}

// Every semitone interval up and down from every pitch class, written in C,
// D, B flat and A flat major, lands in the major key a tone-for-tone move
// gives (six sharps or flats on the source key's side; from C, on the side
// the move goes): a class that key
// holds takes its letter, another is written from its side (sharps in sharp
// keys, flats in flat keys; in C the black keys sharp, but D flat); the signs
// are those the unchanged signature needs.
TEST(SelectionPitch, TranspositionSpellsAsTheTransposedKey)
{
    struct TKey {
        const char* Name;
        int Code;
        int Tonic;         // pitch class
        int Alteration[7]; // C D E F G A B
    };
    // The major keys by tonic; F sharp and G flat by the side of the source key.
    const TKey majors[] = {
        {"C", 0, 0, {0, 0, 0, 0, 0, 0, 0}},       {"D flat", 15, 1, {0, -1, -1, 0, -1, -1, -1}},
        {"D", 2, 2, {1, 0, 0, 1, 0, 0, 0}},       {"E flat", 13, 3, {0, 0, -1, 0, 0, -1, -1}},
        {"E", 4, 4, {1, 1, 0, 1, 1, 0, 0}},       {"F", 11, 5, {0, 0, 0, 0, 0, 0, -1}},
        {"F sharp", 6, 6, {1, 1, 1, 1, 1, 1, 0}}, {"G flat", 16, 6, {-1, -1, -1, 0, -1, -1, -1}},
        {"G", 1, 7, {0, 0, 0, 1, 0, 0, 0}},       {"A flat", 14, 8, {0, -1, -1, 0, 0, -1, -1}},
        {"A", 3, 9, {1, 0, 0, 1, 1, 0, 0}},       {"B flat", 12, 10, {0, 0, -1, 0, 0, 0, -1}},
        {"B", 5, 11, {1, 1, 0, 1, 1, 1, 0}},
    };
    const int semitone[7] = {0, 2, 4, 5, 7, 9, 11};
    const int stepOfClass[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    auto keyOf = [&](int Tonic, bool FlatSide) -> const TKey& {
        for (const TKey& k : majors)
            if (k.Tonic == Tonic && (Tonic != 6 || (k.Code > 10) == FlatSide)) return k;
        return majors[0];
    };
    // How a key writes a pitch class: (step, alteration).
    auto spell = [&](const TKey& Key, int Class) -> std::pair<int, int> {
        int side = 0;
        for (int step = 0; step < 7; ++step) {
            const int a = Key.Alteration[step];
            if (a != 0 && ((semitone[step] + a) % 12 + 12) % 12 == Class) return {step, a};
            side += a;
        }
        const int below = stepOfClass[Class];
        if (semitone[below] == Class) return {below, 0};
        if (side < 0 || (side == 0 && Class == 1)) return {below + 1, -1};
        return {below, 1};
    };
    // The sign a reader needs: none where the key gives the alteration, else
    // a plain sign or, against the key's own, a natural with the sign.
    auto sign = [](int Alteration, int InKey) -> std::vector<int> {
        if (Alteration == InKey) return {};
        if (Alteration == 0) return {4};
        if (InKey == 0) return {Alteration > 0 ? 2 : 0};
        return {Alteration > 0 ? 6 : 5};
    };
    auto text = [](const std::vector<int>& Signs) {
        static const char* names[] = {"b", "bb", "#", "x", "n", "nb", "n#"};
        std::string s;
        for (int code : Signs) s += std::string(" ") + names[code];
        return s;
    };
    for (const char* source : {"C", "D", "B flat", "A flat"}) {
        const TKey* from = nullptr;
        for (const TKey& k : majors)
            if (std::string(k.Name) == source) from = &k;
        ASSERT_NE(from, nullptr);
        for (int interval = -12; interval <= 12; ++interval) {
            if (interval == 0) continue;
            SCOPED_TRACE(std::string(from->Name) + " by " + std::to_string(interval));
            const TKey& to = interval % 12 == 0 ? *from
                                                : keyOf(((from->Tonic + interval) % 12 + 12) % 12,
                                                        from->Code > 10 || (from->Code == 0 && interval < 0));
            TEntryScore t(0);
            t.Mark(0, ikKeySignature, 0, from->Code);
            // One note a measure, so that no sign of an earlier note is in force.
            std::vector<TCvNote*> notes;
            for (int pc = 0; pc < 12; ++pc) {
                const auto [step, alteration] = spell(*from, pc);
                TCvNote* n = t.Note(pc, 0, 512, 4 * 7 + step);
                for (int code : sign(alteration, from->Alteration[step])) TLayoutScore::Attach(n, 50, code);
                notes.push_back(n);
            }
            t.Lay();
            std::vector<TCvItem*> selection(notes.begin(), notes.end());
            Select(t, selection);
            t.Score.TransposeSelection(interval);
            for (int pc = 0; pc < 12; ++pc) {
                const int k = 48 + pc + interval;
                const auto [step, alteration] = spell(to, ((k % 12) + 12) % 12);
                const int octave = (k - alteration - semitone[step]) / 12;
                EXPECT_EQ(Written(*notes[static_cast<size_t>(pc)]),
                          std::to_string(octave) + ':' + std::to_string(step) +
                              text(sign(alteration, from->Alteration[step])))
                    << "pitch class " << pc << " into " << to.Name;
            }
        }
    }
}

// Chord symbols of the selection move with their notes, root and bass spelled
// by the key; a text the file wrote after the root stays.
TEST(SelectionPitch, TranspositionMovesChordSymbols)
{
    struct {
        const char* Name;
        int Key;
        std::vector<uint8_t> Code; // a, b, root, items, bass
        const char* Quality;       // a text of the file's own after the root, or none
        int Interval;
        const char* Want;
    } cases[] = {
        {"Bm7/D in D major up a tone", 2, {3, 1, 6, 0x12, 0x20, 1}, nullptr, 2, "C#m7/E"},
        {"A in B flat major up a semitone: B major's A sharp", 12, {1, 0, 5}, nullptr, 1, "A#"},
        {"Eb/G in B flat major down a tone", 12, {1, 1, 0x22, 4}, nullptr, -2, "Db/F"},
        {"F#-7 as a file wrote it, up a semitone in C", 0, {3, 0, 0x13, 0x12, 0x20}, "-7", 1, "G-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        t.Mark(0, ikKeySignature, 0, c.Key);
        TCvNote* n = NoteAt(t, 4, C, 0);
        auto* chord = static_cast<TCvChord*>(t.Add(0, ikChordSymbol, 0, 0));
        chord->SetData(c.Code.data(), c.Code.size());
        t.Score.GetChordText(&t.Score, chord->Data().data(), &chord->Records());
        if (c.Quality) {
            // The root's pieces and the file's text on the last of them.
            std::vector<TCvChordRecord> records(chord->Records().begin(), chord->Records().begin() + 2);
            TCvChordRecord quality;
            quality.Text = c.Quality;
            quality.SetAnchor(1);
            quality.SetLevel(1);
            records.push_back(quality);
            chord->Records() = records;
        }
        t.Lay();
        Select(t, {n, chord});
        const std::vector<uint8_t> before = t.Saved();
        t.Score.TransposeSelection(c.Interval);
        std::string text;
        for (const TCvChordRecord& r : chord->Records()) text += r.Text;
        EXPECT_EQ(text, c.Want);
        if (c.Quality) EXPECT_EQ(chord->Records().back().Anchor(), 0); // on G, the root's one piece
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

// The chords of the Chords palette's strip have no code: their first text
// names the root, which moves with the notes; the rest of the name stays. A
// text that names no root ("N.C.") stays as it is.
TEST(SelectionPitch, TranspositionMovesTheStripsNamedChords)
{
    struct {
        const char* Root;
        const char* Quality;
        int Interval;
        const char* Want;
    } cases[] = {
        {"A", "7b9", 2, "B7b9"}, {"C", "7sus4", 2, "D7sus4"}, {"Bb", "maj7", 2, "Cmaj7"},
        {"E", "m", 1, "Fm"},     {"F#", "7", -1, "F7"},       {"N.C.", "", 2, "N.C."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Root) + c.Quality);
        TEntryScore t(0);
        t.Mark(0, ikKeySignature, 0, 11); // F major
        TCvNote* n = NoteAt(t, 4, C, 0);
        auto* chord = static_cast<TCvChord*>(t.Add(0, ikChordSymbol, 0, 0));
        const uint8_t empty[2] = {0, 0};
        chord->SetData(empty, 2);
        TCvChordRecord root, quality;
        root.Text = c.Root;
        quality.Text = c.Quality;
        chord->Records() = {root, quality};
        t.Lay();
        Select(t, {n, chord});
        const std::vector<uint8_t> before = t.Saved();
        t.Score.TransposeSelection(c.Interval);
        std::string text;
        for (const TCvChordRecord& r : chord->Records()) text += r.Text;
        EXPECT_EQ(text, c.Want);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(SelectionPitch, TransposingUpAndBackDownGivesTheBytesBack)
{
    // Not the tritone: up it is F sharp major, down G flat major, and F
    // written as E sharp on the way up does not come back as F.
    for (int interval : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) {
        SCOPED_TRACE(interval);
        TEntryScore t(0);
        // Notes of the key's scale: the way back is spelled by the key the
        // unchanged signature names, moved back, which writes them so again.
        TCvNote* notes[] = {NoteAt(t, 4, C, 0), NoteAt(t, 4, D, 128), NoteAt(t, 4, F, 256), NoteAt(t, 3, B, 384)};
        t.Lay();
        const std::vector<uint8_t> before = t.Saved();
        Select(t, {notes[0], notes[1], notes[2], notes[3]});
        t.Score.TransposeSelection(interval);
        t.Lay();
        Select(t, {notes[0], notes[1], notes[2], notes[3]});
        t.Score.TransposeSelection(-interval);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(SelectionPitch, HalfToneRewritesEnharmonically)
{
    struct {
        const char* Name;
        int Octave, Step;
        std::vector<int> Accidentals;
        const char* Want;
        bool Changed;
    } cases[] = {
        {"C sharp: D flat", 4, C, {2}, "4:1 b", true},
        {"D flat: C sharp", 4, D, {0}, "4:0 #", true},
        {"B sharp: C above", 4, B, {2}, "5:0", true},
        {"C flat: B below", 4, C, {0}, "3:6", true},
        {"F flat: E", 4, F, {0}, "4:2", true},
        {"E sharp: F", 4, E, {2}, "4:3", true},
        {"plain E: F flat", 4, E, {}, "4:3 b", true},
        {"plain C: B sharp below", 4, C, {}, "3:6 #", true},
        {"plain D stays", 4, D, {}, "4:1", false},
        {"double sharp blocks", 4, C, {3}, "4:0 x", true},
        {"natural stepped over", 4, C, {4, 2}, "4:1 n b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t(0);
        TCvNote* n = NoteAt(t, c.Octave, c.Step, 128, c.Accidentals);
        t.Lay();
        Select(t, {n});
        int changes = 0, recalculations = 0;
        t.Score.OnChanged = [&](TObject*) { ++changes; };
        t.Score.OnRecalculate = [&](TObject*) { ++recalculations; };
        const std::vector<uint8_t> before = t.Saved();
        t.Score.HalfToneSelection();
        EXPECT_EQ(Written(*n), c.Want);
        EXPECT_EQ(changes, c.Changed ? 1 : 0);
        EXPECT_EQ(recalculations > 0, c.Changed);
        if (t.Saved() != before) {
            ASSERT_EQ(t.Score.GetUndoCount(), 1);
            EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 29);
            t.Score.Undo(1);
            EXPECT_EQ(t.Saved(), before);
        }
    }
    // Nothing selected: the notes at the cursor, in every voice.
    TEntryScore t(0, 4 * 256 + 4, 1, 2);
    TCvNote* a = NoteAt(t, 4, E, 128);
    TCvNote* b = t.Note(0, 128, 128, 4 * 7 + B, 0x01);
    t.Lay();
    t.At(0, 128);
    t.Score.HalfToneSelection();
    EXPECT_EQ(Written(*a), "4:3 b");
    EXPECT_EQ(Written(*b), "5:0 b");
}

TEST(SelectionPitch, TablatureFretsAndStrings)
{
    struct {
        int Fret; // stored byte: the fret + 1
        bool Up;
        int Want;
        const char* Pitch; // on the string tuned to E (52)
    } cases[] = {{1, true, 2, "4:3"},     {24, true, 1, "4:2"},    {5, false, 4, "4:4"},
                 {1, false, 24, "6:1 #"}, {0, false, 24, "6:1 #"}, {0, true, 1, "4:2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Fret << (c.Up ? " up" : " down"));
        TEntryScore t(0);
        TCvStaff* staff = t.Staff(0);
        staff->SetTablature(true);
        staff->SetFretCount(24);
        staff->SetTuning(1, 52);
        TCvNote* n = NoteAt(t, 4, C, 0);
        t.Lay();
        // As the layout may have chosen a string and fret for the note.
        n->PutU8(NoteBlock::StringNumber, 1);
        n->PutU8(NoteBlock::Fret, static_cast<uint8_t>(c.Fret));
        Select(t, {n});
        t.Score.StepTabFret(c.Up);
        EXPECT_EQ(n->GetU8(NoteBlock::Fret), c.Want);
        EXPECT_EQ(Written(*n), c.Pitch);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 18);
    }
    // Ctrl+Up on a tablature note takes the string above; the fret stays.
    TEntryScore t(0);
    t.Staff(0)->SetTablature(true);
    TCvNote* n = NoteAt(t, 4, C, 0);
    t.Lay();
    n->PutU8(NoteBlock::StringNumber, 2);
    n->PutU8(NoteBlock::Fret, 3);
    Select(t, {n});
    t.Score.MoveSelectionUpDown(-1);
    EXPECT_EQ(n->GetU8(NoteBlock::StringNumber), 3);
    EXPECT_EQ(n->GetU8(NoteBlock::Fret), 3);
    // Below string 0 nothing changes.
    n->PutU8(NoteBlock::StringNumber, 0);
    t.Lay();
    Select(t, {n});
    t.Score.MoveSelectionUpDown(1);
    EXPECT_EQ(n->GetU8(NoteBlock::StringNumber), 0);
}

using namespace UndoRows;

// A random few notes of a measure of the first part, and with them the
// first note of voice 1, an E in the fixture.
void SelectNotes(TUndoScore& t, TRandom& r)
{
    t.View.ClearSelection();
    TCvPiece* piece = t.Score.GetPiece(0);
    if (!piece || piece->PartCount() == 0 || piece->GetPart(0)->MeasureCount() == 0) return;
    TCvPart* part = piece->GetPart(0);
    const int m = Pick(r, 0, part->MeasureCount() - 1);
    t.Cursor(0, 0, m, 0, 0, 128);
    bool first = true;
    for (TCvItem* item : part->GetMeasure(m)->Items()) {
        if (item->Kind() != ikNote || !item->Placement()) continue;
        const bool voice1 = first && item->GetU8(NoteBlock::VoiceKey) == 1;
        if (voice1) first = false;
        if (voice1 || Pick(r, 0, 2) == 0) t.View.AddToSelection(item->Placement());
    }
}

const TUndoRows SelectionPitchRows({
    {"MoveSelectionUpDown", 21,
     [](TUndoScore& t, TRandom& r) {
         SelectNotes(t, r);
         static const int directions[] = {-7, -1, 1, 7};
         t.Score.MoveSelectionUpDown(directions[Pick(r, 0, 3)]);
         t.View.ClearSelection();
     }},
    {"TransposeSelection", 21,
     [](TUndoScore& t, TRandom& r) {
         SelectNotes(t, r);
         t.Score.TransposeSelection(Pick(r, -13, 13));
         t.View.ClearSelection();
     }},
    {"TransposeSelection of notes and chord symbols", 21,
     [](TUndoScore& t, TRandom& r) {
         SelectNotes(t, r);
         const TCvPiece* piece = t.Score.GetPiece(0);
         const TCvPart* part = piece ? piece->GetPart(0) : nullptr;
         if (const TCvMeasure* measure = part ? part->GetMeasure(t.View.FCursorMeasure) : nullptr)
             for (TCvItem* item : measure->Items())
                 if (item->Kind() == ikChordSymbol && item->Placement()) t.View.AddToSelection(item->Placement());
         t.Score.TransposeSelection(Pick(r, -13, 13));
         t.View.ClearSelection();
     }},
    {"StepTabFret on the tablature staff", 18,
     [](TUndoScore& t, TRandom& r) {
         t.View.ClearSelection();
         TCvPiece* piece = t.Score.GetPiece(0);
         if (!piece || piece->PartCount() == 0) return;
         TCvPart* part = piece->GetPart(0);
         const int m = Pick(r, 0, std::max(part->MeasureCount() - 1, 0));
         if (m >= part->MeasureCount()) return;
         for (TCvItem* item : part->GetMeasure(m)->Items())
             if (item->Kind() == ikNote && item->Placement() && (item->GetU8(NoteBlock::VoiceKey) >> 4) == 1)
                 t.View.AddToSelection(item->Placement());
         t.Score.StepTabFret(Pick(r, 0, 1) == 1);
         t.View.ClearSelection();
     }},
    {"HalfToneSelection", 29,
     [](TUndoScore& t, TRandom& r) {
         SelectNotes(t, r);
         t.Score.HalfToneSelection();
         t.View.ClearSelection();
     }},
});

} // namespace

} // namespace SelectionPitchTestCases
