// The Recording palette: its buttons and keys against the main window's
// recording settings, the buttons real time and the metronome disable, what
// the recording step reads from it, the drum style, and its picture.
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ChooseDrum.h"
#include "palettes/Recording.h"
#include "services/ProgramSettings.h"

#include <QImage>

#include <string>

using namespace PaletteTest;

namespace RecordingPaletteTestCases {

namespace {

// Drives the recording palette through clicks by button name, key codes and direct calls, then
// checks four places where the result shows: the main window's settings, the stored "Record"
// section, the choices a document's editor reads, and the drawn pixels. A click or key changes a
// button; switches and durations go on to the main window's settings, while the editor sees note
// choices when ReadRecordChoices pulls them. Buttons toggle and keep their state within a test, so
// the order of presses matters, and table-driven tests compare the current state before pressing.
class RecordingPalette : public TPaletteFixture {
protected:
    TFRecording& Rec() { return *Main->RecordingPalette(); }
    void Press(const char* Name) { PaletteTest::Click(*Rec().PClient, Name); }
    // The -1 default makes a key that was never written differ from the values expected here, so a
    // match proves that the palette really stored it.
    int Stored(const char* Key) { return ProgramSettings()->ReadInteger("Record", Key, -1); }
    // Joins the names of the duration buttons that are down. A result with one name thus proves
    // that the others are up, and an empty string that none is down.
    std::string DownDurations()
    {
        std::string down;
        const char* names[] = {"CBWholeNote", "CBNote2", "CBNote4", "CBNote8", "CBNote16", "CBNote32", "CBNote64"};
        for (const char* n : names)
            if (Rec().PClient->findChild<TECCharButton*>(n)->Down()) down += n;
        return down;
    }
};

TEST_F(RecordingPalette, ButtonsGoToTheMainWindowsSetters)
{
    // Durations are stored as 512 divided by the note's denominator: 512 for the whole note, 512 /
    // 8 = 64 for the eighth, 512 / 64 = 8 for the sixty-fourth. The rows run in order on one
    // palette, which is why CBRealTime gives 1 first and 0 when pressed again in the last row.
    const struct {
        const char* Button;
        TProgramSettingId Id;
        const char* Key;
        int Value;
    } rows[] = {
        {"CBNote8", psRecordQuantize, "RecordQuantize", 64},
        {"CBWholeNote", psRecordQuantize, "RecordQuantize", 512},
        {"CBNote64", psRecordQuantize, "RecordQuantize", 8},
        {"CBRealTime", psRecordRealTime, "RecordRealTime", 1},
        {"CBMetronome", psRecordMetronome, "RecordMetronome", 1},
        {"CBTwoHands", psTwoHands, "TwoHands", 0}, // down at start: the click releases it
        {"CBPlayRecord", psPlayRecord, "PlayRecord", 1},
        {"CBRealTime", psRecordRealTime, "RecordRealTime", 0},
    };
    for (const auto& r : rows) {
        Press(r.Button);
        EXPECT_EQ(Main->IntSetting(r.Id), r.Value) << r.Button;
        EXPECT_EQ(Stored(r.Key), r.Value) << r.Button;
    }
    // The quantisation reaches the active document's score.
    TFFileEditor& editor = NewDocument();
    // Pressed after the document exists, so that there is a score to receive the value: 512 / 16 =
    // 32.
    Press("CBNote16");
    EXPECT_EQ(editor.CvScore.FRecordQuantize, 32);
}

TEST_F(RecordingPalette, RealTimeAndMetronomeDisableChordRestAndDots)
{
    // Rest goes down while it is still enabled, so each row below can check that disabling a
    // button does not release it.
    Press("CBPause");
    ASSERT_TRUE(Rec().CBPause->Down());
    const struct {
        bool RealTime, Metronome;
        bool Chord, Rest, Dot;
    } rows[] = {
        {false, false, true, true, true},
        {true, false, false, false, false},
        {false, true, true, true, false},
        {true, true, false, false, false},
    };
    for (const auto& r : rows) {
        // A press toggles, so it is sent only where the row differs from the current state. Going
        // from {true, false} to {false, true} takes both presses; going on to {true, true} takes
        // only CBRealTime.
        if (Rec().CBRealTime->Down() != r.RealTime) Press("CBRealTime");
        if (Rec().CBMetronome->Down() != r.Metronome) Press("CBMetronome");
        const std::string at = std::to_string(r.RealTime) + std::to_string(r.Metronome);
        EXPECT_EQ(Rec().CBChord->isEnabled(), r.Chord) << at;
        EXPECT_EQ(Rec().CBPause->isEnabled(), r.Rest) << at;
        EXPECT_EQ(Rec().CBDot->isEnabled(), r.Dot) << at;
        EXPECT_EQ(Rec().CBDoubleDot->isEnabled(), r.Dot) << at;
        EXPECT_TRUE(Rec().CBPause->Down()) << at; // stays down, maybe disabled
    }
}

TEST_F(RecordingPalette, ARestLeftDownIsIgnoredWhileRealTimeIsOn)
{
    TFFileEditor& editor = NewDocument();
    Press("CBPause");
    // The editor holds a copy of the choices, so it has to read again after each press before
    // FRecordChoices is checked.
    editor.ReadRecordChoices();
    EXPECT_FALSE(editor.FRecordChoices.Note);
    Press("CBRealTime"); // Rest is now disabled but still down
    ASSERT_TRUE(Rec().CBPause->Down());
    // Choices() counts Rest only while real time leaves it enabled; the button's down state alone
    // would still give a rest here.
    EXPECT_TRUE(Rec().Choices().Note);
    editor.ReadRecordChoices();
    EXPECT_TRUE(editor.FRecordChoices.Note);
    Press("CBRealTime");
    editor.ReadRecordChoices();
    EXPECT_FALSE(editor.FRecordChoices.Note);
}

TEST_F(RecordingPalette, TheRecordingStepReadsTheButtons)
{
    TFFileEditor& editor = NewDocument();
    // CBDot and CBBlankNote are left out, so their choices must read false. The tuplet 3, tremolo
    // 1 and drum style 0 checked below come from the palette's starting values, as nothing here
    // sets them.
    for (const char* b : {"CBChord", "CBDoubleDot", "CBTreole", "CBTremolo", "CBDrumNote"}) Press(b);
    editor.ReadRecordChoices();
    const TCvRecordInput::TChoices& c = editor.FRecordChoices;
    EXPECT_TRUE(c.Note);
    EXPECT_TRUE(c.Chord);
    EXPECT_FALSE(c.Dot);
    EXPECT_TRUE(c.DoubleDot);
    EXPECT_EQ(c.Tuplet, 3);
    EXPECT_EQ(c.Tremolo, 1);
    EXPECT_TRUE(c.DrumNote);
    EXPECT_FALSE(c.BlankNote);
    EXPECT_EQ(c.DrumStyle, 0);
}

TEST_F(RecordingPalette, Keys)
{
    // Calls the key handler directly, so the form needs neither focus nor to be visible.
    auto key = [&](int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier) { Rec().FormKeyDown(Key, Shift); };
    // Digits count the durations from the whole note: 3 is the quarter, 512 / 4 = 128, and 7 is
    // the sixty-fourth.
    key(Qt::Key_3);
    EXPECT_EQ(DownDurations(), "CBNote4");
    EXPECT_EQ(Main->IntSetting(psRecordQuantize), 128);
    key(Qt::Key_7);
    key(Qt::Key_Minus, Qt::KeypadModifier); // from 1/64 to the whole note
    EXPECT_EQ(DownDurations(), "CBWholeNote");
    EXPECT_EQ(Stored("RecordQuantize"), 512);
    key(Qt::Key_Plus, Qt::KeypadModifier); // from the whole note to 1/64
    EXPECT_EQ(DownDurations(), "CBNote64");
    // Plus steps to the next longer note, minus to the next shorter one, and both wrap at the
    // ends.
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(DownDurations(), "CBNote32");
    key(Qt::Key_Minus); // not the keypad's
    EXPECT_EQ(DownDurations(), "CBNote32");

    // U: none, dot, double dot, none.
    std::string dots;
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_U);
        dots += std::to_string(Rec().CBDot->Down()) + std::to_string(Rec().CBDoubleDot->Down()) + " ";
    }
    EXPECT_EQ(dots, "10 01 00 ");

    key(Qt::Key_E);
    EXPECT_TRUE(Main->BoolSetting(psRecordRealTime));
    EXPECT_FALSE(Rec().CBChord->isEnabled());
    key(Qt::Key_O);
    key(Qt::Key_H);
    key(Qt::Key_L);
    EXPECT_TRUE(Main->BoolSetting(psRecordMetronome));
    EXPECT_FALSE(Main->BoolSetting(psTwoHands));
    EXPECT_TRUE(Main->BoolSetting(psPlayRecord));
    // Real time is still on from Key_E, so Rest and Chord are disabled, yet their keys still put
    // them down.
    key(Qt::Key_P);
    EXPECT_TRUE(Rec().CBPause->Down());
    key(Qt::Key_N);
    EXPECT_TRUE(Rec().CBNote->Down());
    key(Qt::Key_K);
    EXPECT_TRUE(Rec().CBBlankNote->Down());
    for (int k : {Qt::Key_R, Qt::Key_T, Qt::Key_J, Qt::Key_M}) key(k);
    for (TECCharButton* b : {Rec().CBChord, Rec().CBTremolo, Rec().CBTreole, Rec().CBDrumNote})
        EXPECT_TRUE(b->Down()) << b->objectName().toStdString();
    EXPECT_FALSE(Rec().CBBlankNote->Down()); // blank and drum notes exclude each other
    key(Qt::Key_Escape);
    for (TECCharButton* b : {Rec().CBChord, Rec().CBTremolo, Rec().CBTreole, Rec().CBBlankNote, Rec().CBDrumNote})
        EXPECT_FALSE(b->Down()) << b->objectName().toStdString();
    EXPECT_TRUE(Rec().CBRealTime->Down()); // Esc leaves the switches
}

TEST_F(RecordingPalette, StartsFromTheSettings)
{
    // The settings are written between two main windows, because the new one has to find them when
    // it starts.
    Main.reset();
    ProgramSettings()->WriteInteger("Record", "RecordQuantize", 24);
    ProgramSettings()->WriteBool("Record", "RecordRealTime", true);
    ProgramSettings()->WriteInteger("Record", "Treole", 5);
    Main = std::make_unique<TFProgramModule>();
    // 24 is not the value of a duration button (512, 256, 128, 64, 32, 16 or 8), so none goes down
    // and the setting is kept as it is.
    EXPECT_EQ(DownDurations(), "");
    EXPECT_TRUE(Rec().CBRealTime->Down());
    EXPECT_FALSE(Rec().CBPause->isEnabled());
    // The stored 5 is only the number to use; the tuplet stays 0 until CBTreole is down.
    EXPECT_EQ(Rec().Choices().Tuplet, 0);
    Press("CBTreole");
    EXPECT_EQ(Rec().Choices().Tuplet, 5);
    // The up-downs write their positions; the tremolo stops at 4.
    Rec().UDTreole->Click(TUpDown::btNext);
    EXPECT_EQ(Stored("Treole"), 6);
    // One step more than needed: from 1 the clicks give 2, 3 and 4, and the last one stays at 4.
    for (int i = 0; i < 4; ++i) Rec().UDTremolo->Click(TUpDown::btNext);
    EXPECT_EQ(Stored("Tremolo"), 4);
    // No duration down: a click elsewhere writes no quantisation.
    Rec().CBNote4Click();
    EXPECT_EQ(Main->IntSetting(psRecordQuantize), 24);
}

TEST_F(RecordingPalette, TheChosenDrumStyle)
{
    TFChooseDrum* popup = Rec().ShowDrumStyles();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Standard);
    popup->close();
    // Choosing a style also puts the drum button down, with no separate click.
    Rec().DrumStyleChosen(255);
    EXPECT_TRUE(Rec().CBDrumNote->Down());
    EXPECT_EQ(Stored("DrumStyle"), 255);
    // The main window's active drum note while the Recording page is active.
    Main->SetAttached(TFProgramModule::tpRecording, true);
    Rec().DrumStyleChosen(2);
    // Attaching alone is not relied on: the sheet is made the active one before the main window is
    // asked for its drum note.
    Main->SetActiveToolSheet(Main->ToolSheets[TFProgramModule::tpRecording]);
    EXPECT_EQ(Main->GetActiveDrumNote(), 2);
    Rec().CBDrumNote->SetDown(false);
    // With the button up the answer is 255, although style 2 was the last one chosen.
    EXPECT_EQ(Main->GetActiveDrumNote(), 255);
}

TEST_F(RecordingPalette, Picture)
{
    Press("CBDot");
    Press("CBTreole");
    Rec().DrumStyleChosen(255);
    Rec().show();
    const QImage picture = Rec().PClient->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "recording-palette.png").string())));
    ASSERT_GE(picture.width(), 12 * 22);
    // The dot's face: a filled circle at (9..14, 10..15) of its button.
    const QPoint dot = Rec().CBDot->mapTo(Rec().PClient, QPoint(11, 12));
    EXPECT_LT(qGray(picture.pixel(dot)), 80);
    // Counts dark pixels over the whole picture, so a palette drawn without its button faces fails
    // even if the dot is right.
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 80;
    EXPECT_GT(ink, 400);
}

// Real time disables Chord, Rest, Dot and Double dot, the metronome the dots:
// their faces are drawn greyed, not in black as the enabled buttons' are.
TEST_F(RecordingPalette, DisabledButtonsLookDisabled)
{
    Rec().show();
    // Black ink inside a button, its frame left out.
    const auto blackInk = [&](TECCharButton* Button) {
        // Grabbed anew on each call, since an earlier picture would show the buttons as they were
        // before the last press.
        const QImage picture = Rec().PClient->grab().toImage();
        const QRect inside = QRect(Button->mapTo(Rec().PClient, QPoint(0, 0)), Button->size()).adjusted(2, 2, -2, -2);
        int ink = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) ink += qGray(picture.pixel(x, y)) < 40;
        return ink;
    };
    // The metronome disables the dots only; Chord's picture greys with Rest.
    const struct {
        // The list returns to both switches off after real time and again at the end, so it also
        // checks that the black faces come back.
        bool RealTime, Metronome;
    } states[] = {{false, false}, {true, false}, {false, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& s : states) {
        if (Rec().CBRealTime->Down() != s.RealTime) Press("CBRealTime");
        if (Rec().CBMetronome->Down() != s.Metronome) Press("CBMetronome");
        SCOPED_TRACE(std::string(s.RealTime ? "real time" : "step time") + (s.Metronome ? ", metronome" : ""));
        for (TECCharButton* b : {Rec().CBChord, Rec().CBPause, Rec().CBDot, Rec().CBDoubleDot}) {
            const bool dots = b == Rec().CBDot || b == Rec().CBDoubleDot;
            // For example, with the metronome alone Chord and Rest stay enabled and the two dot
            // buttons do not.
            const bool enabled = !s.RealTime && !(dots && s.Metronome);
            ASSERT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString();
            if (enabled)
                EXPECT_GT(blackInk(b), 8) << b->objectName().toStdString();
            else
                EXPECT_EQ(blackInk(b), 0) << b->objectName().toStdString();
        }
    }
    // The last state left both switches off, so the dot is enabled and dark here; the same pixel
    // is read again after real time disables it.
    QImage picture = Rec().PClient->grab().toImage();
    const QPoint dot = Rec().CBDot->mapTo(Rec().PClient, QPoint(11, 12));
    EXPECT_LT(qGray(picture.pixel(dot)), 80);
    Press("CBRealTime");
    picture = Rec().PClient->grab().toImage();
    EXPECT_GT(qGray(picture.pixel(dot)), 80);
    // The upper bound keeps the greyed dot visible: between 80 and 230 it is neither black nor
    // almost white.
    EXPECT_LT(qGray(picture.pixel(dot)), 230);
}

} // namespace

} // namespace RecordingPaletteTestCases
