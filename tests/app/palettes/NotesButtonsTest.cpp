// The Notes palette's buttons: tool names and insert kinds, the exclusion
// rules, input modes and settings, and its keys.
#include "PaletteTestSupport.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Piano.h"
#include "platform/FixedFontMetrics.h"
#include "platform/qt/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QEnterEvent>
#include <QImage>

using namespace PaletteTest;

namespace NotesButtonsTestCases {

namespace {

class NotesButtons : public TPaletteFixture {
protected:
    // The names of the tool buttons that are down, in the palette's order.
    std::string DownButtons()
    {
        std::string s;
        for (TECCharButton* b : Notes().ToolButtons())
            if (b->Down()) s += (s.empty() ? "" : " ") + b->objectName().toStdString();
        for (TECCharButton* b : {Notes().CBPointNotes, Notes().CBEraseNotes, Notes().CBInserted})
            if (b->Down()) s += (s.empty() ? "" : " ") + b->objectName().toStdString();
        return s;
    }
    std::string Tool()
    {
        bool changes = true;
        const std::string name = Notes().ToolName(changes);
        return changes ? name : "(unchanged)";
    }
    void Key(int K, Qt::KeyboardModifiers Shift = Qt::NoModifier) { Notes().FormKeyDown(K, Shift); }
};

TEST_F(NotesButtons, EveryToolButtonNamesItsCursorAndInsertKind)
{
    struct {
        const char* Button;
        const char* Tool;
        int Kind;
    } rows[] = {
        {"CBEraseNotes", "ERASE", 0},
        {"CBInserted", "INSERTED", 0},
        {"CBAccolade", "ACCOLADE1", 6},
        {"CBClef", "CLEFG", 4},
        {"CBTone", "TONE1", 6},
        {"CBSize", "SIZE", 8},
        {"CBTempo", "TEMPO1", 8},
        {"CBBluse", "BLUSE", 2},
        {"CBRepeatBar", "REPEATMEASURE", 5},
        {"CBRepeatNote", "REPEATNOTE", 4},
        {"CBWholeNote", "WHOLENOTE", 1},
        {"CBNote", "NOTE", 1},
        {"CBNote2", "NOTE2", 1},
        {"CBNote4", "NOTE4", 1},
        {"CBNote8", "NOTE8", 1},
        {"CBNote16", "NOTE16", 1},
        {"CBNote32", "NOTE32", 1},
        {"CBNote64", "NOTE64", 1},
        {"CBMeasurePause", "MEASUREPAUSE", 11},
        {"CBPause", "PAUSE", 4},
        {"CBPause2", "PAUSE2", 4},
        {"CBPause4", "PAUSE4", 4},
        {"CBPause8", "PAUSE8", 4},
        {"CBPause16", "PAUSE16", 4},
        {"CBPause32", "PAUSE32", 4},
        {"CBPause64", "PAUSE64", 4},
        {"CBDiesis", "DIESIS", 2},
        {"CBBecarreDiesis", "BECARREDIESIS", 2},
        {"CBDoubleDiesis", "DOUBLEDIESIS", 2},
        {"CBBemol", "BEMOL", 2},
        {"CBBecarreBemol", "BECARREBEMOL", 2},
        {"CBDoubleBemol", "DOUBLEBEMOL", 2},
        {"CBBecarre", "BECARRE", 2},
        {"CBMicrotone", "BEMOL", 2},
        {"CBDot", "DOT", 3},
        {"CBDoubleDot", "DOUBLEDOT", 3},
        {"CBStaccato", "STACATTO", 2},
        {"CBPortamento", "PORTAMENTO", 2},
        {"CBAccentRight", "ACCEPTRIGHT", 2},
        {"CBAccentTop", "ACCEPTTOP", 2},
        {"CBOpenHat", "OPENHAT", 2},
        {"CBHalfOpenHat", "HALFOPENHAT", 2},
        {"CBHandUp", "HANDUP", 2},
        {"CBHandDown", "HANDDOWN", 2},
        {"CBGlissandoUp", "GLISSANDOUP", 2},
        {"CBGlissandoDown", "GLISSANDODOWN", 2},
        {"CBFallUp", "FALLUP", 2},
        {"CBFallDown", "FALLDOWN", 2},
        {"CBLift", "LIFT", 2},
        {"CBTremolo", "TREMOLO", 4},
        {"CBSlide", "SLIDE", 2},
        {"CBLigaUp", "LIGAUP", 2},
        {"CBLigaDown", "LIGADOWN", 2},
        {"CBHeadStyle", "SMALLNOTE", 2},
        {"CBDrumNote", "DRUMNOTE", 2},
        {"CBBracketStyle", "BRACKETSTYLE", 2},
        {"CBTreole", "", 4},
        {"CBVorschlag", "VORSCHLAG1", 1}, // grace notes press the 1/8 note: the note kind wins
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Button);
        Click("CBPointNotes");
        Click(r.Button, 6); // the face, clear of a drop part
        EXPECT_EQ(Tool(), r.Tool);
        EXPECT_EQ(Notes().InsertKind(), r.Kind);
    }
    Click("CBPointNotes");
    EXPECT_EQ(Tool(), "");
    EXPECT_EQ(Notes().InsertKind(), 0);
}

TEST_F(NotesButtons, SettingsRefineTheToolName)
{
    TFNotes& n = Notes();
    struct {
        const char* Button;
        std::function<void()> Set;
        const char* Tool;
    } rows[] = {
        {"CBClef", [&] { n.Clef = 6; }, "CLEFF"},
        {"CBClef", [&] { n.Clef = 10; }, "CLEFD"},
        {"CBClef", [&] { n.Clef = 13; }, "CLEFTAB"},
        {"CBClef", [&] { n.Clef = 15; }, "CLEFP2"},
        {"CBClef", [&] { n.Clef = 16; }, "(unchanged)"},
        {"CBSize", [&] { n.Size = 2 * 256 + 4, n.SizeStyle = 2; }, "SIZE2"},
        {"CBSize", [&] { n.Size = 2 * 256 + 4, n.SizeStyle = 1; }, "SIZE"},
        {"CBSize", [&] { n.Size = 4 * 256 + 4, n.SizeStyle = 1; }, "SIZE1"},
        {"CBSize", [&] { n.Size = 3 * 256 + 4, n.SizeStyle = 2; }, "SIZE"},
        {"CBTone", [&] { n.Tone = 12; }, "TONE2"},
        {"CBAccolade", [&] { n.Accolade = 0; }, "ACCOLADE"},
        {"CBVorschlag", [&] { n.VorschlagBefore = false, n.VorschlagShort = false; }, "VORSCHLAG4"},
        {"CBVorschlag", [&] { n.VorschlagBefore = true, n.VorschlagShort = false; }, "VORSCHLAG3"},
        {"CBHeadStyle", [&] { n.HeadStyle = 3; }, "FLAZHOLETNOTE"},
        {"CBHeadStyle", [&] { n.HeadStyle = 9; }, "(unchanged)"},
        {"CBMicrotone", [&] { n.MicroTone = 134; }, "DIESIS"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Tool);
        Click("CBPointNotes");
        r.Set();
        Click(r.Button, 6);
        EXPECT_EQ(Tool(), r.Tool);
    }
}

TEST_F(NotesButtons, ExclusionRulesBeyondTheGroups)
{
    struct {
        std::vector<const char*> Clicks;
        const char* Down;
    } rows[] = {
        // Rule 2: a new note keeps the modifiers and drops the articulations.
        {{"CBNote4", "CBStaccato", "CBNote2"}, "CBNote2"},
        {{"CBNote4", "CBStaccato"}, "CBNote4 CBStaccato"},
        {{"CBNote4", "CBDiesis", "CBDot", "CBNote8"}, "CBNote8 CBDot CBDiesis"},
        // Clicking the pressed note again arms Point.
        {{"CBNote4", "CBNote4"}, "CBPointNotes"},
        // Rule 4 without a note: the mark replaces the other marks.
        {{"CBStaccato", "CBBemol"}, "CBBemol"},
        {{"CBNote4", "CBStaccato", "CBBemol"}, "CBNote4 CBBemol CBStaccato"},
        // Releasing a mark: with a note the note stays armed, without one Point.
        {{"CBNote4", "CBBemol", "CBBemol"}, "CBNote4"},
        {{"CBBemol", "CBBemol"}, "CBPointNotes"},
        // Grace notes without a note press the 1/8 note.
        {{"CBVorschlag"}, "CBVorschlag CBNote8"},
        // Rule 3: a rest keeps the dots and the bracket only.
        {{"CBNote4", "CBDot", "CBBracketStyle", "CBStaccato", "CBPause8"}, "CBPause8 CBDot CBBracketStyle"},
        // Rule 5: a dot with a rest stays beside it; alone it drops the marks.
        {{"CBPause4", "CBDot"}, "CBPause4 CBDot"},
        {{"CBStaccato", "CBDot"}, "CBDot"},
        // Rule 6: the bracket stays with an accidental.
        {{"CBBemol", "CBBracketStyle"}, "CBBracketStyle CBBemol"},
        // Rule 1: a staff-level tool stands alone.
        {{"CBNote4", "CBDiesis", "CBClef"}, "CBClef"},
        // Point, Erase and Musical insertions release every tool.
        {{"CBNote4", "CBDiesis", "CBEraseNotes"}, "CBEraseNotes"},
    };
    for (const auto& r : rows) {
        Click("CBPointNotes");
        std::string trace;
        for (const char* c : r.Clicks) {
            Click(c, 6);
            trace += std::string(c) + " ";
        }
        EXPECT_EQ(DownButtons(), r.Down) << trace;
    }
}

TEST_F(NotesButtons, InputModesAndTheStoredSettings)
{
    struct {
        const char* Stored;
        int Mode;
    } modes[] = {{nullptr, TFPalette::imMultiple},
                 {"7", TFPalette::imSingle},
                 {"5", TFPalette::imSingle},
                 {"2", TFPalette::imQuick},
                 {"0", TFPalette::imSingle}};
    for (const auto& m : modes) {
        if (m.Stored)
            Ini().WriteString("Notes", "NotesRegime", m.Stored);
        else
            Ini().DeleteKey("Notes", "NotesRegime");
        TFNotes notes;
        EXPECT_EQ(notes.InputMode(), m.Mode) << (m.Stored ? m.Stored : "none");
    }
    Ini().WriteInteger("Notes", "RepeatBar", 1);
    Ini().WriteInteger("Notes", "RepeatNote", 2);
    Ini().WriteInteger("Notes", "BracketStyle", 2);
    Ini().WriteInteger("Notes", "MicroTone", 136);
    Ini().WriteInteger("Notes", "NotesRegime", 1);
    TFNotes notes;
    EXPECT_EQ(notes.CBRepeatBar->toolTip(), "Repeat bar (2)");
    EXPECT_EQ(notes.CBRepeatNote->toolTip(), "Repeat notes (1/8)");
    EXPECT_EQ(notes.CBBracketStyle->Caption(), "{  }");
    EXPECT_EQ(notes.CBMicrotone->Byte(), 237);
    EXPECT_EQ(notes.CBMicrotone->toolTip(), "+1/4");
    // The mode button cycles single, multiple, quick and writes the mode; quick presses Point.
    PaletteTest::Click(*notes.PClient, "CBNote4");
    PaletteTest::Click(*notes.PClient, "CBMultiplyNotes");
    EXPECT_EQ(notes.InputMode(), TFPalette::imQuick);
    EXPECT_EQ(Ini().ReadInteger("Notes", "NotesRegime", -1), 2);
    EXPECT_TRUE(notes.CBPointNotes->Down());
    EXPECT_FALSE(notes.CBNote4->Down());
    PaletteTest::Click(*notes.PClient, "CBQuickNotes");
    EXPECT_EQ(Ini().ReadInteger("Notes", "NotesRegime", -1), 0);
    // An up-down writes its key and repaints its button's hint.
    notes.UDRepeatNote->Click(TUpDown::btPrev);
    EXPECT_EQ(Ini().ReadInteger("Notes", "RepeatNote", -1), notes.UDRepeatNote->Position());
    notes.UDTreole->Click(TUpDown::btNext);
    EXPECT_EQ(Ini().ReadInteger("Notes", "Treole", -1), 4);
    // Lesson start: multiple input and Point, not written.
    notes.ResetTool();
    EXPECT_EQ(notes.InputMode(), TFPalette::imMultiple);
    EXPECT_EQ(Ini().ReadInteger("Notes", "NotesRegime", -1), 0);
}

TEST_F(NotesButtons, TheKeysDriveTheButtons)
{
    struct {
        std::vector<int> Keys;
        const char* Down;
    } rows[] = {
        {{Qt::Key_N}, "CBNote8"},
        {{Qt::Key_N, Qt::Key_N}, "CBNote16"},
        {{Qt::Key_P}, "CBPause8"},
        {{Qt::Key_P, Qt::Key_N}, "CBNote8"},
        {{Qt::Key_N, Qt::Key_P}, "CBPause8"},
        {{Qt::Key_3}, "CBPointNotes"},
        {{Qt::Key_P, Qt::Key_P, Qt::Key_2}, "CBPause2"},
        {{Qt::Key_N, Qt::Key_5}, "CBNote16"},
        {{Qt::Key_B}, "CBBemol"},
        {{Qt::Key_B, Qt::Key_B}, "CBDoubleBemol"},
        {{Qt::Key_B, Qt::Key_B, Qt::Key_B}, "CBPointNotes"},
        {{Qt::Key_N, Qt::Key_D, Qt::Key_D}, "CBNote8 CBDoubleDiesis"},
        {{Qt::Key_R, Qt::Key_R, Qt::Key_R}, "CBBecarreDiesis"},
        {{Qt::Key_N, Qt::Key_U}, "CBNote8 CBDot"},
        {{Qt::Key_U}, "CBDot"},
        {{Qt::Key_U, Qt::Key_U, Qt::Key_U}, "CBPointNotes"},
        {{Qt::Key_N, Qt::Key_L, Qt::Key_L}, "CBNote8 CBLigaDown"},
        {{Qt::Key_N, Qt::Key_H}, "CBNote8 CBOpenHat"},
        {{Qt::Key_N, Qt::Key_G, Qt::Key_G}, "CBNote8 CBGlissandoDown"},
        {{Qt::Key_N, Qt::Key_F}, "CBNote8 CBFallUp"},
        {{Qt::Key_N, Qt::Key_S}, "CBNote8 CBStaccato"},
        {{Qt::Key_N, Qt::Key_O}, "CBNote8 CBPortamento"},
        {{Qt::Key_A}, "CBAccentTop"},
        {{Qt::Key_A, Qt::Key_A}, "CBAccentRight"},
        {{Qt::Key_A, Qt::Key_A, Qt::Key_A}, "CBPointNotes"},
        {{Qt::Key_N, Qt::Key_M}, "CBNote8 CBDrumNote"},
        {{Qt::Key_N, Qt::Key_V}, "CBVorschlag CBNote8"},
        {{Qt::Key_N, Qt::Key_J}, "CBNote8 CBTreole"},
        {{Qt::Key_N, Qt::Key_T}, "CBNote8 CBTremolo"},
        {{Qt::Key_C}, "CBClef"},
        {{Qt::Key_C, Qt::Key_C}, "CBPointNotes"},
        {{Qt::Key_X}, "CBTone"},
        {{Qt::Key_I}, "CBTempo"},
        {{Qt::Key_Y}, "CBBluse"},
        {{Qt::Key_Z}, "CBSize"},
        {{Qt::Key_E}, "CBEraseNotes"},
        {{Qt::Key_N, Qt::Key_Q}, "CBPointNotes"},
        {{Qt::Key_N, Qt::Key_Escape}, "CBPointNotes"},
        {{Qt::Key_K}, "CBPointNotes"},
    };
    for (const auto& r : rows) {
        Click("CBPointNotes");
        std::string trace;
        for (int k : r.Keys) {
            Key(k);
            trace += QKeySequence(k).toString().toStdString() + " ";
        }
        EXPECT_EQ(DownButtons(), r.Down) << trace;
    }
    // Numpad + and - step the note value, wrapping; with a rest the rest's.
    Click("CBPointNotes");
    Key(Qt::Key_1);
    Click("CBNote64");
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(DownButtons(), "CBNote");
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(DownButtons(), "CBNote64");
    Key(Qt::Key_P);
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(DownButtons(), "CBPause32");
    Key(Qt::Key_Plus); // not the numpad's: nothing
    EXPECT_EQ(DownButtons(), "CBPause32");
    // J steps the tuplet number 2..10 and back, T the strokes 1..4, without writing the keys.
    Click("CBNote4");
    Key(Qt::Key_J);
    const int start = Notes().GetTreole();
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        Key(Qt::Key_J);
        seen.push_back(Notes().GetTreole());
    }
    EXPECT_EQ(seen.back(), start);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 2);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 10);
    EXPECT_FALSE(Ini().ValueExists("Notes", "Treole"));
    // Shift+A puts the top accent down without a handler: the quarter stays armed.
    Key(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(DownButtons(), "CBNote4 CBTreole CBAccentTop");
    // W cycles the input mode.
    Key(Qt::Key_W);
    EXPECT_EQ(Notes().InputMode(), TFPalette::imQuick);
}

// The faces the palette paints: the repeat buttons show one slash more than
// their up-down's position; a face is drawn raised (a grey pass, then the
// black one) while the mouse is over its button, pressed or not, and flat
// otherwise.
TEST_F(NotesButtons, PaintedFacesFollowTheirCountsAndTheMouse)
{
    TFixedFontMetrics metrics;
    const TRect R{0, 0, 24, 26};
    auto slashes = [&](TECCharButton* Button) {
        TRecordingCanvas canvas(&metrics);
        Notes().PaintFace(Button, canvas, R, false);
        return canvas.Find("Polygon").size();
    };
    for (int position = 0; position <= 2; ++position) {
        Notes().UDRepeatNote->SetPosition(position);
        EXPECT_EQ(slashes(Notes().CBRepeatNote), static_cast<size_t>(position + 1)) << position;
    }
    for (int position = 0; position <= 1; ++position) {
        Notes().UDRepeatBar->SetPosition(position);
        EXPECT_EQ(slashes(Notes().CBRepeatBar), static_cast<size_t>(position + 1)) << position;
    }
    // The tempo face writes its number in a narrow Arial: height 14, width 4.
    {
        TRecordingCanvas canvas(&metrics);
        Notes().PaintFace(Notes().CBTempo, canvas, R, false);
        const auto texts = canvas.Find("TextOut");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back()->Font.Name, "Arial");
        EXPECT_EQ(texts.back()->Font.Height, 14);
        EXPECT_EQ(texts.back()->Font.Width, 4);
    }
    // The three slashes stand apart in the ink: three dark runs across the face's middle row.
    Notes().UDRepeatNote->SetPosition(2);
    QImage face(24, 26, QImage::Format_RGB32);
    face.fill(Qt::white);
    {
        TQtCanvas canvas(&face);
        Notes().PaintFace(Notes().CBRepeatNote, canvas, R, false);
    }
    int runs = 0;
    for (int x = 0, dark = 0; x < face.width(); ++x) {
        const int now = qGray(face.pixel(x, 13)) < 128;
        runs += now && !dark;
        dark = now;
    }
    EXPECT_EQ(runs, 3);

    // Grey passes drawn by the button's own paint handler.
    auto greyPasses = [&](TECCharButton* Button) {
        TRecordingCanvas canvas(&metrics);
        Button->OnDrawCharButton(Button, canvas, R);
        size_t n = 0;
        for (const TCanvasCall* call : canvas.Find("SetPen")) n += call->Pen.Color == RGB(128, 128, 128);
        return n;
    };
    TECCharButton* dot = Notes().CBDot;
    EXPECT_EQ(greyPasses(dot), 0u);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(dot, &enter);
    ASSERT_TRUE(dot->MouseInside());
    EXPECT_GT(greyPasses(dot), 0u);
    dot->SetDown(true);
    ASSERT_TRUE(dot->Down());
    EXPECT_GT(greyPasses(dot), 0u) << "a pressed button under the mouse is raised too";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dot, &leave);
    EXPECT_EQ(greyPasses(dot), 0u);
}

} // namespace

// The Piano palette's note button shows the value chosen in its duration
// column: the symbol font's whole note up to its 1/64 note.
TEST_F(NotesButtons, ThePianosNoteButtonShowsTheChosenValue)
{
    TFPiano& piano = *Main->Piano();
    piano.ResetTool();
    EXPECT_EQ(piano.CBNote->Byte(), 45); // the eighth a fresh palette chooses
    for (int position = 0; position < 7; ++position) {
        piano.MKKeyboard->SetDurationPosition(position);
        EXPECT_EQ(piano.CBNote->Byte(), 42 + position) << position;
    }
}

} // namespace NotesButtonsTestCases
