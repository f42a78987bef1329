// A MusicXML file that is not well-formed opens only when the user agrees.

#include "../ModalAnswers.h"
#include "platform/Exception.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "shell/FileEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace DamagedFileTestCases {

namespace {

std::string Damaged() { return (std::filesystem::path(CV_TEST_DATA_DIR) / "musicxml" / "damaged.xml").string(); }

} // namespace

// The same file is opened twice in separate editors, refused first and then accepted.
TEST(DamagedFile, TheWindowAsksAndARefusedFileStaysUnopened)
{
    AppTest::TModalAnswers answers;
    // Queued ahead of the call, because SetFileName does not return while its question is open.
    answers.Add(answers.Click("No"));
    TFFileEditor refused;
    // Taken before the attempt, so the comparison below does not assume how many pieces a new
    // editor holds.
    const int pieces = refused.CvScore.PieceCount();
    // A refusal reaches the caller as EAbort, not as a normal return.
    EXPECT_THROW(refused.SetFileName(Damaged()), EAbort);
    ASSERT_EQ(answers.Texts.size(), 1u);
    const std::string& question = answers.Texts[0];
    EXPECT_NE(question.find(Damaged()), std::string::npos) << question;
    // The question must name the place and kind of the damage along with the file's path.
    EXPECT_NE(question.find("line 11: </pitch> also ends <octave>"), std::string::npos) << question;
    EXPECT_NE(question.find("Open what could be read?"), std::string::npos) << question;
    EXPECT_EQ(refused.CvScore.PieceCount(), pieces); // as it was

    answers.Add(answers.Click("Yes"));
    TFFileEditor accepted;
    accepted.SetFileName(Damaged());
    // Counts both answers, so the second file was asked about too.
    EXPECT_EQ(answers.Answered(), 2u);
    ASSERT_EQ(accepted.CvScore.PieceCount(), 1);
    // Accepting keeps what could be read: one piece whose first part has one measure.
    EXPECT_EQ(accepted.CvScore.GetPiece(0)->GetPart(0)->MeasureCount(), 1);
}

} // namespace DamagedFileTestCases
