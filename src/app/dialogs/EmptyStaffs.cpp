/*
 * Lists the staves of the system that holds the cursor measure and applies a show or hide setting
 * to the ticked ones. SetScore builds a two-level tree, parts above their staves, in which each
 * staff node carries a pointer to its layout row. The All and Clear buttons change the ticks in
 * that tree, and Ok turns them into row numbers and hands these to the score in one undo step.
 * SetScore has to run before Ok, and the layout rows must stay alive in between, because the nodes
 * do not own them.
 */
#include "dialogs/EmptyStaffs.h"
#include "libraries/DialogServices.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECPropertyView.h"
#include "platform/Text.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/UndoStep.h"
#include "score/ui/MidiNames.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

using DialogServices::Button;

// The part's own name wins, converted from ANSI to UTF-8. An unnamed part on channel 9 gets the
// Drums text, and any other unnamed part the name of its MIDI program.
std::string PartCaption(const TCvPart& Part, const std::string& Drums)
{
    if (!Part.Name().empty()) return Text::AnsiToUtf8(Part.Name());
    if (Part.Channel() == 9) return Drums;
    return MidiNames::Program(Part.Instrument());
}

// The system of the view's cursor measure in the last layout.
TCvLayoutSystem* CursorSystem(TCvScore& Score, const TCvScoreView& View)
{
    const TCvPiece* piece = Score.GetPiece(View.FCursorPiece);
    if (!piece) return nullptr;
    // The measure count and the list of layouts can differ in length, so the smaller one is the
    // limit: with 12 measures and 10 layouts, cursor measure 10 yields null.
    const int count = std::min<int>(piece->MeasureCount, static_cast<int>(piece->MeasureLayouts.size()));
    if (View.FCursorMeasure < 0 || View.FCursorMeasure >= count) return nullptr;
    const TCvMeasureLayout* record = piece->MeasureLayouts[static_cast<size_t>(View.FCursorMeasure)].get();
    return record ? record->System : nullptr;
}

} // namespace

TFEmptyStaffs::TFEmptyStaffs(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FEmptyStaffs");
    setWindowTitle("Select staves please!");
    BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    QWidget* client = FormPlace::ClientOf(this);
    PVTracks = new TECPropertyView(client);
    PVTracks->setObjectName("PVTracks");
    PVTracks->SetColCount(2);
    PVTracks->SetFixedCols(0);
    PVTracks->SetFixedRows(1);
    PVTracks->SetDefaultRowHeight(18);
    // The first column shows the names. The tick column after it is value 0 of a node, which is
    // the index the other methods read and write.
    TECPropertyColumn* name = PVTracks->Columns().Add();
    name->SetCaption("Name");
    name->SetWidth(204);
    name->SetEditStyle(ECPropertyView::esReadOnly);
    name->SetColor(clCream);
    TECPropertyColumn* shown = PVTracks->Columns().Add();
    shown->SetWidth(24);
    shown->SetAlignment(TAlignment::taRightJustify);
    shown->SetEditType(ECPropertyView::etBoolean);
    shown->SetEditStyle(ECPropertyView::esEdit);
    shown->SetHint("Hide/Show");
    BBAll = Button(client, "BBAll", "All");
    BBClear = Button(client, "BBClear", "Clear");
    BBOk = Button(client, "BBOk", "&Ok");
    BBOk->setDefault(true);
    BBCancel = Button(client, "BBCancel", "Cancel");
    auto* layout = new QVBoxLayout(client);
    layout->addWidget(PVTracks, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBAll);
    buttons->addWidget(BBClear);
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    connect(BBAll, &QPushButton::clicked, this, [this] { BBAllClick(); });
    connect(BBClear, &QPushButton::clicked, this, [this] { BBClearClick(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLEmptyStaffs = new TECFormLanguage(this);
    FLEmptyStaffs->setObjectName("FLEmptyStaffs");
    FLEmptyStaffs->SetLanguage("ENU");
    // The default size comes first so that bounds read afterwards can replace it.
    resize(270, 300);
    FormPlace::ReadBounds(this, "FEmptyStaffs", false);
    FormPlace::KeepBounds(this, "FEmptyStaffs");
}

void TFEmptyStaffs::SetScore(TCvScore* Score)
{
    if (Score == FScore) return;
    // Remembered before the checks below, so a score without a usable cursor system leaves the
    // list empty and a second call with it returns at once.
    FScore = Score;
    const TCvScoreView* view = Score ? Score->ActiveWindow() : nullptr;
    TCvLayoutSystem* system = view ? CursorSystem(*Score, *view) : nullptr;
    if (!system || !system->Page || !system->Piece) return;
    std::vector<TCvPart*> parts;
    // A part view lists just the active part; the other views list all parts of the system's
    // piece.
    if (Score->ViewStyle() == vsPart) {
        if (TCvPart* part = Score->ActivePart()) parts.push_back(part);
    } else {
        parts = system->Piece->Parts();
    }
    const TCvPart* cursorPart = Score->ActivePart();
    const std::string prefix = FLEmptyStaffs->GetMessage(0), drums = FLEmptyStaffs->GetMessage(1);
    // Counts staves across all listed parts, not within one. With FirstRow 4 and parts of two and
    // one staves, the staves map to rows 4, 5 and 6, which relies on the system's rows following
    // the same order as the parts.
    int k = 0;
    for (TCvPart* part : parts) {
        TECPropertyNode* partNode =
            PVTracks->AddNode(nullptr, PartCaption(*part, drums), ECPropertyView::esReadOnly, part);
        // A part's node is only a heading, so its tick cell is hidden.
        partNode->SetCellVisible(1, false);
        for (int s = 0; s < part->StaffCount(); ++s, ++k) {
            const size_t at = static_cast<size_t>(system->FirstRow + k);
            // A row number past the page's rows gives null, and so does a negative one, which
            // becomes huge as size_t. Such a staff is still listed, but disabled, and BBOkClick
            // passes it over.
            TCvLayoutRow* row = at < system->Page->Rows.size() ? system->Page->Rows[at].get() : nullptr;
            TECPropertyNode* staff =
                PVTracks->AddNode(partNode, prefix + std::to_string(s + 1), ECPropertyView::esEdit, row);
            // Just the staff under the cursor starts out ticked.
            staff->SetValue(0, TVariant(part == cursorPart && s == view->FCursorStaff));
            // A staff can be edited only if its row exists and carries the lrShown flag.
            staff->SetEnabled(row && (row->Flags & lrShown) != 0);
        }
    }
    PVTracks->RebuildRows();
}

// Walks the top-level part nodes and sets the staves below them; the part nodes themselves hold no
// tick.
void TFEmptyStaffs::CheckAll(bool Value)
{
    for (int i = 0; i < PVTracks->GetNodeCount(); ++i) {
        TECPropertyNode* part = PVTracks->GetNode(i);
        for (int s = 0; s < part->GetCount(); ++s) part->GetItem(s)->SetValue(0, TVariant(Value));
    }
    PVTracks->update();
}

void TFEmptyStaffs::BBAllClick() { CheckAll(true); }

void TFEmptyStaffs::BBClearClick() { CheckAll(false); }

void TFEmptyStaffs::BBOkClick()
{
    // Without a score or an active window nothing is applied, and the dialog still closes as
    // accepted.
    if (FScore && FScore->ActiveWindow()) {
        // The row numbers are read before anything changes: applying may lay
        // the rows out anew.
        std::vector<int> rows;
        for (int i = 0; i < PVTracks->GetNodeCount(); ++i) {
            TECPropertyNode* part = PVTracks->GetNode(i);
            for (int s = 0; s < part->GetCount(); ++s) {
                TECPropertyNode* staff = part->GetItem(s);
                const auto* row = static_cast<const TCvLayoutRow*>(staff->Data());
                // Copies the number out of the row, so the later calls no longer need the row
                // pointers.
                if (row && staff->GetValue(0).AsBoolean()) rows.push_back(row->RowNumber);
            }
        }
        // One bracket and one shared step cover all rows, so a single undo takes back the whole
        // choice.
        FScore->Bracketed([&] {
            TCvUndoStep* step = FScore->BeginUndoStep(ukSpacing, "");
            // Any FMode other than 0 is passed as 1.
            for (int row : rows) FScore->SetEmptyStaffs(FMode != 0 ? 1 : 0, 254, step, row);
        });
    }
    accept();
}
