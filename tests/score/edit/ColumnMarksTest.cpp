// Column marks at the cursor, time signatures that re-bar the piece, and raw
// MIDI events.

#include "score/input/InputFixture.h"
#include "score/layout/TimeSignature.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Mark.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/UndoStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace ColumnMarksTestCases {

namespace {

constexpr int C4 = 28;
// The numerator sits in the high byte and the denominator in the low one, so 4/4 is 4 * 256 + 4 =
// 1028 and 3/4 is 772. Tests take it apart again with >> 8 and & 0xFF, which holds only while both
// numbers stay within 0 to 255.
constexpr uint16_t Meter(int Numerator, int Denominator)
{
    return static_cast<uint16_t>(Numerator * 256 + Denominator);
}

struct TColumnScore : TViewedLayout {
    explicit TColumnScore(int Parts = 1, uint16_t Signature = Meter(4, 4))
    {
        // Starts at 1 because the fixture already brings part 0: with Parts = 1 nothing is added,
        // yet Part(0) can be used.
        for (int p = 1; p < Parts; ++p) AddPart(1);
        // A mark of kind 4 in column 0 carries the meter, so a later Put(4, ...) at measure 0
        // meets a signature that is already there.
        ColumnMark(0, 4, 0, 0, Signature);
    }
    // Writes the view's cursor fields directly, without any key or mouse handling. The insertions
    // have no measure parameter and take their place from here, so the cursor must be set before
    // each of them.
    void Cursor(int Measure, int Time = 0)
    {
        View.FCursorPiece = 0;
        View.FCursorPart = 0;
        View.FCursorMeasure = Measure;
        View.FCursorStaff = 0;
        View.FCursorVoice = 0;
        View.FCursorTime = Time;
    }
    // Moves the cursor to time 0 of the measure first, so a cursor set earlier by a test is lost.
    // Flags and text are passed as 0 and empty; a test that needs flags calls InsertColumnMark
    // itself.
    TCvMark* Put(uint8_t Kind, uint16_t Value = 0, int Measure = 0, uint8_t Sub = 0)
    {
        Cursor(Measure);
        return Score.InsertColumnMark(Kind, Sub, Value, 0, 0, "");
    }
    // The notes and rests of a measure: "n" or "r", position ":" duration,
    // "." a dot mark, "~" a tie.
    std::string Music(int m, int p = 0)
    {
        std::string text;
        for (const TCvItem* item : Part(p)->GetMeasure(m)->Items()) {
            // Clefs, fingerings and other items of the measure are left out, so the text compares
            // the rhythm alone. An empty string means the measure has neither notes nor rests.
            if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
            const bool note = item->Kind() == ikNote;
            text += (text.empty() ? "" : " ") + std::string(note ? "n" : "r") +
                std::to_string(CvEditor::ItemTime(*item)) + ":" +
                std::to_string(item->GetU16(note ? NoteBlock::Duration : PauseBlock::Duration));
            // Only notes are looked into for attached marks, which also keeps the cast valid. The
            // sign follows the duration: a half note at 0 tied onward reads "n0:256~".
            if (note)
                for (const TCvItem* attached : static_cast<const TCvNote*>(item)->Items())
                    text += attached->Kind() == 45 ? "." : attached->Kind() == 30 ? "~" : "";
        }
        return text;
    }
    // The whole score as it would be stored. Comparing two of these finds a difference anywhere in
    // the written data, not just in the fields a test thinks of.
    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
};

// Each case builds its own score, takes its bytes, inserts the signature at column 0 and then
// compares all measures, the marks the case placed and, after one undo, the bytes again.
TEST(ColumnMarks, TimeSignatureRebarsTheMusic)
{
    // A barline or structure mark of a column: kind, measure, position.
    using TColumnItem = std::array<int, 3>;
    // Times are in ticks with 128 to a quarter, so a 4/4 measure has 512 and these two measures
    // have 1024.
    const std::vector<std::vector<int>> eightQuarters = {{0, 128, 128, 128, 256, 128, 384, 128},
                                                         {0, 128, 128, 128, 256, 128, 384, 128}};
    // A 3/4 measure holds 384 ticks. The 1024 ticks fill two of them and leave 256 for the third,
    // whose last 128 become a rest.
    const std::vector<std::string> eightIn3 = {"n0:128 n128:128 n256:128", "n0:128 n128:128 n256:128",
                                               "n0:128 n128:128 r256:128"};
    struct TCase {
        const char* Name;
        std::vector<std::vector<int>> Notes; // per measure: position, duration pairs
        uint16_t Signature;
        std::vector<std::string> Expected;
        // Cases without marks leave both lists empty; the set of watched kinds is then empty too,
        // and nothing is compared with nothing.
        std::vector<TColumnItem> Barlines = {}, ExpectedBarlines = {};
    };
    // The half note at 256 meets the 3/4 bar line at 384 and becomes 128 tied to 128, followed by
    // a rest of 256. For the marks, an end repeat at 512 has its last tick at 511, inside the
    // measure from 384 to 768, so it ends measure 1 at 384. The segno at 256 of measure 1 stands
    // at 512 + 256 = 768, which is position 0 of measure 2.
    const TCase cases[] = {
        {"eight quarters into 3/4", eightQuarters, Meter(3, 4), eightIn3},
        {"a half note at 256 split at the new bar line",
         {{0, 256, 256, 256}},
         Meter(3, 4),
         {"n0:256 n256:128~", "n0:128 r128:256"}},
        {"a dotted half loses its dot in 2/4", {{0, 384, 384, 128}}, Meter(2, 4), {"n0:256~", "n0:128 n128:128"}},
        {"a zero numerator counts as 4/4", {{0, 512}}, Meter(0, 4), {"n0:512"}},
        // Marks at the start of their measure stay at the start of the one
        // their time falls in; marks at its end end the one that holds its
        // last tick; others keep their time.
        {"a begin repeat at 0 stays at 0 of its measure in 3/4",
         eightQuarters,
         Meter(3, 4),
         eightIn3,
         {{155, 1, 0}, {157, 0, 0}},
         {{155, 1, 0}, {157, 0, 0}}},
        {"an end repeat at the end in 3/4", eightQuarters, Meter(3, 4), eightIn3, {{156, 0, 512}}, {{156, 1, 384}}},
        {"a segno inside the measure keeps its time in 3/4",
         eightQuarters,
         Meter(3, 4),
         eightIn3,
         {{150, 1, 256}},
         {{150, 2, 0}}},
        {"an end repeat at the end of 4/4 ends the second measure of 2/4",
         {{0, 384, 384, 128}},
         Meter(2, 4),
         {"n0:256~", "n0:128 n128:128"},
         {{155, 0, 0}, {156, 0, 512}},
         {{155, 0, 0}, {156, 1, 256}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColumnScore t;
        for (size_t m = 0; m < c.Notes.size(); ++m)
            for (size_t k = 0; k < c.Notes[m].size(); k += 2) {
                TCvNote* note = t.Note(static_cast<int>(m), c.Notes[m][k], c.Notes[m][k + 1], C4);
                // 384 ticks is a dotted half: the length field holds the undotted 256 and the
                // attached dot accounts for the other 128. The duration alone would not make the
                // note dotted.
                if (c.Notes[m][k + 1] == 384) {
                    note->PutU16(NoteBlock::Length, 256);
                    t.Attach(note, 45, 0);
                }
            }
        // Only the kinds a case placed are collected afterwards, so the time signature itself does
        // not turn up in the comparison.
        std::set<int> kinds;
        for (const TColumnItem& b : c.Barlines) {
            t.ColumnMark(b[1], static_cast<uint8_t>(b[0]), b[2]);
            kinds.insert(b[0]);
        }
        t.Lay();
        // Taken after the layout and right before the insertion, so the comparison after the undo
        // covers the insertion alone.
        const std::vector<uint8_t> before = t.Saved();
        t.Put(4, c.Signature);
        std::vector<std::string> music;
        for (int m = 0; m < t.Part()->MeasureCount(); ++m) music.push_back(t.Music(m));
        EXPECT_EQ(music, c.Expected);
        std::vector<TColumnItem> barlines;
        for (const TCvColumn* column : t.Piece->Columns())
            for (const TCvItem* item : column->Items())
                if (kinds.count(item->Kind()))
                    barlines.push_back({item->Kind(), column->Index, item->GetU16(MarkBlock::Position)});
        // Arrays compare element by element, so this orders by kind, then column, then position.
        // The expected list is sorted the same way, and the order of the marks within a case does
        // not matter.
        std::sort(barlines.begin(), barlines.end());
        std::vector<TColumnItem> expected = c.ExpectedBarlines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(barlines, expected);
        // A single step has to bring back the music, the measure count and the moved marks
        // together.
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

// The 3/4 applies only up to the next signature, even though that one repeats the old 4/4. The
// 1024 ticks of measures 0 and 1 need three measures of 384, with 128 left over as a rest, and the
// old measure 2 moves on to index 3.
TEST(ColumnMarks, LaterTimeSignatureStopsTheRebarring)
{
    TColumnScore t;
    for (int m = 0; m < 3; ++m) t.Note(m, 0, 512, C4 + m);
    t.ColumnMark(2, 4, 0, 0, Meter(4, 4));
    t.Lay();
    // These pointers are held across the insertion to show that the measure and column behind the
    // later signature are the same objects moved along, not rebuilt copies.
    TCvMeasure* kept = t.Part()->GetMeasure(2);
    TCvColumn* keptColumn = t.Piece->GetColumn(2);
    t.Put(4, Meter(3, 4));
    ASSERT_EQ(t.Part()->MeasureCount(), 4);
    EXPECT_EQ(t.Part()->GetMeasure(3), kept);
    EXPECT_EQ(t.Piece->GetColumn(3), keptColumn);
    // The first whole note fills this measure with 384 ticks, written as 256 and 128 without a
    // dot, and ties its last 128 into the next one.
    EXPECT_EQ(t.Music(0), "n0:256~ n256:128~");
    EXPECT_EQ(t.Music(1), "n0:128 n128:256~");
    EXPECT_EQ(t.Music(2), "n0:256 r256:128");
}

// 6/8 and 3/4 both last 384 ticks, so replacing one by the other must leave the measures alone.
// The second case sets a 4/4 on a column that has no signature of its own, and there too the
// measures stay as they are.
TEST(ColumnMarks, SignaturesOfTheSameLengthDoNotRebar)
{
    struct TCase {
        const char* Name;
        bool Existing; // a 3/4 signature already in column 0
        uint16_t Signature;
    };
    const TCase cases[] = {
        {"the same length again", true, Meter(6, 8)},
        {"a 4/4 where the column has none, in a 3/4 piece", false, Meter(4, 4)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColumnScore t(1, Meter(3, 4));
        t.Note(0, 0, 384, C4);
        t.Note(1, 0, 384, C4);
        t.Column(1);
        t.Lay();
        // The constructor puts 3/4 into column 0 in both cases; the flag only decides whether the
        // cursor stands on that column or on column 1.
        t.Cursor(c.Existing ? 0 : 1);
        TCvMeasure* first = t.Part()->GetMeasure(0);
        // Called directly because Put always passes 0 for the flags, and the 3 given here is read
        // back below.
        TCvMark* mark = t.Score.InsertColumnMark(4, 0, c.Signature, 3, 0, "");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetU16(MarkBlock::Length), c.Signature);
        EXPECT_EQ(mark->GetU8(MarkBlock::Flags), 3);
        // The same pointer as before shows that the measure was not replaced, which equal contents
        // alone would not prove.
        EXPECT_EQ(t.Part()->GetMeasure(0), first);
        EXPECT_EQ(t.Part()->MeasureCount(), 2);
    }
}

// Whatever the meter, every part ends with as many measures as the others,
// every kind of item is still there, and no note or rest crosses its bar line.
TEST(ColumnMarks, RebarringLosesNothingInAnyMeter)
{
    // The zero denominator is there on purpose: the length computed for it must still be above
    // zero, as it is the divisor in the measure count below.
    const uint16_t meters[] = {Meter(2, 4), Meter(3, 4), Meter(3, 8), Meter(5, 4),
                               Meter(6, 8), Meter(7, 8), Meter(4, 0), Meter(1, 16)};
    for (uint16_t meter : meters) {
        SCOPED_TRACE(testing::Message() << (meter >> 8) << "/" << (meter & 0xFF));
        TColumnScore t(2);
        for (int m = 0; m < 3; ++m) {
            // 192 and 320 ticks add up to a full 512, with a border that falls on no quarter, so
            // many of the meters cut through a note.
            t.Note(m, 0, 192, C4);
            t.Note(m, 192, 320, C4 + 1);
            t.Rest(m, 0, 512, 0, 1); // the second part holds nothing but rests
        }
        t.Mark(0, 1, 0, 0);     // clef
        t.Mark(1, 122, 64, 1);  // fingering
        t.Mark(2, 143, 448, 0); // hammer-on
        t.Add(1, 31, 96, 0);    // guitar frame
        t.ColumnMark(1, 37, 0); // separator
        t.ColumnMark(1, 6, 256, 2, 120);
        auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(220, t.Column(2)));
        const uint8_t data[] = {0xC0, 5};
        event->SetData(data, 2);
        t.Lay();
        // A multiset also notices when one of several equal items is lost or doubled. Notes and
        // rests are left out because splitting changes their number; their durations are added up
        // separately.
        auto kinds = [&] {
            std::multiset<int> found;
            for (const TCvPart* part : t.Piece->Parts())
                for (const TCvMeasure* m : part->Measures())
                    for (const TCvItem* item : m->Items())
                        if (item->Kind() != ikNote && item->Kind() != ikPause) found.insert(item->Kind());
            for (const TCvColumn* c : t.Piece->Columns())
                for (const TCvItem* item : c->Items()) found.insert(item->Kind());
            return found;
        };
        std::multiset<int> expected = kinds();
        // The kinds must stay equal afterwards, so the new signature has to take the place of the
        // one in column 0 rather than join it.
        t.Put(4, meter);
        const int length = CvTime::Length(meter);
        EXPECT_EQ(kinds(), expected);
        ASSERT_EQ(t.Part(0)->MeasureCount(), t.Part(1)->MeasureCount());
        // Rounded up, so a begun measure counts as a whole one: 1536 ticks in 5/4 are 2.4 measures
        // of 640 and give 3, while 1/16 with 32 ticks gives 48.
        EXPECT_EQ(t.Part(0)->MeasureCount(), (3 * 512 + length - 1) / length);
        int sounding = 0;
        for (const TCvMeasure* m : t.Part(0)->Measures())
            for (const TCvItem* item : m->Items()) {
                if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
                const int end = CvEditor::ItemTime(*item) +
                    item->GetU16(item->Kind() == ikNote ? NoteBlock::Duration : PauseBlock::Duration);
                EXPECT_LE(end, length);
                // Pieces of a split note are added up, so the total of 1536 stays the same however
                // often the bar lines cut.
                if (item->Kind() == ikNote) sounding += item->GetU16(NoteBlock::Duration);
            }
        EXPECT_EQ(sounding, 3 * 512);
    }
}

// 140 measures of 512 make 71680 ticks, more than the 65535 a 16-bit number holds. Each whole note
// becomes two halves, and the last measure, which starts at tick 71424, must still hold its own.
TEST(ColumnMarks, RebarringCountsPastSixteenBits)
{
    TColumnScore t;
    constexpr int Measures = 140;
    for (int m = 0; m < Measures; ++m) t.Note(m, 0, 512, C4);
    t.Lay();
    t.Put(4, Meter(2, 4));
    ASSERT_EQ(t.Part()->MeasureCount(), 2 * Measures);
    EXPECT_EQ(t.Music(2 * Measures - 1), "n0:256");
}

TEST(ColumnMarks, MarksTakeTheirPlaces)
{
    TColumnScore t(2);
    for (int p = 0; p < 2; ++p) {
        t.Note(0, 0, 256, C4, 0, p);
        t.Rest(0, 256, 256, 0, p);
        t.Note(1, 0, 512, C4, 0, p);
    }
    t.Lay();
    int recalculations = 0;
    t.Score.OnRecalculate = [&](TObject*) { ++recalculations; };

    // The mark of kind 42 clears the notes and rests of its measure in both parts, not only in the
    // cursor's part, and leaves the next measure alone.
    TCvMark* rest = t.Put(42, 2, 0);
    EXPECT_EQ(rest->GetU16(MarkBlock::Position), 0);
    EXPECT_EQ(t.Music(0, 0), "");
    EXPECT_EQ(t.Music(0, 1), "");
    EXPECT_EQ(t.Music(1, 1), "n0:512");

    EXPECT_EQ(t.Put(156, 0, 1)->GetU16(MarkBlock::Position), 0); // in the last measure
    // The same mark goes to the end of its measure, 512, when another measure follows, but to 0 in
    // the last one.
    EXPECT_EQ(t.Put(156, 0, 0)->GetU16(MarkBlock::Position), 512);

    // The earlier insertions have already raised the counter, so it starts afresh for the one
    // insertion measured here.
    recalculations = 0;
    TCvMark* feel = t.Put(8, 64, 1, 2);
    EXPECT_EQ(feel->GetU8(MarkBlock::Value), 2);
    EXPECT_EQ(recalculations, 2);
    // One step for each of the four insertions above, whatever else they changed.
    EXPECT_EQ(t.Score.GetUndoCount(), 4);
}

// Without a view there is no cursor to say where the item belongs, so both insertions return null.
TEST(ColumnMarks, NothingWithoutAView)
{
    TLayoutScore t;
    const uint8_t data[] = {0x90};
    EXPECT_EQ(t.Score.InsertColumnMark(4, 0, Meter(3, 4), 0, 0, ""), nullptr);
    EXPECT_EQ(t.Score.InsertMIDIEvent(0, data, 1), nullptr);
}

// The measure comes from the cursor but the time from the argument: the cursor stands at 0 while
// 96 is stored. The stored length is the number of data bytes, 3, and not of the digits typed.
// Lower-case digits are accepted too.
TEST(MIDIEvents, EventGoesIntoTheCursorColumn)
{
    TColumnScore t;
    t.Note(1, 0, 512, C4);
    t.Lay();
    t.Cursor(1);
    const std::vector<uint8_t> data = TCvMIDIEvent::ParseHex("b0077F");
    TCvMIDIEvent* event = t.Score.InsertMIDIEvent(96, data.data(), static_cast<int>(data.size()));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Owner(), t.Piece->GetColumn(1));
    EXPECT_EQ(event->GetU16(MIDIEventBlock::Word0), 96);
    EXPECT_EQ(event->Data(), (std::vector<uint8_t>{0xB0, 0x07, 0x7F}));
    EXPECT_EQ(event->GetU16(MIDIEventBlock::Length), 3);
    EXPECT_EQ(t.Score.GetUndoCount(), 1);
}

// The rejected texts cover a single digit, a blank between pairs, a letter beyond F and an odd
// digit after a good pair. Empty text is no error and gives no bytes.
TEST(MIDIEvents, TypedTextMustBeHexadecimalPairs)
{
    for (const char* bad : {"9", "90 3C", "9G", "903"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TCvMIDIEvent::ParseHex(bad), Exception);
    }
    EXPECT_TRUE(TCvMIDIEvent::ParseHex("").empty());
}

} // namespace

} // namespace ColumnMarksTestCases
