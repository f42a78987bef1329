/*
 * Damages a valid language file in many ways and reads whatever the reader still accepts, to show
 * that no damage leads it out of its block or into an endless loop. SampleForms gives the intact
 * forms, ReadAll does the look-ups, and the test cuts and changes copies of the written file. Only
 * the intact file has an expected result; for the others it is enough that reading ends.
 */
#include "controls/LanguageFile.h"

#include <gtest/gtest.h>

#include <random>

namespace LanguageFuzzTestCases {

namespace {

std::vector<TLanguageForm> SampleForms()
{
    return {
        {"FAboutModule", {{"BBClose.Caption", std::string("Close")}}, {}},
        {"FProgramModule",
         {{"APlay.Hint", std::string("Play|Plays the score")},
          {"CBStyle.Items", std::vector<std::string>{"Normal", "Bold", "Italic"}},
          {"LTitle.Font", TLanguageFont{"Arial", 204, 10}},
          {"MIZoom.Caption", std::string("&Zoom")}},
         {"Save the changes?", "", "Replace the file?"}},
        {"FProgram", {{"Caption", std::string("Program")}}, {"One"}},
        {"FHelperModule", {}, {"Help"}},
    };
}

// Reads everything a client can read from a file's block.
size_t ReadAll(const std::vector<uint8_t>& file)
{
    TMemoryStream stream(file);
    std::optional<std::vector<uint8_t>> bytes = ReadLanguageBlock(stream);
    // A refused header counts as nothing seen, which is a proper result for a damaged file.
    if (!bytes) return 0;
    TLanguageBlock block(std::move(*bytes));
    size_t seen = 0;
    for (const char* name : {"FAboutModule", "FProgramModule", "FProgram", "FHelperModule", "FAbout", "FZoom", "G"}) {
        std::optional<TLanguageRecord> record = block.FindFormRecord(name);
        if (!record) continue;
        seen += record->Entries().size();
        // Indexes -1 and 4 lie outside even the longest message table here, which has three
        // messages.
        for (int i = -1; i < 5; ++i) seen += record->Message(i).has_value();
    }
    return seen;
}

} // namespace

// Damaged files are read only inside their block (AddressSanitizer watches the
// exactly sized block) and never make a look-up loop.
TEST(LanguageFileMutation, DamagedFilesNeverReadOutsideTheirBlock)
{
    const std::vector<uint8_t> valid = WriteLanguageFile("ENU", SampleForms());
    // FProgramModule gives 4 entries and 3 messages, FProgram one of each, and the other two forms
    // one item each. The three names that are not in the file add nothing.
    EXPECT_EQ(ReadAll(valid), 1u + 7u + 2u + 1u); // entries and messages

    for (size_t n = 0; n < valid.size(); ++n)
        ReadAll(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(n)));

    // The fixed seed makes each round the same on every run, so a failing one can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> file = valid;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % file.size();
            switch (random() % 3) {
            case 0: file[at] = static_cast<uint8_t>(random()); break;
            case 1: file[at] = 0xFF; break; // lengths, counts, links and offsets at their largest
            default: file[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            }
        }
        // The cut comes after the changes, so that raised lengths and links also meet a block that
        // is too short.
        if (round % 5 == 0) file.resize(random() % file.size());
        ReadAll(file);
    }
}

} // namespace LanguageFuzzTestCases
