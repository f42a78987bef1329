/*
 * Checks that building a rule on a null window throws, and that a window's own rule starts
 * visible, 24 pixels wide, in black 7-point type, and follows the window's visibility switch.
 */
#include "score/render/Rule.h"
#include "platform/Exception.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

namespace RuleTestCases {

TEST(Rule, BelongsToAViewAndStartsVisible)
{
    EXPECT_THROW(TCvRule{nullptr}, Exception);
    TCvWindow view;
    const TCvRule& rule = view.Rule();
    EXPECT_EQ(rule.Window(), &view);
    EXPECT_TRUE(rule.Visible());
    EXPECT_EQ(rule.Width(), 24);
    EXPECT_EQ(rule.Font().Name, "Times New Roman");
    EXPECT_EQ(rule.Font().Size(), 7);
    EXPECT_EQ(rule.Font().Color, clBlack);
    view.SetRuleVisible(false);
    EXPECT_FALSE(rule.Visible());
}

} // namespace RuleTestCases
