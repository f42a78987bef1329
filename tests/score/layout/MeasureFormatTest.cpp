// Measure formatting: timing, running counters, the pending group's
// accidentals, tempo and duration, and the record past the last measure.

#include "LayoutFixture.h"
#include "platform/Stream.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace MeasureFormatTestCases {

TEST(MeasureFormat, PickupAndTimeSignaturesGiveTheLengths)
{
    // A pickup of one quarter keeps measure 0 at 128 ticks; the column's
    // time signature item only sets what follows.
    TLayoutScore t;
    t.Piece->SetPickup(0x0104);
    t.ColumnMark(0, 4, 0, 0, 0x0304);
    t.Measure(2);
    t.FormatMeasures();
    EXPECT_EQ(t.Record(0).TimeSignature, 0x0104);
    EXPECT_EQ(t.Record(0).Length, 128);
    EXPECT_EQ(t.Record(1).TimeSignature, 0x0304);
    EXPECT_EQ(t.Record(1).Length, 384);
    EXPECT_EQ(t.Record(1).StartTick, 128u);
    EXPECT_EQ(t.Record(2).StartTick, 512u);

    // Without the item the following measure is in 4/4.
    delete t.Column(0)->GetItem(0);
    t.FormatMeasures();
    EXPECT_EQ(t.Record(1).TimeSignature, 0x0404);
    EXPECT_EQ(t.Record(1).Length, 512);
}

TEST(MeasureFormat, TimeSignatureWordsThatGiveNoMeasureCountAsFourFour)
{
    struct TCase {
        uint16_t Word, Signature, Length;
    };
    const TCase cases[] = {
        {0x0308, 0x0308, 192}, {0x0140, 0x0140, 8},   {0x4004, 0x4004, 8192}, // at the limits
        {0x0400, 0x0404, 512}, {0x0004, 0x0404, 512},                         // a zero part
        {0x4104, 0x0404, 512},                                                // longer than 8192 ticks
        {0x0403, 0x0404, 512}, {0x0480, 0x0404, 512},                         // no power of two up to 64
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        t.Column(1)->Block()[TCvColumn::TSettings::TimeSignature] = c.Word & 0xFF;
        t.Column(1)->Block()[TCvColumn::TSettings::TimeSignature + 1] = c.Word >> 8;
        t.ColumnMark(0, 4, 0, 0, c.Word); // the next signature of measure 0
        t.Note(1, 0, 8, 35);
        t.FormatMeasures();
        EXPECT_EQ(t.Record(1).TimeSignature, c.Signature) << std::hex << c.Word;
        EXPECT_EQ(t.Record(1).Length, c.Length) << std::hex << c.Word;
        EXPECT_EQ(t.Record(0).NextSignature, c.Signature) << std::hex << c.Word;
        EXPECT_EQ(t.Record(0).NextLength, c.Length) << std::hex << c.Word;
        EXPECT_GE(t.Record(1).SlotCapacity(), c.Length);
    }
}

TEST(MeasureFormat, MeasureNumbersCountMultiMeasureRests)
{
    TLayoutScore t;
    t.ColumnMark(1, 42, 0, 0, 4);
    t.ColumnMark(3, 27, 0, 0, 10);
    t.Measure(4);
    t.Format(); // measure numbers come with the page layout
    std::string numbers;
    for (int m = 0; m < 5; ++m) numbers += std::to_string(t.Record(m).Number) + " ";
    EXPECT_EQ(numbers, "1 2 6 10 11 ");
    EXPECT_EQ(t.Record(1).ExtraMeasures, 3);
    EXPECT_EQ(t.Record(1).Flags & mlMultiRest, mlMultiRest);
    EXPECT_EQ(t.Record(3).NumberShown, 1);
    // Carried on, and numbered again by the page layout from the carried one.
    ASSERT_NE(t.Record(4).NumberPlacement, nullptr);
    EXPECT_EQ(t.Record(4).NumberPlacement->Next, t.Record(3).NumberPlacement);
}

TEST(MeasureFormat, AccidentalsOfASecondStandFromTheHighestNoteOut)
{
    TLayoutScore t;
    TCvNote* e = t.Note(0, 0, 128, 37); // E5
    TCvNote* f = t.Note(0, 0, 128, 38); // F5
    TCvMark* eFlat = TLayoutScore::Attach(e, 50, 0);
    TCvMark* fFlat = TLayoutScore::Attach(f, 50, 0);
    t.FormatMeasures();
    // The heads take 4 pixels; F's flat tucks next to them, E's overlaps it
    // and stands one width class (5) further out.
    EXPECT_EQ(fFlat->Placement()->LeftWidth, 9) << t.Dump(0);
    EXPECT_EQ(eFlat->Placement()->LeftWidth, 14);
    EXPECT_EQ(fFlat->Placement()->Box.Left, -72);
    EXPECT_EQ(eFlat->Placement()->Box.Left, -112);
    EXPECT_EQ(e->MidiPitch, 63);
    EXPECT_EQ(f->MidiPitch, 64);
    EXPECT_EQ(e->SoundingAlteration, 0x41); // one semitone down
}

TEST(MeasureFormat, TempoMarksSplitTheMeasureDuration)
{
    TLayoutScore t; // piece tempo 60: 7.8125 ms a tick
    TCvMark* tempo = t.ColumnMark(0, 6, 256, 2, 120);
    t.Measure(1);
    t.FormatMeasures();
    EXPECT_DOUBLE_EQ(t.Record(0).Duration, 256 * 7.8125 + 256 * 3.90625);
    EXPECT_DOUBLE_EQ(t.Record(1).Duration, 512 * 3.90625);

    // A half-note beat at 60 is the same speed.
    tempo->PutU8(MarkBlock::Value, 1);
    tempo->PutU16(MarkBlock::Length, 60);
    t.FormatMeasures();
    EXPECT_DOUBLE_EQ(t.Record(1).Duration, 512 * 3.90625);

    // A tempo of 0 counts as 1 beat a minute, in the piece and in a mark.
    t.Piece->SetTempo(0);
    tempo->PutU16(MarkBlock::Length, 0);
    t.FormatMeasures();
    EXPECT_DOUBLE_EQ(t.Record(0).Duration, 256 * 468.75 + 256 * 234.375);
}

// A measure whose voices of all staves count as one, read from a file: each
// note stands on its own staff's row and sounds by its own staff's octave line.
TEST(MeasureFormat, AllVoicesAsOneKeepEachNoteOnItsStaff)
{
    TLayoutScore t(2);
    t.Note(0, 0, 512, 35, 0x00);
    t.Note(0, 0, 512, 35, 0x10);
    TCvMark* line = t.Mark(0, ikOctaveLine, 0, 0, 0x10);
    line->PutU16(MarkBlock::Length, 512);
    t.Measure(0)->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfAllVoices;
    TMemoryStream file;
    t.Score.WriteScoreStream(file);
    file.SetPosition(0);
    TCvScore read;
    read.LoadFromStream(file, "voices.sfd");
    read.Recalculate(0);
    TCvPart& part = *read.GetPiece(0)->GetPart(0);
    const TCvMeasure& measure = *part.GetMeasure(0);
    ASSERT_EQ(measure.Block()[TCvMeasure::TSettings::Flags] & TCvMeasure::mfAllVoices, TCvMeasure::mfAllVoices);
    std::vector<const TCvNote*> notes;
    for (const TCvItem* item : measure.Items())
        if (item->Kind() == ikNote) notes.push_back(static_cast<const TCvNote*>(item));
    ASSERT_EQ(notes.size(), 2u);
    for (const TCvNote* note : notes) {
        const int staff = note->GetU8(NoteBlock::VoiceKey) >> 4;
        SCOPED_TRACE(staff);
        ASSERT_NE(note->Placement(), nullptr);
        ASSERT_NE(note->Placement()->Row, nullptr);
        EXPECT_EQ(note->Placement()->Row->Staff, part.GetStaff(staff));
    }
    EXPECT_EQ(notes[1]->MidiPitch, notes[0]->MidiPitch + 12);
}

TEST(MeasureFormat, TheRecordPastTheLastMeasureIsPrepared)
{
    TLayoutScore t;
    t.Measure(1);
    EXPECT_TRUE(t.Score.FormatMeasure(0, 1));
    EXPECT_FALSE(t.Score.FormatMeasure(0, 2));
    const TCvMeasureLayout& r = t.Record(2);
    EXPECT_EQ(r.Index, 2);
    EXPECT_EQ(r.StartTick, 1024u);
    EXPECT_EQ(r.BeginWidth, 30);            // the space after the begin
    EXPECT_EQ(r.Slots[0] >> 8, 128 / 8);    // the least space before the first tick
    EXPECT_EQ(r.Slots[511] & 0xFF, 64 / 8); // and after the last
    EXPECT_EQ(t.Roles(2, prBarline).size(), 1u);

    EXPECT_FALSE(t.Score.FormatMeasure(1, 0));
    EXPECT_FALSE(t.Score.FormatMeasure(-1, 0));

    // Parts without staves: nothing is formatted, no record made.
    TLayoutScore bare(0);
    bare.Measure(0);
    EXPECT_FALSE(bare.Score.FormatMeasure(0, 0));
    EXPECT_TRUE(bare.Piece->MeasureLayouts.empty());

    // Beside a part with staves, one without has its measure but places nothing.
    TLayoutScore mixed;
    mixed.AddPart(0);
    mixed.Mark(0, 3, 0, 2, 0, 1);
    mixed.Note(0, 0, 128, 35, 0, 1);
    mixed.Mark(0, 141, 0, 0, 0x30, 1);
    EXPECT_TRUE(mixed.Score.FormatMeasure(0, 0));
    EXPECT_EQ(mixed.Record(0).CalcCount, 1) << mixed.Dump(0); // the barline of the staff there is
}

} // namespace MeasureFormatTestCases
