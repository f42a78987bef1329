// The pitch and controller choosers: keys to buttons and back, the hidden
// notes above key 127, a click choosing and closing, the controller rows.

#include "controls/ECCharButton.h"
#include "score/ui/ChooseControl.h"
#include "score/ui/ChoosePitch.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

void ClickButton(QWidget* Button)
{
    const QPointF p(Button->width() / 2.0, Button->height() / 2.0);
    const QPointF g = Button->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Button, &release);
}

std::string Folder()
{
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(ChoosePitch, KeysShowAsOctaveAndNote)
{
    struct {
        int Pitch;
        int Octave, Note;
        bool HighNotes; // G# to B shown
    } const cases[] = {{0, 0, 0, true},     {60, 5, 0, true},    {119, 9, 11, true},
                       {120, 10, 0, false}, {127, 10, 7, false}, {200, 10, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pitch);
        TFChoosePitch chooser;
        chooser.SetPitch(c.Pitch);
        for (int k = 0; k <= 10; ++k) EXPECT_EQ(chooser.CBOctave[k]->Down(), k == c.Octave) << k;
        for (int k = 0; k < 12; ++k) EXPECT_EQ(chooser.CBNote[k]->Down(), k == c.Note) << k;
        EXPECT_EQ(chooser.GetPitch(), std::min(c.Pitch, 127));
        for (int k = 8; k < 12; ++k) EXPECT_EQ(!chooser.CBNote[k]->isHidden(), c.HighNotes) << k;
    }
}

TEST(ChoosePitch, ANoteClickChoosesTheKeyAndClosesTheWindow)
{
    QPointer<TFChoosePitch> chooser = new TFChoosePitch;
    chooser->SetPitch(64);
    int chosen = -1;
    chooser->OnChoose = [&](TFChoosePitch* Sender, uint8_t Pitch) {
        EXPECT_EQ(Sender, chooser.data());
        chosen = Pitch;
    };
    chooser->show();
    // Octave 10 hides the notes above G; octave 3 brings them back.
    ClickButton(chooser->CBOctave[10]);
    EXPECT_TRUE(chooser->CBNote[9]->isHidden());
    ClickButton(chooser->CBOctave[3]);
    EXPECT_FALSE(chooser->CBNote[9]->isHidden());
    ASSERT_TRUE(chooser->grab().save(QString::fromStdString(Folder() + "/choose-pitch.png")));
    ClickButton(chooser->CBNote[9]);
    EXPECT_EQ(chosen, 3 * 12 + 9);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());
}

TEST(ChooseControl, RowsOfTheNamedControllers)
{
    TFChooseControl chooser;
    ASSERT_EQ(chooser.LBControls->count(), 43);
    EXPECT_EQ(chooser.LBControls->item(0)->text().toStdString(), "  0.Bank Select MSB");
    EXPECT_EQ(chooser.LBControls->item(6)->text().toStdString(), "  7.Main Volume");
    EXPECT_EQ(chooser.LBControls->item(33)->text().toStdString(), "100.RPN LSB");
    EXPECT_EQ(chooser.LBControls->item(42)->text().toStdString(), "127.Poly");
    chooser.SetControl(64);
    EXPECT_EQ(chooser.GetControl(), 64);
    // A number without a row selects none.
    chooser.SetControl(3);
    EXPECT_EQ(chooser.GetControl(), -1);
    chooser.SetControl(10);
    chooser.show();
    ASSERT_TRUE(chooser.grab().save(QString::fromStdString(Folder() + "/choose-control.png")));
    // Enter ends the dialog with OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(chooser.LBControls, &enter);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.GetControl(), 10);
}

} // namespace
