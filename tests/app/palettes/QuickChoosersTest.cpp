// Quick input's choosers that report every change (time signature, key,
// tempo): one choice is one insertion and one undo step.
#include "PaletteTestSupport.h"

#include "app/ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECEditor.h"
#include "controls/SpeedButton.h"
#include "dialogs/MarkDialogs.h"
#include "palettes/NoteChoosers.h"
#include "score/model/Column.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <QCheckBox>

#include <type_traits>

using namespace PaletteTest;

namespace QuickChoosersTestCases {

namespace {

class QuickChoosers : public TPaletteFixture {
protected:
    TFFileEditor* Editor = nullptr;
};

// Quick input's live choosers: stepping a value through the popup inserts
// once, when the popup closes with another value; "Modify notes" alone and an
// unchanged value insert nothing.
TEST_F(QuickChoosers, InsertOnceWhenTheyClose)
{
    Editor = &NewDocument();
    TCvScore& score = Editor->CvScore;
    Notes().ShowInputMode(TFPalette::imQuick);
    Notes().Size = 4 << 8 | 4;
    Notes().SizeStyle = 0;
    // The open chooser of that class, found by its form name.
    auto popupOf = [this]<class T>(T*) {
        const char* name = std::is_same_v<T, TFChooseSize> ? "FChooseSize"
            : std::is_same_v<T, TFChooseTone>              ? "FChooseTone"
                                                           : "FChooseTempo";
        auto* popup = static_cast<T*>(Main->findChild<QWidget*>(name));
        EXPECT_NE(popup, nullptr) << name;
        return popup;
    };
    // Closing frees the popup later; its insertion follows on the event loop.
    auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    auto closeAndSettle = [&](QWidget* Popup) {
        Popup->close();
        settle();
    };

    // Time signature 4 -> 5 -> 6: one step, 6/4.
    int steps = score.GetUndoCount();
    Notes().DropClick(Notes().CBSize);
    auto* size = popupOf(static_cast<TFChooseSize*>(nullptr));
    ASSERT_NE(size, nullptr);
    for (int i = 0; i < 2; ++i) size->UDNumerator->Click(TUpDown::btNext);
    EXPECT_EQ(score.GetUndoCount(), steps) << "nothing while the popup is open";
    closeAndSettle(size);
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    int sixFour = 0;
    for (int m = 0; m < score.ActivePiece()->ColumnCount(); ++m)
        for (TCvItem* item : score.ActivePiece()->GetColumn(m)->Items())
            sixFour += item->Kind() == ikTimeSignature && item->GetU16(MarkBlock::Length) == (6 << 8 | 4);
    EXPECT_EQ(sixFour, 1);

    // Opened and closed without a change: nothing.
    steps = score.GetUndoCount();
    Notes().DropClick(Notes().CBSize);
    closeAndSettle(popupOf(static_cast<TFChooseSize*>(nullptr)));
    EXPECT_EQ(score.GetUndoCount(), steps);

    // "Modify notes" alone inserts no key signature; a key chosen inserts one.
    Notes().Tone = 0;
    Notes().DropClick(Notes().CBTone);
    auto* tone = popupOf(static_cast<TFChooseTone*>(nullptr));
    ASSERT_NE(tone, nullptr);
    tone->CBModify->toggle();
    closeAndSettle(tone);
    EXPECT_EQ(score.GetUndoCount(), steps);
    Notes().DropClick(Notes().CBTone);
    tone = popupOf(static_cast<TFChooseTone*>(nullptr));
    ASSERT_NE(tone, nullptr);
    tone->Buttons()[2]->SetDown(true); // D major, as the mouse presses it: the click chooses and closes
    tone->Buttons()[2]->Click();
    settle();
    EXPECT_EQ(score.GetUndoCount(), steps + 1);

    // Typing a tempo opens no dialog while typing; the dialog comes once, after the popup closed.
    steps = score.GetUndoCount();
    AppTest::TModalAnswers answers;
    answers.Add([](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFTempoProperties*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTempo(), 96);
        dialog->accept();
    });
    Notes().TempoSize = 120;
    Notes().DropClick(Notes().CBTempo);
    auto* tempo = popupOf(static_cast<TFChooseTempo*>(nullptr));
    ASSERT_NE(tempo, nullptr);
    tempo->ETempo->setText("9");
    tempo->ETempo->setText("96");
    EXPECT_EQ(answers.Answered(), 0u);
    closeAndSettle(tempo);
    EXPECT_EQ(answers.Answered(), 1u);
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
}

} // namespace

} // namespace QuickChoosersTestCases
