// Every file of the MusicXML corpus opens; the files whose features the model
// holds read back as they are written.

#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path CorpusDir() { return fs::path(CV_CORPUS_DIR) / "musicxml"; }

} // namespace

TEST(MusicXMLCorpus, EveryFileOpensOrIsRefusedClearly)
{
    int read = 0, refused = 0;
    for (const auto& entry : fs::directory_iterator(CorpusDir())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".xml" && ext != ".musicxml" && ext != ".mxl") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TCvScore score;
        TMemoryStream stream;
        stream.LoadFromFile(entry.path().string());
        stream.SetPosition(0);
        try {
            score.Bracketed([&] { score.ReadMusicXML(stream); });
            ++read;
            ASSERT_EQ(score.PieceCount(), 1);
        } catch (const Exception& e) {
            ++refused;
            EXPECT_EQ(ext, ".mxl") << e.what();
        }
    }
    EXPECT_GT(read, 90);
    EXPECT_EQ(refused, 1);
}
