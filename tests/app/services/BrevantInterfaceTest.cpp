/*
 * Checks three services behind the program's windows: where a popup lands relative to its control
 * and screen, which frame and colours a form gets for its skin kind, and how help topics reach a
 * helper window. The placement and skin tests work on values and forms of their own, so they need
 * no order. The topics, the helper window and the lesson flag outlive the calls that set them, so
 * the last test depends on its sequence of calls and ends by resetting the flag and the window.
 */
#include "services/BrevantInterface.h"

#include "controls/ECFormDesigner.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace BrevantInterfaceTestCases {

namespace {

TEST(BrevantInterface, PopupPlacement)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize popup(200, 150);
    struct {
        const char* Case;
        QPoint P;
        int ControlHeight;
        QPoint Place;
    } cases[] = {
        {"room below", {300, 100}, 20, {300, 100}},
        {"right edge: 100 pixels left of it", {900, 100}, 20, {800, 100}},
        {"bottom: above the button", {300, 700}, 20, {300, 530}},
        {"bottom exactly at the limit", {300, 630}, 20, {300, 460}},
        {"one pixel above the limit", {300, 629}, 20, {300, 629}},
        {"no room above either: at the top", {300, 160}, 20, {300, 0}},
        {"left of the screen", {-50, 100}, 20, {0, 100}},
    };
    for (const auto& c : cases) {
        QSize size = popup;
        // The row is found by its label, so both texts must stay equal. With a height of 700,
        // going above would give 160 - 20 - 700 = -560, which is held at 0.
        if (std::string(c.Case) == "no room above either: at the top") size = QSize(200, 700);
        EXPECT_EQ(BrevantInterface::PopupPlaceUnder(c.P, c.ControlHeight, size, screen), c.Place) << c.Case;
    }
    // A second screen to the right keeps its popups on it.
    EXPECT_EQ(BrevantInterface::PopupPlaceUnder({1950, 100}, 20, popup, QRect(1000, 0, 1000, 800)), QPoint(1800, 100));
}

TEST(BrevantInterface, SkinsByKind)
{
    struct {
        int Kind;
        int Caption;
        int Buttons;
        bool Tool;
        QRgb Color;
    } kinds[] = {{0, 24, 1, false, qRgb(0xD2, 0xD8, 0xEE)},
                 {1, 29, 4, false, qRgb(0xD2, 0xD8, 0xEE)},
                 {2, 17, 1, true, qRgb(0xD2, 0xD8, 0xEE)},
                 {3, 17, 2, true, qRgb(0xEC, 0xEE, 0xF1)},
                 {4, 24, 1, true, qRgb(0xEC, 0xEE, 0xF1)}};
    for (const auto& k : kinds) {
        // A fresh form for each kind keeps the designer count below at one.
        QWidget form;
        TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(&form, k.Kind);
        ASSERT_NE(designer, nullptr) << k.Kind;
        EXPECT_EQ(designer->parent(), &form);
        EXPECT_TRUE(designer->Active());
        EXPECT_EQ(designer->CaptionSetting().Height(), k.Caption) << k.Kind;
        EXPECT_EQ(designer->Buttons().Count(), k.Buttons) << k.Kind;
        EXPECT_EQ(form.windowFlags().testFlag(Qt::Tool), k.Tool) << k.Kind;
        EXPECT_EQ(form.palette().color(QPalette::Window).rgb(), k.Color) << k.Kind;
        EXPECT_FALSE(designer->BorderSetting().LeftPicture().Empty()) << k.Kind;
        EXPECT_GT(designer->FrameMargins().top(), 0) << k.Kind;
        // Only the designer stays with the form: the template is gone.
        EXPECT_EQ(form.findChildren<TECFormDesigner*>().size(), 1u);
    }
    // Kinds outside 0 to 4 yield no designer and leave the form's palette and frame as they were.
    for (int kind : {-1, 5, 7}) {
        QWidget form;
        const QPalette before = form.palette();
        EXPECT_EQ(BrevantInterface::ApplyFormSkin(&form, kind), nullptr);
        EXPECT_TRUE(form.findChildren<TECFormDesigner*>().isEmpty());
        EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(form.palette(), before);
    }
}

TEST(BrevantInterface, HelperTopicsAreCopiedAndShownBesideTheWindow)
{
    struct THelper : BrevantInterface::THelperWindow {
        int Shown = 0, Loaded = 0;
        int Left = 0, Top = 0;
        void ShowTopics(int L, int T, int, int) override
        {
            ++Shown;
            Left = L;
            Top = T;
        }
        void LoadHelpFile() override { ++Loaded; }
    } helper;
    // With no helper window set yet, the topics are only stored; the later count of one shows that
    // this call is not replayed.
    BrevantInterface::SetHelperTopics({"Notes", "Symbols"}, false, 1, 2, 3, 4);
    EXPECT_EQ(BrevantInterface::HelperTopics(), (std::vector<std::string>{"Notes", "Symbols"}));
    BrevantInterface::SetHelperWindow(&helper);
    BrevantInterface::SetHelperTopics({"Chords"}, false, -1000, 0, 0, 0);
    EXPECT_EQ(helper.Shown, 1);
    EXPECT_EQ(helper.Left, -1000);
    // While a lesson runs, new topics are dropped: the list stays at "Chords" and the helper is
    // not shown again.
    BrevantInterface::SetLessonRunning(true);
    BrevantInterface::SetHelperTopics({"Other"}, false, 5, 5, 5, 5);
    EXPECT_EQ(BrevantInterface::HelperTopics(), (std::vector<std::string>{"Chords"}));
    EXPECT_EQ(helper.Shown, 1);
    BrevantInterface::SetLessonRunning(false);
    BrevantInterface::RefreshHelperWindow();
    EXPECT_EQ(helper.Loaded, 1);
    // The helper is a local object, so it is unregistered before it goes out of scope; a refresh
    // without a window then does nothing.
    BrevantInterface::SetHelperWindow(nullptr);
    BrevantInterface::RefreshHelperWindow();
    EXPECT_EQ(helper.Loaded, 1);
}

} // namespace

} // namespace BrevantInterfaceTestCases
