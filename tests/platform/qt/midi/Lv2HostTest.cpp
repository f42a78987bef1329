// The LV2 instrument host: a plug-in is found by its URI, takes MIDI events
// and sounds; what is no instrument or not installed gets no handle.

#include "platform/qt/midi/Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Lv2HostTestCases {

// What a packaged plug-in keeps until the process ends is the plug-in's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:lilv_plugin_instantiate\nleak:/lv2/\n"; }

namespace {

double Peak(const std::vector<float>& Samples)
{
    double peak = 0;
    for (float s : Samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

TEST(Lv2Host, UnknownPluginsGetNoHandle)
{
    TLv2Host host("none");
    EXPECT_EQ(host.Handle("urn:corvantide:no-such-plugin"), 0);
    EXPECT_EQ(host.Handle("urn:corvantide:no-such-plugin"), 0); // not tried again
    EXPECT_FALSE(host.ProcessEvent(0, 0x90, 60, 100));
    EXPECT_FALSE(host.ProcessEvent(12345, 0x90, 60, 100));
    // The LV2 example plug-ins, when installed, are no instruments.
    EXPECT_EQ(host.Handle("http://lv2plug.in/plugins/eg-amp"), 0);
}

TEST(Lv2Host, AnInstalledInstrumentSoundsItsNotes)
{
    TLv2Host host("none");
    const std::vector<std::string> uris = host.InstrumentUris();
    if (uris.empty()) GTEST_SKIP() << "no LV2 instrument plug-in is installed (e.g. the Debian package so-synth-lv2)";
    // A packaged plug-in may fail to load (a library built for another system).
    std::string uri;
    intptr_t handle = 0;
    for (const std::string& u : uris)
        if ((handle = host.Handle(u)) != 0) {
            uri = u;
            break;
        }
    if (handle == 0) GTEST_SKIP() << "no installed LV2 instrument plug-in loads";
    EXPECT_EQ(host.Handle(uri), handle); // loaded once
    std::vector<float> left(4410), right(4410);
    host.Render(left.data(), right.data(), 4410);
    const double quiet = Peak(left);
    ASSERT_TRUE(host.ProcessEvent(handle, 0x90, 57, 127));
    double loud = 0;
    for (int block = 0; block < 5; ++block) {
        host.Render(left.data(), right.data(), 4410);
        loud = std::max(loud, Peak(left) + Peak(right));
    }
    EXPECT_GT(loud, std::max(0.001, quiet * 10)) << uri;
}

} // namespace

} // namespace Lv2HostTestCases
