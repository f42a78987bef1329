/*
 * Tests format registration, the grouping of several formats into one copy, and replacement of the
 * application's clipboard object. A counting backend is installed for the length of a test, and
 * its counter shows when TClipboard really hands content over: at once outside Open, otherwise at
 * the outermost Close.
 */
#include "platform/Clipboard.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace ClipboardTestCases {

namespace {

// The in-process backend, recording every replacement of the content.
class TCountingBackend : public TMemoryClipboardBackend {
public:
    // Counts the call, then lets the in-process backend store the data, so that reading back still
    // works.
    void SetData(const std::vector<TClipboardFormatData>& Formats) override
    {
        ++Sets;
        TMemoryClipboardBackend::SetData(Formats);
    }
    int Sets = 0;
};

// Installs the counting backend and puts the former one back at the end. Backend must stay
// declared before Previous, whose initialiser passes its address on; the destructor body runs
// before Backend is destroyed, so the global pointer does not outlive it.
struct TBackendScope {
    TCountingBackend Backend;
    TClipboardBackend* Previous = SetClipboardBackend(&Backend);
    ~TBackendScope() { SetClipboardBackend(Previous); }
};

} // namespace

TEST(Clipboard, FormatsAreRegisteredByName)
{
    const unsigned a = RegisterClipboardFormat("TestFormatA");
    const unsigned b = RegisterClipboardFormat("TestFormatB");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    // Names are matched without regard to case, and the name read back keeps the spelling first
    // registered.
    EXPECT_EQ(RegisterClipboardFormat("testformata"), a);
    EXPECT_EQ(ClipboardFormatName(a), "TestFormatA");
    EXPECT_EQ(ClipboardFormatName(1), "");
    EXPECT_THROW(RegisterClipboardFormat(""), Exception);
}

TEST(Clipboard, ACopyPutsAllItsFormatsAtOnce)
{
    TBackendScope scope;
    TClipboard clipboard;
    const unsigned a = RegisterClipboardFormat("TestFormatA");
    const unsigned b = RegisterClipboardFormat("TestFormatB");
    const uint8_t one[] = {1, 2, 3};
    const uint8_t two[] = {9};

    clipboard.SetBuffer(a, one, 3); // outside Open: at once
    EXPECT_EQ(scope.Backend.Sets, 1);
    EXPECT_TRUE(clipboard.HasFormat(a));

    clipboard.Open();
    // Opens nest: two need two closes before anything is written.
    clipboard.Open();
    clipboard.SetBuffer(b, two, 1);
    clipboard.Close();
    EXPECT_EQ(scope.Backend.Sets, 1); // still inside the outer Open
    clipboard.SetBuffer(a, two, 1);
    clipboard.SetBuffer(a, one, 2); // the last data of a format counts
    clipboard.Close();
    EXPECT_EQ(scope.Backend.Sets, 2);

    std::vector<uint8_t> data;
    ASSERT_TRUE(clipboard.GetBuffer(a, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2}));
    ASSERT_TRUE(clipboard.GetBuffer(b, data));
    EXPECT_EQ(data, (std::vector<uint8_t>{9}));

    // A new copy replaces the whole content; an Open without data changes nothing.
    clipboard.SetBuffer(b, nullptr, 0);
    EXPECT_FALSE(clipboard.HasFormat(a));
    ASSERT_TRUE(clipboard.GetBuffer(b, data));
    EXPECT_TRUE(data.empty());
    clipboard.Open();
    clipboard.Close();
    clipboard.Close(); // unmatched: ignored
    // Three writes in all: the first SetBuffer, the outer Close and the empty SetBuffer.
    EXPECT_EQ(scope.Backend.Sets, 3);
    // 5 lies below 0xC000, where registered formats begin: writing it raises, while reading it
    // just returns false.
    EXPECT_THROW(clipboard.SetBuffer(5, one, 1), Exception);
    EXPECT_FALSE(clipboard.GetBuffer(5, data));
}

TEST(Clipboard, TheApplicationsClipboardObjectCanBeReplaced)
{
    TClipboard* standard = Clipboard();
    TClipboard mine;
    EXPECT_EQ(SetClipboard(&mine), standard);
    EXPECT_EQ(Clipboard(), &mine);
    // The standard object has to go back before mine goes out of scope, or Clipboard() would
    // return a dangling pointer.
    EXPECT_EQ(SetClipboard(standard), &mine);
    EXPECT_EQ(Clipboard(), standard);
}

} // namespace ClipboardTestCases
