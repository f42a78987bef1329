// Chords entered at the cursor, chord symbols and frames set and removed,
// page and staff breaks, and the inscriptions before the cursor.

#include "EntryFixture.h"
#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Frame.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "UndoOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ChordEntryTestCases {

namespace {

using namespace CvRhythm;

// Drives the score's entry commands at the view's cursor and checks what they leave in the
// measure, the undo list and the change events. Most tests follow one path: place the cursor, save
// the score as bytes, run a command, compare the result, then undo and expect the same bytes
// again. Small helpers build the input records and chord data or turn a measure into a short
// string. The table at the end offers the same commands with random arguments as rows for the
// shared undo checks.
TCvChordNote KeyNote(int Key, uint8_t String = 0, uint8_t Fret = 0)
{
    TCvChordNote n;
    n.Key = static_cast<int16_t>(Key);
    n.String = String;
    n.Fret = Fret;
    return n;
}

// The notes of a measure as "octave.step" with the accidentals' sub-codes after '#'.
std::string Pitches(const TCvMeasure& M)
{
    std::string s;
    for (const TCvItem* item : M.Items()) {
        if (!IsNote(item)) continue;
        if (!s.empty()) s += ' ';
        // The octave sits in the high four bits and the step, counted from 0 at C, in the low
        // four: 0x52 becomes "5.2", an E.
        const int pitch = item->GetU8(NoteBlock::Pitch);
        s += std::to_string(pitch >> 4) + '.' + std::to_string(pitch & 0x0F);
        // The '#' is a separator here, not a sharp. Going by the cases below, sub-code 0 is a
        // flat, 2 a sharp and 4 a natural, so "5.2#0" is E flat.
        for (const TCvItem* attached : static_cast<const TCvNote*>(item)->Items())
            if (attached->Kind() == ikAccidental) s += '#' + std::to_string(attached->GetU8(MarkBlock::Value));
    }
    return s;
}

std::vector<uint8_t> ChordData(uint8_t A, uint8_t B, uint8_t Fill)
{
    std::vector<uint8_t> data{A, B};
    // The first two bytes are the lengths of the two parts behind them, so the size has to be
    // their sum plus 2. ChordData(2, 1, 9) gives {2, 1, 9, 9, 9}; resize leaves the two lengths in
    // place.
    data.resize(2u + A + B, Fill);
    return data;
}

int CountKind(const TCvMeasure& M, uint8_t Kind)
{
    int n = 0;
    for (const TCvItem* item : M.Items()) n += item->Kind() == Kind;
    return n;
}

TEST(ChordEntry, KeysAreSpelledAndEnteredAsOneChordInOneStep)
{
    struct {
        const char* Name;
        // Keys count semitones, twelve to the octave: 60 / 12 is 5 with remainder 0, hence "5.0",
        // and 59 is "4.6", the B below.
        std::vector<int> Keys;
        // When false, a black key lands on the white step below it without an accidental: 63
        // becomes "5.1", a plain D.
        bool Spell;
        const char* Want;
    } cases[] = {
        {"C major", {60, 64, 67}, true, "5.0 5.2 5.4"},
        {"a first black key is sharp", {61}, true, "5.0#2"},
        {"a third up from C is a flat", {60, 63}, true, "5.0 5.2#0"},
        {"below the octave it turns sharp", {59, 63}, true, "4.6 5.1#2"},
        {"far above the previous key it is sharp", {48, 63}, true, "4.0 5.1#2"},
        {"without spelling no accidental", {60, 63}, false, "5.0 5.1"},
        {"keys of 0 are skipped", {0, 60}, true, "5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        t.At(0, 128);
        const std::vector<uint8_t> before = t.Saved();
        std::vector<TCvChordNote> notes;
        for (int key : c.Keys) notes.push_back(KeyNote(key));
        int changed = 0;
        t.Score.OnChanged = [&](TObject*) { ++changed; };
        t.Score.InsertChordNotes(static_cast<int>(notes.size()), notes.data(), c.Spell, 128);
        EXPECT_EQ(Pitches(*t.Part()->GetMeasure(0)), c.Want);
        // Stops here on failure, because the step itself is read next. A chord of several notes
        // must still make a single step.
        ASSERT_EQ(t.Score.GetUndoCount(), 1);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 5);
        EXPECT_GE(changed, 1);
        const std::vector<uint8_t> after = t.Saved();
        t.Score.Undo(1);
        // Compares the whole saved score, so a leftover rest, accidental or changed setting
        // outside the notes would show as well.
        EXPECT_EQ(t.Saved(), before);
        t.Score.Redo(1);
        EXPECT_EQ(t.Saved(), after);
    }
}

// A key is entered as that key: a white key whose step the key signature or
// an earlier note of the measure alters gets a natural.
TEST(ChordEntry, WhiteKeysTakeANaturalWhereTheirStepIsAltered)
{
    struct {
        const char* Name;
        int KeyCode;             // key signature of measure 0
        std::vector<int> Before; // entry codes of a C5 quarter at 0, none: no note
        int Key;
        const char* Want; // the notes of the measure
    } cases[] = {
        {"F in G major", 1, {}, 65, "5.3#4"},       {"G in G major", 1, {}, 67, "5.4"},
        {"F sharp in G major", 1, {}, 66, "5.3#2"}, {"C after a C sharp", 0, {52}, 60, "5.0#2 5.0#4"},
        {"C after a C", 0, {0}, 60, "5.0 5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        t.At(0, 0);
        if (c.KeyCode) ASSERT_NE(t.Score.InsertKeySignature(static_cast<uint8_t>(c.KeyCode), nullptr, 0), nullptr);
        if (!c.Before.empty()) {
            // A 0 stands for a plain note: it is dropped from the codes but makes Before
            // non-empty. So {0} enters a C without accidental, {52} a C sharp, and {} enters no
            // note.
            std::vector<int> codes;
            for (int code : c.Before)
                if (code) codes.push_back(code);
            ASSERT_NE(t.Enter(5 * 7, 128, codes), nullptr);
        }
        // The earlier quarter, if there is one, fills 0 to 128. The key therefore follows it
        // directly in the same measure, where its accidental still has effect.
        t.At(0, 128);
        const TCvChordNote note = KeyNote(c.Key);
        t.Score.InsertChordNotes(1, &note, true, 128);
        EXPECT_EQ(Pitches(*t.Part()->GetMeasure(0)), c.Want);
        // MidiPitch is read after a layout. It confirms by sound what the string shows by
        // spelling: the F with a natural in G major must give 65, not 66. The position test leaves
        // out the note entered before.
        t.Lay();
        for (const TCvItem* item : t.Part()->GetMeasure(0)->Items())
            if (IsNote(item) && Start(*item) == 128)
                EXPECT_EQ(int(static_cast<const TCvNote*>(item)->MidiPitch), c.Key);
    }
}

TEST(ChordEntry, AChordOverTheBarLineIsOneStepThatGivesBackBothMeasures)
{
    TEntryScore t(2);
    t.Note(0, 0, 448, C4);
    t.Rest(0, 448, 64);
    t.Lay();
    t.At(0, 448);
    const std::vector<uint8_t> before = t.Saved();
    const TCvChordNote notes[] = {KeyNote(60), KeyNote(64)};
    // The measure is 512 long, so 128 from position 448 leaves 64 on either side of the bar line.
    // Both notes are split there.
    t.Score.InsertChordNotes(2, notes, true, 128);
    EXPECT_EQ(t.Dump(0), "N0:448/448 N448:64/64~c N448:64/64~c");
    // The new notes take the first 64 of the measure, and the rest of it is refilled with rests of
    // 64, 256 and 128, which end at 512.
    EXPECT_EQ(t.Dump(1), "N0:64/64c N0:64/64c R64:64/64 R128:256/256 R384:128/128");
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);
}

TEST(ChordEntry, StepRecordsKeepTheirModifierAndLeaveStringAndFret)
{
    TEntryScore t;
    t.At(0, 0);
    t.View.FCursorString = 3;
    t.View.FCursorFret = 7;
    TCvChordNote n;
    // Step counts from 1 in these records, while the stored step counts from 0: step 3 of octave 4
    // reads back as "4.2". Modifier 50 yields accidental sub-code 0, as entry code 52 yields 2 in
    // the test above.
    n.Step = 3;
    n.Octave = 4;
    n.Modifier = 50;
    // Carries string 2 and fret 4, which differ from the cursor's 3 and 7, so taking them over
    // would show in the last two checks.
    TCvChordNote keyed = KeyNote(67, 2, 4);
    const TCvChordNote notes[] = {n, keyed};
    // Turning spelling off affects notes given by key; the modifier of the step record is still
    // applied.
    t.Score.InsertChordNotes(2, notes, false, 256);
    EXPECT_EQ(Pitches(*t.Part()->GetMeasure(0)), "4.2#0 5.4");
    EXPECT_EQ(t.Dump(0), "N0:256/256c N0:256/256c R256:256/256");
    EXPECT_EQ(t.View.FCursorString, 3);
    EXPECT_EQ(t.View.FCursorFret, 7);
}

TEST(ChordSymbol, OneSymbolPerTimeAndStaffTakesNewDataTextsAndOffset)
{
    TEntryScore t;
    t.At(0, 128);
    // A symbol takes colour, font size and font name from the score's text settings, so these are
    // set before the first call.
    t.Score.TextColor = 0x123456;
    t.Score.TextFontSize = 14;
    t.Score.TextFontName = "Serif";
    std::vector<TCvChordRecord> five(5);
    for (int i = 0; i < 5; ++i) five[i].Text = std::string(1, static_cast<char>('a' + i));
    const std::vector<uint8_t> first = ChordData(1, 0, 7);
    t.Score.SetChordSymbol(first.data(), first.size(), &five, -40);
    // Fewer records than before, the first without text: the old list must be replaced as a whole.
    // Merging would leave five records, or the "a" in the first.
    std::vector<TCvChordRecord> three(3);
    three[1].Settings = {1, 2, 3, 4, 5};
    three[1].Text = "m7";
    const std::vector<uint8_t> second = ChordData(2, 1, 9);
    t.Score.SetChordSymbol(second.data(), second.size(), &three, -60);

    const TCvMeasure& m = *t.Part()->GetMeasure(0);
    ASSERT_EQ(CountKind(m, 31), 1);
    const TCvChord* chord = nullptr;
    for (const TCvItem* item : m.Items())
        if (item->Kind() == 31) chord = static_cast<const TCvChord*>(item);
    EXPECT_EQ(chord->Data(), second);
    ASSERT_EQ(chord->Records().size(), 3u);
    EXPECT_EQ(chord->Records()[1], three[1]);
    EXPECT_EQ(chord->Records()[0].Text, "");
    // The offset of the second call wins, unlike that of a chord frame, which keeps its first one.
    EXPECT_EQ(chord->GetI16(ChordBlock::Level), -60);
    EXPECT_EQ(chord->GetU16(ChordBlock::Position), 128);
    EXPECT_EQ(chord->GetU32(ChordBlock::Color), 0x123456u);
    EXPECT_EQ(chord->GetU8(ChordBlock::FontSize), 14);
    EXPECT_EQ(chord->Text(), "Serif");
    EXPECT_EQ(t.Score.GetUndoCount(), 2);

    // Without texts the score names the chord.
    int asked = 0;
    t.Score.GetChordText = [&](TObject*, const uint8_t*, void* Texts) {
        ++asked;
        static_cast<std::vector<TCvChordRecord>*>(Texts)->assign(1, TCvChordRecord{});
    };
    // A null list makes the score ask GetChordText for the texts. The pointer found above is still
    // used afterwards, because the call refills the one symbol at this time and staff.
    t.Score.SetChordSymbol(first.data(), first.size(), nullptr, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chord->Records().size(), 1u);
}

TEST(ChordFrame, FillsTheFrameAtTheCursorAndKeepsAnExistingOffset)
{
    TEntryScore t;
    t.At(0, 256);
    const std::vector<uint8_t> data = ChordData(1, 1, 3);
    const uint8_t strings[] = {1, 2, 3, 4, 5, 6};
    const uint8_t flags[] = {9, 8, 7};
    // The four numbers after the arrays are the count of string marks, the value kept in Byte9,
    // the count of fret flags and the value kept in Byte11. Two marks use six bytes of strings.
    t.Score.SetChordFrame(data.data(), data.size(), flags, strings, 2, 5, 3, 4, -80);
    t.Score.SetChordFrame(data.data(), data.size(), flags, strings, 2, 5, 3, 4, -20);
    const TCvMeasure& m = *t.Part()->GetMeasure(0);
    ASSERT_EQ(CountKind(m, 36), 1);
    const TCvFrame* frame = nullptr;
    for (const TCvItem* item : m.Items())
        if (item->Kind() == 36) frame = static_cast<const TCvFrame*>(item);
    // The second call passed -20, but the frame already existed and keeps the offset it was
    // created with.
    EXPECT_EQ(frame->GetI16(FrameBlock::VerticalOffset), -80);
    EXPECT_EQ(frame->GetU16(FrameBlock::Position), 256);
    EXPECT_EQ(frame->GetU8(FrameBlock::Byte9), 5);
    EXPECT_EQ(frame->GetU8(FrameBlock::Byte11), 4);
    EXPECT_EQ(frame->ChordData(), data);
    // Three bytes make a mark, and the second and third change places on the way in: 1, 2, 3 is
    // stored as {1, 3, 2}.
    EXPECT_EQ(frame->StringMarks(), (std::vector<TCvFrame::TStringMark>{{1, 3, 2}, {4, 6, 5}}));
    EXPECT_EQ(frame->FretFlags(), (std::vector<uint8_t>{9, 8, 7}));
}

TEST(RemoveChord, TakesTheLaterSymbolOrTheChordNotesInOneStep)
{
    TEntryScore t;
    t.At(0, 0);
    const std::vector<uint8_t> data = ChordData(0, 0, 0);
    const uint8_t none[3] = {};
    t.Score.SetChordFrame(data.data(), data.size(), none, none, 1, 5, 1, 0, 0);
    // Set after the frame at the same position; of the two, this is the one RemoveChord(0) takes,
    // and the frame stays.
    t.Score.SetChordSymbol(data.data(), data.size(), nullptr, 0);
    const TCvChordNote notes[] = {KeyNote(60), KeyNote(64)};
    t.Score.InsertChordNotes(2, notes, true, 128);
    // Drops the steps of the setup, so that the count of 1 below belongs to the removal.
    t.Score.ClearUndo();

    int changed = 0;
    t.Score.OnChanged = [&](TObject*) { ++changed; };
    const std::vector<uint8_t> before = t.Saved();
    t.Score.RemoveChord(0);
    const TCvMeasure& m = *t.Part()->GetMeasure(0);
    EXPECT_EQ(CountKind(m, 31), 0);
    EXPECT_EQ(CountKind(m, 36), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(t.Score.GetUndoCount(), 1);
    EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 5);
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);

    // With a length instead of 0 the notes are taken and not the symbol. The measure falls back to
    // a single rest of 512.
    t.Score.RemoveChord(128);
    EXPECT_EQ(t.Dump(0), "R0:512/512");
    t.Score.Undo(1);
    EXPECT_EQ(t.Saved(), before);

    // Nothing at the cursor: no step, no event.
    t.At(0, 64);
    changed = 0;
    // The undone steps above may still be in the list, so the count is compared with its value
    // just before the call rather than with 0.
    const int steps = t.Score.GetUndoCount();
    t.Score.RemoveChord(0);
    EXPECT_EQ(t.Score.GetUndoCount(), steps);
    EXPECT_EQ(changed, 0);
}

TEST(Breaks, SetInTheMeasureOrTheColumnAndOnlyWhenChanged)
{
    struct {
        const char* Name;
        // The view style decides where the break is stored: vsPart uses the measure of the part,
        // vsComposition the column of the piece.
        TCvViewStyle Style;
        bool Page;
        int Measure;
        // A value of 0 means no break. Setting one past the end creates the place it needs, while
        // removing one there must create nothing.
        int16_t Value;
        // Serves three checks at once: undo steps, OnChanged calls and OnActiveChanged calls are
        // expected in equal number.
        int Steps;
    } cases[] = {
        {"page break of a column", vsComposition, true, 1, 3, 1},
        {"staff break of a measure", vsPart, false, 0, 1, 1},
        {"page break of a new measure", vsPart, true, 4, 2, 1},
        {"removing past the last measure", vsPart, true, 4, 0, 0},
        {"removing past the last column", vsComposition, false, 4, 0, 0},
        {"the value it has", vsComposition, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore t;
        t.Score.SetViewStyle(c.Style);
        t.Lay();
        t.At(c.Measure, 0);
        int changed = 0, active = 0;
        t.Score.OnChanged = [&](TObject*) { ++changed; };
        t.View.OnActiveChanged = [&](TObject*) { ++active; };
        const std::vector<uint8_t> before = t.Saved();
        const int measures = t.Part()->MeasureCount(), columns = t.Piece->ColumnCount();
        if (c.Page)
            t.Score.SetPageBreak(c.Value);
        else
            t.Score.SetStaffBreak(c.Value);
        EXPECT_EQ(t.Score.GetUndoCount(), c.Steps);
        EXPECT_EQ(changed, c.Steps);
        EXPECT_EQ(active, c.Steps);
        if (c.Steps == 0) {
            EXPECT_EQ(t.Saved(), before);
            EXPECT_EQ(t.Part()->MeasureCount(), measures);
            EXPECT_EQ(t.Piece->ColumnCount(), columns);
            // Must come before the block is read: after a removal past the end there is no measure
            // or column 4 to look into.
            continue;
        }
        const std::vector<uint8_t>& block =
            c.Style == vsPart ? t.Part()->GetMeasure(c.Measure)->Block() : t.Piece->GetColumn(c.Measure)->Block();
        // The same two offsets serve for measures and columns, so both blocks have to keep their
        // break bytes at the same places.
        const size_t at = c.Page ? TCvMeasure::TSettings::PageBreak : TCvMeasure::TSettings::StaffBreak;
        EXPECT_EQ(block[at], c.Value);
        EXPECT_EQ(t.Score.GetUndoStep(0)->Kind, 3);
        t.Score.Undo(1);
        EXPECT_EQ(t.Saved(), before);
    }
}

TEST(Inscriptions, TheNearestComeFirstAndMeasureZeroHasNone)
{
    TEntryScore t(3);
    auto inscription = [&](int Measure, const char* First) {
        // Kind 34 is what the query collects. The kind 33 item further down has the same class and
        // also has lines, but must not appear.
        auto* lyric = static_cast<TCvLyric*>(t.Add(Measure, 34, 0, 0));
        // Just the first line is expected back; "second line" turns up in none of the results.
        lyric->Lines() = {First, "second line"};
    };
    inscription(0, "dolce");
    inscription(0, "rit.");
    inscription(1, "a tempo");
    static_cast<TCvLyric*>(t.Add(1, 33, 0, 0))->Lines() = {"lyric"};
    t.Add(1, 34, 0, 0); // no lines
    t.Lay();
    TStringList strings;
    t.At(0, 0);
    t.Score.GetPrecedingInscriptions(strings);
    // The two inscriptions of measure 0 itself do not count: the search covers measures before the
    // cursor's.
    EXPECT_EQ(strings.Count(), 0);
    t.At(2, 0);
    t.Score.GetPrecedingInscriptions(strings);
    ASSERT_EQ(strings.Count(), 3);
    EXPECT_EQ(strings.Strings(0), "a tempo");
    // Within a measure the order is reversed too: "rit." was added after "dolce" and comes first.
    // The item without lines gives no entry.
    EXPECT_EQ(strings.Strings(1), "rit.");
    EXPECT_EQ(strings.Strings(2), "dolce");
}

// A row holds a name, the kind of undo step the command records and a function that places the
// cursor and runs the command once. The kinds match those checked above: 5 for chords, 3 for
// breaks.
const UndoRows::TUndoRows ChordRows({
    {"InsertChordNotes", 5,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, UndoRows::Pick(r, 0, 3), UndoRows::Pick(r, 0, 1), UndoRows::Pick(r, 0, 1),
                  UndoRows::Pick(r, 0, 7) * 64);
         std::vector<TCvChordNote> notes;
         for (int n = UndoRows::Pick(r, 1, 4); n > 0; --n) notes.push_back(KeyNote(UndoRows::Pick(r, 48, 72)));
         // The lengths are 32, 64, 128, 256 and 512. With start positions up to 448, many of these
         // chords cross the bar line.
         t.Score.InsertChordNotes(static_cast<int>(notes.size()), notes.data(), UndoRows::Pick(r, 0, 1) == 1,
                                  32 << UndoRows::Pick(r, 0, 4));
     }},
    {"SetChordSymbol", 5,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, UndoRows::Pick(r, 0, 5), UndoRows::Pick(r, 0, 1), 0, UndoRows::Pick(r, 0, 1) * 128);
         const std::vector<uint8_t> data = ChordData(static_cast<uint8_t>(UndoRows::Pick(r, 0, 3)), 1, 5);
         // May be empty, but its address is still passed, which is not the same as the null list
         // that makes the score name the chord.
         std::vector<TCvChordRecord> texts(static_cast<size_t>(UndoRows::Pick(r, 0, 3)));
         t.Score.SetChordSymbol(data.data(), data.size(), &texts, UndoRows::Pick(r, -80, 0));
     }},
    {"SetChordFrame", 5,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, UndoRows::Pick(r, 0, 5), 0, 0, UndoRows::Pick(r, 0, 1) * 128);
         const std::vector<uint8_t> data = ChordData(1, 0, 2);
         // Sized for the largest counts drawn below: six marks of three bytes need 18, and six
         // flags need 6. The entries not listed are zero.
         const uint8_t strings[18] = {1, 2, 3, 4, 5, 6};
         const uint8_t flags[6] = {1, 0, 1};
         t.Score.SetChordFrame(data.data(), data.size(), flags, strings, UndoRows::Pick(r, 1, 6), 5,
                               UndoRows::Pick(r, 1, 6), UndoRows::Pick(r, 0, 5), -40);
     }},
    {"RemoveChord", 5,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         t.Cursor(0, 0, 0, 0, 0, 0);
         t.Score.RemoveChord(UndoRows::Pick(r, 0, 1) * 128);
     }},
    {"SetPageBreak", 3,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         UndoRows::RandomCursor(t, r);
         // Replaces the measure RandomCursor chose, so that places past the end of the score come
         // up too. The value drawn next starts at 1, so this row sets breaks and does not remove
         // them.
         t.View.FCursorMeasure = UndoRows::Pick(r, 0, 5);
         t.Score.SetPageBreak(static_cast<int16_t>(UndoRows::Pick(r, 1, 3)));
     }},
    {"SetStaffBreak", 3,
     [](TUndoScore& t, UndoRows::TRandom& r) {
         UndoRows::RandomCursor(t, r);
         t.View.FCursorMeasure = UndoRows::Pick(r, 0, 5);
         // The value is fixed, so a second call at the same place changes nothing and records no
         // step.
         t.Score.SetStaffBreak(1);
     }},
});

} // namespace

} // namespace ChordEntryTestCases
