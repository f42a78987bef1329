#include "dialogs/NewPiece.h"

#include "dialogs/DialogServices.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Piece.h"
#include "score/ui/QtCvWindow.h"
#include "shell/ProgramSettings.h"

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

    RestoreBounds(true);
    FillTransports();
    BuildSection();
    CvSimple.SetAutoFillPage(DialogServices::AutoFillPage());
}

TFNewPiece::~TFNewPiece()
{
    if (TIniFile* ini = ProgramSettings()) {
        SaveBounds();
        SaveLayout(*ini, SettingsSection());
    }
}

void TFNewPiece::BuildSection()
{
    TIniFile* ini = ProgramSettings();
    const std::string s = SettingsSection();
    auto read = [&](const char* Key, int Default) { return ini ? ini->ReadInteger(s, Key, Default) : Default; };
    CvSimple.BeginUpdate();
    try {
        Busy([&] {
            TVParts->clear();
            CvSimple.ClearPieces();
            TCvPiece* piece = CvSimple.AddPiece();
            Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedX], 500);
            Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedY], 700);
            piece->SetTempo(60);
            UDTempo->setValue(60);
            CBAuftakt->setChecked(false);
            piece->SetPickup(4);
            UDAufTaktNotes->setValue(0);
            CBAuftaktSize->setCurrentIndex(CBAuftaktSize->findText("4"));
            const bool sizeUse = ini ? ini->ReadBool(s, "SizeUse", true) : true;
            CBTimeSignature->setChecked(sizeUse);
            int word = read("Size", 1028);
            const int symbol = read("SizeStyle", 0);
            if ((word >> 8 & 0xFF) == 0 || (word >> 8 & 0xFF) > 20) word = (4 << 8) | (word & 0xFF);
            if (const int d = word & 0xFF; d != 2 && d != 4 && d != 8 && d != 16) word = (word & 0xFF00) | 4;
            ShowTimeSignature(static_cast<uint16_t>(word), static_cast<uint8_t>(symbol));
            BuildColumn(piece, static_cast<uint16_t>(word), static_cast<uint8_t>(symbol), sizeUse);
            UpdateSymbolButtons();
            if (TCvColumn* column = piece->GetColumn(0)) {
                TCvItem* numbers = NewMark(ikMeasureNumber, column);
                numbers->PutU16(MarkBlock::Length, 1);
                numbers->PutU8(MarkBlock::Flags, static_cast<uint8_t>(DialogServices::NumberStyle()));
            }
            BuildFirstPart(piece, ini, s);
        });
    } catch (...) {
        CvSimple.EndUpdate();
        throw;
    }
    CvSimple.EndUpdate();
    UpdatePartNames();
    TVParts->expandAll();
    TVPartsChange();
}

void TFNewPiece::GetPiece(TCvPiece* Target) const
{
    if (TCvPiece* sample = Section()) Target->Assign(*sample);
}

TCvPiece* InsertSectionFrom(TCvScore& Score, const TFNewPiece& Dialog)
{
    TCvPiece* piece = nullptr;
    Score.Bracketed([&] {
        piece = Score.InsertPiece();
        if (piece) Dialog.GetPiece(piece);
    });
    return piece;
}

bool AddSectionFromDialog(TCvScore& Score, QWidget* Parent)
{
    TFNewPiece dialog(Parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    InsertSectionFrom(Score, dialog);
    return true;
}
