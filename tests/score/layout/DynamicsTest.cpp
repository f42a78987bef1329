// Dynamic levels and note velocities: the running level of each part through
// the dynamics entries, the level in force at a note, the bracket adjustment,
// and the operations that write velocities into notes.

#include "LayoutFixture.h"
#include "score/model/items/Lyric.h"
#include "score/model/SelPiece.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace DynamicsTestCases {

namespace {

// A diatonic number, octave * 7 + step, as the pitch byte built in a later test shows: 35 is
// octave 5, step 0. The pitch has no influence on the levels tested here.
constexpr int C = 35;
// Sub-kinds of the dynamics mark, item type 110. They are written into the mark and come back as
// Kind when the score asks for a level, so one constant serves both the marks and the answer
// tables.
constexpr int Piano = 0, Forte = 6, Crescendo = 50, Diminuendo = 51;

// Answers of OnGetDinamics by item type and sub-kind; unlisted codes answer 0.
struct TDynamicsTable {
    // One row of the table. For a letter Value is the level itself; for a hairpin or an accent it
    // is the amount by which the level changes, given as a positive number for a diminuendo too.
    struct TAnswer {
        int ItemType, Kind, Value;
    };
    // Searched from the front, so of two rows with the same type and kind the first one answers.
    std::vector<TAnswer> Answers;
    // Records the sender of each question, also of those that no row answers.
    std::vector<TObject*> Senders;

    // The handler keeps the address of this table, so the table must neither move nor be destroyed
    // while the score may still ask.
    void Install(TCvScore& Score)
    {
        Score.OnGetDinamics = [this](TObject* Sender, int ItemType, int Kind) {
            Senders.push_back(Sender);
            for (const TAnswer& a : Answers)
                if (a.ItemType == ItemType && a.Kind == Kind) return a.Value;
            return 0;
        };
    }
};

uint8_t Velocity(const TCvNote* Note) { return Note->GetU8(NoteBlock::Velocity); }

// Places a hairpin and stores its length in ticks in the mark's own block. The length may be
// greater than the rest of the measure. It has to be set before Format, which derives the entry's
// span from it.
TCvMark* Hairpin(TLayoutScore& T, int M, int Position, int Sub, int Length, int P = 0)
{
    TCvMark* mark = T.Mark(M, 110, Position, Sub, 0, P);
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(Length));
    return mark;
}

// Adds a text that carries its own term record, so its level needs no question to the host. In
// Mode 0 Value is the new level; in Mode 1 it is a signed change spread from Position to the end
// of the measure.
TCvLyric* Term(TLayoutScore& T, int M, int Position, uint16_t Mode, int16_t Value)
{
    auto* text = static_cast<TCvLyric*>(T.Add(M, 34, Position, 0));
    text->Lines() = {"term"};
    TCvTermRecord term;
    term.TermKind = 1;
    term.Mode = Mode;
    term.Value = Value;
    text->SetTerm(&term);
    return text;
}

} // namespace

// The piano in measure 0 sets the running level to 40, and the hairpin adds 30 over 256 ticks. A
// note takes start + change * elapsed / span in integers, and from the end of the span onward it
// takes the end level.
TEST(Dynamics, CrescendoRisesOverItsSpanAndHoldsItsEndLevel)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Piano, 40}, {110, Crescendo, 30}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Piano);
    TCvMark* hairpin = Hairpin(t, 1, 0, Crescendo, 256);
    std::vector<TCvNote*> notes;
    // The start, the middle, the last tick inside the span, the first tick after it and a place
    // well past it.
    for (int position : {0, 128, 255, 256, 384}) notes.push_back(t.Note(1, position, 1, C));
    // Two measures after the hairpin, with no entries in between: the end level must be carried
    // along, not only kept within the hairpin's measure.
    TCvNote* later = t.Note(3, 0, 128, C);
    t.Format();

    // Index 0, because the record of measure 1 holds just the entries that begin there; the piano
    // belongs to the record of measure 0.
    const TCvDynamicEntry& e = t.Record(1).Dynamics[0];
    ASSERT_EQ(e.Item, hairpin);
    EXPECT_EQ(e.StartLevel, 40);
    EXPECT_EQ(e.EndLevel, 70);
    EXPECT_EQ(e.Span, 256);
    t.Score.CalcAllVelocities();
    // Halfway, 30 * 128 / 256 = 15 gives 55. At 255 the product 7650 / 256 is cut to 29 and gives
    // 69, one short of the end level.
    const int expected[] = {40, 55, 40 + 30 * 255 / 256, 70, 70};
    for (size_t k = 0; k < notes.size(); ++k) EXPECT_EQ(Velocity(notes[k]), expected[k]) << k;
    EXPECT_EQ(Velocity(later), 70);
    // The level can also be asked for at a place directly, here with the same answer as the note
    // at 128 received.
    EXPECT_EQ(t.Piece->VelocityAt(t.Measure(1), 128), 55);
    // The piece is the sender of the rebuild's questions.
    ASSERT_FALSE(table.Senders.empty());
    EXPECT_EQ(table.Senders.front(), t.Piece);
}

TEST(Dynamics, GradualChangesCarryIntoTheNextMeasureTruncatingTowardZero)
{
    // A hairpin from 384 of a 512-tick measure over 256 ticks: 64 ticks into
    // the next measure 192 of them have passed.
    struct TCase {
        int Sub;
        int Start, End, At64;
    };
    const TCase cases[] = {
        {Crescendo, 40, 70, 40 + 30 * 192 / 256},  // 62
        {Diminuendo, 40, 10, 40 - 30 * 192 / 256}, // 18: -22.5 goes to -22
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        // The same positive 30 serves both cases; it is the sub-kind that decides whether it is
        // added or subtracted.
        TDynamicsTable table{{{110, Piano, 40}, {110, c.Sub, 30}}};
        table.Install(t.Score);
        t.Mark(0, 110, 0, Piano);
        Hairpin(t, 0, 384, c.Sub, 256);
        TCvNote* note = t.Note(1, 64, 128, C);
        // The hairpin runs from 384 to 640, which is 128 in the next measure. This note stands
        // exactly on its end and so takes the full change.
        TCvNote* end = t.Note(1, 128, 128, C);
        t.Format();
        // Entry 0 of this record is the piano at the start of the measure, entry 1 the hairpin.
        const TCvDynamicEntry& e = t.Record(0).Dynamics[1];
        EXPECT_EQ(e.StartLevel, c.Start);
        EXPECT_EQ(e.EndLevel, c.End);
        t.Score.CalcAllVelocities();
        EXPECT_EQ(Velocity(note), c.At64) << c.Sub;
        EXPECT_EQ(Velocity(end), c.End) << c.Sub;
    }
}

// The terms follow one another through four measures, so each one starts from the level the one
// before left: 100, then 60, then 127, then 107.
TEST(Dynamics, TermsStepOrChangeGraduallyToTheMeasureEnd)
{
    TLayoutScore t;
    Term(t, 0, 0, 0, 100);   // a step to 100
    Term(t, 1, 128, 1, -40); // down by 40 from 128 to the end
    Term(t, 2, 0, 0, 300);   // clamped to 127
    Term(t, 3, 600, 1, -20); // past the measure's end: nothing left to run over
    TCvNote* mid = t.Note(1, 320, 64, C);
    t.Format();
    const TCvDynamicEntry& step = t.Record(0).Dynamics[0];
    EXPECT_EQ(step.StartLevel, 100);
    EXPECT_EQ(step.Span, 0);
    // The gradual term starts from the 100 carried over from measure 0. Its span is what is left
    // of the measure, 512 - 128 = 384 ticks.
    const TCvDynamicEntry& gradual = t.Record(1).Dynamics[0];
    EXPECT_EQ(gradual.StartLevel, 100);
    EXPECT_EQ(gradual.EndLevel, 60);
    EXPECT_EQ(gradual.Span, 384);
    EXPECT_EQ(t.Record(2).Dynamics[0].StartLevel, 127);
    // With no ticks left the span is 0 instead of negative, and the change still takes effect at
    // once: 127 - 20 = 107.
    EXPECT_EQ(t.Record(3).Dynamics[0].Span, 0);
    EXPECT_EQ(t.Record(3).Dynamics[0].EndLevel, 107);
    t.Score.CalcAllVelocities();
    // The note at 320 stands 192 ticks into the 384, so half of the 40 is gone and it gets 80.
    EXPECT_EQ(Velocity(mid), 100 - 40 * 192 / 384);
}

// A text without a term record is put to OnGetTerms twice over: with Kind 0 to find out whether it
// is a dynamics term, then with another kind to get its mode and value.
TEST(Dynamics, TextsWithoutTermRecordAskTheHost)
{
    TLayoutScore t;
    auto text = [&](int m, const std::string& line) {
        auto* item = static_cast<TCvLyric*>(t.Add(m, 34, 0, 0));
        item->Lines() = {line};
        return item;
    };
    text(0, "loud");
    text(1, "unknown");
    TCvNote* first = t.Note(0, 0, 128, C);
    TCvNote* second = t.Note(1, 0, 128, C);
    std::vector<TObject*> senders;
    // Text points to the lines of the item, so the cast and front() need an item with at least one
    // line, which the helper above provides.
    t.Score.OnGetTerms = [&](TObject* Sender, int Kind, void* Text, int& Value1, int& Value2, std::string&) {
        const std::string& line = static_cast<std::vector<std::string>*>(Text)->front();
        if (Kind == 0) return 1; // the formatter's question: every text is a dynamics term
        senders.push_back(Sender);
        if (line != "loud") return 0;
        // Value1 takes the mode and Value2 the level, with the same meaning as in a term record:
        // mode 0 is a step, here to 110.
        Value1 = 0;
        Value2 = 110;
        return 1;
    };
    t.Format();
    EXPECT_EQ(t.Record(0).Dynamics[0].StartLevel, 110);
    // A text the host can't explain keeps its entry, but the entry is marked so that the running
    // level passes over it.
    EXPECT_EQ(t.Record(1).Dynamics[0].Unresolved, 1);
    t.Score.CalcAllVelocities();
    EXPECT_EQ(Velocity(first), 110);
    EXPECT_EQ(Velocity(second), 110); // the unknown term gives no level
    // One question for each of the two texts. The sender is stored before the text is looked at,
    // so the refused one counts as well, and calculating the velocities asks nothing further.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], t.Piece);
}

// An accent adds its amount to the level in force at its position and leaves the running level as
// it was.
TEST(Dynamics, AccentsLiftOnlyTheirOwnNote)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Forte, 120}, {117, 2, 20}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Forte);
    t.Mark(1, 117, 128, 2);
    TCvNote* before = t.Note(1, 0, 128, C);
    TCvNote* accented = t.Note(1, 128, 128, C);
    TCvNote* after = t.Note(1, 256, 128, C);
    // At the same position as the accent but one measure later, so a match by position alone would
    // lift this note too.
    TCvNote* next = t.Note(2, 128, 128, C);
    t.Format();
    // The accent's entry already holds the lifted level: 120 + 20 = 140, limited to 127.
    EXPECT_EQ(t.Record(1).Dynamics[0].StartLevel, 127);
    t.Score.CalcAllVelocities();
    EXPECT_EQ(Velocity(before), 120);
    EXPECT_EQ(Velocity(accented), 127);
    EXPECT_EQ(Velocity(after), 120);
    EXPECT_EQ(Velocity(next), 120);
}

// Extreme answers must not overflow on the way to the limits 0 and 127. Adding to or subtracting
// from a running level in plain int would leave the range of int before the limit is applied.
TEST(Dynamics, LevelsStayInRangeWhateverTheHostAnswers)
{
    TLayoutScore t;
    const int huge = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    TDynamicsTable table{{{110, Forte, huge}, {110, Crescendo, least}, {117, 0, huge}, {110, Diminuendo, least}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Forte);
    Hairpin(t, 0, 128, Crescendo, 64);
    t.Mark(0, 117, 256, 0);
    Hairpin(t, 0, 384, Diminuendo, 64);
    t.Format();
    const TCvMeasureLayout& r = t.Record(0);
    ASSERT_EQ(r.DynamicCount, 4);
    EXPECT_EQ(r.Dynamics[0].StartLevel, 127);
    // 127 plus the least integer is far below zero and ends at 0, which becomes the running level
    // for what follows.
    EXPECT_EQ(r.Dynamics[1].EndLevel, 0);
    // The accent reaches 127 from a running level of 0 without changing it, so the diminuendo
    // after it starts from 0 again.
    EXPECT_EQ(r.Dynamics[2].StartLevel, 127);
    EXPECT_EQ(r.Dynamics[3].EndLevel, 127); // 0 less the least integer
}

// 64 is the level before any dynamic is known. Unanswered letters must not pull it to 0, and
// unanswered hairpins and accents must not move it.
TEST(Dynamics, WithoutHandlersEveryLevelStaysNeutral)
{
    TLayoutScore t;
    t.Mark(0, 110, 0, Forte);
    Hairpin(t, 0, 128, Crescendo, 128);
    t.Mark(0, 117, 256, 0);
    std::vector<TCvNote*> notes;
    // One note under the letter, one inside the hairpin, one on the accent and one after all of
    // them.
    for (int position : {0, 192, 256, 384}) notes.push_back(t.Note(0, position, 128, C));
    notes.front()->PutU8(NoteBlock::Beam, 0x04); // bracketed: no handler, no change
    t.Format();
    t.Score.CalcAllVelocities();
    for (const TCvNote* note : notes) EXPECT_EQ(Velocity(note), 64);
}

// With one level shared by the parts, the forte of part 1 would raise the notes of part 0 in the
// following measure.
TEST(Dynamics, EachPartKeepsItsOwnLevel)
{
    TLayoutScore t;
    t.AddPart(1);
    TDynamicsTable table{{{110, Piano, 30}, {110, Forte, 100}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Piano, 0, 0);
    t.Mark(0, 110, 0, Forte, 0, 1);
    // Part 0 changes in the middle of measure 1: its note at 128 still has 30 and its note at 256,
    // on the mark itself, already has 100.
    t.Mark(1, 110, 256, Forte, 0, 0);
    TCvNote* lower = t.Note(1, 128, 128, C, 0, 0);
    TCvNote* upper = t.Note(1, 128, 128, C, 0, 1);
    TCvNote* louder = t.Note(1, 256, 128, C, 0, 0);
    t.Format();
    t.Score.CalcAllVelocities();
    EXPECT_EQ(Velocity(lower), 30);
    EXPECT_EQ(Velocity(upper), 100);
    EXPECT_EQ(Velocity(louder), 100);
}

TEST(Dynamics, TheLatestEntryInForceDecides)
{
    // A letter at the start and a hairpin later in one measure: each note takes
    // the one before it. A tremolo mark, which gives no level, is passed over.
    TLayoutScore t;
    TDynamicsTable table{{{110, Piano, 40}, {110, Crescendo, 40}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Piano);
    // The hairpin fills the second half of the measure. At 384 half of its 40 has been added,
    // which gives 60, and the next measure starts at 80.
    Hairpin(t, 0, 256, Crescendo, 256);
    t.Mark(1, 143, 0, 1); // a tremolo on its own: an entry at 64
    // Placed after the letter and before the hairpin, so it shows that a later entry of the same
    // measure has no effect backwards.
    TCvNote* early = t.Note(0, 128, 128, C);
    TCvNote* late = t.Note(0, 384, 128, C);
    TCvNote* next = t.Note(1, 0, 128, C);
    t.Format();
    ASSERT_EQ(t.Record(1).DynamicCount, 1);
    t.Score.CalcAllVelocities();
    EXPECT_EQ(Velocity(early), 40);
    EXPECT_EQ(Velocity(late), 60);
    EXPECT_EQ(Velocity(next), 80);
}

// The answer is 64 when nothing lies in force, when there is no measure, and when the measure's
// Index does not lead to a layout record.
TEST(Dynamics, VelocityAtIsNeutralWithoutAMeasureOrEntries)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Forte, 100}}};
    table.Install(t.Score);
    t.Mark(1, 110, 0, Forte);
    t.Format();
    // The forte is in the measure after this one, and levels are gathered from earlier places
    // only.
    EXPECT_EQ(t.Piece->VelocityAt(t.Measure(0), 0), 64);
    EXPECT_EQ(t.Piece->VelocityAt(t.Measure(1), 0), 100);
    EXPECT_EQ(t.Piece->VelocityAt(nullptr, 0), 64);
    // The entries are still there; just the way to them through the Index is cut.
    t.Measure(1)->Index = -1;
    EXPECT_EQ(t.Piece->VelocityAt(t.Measure(1), 0), 64);
}

// A head counts as bracketed when bit 0x04 or 0x08 of its flags is set. The host's amount is then
// added to the velocity and the sum limited to 0..127.
TEST(Dynamics, BracketedHeadsTakeTheHostsSignedAmount)
{
    struct TCase {
        uint8_t Flags;
        int Answer, Velocity, Expected;
    };
    // 10 - 20 stops at 0, 21 - 20 leaves 1 and 100 + 30 stops at 127. The answer 0xFFEC is 65516
    // as an int and has to be read as a signed 16-bit number, which makes it -20 and turns 30 into
    // 10.
    const TCase cases[] = {
        {0x04, -20, 10, 0},   {0x08, -20, 20, 0},     {0x0C, -20, 21, 1},
        {0x04, 30, 100, 127}, {0x04, 0xFFEC, 30, 10}, // a 16-bit answer of -20
        {0x03, -20, 50, 50},  {0xF3, 100, 50, 50},    // no bracket bits
    };
    for (const TCase& c : cases) {
        TCvScore score;
        std::vector<TObject*> senders;
        score.OnGetDinamics = [&](TObject* Sender, int ItemType, int Kind) {
            senders.push_back(Sender);
            // The question for brackets is type 30, kind 0. With any other question the answer is
            // 0 and the expected changes fail to appear.
            return ItemType == 30 && Kind == 0 ? c.Answer : 0;
        };
        EXPECT_EQ(score.BracketedHeadVelocity(c.Flags, c.Velocity), c.Expected) << int(c.Flags) << " " << c.Answer;
        // Unbracketed heads may pass without a question. Where one is asked, the sender is the
        // score, not the piece as in the rebuild of the levels.
        if (!senders.empty()) {
            EXPECT_EQ(senders.front(), &score);
        }
    }
    // Without a handler a bracketed head keeps its velocity.
    TCvScore plain;
    EXPECT_EQ(plain.BracketedHeadVelocity(0x0C, 10), 10);
}

TEST(Dynamics, CalcNoteVelocityWritesNotesOnly)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Forte, 100}, {30, 0, -30}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Forte);
    TCvNote* note = t.Note(0, 0, 128, C);
    // Sets a bracket bit, so the amount of -30 joins the level of 100 and the note ends at 70.
    note->PutU8(NoteBlock::Beam, 0x08);
    TCvPause* rest = t.Rest(0, 128, 128);
    t.Format();
    // Copied after Format, so that a difference can come only from the calls below. The whole
    // block is compared because a velocity written into a rest would land in some other field of
    // it.
    const std::vector<uint8_t> restBlock = rest->Block();
    t.Score.CalcNoteVelocity(note);
    t.Score.CalcNoteVelocity(rest);
    t.Score.CalcNoteVelocity(nullptr);
    EXPECT_EQ(Velocity(note), 70);
    EXPECT_EQ(rest->Block(), restBlock);
}

TEST(Dynamics, UpdateVelocitiesFromAPlaceOnOrAtItOnly)
{
    // Writes 1 into each note first, a velocity no dynamic here produces, so a note that was
    // passed over can be told from one that was written. Format has to leave these values alone.
    auto build = [](TLayoutScore& t, std::vector<TCvNote*>& notes) {
        t.Mark(0, 110, 0, Forte);
        for (int m = 0; m < 3; ++m)
            for (int position : {0, 128, 256}) notes.push_back(t.Note(m, position, 128, C));
        for (TCvNote* note : notes) note->PutU8(NoteBlock::Velocity, 1);
        t.Format();
    };
    // All chooses between the notes from the place to the end of the part and those exactly at the
    // place. Both forms include the place itself: start 1, position 128 is index 1 * 3 + 1 = 4.
    struct TCase {
        int Start, Position;
        bool All;
        std::vector<int> Changed; // indexes of the notes written, 3 per measure
    };
    const TCase cases[] = {
        {1, 128, true, {4, 5, 6, 7, 8}},
        {1, 128, false, {4}},
        {0, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {3, 0, true, {}}, // past the part's measures
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        TDynamicsTable table{{{110, Forte, 100}}};
        table.Install(t.Score);
        std::vector<TCvNote*> notes;
        build(t, notes);
        t.Part()->UpdateVelocities(c.Start, c.Position, c.All);
        for (size_t k = 0; k < notes.size(); ++k) {
            const bool changed = std::find(c.Changed.begin(), c.Changed.end(), int(k)) != c.Changed.end();
            EXPECT_EQ(Velocity(notes[k]), changed ? 100 : 1) << c.Start << "/" << c.Position << " note " << k;
        }
    }
}

TEST(Dynamics, CalcAllVelocitiesAgreesWithVelocityAtEverywhere)
{
    // The pass over a part folds the earlier measures once; every note must
    // still get what VelocityAt answers for it alone.
    TLayoutScore t;
    t.AddPart(1);
    TDynamicsTable table{
        {{110, Piano, 30}, {110, Forte, 100}, {110, Crescendo, 50}, {110, Diminuendo, 45}, {117, 1, 15}}};
    table.Install(t.Score);
    std::vector<TCvNote*> notes;
    for (int m = 0; m < 12; ++m)
        for (int p = 0; p < 2; ++p) {
            // A letter at the start of every fifth measure, shifted by one between the parts,
            // which restarts the level while hairpins may still be running.
            if ((m + p) % 5 == 0) t.Mark(m, 110, 0, (m + p) % 2 ? Forte : Piano, 0, p);
            if ((m + 2 * p) % 3 == 1) // some reach over one or two bar lines
                Hairpin(t, m, 128 * ((m + p) % 4), m % 2 ? Crescendo : Diminuendo, 300 + 250 * (m % 3), p);
            // The accents stand in the middle of a measure, in some cases under a running hairpin,
            // so that lifted notes are compared too.
            if (m % 3 == p) t.Mark(m, 117, 256, 1, 0, p);
            // Eight notes for each measure and part, one every 64 ticks, which samples the
            // hairpins at many places.
            for (int position = 0; position < 512; position += 64) notes.push_back(t.Note(m, position, 64, C, 0, p));
        }
    t.Format();
    t.Score.CalcAllVelocities();
    // The notes carry no bracket bits, so the written velocity must equal the bare level.
    for (TCvNote* note : notes)
        EXPECT_EQ(Velocity(note), t.Piece->VelocityAt(note->GetMeasure(), note->GetU16(NoteBlock::Position)));
}

// Format creates the entries in both cases but fills in their levels only when AutoVelocity is
// set; otherwise they stay at 64. RebuildDynamics works whatever the setting.
TEST(Dynamics, TheLayoutRebuildsLevelsOnlyWithAutoVelocity)
{
    for (bool automatic : {true, false}) {
        TLayoutScore t;
        t.Score.AutoVelocity = automatic;
        TDynamicsTable table{{{110, Forte, 100}}};
        table.Install(t.Score);
        t.Mark(0, 110, 0, Forte);
        t.Format();
        EXPECT_EQ(t.Record(0).Dynamics[0].StartLevel, automatic ? 100 : 64);
        t.Score.RebuildDynamics();
        EXPECT_EQ(t.Record(0).Dynamics[0].StartLevel, 100);
    }
}

// The selection is gone through once, and the two events are raised once for the whole call, and
// only if some velocity really changed.
TEST(Dynamics, SelectedNotesAreWrittenWhenTheyChange)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Forte, 100}}};
    table.Install(t.Score);
    t.Mark(0, 110, 0, Forte);
    TCvNote* selected = t.Note(0, 0, 128, C);
    TCvNote* other = t.Note(0, 128, 128, C);
    t.Rest(0, 256, 256);
    std::vector<std::string> events;
    t.Score.OnChanged = [&](TObject* Sender) { events.push_back(Sender == &t.Score ? "changed" : "?"); };
    t.Score.OnRecalculate = [&](TObject* Sender) { events.push_back(Sender == &t.Score ? "recalculate" : "?"); };

    t.Score.CalcSelectedVelocities(); // no view: nothing
    TCvWindow view;
    view.SetScore(&t.Score);
    t.Format();
    // Drops what attaching the view and formatting may have raised, so that the list shows the
    // events of the one call below.
    events.clear();

    auto sel = std::make_unique<TCvSelPiece>();
    sel->Owner = t.Piece;
    // The same note twice and a rest: neither the duplicate nor the rest may add events or break
    // the pass.
    sel->Measures.emplace_back(std::make_unique<std::vector<TCvCalcItem*>>(
        std::vector<TCvCalcItem*>{selected->Placement(), selected->Placement(), t.Elements(0, ikPause).at(0)}));
    // This adds a null pointer, so the pass has to test each measure's list before reading it.
    sel->Measures.emplace_back(); // a measure without selection
    view.FSelection.push_back(std::move(sel));
    t.Score.CalcSelectedVelocities();
    EXPECT_EQ(Velocity(selected), 100);
    EXPECT_EQ(Velocity(other), 64);
    EXPECT_EQ(events, (std::vector<std::string>{"changed", "recalculate"}));

    events.clear();
    t.Score.CalcSelectedVelocities(); // nothing differs now
    EXPECT_TRUE(events.empty());
}

TEST(Dynamics, ActivePieceDurationSumsTheActivePiecesMeasures)
{
    TLayoutScore t;
    t.Note(0, 0, 512, C);
    t.Note(1, 0, 512, C);
    EXPECT_EQ(t.Score.ActivePieceDuration(0, 1), 0); // no view, no active piece
    TCvWindow view;
    view.SetScore(&t.Score);
    t.Format();
    // Both ends of the range count: 512 + 512 = 1024. A range that runs backwards gives 0.
    EXPECT_EQ(t.Score.ActivePieceDuration(0, 1), 1024);
    EXPECT_EQ(t.Score.ActivePieceDuration(1, 0), 0);
}

TEST(Dynamics, OpeningMusicXMLComputesLevelsAndVelocities)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/dynamics-open.xml";
    {
        std::ofstream file(path);
        file << R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="1.1">
  <part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>
        <clef><sign>G</sign><line>2</line></clef></attributes>
      <direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type></direction>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>
    </measure>
  </part>
</score-partwise>
)";
    }
    TCvScore score;
    score.AutoVelocity = false; // the layout leaves the levels alone; opening computes them
    // Only the forte sign is answered, with 99, a value that can't be taken for the neutral 64.
    score.OnGetDinamics = [](TObject*, int ItemType, int Kind) { return ItemType == 110 && Kind == 6 ? 99 : 0; };
    score.LoadFromFile(path);
    EXPECT_FALSE(score.Importing);
    const TCvItem* note = nullptr;
    for (const TCvItem* item : score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
        if (item->Kind() == ikNote) note = item;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetU8(NoteBlock::Velocity), 99);
}

// Of two dynamics at one time the first in the measure is in force after
// them. Putting a measure in order that holds them before an earlier note
// brings the note forward past the first, which then comes after the second:
// forte, not piano, sounds in the next measure.
TEST(Dynamics, TwoDynamicsAtOneTimeBeforeAnEarlierNoteTakeTheOrderOfTheScan)
{
    TLayoutScore t;
    TDynamicsTable table{{{110, Piano, 40}, {110, Forte, 100}}};
    table.Install(t.Score);
    TCvMeasure* m = t.Measure(0);
    // Both marks stand at 128 and are created before the note at the start of the measure, so the
    // items are out of order until SortItems runs.
    for (const int sign : {Piano, Forte}) {
        TCvItem* mark = CvEditor::CreateItem(ikDynamic, m);
        mark->PutU16(MarkBlock::Position, 128);
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(sign));
    }
    TCvItem* first = CvEditor::CreateItem(ikNote, m);
    // The pitch byte holds the octave in its upper four bits and the step in the lower: 35 becomes
    // 5 * 16 + 0 = 80.
    first->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(C / 7 * 16 + C % 7));
    first->PutU16(NoteBlock::Length, 512);
    first->PutU16(NoteBlock::Duration, 512);
    TCvNote* next = t.Note(1, 0, 512, C);
    m->SortItems();
    std::vector<int> order;
    for (const TCvItem* item : m->Items())
        order.push_back(item->Kind() == ikDynamic ? item->GetU8(MarkBlock::Value) : -1);
    // A sort that keeps equal items in order would give note, piano, forte. Here the forte comes
    // first of the two, and that decides the 100 below; with the other order it would be 40.
    EXPECT_EQ(order, (std::vector<int>{-1, Forte, Piano}));
    t.Format();
    t.Score.CalcAllVelocities();
    EXPECT_EQ(Velocity(next), 100);
}

// A file's two dynamics at one time keep the file's order though an earlier
// note follows them: piano stays the first, in force in the next measure.
TEST(Dynamics, TwoDynamicsAtOneTimeOfAFileKeepTheFilesOrder)
{
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/dynamics-two-at-once.xml";
    {
        std::ofstream file(path);
        // In measure 2 the forward element moves a quarter on, both dynamics follow there, and the
        // backup returns to the start for the whole note. The file thus gives the items in the
        // same sequence as the test above.
        file << R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="1.1">
  <part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
  <part id="P1">
    <measure number="1">
      <attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>
        <clef><sign>G</sign><line>2</line></clef></attributes>
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>
    </measure>
    <measure number="2">
      <forward><duration>1</duration></forward>
      <direction><direction-type><dynamics><p/></dynamics></direction-type></direction>
      <direction><direction-type><dynamics><f/></dynamics></direction-type></direction>
      <backup><duration>1</duration></backup>
      <note><pitch><step>D</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>
    </measure>
    <measure number="3">
      <note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note>
    </measure>
  </part>
</score-partwise>
)";
    }
    TCvScore score;
    score.OnGetDinamics = [](TObject*, int ItemType, int Kind) {
        return ItemType != 110 ? 0 : Kind == Piano ? 40 : Kind == Forte ? 100 : 0;
    };
    score.LoadFromFile(path);
    const TCvPart* part = score.GetPiece(0)->GetPart(0);
    ASSERT_EQ(part->MeasureCount(), 3);
    std::vector<int> dynamics;
    for (const TCvItem* item : part->GetMeasure(1)->Items())
        if (item->Kind() == ikDynamic) dynamics.push_back(item->GetU8(MarkBlock::Value));
    // Checked apart from the velocity, so a failure shows whether the order or the choice of level
    // went wrong.
    EXPECT_EQ(dynamics, (std::vector<int>{Piano, Forte}));
    const TCvItem* note = nullptr;
    for (const TCvItem* item : part->GetMeasure(2)->Items())
        if (item->Kind() == ikNote) note = item;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetU8(NoteBlock::Velocity), 40);
}

} // namespace DynamicsTestCases
