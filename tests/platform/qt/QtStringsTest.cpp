/*
 * Checks that UTF-8 text survives conversion to QString and back.
 */
#include "platform/qt/QtStrings.h"

#include <gtest/gtest.h>

namespace QtStringsTestCases {

TEST(QtStrings, Utf8RoundTripKeepsNonAsciiAndEmbeddedNul)
{
    // Without the explicit length the string would end at the NUL.
    const std::string text("Fl\xC3\xBBte \xE2\x99\xAF\0x", 12);
    QString q = ToQString(text);
    EXPECT_EQ(q.size(), 9);
    EXPECT_EQ(FromQString(q), text);
}

} // namespace QtStringsTestCases
