// A library's change notice: who is told, and subscriptions that end before
// or after the notice, or while it is being told.
#include "platform/LibraryNotice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace LibraryNoticeTestCases {

namespace {

TEST(LibraryNotice, TellsEveryUserUntilItsUseEnds)
{
    TLibraryNotice notice;
    std::vector<const void*> first, second;
    int entry = 0;
    std::optional<TLibraryNotice::TUse> a(notice.Subscribe([&](const void* E) { first.push_back(E); }));
    TLibraryNotice::TUse b = notice.Subscribe([&](const void* E) { second.push_back(E); });
    notice.Tell(&entry);
    notice.Tell();
    EXPECT_EQ(first, (std::vector<const void*>{&entry, nullptr}));
    EXPECT_EQ(second, first);
    a.reset();
    EXPECT_EQ(notice.Users(), 1);
    notice.Tell(&entry);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 3u);
    // A use moved keeps its subscription; the one it replaces ends.
    TLibraryNotice::TUse c = std::move(b);
    b = notice.Subscribe([&](const void*) { first.push_back(nullptr); });
    b = std::move(c);
    EXPECT_EQ(notice.Users(), 1);
    notice.Tell();
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 4u);
}

TEST(LibraryNotice, AUseMayOutliveItsNoticeOrEndWhileBeingTold)
{
    auto notice = std::make_unique<TLibraryNotice>();
    int told = 0;
    std::optional<TLibraryNotice::TUse> own, other, late;
    // The first user ends its own and the next user's subscription when told.
    own = notice->Subscribe([&](const void*) {
        ++told;
        own.reset();
        other.reset();
        late = notice->Subscribe([&](const void*) { ++told; });
    });
    other = notice->Subscribe([&](const void*) { told += 100; });
    notice->Tell();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(notice->Users(), 1);
    notice->Tell();
    EXPECT_EQ(told, 2);
    notice.reset();
    late.reset(); // after its notice: nothing to end
}

} // namespace

} // namespace LibraryNoticeTestCases
