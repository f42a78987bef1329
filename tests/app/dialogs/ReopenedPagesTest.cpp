// A score's pages come from its file and the program's switches alone, not
// from the tab it opens in: the wizard's new score, saved and opened again in
// the first tab of a program started anew, and then an untouched Composition
// properties OK, lay out the same measures at the same places.

#include "DialogFixture.h"
#include "ScoreDocument.h"

#include "dialogs/CompositionProperties.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace DialogTest;

namespace ReopenedPagesTestCases {

namespace {

class ReopenedPages : public TDialogFixture {};

// Each page's systems: their measures' left and right edges, and the rows'
// top lines.
std::string Pages(TCvScore& S)
{
    std::ostringstream out;
    for (int p = 0; p < S.PageCount && p < static_cast<int>(S.PageRecords().size()); ++p) {
        const TCvLayoutPage& page = *S.PageRecords()[p];
        out << "page " << p << "\n";
        for (int s = 0; s < page.SystemCount; ++s) {
            const TCvLayoutSystem& system = *page.Systems[s];
            out << " system";
            for (int m = 0; m < system.MeasureCount; ++m)
                out << " " << system.Measures[m]->Left << "-" << system.Measures[m]->Right;
            out << " rows";
            for (int r = system.FirstRow; r <= system.LastRow && r < page.RowCount; ++r)
                out << " " << page.Rows[r]->TopLine;
            out << "\n";
        }
    }
    return out.str();
}

// Quarter notes in the first measures of every part, so that the systems
// hold music of their own widths.
void AddMusic(TCvScore& S, int Measures)
{
    S.Bracketed([&] {
        for (TCvPart* part : S.GetPiece(0)->Parts())
            for (int m = 0; m < Measures; ++m) {
                while (part->MeasureCount() <= m) part->AddMeasure();
                TCvMeasure* measure = part->GetMeasure(m);
                for (int n = 0; n < 4; ++n) {
                    auto* note = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, measure));
                    note->PutU8(NoteBlock::Pitch, static_cast<uint8_t>(4 * 16 + (m + n) % 7));
                    note->PutU16(NoteBlock::Position, static_cast<uint16_t>(128 * n));
                    note->PutU16(NoteBlock::Length, 128);
                    note->PutU16(NoteBlock::Duration, 128);
                }
            }
        S.Recalculate(0);
    });
}

} // namespace

TEST_F(ReopenedPages, SavedAndOpenedAgainAndAfterAnUntouchedPropertiesOk)
{
    // With the switch that fills the pages on and off.
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "pages filled" : "pages not filled");
        Ini().WriteBool("Effects", "AutoMeasure", fill);
        const std::string file = (FFolder / "Reopened.sfd").string();
        std::string before;
        {
            TFProgramModule main;
            TFFileEditor* made = WizardDocument(main);
            AddMusic(made->CvScore, 9);
            before = Pages(made->CvScore);
            made->CvScore.SaveToFile(file);
        }
        ASSERT_NE(before.find("system"), std::string::npos);
        // The program started again opens the file in its first tab.
        TFProgramModule main;
        ASSERT_TRUE(main.OpenFile(file, false));
        TCvScore& opened = main.GetActiveEditor()->CvScore;
        EXPECT_EQ(Pages(opened), before);

        TFCompositionProperties dialog;
        dialog.SetScore(&opened);
        dialog.BBOk->click();
        EXPECT_EQ(Pages(opened), before);
    }
}

} // namespace ReopenedPagesTestCases
