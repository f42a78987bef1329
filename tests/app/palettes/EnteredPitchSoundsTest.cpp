// Every palette road that enters a note and sounds it sounds the pitch the
// score holds: at the ends of the entry's range, under a key signature and
// with the signs that alter.
#include "PaletteTestSupport.h"

#include "app/RecordingMidi.h"
#include "libraries/ECGuitar.h"
#include "palettes/Guitar.h"
#include "palettes/Intervals.h"
#include "palettes/Keyboard.h"
#include "palettes/Notes.h"
#include "palettes/Piano.h"
#include "platform/Midi.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Score.h"
#include "score/render/Window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace EnteredPitchSoundsTestCases {

namespace {

// Runs a table of note entries through six ways of entering a note and compares what reached the
// score with what reached MIDI. The fixture gives the main window a device list whose backend
// records into Log, so Sounded() can be set against Pitches(). Each row undoes the previous one,
// sets key and cursor, runs its Setup, takes a snapshot of the pitches, empties Log and then makes
// its entry. Palettes and document are shared by all rows, so a row that switches a sign or
// direction on must switch it off again.
class EnteredPitch : public TPaletteFixture {
protected:
    EnteredPitch()
    {
        Devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&Log));
        Devices.Refresh();
        Main->SetMidiDevices(&Devices);
        for (const TProgramSettingId& s : {psPlayMouse, psPlayPiano, psPlayGuitar}) Main->SetIntSetting(s, 1);
        Editor = &NewDocument();
    }
    // Main holds a pointer to Devices, and members of this class are destroyed before those of the
    // base. Resetting Main here ends its use of Devices while that still exists.
    ~EnteredPitch() override { Main.reset(); }

    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    // The sounding pitches of the active part's notes, lowest first.
    std::vector<int> Pitches()
    {
        std::vector<int> pitches;
        for (TCvMeasure* m : Score().ActivePart()->Measures())
            for (TCvItem* item : m->Items())
                if (item->Kind() == ikNote) pitches.push_back(static_cast<TCvNote*>(item)->MidiPitch);
        std::sort(pitches.begin(), pitches.end());
        return pitches;
    }
    std::vector<int> Sounded() const
    {
        std::vector<int> keys;
        // Masking with 0xF0 drops the channel. A note-on with velocity 0 means note-off in MIDI,
        // so it is not counted as a sound.
        for (const CvTest::TMidiMessage& m : Log)
            if ((m[0] & 0xF0) == 0x90 && m[2] > 0) keys.push_back(m[1]);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Declared before Devices because members are destroyed in reverse order: the backend that
    // writes here goes first.
    std::vector<CvTest::TMidiMessage> Log;
    TMidiDevices Devices;
    TFFileEditor* Editor = nullptr;
};

// MIDI key of a pitch entered through the score at the cursor, spelled with a sharp on black keys.
void Reference(TCvScore& Score, int Key)
{
    static const int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    std::vector<int> marks;
    // Key 22 gives octave 22 / 12 = 1 and remainder 10, so step 5 (A) with the sharp mark 52.
    if (black[Key % 12]) marks.push_back(52);
    // A failed assertion leaves only this helper; the calling row carries on.
    ASSERT_NE(Score.InsertNote(Key / 12, steps[Key % 12], 64, &marks, 0, 0, false), nullptr);
}

TEST_F(EnteredPitch, EveryPaletteSoundsWhatItEnters)
{
    TFKeyboard& keys = *Main->Keyboard();
    TFIntervals& intervals = *Main->Intervals();
    TFPiano& piano = *Main->Piano();
    TFGuitar& guitar = *Main->Guitar();
    TFNotes& notes = *Main->Notes();
    // A guitar whose top string reaches past the highest enterable key.
    auto high = std::make_unique<TCvGuitarDescription>();
    high->Name = high->FileName = "High";
    high->SetStringCount(2);
    high->SetFretCount(24);
    high->SetTuning(0, 64);
    high->SetTuning(1, 100);
    guitar.Guitars.push_back(std::move(high));
    guitar.SetGuitarKind(0);
    // Subtracted from staff positions below, which are counted as octave * 7 + step + 25.
    const int clef = View().ClefOffset(-1, -1, -1, -1);

    struct {
        const char* Name;
        int Key;                     // key signature code, 0 none
        std::function<void()> Setup; // notes there before
        std::function<void()> Road;  // the entry, with the cursor at measure 0's start
        std::vector<int> Entered;    // the new notes' pitches, each sounded once
    } rows[] = {
        {"Keyboard, octave 9, Q",
         0,
         {},
         [&] {
             // Octave 9 begins at 9 * 12 = 108, the highest pitch expected in the table.
             keys.SetOctave(9);
             keys.CBNoteC1Click(2, 0);
         },
         {108}},
        {"Keyboard, octave 1, Z",
         0,
         {},
         [&] {
             keys.SetOctave(1);
             keys.CBNoteC1Click(0, 0);
         },
         {21}},
        {"Keyboard, octave 5, F in G major",
         1,
         {},
         [&] {
             // F is 5 * 12 + 5 = 65; the key signature's sharp makes it 66.
             keys.SetOctave(5);
             keys.CBNoteC1Click(1, 3);
         },
         {66}},
        {"Keyboard, octave 5, F natural in G major",
         1,
         {},
         [&] {
             keys.FormKeyDown(Qt::Key_L, Qt::NoModifier);
             keys.CBNoteC1Click(1, 3);
             keys.FormKeyDown(Qt::Key_L, Qt::NoModifier);
         },
         {65}},
        {"Intervals, 15 above C8",
         0,
         [&] { Reference(Score(), 108); },
         [&] {
             // The reference note stands at 0, where the loop puts the cursor back. Moving to 64
             // gets past it, so the interval is built on that note.
             View().SetCursorMeasure(0, 64, false);
             // Two octaves above 108 would be 132, so the entry has to stop at 108, the same pitch
             // as the reference.
             intervals.IntervalClick(24);
         },
         {108}},
        {"Intervals, 15 below A#0",
         0,
         [&] { Reference(Score(), 22); },
         [&] {
             View().SetCursorMeasure(0, 64, false);
             // N turns the direction downwards, and the second press restores it. 22 - 24 falls
             // below the range, so 21 is expected.
             intervals.FormKeyDown(Qt::Key_N, Qt::NoModifier);
             intervals.IntervalClick(24);
             intervals.FormKeyDown(Qt::Key_N, Qt::NoModifier);
         },
         {21}},
        {"Intervals, no reference, in D major", 2, {}, [&] { intervals.IntervalClick(3); }, {61}},
        {"Piano, the lowest key", 0, {}, [&] { piano.MKKeyboardKeyClick(1, 0, 6); }, {21}},
        {"Piano, the highest key", 0, {}, [&] { piano.MKKeyboardKeyClick(9, 0, 1); }, {108}},
        {"Piano, F in G major", 1, {}, [&] { piano.MKKeyboardKeyClick(5, 0, 4); }, {65}},
        {"Guitar, a fret past C8 enters and sounds nothing", 0, {}, [&] { guitar.GGuitar->SetFret(0, 20); }, {}},
        {"Guitar, the low string and one past C8",
         0,
         {},
         [&] {
             // Suppress holds back the entry while the first string is set, so the last SetFret
             // enters both together. String 0 here is the one tuned to 100, and fret 3 means two
             // semitones: 64 + 2 = 66. The other string is out of range and adds nothing.
             guitar.Suppress = true;
             guitar.GGuitar->SetFret(0, 20);
             guitar.Suppress = false;
             guitar.GGuitar->SetFret(1, 3);
         },
         {66}},
        {"Guitar, F in G major", 1, {}, [&] { guitar.GGuitar->SetFret(1, 2); }, {65}},
        {"Notes palette, the highest cursor step",
         0,
         {},
         [&] {
             // 89 - 25 = 64 = 9 * 7 + 1, one step above the C at 108, yet 108 is still the pitch
             // expected.
             View().SetCursorStep(89 - clef);
             Editor->InsertPaletteNote(128, true, false);
         },
         {108}},
        {"Notes palette, the lowest cursor step",
         0,
         {},
         [&] {
             // 37 - 25 = 12 = 1 * 7 + 5, the A at 12 + 9 = 21.
             View().SetCursorStep(37 - clef);
             Editor->InsertPaletteNote(128, true, false);
         },
         {21}},
        {"Notes palette, natural-flat E",
         0,
         {},
         [&] {
             Click("CBBecarreBemol", 6);
             View().SetCursorStep(5 * 7 + 2 + 25 - clef);
             Editor->InsertPaletteNote(128, true, false);
             Click("CBBecarreBemol", 6);
         },
         {63}},
        {"Notes palette, natural-sharp F in G major",
         1,
         {},
         [&] {
             Click("CBBecarreDiesis", 6);
             // The sign replaces the key signature's sharp instead of adding to it: 65 becomes 66,
             // not 67.
             View().SetCursorStep(5 * 7 + 3 + 25 - clef);
             Editor->InsertPaletteNote(128, true, false);
             Click("CBBecarreDiesis", 6);
         },
         {66}},
        {"Playback strip, key 120",
         0,
         {},
         [&] {
             if (!notes.Down(notes.CBNote4)) Click("CBNote4", 6);
             Editor->PlaybackStripNote(0, 120, 0);
         },
         {108}},
        {"Playback strip, F in G major",
         1,
         {},
         [&] {
             if (!notes.Down(notes.CBNote4)) Click("CBNote4", 6);
             // The strip passes a sounding key, not a staff step, so G major leaves 65 unraised.
             Editor->PlaybackStripNote(0, 65, 0);
         },
         {65}},
    };
    // The rows using natural-flat and natural-sharp click from this state and back to it.
    ASSERT_FALSE(notes.Down(notes.CBBecarreBemol));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        Score().Undo(Score().GetUndoCount());
        View().SetCursorMeasure(0, 0, false);
        if (r.Key) {
            ASSERT_NE(Score().InsertKeySignature(static_cast<uint8_t>(r.Key), nullptr, 0), nullptr);
        }
        View().SetCursorMeasure(0, 0, false);
        guitar.ResetDefaults();
        if (r.Setup) r.Setup();
        View().SetCursorMeasure(0, 0, false);
        const std::vector<int> before = Pitches();
        // Cleared after Setup, so a reference note's own sound is not counted.
        Log.clear();
        r.Road();
        std::vector<int> made = Pitches();
        // Removes one occurrence per earlier note, not all equal ones: with reference 108 and a
        // new 108, {108, 108} leaves {108}.
        for (int p : before) made.erase(std::find(made.begin(), made.end(), p));
        EXPECT_EQ(made, r.Entered);
        // Both lists are sorted, so order does not matter, but a note sounded twice or not at all
        // fails.
        EXPECT_EQ(Sounded(), made);
    }
}

} // namespace

} // namespace EnteredPitchSoundsTestCases
