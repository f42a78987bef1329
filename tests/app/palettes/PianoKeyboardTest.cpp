// The Piano and Keyboard palettes entering notes, rests and clefs into the
// active document's score, and a failed entry leaving no flag raised. (The
// view's header and the control headers do not go together: buttons are
// reached through the palettes.)
#include "PaletteTestSupport.h"

#include "controls/ECPageControl.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Keyboard.h"
#include "palettes/PaletteEntry.h"
#include "palettes/Piano.h"
#include "platform/Exception.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace PaletteTest;

namespace PianoKeyboardTestCases {

namespace {

class PaletteEntryTest : public TPaletteFixture {
protected:
    PaletteEntryTest()
    {
        // Entered notes are not sounded here.
        Main->SetIntSetting(psPlayPiano, 0);
        Main->SetIntSetting(psPlayMouse, 0);
        Editor = &NewDocument();
        View().SetCursorMeasure(1, 0, false);
        Reported.clear();
        PaletteEntry::ReportError = [this](const std::string& Message) { Reported.push_back(Message); };
    }
    ~PaletteEntryTest() override { PaletteEntry::ReportError = nullptr; }

    TCvWindow& View() { return Editor->CvWindow(); }
    TCvScore& Score() { return Editor->CvScore; }
    TFPiano& Piano() { return *Main->Piano(); }
    TFKeyboard& Keys() { return *Main->Keyboard(); }

    std::vector<TCvItem*> ItemsHere()
    {
        TCvMeasure* m = View().CursorMeasure();
        return m ? m->Items() : std::vector<TCvItem*>{};
    }
    // "note octave.step length [kind:value ...]" or "rest length" or "kind value".
    static std::string Describe(const TCvItem* Item)
    {
        const int kind = Item->Kind();
        if (kind == ikNote) {
            const int pitch = Item->GetU8(NoteBlock::Pitch);
            std::string s = "note " + std::to_string(pitch / 16) + "." + std::to_string(pitch % 16) + " " +
                std::to_string(Item->GetU16(NoteBlock::Length));
            if (const int head = Item->GetU8(NoteBlock::HeadStyle)) s += " head " + std::to_string(head);
            std::vector<std::string> attached;
            for (const TCvItem* a : static_cast<const TCvNote*>(Item)->Items())
                attached.push_back(std::to_string(a->Kind()) + ":" + std::to_string(a->GetU8(MarkBlock::Value)) +
                                   (a->Kind() == ikDots ? "/" + std::to_string(a->GetU16(MarkBlock::Length)) : ""));
            std::sort(attached.begin(), attached.end());
            for (const std::string& a : attached) s += " " + a;
            return s;
        }
        if (kind == ikPause) return "rest " + std::to_string(Item->GetU16(PauseBlock::Length));
        return std::to_string(kind) + " " + std::to_string(Item->GetU8(MarkBlock::Value)) + "/" +
            std::to_string(Item->GetU16(MarkBlock::Length));
    }
    static int Position(const TCvItem* Item)
    {
        return Item->Kind() == ikPause ? Item->GetU16(PauseBlock::Position) : Item->GetU16(MarkBlock::Position);
    }
    // The items new since Before that stand at the measure's start, where the entries go.
    std::string NewItems(const std::vector<TCvItem*>& Before)
    {
        const std::set<TCvItem*> old(Before.begin(), Before.end());
        std::vector<std::string> made;
        for (TCvItem* item : ItemsHere())
            if (!old.count(item) && Position(item) == 0) made.push_back(Describe(item));
        std::sort(made.begin(), made.end());
        std::string s;
        for (const std::string& m : made) s += (s.empty() ? "" : ", ") + m;
        return s;
    }
    void PianoKeys(const std::vector<int>& Codes)
    {
        for (int code : Codes) Piano().FormKeyDown(code, Qt::NoModifier);
    }

    TFFileEditor* Editor = nullptr;
    std::vector<std::string> Reported;
};

TEST_F(PaletteEntryTest, PianoKeysEnterNotesAndRestsAtTheCursor)
{
    struct TKey {
        int Octave, Note, Tone;
    };
    struct {
        const char* Name;
        std::vector<int> Setup; // palette keys pressed first
        int DurationPosition;
        std::vector<TKey> Played;
        const char* Expected;
        int CursorTime;
    } rows[] = {
        {"an eighth note", {}, 3, {{4, 0, 4}}, "note 4.3 64", 64},
        {"F sharp", {}, 3, {{4, 1, 4}}, "note 4.3 64 50:2", 64},
        {"E flat", {}, 2, {{5, -1, 3}}, "note 5.2 128 50:0", 128},
        {"dotted", {Qt::Key_U}, 3, {{4, 0, 1}}, "note 4.0 64 45:0/0", 96},
        {"double dotted", {Qt::Key_U, Qt::Key_U}, 3, {{4, 0, 1}}, "note 4.0 64 45:0/1", 112},
        {"the rest button", {Qt::Key_P}, 2, {{4, 0, 1}}, "rest 128", 128},
        {"Space: a rest", {}, 4, {{0, 0, -1}}, "rest 32", 32},
        {"a chord stays",
         {Qt::Key_R},
         3,
         {{4, 0, 1}, {4, 0, 3}, {4, 0, 5}},
         "note 4.0 64, note 4.2 64, note 4.4 64",
         0},
        {"tremolo", {Qt::Key_T}, 2, {{4, 0, 1}}, "143 0/1, note 4.0 128 22:64", 128}, // with its playback effect
    };
    for (const auto& r : rows) {
        Piano().ResetTool();
        Piano().MKKeyboard->SetDurationPosition(r.DurationPosition);
        PianoKeys(r.Setup);
        View().SetCursorMeasure(1, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        for (const TKey& k : r.Played) Piano().MKKeyboardKeyClick(k.Octave, k.Note, k.Tone);
        EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + r.CursorTime) << r.Name;
        View().SetCursorMeasure(1, 0, false);
        EXPECT_EQ(NewItems(before), r.Expected) << r.Name;
        EXPECT_EQ(Score().FForceOverwrite, 0) << r.Name;
        Score().Undo(static_cast<int>(r.Played.size()));
    }
    EXPECT_TRUE(Reported.empty());
}

TEST_F(PaletteEntryTest, PianoSpellsAgainstTheAccidentalInForce)
{
    View().SetCursorMeasure(0, 0, false);
    ASSERT_NE(Score().InsertKeySignature(1, nullptr, 0), nullptr); // one sharp: F sharp
    ASSERT_EQ(View().AccidentalAtCursor(3), 1);
    Piano().MKKeyboard->SetDurationPosition(3);
    struct {
        int Octave, Note, Tone;
        const char* Expected;
    } rows[] = {
        {4, 0, 4, "note 4.3 64 50:4"},  // F: a natural against the key
        {4, 1, 4, "note 4.3 64"},       // F sharp: as the key has it
        {4, 0, 1, "note 4.0 64"},       // C: nothing alters it
        {4, 1, 1, "note 4.0 64 50:2"},  // C sharp
        {4, -1, 7, "note 4.6 64 50:0"}, // B flat
    };
    for (const auto& r : rows) {
        View().SetCursorMeasure(0, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        Piano().MKKeyboardKeyClick(r.Octave, r.Note, r.Tone);
        View().SetCursorMeasure(0, 0, false);
        EXPECT_EQ(NewItems(before), r.Expected) << r.Octave << r.Note << r.Tone;
        Score().Undo(1);
    }
}

TEST_F(PaletteEntryTest, PianoDrumNotesFollowTheScoresDrumMap)
{
    Score().ClearDrumMap();
    Score().SetDrumMapEntry(42, "Hat", true, 23 + 4 * 7 + 4, 2); // G4 with instrument 2
    Piano().DrumStyleChosen(255);
    ASSERT_TRUE(Piano().Down(Piano().CBDrumNote));
    Piano().MKKeyboard->SetDurationPosition(2);
    struct {
        int Octave, Note, Tone;
        const char* Expected;
    } rows[] = {
        {3, 1, 4, "note 4.4 128 head 7"}, // key 42 (F sharp 3) maps to its staff place and drum
        {3, 0, 1, "note 3.0 128"},        // key 36: no entry, the typed pitch with head 0
    };
    for (const auto& r : rows) {
        View().SetCursorMeasure(1, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        Piano().MKKeyboardKeyClick(r.Octave, r.Note, r.Tone);
        View().SetCursorMeasure(1, 0, false);
        EXPECT_EQ(NewItems(before), r.Expected) << r.Tone;
        Score().Undo(1);
    }
}

TEST_F(PaletteEntryTest, PianoButtonKeysAndSettings)
{
    TFPiano& p = Piano();
    auto state = [&] {
        std::string s;
        for (TECCharButton* b : {p.CBNote, p.CBPause, p.CBDot, p.CBDoubleDot, p.CBTreole, p.CBTremolo, p.CBBlankNote,
                                 p.CBDrumNote, p.CBChord})
            s += p.Down(b) ? '1' : '0';
        return s;
    };
    struct {
        int Key;
        const char* State; // Note Rest Dot Double Tuplet Tremolo Blank Drum Chord
    } rows[] = {
        {Qt::Key_U, "101000000"}, {Qt::Key_U, "100100000"}, {Qt::Key_U, "100000000"}, {Qt::Key_P, "010000000"},
        {Qt::Key_N, "100000000"}, {Qt::Key_K, "100000100"}, {Qt::Key_M, "100000010"}, {Qt::Key_M, "100000000"},
        {Qt::Key_J, "100010000"}, {Qt::Key_T, "100011000"}, {Qt::Key_R, "100011001"}, {Qt::Key_Escape, "100000000"},
    };
    for (const auto& r : rows) {
        p.FormKeyDown(r.Key, Qt::NoModifier);
        EXPECT_EQ(state(), r.State) << r.Key;
    }
    // The keyboard's offsets and duration go to the settings; a reset writes only the duration.
    p.MKKeyboard->SetDurationPosition(5);
    p.MKKeyboard->SetOffsetOctave(3);
    EXPECT_EQ(Ini().ReadInteger("Piano", "DurationPosition", -1), 5);
    EXPECT_EQ(Ini().ReadInteger("Piano", "OffsetOctave", -1), 3);
    p.ResetTool();
    EXPECT_EQ(Ini().ReadInteger("Piano", "DurationPosition", -1), 3);
    EXPECT_EQ(Ini().ReadInteger("Piano", "OffsetOctave", -1), 3);
    EXPECT_EQ(p.MKKeyboard->OffsetOctave(), 2);
    // The pointer over the keys shows what a key enters.
    p.MKKeyboardTrackMouse(true);
    EXPECT_EQ(p.KeyboardCursor(), "KNOTE8");
    p.FormKeyDown(Qt::Key_P, Qt::NoModifier);
    p.MKKeyboardTrackMouse(true);
    EXPECT_EQ(p.KeyboardCursor(), "KPAUSE8");
    p.MKKeyboardTrackMouse(false);
    EXPECT_EQ(p.KeyboardCursor(), "");
}

TEST_F(PaletteEntryTest, KeyboardRowsEnterThreeOctaves)
{
    TFKeyboard& k = Keys();
    ASSERT_EQ(k.Octave, 5);
    auto caption = [&](const char* Name) {
        QWidget* b = Main->findChild<QWidget*>(Name);
        return b ? b->property("Caption").toString().toStdString() : std::string("?");
    };
    EXPECT_EQ(caption("CBNoteC1") + caption("CBNoteC2") + caption("CBNoteB3"), "C4C5B6");
    struct {
        std::vector<int> Keys, Teardown;
        int Entries;
        const char* Expected;
        int CursorTime;
    } rows[] = {
        {{Qt::Key_Z}, {}, 1, "note 4.0 64", 64},
        {{Qt::Key_A}, {}, 1, "note 5.0 64", 64},
        {{Qt::Key_Q}, {}, 1, "note 6.0 64", 64},
        {{Qt::Key_U}, {}, 1, "note 6.6 64", 64},
        {{Qt::Key_3, Qt::Key_M}, {}, 1, "note 4.6 128", 128},
        {{Qt::Key_K, Qt::Key_P, Qt::Key_Apostrophe, Qt::Key_S},
         {Qt::Key_K, Qt::Key_K, Qt::Key_P, Qt::Key_Apostrophe},
         1,
         "141 0/0, note 5.1 128 45:0/0 50:0",
         192},
        {{Qt::Key_Semicolon, Qt::Key_Semicolon, Qt::Key_L, Qt::Key_D},
         {Qt::Key_Semicolon, Qt::Key_L},
         1,
         "note 5.2 128 50:3 50:4",
         128},
        {{Qt::Key_Slash, Qt::Key_Z, Qt::Key_C, Qt::Key_B},
         {Qt::Key_Slash},
         3,
         "note 4.0 128, note 4.2 128, note 4.4 128",
         0},
        // A rest still advances with Chord down (here it takes the chord's place).
        {{Qt::Key_Slash, Qt::Key_Z, Qt::Key_Space}, {Qt::Key_Slash}, 2, "rest 128", 128},
    };
    for (const auto& r : rows) {
        View().SetCursorMeasure(1, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        for (int key : r.Keys) k.FormKeyDown(key, Qt::NoModifier);
        EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + r.CursorTime) << r.Expected;
        View().SetCursorMeasure(1, 0, false);
        EXPECT_EQ(NewItems(before), r.Expected);
        Score().Undo(r.Entries);
        for (int key : r.Teardown) k.FormKeyDown(key, Qt::NoModifier);
    }
    EXPECT_TRUE(Reported.empty());
}

TEST_F(PaletteEntryTest, KeyboardOptionsOctavesAndClefs)
{
    TFKeyboard& k = Keys();
    auto accidentals = [&] {
        std::string s;
        for (TECCharButton* b : {k.CBBemol, k.CBDoubleBemol, k.CBDiesis, k.CBDoubleDiesis}) s += k.Down(b) ? '1' : '0';
        return s;
    };
    struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        int Duration, Octave;
        const char* Accidentals;
    } rows[] = {
        {Qt::Key_1, Qt::NoModifier, 512, 5, "0000"},
        {Qt::Key_Plus, Qt::KeypadModifier, 8, 5, "0000"},    // the whole note wraps to the 1/64
        {Qt::Key_Minus, Qt::KeypadModifier, 512, 5, "0000"}, // and back
        {Qt::Key_Minus, Qt::KeypadModifier, 256, 5, "0000"},
        {Qt::Key_K, Qt::NoModifier, 256, 5, "1000"},
        {Qt::Key_K, Qt::NoModifier, 256, 5, "0100"},
        {Qt::Key_K, Qt::NoModifier, 256, 5, "0000"},
        {Qt::Key_Semicolon, Qt::NoModifier, 256, 5, "0010"},
        {Qt::Key_K, Qt::NoModifier, 256, 5, "1000"}, // one accidental group
        {Qt::Key_Period, Qt::NoModifier, 256, 6, "1000"},
        {Qt::Key_Comma, Qt::NoModifier, 256, 5, "1000"},
    };
    for (const auto& r : rows) {
        k.FormKeyDown(r.Key, r.Mods);
        EXPECT_EQ(k.Duration(), r.Duration) << r.Key;
        EXPECT_EQ(k.Octave, r.Octave) << r.Key;
        EXPECT_EQ(accidentals(), r.Accidentals) << r.Key;
    }
    EXPECT_EQ(Ini().ReadInteger("Keyboard", "Duration", 0), 256);
    for (int i = 0; i < 6; ++i) k.FormKeyDown(Qt::Key_Period, Qt::NoModifier);
    EXPECT_EQ(k.Octave, 9);
    for (int i = 0; i < 10; ++i) k.FormKeyDown(Qt::Key_Comma, Qt::NoModifier);
    EXPECT_EQ(k.Octave, 1);
    EXPECT_EQ(Ini().ReadInteger("Keyboard", "Octave", 0), 1);
    QWidget* c1 = Main->findChild<QWidget*>("CBNoteC1");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->property("Caption").toString(), "C0");
    // Clefs: repeated at one place they cycle 1, 2, 3.
    View().SetCursorMeasure(1, 0, false);
    std::vector<int> clefs;
    for (int i = 0; i < 4; ++i) {
        k.FormKeyDown(Qt::Key_QuoteLeft, Qt::NoModifier);
        View().SetCursorMeasure(1, 0, false);
        const TCvItem* clef = Score().FindMarkAtCursor(ikClef);
        clefs.push_back(clef ? clef->GetU8(MarkBlock::Value) : -1);
    }
    EXPECT_EQ(clefs, std::vector<int>({1, 2, 3, 1}));
    EXPECT_EQ(Ini().ReadInteger("Keyboard", "Clef", -1), 0);
}

TEST_F(PaletteEntryTest, KeyboardStyleOnePanelsEnterMarksAndRepeatTheAttributeButtons)
{
    TFKeyboard& k = Keys();
    Main->ApplyAttached(TFProgramModule::tpKeyboard, false); // its page the active one
    k.Style = 1;
    k.ArrangeControls();
    // Rows 2 and 3 give way to the two panels; row 1, the octave buttons and the rest stay.
    auto shown = [&](const char* Name) {
        QWidget* w = k.PClient->findChild<QWidget*>(Name);
        return w && !w->isHidden();
    };
    for (const char* name : {"PSymbols", "PRepeat", "CBNoteC1", "CBNoteB1", "CBPause", "CBOttavaUp", "CBChord"})
        EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"CBNoteC2", "CBNoteB3", "CBBemol", "CBStaccato", "CBTreole", "CBLiga", "CBTremolo"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(k.PSymbols->y(), 0); // docked: right of the duration buttons
    EXPECT_GT(k.PSymbols->x(), k.PClient->findChild<QWidget*>("CBNote64")->x());
    EXPECT_GT(k.PRepeat->x(), k.PClient->findChild<QWidget*>("CBNoteB1")->x());

    // The dynamics and ornaments: each button's mark at the cursor, at the view's level; the cursor stays.
    View().FObjectLevel = -96;
    const std::string len = std::to_string(Main->IntSetting(psDefaultDuration));
    const struct {
        const char* Button;
        std::string Expected;
    } marks[] = {{"CBPianissimo", "110 1/0"},      {"CBPiano", "110 0/0"},
                 {"CBMezzoPiano", "110 3/0"},      {"CBMezzoForte", "110 5/0"},
                 {"CBForte", "110 6/0"},           {"CBFortissimo", "110 7/0"},
                 {"CBCrechendo", "110 50/" + len}, {"CBDiminuendo", "110 51/" + len},
                 {"CBTrill", "113 1/0"},           {"CBMordent", "115 0/0"},
                 {"CBGruppetto", "114 0/0"},       {"CBFermata", "116 0/0"},
                 {"CBAccentTop", "117 0/0"},       {"CBAccentRight", "117 3/0"}};
    for (const auto& m : marks) {
        View().SetCursorMeasure(1, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        PaletteTest::Click(*k.PSymbols, m.Button);
        EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512) << m.Button;
        EXPECT_EQ(NewItems(before), m.Expected) << m.Button;
        for (TCvItem* item : ItemsHere())
            if (std::find(before.begin(), before.end(), item) == before.end())
                EXPECT_EQ(static_cast<int16_t>(item->GetU16(MarkBlock::OffsetY)), -96) << m.Button;
        Score().Undo(1);
    }

    // The repeating buttons are the attribute buttons: their clicks press the buttons the entry
    // reads (group rules included), and the keys show on them.
    const struct {
        std::vector<const char*> Clicks;
        std::vector<int> Keys;
        const char* Expected;
    } repeats[] = {
        {{"CBBemolRepeat"}, {Qt::Key_A}, "note 5.0 64 50:0"},
        {{"CBBemolRepeat", "CBDiesisRepeat"}, {Qt::Key_S}, "note 5.1 64 50:2"},
        {{"CBBecarreRepeat", "CBDotRepeat"}, {Qt::Key_D}, "note 5.2 64 45:0/0 50:4"},
        {{"CBStaccatoRepeat"}, {Qt::Key_F}, "141 0/0, note 5.3 64"},
        {{"CBPortamentoRepeat"}, {Qt::Key_G}, "142 0/0, note 5.4 64"},
        {{}, {Qt::Key_K, Qt::Key_K, Qt::Key_H}, "note 5.5 64 50:1"},
    };
    for (const auto& r : repeats) {
        View().SetCursorMeasure(1, 0, false);
        const std::vector<TCvItem*> before = ItemsHere();
        for (const char* name : r.Clicks) PaletteTest::Click(*k.PRepeat, name);
        for (int key : r.Keys) k.FormKeyDown(key, Qt::NoModifier);
        View().SetCursorMeasure(1, 0, false);
        EXPECT_EQ(NewItems(before), r.Expected);
        // Each repeating button shows its button's state.
        for (const auto& [repeat, original] : k.Repeats) EXPECT_EQ(k.Down(repeat), k.Down(original));
        Score().Undo(1);
        for (TECCharButton* b : {k.CBBemol, k.CBDoubleBemol, k.CBDiesis, k.CBDoubleDiesis, k.CBBecarre, k.CBDot,
                                 k.CBStaccato, k.CBPortamento})
            if (k.Down(b))
                k.FormKeyDown(b == k.CBBemol || b == k.CBDoubleBemol         ? Qt::Key_K
                                  : b == k.CBDiesis || b == k.CBDoubleDiesis ? Qt::Key_Semicolon
                                  : b == k.CBBecarre                         ? Qt::Key_L
                                  : b == k.CBDot                             ? Qt::Key_Apostrophe
                                  : b == k.CBStaccato                        ? Qt::Key_P
                                                                             : Qt::Key_BracketLeft,
                              Qt::NoModifier);
    }
    // The tuplet and bracket repeats: the same button state, number and caption.
    PaletteTest::Click(*k.PRepeat, "CBTreoleRepeat");
    EXPECT_TRUE(k.Down(k.CBTreole));
    PaletteTest::Click(*k.PRepeat, "CBBracketStyleRepeat", 5);
    EXPECT_EQ(k.BracketCode(), 1);
    k.BracketStyleChosen(2);
    EXPECT_EQ(k.PClient->findChild<QWidget*>("CBBracketStyleRepeat")->property("Caption").toString(), "{  }");
    EXPECT_TRUE(k.Down(k.Repeats.back().first));
    EXPECT_TRUE(std::all_of(k.Repeats.begin(), k.Repeats.end(),
                            [&](const auto& R) { return k.Down(R.first) == k.Down(R.second); }));
    EXPECT_TRUE(Reported.empty());

    // Floating: the panels stacked under the duration buttons.
    Main->SetKeyboardAttached(false);
    EXPECT_EQ(k.PSymbols->pos(), QPoint(0, 23));
    EXPECT_EQ(k.PRepeat->pos(), QPoint(0, 69));
    const QImage floating = k.PClient->grab().toImage();
    EXPECT_TRUE(floating.save(
        QString::fromStdString((DialogTest::OutputFolder() / "keyboard-palette-style1-floating.png").string())));
    Main->SetKeyboardAttached(true);
    const QImage docked = k.PClient->grab().toImage();
    EXPECT_TRUE(
        docked.save(QString::fromStdString((DialogTest::OutputFolder() / "keyboard-palette-style1.png").string())));
    k.Style = 0;
    k.ArrangeControls();
    EXPECT_TRUE(k.PSymbols->isHidden());
    EXPECT_TRUE(k.PRepeat->isHidden());
}

// Counts the key presses that reach a widget after the application's own filters.
class TKeyCounter : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        Count += Event->type() == QEvent::KeyPress;
        return false;
    }
};

TEST_F(PaletteEntryTest, KeysTypedIntoTheViewReachOnlyThePaletteThatTakesThem)
{
    Main->resize(1000, 700);
    Main->show();
    Main->activateWindow();
    QApplication::processEvents();
    QWidget* view = Editor->CvWindowHost;
    view->setFocus();
    TKeyCounter reached;
    view->installEventFilter(&reached);
    auto type = [&](int Key, const char* Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
    };
    // A key goes on to the view only when the active palette did not act on it.
    const struct {
        TFProgramModule::TPalette Palette;
        int Key;
        const char* Text;
        bool Taken;
    } keys[] = {{TFProgramModule::tpNotes, Qt::Key_8, "8", false},
                {TFProgramModule::tpNotes, Qt::Key_S, "s", false},
                {TFProgramModule::tpKeyboard, Qt::Key_3, "3", true},
                {TFProgramModule::tpKeyboard, Qt::Key_Comma, ",", true},
                {TFProgramModule::tpKeyboard, Qt::Key_Period, ".", true},
                {TFProgramModule::tpKeyboard, Qt::Key_8, "8", false},
                {TFProgramModule::tpKeyboard, Qt::Key_F2, "", false}};
    for (const auto& k : keys) {
        Main->ApplyAttached(k.Palette, false); // docked: its page the active one
        ASSERT_EQ(Main->GetActiveToolSheet(), Main->ToolSheets[k.Palette]);
        reached.Count = 0;
        type(k.Key, k.Text);
        EXPECT_EQ(reached.Count, k.Taken ? 0 : 1) << k.Text;
        EXPECT_EQ(Main->FormKeyDown(k.Key, Qt::NoModifier), k.Taken) << k.Text;
        if (k.Palette == TFProgramModule::tpNotes && k.Key == Qt::Key_S) Main->FormKeyDown(k.Key, Qt::NoModifier);
    }

    // Letters typed into the focused view: one note each, one after the other, none reaching the view.
    View().SetCursorMeasure(1, 0, false);
    reached.Count = 0;
    const std::vector<TCvItem*> before = ItemsHere();
    type(Qt::Key_A, "a");
    type(Qt::Key_D, "d");
    type(Qt::Key_G, "g");
    EXPECT_EQ(reached.Count, 0);
    std::vector<std::string> made;
    for (TCvItem* item : ItemsHere())
        if (std::find(before.begin(), before.end(), item) == before.end() && item->Kind() == ikNote)
            made.push_back(std::to_string(Position(item)) + " " + Describe(item));
    std::sort(made.begin(), made.end(),
              [](const std::string& A, const std::string& B) { return std::stoi(A) < std::stoi(B); });
    EXPECT_EQ(made, (std::vector<std::string>{"0 note 5.0 128", "128 note 5.2 128", "256 note 5.4 128"}));
    view->removeEventFilter(&reached);
}

// The help's chord steps as written, typed with the Piano palette showing and
// holding the keyboard: "R starts a chord: the notes you type stay at the
// same place. Press R again when the chord is complete: the cursor steps past
// the chord, and the next letter starts a new note after it."
TEST_F(PaletteEntryTest, TheHelpsChordStepsEnterAChordAndStepPastIt)
{
    Main->resize(1000, 700);
    Main->show();
    Main->activateWindow();
    QApplication::processEvents();
    QWidget* keys = Piano().MKKeyboard;
    auto type = [&](int Key, const char* Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(keys, &press);
        QApplication::sendEvent(keys, &release);
    };
    Main->ApplyAttached(TFProgramModule::tpPiano, false);
    Piano().ResetTool();
    Piano().MKKeyboard->SetDurationPosition(2); // quarters
    keys->setFocus();
    View().SetCursorMeasure(1, 0, false);
    const std::vector<TCvItem*> before = ItemsHere();
    auto made = [&] {
        std::vector<std::string> notes;
        for (TCvItem* item : ItemsHere())
            if (std::find(before.begin(), before.end(), item) == before.end() && item->Kind() == ikNote)
                notes.push_back(std::to_string(Position(item)) + " " + Describe(item));
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    type(Qt::Key_R, "r");
    type(Qt::Key_C, "c");
    type(Qt::Key_E, "e");
    type(Qt::Key_G, "g");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512); // the chord stays at its place
    type(Qt::Key_R, "r");
    EXPECT_FALSE(Piano().Down(Piano().CBChord));
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + 128);
    type(Qt::Key_D, "d");
    const std::vector<std::string> notes = made();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].substr(0, 2), "0 ");
    EXPECT_EQ(notes[1].substr(0, 2), "0 ");
    EXPECT_EQ(notes[2].substr(0, 2), "0 ");
    EXPECT_EQ(notes[3].substr(0, 4), "128 ");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + 256);
    // R and R again without a note between: the cursor stays.
    type(Qt::Key_R, "r");
    type(Qt::Key_R, "r");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512 + 256);
}

// The first four measures of the help's "Eight measures, step by step",
// typed as the page says them: the values clicked by their labels in the
// value column, the letters, Space, U, R and the Down arrow key typed on the
// piano. The page's sentences are checked too, so that the help and what the
// program does stay one.
TEST_F(PaletteEntryTest, TheHelpsFirstScoreMeasuresAreTypedAsWritten)
{
    std::ifstream page(std::string(CV_RESOURCES_DIR) + "/help/ENU/FirstScore.htm", std::ios::binary);
    const std::string help{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
    for (const char* step : {
             "In the value column at the right end of the piano click 1/4 (the quarter note). Type C D E F: the first "
             "measure is full",
             "Type G, press Space for a quarter rest, type A and Shift+B (B flat).",
             "press U, type C, press U twice more to take the dot off, click 1/8 (the eighth note) in the value "
             "column and type D.",
             "A chord: click 1/4 in the value column, press R, type C, E and G, and press R again: the cursor steps "
             "past the chord. Type C: the third measure is full.",
             "Press the Down arrow key (1/2, the half note) and type E and G for the fourth measure.",
         })
        EXPECT_NE(help.find(step), std::string::npos) << step;

    Main->resize(1000, 700);
    Main->show();
    Main->activateWindow();
    QApplication::processEvents();
    Main->ApplyAttached(TFProgramModule::tpPiano, false);
    Piano().ResetTool();
    TECMusicKeyboard& keys = *Piano().MKKeyboard;
    keys.setFocus();
    auto type = [&](int Key, const char* Text, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Text);
        QApplication::sendEvent(&keys, &press);
        QApplication::sendEvent(&keys, &release);
    };
    // A click on the row of the value column whose label is 1/(2^Position).
    auto clickValue = [&](int Position) {
        const int rows = keys.DurationRows(), rh = keys.RowHeight(), i = Position - keys.OffsetDuration();
        ASSERT_TRUE(i >= 0 && i < rows) << Position;
        const int bottom = (keys.Style() & msScrollDuration) ? (rows - i) * rh : keys.height() - i * rh;
        const QPointF p(keys.KeyboardEnd() - keys.SettingWidth() / 2, bottom - rh / 2);
        QMouseEvent down(QEvent::MouseButtonPress, p, keys.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, p, keys.mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(&keys, &down);
        QApplication::sendEvent(&keys, &up);
        EXPECT_EQ(keys.DurationPosition(), Position);
    };
    View().SetCursorMeasure(0, 0, false);
    clickValue(2);
    for (const auto& [key, text] : {std::pair{Qt::Key_C, "c"}, {Qt::Key_D, "d"}, {Qt::Key_E, "e"}, {Qt::Key_F, "f"}})
        type(key, text);
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 512); // the first measure is full
    type(Qt::Key_G, "g");
    type(Qt::Key_Space, " ");
    type(Qt::Key_A, "a");
    type(Qt::Key_B, "B", Qt::ShiftModifier);
    type(Qt::Key_U, "u");
    type(Qt::Key_C, "c");
    type(Qt::Key_U, "u");
    type(Qt::Key_U, "u");
    clickValue(3);
    type(Qt::Key_D, "d");
    clickValue(2);
    type(Qt::Key_R, "r");
    type(Qt::Key_C, "c");
    type(Qt::Key_E, "e");
    type(Qt::Key_G, "g");
    type(Qt::Key_R, "r");
    type(Qt::Key_C, "c");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 3 * 512); // the third measure is full
    type(Qt::Key_Down, "");
    type(Qt::Key_E, "e");
    type(Qt::Key_G, "g");

    // Each measure's notes and rests: "position description", in time order.
    auto measure = [&](int Index) {
        std::vector<std::pair<int, std::string>> items;
        for (const TCvItem* item : Score().GetPiece(0)->GetPart(0)->GetMeasure(Index)->Items())
            if (item->Kind() == ikNote || item->Kind() == ikPause) items.emplace_back(Position(item), Describe(item));
        std::stable_sort(items.begin(), items.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
        std::string s;
        for (const auto& [at, what] : items) s += (s.empty() ? "" : ", ") + std::to_string(at) + " " + what;
        return s;
    };
    EXPECT_EQ(measure(0), "0 note 5.0 128, 128 note 5.1 128, 256 note 5.2 128, 384 note 5.3 128");
    EXPECT_EQ(measure(1), "0 note 5.4 128, 128 rest 128, 256 note 5.5 128, 384 note 5.6 128 50:0");
    EXPECT_EQ(measure(2),
              "0 note 5.0 128 45:0/0, 192 note 5.1 64, 256 note 5.0 128, 256 note 5.2 128, "
              "256 note 5.4 128, 384 note 5.0 128");
    EXPECT_EQ(measure(3), "0 note 5.2 256, 256 note 5.4 256");
    EXPECT_TRUE(Reported.empty());
}

TEST_F(PaletteEntryTest, NothingWithoutADocument)
{
    ASSERT_TRUE(Main->CloseDocument(Main->GetActiveEditor()));
    ASSERT_EQ(Main->GetActiveEditor(), nullptr);
    Piano().MKKeyboardKeyClick(4, 0, 1);
    Keys().FormKeyDown(Qt::Key_A, Qt::NoModifier);
    Keys().FormKeyDown(Qt::Key_Space, Qt::NoModifier);
    Keys().FormKeyDown(Qt::Key_QuoteLeft, Qt::NoModifier);
    EXPECT_TRUE(Reported.empty());
}

TEST_F(PaletteEntryTest, AFailedEntryIsReportedAndClearsTheEntryFlag)
{
    Score().AddState = asInsert;
    View().SetCursorMeasure(1, 0, false);
    Keys().FormKeyDown(Qt::Key_Z, Qt::NoModifier); // C4 at the measure's start
    const bool ok = PaletteEntry::Run(Score(), true, [&] {
        EXPECT_EQ(Score().FForceOverwrite, 1);
        throw Exception("Not enough room");
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Score().FForceOverwrite, 0);
    EXPECT_EQ(Reported, std::vector<std::string>({"Not enough room"}));
    // The next entry in insert mode shifts the C4 instead of overwriting it.
    View().SetCursorMeasure(1, 0, false);
    Keys().FormKeyDown(Qt::Key_A, Qt::NoModifier);
    View().SetCursorMeasure(1, 0, false);
    std::vector<std::string> notes;
    for (const TCvItem* item : ItemsHere())
        if (item->Kind() == ikNote)
            notes.push_back(std::to_string(item->GetU16(NoteBlock::Position)) + ":" + Describe(item));
    EXPECT_EQ(notes, std::vector<std::string>({"0:note 5.0 64", "64:note 4.0 64"}));
}

TEST_F(PaletteEntryTest, PalettePicturesDockedAndFloating)
{
    Main->resize(1000, 700);
    Main->show();
    Main->SetToolsHeight(140);
    TFPiano& p = Piano();
    p.MKKeyboard->PressKey(5, 0, false); // a key lit from outside: red
    p.FormKeyDown(Qt::Key_U, Qt::NoModifier);
    auto save = [](const QImage& Image, const char* Name) {
        EXPECT_TRUE(Image.save(QString::fromStdString((DialogTest::OutputFolder() / Name).string())));
    };
    auto red = [](const QImage& Image) {
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) n += (Image.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
        return n;
    };
    // Docked: the keyboard whole keys wide, the button block right of it.
    ASSERT_TRUE(p.Docked());
    QWidget* symbols = p.PPianoSymbols;
    EXPECT_EQ(symbols->x(), p.MKKeyboard->PreferredWidth());
    EXPECT_EQ(p.MKKeyboard->height(), p.PClient->height());
    const QImage docked = p.PClient->grab().toImage();
    save(docked, "piano-palette.png");
    EXPECT_GT(red(docked), 50);
    TFKeyboard& k = Keys();
    const QImage keys = k.PClient->grab().toImage();
    save(keys, "keyboard-palette.png");
    QWidget* z = Main->findChild<QWidget*>("CBNoteC1");
    QWidget* q = Main->findChild<QWidget*>("CBNoteC3");
    ASSERT_TRUE(z && q);
    EXPECT_GT(z->y(), q->y()); // docked: row 3 on the top line, row 1 below
    // Floating: the buttons in one row over the keyboard; the rows stacked like a computer keyboard's.
    Main->SetPianoAttached(false);
    Main->SetKeyboardAttached(false);
    EXPECT_EQ(symbols->y(), 0);
    EXPECT_EQ(p.MKKeyboard->y(), symbols->height());
    EXPECT_LT(q->y(), z->y());
    EXPECT_EQ(z->x() - q->x(), 8);
    save(p.grab().toImage(), "piano-palette-floating.png");
    save(k.grab().toImage(), "keyboard-palette-floating.png");
    Main->SetPianoAttached(true);
    Main->SetKeyboardAttached(true);
}

} // namespace

namespace {

// The value pressed in the duration column stays pressed when the pointer
// moves over the keys at any height and clicks one: a clicked key enters it.
// The palette's dot, octave and value stay as chosen when File > New makes
// another score: a letter typed on the keyboard enters them into the new one.
TEST_F(PaletteEntryTest, ThePianosDotAndOctaveCarryIntoANewScore)
{
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    TFPiano& p = Piano();
    TECMusicKeyboard& keys = *p.MKKeyboard;
    ASSERT_TRUE(keys.isEnabled());
    auto type = [&](int Key, const char* Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(&keys, &press);
        QApplication::sendEvent(&keys, &release);
    };
    p.FormKeyDown(Qt::Key_U, Qt::NoModifier);
    type(Qt::Key_6, "6");
    keys.SetDurationPosition(3);
    ASSERT_EQ(keys.Octave(), 6);
    TFFileEditor* first = Editor;
    const int firstSteps = Score().GetUndoCount();
    Editor = &NewDocument();
    ASSERT_NE(Editor, first);
    EXPECT_TRUE(p.Down(p.CBDot));
    EXPECT_EQ(keys.Octave(), 6);
    EXPECT_EQ(keys.DurationPosition(), 3);
    View().SetCursorMeasure(0, 0, false);
    const std::vector<TCvItem*> before = ItemsHere();
    type(Qt::Key_C, "c");
    View().SetCursorMeasure(0, 0, false);
    EXPECT_EQ(NewItems(before), "note 6.0 64 45:0/0");
    EXPECT_EQ(first->CvScore.GetUndoCount(), firstSteps);
}

// A note typed onto a dotted note of its value joins it as a chord of the
// dotted length, and the cursor steps past the whole chord: the next letter
// enters after it and leaves the chord standing.
TEST_F(PaletteEntryTest, APianoChordOnADottedNoteStaysWhenTheNextNoteFollows)
{
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    TFPiano& p = Piano();
    p.ResetTool();
    TECMusicKeyboard& keys = *p.MKKeyboard;
    keys.SetDurationPosition(2); // the quarter
    auto type = [&](int Key, const char* Text) {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(&keys, &press);
        QApplication::sendEvent(&keys, &release);
    };
    View().SetCursorMeasure(0, 0, false);
    p.FormKeyDown(Qt::Key_U, Qt::NoModifier);
    type(Qt::Key_C, "c");
    // U twice more: the double dot, then no dot.
    p.FormKeyDown(Qt::Key_U, Qt::NoModifier);
    p.FormKeyDown(Qt::Key_U, Qt::NoModifier);
    ASSERT_FALSE(p.Down(p.CBDot) || p.Down(p.CBDoubleDot));
    View().SetCursorMeasure(0, 0, false); // back on the C
    type(Qt::Key_E, "e");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 192);
    type(Qt::Key_G, "g");
    EXPECT_EQ(View().FCursorMeasure * 512 + View().FCursorTime, 320);

    std::vector<std::pair<int, std::string>> items;
    int time = 0, chordAt = -1;
    for (const TCvItem* item : Score().GetPiece(0)->GetPart(0)->GetMeasure(0)->Items()) {
        if (item->Kind() != ikNote && item->Kind() != ikPause) continue;
        items.emplace_back(Position(item), Describe(item));
        if (Position(item) == chordAt) continue; // a chord takes its time once
        chordAt = Position(item);
        time += item->GetU16(item->Kind() == ikNote ? NoteBlock::Duration : PauseBlock::Duration);
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::string s;
    for (const auto& [at, what] : items) s += (s.empty() ? "" : ", ") + std::to_string(at) + " " + what;
    EXPECT_EQ(s, "0 note 5.0 128 45:0/0, 0 note 5.2 128 45:0/0, 192 note 5.4 128, 320 rest 64, 384 rest 128");
    EXPECT_EQ(time, 512);
    EXPECT_TRUE(Reported.empty());
}

TEST_F(PaletteEntryTest, AClickedPianoKeyTakesThePressedValue)
{
    Main->PCTools->SetActivePage(Main->ToolSheets[TFProgramModule::tpPiano]);
    TECMusicKeyboard& keys = *Piano().MKKeyboard;
    ASSERT_TRUE(keys.isEnabled());
    keys.resize(900, 120);
    keys.CalcGeometry();
    for (int row : {0, 3, 5}) {
        const int steps = Score().GetUndoCount();
        keys.SetDurationPosition(2); // the quarter
        TPoint p;
        ASSERT_TRUE(keys.GetKeyPoint(5, 0, row, false, p));
        const QPointF at(p.X, p.Y);
        QMouseEvent move(QEvent::MouseMove, at, keys.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, at, keys.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, keys.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&keys, &move);
        // The pointer over the keys shows the value a key enters.
        EXPECT_EQ(Piano().KeyboardCursor(), "KNOTE4") << row;
        QApplication::sendEvent(&keys, &press);
        QApplication::sendEvent(&keys, &release);
        EXPECT_EQ(keys.DurationPosition(), 2) << row;
        EXPECT_EQ(Score().GetUndoCount(), steps + 1) << row;
        EXPECT_EQ(Score().FLastEntryDuration, 128) << row;
    }
    // Over a scroll button and over the duration column the pointer is the default one.
    for (const QPointF at : {QPointF(4, 20), QPointF(keys.KeyboardEnd() - 4, 20)}) {
        QMouseEvent over(QEvent::MouseMove, QPointF(300, 20), keys.mapToGlobal(QPointF(300, 20)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&keys, &over);
        ASSERT_EQ(Piano().KeyboardCursor(), "KNOTE4");
        QMouseEvent move(QEvent::MouseMove, at, keys.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&keys, &move);
        EXPECT_EQ(Piano().KeyboardCursor(), "") << at.x();
    }
}

} // namespace

} // namespace PianoKeyboardTestCases
