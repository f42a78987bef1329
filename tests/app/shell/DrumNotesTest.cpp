// The drum codes the document window gives note entry and recording: the
// chosen style + 5, 0 while the drum-note button is up; a style of the
// palette's list has every style registered in the score first.
#include "controls/ECCharButton.h"
#include "palettes/DrumStyles.h"
#include "palettes/Notes.h"
#include "score/model/Score.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace DrumNotesTestCases {

namespace {

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "drumnotes";

// Gives each test fresh program settings and a main window that is made only when Open() is
// called.
class DrumNotes : public ::testing::Test {
protected:
    DrumNotes()
    {
        std::filesystem::create_directories(Folder);
        // Choices saved by an earlier run must not affect this one.
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
    }
    ~DrumNotes() override
    {
        // The window goes while the settings still exist. Left to the member's own destruction, it
        // would go after this body, when they are already finalized.
        Main.reset();
        FinalizeProgramSettings();
    }
    // Converts a MusicXML score to the program's own format and opens it the way the command line
    // does. The editor belongs to Main, so the reference holds only as long as Main does.
    TFFileEditor& Open()
    {
        const auto score = Folder / "Pitches.sfd";
        TCvScore s;
        s.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        s.SaveToFile(score.string());
        Main = std::make_unique<TFProgramModule>();
        std::string errors;
        EXPECT_EQ(OpenCommandLineFiles(*Main, {score.string()}, nullptr, errors), 1) << errors;
        return *Main->GetActiveEditor();
    }
    std::unique_ptr<TFProgramModule> Main;
};

TEST_F(DrumNotes, TheChosenStylePlusFiveAndItsStylesRegistered)
{
    // Stands ahead of Open(), which loads this very file.
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    const int styles = DrumStyles::PaletteStyles().Count();
    // More than one style is needed to tell registering the whole list from registering just the
    // chosen one.
    ASSERT_GT(styles, 1);
    TFNotes* notes = Main->Notes();
    ASSERT_NE(notes, nullptr);
    // The code is the style plus 5: 1 gives 6 and 255 gives 260. With the button up it is 0
    // whatever the style, and nothing is registered.
    const struct {
        const char* Case;
        bool Down;
        int Style;
        int Code;
        bool Registers;
    } cases[] = {
        {"button up", false, 1, 0, false},
        {"a style of the list", true, 1, 6, true},
        {"the standard style", true, 255, 260, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Each count must come from the call that follows, not from the case before.
        editor.CvScore.ClearDrumInstruments();
        notes->CBDrumNote->SetDown(c.Down);
        notes->DrumStyle = c.Style;
        EXPECT_EQ(editor.GetActiveDrumNote(), c.Code);
        EXPECT_EQ(editor.CvScore.DrumInstruments.Count(), c.Registers ? styles : 0);

        // The Recording palette's choice gives the same, but 0 for the standard style.
        editor.CvScore.ClearDrumInstruments();
        editor.FRecordChoices.DrumNote = c.Down;
        editor.FRecordChoices.DrumStyle = c.Style;
        // Here 255 gives 0 instead of 260; the other two cases match note entry. Asking for the
        // code is also what registers the styles, so the count is read afterwards.
        EXPECT_EQ(editor.GetRecordingDrumNote(), c.Style == 255 ? 0 : c.Code);
        EXPECT_EQ(editor.CvScore.DrumInstruments.Count(), c.Registers ? styles : 0);
    }
}

} // namespace

} // namespace DrumNotesTestCases
