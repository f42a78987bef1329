/*
 * Tests the two helpers that control what happens to an exception: TryFinally runs a cleanup after
 * the body and lets the error go on, NeverRaise runs a step and swallows it.
 */
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace ExceptionTestCases {

TEST(TryFinally, CleanupRunsOnEveryPathAndTheErrorGoesOn)
{
    std::string log;
    TryFinally([&] { log += "body "; }, [&] { log += "cleanup"; });
    EXPECT_EQ(log, "body cleanup");

    log.clear();
    EXPECT_THROW(TryFinally([&] { throw EReadError("Stream read error"); }, [&] { log += "cleanup"; }), EReadError);
    EXPECT_EQ(log, "cleanup");

    // What the cleanup raises takes the body's place.
    try {
        // Body and cleanup raise different types, so the handlers can tell which one came out. An
        // exception leaving a destructor during unwinding would end the program, so the cleanup
        // cannot simply be run from one.
        TryFinally([] { throw EReadError("body"); }, [] { throw Exception("cleanup"); });
        FAIL() << "nothing raised";
    } catch (const EReadError&) {
        FAIL() << "the body's error went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "cleanup");
    }
}

TEST(NeverRaise, DropsWhatTheStepRaises)
{
    // Set just before the throw, to prove that the step was really run and not skipped.
    bool ran = false;
    EXPECT_NO_THROW(NeverRaise([&] {
        ran = true;
        throw Exception("handler");
    }));
    EXPECT_TRUE(ran);
}

} // namespace ExceptionTestCases
