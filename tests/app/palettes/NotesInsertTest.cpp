// The document window's insert routine with the Notes palette: every button
// through a click in the view and through a click on a note, the dialogs of
// the staff-level tools, quick and single input, the tablature spelling and
// the sounding of entered notes. (The view's header and the control headers
// do not go together: buttons are reached by their names.)
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "app/RecordingMidi.h"
#include "dialogs/MarkDialogs.h"
#include "libraries/DialogServices.h"
#include "libraries/Tones.h"
#include "platform/Midi.h"
#include "score/model/CalcItem.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace PaletteTest;

namespace NotesInsertTestCases {

namespace {

// A left click in the middle of a widget, as the mouse gives it.
void ClickWidget(QWidget* W)
{
    ASSERT_NE(W, nullptr);
    const QPointF p(W->width() / 2.0, W->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, W->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, W->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

class InsertRoutine : public TPaletteFixture {
protected:
    InsertRoutine()
    {
        // Entered notes sound only where a test asks for it.
        Main->SetBoolSetting(psPlayMouse, false);
    }

    // Every item of the cursor measure and the cursor column.
    std::vector<TCvItem*> ItemsHere()
    {
        TCvWindow& view = Editor->CvWindow();
        std::vector<TCvItem*> items;
        if (TCvMeasure* m = view.CursorMeasure()) items = m->Items();
        if (TCvPiece* piece = view.CursorPiece())
            if (TCvColumn* column = piece->GetColumn(view.FCursorMeasure))
                items.insert(items.end(), column->Items().begin(), column->Items().end());
        return items;
    }
    // The marks a note or rest holds, " [kind value word; ...]"; empty when none.
    static std::string Marks(const TCvItem* Item)
    {
        const auto* owner = dynamic_cast<const TCvItemListOwner*>(Item);
        if (!owner || owner->Items().empty()) return "";
        std::string s;
        for (const TCvItem* mark : owner->Items()) s += (s.empty() ? "" : "; ") + Describe(mark);
        return " [" + s + "]";
    }
    // "kind value word" of an item: a mark's value byte and length word, a
    // note's pitch byte and length, a rest's length.
    static std::string Describe(const TCvItem* Item)
    {
        const int kind = Item->Kind();
        if (kind == ikNote) {
            std::string s = "note " + std::to_string(Item->GetU8(NoteBlock::Pitch)) + " " +
                std::to_string(Item->GetU16(NoteBlock::Length));
            if (Item->GetU16(NoteBlock::Duration) != Item->GetU16(NoteBlock::Length))
                s += " sounding " + std::to_string(Item->GetU16(NoteBlock::Duration));
            if (Item->GetU8(NoteBlock::HeadStyle)) s += " head " + std::to_string(Item->GetU8(NoteBlock::HeadStyle));
            if (Item->GetU8(NoteBlock::Flags) & nfSmall) s += " small";
            return s + Marks(Item);
        }
        if (kind == ikPause) return "rest " + std::to_string(Item->GetU16(PauseBlock::Length)) + Marks(Item);
        return std::to_string(kind) + " " + std::to_string(Item->GetU8(MarkBlock::Value)) + " " +
            std::to_string(Item->GetU16(MarkBlock::Length)) + Marks(Item);
    }
    // The items that came since Before, described and sorted, joined by ", ".
    std::string NewItems(const std::vector<TCvItem*>& Before)
    {
        const std::set<TCvItem*> old(Before.begin(), Before.end());
        std::vector<std::string> made;
        for (TCvItem* item : ItemsHere())
            if (!old.count(item)) made.push_back(Describe(item));
        std::sort(made.begin(), made.end());
        std::string s;
        for (const std::string& m : made) s += (s.empty() ? "" : ", ") + m;
        return s;
    }
    // The cursor on the second measure's start, the pointer on the step.
    void CursorAt(int Step = 0, int Measure = 1, int Time = 0)
    {
        TCvWindow& view = Editor->CvWindow();
        view.SetCursorMeasure(Measure, Time, false);
        if (Step) {
            view.SetCursorStep(Step);
            view.FPointerStep = static_cast<uint16_t>(Step);
        }
        // The pointer stands on the cursor's staff, wherever the mouse last was.
        view.FPointerOffStaves = view.FPointerBesideStaff = false;
    }
    void Press(const char* Name) { Click(Name, 6); }
    // The first note of the cursor measure.
    TCvItem* FirstNote()
    {
        for (TCvItem* item : ItemsHere())
            if (item->Kind() == ikNote) return item;
        return nullptr;
    }
    // An item's placed record of the current layout, as the view hands it over.
    PCvCalcItem Placed(const TCvItem* Item)
    {
        for (const auto& page : Editor->CvScore.PageRecords())
            for (int s = 0; s < page->SystemCount; ++s)
                for (TCvMeasureLayout* m : page->Systems[static_cast<size_t>(s)]->Measures)
                    for (int i = 0; m && i < m->CalcCount; ++i)
                        if (m->CalcItems[static_cast<size_t>(i)].Item == Item)
                            return &m->CalcItems[static_cast<size_t>(i)];
        ADD_FAILURE() << "not placed";
        return nullptr;
    }
    // Steps one of the palette's up-downs Count times upwards (wrapping).
    void StepUp(const char* Name, int Count)
    {
        auto* ud = Notes().PClient->findChild<QWidget*>(Name);
        ASSERT_NE(ud, nullptr);
        for (int i = 0; i < Count; ++i) {
            const QPointF p(ud->width() / 2.0, ud->height() / 4.0);
            QMouseEvent press(QEvent::MouseButtonPress, p, ud->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(ud, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, p, ud->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(ud, &release);
        }
    }

    TFFileEditor* Editor = nullptr;
};

// A click in the view with one tool armed: what it puts into the measure or column.
TEST_F(InsertRoutine, EveryToolOfTheViewClick)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    // One user key signature: a sharp on F.
    TCvToneDescription* key = DialogServices::Tones().Add();
    key->MajorName = key->MinorName = "Mine";
    key->SetEntry(0, ToneEntry::Make(3, 3, 5));
    AppTest::TModalAnswers answers;
    auto pauseCount = [&](int Count, bool Ok) {
        answers.Add([=](QWidget* Modal) {
            auto* d = dynamic_cast<TFPauseCount*>(Modal);
            ASSERT_NE(d, nullptr);
            d->UDCount->setValue(Count);
            (Ok ? d->BBOk : d->BBCancel)->click();
        });
    };
    std::string label;
    int shownCount = 0, shownMinimum = 0;
    struct TRow {
        const char* Buttons;         // pressed in order, blank-separated
        std::function<void()> Setup; // settings and dialog answers
        const char* Made;            // the new items
    };
    const TRow rows[] = {
        {"CBAccolade",
         [&] {
             answers.Add([&](QWidget* Modal) {
                 auto* d = dynamic_cast<TFPauseCount*>(Modal);
                 ASSERT_NE(d, nullptr);
                 label = d->LCount->text().toStdString();
                 shownCount = d->UDCount->value();
                 shownMinimum = d->UDCount->minimum();
                 d->UDCount->setValue(3);
                 d->BBOk->click();
             });
         },
         "1 1 2"},
        {"CBAccolade", [&] { pauseCount(3, false); }, ""},
        {"CBClef", [&] { Notes().Clef = 7; }, "2 7 0"},
        {"CBTone", [&] { Notes().Tone = 13; }, "3 13 0"},
        {"CBTone", [&] { Notes().Tone = 20; }, "3 20 0"},
        {"CBTone", [&] { Notes().Tone = 21; }, ""}, // beyond the user keys
        {"CBSize", [&] { Notes().SizeStyle = 1; }, "4 0 1028"},
        {"CBTempo",
         [&] {
             Notes().TempoNote = 3;
             Notes().TempoSize = 96;
             answers.Add([](QWidget* Modal) {
                 auto* d = dynamic_cast<TFTempoProperties*>(Modal);
                 ASSERT_NE(d, nullptr);
                 EXPECT_EQ(d->GetTempoNote(), 3);
                 EXPECT_EQ(d->GetTempo(), 96);
                 d->SetTempo(84);
                 d->BBOk->click();
             });
         },
         "6 3 84"},
        {"CBBluse",
         [&] {
             answers.Add([](QWidget* Modal) {
                 auto* d = dynamic_cast<TFBluseProperties*>(Modal);
                 ASSERT_NE(d, nullptr);
                 d->RB16th->setChecked(true);
                 d->BBOk->click();
             });
         },
         "8 2 32"},
        {"CBBluse", [&] { answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); }); }, ""},
        {"CBRepeatBar", [&] { StepUp("UDRepeatBar", 1); }, "41 1 0"},
        {"CBRepeatNote", [&] { StepUp("UDRepeatNote", 2); },
         "40 2 64, rest 128, rest 256, rest 64"}, // the slashes take the time of an eighth,
        {"CBMeasurePause", [&] { pauseCount(4, true); }, "42 0 4"},
        {"CBMeasurePause", [&] { pauseCount(6, false); }, ""},
        {"CBStaccato", nullptr, "141 0 0"},
        {"CBPortamento", nullptr, "142 0 0"},
        {"CBAccentTop", nullptr, "117 0 0"},
        {"CBAccentRight", nullptr, "117 3 0"},
        {"CBTremolo", [&] { StepUp("UDTremolo", 2); }, "143 0 3"},
        {"CBOpenHat", nullptr, "131 0 0"},
        {"CBHalfOpenHat", nullptr, "132 0 0"},
        {"CBHandUp", nullptr, "149 0 0"},
        {"CBHandDown", nullptr, "149 1 0"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Buttons);
        Press("CBPointNotes");
        CursorAt();
        if (r.Setup) r.Setup();
        const std::string buttons = r.Buttons;
        for (size_t at = 0; at < buttons.size();) {
            const size_t end = std::min(buttons.find(' ', at), buttons.size());
            Press(buttons.substr(at, end - at).c_str());
            at = end + 1;
        }
        const std::vector<TCvItem*> before = ItemsHere();
        const int steps = score.GetUndoCount();
        Editor->CvWindowScoreClick();
        EXPECT_EQ(NewItems(before), r.Made);
        // Each insertion is one step and goes back with it.
        if (*r.Made) {
            EXPECT_EQ(score.GetUndoCount(), steps + 1);
            score.Undo(1);
            EXPECT_EQ(NewItems(before), "");
        }
    }
    EXPECT_EQ(answers.Answered(), 7u);
    EXPECT_EQ(label, "Number of measures:");
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(shownMinimum, 1);
    // The measure-rest count became the palette's, written; a cancelled dialog kept it.
    EXPECT_EQ(Notes().MeasurePause, 4);
    EXPECT_EQ(Ini().ReadInteger("Notes", "MeasurePause", -1), 4);
}

// Notes and rests by the pointer's pitch, each with the marks of the other pressed buttons.
TEST_F(InsertRoutine, NotesAndRestsWithTheirMarks)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    CursorAt();
    // The pointer step of G3 (octave 4 of the score, key 55) below the treble clef: pitch byte 4 * 16 + 4.
    const int g4 = 4 * 7 + 4 + 25 - Editor->CvWindow().ClefOffset(-1, -1, -1, -1);
    // The rests that fill the rest of the measure come with each entry.
    struct TRow {
        const char* Buttons;
        const char* Made;
    } rows[] = {
        {"CBWholeNote", "note 68 512 [30 0 0]"},
        {"CBNote", "note 68 512"},
        {"CBNote2", "note 68 256, rest 256"},
        {"CBNote4", "note 68 128, rest 128, rest 256"},
        {"CBNote8", "note 68 64, rest 128, rest 256, rest 64"},
        {"CBNote16", "note 68 32, rest 128, rest 256, rest 32, rest 64"},
        {"CBNote32", "note 68 16, rest 128, rest 16, rest 256, rest 32, rest 64"},
        {"CBNote64", "note 68 8, rest 128, rest 16, rest 256, rest 32, rest 64, rest 8"},
        {"CBPause", "rest 512"},
        {"CBPause2", "rest 256, rest 256"},
        {"CBPause4", "rest 128, rest 128, rest 256"},
        {"CBPause8", "rest 128, rest 256, rest 64, rest 64"},
        {"CBPause16", "rest 128, rest 256, rest 32, rest 32, rest 64"},
        {"CBPause32", "rest 128, rest 16, rest 16, rest 256, rest 32, rest 64"},
        {"CBPause64", "rest 128, rest 16, rest 256, rest 32, rest 64, rest 8, rest 8"},
        {"CBNote4 CBDot", "note 68 128 sounding 192 [45 0 0], rest 256, rest 64"},
        {"CBNote4 CBDoubleDot", "note 68 128 sounding 224 [45 0 1], rest 256, rest 32"},
        {"CBPause4 CBDot", "rest 128 [45 0 0], rest 256, rest 64"},
        {"CBNote4 CBBemol", "note 68 128 [50 0 0], rest 128, rest 256"},
        {"CBNote4 CBDoubleBemol", "note 68 128 [50 1 0], rest 128, rest 256"},
        {"CBNote4 CBDiesis", "note 68 128 [50 2 0], rest 128, rest 256"},
        {"CBNote4 CBDoubleDiesis", "note 68 128 [50 3 0], rest 128, rest 256"},
        {"CBNote4 CBBecarre", "note 68 128 [50 4 0], rest 128, rest 256"},
        {"CBNote4 CBBecarreBemol", "note 68 128 [50 5 0], rest 128, rest 256"},
        {"CBNote4 CBBecarreDiesis", "note 68 128 [50 6 0], rest 128, rest 256"},
        {"CBNote4 CBMicrotone", "note 68 128 [50 101 0], rest 128, rest 256"},
        {"CBNote4 CBGlissandoUp", "note 68 128 [70 0 0], rest 128, rest 256"},
        {"CBNote4 CBGlissandoDown", "note 68 128 [70 1 0], rest 128, rest 256"},
        {"CBNote4 CBFallUp", "note 68 128 [71 0 0], rest 128, rest 256"},
        {"CBNote4 CBFallDown", "note 68 128 [71 1 0], rest 128, rest 256"},
        {"CBNote4 CBLift", "note 68 128 [72 0 0], rest 128, rest 256"},
        {"CBNote4 CBHandUp", "149 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBHandDown", "149 1 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBStaccato", "141 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBPortamento", "142 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBAccentTop", "117 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBAccentRight", "117 3 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBOpenHat", "131 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBHalfOpenHat", "132 0 0, note 68 128, rest 128, rest 256"},
        {"CBNote4 CBTremolo", "143 0 1, note 68 128 [22 68 64], rest 128, rest 256"}, // with its playback effect
        {"CBNote4 CBTreole", "85 3 128, note 68 128 sounding 85, rest 128, rest 128, rest 256"},
        {"CBNote4 CBDrumNote", "note 68 128 head 5, rest 128, rest 256"},
        {"CBNote4 CBLigaUp", "note 68 128 [30 128 0], rest 128, rest 256"},
        {"CBNote4 CBLigaDown", "note 68 128 [30 128 0], rest 128, rest 256"},
        {"CBNote4 CBSlide", "note 68 128 [30 128 0], rest 128, rest 256"},
        {"CBNote4 CBBracketStyle", "note 68 128, rest 128, rest 256"},
        {"CBNote4 CBHeadStyle", "note 68 128 head 1 small, rest 128, rest 256"},
        {"CBNote4 CBVorschlag", "32 0 0 [note 68 128 [30 0 0]]"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Buttons);
        Press("CBPointNotes");
        CursorAt(g4);
        const std::string buttons = r.Buttons;
        for (size_t at = 0; at < buttons.size();) {
            const size_t end = std::min(buttons.find(' ', at), buttons.size());
            Press(buttons.substr(at, end - at).c_str());
            at = end + 1;
        }
        const std::vector<TCvItem*> before = ItemsHere();
        const int steps = score.GetUndoCount();
        Editor->CvWindowScoreClick();
        EXPECT_EQ(NewItems(before), r.Made);
        if (score.GetUndoCount() > steps) score.Undo(score.GetUndoCount() - steps);
        EXPECT_EQ(NewItems(before), "");
    }
}

} // namespace

namespace {

// A click on a note: what each tool makes of it.
TEST_F(InsertRoutine, TheItemClickOnANote)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    TCvWindow& view = Editor->CvWindow();
    CursorAt();
    ASSERT_NE(score.InsertNote(4, 4, 128, nullptr, 0, 0, false), nullptr);
    const int g4 = 4 * 7 + 2 + 25 - view.ClefOffset(-1, -1, -1, -1); // E4 under the pointer
    struct TRow {
        const char* Buttons;
        const char* Note; // the clicked note afterwards; "gone" when deleted
        const char* Made; // new items of the measure and column
    } rows[] = {
        {"CBEraseNotes", "gone", ""},
        {"CBNote8", "gone", "note 66 64, rest 64"}, // entered over the note
        {"CBPause8", "gone", "rest 64, rest 64"},
        {"CBBemol", "note 68 128 [50 0 0]", ""},
        {"CBDoubleBemol", "note 68 128 [50 1 0]", ""},
        {"CBDiesis", "note 68 128 [50 2 0]", ""},
        {"CBDoubleDiesis", "note 68 128 [50 3 0]", ""},
        {"CBMicrotone", "note 68 128 [50 101 0]", ""},
        {"CBBecarre", "note 68 128 [50 4 0]", ""},
        {"CBBecarreBemol", "note 68 128 [50 5 0]", ""},
        {"CBBecarreDiesis", "note 68 128 [50 6 0]", ""},
        {"CBDot", "note 68 128 sounding 192 [45 0 0]", "rest 128, rest 64"},
        {"CBDoubleDot", "note 68 128 sounding 224 [45 0 1]", "rest 128, rest 32"},
        {"CBGlissandoUp", "note 68 128 [70 0 0]", ""},
        {"CBGlissandoDown", "note 68 128 [70 1 0]", ""},
        {"CBFallUp", "note 68 128 [71 0 0]", ""},
        {"CBFallDown", "note 68 128 [71 1 0]", ""},
        {"CBLift", "note 68 128 [72 0 0]", ""},
        {"CBStaccato", "note 68 128", "141 0 0"},
        {"CBPortamento", "note 68 128", "142 0 0"},
        {"CBAccentTop", "note 68 128", "117 0 0"},
        {"CBAccentRight", "note 68 128", "117 3 0"},
        {"CBOpenHat", "note 68 128", "131 0 0"},
        {"CBHalfOpenHat", "note 68 128", "132 0 0"},
        {"CBHandUp", "note 68 128", "149 0 0"},
        {"CBHandDown", "note 68 128", "149 1 0"},
        {"CBTremolo", "note 68 128 [22 68 64]", "143 0 1"}, // with its playback effect
        {"CBDrumNote", "note 68 128 head 5", ""},
        {"CBHeadStyle", "note 68 128 small", ""},
        {"CBBracketStyle", "note 68 128", ""},
        {"CBClef", "note 68 128", "2 1 0"}, // no note tool: the insert routine
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Buttons);
        Press("CBPointNotes");
        CursorAt(g4);
        Press(r.Buttons);
        TCvItem* note = FirstNote();
        ASSERT_NE(note, nullptr);
        const std::vector<TCvItem*> before = ItemsHere();
        const int steps = score.GetUndoCount();
        Editor->CvWindowItemClick(Placed(note));
        const std::vector<TCvItem*> now = ItemsHere();
        EXPECT_EQ(std::find(now.begin(), now.end(), note) == now.end() ? "gone" : Describe(note), std::string(r.Note));
        std::vector<TCvItem*> others = before;
        others.push_back(note);
        EXPECT_EQ(NewItems(others), r.Made);
        if (score.GetUndoCount() > steps) score.Undo(score.GetUndoCount() - steps);
        ASSERT_NE(FirstNote(), nullptr);
        EXPECT_EQ(Describe(FirstNote()), "note 68 128");
    }
    // The slur tools start a slur drag from the note.
    for (const char* b : {"CBLigaUp", "CBLigaDown", "CBSlide"}) {
        SCOPED_TRACE(b);
        Press("CBPointNotes");
        Press(b);
        view.FDragKind = 0;
        Editor->CvWindowItemClick(Placed(FirstNote()));
        EXPECT_EQ(view.FDragKind, ikSlur);
        EXPECT_EQ(view.FSlurStyle, std::string(b) == "CBLigaUp" ? 0 : std::string(b) == "CBLigaDown" ? 1 : 8);
        view.FDragKind = 0;
    }
}

// A click on a note head sounds the note when "Play on drag note" is on: the
// program, then the note's key; its stem, a rest, or the setting off, nothing.
TEST_F(InsertRoutine, AClickedNoteHeadSounds)
{
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    devices.Refresh();
    Main->SetMidiDevices(&devices);
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    CursorAt();
    ASSERT_NE(score.InsertNote(4, 4, 128, nullptr, 0, 0, false), nullptr); // G, key 55
    CursorAt(0, 1, 128);
    ASSERT_NE(score.InsertRest(128, nullptr, 0), nullptr);
    TCvItem* rest = nullptr;
    for (TCvItem* item : ItemsHere())
        if (item->Kind() == ikPause) rest = item;
    ASSERT_NE(rest, nullptr);
    const auto& note = static_cast<const TCvNote&>(*FirstNote());
    PCvCalcItem stem = nullptr;
    for (const auto& page : Editor->CvScore.PageRecords())
        for (int s = 0; s < page->SystemCount; ++s)
            for (TCvMeasureLayout* m : page->Systems[static_cast<size_t>(s)]->Measures)
                for (int i = 0; m && i < m->CalcCount; ++i)
                    if (m->CalcItems[static_cast<size_t>(i)].Item == &note &&
                        m->CalcItems[static_cast<size_t>(i)].Role == prStem)
                        stem = &m->CalcItems[static_cast<size_t>(i)];
    ASSERT_NE(stem, nullptr);
    const int channel = note.Channel, velocity = note.GetU8(NoteBlock::Velocity);
    const std::vector<CvTest::TMidiMessage> sounded{
        {0xC0 | channel, note.Program, 0}, {0x80 | channel, 55, velocity}, {0x90 | channel, 55, velocity}};
    struct {
        const char* Case;
        PCvCalcItem Element;
        bool PlayDrag;
        bool Sounds;
    } rows[] = {{"head", Placed(&note), true, true},
                {"stem", stem, true, false},
                {"rest", Placed(rest), true, false},
                {"head, setting off", Placed(&note), false, false}};
    Press("CBPointNotes");
    const int steps = score.GetUndoCount();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Case);
        Main->SetBoolSetting(psPlayDrag, r.PlayDrag);
        log.clear();
        Editor->CvWindowItemClick(r.Element);
        EXPECT_EQ(log, r.Sounds ? sounded : std::vector<CvTest::TMidiMessage>{});
    }
    EXPECT_EQ(score.GetUndoCount(), steps);
    Main.reset();
}

} // namespace

namespace {

// On a tablature staff the fret gives the pitch: black keys are sharps, but
// D sharp and A sharp are spelled E flat and B flat.
TEST_F(InsertRoutine, TablatureFretsAreSpelled)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    TCvWindow& view = Editor->CvWindow();
    TCvStaff* staff = score.ActiveStaff();
    ASSERT_NE(staff, nullptr);
    staff->SetTablature(true);
    staff->SetTuning(0, 40);
    struct {
        int Fret;
        const char* Made;
    } rows[] = {
        {12, "note 66 128"},          // 52 E
        {11, "note 66 128 [50 0 0]"}, // 51 D sharp: E flat
        {18, "note 70 128 [50 0 0]"}, // 58 A sharp: B flat
        {9, "note 64 128 [50 2 0]"},  // 49 C sharp
        {14, "note 67 128 [50 2 0]"}, // 54 F sharp
        {7, "note 54 128"},           // 47 B, an octave lower
    };
    Press("CBNote4");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Fret);
        CursorAt();
        view.FCursorString = 0;
        view.FCursorFret = static_cast<uint16_t>(r.Fret);
        const std::vector<TCvItem*> before = ItemsHere();
        const int steps = score.GetUndoCount();
        Editor->InsertPaletteItem(false, true, false);
        std::string made = NewItems(before);
        made = made.substr(0, made.find(", rest"));
        EXPECT_EQ(made, r.Made);
        if (score.GetUndoCount() > steps) score.Undo(score.GetUndoCount() - steps);
    }
}

// On a guitar written an octave above its sound, whose tuning is written as
// its notes are, a fret typed on a string gives that string's written pitch:
// the note keeps its string and fret and sounds an octave lower.
TEST_F(InsertRoutine, TablatureFretsOfAnOctaveDownGuitarGiveTheWrittenPitch)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    TCvWindow& view = Editor->CvWindow();
    TCvStaff* staff = score.ActiveStaff();
    ASSERT_NE(staff, nullptr);
    staff->SetTablature(true);
    staff->SetLineCount(6);
    const uint8_t tuning[6] = {52, 57, 62, 67, 71, 76};
    for (int s = 0; s < 6; ++s) staff->SetTuning(s, tuning[s]);
    const uint32_t down = static_cast<uint32_t>(static_cast<uint16_t>(-12)) << 16;
    score.ActivePart()->SetTransport(1, &down);
    struct {
        int String, Fret;
        const char* Made;
        int Sounding;
    } rows[] = {
        {3, 0, "note 84 128", 55}, // G4, the open G string
        {4, 0, "note 86 128", 59}, // B4
        {4, 3, "note 97 128", 62}, // D5
        {0, 0, "note 66 128", 40}, // E3, the open low E string
    };
    Press("CBNote4");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Made);
        CursorAt();
        view.FCursorString = r.String;
        view.FCursorFret = static_cast<uint16_t>(r.Fret);
        const std::vector<TCvItem*> before = ItemsHere();
        const int steps = score.GetUndoCount();
        Editor->InsertPaletteItem(false, true, false);
        std::string made = NewItems(before);
        EXPECT_EQ(made.substr(0, made.find(", rest")), r.Made);
        const auto* note = static_cast<const TCvNote*>(FirstNote());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetU8(NoteBlock::StringNumber), r.String);
        EXPECT_EQ(note->GetU8(NoteBlock::Fret), r.Fret + 1);
        EXPECT_EQ(note->MidiPitch, r.Sounding);
        if (score.GetUndoCount() > steps) score.Undo(score.GetUndoCount() - steps);
    }
}

// Quick input inserts from the buttons and ignores view clicks; single input
// goes back to Point after one insertion, also after a cancelled dialog.
TEST_F(InsertRoutine, QuickAndSingleInput)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    TCvWindow& view = Editor->CvWindow();
    Notes().ShowInputMode(TFPalette::imQuick);
    CursorAt(view.FCursorStep);
    Press("CBNote4"); // inserted at the cursor at once, the cursor moves on
    EXPECT_TRUE(Notes().Down(Notes().CBNote4));
    EXPECT_EQ(view.FCursorTime, 128);
    std::vector<TCvItem*> before = ItemsHere();
    Editor->CvWindowScoreClick(); // a view click changes nothing
    EXPECT_EQ(NewItems(before), "");
    Press("CBPause8"); // a rest: inserted, released
    EXPECT_FALSE(Notes().Down(Notes().CBPause8));
    EXPECT_EQ(view.FCursorTime, 192);
    Press("CBClef");
    EXPECT_FALSE(Notes().Down(Notes().CBClef));
    std::string kinds;
    for (TCvItem* item : ItemsHere()) kinds += std::to_string(item->Kind()) + " ";
    EXPECT_NE(kinds.find("20 21 "), std::string::npos) << kinds;
    EXPECT_NE(kinds.find("2 "), std::string::npos) << kinds;

    Notes().ShowInputMode(TFPalette::imSingle);
    Press("CBPointNotes");
    Press("CBNote8");
    CursorAt(view.FCursorStep, 2);
    before = ItemsHere();
    Editor->CvWindowScoreClick();
    EXPECT_NE(NewItems(before), "");
    EXPECT_TRUE(Notes().IsPointDown());
    EXPECT_FALSE(Notes().Down(Notes().CBNote8));
    // A cancelled dialog: nothing inserted, and still back to Point.
    AppTest::TModalAnswers answers;
    answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    Press("CBTempo");
    const int steps = score.GetUndoCount();
    Editor->CvWindowScoreClick();
    EXPECT_EQ(answers.Answered(), 1u);
    EXPECT_EQ(score.GetUndoCount(), steps);
    EXPECT_TRUE(Notes().IsPointDown());
}

// With "PlayMouse" an entered note sounds: program, then the key with
// velocity 64; a flat lowers it. Off, nothing is sent.
TEST_F(InsertRoutine, EnteredNotesSound)
{
    std::vector<CvTest::TMidiMessage> log;
    TMidiDevices devices;
    devices.AddBackend(std::make_unique<CvTest::TRecordingBackend>(&log));
    devices.Refresh();
    Main->SetMidiDevices(&devices);
    Editor = &NewDocument();
    TCvWindow& view = Editor->CvWindow();
    const int g4 = 4 * 7 + 4 + 25 - view.ClefOffset(-1, -1, -1, -1);
    const int program = 0; // the new score's piano
    Main->SetBoolSetting(psPlayMouse, true);
    Press("CBNote4");
    CursorAt(g4);
    Editor->CvWindowScoreClick();
    EXPECT_EQ(log, (std::vector<CvTest::TMidiMessage>{{0xC0, program, 0}, {0x80, 55, 64}, {0x90, 55, 64}}));
    log.clear();
    Press("CBBemol");
    CursorAt(g4, 2);
    Editor->CvWindowScoreClick();
    EXPECT_EQ(log, (std::vector<CvTest::TMidiMessage>{{0xC0, program, 0}, {0x80, 54, 64}, {0x90, 54, 64}}));
    log.clear();
    Main->SetBoolSetting(psPlayMouse, false);
    CursorAt(g4, 3);
    Editor->CvWindowScoreClick();
    EXPECT_TRUE(log.empty());
    Main.reset();
}

} // namespace

namespace {

// As a person does it: the quarter note chosen on the palette, three clicks
// at three heights of the second measure, then Undo on the tool bar. The
// picture of the document keeps the first two notes.
TEST_F(InsertRoutine, APersonEntersThreeNotesAndTakesOneBack)
{
    Main->resize(1100, 760);
    Main->show();
    Editor = &NewDocument();
    QApplication::processEvents();
    TCvWindow& view = Editor->CvWindow();
    QWidget* host = Editor->CvWindowHost;
    ASSERT_NE(host, nullptr);
    Click("CBNote4");
    auto mouse = [&](QEvent::Type Type, TPoint P) {
        const QPointF at(P.X, P.Y);
        QMouseEvent e(Type, at, host->mapToGlobal(at), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(host, &e);
    };
    // The bottom line, the second line from below, the third space from above;
    // each a quarter later than the one before.
    const int lines[] = {8, 6, 3};
    for (int i = 0; i < 3; ++i) {
        const TPoint p = view.PositionPoint(0, 0, 0, 1, 128 * i, lines[i], -1);
        ASSERT_GT(p.X, 0);
        mouse(QEvent::MouseButtonPress, p);
        mouse(QEvent::MouseButtonRelease, p);
        QApplication::processEvents();
    }
    auto notes = [&] {
        std::vector<int> pitches;
        view.SetCursorMeasure(1, 0, false);
        for (TCvItem* item : ItemsHere())
            if (item->Kind() == ikNote) pitches.push_back(item->GetU8(NoteBlock::Pitch));
        return pitches;
    };
    EXPECT_EQ(notes(), (std::vector<int>{82, 84, 96})); // E4, G4, C5
    Click("CBPointNotes");
    // Ctrl+Z in the view.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "\x1a");
    QApplication::sendEvent(host, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, "\x1a");
    QApplication::sendEvent(host, &release);
    QApplication::processEvents();
    EXPECT_EQ(notes(), (std::vector<int>{82, 84}));

    // The picture: ink on the two heads that stay, none where the third was.
    const QImage picture = host->grab().toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString((DialogTest::OutputFolder() / "person-three-notes.png").string())));
    auto ink = [&](TPoint P) {
        int dark = 0;
        for (int y = P.Y - 3; y <= P.Y + 3; ++y)
            for (int x = P.X - 3; x <= P.X + 3; ++x)
                dark += picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(ink(view.PositionPoint(0, 0, 0, 1, 0, 0, 0)), 10);
    EXPECT_GT(ink(view.PositionPoint(0, 0, 0, 1, 128, 0, 0)), 10);
    const TPoint gone = view.PositionPoint(0, 0, 0, 1, 256, 3, -1);
    EXPECT_LT(ink({gone.X + 6, gone.Y}), 5);
}

} // namespace

namespace {

// A note tool clicked again where its note already stands adds no second,
// unison head; another pitch there joins the chord.
TEST_F(InsertRoutine, TheSameNoteClickedAgainAddsNoUnisonHead)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    Notes().ShowInputMode(TFPalette::imMultiple);
    Press("CBNote2");
    const int g = Editor->CvWindow().FCursorStep; // a pitch in the staff
    CursorAt(g);
    const std::vector<TCvItem*> before = ItemsHere();
    Editor->CvWindowScoreClick();
    const std::string first = NewItems(before);
    ASSERT_NE(first, "");
    const int steps = score.GetUndoCount();
    for (int i = 0; i < 2; ++i) {
        CursorAt(g);
        Editor->CvWindowScoreClick();
        EXPECT_EQ(NewItems(before), first) << i;
        EXPECT_EQ(score.GetUndoCount(), steps) << i;
    }
    CursorAt(g + 2);
    Editor->CvWindowScoreClick();
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    int notes = 0;
    for (TCvItem* item : ItemsHere()) notes += item->Kind() == ikNote;
    EXPECT_EQ(notes, 2);
}

} // namespace

} // namespace NotesInsertTestCases
