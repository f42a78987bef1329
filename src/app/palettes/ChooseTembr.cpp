/*
 * Runs a modal picker for a MIDI program and, when asked, its bank. The constructor fills a
 * two-level tree and records in FValues the number behind each node; selecting, reading back and
 * testing go through that map, not through the row texts. The bank lives in two edits, two
 * up-downs and two check boxes: typing moves the up-downs, and GetBank and the test read only the
 * up-downs and the boxes. A caller settles the none row first, then sets the program and bank,
 * runs the dialog and reads both back.
 */
#include "palettes/ChooseTembr.h"

#include "controls/ECFormLanguage.h"
#include "controls/ECPropertyView.h"
#include "controls/SpeedButton.h"
#include "platform/Midi.h"
#include "score/ui/MidiNames.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramServices.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>

namespace {

constexpr int ClientWidth = 332, ClientHeight = 320;
// The tree ends 8 pixels above the client's bottom edge in both layouts: 64 + 248 and 4 + 308 both
// give 312 of 320.
constexpr int TreeHeightWithBank = 248;
const char* const TembrSection = "ChooseTembrForm";

} // namespace

TFChooseTembr::TFChooseTembr(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FChooseTembr");
    setWindowTitle("MIDI instruments");
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, ClientWidth, ClientHeight);
    setFixedSize(size());
    FLChooseTembr = new TECFormLanguage(this);
    FLChooseTembr->setObjectName("FLChooseTembr");
    FLChooseTembr->SetLanguage("ENU");

    CVInstruments = new TECPropertyView(client);
    CVInstruments->setObjectName("CVInstruments");
    CVInstruments->SetColCount(1);
    CVInstruments->SetFixedCols(0);
    CVInstruments->SetFixedRows(0);
    CVInstruments->SetDefaultRowHeight(16);
    CVInstruments->SetAutoSize(true);
    TECPropertyColumn* column = CVInstruments->Columns().Add();
    column->SetEditStyle(ECPropertyView::esReadOnly);
    TFont bold = CVInstruments->Font();
    bold.Style = fsBold;
    for (int g = 0; g < 16; ++g) {
        TECPropertyNode* family =
            CVInstruments->AddNode(nullptr, FLChooseTembr->GetMessage(1 + g), ECPropertyView::esReadOnly, nullptr);
        family->SetFont(bold);
        family->SetExpanded(false);
        // 255 marks a family. Programs end at 8 * 15 + 7 = 127, so the mark cannot clash with one.
        FValues[family] = 255;
        for (int j = 0; j < 8; ++j) {
            const int p = 8 * g + j;
            TECPropertyNode* program = CVInstruments->AddNode(family, std::to_string(p) + "." + MidiNames::Program(p),
                                                              ECPropertyView::esReadOnly, nullptr);
            FValues[program] = p;
        }
    }
    CVInstruments->RebuildRows();
    // A family row may be accepted as well, since GetProgram turns it into its first program.
    CVInstruments->OnDblClick = [this](TObject*) { accept(); };

    CBBankMSB = new QCheckBox("Bank Select MSB", client);
    CBBankMSB->setObjectName("CBBankMSB");
    CBBankMSB->setGeometry(8, 6, 130, 20);
    CBBankLSB = new QCheckBox("Bank Select LSB", client);
    CBBankLSB->setObjectName("CBBankLSB");
    CBBankLSB->setGeometry(8, 34, 130, 20);
    EBankMSB = new QLineEdit("0", client);
    EBankMSB->setGeometry(144, 6, 50, 20);
    EBankLSB = new QLineEdit("0", client);
    EBankLSB->setGeometry(144, 34, 50, 20);
    UDBankMSB = new TUpDown(client);
    UDBankMSB->setGeometry(194, 6, 16, 20);
    UDBankLSB = new TUpDown(client);
    UDBankLSB->setGeometry(194, 34, 16, 20);
    // The handlers below outlive this loop, so they take copies of the pointers through
    // init-captures.
    for (auto [edit, upDown, box] : {std::tuple{EBankMSB, UDBankMSB, CBBankMSB}, {EBankLSB, UDBankLSB, CBBankLSB}}) {
        upDown->Min = 0;
        upDown->Max = 127;
        // Setting the text runs the textChanged handler below, so an arrow click that reaches a
        // value other than 0 also ticks the box.
        upDown->OnClick = [edit = edit, upDown = upDown](TObject*, TUpDown::TUDBtnType) {
            edit->setText(QString::number(upDown->Position()));
        };
        // Text that is no number leaves the position alone; a number is clamped, so 200 gives
        // position 127. Any position but 0 ticks the box, while a return to 0 does not untick it,
        // so that a bank value of 0 can still be sent.
        connect(edit, &QLineEdit::textChanged, this, [upDown = upDown, box = box](const QString& Text) {
            bool ok = false;
            const int v = Text.toInt(&ok);
            if (!ok) return;
            upDown->SetPosition(std::clamp(v, 0, 127));
            if (upDown->Position() != 0) box->setChecked(true);
        });
    }

    BBOk = new QPushButton("&OK", client);
    BBOk->setObjectName("BBOk");
    BBOk->setGeometry(246, 8, 78, 25);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(246, 40, 78, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    BBTest = new QPushButton("Test", client);
    BBTest->setObjectName("BBTest");
    BBTest->setGeometry(246, 80, 78, 25);
    connect(BBTest, &QPushButton::clicked, this, &TFChooseTembr::BBTestClick);

    // The controls exist: the chosen language's texts go on them.
    FLChooseTembr->Translate();
    FormPlace::ReadBounds(this, TembrSection, false);
    FormPlace::KeepBounds(this, TembrSection);
    // The bank controls stay hidden until SetBank is called; with both boxes off GetBank gives 0.
    ShowBank(false);
}

void TFChooseTembr::ShowBank(bool Show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBBankMSB, CBBankLSB, EBankMSB, EBankLSB, UDBankMSB, UDBankLSB})
        w->setVisible(Show);
    CVInstruments->setGeometry(8, Show ? 64 : 4, 230, Show ? TreeHeightWithBank : TreeHeightWithBank + 60);
}

// A node that is not in the map reads as 0, which is also the value of the first program.
int TFChooseTembr::RowValue(const TECPropertyNode* Node) const
{
    const auto it = FValues.find(Node);
    return it == FValues.end() ? 0 : it->second;
}

// Searches the top level only, because ShowNoneItem inserts the row there; nil means that it is
// not shown.
TECPropertyNode* TFChooseTembr::NoneNode() const
{
    for (int i = 0; i < CVInstruments->GetNodeCount(); ++i)
        if (RowValue(CVInstruments->GetNode(i)) == -1) return CVInstruments->GetNode(i);
    return nullptr;
}

// The out-of-range case lands on the none row only if ShowNoneItem(true) ran before, as that row
// is inserted at index 0; otherwise it lands on the first family. Values 128 to 254 match no row
// and leave the selection as it was.
void TFChooseTembr::SetProgram(int Program)
{
    if (Program < 0 || Program > 254) {
        if (CVInstruments->GetNodeCount() > 0) CVInstruments->SelectNode(CVInstruments->GetNode(0));
        return;
    }
    for (int i = 0; i < CVInstruments->GetNodeCount(); ++i) {
        TECPropertyNode* family = CVInstruments->GetNode(i);
        for (int j = 0; j < family->GetCount(); ++j)
            if (RowValue(family->GetItem(j)) == Program) {
                family->SetExpanded(true);
                CVInstruments->SelectNode(family->GetItem(j));
                return;
            }
    }
}

int TFChooseTembr::GetProgram() const
{
    const TECPropertyNode* node = CVInstruments->GetSelectedNode();
    if (!node) return 0;
    const int value = RowValue(node);
    // A family's own 255 must not get out as a program: with the sixth family selected the result
    // is 40, its first child.
    if (value == 255) return node->GetCount() > 0 ? RowValue(node->GetItem(0)) : 0;
    return value;
}

// With 0x8103 the edits get 1 and 3, and only the MSB box ends up ticked. GetBank then gives
// 0x8100, as the value of an unticked half is dropped.
void TFChooseTembr::SetBank(int16_t Bank)
{
    // The unsigned copy keeps the sign bit, which is the MSB flag, from spreading in the shift
    // below.
    const auto word = static_cast<uint16_t>(Bank);
    ShowBank(true);
    EBankMSB->setText(QString::number((word >> 8) & 0x7F));
    EBankLSB->setText(QString::number(word & 0x7F));
    // The edits switch their boxes on; the word decides.
    CBBankMSB->setChecked((word & 0x8000) != 0);
    CBBankLSB->setChecked((word & 0x80) != 0);
}

// Builds the word from the ticked halves: MSB 1 and LSB 3, both ticked, give 0x8100 | 0x83 =
// 0x8183.
uint16_t TFChooseTembr::GetBank() const
{
    int word = 0;
    if (CBBankMSB->isChecked()) word |= 0x8000 | (UDBankMSB->Position() << 8);
    if (CBBankLSB->isChecked()) word |= 0x80 | UDBankLSB->Position();
    return static_cast<uint16_t>(word);
}

// Asking for the state the tree is already in changes nothing, so there is never a second none
// row.
void TFChooseTembr::ShowNoneItem(bool Show)
{
    TECPropertyNode* none = NoneNode();
    if (none && !Show) {
        // The map is keyed by node address, so the entry goes together with its node.
        FValues.erase(none);
        CVInstruments->RemoveNode(none);
    } else if (!none && Show) {
        none = CVInstruments->InsertNode(0, nullptr, FLChooseTembr->GetMessage(0), ECPropertyView::esReadOnly, nullptr);
        FValues[none] = -1;
        CVInstruments->RebuildRows();
    }
}

// The order of the messages matters: in MIDI a bank select takes effect with the next program
// change, so both bank halves go out before the program, and the note comes last. Without an
// output the click does nothing.
void TFChooseTembr::BBTestClick()
{
    if (!ProgramServices() || !ProgramServices()->OpenMidiOutput()) return;
    TMidiOutput* output = ProgramServices()->MidiOutputDevice();
    if (CBBankMSB->isChecked()) output->SendShort(176, 0, static_cast<uint8_t>(UDBankMSB->Position()));
    if (CBBankLSB->isChecked()) output->SendShort(176, 32, static_cast<uint8_t>(UDBankLSB->Position()));
    const int program = GetProgram();
    // The none row (-1) names no program: nothing to change to.
    if (program >= 0) output->SendShort(192, static_cast<uint8_t>(program & 0x7F), 0);
    // Programs 32 to 40, 43 and 58 sound at key 40; 41, for one, is outside the set and sounds at
    // 64, as does the none row's -1.
    const bool low = program == 43 || program == 58 || (program >= 32 && program <= 40);
    ProgramServices()->PlayPreviewNote(0, low ? 40 : 64, 64, true, 255);
}

// Return and Enter that reach the dialog accept it directly, without going through QDialog's
// default button. Other keys keep QDialog's handling, so Esc still rejects.
void TFChooseTembr::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}
