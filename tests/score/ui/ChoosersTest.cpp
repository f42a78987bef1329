// The controller chooser: its rows, the selection by number, Enter.

#include "score/ui/ChooseControl.h"
#include "score/ui/FormSkin.h"
#include "TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ChoosersTestCases {

namespace {

std::string Folder()
{
    const std::string folder = CV_TEST_OUTPUT_DIR "/score-ui";
    std::filesystem::create_directories(folder);
    return folder;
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

// The chooser wears the small skin and stands in the middle of the screen,
// not over the window that opened it.
TEST(ChooseControl, SmallSkinCentredOnTheScreen)
{
    std::vector<int> kinds;
    ScoreUi::SetFormSkinHook([&](QWidget*, int Kind) -> TECFormDesigner* {
        kinds.push_back(Kind);
        return nullptr;
    });
    QWidget owner;
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    {
        TFChooseControl chooser(&owner);
        chooser.show();
        QApplication::processEvents();
        EXPECT_EQ(kinds, std::vector<int>{ScoreUi::skSmall});
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_NEAR(chooser.geometry().center().x(), area.center().x(), 1);
        EXPECT_NEAR(chooser.geometry().center().y(), area.center().y(), 1);
    }
    ScoreUi::SetFormSkinHook(nullptr);
}

} // namespace

} // namespace ChoosersTestCases
