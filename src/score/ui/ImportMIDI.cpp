/*
 * Asks for the quantisation unit and the import switches before a MIDI file is read, and decides
 * which files are worth asking about. OpenAskingImportOptions checks the extension, then the
 * chunks, and hands Open either nil or the accepted dialog. The widgets themselves hold the
 * choices: GetQuantize, CopyOptions and WriteSettings read them straight from the buttons and
 * boxes. The constructor lays stored settings over its defaults, and the destructor writes the
 * state back, after Cancel as well as after OK.
 */
#include "score/ui/ImportMIDI.h"

#include "controls/ECCharButton.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SymbolFont.h"
#include "score/model/Score.h"
#include "score/ui/IntToken.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

constexpr const char* Section = "ImportMIDIForm";

// A note button: the symbol of its note value, one of a group of which one is down.
TECCharButton* NoteButton(QWidget* Parent, int Symbol)
{
    auto* button = new TECCharButton(Parent);
    TFont font;
    font.Name = SymbolFont::SymbolsFamily;
    font.SetSize(18);
    button->SetParentFont(false);
    button->SetFont(font);
    button->SetByte(Symbol);
    // SetQuantize presses one button and releases none, so it relies on this shared group number
    // to leave a single one down.
    button->SetGroupIndex(1);
    button->setFixedSize(28, 36);
    button->SetPosX(9);
    button->SetPosY(-6);
    return button;
}

} // namespace

TFImportMIDI::TFImportMIDI(QWidget* AParent, TIniFile* Settings) : QDialog(AParent), FSettings(Settings)
{
    setWindowTitle("Import MIDI");
    LQuantize = new QLabel("Quantize", this);
    auto* notes = new QWidget(this);
    CBNote4 = NoteButton(notes, 44);
    CBNote8 = NoteButton(notes, 45);
    CBNote16 = NoteButton(notes, 46);
    CBNote32 = NoteButton(notes, 47);
    CBNote64 = NoteButton(notes, 48);
    CBOneStaff = new QCheckBox("Only one staff per track", this);
    CBTrackNames = new QCheckBox("Add track names", this);
    CBTriplet = new QCheckBox("Duplet, Triplet, Quadruplet ..", this);
    CBAutoClefs = new QCheckBox("Autoplace cleffs", this);
    CBHideEmptyStaffs = new QCheckBox("Hide empty staves", this);
    BBOk = new QPushButton("&Ok", this);
    BBCancel = new QPushButton("Cancel", this);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout(notes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (TECCharButton* b : {CBNote4, CBNote8, CBNote16, CBNote32, CBNote64}) row->addWidget(b);
    auto* quantize = new QHBoxLayout;
    quantize->addWidget(LQuantize);
    quantize->addSpacing(8);
    quantize->addWidget(notes);
    quantize->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* form = new QVBoxLayout(this);
    form->addLayout(quantize);
    form->addSpacing(4);
    for (QCheckBox* c : {CBOneStaff, CBTrackNames, CBTriplet, CBAutoClefs, CBHideEmptyStaffs}) form->addWidget(c);
    form->addSpacing(8);
    form->addLayout(buttons);
    // Holds the dialog at the size its layout asks for, which is why ReadSettings restores the
    // position and not the size.
    form->setSizeConstraint(QLayout::SetFixedSize);

    // These choices stand when there is no settings file. ReadSettings names the same values as
    // its fallbacks, so a changed default has to be changed in both places.
    SetQuantize(32);
    CBTriplet->setChecked(true);
    CBAutoClefs->setChecked(true);
    CBHideEmptyStaffs->setChecked(true);
    if (FSettings) ReadSettings();
}

TFImportMIDI::~TFImportMIDI()
{
    if (!FSettings) return;
    // An exception that left a destructor would end the program, so it is stopped here.
    try {
        WriteSettings();
    } catch (const std::exception&) {
        // A settings file that cannot be written loses the choices, not the import.
    }
}

int TFImportMIDI::GetQuantize() const
{
    if (CBNote4->Down()) return 128;
    if (CBNote8->Down()) return 64;
    if (CBNote16->Down()) return 32;
    if (CBNote32->Down()) return 16;
    // Stands for the 64th button without testing it, so it would also be the answer if no button
    // were down.
    return 8;
}

void TFImportMIDI::SetQuantize(int Value)
{
    switch (Value) {
    case 8: CBNote64->SetDown(true); break;
    case 16: CBNote32->SetDown(true); break;
    case 32: CBNote16->SetDown(true); break;
    case 64: CBNote8->SetDown(true); break;
    case 128: CBNote4->SetDown(true); break;
    default: break;
    }
}

void TFImportMIDI::CopyOptions(TCvScore& Score) const
{
    Score.Quantize = static_cast<uint16_t>(GetQuantize());
    Score.OneStaff = CBOneStaff->isChecked();
    Score.TrackNames = CBTrackNames->isChecked();
    Score.Triplet = CBTriplet->isChecked();
    Score.AutoClefs = CBAutoClefs->isChecked();
    Score.HideEmpty = CBHideEmptyStaffs->isChecked();
}

void TFImportMIDI::ReadSettings()
{
    std::string bounds = FSettings->ReadString(Section, "Bounds", "");
    if (!bounds.empty()) {
        const QRect frame = frameGeometry();
        // Each call shortens the text by one number, so these four must keep the order in which
        // WriteSettings joins them. A number that cannot be read keeps the present frame's value.
        int left = ScoreUi::CutIntToken(bounds, frame.left());
        int top = ScoreUi::CutIntToken(bounds, frame.top());
        const int width = ScoreUi::CutIntToken(bounds, frame.width());
        const int height = ScoreUi::CutIntToken(bounds, frame.height());
        // Width and height serve only this test for a place wholly beyond the left or top edge.
        // With "-900,40,400,300" left is below -400 and becomes 0, while top stays 40.
        if (left < -width) left = 0;
        if (top < -height) top = 0;
        move(left, top);
    }
    // A stored number that matches none of the five units is ignored by SetQuantize, which leaves
    // the constructor's 32 pressed.
    SetQuantize(FSettings->ReadInteger(Section, "Quantize", 32));
    CBOneStaff->setChecked(FSettings->ReadBool(Section, "OneStaff", false));
    CBTrackNames->setChecked(FSettings->ReadBool(Section, "TrackNames", false));
    CBTriplet->setChecked(FSettings->ReadBool(Section, "Triplet", true));
    CBAutoClefs->setChecked(FSettings->ReadBool(Section, "AutoClefs", true));
    CBHideEmptyStaffs->setChecked(FSettings->ReadBool(Section, "HideEmpty", true));
}

void TFImportMIDI::WriteSettings()
{
    const QRect frame = frameGeometry();
    FSettings->WriteString(Section, "Bounds",
                           std::to_string(frame.left()) + "," + std::to_string(frame.top()) + "," +
                               std::to_string(frame.width()) + "," + std::to_string(frame.height()));
    FSettings->WriteInteger(Section, "Quantize", GetQuantize());
    FSettings->WriteBool(Section, "OneStaff", CBOneStaff->isChecked());
    FSettings->WriteBool(Section, "TrackNames", CBTrackNames->isChecked());
    FSettings->WriteBool(Section, "Triplet", CBTriplet->isChecked());
    FSettings->WriteBool(Section, "AutoClefs", CBAutoClefs->isChecked());
    FSettings->WriteBool(Section, "HideEmpty", CBHideEmptyStaffs->isChecked());
}

bool AsksImportOptions(const std::string& FileName)
{
    std::string extension = ExtractFileExt(FileName);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may give.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mid" || extension == ".midi" || extension == ".kar" || extension == ".rmi";
}

// Steps from chunk to chunk by the stored lengths without reading their contents. In a 30-byte
// file a "JUNK" chunk of length 4 moves the position from 0 to 8 and then 12, where an "MThd" of
// length 6 fits the 10 bytes left after its head and gives true. An empty file never enters the
// loop and gives false.
bool HoldsMidiHeader(const std::string& FileName)
{
    std::ifstream file(FileName, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    // A RIFF wrapper is left to the reader.
    char head[12];
    // The RIFF length in bytes 4 to 7 is not looked at. A RIFF file of another kind falls through
    // and is walked like any other chunk.
    if (size >= 12 && file.read(head, 12) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0)
        return true;
    // Chunks up to the header chunk, as the reader walks them: a track
    // before it or a chunk longer than the file is not a MIDI file.
    std::streamoff at = 0;
    while (size - at >= 8) {
        // seekg does nothing on a stream in a failed state, so the state is cleared first.
        file.clear();
        file.seekg(at);
        unsigned char chunk[8];
        if (!file.read(reinterpret_cast<char*>(chunk), 8)) return false;
        // The length is big-endian: 00 00 01 02 gives 258. The first byte is widened before its
        // shift, as 0x80 or more moved up by 24 bits would overflow an int; the other three fit.
        const std::streamoff length =
            static_cast<std::streamoff>(chunk[4]) << 24 | chunk[5] << 16 | chunk[6] << 8 | chunk[7];
        at += 8;
        // Comes before the name tests, so a header chunk cut short by the end of the file is
        // refused too. It also keeps the position from passing the size.
        if (length > size - at) return false;
        if (std::memcmp(chunk, "MThd", 4) == 0) return true;
        if (std::memcmp(chunk, "MTrk", 4) == 0) return false;
        at += length;
    }
    return false;
}

bool OpenAskingImportOptions(const std::string& FileName, TIniFile* Settings, QWidget* Parent,
                             const std::function<void(const TFImportMIDI* Choices)>& Open)
{
    // A file that is no MIDI file goes straight to the reader, which says so:
    // there is nothing to ask about it.
    if (!AsksImportOptions(FileName) || !HoldsMidiHeader(FileName)) {
        Open(nullptr);
        // True says that Open was called, not that the file could be read.
        return true;
    }
    TFImportMIDI dialog(Parent, Settings);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog lives on this stack frame, so Open must copy what it needs and not keep the
    // pointer.
    Open(&dialog);
    return true;
}
