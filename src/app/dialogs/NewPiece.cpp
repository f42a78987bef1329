/*
 * Lets the user compose a section in a sample score, then copies it into a document's score. The
 * constructor lays out the controls, fills the transposition list and builds the sample, in that
 * order. AddSectionFromDialog runs the dialog and, after OK, hands it to InsertSectionFrom, which
 * inserts a piece and has GetPiece fill it. The document's score stays untouched until the dialog
 * is accepted.
 */
#include "dialogs/NewPiece.h"

#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Piece.h"
#include "score/ui/QtCvWindow.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

TFNewPiece::TFNewPiece(QWidget* AParent) : TFSectionForm("FNewPiece", AParent)
{
    setWindowTitle("New Section");
    auto* layout = new QVBoxLayout(Client());
    auto* splitter = new QSplitter(Client());
    auto* data = new QWidget(splitter);
    data->setObjectName("PLeft");
    auto* grid = new QGridLayout(data);
    int row = 0;
    BuildCommon(data, grid, row);
    splitter->addWidget(data);
    splitter->addWidget(CvWindow);
    // Index 1 is the score view, so extra width goes to it and not to the controls on the left.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BBOk = new QPushButton("&Ok", Client());
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", Client());
    BBCancel->setObjectName("BBCancel");
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 540);
    // The controls exist now: the chosen language's texts go on them.
    FLanguage->Translate();

    RestoreBounds(true);
    FillTransports();
    BuildSection();
    CvSimple.SetAutoFillPage(DialogServices::AutoFillPage());
    // The layout is kept when the dialog closes, Ok and Cancel alike.
    FormPlace::AtClose(this, [this] {
        if (TIniFile* ini = ProgramSettings()) {
            SaveBounds();
            SaveLayout(*ini, SettingsSection());
        }
    });
}

void TFNewPiece::BuildSection()
{
    BuildSample([] {});
}

void TFNewPiece::GetPiece(TCvPiece* Target) const
{
    // Without a sample section Target keeps the content it came with.
    if (TCvPiece* sample = Section()) Target->Assign(*sample);
}

TCvPiece* InsertSectionFrom(TCvScore& Score, const TFNewPiece& Dialog)
{
    TCvPiece* piece = nullptr;
    // Inserting and filling share one bracket, so a single undo takes back both.
    Score.Bracketed([&] {
        piece = Score.InsertPiece();
        if (piece) Dialog.GetPiece(piece);
    });
    return piece;
}

bool AddSectionFromDialog(TCvScore& Score, QWidget* Parent)
{
    // The dialog outlives exec() on the stack, so its sample can still be read after it closes.
    TFNewPiece dialog(Parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    InsertSectionFrom(Score, dialog);
    return true;
}
