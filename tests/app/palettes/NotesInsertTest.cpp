// The document window's insert routine with the Notes palette: every button
// through a click in the view and through a click on a note, the dialogs of
// the staff-level tools, quick and single input, the tablature spelling and
// the sounding of entered notes. (The view's header and the control headers
// do not go together: buttons are reached by their names.)
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "app/RecordingMidi.h"
#include "dialogs/DialogServices.h"
#include "dialogs/MarkDialogs.h"
#include "libraries/Tones.h"
#include "platform/Midi.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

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
        Ini().WriteBool("Effects", "PlayMouse", false);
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
    // "kind value word" of an item: a mark's value byte and length word, a
    // note's pitch byte and length, a rest's length.
    static std::string Describe(const TCvItem* Item)
    {
        const int kind = Item->Kind();
        if (kind == ikNote)
            return "note " + std::to_string(Item->GetU8(NoteBlock::Pitch)) + " " +
                std::to_string(Item->GetU16(NoteBlock::Length));
        if (kind == ikPause) return "rest " + std::to_string(Item->GetU16(PauseBlock::Length));
        return std::to_string(kind) + " " + std::to_string(Item->GetU8(MarkBlock::Value)) + " " +
            std::to_string(Item->GetU16(MarkBlock::Length));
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
    }
    void Press(const char* Name) { Click(Name, 6); }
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

} // namespace
