// A document window opens a MIDI file, which gives no page, on a new score's page.

#include "score/model/LayoutPage.h"
#include "score/model/Page.h"
#include "shell/FileEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace OpenedMidiFileTestCases {

TEST(OpenedMidiFile, PrintsOnANewScoresPage)
{
    // One track of sixteen quarters, C5 up the scale and again, division 128.
    std::string track;
    for (int k = 0; k < 16; ++k) {
        const char key = static_cast<char>(72 + (k % 8 < 3 ? 2 * (k % 8) : 2 * (k % 8) - 1));
        track += std::string("\x00\x90", 2) + key + '\x64' + std::string("\x81\x00\x80", 3) + key + '\x40';
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    auto be32 = [](size_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "opened-midi";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "scale.mid";
    std::ofstream(file, std::ios::binary)
        << std::string("MThd\0\0\0\6\0\0\0\1\0\x80", 14) << "MTrk" << be32(track.size()) << track;

    TFFileEditor editor;
    editor.SetFileName(file.string());
    const TCvPage& page = *editor.CvScore.Page();
    EXPECT_DOUBLE_EQ(page.Tenths(TCvPage::diWidth), 2100);
    EXPECT_DOUBLE_EQ(page.Tenths(TCvPage::diHeight), 2970);
    EXPECT_DOUBLE_EQ(page.Tenths(TCvPage::diLeftMargin), 100);
    // The four measures stand on one system of one page (on the bare model's
    // 100 x 80 mm page a measure took a page).
    EXPECT_EQ(editor.CvScore.PageCount, 1);
    ASSERT_FALSE(editor.CvScore.PageRecords().empty());
    EXPECT_EQ(editor.CvScore.PageRecords()[0]->SystemCount, 1);
}

} // namespace OpenedMidiFileTestCases
