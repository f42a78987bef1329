// Notes and rests: staff positions, heads, stems, alterations, playback
// values; rests and grace groups.

#include "LayoutFixture.h"
#include "score/model/items/Effect.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/LayoutPage.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace NoteMetricsTestCases {

namespace {

constexpr int MiddleC = 35; // diatonic value of MIDI key 60
constexpr int D = 48;       // line distance of the default page, eighths

} // namespace

TEST(NoteMetrics, ClefsGiveTheStaffPositions)
{
    // Middle C under each clef type: 45 + the clef's offset - 35. A clef
    // code beyond the table has no offset.
    const int offsets[] = {0, 0, -12, -6, 7, -7, -19, -10, -8, -2, -4, -10, 0, 0, 0, 0};
    for (int type = 0; type <= 16; ++type) {
        const int code = type == 16 ? 200 : type;
        TLayoutScore t;
        t.Mark(0, 2, 0, code);
        TCvNote* note = t.Note(0, 0, 128, MiddleC);
        t.FormatMeasures();
        const int position = 10 + (type < 16 ? offsets[type] : 0);
        EXPECT_EQ(static_cast<int16_t>(note->StaffPosition), position) << "clef " << code;
        EXPECT_EQ(note->Placement()->Box.Top, position * D / 2 - D / 2) << "clef " << code;
    }

    // A clef inside the measure holds from its position on.
    TLayoutScore t;
    t.Mark(0, 2, 0, 1);
    TCvNote* before = t.Note(0, 0, 256, MiddleC);
    t.Mark(0, 2, 256, 4);
    TCvNote* after = t.Note(0, 256, 256, MiddleC);
    t.FormatMeasures();
    EXPECT_EQ(before->StaffPosition, 10);
    EXPECT_EQ(after->StaffPosition, 17);
}

TEST(NoteMetrics, AChordOfOneVoiceHasOneStem)
{
    for (bool down : {false, true}) {
        TLayoutScore t;
        TCvNote* notes[3];
        const int pitches[3] = {MiddleC, MiddleC + 2, MiddleC + 4}; // C E G
        for (int k = 0; k < 3; ++k) {
            notes[k] = t.Note(0, 0, 128, pitches[k]);
            notes[k]->PutU8(NoteBlock::Flags, static_cast<uint8_t>(nfChord | (down ? nfStemDown : 0)));
        }
        t.FormatMeasures();
        const auto stems = t.Roles(0, prStem);
        ASSERT_EQ(stems.size(), 1u) << t.Dump(0);
        // Stem length 20 pixels; the head ends at the middle of each head.
        const int c = 240, g = 144; // middle of C's and G's heads
        if (down)
            EXPECT_EQ(stems[0]->Box, (TRect{-48, g, 8, c + 160})) << t.Dump(0);
        else
            EXPECT_EQ(stems[0]->Box, (TRect{40, g - 160, 8, c})) << t.Dump(0);
    }
}

TEST(NoteMetrics, AlterationsHoldPerStepForTheRestOfTheStaff)
{
    // One sharp in the key; a natural on F5 makes every later F natural,
    // in any octave; the key's F sharp before it stands.
    TLayoutScore t;
    t.Mark(0, 3, 0, 1);
    TCvNote* sharp = t.Note(0, 0, 128, 31); // F4
    TCvNote* f5 = t.Note(0, 128, 128, 38);  // F5 with a natural
    TLayoutScore::Attach(f5, 50, 4);
    TCvNote* f4 = t.Note(0, 256, 128, 31);
    TCvNote* c5 = t.Note(0, 384, 128, MiddleC);
    t.FormatMeasures();
    EXPECT_EQ(sharp->MidiPitch, 54);
    EXPECT_EQ(f5->MidiPitch, 65);
    EXPECT_EQ(f5->SoundingAlteration, 0x80); // a natural, no semitones
    EXPECT_EQ(f4->MidiPitch, 53);
    EXPECT_EQ(c5->MidiPitch, 60);
}

TEST(NoteMetrics, WrittenAccidentalsSetTheAlterationOfTheirStep)
{
    // Eighth notes of one step in one measure; -1 stands for no accidental.
    // Codes: 0 flat, 1 double flat, 2 sharp, 3 double sharp, 4 natural,
    // 5 natural-flat, 6 natural-sharp.
    struct TCase {
        int Key; // key signature code: 0 none, 1 F sharp
        int Diatonic;
        std::vector<int> Accidentals;
        std::vector<int> Pitches;
    };
    const int F4 = 31;
    const TCase cases[] = {
        {0, F4, {2, 2, -1, 0}, {54, 54, 54, 52}},
        {0, MiddleC, {2, 0}, {61, 59}},
        {0, F4, {1, -1, 3, 2, 4}, {51, 51, 55, 54, 53}},
        {0, F4, {0, 6, -1, 5}, {52, 54, 54, 52}},
        {1, F4, {-1, 0, -1, 2, 3, -1}, {54, 52, 52, 54, 55, 55}},
        {1, F4, {4, -1, 2, 1}, {53, 53, 54, 51}},
        {1, MiddleC, {0, 2, 2}, {59, 61, 61}},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        if (c.Key) t.Mark(0, 3, 0, c.Key);
        std::vector<TCvNote*> notes;
        for (size_t k = 0; k < c.Accidentals.size(); ++k) {
            notes.push_back(t.Note(0, static_cast<int>(k) * 64, 64, c.Diatonic));
            if (c.Accidentals[k] >= 0) TLayoutScore::Attach(notes.back(), 50, c.Accidentals[k]);
        }
        t.FormatMeasures();
        std::vector<int> pitches;
        for (const TCvNote* note : notes) pitches.push_back(note->MidiPitch);
        EXPECT_EQ(pitches, c.Pitches) << "key " << c.Key << ", first case note " << c.Diatonic;
    }
}

TEST(NoteMetrics, SoundingPitchesStayInsideTheMidiRange)
{
    struct TCase {
        int Diatonic;
        int Shift; // transposition in semitones
        int Head;
        int Pitch;
    };
    const TCase cases[] = {
        {MiddleC, 0, 0, 60},     {MiddleC, 5, 0, 65},    {MiddleC, 0, 3, 72}, // cross head: an octave up
        {15 * 7 + 6, 0, 0, 127}, {MiddleC, 100, 0, 127},                      // above: 127
        {MiddleC, -100, 0, 0},   {0, -1, 0, 0},                               // below: 0
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        const uint32_t step = static_cast<uint32_t>(static_cast<uint16_t>(c.Shift)) << 16;
        t.Part()->SetTransport(1, &step);
        TCvNote* note = t.Note(0, 0, 128, c.Diatonic);
        note->PutU8(NoteBlock::HeadStyle, static_cast<uint8_t>(c.Head));
        t.FormatMeasures();
        EXPECT_EQ(note->MidiPitch, c.Pitch) << c.Diatonic << " shifted " << c.Shift;
    }
}

TEST(NoteMetrics, ChannelProgramAndVoiceFromTheVoiceOrThePart)
{
    TLayoutScore t(1, 2);
    t.Part()->SetChannel(3);
    t.Part()->SetInstrument(40);
    TCvVoice* own = t.Staff(0)->GetVoice(1);
    own->SetInstrument(20);
    own->SetChannel(5);
    TCvNote* partNote = t.Note(0, 0, 128, MiddleC, 0x00);
    TCvNote* voiceNote = t.Note(0, 0, 128, MiddleC, 0x01);
    t.FormatMeasures();
    EXPECT_EQ(partNote->Channel, 3);
    EXPECT_EQ(partNote->Program, 40);
    EXPECT_EQ(partNote->Voice, t.Staff(0)->GetVoice(0));
    EXPECT_EQ(voiceNote->Channel, 5);
    EXPECT_EQ(voiceNote->Program, 20);
    // A channel the import has not settled yet plays on channel 0.
    t.Part()->SetChannel(255);
    t.FormatMeasures();
    EXPECT_EQ(partNote->Channel, 0);
}

TEST(NoteMetrics, PercussionNotesPlayTheDrumMapOnChannelTen)
{
    TLayoutScore t;
    t.Part()->SetInstrument(40);
    t.Mark(0, 2, 0, 14);
    t.Score.SetDrumMapEntry(42, "Closed hi-hat", true, MiddleC + 23, 255);
    TCvNote* drum = t.Note(0, 0, 128, MiddleC);
    auto* effect = static_cast<TCvEffect*>(CvEditor::CreateItem(22, drum));
    effect->PutU8(EffectBlock::Pitch, 0x52);
    TCvNote* unmapped = t.Note(0, 128, 128, MiddleC + 1);
    unmapped->PutU8(NoteBlock::HeadStyle, 7); // an instrument the score does not have
    t.FormatMeasures();
    EXPECT_EQ(drum->Channel, 9);
    EXPECT_EQ(drum->Program, 0);
    EXPECT_EQ(drum->MidiPitch, 42);
    EXPECT_EQ(effect->Channel, 9);
    EXPECT_EQ(effect->MidiPitch, 42);
    EXPECT_EQ(unmapped->Channel, 9);
    EXPECT_EQ(unmapped->MidiPitch, 62); // no drum there: the written key
    EXPECT_EQ(unmapped->Placement()->Box.Right, 48);
}

TEST(NoteMetrics, RestWidthsByLength)
{
    struct TCase {
        int Length, Left, Right;
    };
    const TCase cases[] = {{4, 5, 8},   {15, 5, 8},  {16, 5, 7},  {32, 4, 6}, {64, 4, 4},
                           {128, 3, 4}, {255, 3, 4}, {256, 3, 3}, {512, 3, 3}};
    for (const TCase& c : cases) {
        TLayoutScore t;
        TCvPause* rest = t.Rest(0, 0, c.Length);
        t.FormatMeasures();
        EXPECT_EQ(rest->Placement()->LeftWidth, c.Left) << c.Length;
        EXPECT_EQ(rest->Placement()->RightWidth, c.Right) << c.Length;
        rest->PutU8(PauseBlock::Flags, 0x04); // in brackets
        t.FormatMeasures();
        EXPECT_EQ(rest->Placement()->LeftWidth, c.Left + 3) << c.Length;
        EXPECT_EQ(rest->Placement()->RightWidth, c.Right + 3) << c.Length;
    }
    // A whole rest hangs from the second line; one as long as a 3/4 measure too.
    TLayoutScore t;
    t.ColumnMark(0, 4, 0, 0, 0x0304);
    TCvPause* whole = t.Rest(0, 0, 384);
    t.FormatMeasures();
    EXPECT_EQ(whole->Placement()->Box, (TRect{-24, D, D, D + D / 2}));
}

TEST(NoteMetrics, TiesMarkTheNoteTheyEndOn)
{
    TLayoutScore t;
    TCvNote* first = t.Note(0, 0, 128, MiddleC);
    auto* tie = static_cast<TCvLiga*>(CvEditor::CreateItem(30, first));
    tie->PutU8(LigaBlock::Flags, lfTie);
    TCvNote* tied = t.Note(0, 128, 128, MiddleC);
    TCvNote* other = t.Note(0, 256, 128, MiddleC);
    t.FormatMeasures();
    EXPECT_EQ(t.Record(0).Ties.size(), 1u);
    EXPECT_EQ(tie->Placement()->Reach, 128);
    EXPECT_NE(tied->State() & 0x80, 0);
    EXPECT_EQ(other->State() & 0x80, 0);
    EXPECT_EQ(first->State() & 0x80, 0);
}

TEST(NoteMetrics, GraceNotesStandBeforeTheirNoteWithoutAnExtraAdvance)
{
    TLayoutScore t;
    t.Score.SetNoteInterval(30);
    auto* group = static_cast<TCvVorschlag*>(t.Add(0, ikGraceGroup, 128, 0));
    for (int k = 0; k < 2; ++k) {
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        grace->PutU8(NoteBlock::Pitch, 0x50);
        grace->PutU16(NoteBlock::Length, 64);
        grace->PutU16(NoteBlock::Duration, 64);
    }
    t.Note(0, 128, 128, MiddleC);
    // One score-level item: no extra advance for short grace notes.
    CvEditor::CreateItem(200, &t.Score);
    t.FormatMeasures();
    const int h = t.Score.GlyphWidths[12]; // small head at size 112
    // Heads, the grace spacing 30 * 2 / 3 but at least 24, and after each
    // flagged note its flag's room, a head wide.
    const int x = 2 * (h + 24 + h);
    const int base = 8 * 4; // left of the main note's head
    EXPECT_EQ(group->Placement()->LeftWidth, (x + base) / 8 + 2) << t.Dump(0);
    // Placed backwards from the last note: the first stands furthest left.
    EXPECT_EQ(group->GetNote(1)->Placement()->Box.Left, -base - (h + 24 + h));
    EXPECT_EQ(group->GetNote(0)->Placement()->Box.Left, -base - x);
    EXPECT_EQ(group->GetNote(0)->Placement()->Box.Right, h);
    EXPECT_EQ(t.Record(0).Flags & mlContentMask, mlContent);
}

TEST(NoteMetrics, TablatureNotesTakeTheLowestFret)
{
    TLayoutScore t;
    TCvStaff* staff = t.Staff(0);
    staff->SetTablature(true);
    staff->SetLineCount(6);
    const uint8_t tuning[6] = {64, 59, 55, 50, 45, 40};
    for (int s = 0; s < 6; ++s) staff->SetTuning(s, tuning[s]);
    TCvNote* e = t.Note(0, 0, 128, MiddleC + 2);   // MIDI 64
    TCvNote* a = t.Note(0, 128, 128, MiddleC - 2); // MIDI 57
    t.FormatMeasures();
    EXPECT_EQ(e->GetU8(24), 0);
    EXPECT_EQ(e->GetU8(25), 1); // fret 0 on the first string
    EXPECT_EQ(a->GetU8(24), 2);
    EXPECT_EQ(a->GetU8(25), 3); // fret 2 on the G string, not 7 on D or 12 on A
}

// A guitar's tuning is written as its notes are: on a guitar written an
// octave above its sound a written G4 is the open G string, as on one
// written at pitch, and its tablature sounds what its notation staff does.
TEST(NoteMetrics, TablatureStringsComeFromTheWrittenPitch)
{
    struct TCase {
        int Diatonic, Written; // the written pitch and its MIDI key
        int String, Fret;      // 0 the lowest string
    };
    const TCase cases[] = {
        {MiddleC - 5, 52, 0, 0}, {MiddleC + 4, 67, 3, 0}, {MiddleC + 6, 71, 4, 0},
        {MiddleC + 8, 74, 4, 3}, {MiddleC, 60, 1, 3},
    };
    const int G4 = MiddleC + 4;
    for (const int shift : {0, -12}) {
        TLayoutScore t(2);
        const uint32_t step = static_cast<uint32_t>(static_cast<uint16_t>(shift)) << 16;
        t.Part()->SetTransport(1, &step);
        TCvStaff* tab = t.Staff(1);
        tab->SetTablature(true);
        tab->SetLineCount(6);
        const uint8_t tuning[6] = {52, 57, 62, 67, 71, 76}; // E3 A3 D4 G4 B4 E5, as the six-string guitar
        for (int s = 0; s < 6; ++s) tab->SetTuning(s, tuning[s]);
        std::vector<std::pair<TCvNote*, TCvNote*>> notes; // notation, tablature
        int position = 0;
        for (const TCase& c : cases) {
            notes.emplace_back(t.Note(0, position, 64, c.Diatonic), t.Note(0, position, 64, c.Diatonic, 16));
            position += 64;
        }
        // A grace G4 before the last quarter.
        auto* group = static_cast<TCvVorschlag*>(t.Add(0, ikGraceGroup, 384, 16));
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        grace->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((G4 / 7) * 16 + G4 % 7));
        grace->PutU16(NoteBlock::Length, 32);
        grace->PutU16(NoteBlock::Duration, 32);
        t.Note(0, 384, 128, MiddleC, 16);
        t.FormatMeasures();
        for (size_t i = 0; i < std::size(cases); ++i) {
            const TCase& c = cases[i];
            SCOPED_TRACE("written " + std::to_string(c.Written) + ", transposed " + std::to_string(shift));
            const TCvNote& notation = *notes[i].first;
            const TCvNote& note = *notes[i].second;
            EXPECT_EQ(note.GetU8(NoteBlock::StringNumber), c.String);
            EXPECT_EQ(note.GetU8(NoteBlock::Fret), c.Fret + 1);
            EXPECT_EQ(notation.MidiPitch, c.Written + shift);
            EXPECT_EQ(note.MidiPitch, notation.MidiPitch);
        }
        EXPECT_EQ(grace->GetU8(NoteBlock::StringNumber), 3) << "transposed " << shift;
        EXPECT_EQ(grace->GetU8(NoteBlock::Fret), 1) << "transposed " << shift;
        EXPECT_EQ(grace->MidiPitch, 67 + shift);
    }
}

TEST(NoteMetrics, RepeatSignsPlayWhatTheyRepeat)
{
    TLayoutScore t;
    t.Note(0, 0, 256, MiddleC);
    t.Note(0, 256, 256, MiddleC + 1);
    t.Note(1, 384, 128, MiddleC + 2);
    t.Mark(2, 41, 0, 0);                                // one measure again
    t.Mark(3, 41, 0, 1)->PutU8(MarkBlock::Flags, 0x01); // two measures again
    t.Measure(4);
    t.Mark(5, 40, 256, 0); // the half before it
    t.Note(5, 0, 256, MiddleC + 3);
    t.Note(5, 448, 64, MiddleC + 5);
    t.Mark(6, 40, 64, 1); // a quarter that began in the measure before
    t.Note(6, 0, 64, MiddleC + 4);
    t.Format();
    t.Format(); // the play order of the first pass is known now
    auto plays = [&](int m) {
        std::string s;
        for (const TCvTimeSlot& slot : t.Record(m).TimeSlots)
            if (slot.Item && slot.Item->Kind() == ikNote)
                s += std::to_string(slot.Position) + ":" + std::to_string(slot.Item->GetU8(NoteBlock::Pitch)) + " ";
        return s;
    };
    EXPECT_EQ(plays(2), "384:82 ");             // measure 1
    EXPECT_EQ(plays(3), "384:82 ");             // measure 1 (two back)
    EXPECT_EQ(plays(4), "384:82 ");             // measure 2, which repeats measure 1
    EXPECT_EQ(plays(5), "0:83 256:83 448:85 "); // the half note again
    // The quarter before 64: measure 5's last 64 ticks, then measure 6's first 64.
    EXPECT_EQ(plays(6), "0:84 64:85 128:84 ");
}

TEST(NoteMetrics, StemsOfThreeFlagsAndMoreReachFurther)
{
    // The font's flag pitch (6 pixels, 48 eighths) a flag past the second, up
    // and down; a beamed note keeps its stem, which its beam sets.
    for (bool down : {false, true}) {
        SCOPED_TRACE(down);
        TLayoutScore t;
        t.Measure(0)->BeamGroups.assign(2, TCvMeasure::TBeamGroup());
        const int lengths[5] = {64, 32, 16, 8, 16};
        for (int k = 0; k < 5; ++k) {
            TCvNote* note = t.Note(0, 64 * k, lengths[k], MiddleC);
            note->PutU8(NoteBlock::Flags, down ? nfStemDown : 0);
            if (k == 4) note->BeamGroup = 1;
        }
        t.FormatMeasures();
        const auto stems = t.Roles(0, prStem);
        ASSERT_EQ(stems.size(), 5u);
        auto reach = [&](int k) { return down ? stems[k]->Box.Bottom : -stems[k]->Box.Top; };
        EXPECT_EQ(reach(1), reach(0));
        EXPECT_EQ(reach(2), reach(0) + 48);
        EXPECT_EQ(reach(3), reach(0) + 96);
        EXPECT_EQ(reach(4), reach(0));
    }
}

// A long's stem stands at the right of its head, up or down; a half note's
// down stem at the left.
TEST(NoteMetrics, ALongsStemStandsAtTheRightOfItsHead)
{
    for (const int length : {2048, 256})
        for (const bool down : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (down ? " down" : " up"));
            TLayoutScore t;
            t.Note(0, 0, length, MiddleC)->PutU8(NoteBlock::Flags, down ? nfStemDown : 0);
            t.FormatMeasures();
            const auto stems = t.Roles(0, prStem), heads = t.Roles(0, prItem);
            ASSERT_EQ(stems.size(), 1u);
            const TCvCalcItem* head = nullptr;
            for (const TCvCalcItem* e : heads)
                if (e->Item && e->Item->Kind() == ikNote) head = e;
            ASSERT_NE(head, nullptr);
            const TRect& s = stems[0]->Box;
            // Boxes hold left, top, width and bottom.
            const bool right = length == 2048 || !down;
            if (right)
                EXPECT_EQ(s.Left + s.Right, head->Box.Left + head->Box.Right);
            else
                EXPECT_EQ(s.Left, head->Box.Left);
        }
}

TEST(NoteMetrics, BeamsCollectTheStemsOfTheirGroupAcrossTheBarline)
{
    TLayoutScore t;
    std::vector<TCvNote*> notes;
    for (int m = 0; m < 2; ++m) {
        t.Measure(m)->BeamGroups.assign(2, TCvMeasure::TBeamGroup());
        for (int k = 0; k < 2; ++k) {
            TCvNote* note = t.Note(m, m == 0 ? 384 + 64 * k : 64 * k, 64, MiddleC + k);
            note->BeamGroup = 1;
            if (m == 1) note->PutU8(NoteBlock::Flags, nfBeamFromPrevious);
            notes.push_back(note);
        }
    }
    t.FormatMeasures();
    const auto beams = t.Roles(0, prBeam);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_TRUE(t.Roles(1, prBeam).empty());
    auto stems = [&] {
        std::string s;
        for (const TCvCalcItem* stem : beams[0]->Refs())
            s += std::to_string(stem->Layout->Index) + ":" + std::to_string(stem->Item->GetU16(NoteBlock::Position)) +
                " ";
        return s;
    };
    EXPECT_EQ(stems(), "0:384 0:448 1:0 1:64 ");
    EXPECT_EQ(beams[0]->Item, notes[0]);
    // Measure 1 formatted again alone: its stems are not counted twice.
    EXPECT_TRUE(t.Score.FormatMeasure(0, 1));
    EXPECT_TRUE(t.Score.FormatMeasure(0, 1));
    EXPECT_EQ(stems(), "0:384 0:448 1:0 1:64 ");
}

TEST(NoteMetrics, ABreveIsMeasuredWithTheHeadItIsDrawnWith)
{
    TCodeMetricsScope metrics;
    TLayoutScore t;
    t.ColumnMark(0, 4, 0, 0, 0x0802);
    TCvNote* whole = t.Note(0, 0, 512, MiddleC);
    TCvNote* breve = t.Note(0, 512, 1024, MiddleC + 2);
    t.FormatMeasures();
    EXPECT_EQ(whole->Placement()->Box.Right, 192 + '*');
    EXPECT_EQ(breve->Placement()->Box.Right, 192 + ')');
}

TEST(NoteMetrics, GraceNotesSoundTheirWrittenPitch)
{
    // A grace note before a quarter C; -1 stands for no accidental. Codes:
    // 2 sharp, 4 natural. An F sharp written earlier in the measure holds.
    struct TCase {
        const char* Name;
        int Key; // key signature code: 0 none, 1 F sharp
        bool SharpBefore;
        int Diatonic, Accidental, Pitch;
    };
    const int D4 = MiddleC + 1, F4 = 31;
    const TCase cases[] = {
        {"a grace D sharp", 0, false, D4, 2, 63},
        {"a grace F in the key of one sharp", 1, false, F4, -1, 54},
        {"a grace F natural in that key", 1, false, F4, 4, 53},
        {"a grace F after an F sharp", 0, true, F4, -1, 54},
        {"a grace F without a key", 0, false, F4, -1, 53},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        if (c.Key) t.Mark(0, 3, 0, c.Key);
        if (c.SharpBefore) TLayoutScore::Attach(t.Note(0, 0, 128, F4), 50, 2);
        auto* group = static_cast<TCvVorschlag*>(t.Add(0, ikGraceGroup, 128, 0));
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        grace->PutU8(NoteBlock::Pitch, static_cast<uint8_t>((c.Diatonic / 7) * 16 + c.Diatonic % 7));
        grace->PutU16(NoteBlock::Length, 32);
        grace->PutU16(NoteBlock::Duration, 32);
        if (c.Accidental >= 0) TLayoutScore::Attach(grace, 50, c.Accidental);
        TCvNote* main = t.Note(0, 128, 128, MiddleC);
        t.FormatMeasures();
        EXPECT_EQ(grace->MidiPitch, c.Pitch) << c.Name;
        EXPECT_EQ(main->MidiPitch, 60) << c.Name;
    }
}

} // namespace NoteMetricsTestCases

namespace NoteMetricsTestCases {

// At any score scale a head, a rest and a beat-repeat sign stand where they
// stand at 100, the scale's multiple of it from the top line: the line
// distance holds the scale already and is not scaled again. A slur keeps its
// control words in eighths at 100 (the painter scales them), and a slur that
// runs into the next system starts there at the scale's multiple of its
// height at 100.
TEST(NoteMetrics, HeadsRestsAndSlursAtTheScoresScale)
{
    struct TShape {
        std::vector<int> Heights; // top and bottom from the top line, per element
        std::vector<int> Controls;
        int Continued = 0;
    };
    auto shape = [](int Scale) {
        TLayoutScore t;
        t.Score.SetScale(Scale);
        t.Score.Page()->SetDimension(TCvPage::diWidth, 120);
        std::vector<TCvNote*> notes;
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 4; ++k) notes.push_back(t.Note(m, 128 * k, 128, MiddleC + 2 + k));
        t.Rest(8, 0, 512);
        t.Rest(9, 0, 256);
        t.Rest(9, 256, 128);
        t.Mark(9, 40, 384, 0);
        std::vector<TCvItem*> slurs;
        for (int m = 0; m < 8; ++m) {
            slurs.push_back(CvEditor::CreateItem(ikSlur, notes[4 * m + 2]));
            slurs.back()->PutU16(LigaBlock::Extent, 512);
        }
        slurs.push_back(CvEditor::CreateItem(ikSlur, notes[0])); // to the next note
        slurs.back()->PutU16(LigaBlock::Extent, 128);
        t.Format();
        TShape s;
        for (int m : {0, 8, 9})
            for (const int kind : {int{ikNote}, int{ikPause}, 40})
                for (const TCvCalcItem* e : t.Elements(m, kind)) {
                    s.Heights.push_back(e->Box.Top - e->Row->TopLine);
                    s.Heights.push_back(e->Box.Bottom - e->Row->TopLine);
                }
        for (const TCvItem* slur : {slurs[0], slurs.back()})
            for (size_t at : {12, 14, 16, 18}) s.Controls.push_back(slur->GetI16(at));
        // The piece of a slur that began on the system before.
        for (int m = 1; m < 8 && !s.Continued; ++m)
            if (t.Record(m).System != t.Record(m - 1).System)
                for (const TCvCalcItem* e : t.Elements(m, ikSlur))
                    if (e->Box2.Left < t.Record(m).SlotX(0)) s.Continued = e->Box2.Top - e->Row->TopLine;
        return s;
    };
    const TShape at100 = shape(100);
    ASSERT_EQ(at100.Heights.size(), 16u);
    ASSERT_NE(at100.Continued, 0);
    for (const int scale : {50, 200}) {
        SCOPED_TRACE(scale);
        const TShape s = shape(scale);
        ASSERT_EQ(s.Heights.size(), at100.Heights.size());
        for (size_t k = 0; k < s.Heights.size(); ++k) EXPECT_NEAR(s.Heights[k], at100.Heights[k] * scale / 100, 8) << k;
        // At 200 the measures are twice as wide: the shape at 100 within a tenth.
        if (scale == 200)
            for (size_t k = 0; k < s.Controls.size(); ++k)
                EXPECT_NEAR(s.Controls[k], at100.Controls[k], std::abs(at100.Controls[k]) / 10 + 1) << k;
        EXPECT_NEAR(s.Continued, at100.Continued * scale / 100, 8);
    }
}

} // namespace NoteMetricsTestCases
