#include "libraries/Chord.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ChordNamesTestCases {

namespace {

std::string Joined(const std::vector<TCvChordRecord>& Tokens)
{
    std::string text;
    for (const TCvChordRecord& token : Tokens) text += (text.empty() ? "" : "|") + token.Text;
    return text;
}

// An imported lead sheet's chord symbols are named as the file is read.
TEST(ChordNames, WindowNamesTheChordsOfAnImportedScore)
{
    const auto path = CvTest::CorpusFolder() / "musicxml" / "71a-Chordnames.xml";
    CV_NEED_CORPUS(path);
    TFFileEditor window;
    window.SetFileName(path.string());
    std::vector<std::string> names;
    const TCvPart* part = window.CvScore.GetPiece(0)->GetPart(0);
    for (int m = 0; m < part->MeasureCount(); ++m)
        for (const TCvItem* item : part->GetMeasure(m)->Items())
            if (item->Kind() == 31) names.push_back(Joined(static_cast<const TCvChord*>(item)->Records()));
    ASSERT_EQ(names.size(), 8u);
    // A major triad is its root; a major seventh "maj7" with its raised
    // eleventh; added tones with an alteration are named like alterations.
    EXPECT_EQ(names[0], "C");
    EXPECT_EQ(names[1], "C|maj|7|#11");
    EXPECT_EQ(names[2], "B|7|#5|#9");
    for (const std::string& name : names) EXPECT_FALSE(name.empty());
}

} // namespace

} // namespace ChordNamesTestCases
