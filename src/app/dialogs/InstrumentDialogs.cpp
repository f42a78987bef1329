/*
 * Edits instrument descriptions through a properties form and a list that mirrors the instrument
 * library. The form loads a description into its controls with SetInstrument and writes it back in
 * BBOkClick, once the name and group are filled in, so Cancel leaves the description as it was.
 * The list hands the form either a temporary entry, for adding, or the library's own entry, for
 * editing, and sets FModified after a change it accepted. List rows carry pointers to the
 * library's descriptions and are inserted at the library's index. The picture buttons hold a
 * number and paint it as a clef, a key signature or an accolade.
 */
#include "dialogs/InstrumentDialogs.h"

#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/ChooseTembr.h"
#include "palettes/NoteChoosers.h"
#include "platform/CaseFold.h"
#include "platform/qt/QtCanvas.h"
#include "platform/Text.h"
#include "score/ui/MidiNames.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A number field with its up-down, kept in Min..Max.
TUpDown* NumberField(QWidget* Client, QLineEdit*& Edit, const char* EditName, const char* UpDownName, int X, int Y,
                     int Min, int Max)
{
    // The field starts at the lower limit, in step with the position set below, so text and
    // up-down agree from the beginning.
    Edit = new QLineEdit(QString::number(Min), Client);
    Edit->setObjectName(EditName);
    Edit->setGeometry(X, Y, 44, 22);
    auto* upDown = new TUpDown(Client);
    upDown->setObjectName(UpDownName);
    upDown->setGeometry(X + 44, Y, 16, 22);
    upDown->Min = Min;
    upDown->Max = Max;
    upDown->SetPosition(Min);
    // Edit refers to the caller's variable. The handlers outlive this call, so they capture a copy
    // of the pointer instead.
    QLineEdit* edit = Edit;
    upDown->OnClick = [edit, upDown](TObject*, TUpDown::TUDBtnType) {
        edit->setText(QString::number(upDown->Position()));
    };
    // The up-down is the context object, so the connection ends when it is destroyed and the
    // handler can't run with a dead pointer.
    QObject::connect(edit, &QLineEdit::editingFinished, upDown, [edit, upDown] {
        bool ok = false;
        const int v = edit->text().toInt(&ok);
        // In a field from 0 to 255, 300 becomes 255. Text that isn't a number leaves the position
        // unchanged, and the field returns to the last good value.
        if (ok) upDown->SetPosition(std::clamp(v, upDown->Min, upDown->Max));
        edit->setText(QString::number(upDown->Position()));
    });
    return upDown;
}

// The value of a number field as typed, even when the field was not left.
int TypedValue(QLineEdit* Edit, TUpDown* UpDown)
{
    // The editingFinished signal comes on Enter or on leaving the field, so the text may be newer
    // than the position. It is read and limited here in the same way: 9 in a field from 1 to 3
    // returns 3 and shows 3.
    bool ok = false;
    const int typed = Edit->text().toInt(&ok);
    if (ok) UpDown->SetPosition(std::clamp(typed, UpDown->Min, UpDown->Max));
    Edit->setText(QString::number(UpDown->Position()));
    return UpDown->Position();
}

TCvInstrumentDescription* RowInstrument(const QTreeWidgetItem* Item)
{
    // A null row gives a null instrument, so callers can pass the result of a selection query and
    // test once.
    return Item ? static_cast<TCvInstrumentDescription*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

// ---- TGlyphButton ----

namespace {
constexpr int KeyNameHeight = 14; // a line of the glyph painters' 8-point name
} // namespace

TGlyphButton::TGlyphButton(TKind Kind, QWidget* AParent) : QPushButton(AParent), FKind(Kind) {}

// Stores the number and asks for a repaint. Its meaning depends on the kind of button, and it
// isn't checked here.
void TGlyphButton::SetValue(int Value)
{
    FValue = Value;
    update();
}

// Has a visible effect on a key button alone; the other two kinds paint without it.
void TGlyphButton::SetMinor(bool Minor)
{
    FMinor = Minor;
    update();
}

void TGlyphButton::paintEvent(QPaintEvent* Event)
{
    // The ordinary button is painted first, so that its face and focus frame lie under the glyph.
    QPushButton::paintEvent(Event);
    QPainter painter(this);
    TQtCanvas canvas(&painter);
    // Keeps 3 pixels free on each side for the button's edge: a button of 48 by 48 leaves 42 by 42
    // for the glyph.
    const TRect r{3, 3, width() - 3, height() - 3};
    // Whatever is neither clef nor key is drawn as an accolade. For a key, the staff area ends
    // KeyNameHeight above the bottom: in a button 48 high, at 45 - 14 = 31.
    if (FKind == gkClef)
        ProgramModule::DrawClefGlyph(canvas, r, !isEnabled(), FValue);
    else if (FKind == gkKey)
        // The staff in the upper part, the key's name under it.
        ProgramModule::DrawKeySignatureGlyph(canvas, {r.Left, r.Top, r.Right, r.Bottom - KeyNameHeight}, !isEnabled(),
                                             r.Top, FMinor, FValue, &DialogServices::Tones());
    else
        ProgramModule::DrawAccoladeGlyph(canvas, r, !isEnabled(), FValue);
}

// ---- TFInstrumentProperties ----

TFInstrumentProperties::TFInstrumentProperties(TCvInstruments& Instruments, TCvTransports& Transports, QWidget* AParent)
    : QDialog(AParent),
      FInstruments(Instruments),
      FTransports(Transports)
{
    // Both libraries are held by reference, so they must outlive the dialog. The controls are
    // built with neutral values here; SetInstrument loads a description afterwards.
    setObjectName("FInstrumentProperties");
    setWindowTitle("Instrument properties");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 400, 318);
    FLInstrumentProperties = new TECFormLanguage(this);
    FLInstrumentProperties->setObjectName("FLInstrumentProperties");
    FLInstrumentProperties->SetLanguage("ENU");

    // A label Width pixels wide, room for its text in every language.
    auto label = [&](const char* Name, const char* Text, int X, int Y, int Width) {
        auto* l = new QLabel(Text, client);
        l->setObjectName(Name);
        l->move(X, Y);
        // Gives the label the height its font needs before the width is fixed.
        l->adjustSize();
        l->resize(Width, l->height());
        return l;
    };
    auto edit = [&](const char* Name, int X, int Y, int W) {
        auto* e = new QLineEdit(client);
        e->setObjectName(Name);
        e->setGeometry(X, Y, W, 22);
        return e;
    };
    auto combo = [&](const char* Name, int X, int Y, int W) {
        auto* c = new QComboBox(client);
        c->setObjectName(Name);
        c->setGeometry(X, Y, W, 22);
        return c;
    };

    // Left column: names and sound.
    label("LName", "Name", 8, 6, 180);
    EName = edit("EName", 8, 22, 180);
    label("LBrief", "Abbr.", 8, 50, 180);
    EBrief = edit("EBrief", 8, 66, 180);
    label("LGroup", "Group", 8, 94, 180);
    CBGroup = combo("CBGroup", 8, 110, 180);
    CBGroup->setEditable(true);
    label("LInstrument", "Timbre", 8, 138, 180);
    EInstrument = edit("EInstrument", 8, 154, 156);
    EInstrument->setReadOnly(true);
    SBInstrument = DialogServices::Button(client, "SBInstrument", "...");
    SBInstrument->setGeometry(166, 154, 22, 22);
    connect(SBInstrument, &QPushButton::clicked, this, &TFInstrumentProperties::SBInstrumentClick);
    label("LTransport", "Transposition", 8, 182, 180);
    CBTransport = combo("CBTransport", 8, 198, 180);
    // Item 0 means no transposition, so library entry i sits at item i + 1. SetInstrument adds the
    // one and BBOkClick takes it off again.
    CBTransport->addItem(QString::fromStdString(FLInstrumentProperties->GetMessage(0)));
    // Item 0 takes its text from the language messages and has to follow a change of language; the
    // library's names stay as they are.
    FLInstrumentProperties->OnTranslated = [this] {
        CBTransport->setItemText(0, QString::fromStdString(FLInstrumentProperties->GetMessage(0)));
    };
    for (int i = 0; i < FTransports.Count(); ++i) CBTransport->addItem(LibraryList::FromAnsi(FTransports.Get(i)->Name));
    CBTransport->setCurrentIndex(0);
    label("LOrder", "Order", 8, 226, 180);
    // The range is that of the byte in which the order is stored on OK.
    UDOrder = NumberField(client, EOrder, "EOrder", "UDOrder", 8, 242, 0, 255);
    CBTab = new QCheckBox("Tablature", client);
    CBTab->setObjectName("CBTab");
    CBTab->setGeometry(90, 242, 98, 22);

    // Right column: staves and accolade.
    label("LLineCount", "Line count", 204, 6, 74);
    CBLineCount = combo("CBLineCount", 204, 22, 60);
    // The items 0 to 6 stand at the index equal to their number, so index 5 below means five
    // lines. SetInstrument relies on this and may add one more item at index 7.
    for (int i = 0; i <= 6; ++i) CBLineCount->addItem(QString::number(i));
    CBLineCount->setCurrentIndex(5);
    label("LStaffCount", "Staff count", 280, 6, 112);
    UDStaffCount = NumberField(client, EStaffCount, "EStaffCount", "UDStaffCount", 280, 22, 1, 3);
    // This replaces the handler that NumberField installed, so it has to update the text itself
    // before it adjusts the clef buttons.
    UDStaffCount->OnClick = [this](TObject*, TUpDown::TUDBtnType) {
        EStaffCount->setText(QString::number(UDStaffCount->Position()));
        ShowClefs();
    };
    // This one is added to NumberField's connection. Qt calls slots in the order of connection, so
    // the typed count is already limited when the clefs are shown.
    connect(EStaffCount, &QLineEdit::editingFinished, this, [this] { ShowClefs(); });
    label("LClef", "Clef", 204, 50, 186);
    // The cells are 62 pixels apart, which puts the buttons at x 214, 276 and 338. The index is
    // captured by value, so that a click knows its staff.
    for (int i = 0; i < 3; ++i) {
        LClefs[i] = new QLabel(QString::number(i + 1), client);
        LClefs[i]->move(204 + 62 * i, 66);
        auto* b = new TGlyphButton(TGlyphButton::gkClef, client);
        b->setObjectName(QString("CBClef%1").arg(i + 1));
        b->setGeometry(204 + 62 * i + 10, 66, 48, 48);
        b->SetValue(1);
        connect(b, &QPushButton::clicked, this, [this, i] { ClefClick(i); });
        CBClefs[i] = b;
    }
    label("LAccolade", "Accolade", 204, 122, 186);
    CBAccolade = new TGlyphButton(TGlyphButton::gkAccolade, client);
    CBAccolade->setObjectName("CBAccolade");
    CBAccolade->setGeometry(204, 138, 36, 48);
    connect(CBAccolade, &QPushButton::clicked, this, &TFInstrumentProperties::AccoladeClick);
    RGAccoladeNone = new QRadioButton("None", client);
    RGAccoladeInstrument = new QRadioButton("One instrument only", client);
    RGAccoladeGroup = new QRadioButton("For the Group", client);
    int y = 138;
    for (auto [b, name] : {std::pair{RGAccoladeNone, "RGAccoladeNone"},
                           {RGAccoladeInstrument, "RGAccoladeInstrument"},
                           {RGAccoladeGroup, "RGAccoladeGroup"}}) {
        b->setObjectName(name);
        b->setGeometry(248, y, 150, 20);
        y += 22;
    }
    // The radio buttons share a parent, so Qt keeps them exclusive; checking one later unchecks
    // this default.
    RGAccoladeNone->setChecked(true);

    BBOk = DialogServices::Button(client, "BBOk", "Ok");
    BBOk->setGeometry(236, 288, 75, 25);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &TFInstrumentProperties::BBOkClick);
    BBHelp = DialogServices::Button(client, "BBHelp", "&Help");
    BBHelp->setGeometry(317, 288, 75, 25);
    connect(BBHelp, &QPushButton::clicked, this, &TFInstrumentProperties::BBHelpClick);
    FLInstrumentProperties->Translate();
    // Brings the clef buttons in line with the initial count of one staff, which hides the second
    // and third.
    ShowClefs();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "InstrumentProperties", false);
}

TFInstrumentProperties::~TFInstrumentProperties() = default;

void TFInstrumentProperties::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Returns the last accepted position, not unfinished text in the field; ShowClefs and BBOkClick
// take in the typed text first.
int TFInstrumentProperties::StaffCount() const { return UDStaffCount->Position(); }

void TFInstrumentProperties::SetStaffCount(int Count)
{
    // Limited by the current Max, so a description with more than 3 staves needs Max raised before
    // this call, as SetInstrument does.
    UDStaffCount->SetPosition(std::clamp(Count, UDStaffCount->Min, UDStaffCount->Max));
    EStaffCount->setText(QString::number(UDStaffCount->Position()));
    ShowClefs();
}

void TFInstrumentProperties::ShowClefs()
{
    // Takes in a count that was typed but not yet confirmed, so that the buttons match what the
    // field shows.
    TypedValue(EStaffCount, UDStaffCount);
    // Begins at 1, as there is at least one staff and the first clef stays visible. Two staves
    // show the second button and hide the third; more than three still show three.
    for (int i = 1; i < 3; ++i) {
        CBClefs[i]->setVisible(StaffCount() > i);
        LClefs[i]->setVisible(StaffCount() > i);
    }
}

void TFInstrumentProperties::SetTimbre(int Program, uint16_t Bank)
{
    // Limited to a byte, the size in which BBOkClick stores it. Program and bank wait in the
    // dialog until OK; just the name is shown at once.
    FTimbre = std::clamp(Program, 0, 255);
    FBank = Bank;
    EInstrument->setText(QString::fromStdString(MidiNames::Program(FTimbre)));
}

void TFInstrumentProperties::SetInstrument(TCvInstrumentDescription* Description)
{
    // Kept for BBOkClick, which writes to it, so the description must live as long as the dialog
    // is in use.
    FInstrument = Description;
    // Each group of the library once, letter case ignored, in library order.
    CBGroup->clear();
    std::vector<std::string> groups;
    for (int i = 0; i < FInstruments.Count(); ++i) {
        const std::string& g = FInstruments.Get(i)->Group;
        // A linear search through the groups taken so far: "Strings" followed by "strings" adds
        // one item, with the spelling that came first.
        if (std::none_of(groups.begin(), groups.end(), [&](const std::string& s) { return AnsiSameText(s, g); })) {
            groups.push_back(g);
            CBGroup->addItem(LibraryList::FromAnsi(g));
        }
    }
    // A null description still leaves the group list filled; OK then closes the dialog without
    // storing anything.
    if (!Description) return;
    EName->setText(LibraryList::FromAnsi(Description->Name));
    EBrief->setText(LibraryList::FromAnsi(Description->Abbreviation));
    // Set after the fill, because the first item added to an empty combo box becomes its current
    // text.
    CBGroup->setEditText(LibraryList::FromAnsi(Description->Group));
    SetTimbre(Description->Timbre(), Description->Bank());
    // A count beyond the dialog's choices is offered too, so that it survives OK.
    while (CBLineCount->count() > 7) CBLineCount->removeItem(7);
    if (Description->LineCount() > 6) CBLineCount->addItem(QString::number(Description->LineCount()));
    // A count of 4 selects item 4. A count of 9 was added as item 7 with the text "9", and min(9,
    // 7) selects it.
    CBLineCount->setCurrentIndex(std::min<int>(Description->LineCount(), 7));
    // Five staves raise the limit to 5, since SetStaffCount would otherwise cut them to 3 and OK
    // would store that.
    UDStaffCount->Max = std::max<int>(3, Description->StaffCount());
    SetStaffCount(Description->StaffCount());
    // There are three clef buttons, so the clefs of further staves are neither shown nor changed
    // here.
    for (int i = 0; i < std::min<int>(Description->StaffCount(), 3); ++i) CBClefs[i]->SetValue(Description->GetClef(i));
    // The description holds offsets, not a name, so the entry is found by comparing them. An index
    // of -1 becomes item 0, no transposition.
    CBTransport->setCurrentIndex(
        FTransports.IndexOfOffsets(Description->TransposeCount(), Description->Transposition().data()) + 1);
    CBTab->setChecked(Description->Tablature());
    UDOrder->SetPosition(Description->Order());
    EOrder->setText(QString::number(Description->Order()));
    CBAccolade->SetValue(Description->AccoladeStyle());
    // Modes other than 1 and 2 show as "None". BBOkClick maps the buttons back with the same
    // numbers.
    switch (Description->AccoladeMode()) {
    case 1: RGAccoladeInstrument->setChecked(true); break;
    case 2: RGAccoladeGroup->setChecked(true); break;
    default: RGAccoladeNone->setChecked(true); break;
    }
}

void TFInstrumentProperties::BBOkClick()
{
    std::string collected;
    // Gathers the complaints, one to a line, so that a missing name and a missing group are
    // reported in a single message.
    auto collect = [&](int Message) {
        if (!collected.empty()) collected += "\n";
        collected += FLInstrumentProperties->GetMessage(Message);
    };
    if (EName->text().trimmed().isEmpty()) collect(1);
    if (CBGroup->currentText().trimmed().isEmpty()) collect(3);
    if (!collected.empty()) {
        MessageBlock::ShowMessageBlock(FLInstrumentProperties->GetMessage(2), collected + "!", 0, nullptr, nullptr,
                                       TFMessageBlock::mbOk);
        // Leaves the dialog open with its entries intact; nothing has been written to the
        // description yet.
        return;
    }
    if (TCvInstrumentDescription* d = FInstrument) {
        d->Name = LibraryList::ToAnsi(EName->text());
        d->Abbreviation = LibraryList::ToAnsi(EBrief->text());
        d->Group = LibraryList::ToAnsi(CBGroup->currentText());
        d->SetTimbre(static_cast<uint8_t>(FTimbre));
        d->SetBank(FBank);
        // Reads the text rather than the index, because the extra item at index 7 can stand for 9
        // lines. Text that isn't a number counts as 0.
        d->SetLineCount(static_cast<uint8_t>(std::max(0, CBLineCount->currentText().toInt())));
        // The typed text is read again, so that a count still being entered is stored in its
        // limited form.
        const int staves = TypedValue(EStaffCount, UDStaffCount);
        d->SetStaffCount(static_cast<uint8_t>(staves));
        // With 5 staves the clefs 0 to 2 are written, and this loop leaves the others alone.
        for (int i = 0; i < std::min(staves, 3); ++i) d->SetClef(i, static_cast<uint8_t>(CBClefs[i]->Value()));
        // Item 0 asks for entry -1, so this relies on Get giving null there; the null then clears
        // the transposition.
        const TCvTransportDescription* t = FTransports.Get(CBTransport->currentIndex() - 1);
        if (t)
            d->SetTransposition(t->EntryCount(), t->Entries().data());
        else
            d->SetTransposition(0, nullptr);
        d->SetTablature(CBTab->isChecked());
        d->SetOrder(static_cast<uint8_t>(TypedValue(EOrder, UDOrder)));
        d->SetAccoladeStyle(static_cast<uint8_t>(CBAccolade->Value()));
        // The reverse of the switch in SetInstrument: group is 2, instrument is 1, and none is 0.
        d->SetAccoladeMode(RGAccoladeGroup->isChecked() ? 2 : RGAccoladeInstrument->isChecked() ? 1 : 0);
    }
    accept();
}

void TFInstrumentProperties::SBInstrumentClick()
{
    TFChooseTembr chooser(this);
    chooser.SetProgram(FTimbre);
    chooser.SetBank(static_cast<int16_t>(FBank));
    chooser.ShowNoneItem(false);
    if (chooser.exec() != QDialog::Accepted) return;
    const int program = chooser.GetProgram();
    // A negative result means no program was picked and keeps the old timbre together with its
    // bank. A valid one goes to the dialog's own fields and reaches the description on OK.
    if (program < 0) return;
    SetTimbre(program, chooser.GetBank());
}

void TFInstrumentProperties::ClefClick(int Index)
{
    TGlyphButton* button = CBClefs[static_cast<size_t>(Index)];
    auto* popup = new TFChooseClef(this);
    popup->SetClef(button->Value());
    // The popup delivers after this method has returned, so the button's pointer is captured by
    // value. Popup and button both belong to the dialog.
    popup->OnChoose = [button](TObject*, int Clef) { button->SetValue(Clef); };
    // Placed before it is shown, so that the popup doesn't appear elsewhere first.
    BrevantInterface::PlacePopupUnder(button, popup);
    popup->show();
}

void TFInstrumentProperties::AccoladeClick()
{
    auto* popup = new TFChooseAccolade(this);
    popup->SetAccolade(CBAccolade->Value());
    // This callback carries no value, so the choice is read from the sender. The cast holds
    // because the handler is installed on this popup alone.
    popup->OnChoose = [this](TObject* Sender) {
        CBAccolade->SetValue(static_cast<TFChooseAccolade*>(Sender)->GetAccolade());
    };
    BrevantInterface::PlacePopupUnder(CBAccolade, popup);
    popup->show();
}

void TFInstrumentProperties::BBHelpClick() { BrevantInterface::ShowHelpTopic("InstrumentProp"); }

// ---- TFInstrumentList ----

TFInstrumentList::TFInstrumentList(TCvInstruments& Library, TCvTransports& Transports, QWidget* AParent)
    : TLibraryListDialog(AParent),
      FLibrary(Library),
      FTransports(Transports)
{
    // The base class supplies the form; the list and its buttons are added to the returned client
    // area, and OpenForm follows once they exist.
    QWidget* client = BuildForm("InstrumentList", "Instrument list", 380, 250, FLInstrumentList);

    LVNames = LibraryList::MakeList(client, "LVNames", {"Name", "Group"});
    LVNames->setGeometry(0, 0, 292, 250);
    LVNames->setColumnWidth(0, 150);
    LibraryList::AddButtons<TFInstrumentList>(this, client, 300, 78,
                                              {{&BBAdd, "BBAdd", "Add", &TFInstrumentList::BBAddClick},
                                               {&BBEdit, "BBEdit", "Edit", &TFInstrumentList::BBEditClick},
                                               {&BBDelete, "BBDelete", "Remove", &TFInstrumentList::BBDeleteClick},
                                               {&BBOk, "BBOk", "Close", nullptr},
                                               {&BBHelp, "BBHelp", "Help", &TFInstrumentList::BBHelpClick}});
    OpenForm(BBOk, false);
}

void TFInstrumentList::SaveLibrary() { FLibrary.Save(); }

QTreeWidgetItem* TFInstrumentList::InsertRow(int Index)
{
    // Row and library index are the same number, so the instrument must already be at its final
    // place in the library when its row is made.
    TCvInstrumentDescription* instrument = FLibrary.Get(Index);
    // Created without a parent, so that it can be inserted at a given row; the tree owns it from
    // the insertion on.
    auto* item =
        new QTreeWidgetItem({LibraryList::FromAnsi(instrument->Name), LibraryList::FromAnsi(instrument->Group)});
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(instrument)));
    LVNames->insertTopLevelItem(Index, item);
    return item;
}

void TFInstrumentList::FillList()
{
    LVNames->clear();
    // Rising order keeps each insertion at the end of the list, so the rows match the library one
    // to one.
    for (int i = 0; i < FLibrary.Count(); ++i) InsertRow(i);
    LibraryList::SelectFirst(LVNames);
}

void TFInstrumentList::BBAddClick()
{
    // A temporary entry takes the form's result, so Cancel leaves no half-made instrument in the
    // library.
    TCvInstrumentDescription entry;
    TFInstrumentProperties properties(FLibrary, FTransports, this);
    properties.SetInstrument(&entry);
    if (properties.exec() != QDialog::Accepted) return;
    // After the selected row, at the start without one.
    QTreeWidgetItem* current = LVNames->currentItem();
    // The current row counts only if it is also selected, as a tree can have one without the
    // other. With row 2 selected the new entry goes to 3; without a selection, to 0.
    const int at = current && current->isSelected() ? LVNames->indexOfTopLevelItem(current) + 1 : 0;
    TCvInstrumentDescription* added = FLibrary.Add();
    added->Assign(entry);
    // The new entry is moved from the end: with 5 entries now and a target of 3, from 4 to 3.
    // Existing rows hold pointers, so the descriptions must keep their addresses through the move.
    FLibrary.Move(FLibrary.Count() - 1, at);
    LVNames->clearSelection();
    // Has to follow the move, because InsertRow reads the library at this index.
    QTreeWidgetItem* row = InsertRow(at);
    LVNames->setCurrentItem(row);
    row->setSelected(true);
    FModified = true;
}

void TFInstrumentList::BBEditClick()
{
    QTreeWidgetItem* item = LibraryList::ChosenRow(LVNames);
    TCvInstrumentDescription* instrument = RowInstrument(item);
    if (!instrument) return;
    // The form works on the library's own description and writes to it on OK, so what remains is
    // to refresh the row's two texts and mark the change.
    TFInstrumentProperties properties(FLibrary, FTransports, this);
    properties.SetInstrument(instrument);
    if (properties.exec() != QDialog::Accepted) return;
    item->setText(0, LibraryList::FromAnsi(instrument->Name));
    item->setText(1, LibraryList::FromAnsi(instrument->Group));
    FModified = true;
}

void TFInstrumentList::BBDeleteClick()
{
    RemoveSelected(LVNames, FLInstrumentList, [this](QTreeWidgetItem* Row, int) {
        const TCvInstrumentDescription* instrument = RowInstrument(Row);
        // Looks the entry up by its pointer instead of using the row number, so the match doesn't
        // depend on rows shifting while several are removed.
        for (int k = 0; k < FLibrary.Count(); ++k)
            if (FLibrary.Get(k) == instrument) {
                FLibrary.Delete(k);
                // Ends the search at once, since the deletion has shifted the later indexes.
                break;
            }
    });
}

void TFInstrumentList::BBHelpClick() { BrevantInterface::ShowHelpTopic("InstrumentTemplates"); }
