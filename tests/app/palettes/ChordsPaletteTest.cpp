// The Chords palette: every part button's code at the cursor, the choosers,
// the keys, the addition modes, the chord notes read back from the cursor,
// the view click, removal and the levels.
#include "ButtonProbe.h"
#include "PaletteTestSupport.h"

#include "controls/ECPageControl.h"
#include "palettes/ChordChoosers.h"
#include "palettes/Chords.h"
#include "palettes/Design.h"
#include "platform/ScreenCursors.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Chord.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"
#include "services/ProgramSettings.h"

#include <QImage>

using namespace PaletteTest;

namespace ChordsPaletteTestCases {
namespace BP = ButtonProbe;

namespace {

using TBytes = std::vector<uint8_t>;

class ChordsPalette : public TPaletteFixture {
protected:
    TFChords& Chords() { return *static_cast<TFChords*>(Main->Palettes[TFProgramModule::tpChords]); }
    void Page(TFProgramModule::TPalette Palette) { Main->PCTools->SetActivePage(Main->ToolSheets[Palette]); }
    void Press(const char* Name, int X = -1) { PaletteTest::Click(*Chords().PClient, Name, X); }
    TECCharButton* Button(const char* Name) { return BP::Find(Chords().PClient, Name); }
    void Key(int K, Qt::KeyboardModifiers Shift = Qt::NoModifier) { Chords().FormKeyDown(K, Shift); }
    // The code of the chord symbol at the cursor; empty without one.
    TBytes CursorSymbol(TFFileEditor& Editor)
    {
        const uint8_t* code = nullptr;
        Editor.CvWindow().CursorChordSymbol(code);
        return code ? TBytes(code, code + 2 + code[0] + code[1]) : TBytes{};
    }
    TBytes Code() const
    {
        const TBytes code = const_cast<ChordsPalette*>(this)->Chords().BuildChordCode();
        return TBytes(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(TFChords::CodeSize(code.data())));
    }
    // The semitone pitches at the cursor, lowest first.
    std::vector<int> CursorPitches(TFFileEditor& Editor)
    {
        TCvWindow::TCvCursorNote notes[TCvWindow::CursorNoteRoom];
        Editor.CvWindow().GetCursorNotes(notes);
        std::vector<int> keys;
        for (const auto& n : notes)
            if (n.Key) keys.push_back(n.Key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::string Ini(const char* Key) { return ProgramSettings()->ReadString("Chords", Key, "-"); }
};

// A fresh installation: chord-symbol mode, quick input, root C, number "5",
// duration 64; each part button changes the symbol at the cursor at once.
TEST_F(ChordsPalette, EveryPartButtonPutsItsCodeAtTheCursor)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    ASSERT_EQ(Chords().AdditionMode(), TFChords::amSymbol);
    ASSERT_EQ(Chords().InputMode(), TFPalette::imQuick);
    EXPECT_EQ(Chords().ChordDuration, 64);
    EXPECT_EQ(BP::Caption(Button("CBChordNote")), "C");
    EXPECT_EQ(BP::Caption(Button("CBChordBase")), "5");
    struct {
        const char* Button;
        TBytes Code;
    } rows[] = {
        {"CBChordNote", {2, 0, 0x00, 0x10}},
        {"CBChordBase", {2, 0, 0x00, 0x10}},
        {"CBChordDiesis", {2, 0, 0x10, 0x10}},
        {"CBChordBemol", {2, 0, 0x20, 0x10}},
        {"CBChordMinor", {3, 0, 0x00, 0x20, 0x10}},
        {"CBChordMajor", {3, 0, 0x00, 0x30, 0x10}},
        {"CBChordSus", {3, 0, 0x00, 0x10, 0x40}},
        {"CBChordOmit", {3, 0, 0x00, 0x10, 0x50}},
        {"CBChordAdd", {3, 0, 0x00, 0x10, 0x80}},
        {"CBChordBracket", {3, 0, 0x00, 0x10, 0x70}},
        {"CBChordPlace", {3, 0, 0x00, 0x10, 0x60}},
        {"CBChordAdd5", {3, 0, 0x00, 0x10, 0x90}},
        {"CBChordAdd7", {3, 0, 0x00, 0x10, 0xB0}},
        {"CBChordAdd9", {3, 0, 0x00, 0x10, 0xC0}},
        {"CBChordAdd11", {3, 0, 0x00, 0x10, 0xD0}},
        {"CBChordAdd13", {3, 0, 0x00, 0x10, 0xE0}},
        {"CBChordNote1", {2, 1, 0x00, 0x10, 0x00}},
        {"CBChordDiesis1", {2, 0, 0x00, 0x10}}, // no bass byte without the bass toggle
        {"CBChordBemol1", {2, 0, 0x00, 0x10}},
        {"CBNoChord", {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        Key(Qt::Key_Escape);
        Press(r.Button);
        EXPECT_EQ(CursorSymbol(editor), r.Code);
    }
    // Bass with its sharp; minor then major: one group.
    Key(Qt::Key_Escape);
    Press("CBChordNote1");
    Press("CBChordDiesis1");
    EXPECT_EQ(CursorSymbol(editor), (TBytes{2, 1, 0x00, 0x10, 0x10}));
    Press("CBChordMinor");
    Press("CBChordSus");
    Press("CBChordMajor");
    EXPECT_FALSE(BP::Down(Button("CBChordMinor")));
    EXPECT_FALSE(BP::Down(Button("CBChordSus")));
    EXPECT_EQ(CursorSymbol(editor), (TBytes{3, 1, 0x00, 0x30, 0x10, 0x10}));
    // Remove chord takes the symbol at the cursor away, as one undo step.
    Press("CBRemoveChord");
    EXPECT_TRUE(CursorSymbol(editor).empty());
    editor.CvScore.Undo(1);
    EXPECT_EQ(CursorSymbol(editor), (TBytes{3, 1, 0x00, 0x30, 0x10, 0x10}));
    // The duration's main part halves it; the other buttons change no code.
    Press("CBChordDuration");
    EXPECT_EQ(Chords().ChordDuration, 32);
    EXPECT_EQ(Ini("ChordDuration"), "32");
}

TEST_F(ChordsPalette, TheCodeOfTheMinorSeventhWithARaisedNinth)
{
    TFChords& c = Chords();
    c.DecodeChord(nullptr);
    c.SetChordNote(0);
    c.SetChordBase(2);
    BP::SetDown(c.CBChordMinor, true);
    BP::SetDown(c.CBChordAdd9, true);
    c.ChordAddition[2] = 1;
    c.ChordAddStyle = 2;
    EXPECT_EQ(Code(), (TBytes{4, 0, 0x00, 0x20, 0x12, 0xC5}));
    c.ShowAdditions();
    EXPECT_EQ(BP::Caption(c.CBChordAdd9), "#9");
    // The captions of the added tones by alteration and style.
    struct {
        int Degree, Alteration, Style;
        const char* Caption;
    } rows[] = {{5, 0, 3, "5"},  {7, 1, 0, "7+"}, {9, 1, 1, "+9"}, {11, 1, 2, "#11"},  {13, 1, 3, "aug13"},
                {5, 2, 0, "5-"}, {7, 2, 1, "-7"}, {9, 2, 2, "b9"}, {13, 2, 3, "dim13"}};
    for (const auto& r : rows) EXPECT_STREQ(TFChords::AdditionCaption(r.Degree, r.Alteration, r.Style), r.Caption);
}

TEST_F(ChordsPalette, KeysToggleCycleAndWrap)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    c.SetChordNote(6);
    Key(Qt::Key_N);
    EXPECT_EQ(c.ChordNote, 0);
    EXPECT_EQ(Ini("ChordNote"), "0");
    c.SetChordBase(5);
    Key(Qt::Key_M);
    EXPECT_EQ(c.ChordBase, 0);
    EXPECT_EQ(BP::Caption(c.CBChordBase), "5");
    Key(Qt::Key_M);
    EXPECT_EQ(CursorSymbol(editor), (TBytes{2, 0, 0x00, 0x11}));
    struct {
        int Key;
        const char* Button;
    } toggles[] = {{Qt::Key_D, "CBChordDiesis"}, {Qt::Key_B, "CBChordBemol"}, {Qt::Key_I, "CBChordMinor"},
                   {Qt::Key_J, "CBChordMajor"},  {Qt::Key_S, "CBChordSus"},   {Qt::Key_O, "CBChordOmit"},
                   {Qt::Key_A, "CBChordAdd"}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.Button);
        Key(t.Key);
        EXPECT_TRUE(BP::Down(Button(t.Button)));
        Key(t.Key);
        EXPECT_FALSE(BP::Down(Button(t.Button)));
    }
    Key(Qt::Key_I);
    EXPECT_EQ(CursorSymbol(editor), (TBytes{3, 0, 0x00, 0x20, 0x11}));
    // Esc releases every part and N.C. and applies nothing.
    Press("CBChordPlace");
    Press("CBNoChord");
    Key(Qt::Key_I);
    Key(Qt::Key_Escape);
    for (TECCharButton* b : c.PartToggles()) EXPECT_FALSE(BP::Down(b)) << BP::Widget(b)->objectName().toStdString();
    EXPECT_FALSE(BP::Down(c.CBNoChord));
    EXPECT_EQ(CursorSymbol(editor), (TBytes{3, 0, 0x00, 0x20, 0x11}));
    // The duration on the numeric pad wraps both ways.
    c.SetDuration(512);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(c.ChordDuration, 8);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(c.ChordDuration, 16);
    c.SetDuration(8);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(c.ChordDuration, 512);
    EXPECT_EQ(BP::Byte(c.CBChordDuration), 42);
    Key(Qt::Key_Minus); // not on the pad
    EXPECT_EQ(c.ChordDuration, 512);
    // U toggles the above flag; R moves through the modes.
    Key(Qt::Key_U);
    EXPECT_TRUE(c.ChordAbove);
    EXPECT_EQ(Ini("ChordAbove"), "1");
    Key(Qt::Key_R);
    EXPECT_EQ(c.AdditionMode(), TFChords::amNotes);
    EXPECT_EQ(Ini("ChordAddition"), "1");
    // W steps the input mode as the shown mode button does: quick, single, multiple, quick.
    for (int mode : {TFPalette::imSingle, TFPalette::imMultiple, TFPalette::imQuick}) {
        Key(Qt::Key_W);
        EXPECT_EQ(c.InputMode(), mode);
        EXPECT_EQ(Ini("ChordsRegime"), std::to_string(mode));
    }
    // The duration glyphs.
    const std::pair<int, int> glyphs[] = {{8, 48}, {16, 47}, {32, 46}, {64, 45}, {128, 44}, {256, 43}, {100, 42}};
    for (const auto& [ticks, glyph] : glyphs) {
        c.SetDuration(ticks);
        EXPECT_EQ(BP::Byte(c.CBChordDuration), glyph) << ticks;
    }
}

// The controls of each addition mode, at creation from the stored mode and
// after the clicks; add, bracket and place serve the chord symbol only.
TEST_F(ChordsPalette, AdditionModesFollowTheModeTable)
{
    auto expectMode = [](TFChords& c, int Mode) {
        SCOPED_TRACE(Mode);
        EXPECT_EQ(c.AdditionMode(), Mode);
        EXPECT_EQ(!BP::Widget(c.CBDefChordAddition)->isHidden(), Mode == 0);
        EXPECT_EQ(!BP::Widget(c.CBChordAddition)->isHidden(), Mode == 1);
        EXPECT_EQ(!BP::Widget(c.CBFrameAddition)->isHidden(), Mode == 2);
        EXPECT_EQ(!BP::Widget(c.CBChords)->isHidden(), Mode != 2);
        EXPECT_EQ(!BP::Widget(c.CBUserFrame)->isHidden(), Mode == 2);
        EXPECT_EQ(!BP::Widget(c.CBChordDuration)->isHidden(), Mode == 1);
        EXPECT_EQ(!BP::Widget(c.CBGuitarKind)->isHidden(), Mode == 2);
        EXPECT_EQ(!BP::Widget(c.CBNoChord)->isHidden(), Mode == 0);
        EXPECT_TRUE(BP::Widget(c.CBChordAbove)->isHidden());
        for (TECCharButton* b : {c.CBChordAdd, c.CBChordBracket, c.CBChordPlace})
            EXPECT_EQ(BP::Widget(b)->isEnabled(), Mode == 0) << BP::Widget(b)->objectName().toStdString();
        EXPECT_EQ(c.GetLevel(), Mode == 2 ? c.FrameLevel : c.ChordLevel);
    };
    for (int stored : {0, 1, 2}) {
        ProgramSettings()->WriteInteger("Chords", "ChordAddition", stored);
        TFChords palette;
        expectMode(palette, stored);
        EXPECT_EQ(palette.InputMode(), TFPalette::imQuick);
    }
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    c.DecodeChord(nullptr);
    Press("CBDefChordAddition");
    expectMode(c, 1);
    Press("CBChordAddition");
    expectMode(c, 2);
    EXPECT_EQ(Ini("ChordAddition"), "2");
    Press("CBFrameAddition");
    expectMode(c, 0);
    EXPECT_EQ(Ini("ChordAddition"), "0");
}

// A chord entered as notes reads back as the same code: code, pitches,
// notes in the score, the notes at the cursor, the code again.
TEST_F(ChordsPalette, ChordNotesReadBackAsTheirCode)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    Press("CBDefChordAddition");
    ASSERT_EQ(c.AdditionMode(), TFChords::amNotes);
    struct {
        const char* Name;
        TBytes Code;
        std::vector<int> Pitches;
    } rows[] = {
        {"C", {2, 0, 0x00, 0x10}, {60, 64, 67}},
        {"Cm", {3, 0, 0x00, 0x20, 0x10}, {60, 63, 67}},
        {"Csus", {3, 0, 0x00, 0x10, 0x40}, {60, 65, 67}},
        {"C major", {3, 0, 0x00, 0x30, 0x10}, {60, 64, 68}},
        {"C6", {2, 0, 0x00, 0x11}, {60, 64, 67, 69}},
        {"C7", {2, 0, 0x00, 0x12}, {60, 64, 67, 70}},
        {"C9", {2, 0, 0x00, 0x13}, {60, 64, 67, 70, 74}},
        {"C11", {2, 0, 0x00, 0x14}, {60, 64, 67, 70, 74, 77}},
        {"C13", {2, 0, 0x00, 0x15}, {60, 64, 67, 70, 74, 81}},
        {"Cm7", {3, 0, 0x00, 0x20, 0x12}, {60, 63, 67, 70}},
        {"C raised 7", {3, 0, 0x00, 0x10, 0xB1}, {60, 64, 67, 71}},
        {"C7 raised 9 style 2", {3, 0, 0x00, 0x12, 0xC5}, {60, 64, 67, 70, 75}},
        {"C7 lowered 9 style 1", {3, 0, 0x00, 0x12, 0xC4}, {60, 64, 67, 70, 73}},
        {"C7 raised 11", {3, 0, 0x00, 0x12, 0xD1}, {60, 64, 67, 70, 78}},
        {"C7 lowered 13", {3, 0, 0x00, 0x12, 0xE2}, {60, 64, 67, 70, 80}},
        {"C7 9 raised 11", {4, 0, 0x00, 0x12, 0xC0, 0xD1}, {60, 64, 67, 70, 74, 78}},
        {"C6 9", {3, 0, 0x00, 0x11, 0xC0}, {60, 64, 67, 69, 74}},
        {"C11 13", {3, 0, 0x00, 0x14, 0xE0}, {60, 64, 67, 70, 74, 77, 81}},
        {"C lowered 5", {3, 0, 0x00, 0x10, 0x92}, {60, 64, 66}},
        {"Cm lowered 5", {4, 0, 0x00, 0x20, 0x10, 0x92}, {60, 63, 66}},
        {"Cm raised 5", {4, 0, 0x00, 0x20, 0x10, 0x91}, {60, 63, 68}},
        {"F#m7", {3, 0, 0x13, 0x20, 0x12}, {66, 69, 73, 76}},
        {"Bb9", {2, 0, 0x26, 0x13}, {70, 74, 77, 80, 84}},
        {"Eb7 raised 9", {3, 0, 0x22, 0x12, 0xC1}, {63, 67, 70, 73, 78}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        c.DecodeChord(r.Code.data());
        ASSERT_EQ(Code(), r.Code);
        c.CBChordNoteClick();
        EXPECT_EQ(CursorPitches(editor), r.Pitches);
        // Away from the chord and back: the palette follows the cursor.
        c.SetChordNote(1);
        c.SetChordBase(5);
        c.DecodeChord(nullptr);
        c.ShowSelectedChord();
        EXPECT_EQ(Code(), r.Code);
    }
    // No note at the cursor: every part goes up.
    c.CBRemoveChordClick();
    EXPECT_TRUE(CursorPitches(editor).empty());
    BP::SetDown(c.CBChordMinor, true);
    c.ShowSelectedChord();
    for (TECCharButton* b : c.PartToggles()) EXPECT_FALSE(BP::Down(b)) << BP::Widget(b)->objectName().toStdString();
}

// In the sixteenth voice of a staff the chord goes into that voice and reads
// back from it; a second document takes its own chord.
TEST_F(ChordsPalette, TheSixteenthVoiceAndASecondDocumentTakeTheirChords)
{
    TFFileEditor& editor = NewDocument();
    for (int i = 0; i < 15; ++i) ASSERT_NE(editor.CvScore.InsertVoice(), nullptr);
    ASSERT_EQ(editor.CvWindow().FCursorVoice, 15);
    editor.CvWindow().SetCursorMeasure(1, 0, false);
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    Press("CBDefChordAddition");
    const TBytes code = {3, 0, 0x00, 0x20, 0x12};
    c.DecodeChord(code.data());
    c.CBChordNoteClick();
    EXPECT_EQ(CursorPitches(editor), (std::vector<int>{60, 63, 67, 70}));
    ASSERT_NE(editor.CvWindow().CursorVoice(), nullptr);
    EXPECT_EQ(editor.CvWindow().CursorVoice()->Index, 15);
    c.DecodeChord(nullptr);
    c.ShowSelectedChord();
    EXPECT_EQ(Code(), code);
    // A second document takes the next chord; the first keeps its own.
    TFFileEditor& second = NewDocument();
    const TBytes seventh = {2, 0, 0x00, 0x12};
    c.DecodeChord(seventh.data());
    c.CBChordNoteClick();
    EXPECT_EQ(CursorPitches(second), (std::vector<int>{60, 64, 67, 70}));
    EXPECT_EQ(CursorPitches(editor), (std::vector<int>{60, 63, 67, 70}));
}

TEST_F(ChordsPalette, ChordNotesTakeTheirOctaveFromTheCursorStep)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    Press("CBDefChordAddition");
    c.DecodeChord(nullptr);
    const std::pair<int, int> rows[] = {{60, 60}, {59, 60}, {53, 48}, {67, 72}};
    for (const auto& [step, root] : rows) {
        editor.CvWindow().FCursorStep = step;
        c.CBChordNoteClick();
        ASSERT_FALSE(CursorPitches(editor).empty());
        EXPECT_EQ(CursorPitches(editor).front(), root) << step;
    }
    // Remove chord in chord-notes mode takes the chord notes of the duration.
    c.CBRemoveChordClick();
    EXPECT_TRUE(CursorPitches(editor).empty());
}

// Chord symbols and frames read back by their codes.
TEST_F(ChordsPalette, SymbolsReadBackFromTheCursor)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    const TBytes code{10, 1, 0x24, 0x13, 0x42, 0x70, 0x60, 0x80, 0x97, 0xE8, 0xF3, 0xA1, 0x15};
    editor.CvScore.SetChordSymbol(code.data(), code.size(), nullptr, 300);
    c.ShowSelectedChord();
    EXPECT_EQ(c.ChordNote, 4);
    EXPECT_TRUE(BP::Down(c.CBChordBemol));
    EXPECT_EQ(BP::Caption(c.CBChordBase), "9");
    EXPECT_TRUE(BP::Down(c.CBChordSus));
    EXPECT_EQ(BP::Caption(c.CBChordSus), "sus4");
    for (TECCharButton* b : {c.CBChordBracket, c.CBChordPlace, c.CBChordAdd, c.CBChordAdd5, c.CBChordAdd13,
                             c.CBChordNote1, c.CBChordDiesis1})
        EXPECT_TRUE(BP::Down(b)) << BP::Widget(b)->objectName().toStdString();
    EXPECT_EQ(c.ChordAddition[0], 1);
    EXPECT_EQ(c.ChordAddition[4], 2);
    EXPECT_EQ(c.ChordAddStyle, 3);
    EXPECT_EQ(BP::Caption(c.CBChordAdd5), "aug5");
    EXPECT_EQ(BP::Caption(c.CBChordAdd13), "dim13");
    EXPECT_EQ(BP::Caption(c.CBChordNote1), "A");
    // The bytes 0xF3 and 0xA1 are skipped: the code comes back without them.
    EXPECT_EQ(Code(), (TBytes{8, 1, 0x24, 0x13, 0x42, 0x70, 0x60, 0x80, 0x97, 0xE8, 0x15}));
    // "No chord" and nothing at all.
    const TBytes none{0, 0};
    editor.CvScore.SetChordSymbol(none.data(), none.size(), nullptr, 300);
    c.ShowSelectedChord();
    EXPECT_TRUE(BP::Down(c.CBNoChord));
    EXPECT_FALSE(BP::Down(c.CBChordSus));
    editor.CvScore.RemoveChord(0);
    c.ShowSelectedChord();
    EXPECT_FALSE(BP::Down(c.CBNoChord));
    // Outside quick input the palette keeps its state.
    editor.CvScore.SetChordSymbol(code.data(), code.size(), nullptr, 300);
    Press("CBQuick");
    ASSERT_EQ(c.InputMode(), TFPalette::imSingle);
    c.ShowSelectedChord();
    EXPECT_FALSE(BP::Down(c.CBChordSus));
    // A move of the cursor reads the palette again.
    Press("CBSingle");
    Press("CBMultiply");
    ASSERT_EQ(c.InputMode(), TFPalette::imQuick);
    editor.CvWindow().CursorRight(false);
    editor.CvWindow().CursorLeft(false);
    EXPECT_TRUE(BP::Down(c.CBChordSus));
}

// A click in the view: nothing in quick input; the symbol at the click's
// staff offset otherwise, and single input releases the parts.
TEST_F(ChordsPalette, AViewClickEntersTheChord)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    BP::SetDown(c.CBChordMinor, true);
    BP::SetDown(c.CBChordBracket, true);
    editor.CvWindow().FPointerStaffY = -77;
    editor.CvWindowScoreClick();
    EXPECT_TRUE(CursorSymbol(editor).empty());
    Press("CBQuick");
    ASSERT_EQ(c.InputMode(), TFPalette::imSingle);
    EXPECT_EQ(Ini("ChordsRegime"), "0");
    editor.CvWindowScoreClick();
    EXPECT_EQ(CursorSymbol(editor), (TBytes{4, 0, 0x00, 0x20, 0x10, 0x70}));
    EXPECT_FALSE(BP::Down(c.CBChordMinor));
    EXPECT_TRUE(BP::Down(c.CBChordBracket));
    // The tool cursor of the mode goes to the active view only.
    TCvWindow second;
    second.SetScore(&editor.CvScore);
    c.SelectTool();
    EXPECT_EQ(ScreenCursors::Slot(crToolCursor), "DEFCHORD");
    EXPECT_EQ(editor.CvWindow().ToolCursor(), 5);
    EXPECT_EQ(second.ToolCursor(), 0);
    // N.C. goes in at once in every input mode.
    Press("CBNoChord");
    EXPECT_EQ(CursorSymbol(editor), (TBytes{0, 0}));
}

// A chord symbol from the palette stands above the staff, clear of a high note
// under it: at once in quick input, and where a click on or below the staff
// put the cursor in single input (a click above the staff keeps its height).
TEST_F(ChordsPalette, SymbolsStandAboveTheStaff)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    TCvScore& score = editor.CvScore;
    TCvWindow& view = editor.CvWindow();
    view.SetCursorMeasure(0, 0, false);
    score.InsertNote(6, 0, 512, nullptr, 0, 0, false); // C two ledger lines above the treble staff
    auto symbol = [&]() -> TCvItem* {
        for (TCvItem* item : view.CursorMeasure()->Items())
            if (item->Kind() == ikChordSymbol) return item;
        return nullptr;
    };
    auto note = [&]() -> TCvItem* {
        for (TCvItem* item : view.CursorMeasure()->Items())
            if (item->Kind() == ikNote) return item;
        return nullptr;
    };
    auto standsAbove = [&](const char* What) {
        TCvItem* chord = symbol();
        ASSERT_NE(chord, nullptr) << What;
        ASSERT_NE(chord->Placement(), nullptr) << What;
        ASSERT_NE(note()->Placement(), nullptr) << What;
        const TRect& box = chord->Placement()->Box;
        // Its box (the text's descent included) ends at the top line at the lowest.
        EXPECT_LE(box.Bottom, chord->Placement()->Row->TopLine + 8) << What;
        EXPECT_LT(box.Bottom, note()->Placement()->Box.Top) << What;
    };
    view.SetCursorMeasure(0, 0, false);
    Press("CBChordMinor");
    standsAbove("quick input");
    EXPECT_LT(symbol()->GetI16(ChordBlock::Level), 0);
    score.Undo(1);
    ASSERT_EQ(symbol(), nullptr);

    Press("CBQuick");
    ASSERT_EQ(c.InputMode(), TFPalette::imSingle);
    for (int clicked : {300, 60}) { // below the staff, on it
        view.SetCursorMeasure(0, 0, false);
        view.FPointerStaffY = clicked;
        editor.CvWindowScoreClick();
        standsAbove(clicked == 300 ? "a click below the staff" : "a click on the staff");
        EXPECT_EQ(symbol()->GetI16(ChordBlock::Level), TFChords::DefaultChordLevel);
        score.Undo(1);
    }
    view.SetCursorMeasure(0, 0, false);
    view.FPointerStaffY = -400;
    editor.CvWindowScoreClick();
    ASSERT_NE(symbol(), nullptr);
    EXPECT_EQ(symbol()->GetI16(ChordBlock::Level), -400);
}

// A level dragged in a view goes to the palette of the active page.
TEST_F(ChordsPalette, ADraggedLevelGoesToTheActivePagesPalette)
{
    TFFileEditor& editor = NewDocument();
    TFChords& c = Chords();
    auto* design = static_cast<TFDesign*>(Main->Palettes[TFProgramModule::tpDesign]);
    const int chordLevel = c.ChordLevel;
    Page(TFProgramModule::tpDesign);
    editor.CvWindow().SetObjectLevel(-120);
    editor.CvWindow().OnChangeLevel(&editor.CvWindow());
    EXPECT_EQ(design->Level(), -120);
    EXPECT_EQ(c.ChordLevel, chordLevel);
    Page(TFProgramModule::tpChords);
    EXPECT_EQ(editor.CvWindow().FObjectLevel, chordLevel);
    editor.CvWindow().SetObjectLevel(200);
    editor.CvWindow().OnChangeLevel(&editor.CvWindow());
    EXPECT_EQ(c.ChordLevel, 200);
    EXPECT_EQ(Ini("ChordLevel"), "200");
    Press("CBDefChordAddition");
    Press("CBChordAddition");
    EXPECT_EQ(editor.CvWindow().FObjectLevel, c.FrameLevel);
    Main->SetToolLevel(-500);
    EXPECT_EQ(c.FrameLevel, -500);
    EXPECT_EQ(c.ChordLevel, 200);
    Page(TFProgramModule::tpDesign);
    EXPECT_EQ(editor.CvWindow().FObjectLevel, -120);
}

TEST_F(ChordsPalette, ChoosersStoreApplyAndWrite)
{
    TFFileEditor& editor = NewDocument();
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    auto choose = [&](const char* Name, int Index) {
        Press(Name, BP::Widget(Button(Name))->width() - 4);
        TFChordPartChooser* chooser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<TFChordPartChooser*>(w); p && p->isVisible()) chooser = p;
        ASSERT_NE(chooser, nullptr) << Name;
        BP::Click(chooser->Button(Index));
    };
    struct {
        const char* Button;
        int Index;
        const char* Caption;
        const char* Key;
        const char* Value;
    } rows[] = {
        {"CBChordNote", 2, "E", "ChordNote", "2"},     {"CBChordBase", 4, "11", "ChordBase", "4"},
        {"CBChordMinor", 2, "min", "ChordMinor", "2"}, {"CBChordMajor", 1, "M", "ChordMajor", "1"},
        {"CBChordSus", 1, "sus4", "ChordSus", "2"},    {"CBChordOmit", 3, "no5", "ChordOmit", "3"},
        {"CBChordNote1", 5, "A", "ChordNote1", "5"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        choose(r.Button, r.Index);
        EXPECT_EQ(BP::Caption(Button(r.Button)), r.Caption);
        EXPECT_EQ(Ini(r.Key), r.Value);
        EXPECT_FALSE(BP::Down(Button(r.Button))); // choosing does not press the toggle
    }
    EXPECT_EQ(CursorSymbol(editor), (TBytes{2, 0, 0x02, 0x14}));
    // An added tone: its alteration, all five keys; the style page: its key and the captions.
    BP::SetDown(c.CBChordAdd9, true);
    Press("CBChordAdd9", BP::Widget(c.CBChordAdd9)->width() - 4);
    TFChooseChordAdd* add = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<TFChooseChordAdd*>(w); p && p->isVisible()) add = p;
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->Degree(), 9);
    add->PCStyles->SetActivePage(add->PCStyles->GetPage(3));
    EXPECT_EQ(Ini("ChordAddStyle"), "3");
    EXPECT_EQ(BP::Caption(c.CBChordAdd9), "9");
    BP::Click(add->CBBemol);
    EXPECT_EQ(BP::Caption(c.CBChordAdd9), "dim9");
    for (const char* key : {"ChordAdd5", "ChordAdd7", "ChordAdd11", "ChordAdd13"}) EXPECT_EQ(Ini(key), "0") << key;
    EXPECT_EQ(Ini("ChordAdd9"), "2");
    EXPECT_EQ(CursorSymbol(editor), (TBytes{3, 0, 0x02, 0x14, 0xC8}));
}

TEST_F(ChordsPalette, ThePaletteAsItLooks)
{
    Page(TFProgramModule::tpChords);
    TFChords& c = Chords();
    c.SetChordNote(3);
    c.SetChordBase(2);
    BP::SetDown(c.CBChordDiesis, true);
    BP::SetDown(c.CBChordMinor, true);
    BP::SetDown(c.CBChordAdd9, true);
    c.ChordAddition[2] = 1;
    c.ShowAdditions();
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    const QImage picture = c.PClient->grab().toImage();
    ASSERT_GE(picture.width(), 480);
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 480; ++x) ink += qGray(picture.pixel(x, y)) < 80;
    EXPECT_GT(ink, 400);
    EXPECT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "chords-palette.png").string())));
}

} // namespace

} // namespace ChordsPaletteTestCases
