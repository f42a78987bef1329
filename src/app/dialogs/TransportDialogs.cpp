/*
 * Edits the transposition library through a list window and a small dialog for name and offset.
 * Each list row carries a raw pointer to its description, so a click leads from the row to the
 * library object. Add and Edit hand a description to the properties dialog, which writes to it on
 * Ok, so Cancel leaves the library as it was. Accepted additions and edits set FModified, and
 * SaveLibrary passes the saving on to the library.
 */
#include "dialogs/TransportDialogs.h"

#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/DialogText.h"
#include "libraries/Transports.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A null item or a row without a stored pointer gives null, so callers need to test just the
// result.
TCvTransportDescription* RowTransport(const QTreeWidgetItem* Item)
{
    return Item ? static_cast<TCvTransportDescription*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

// ---- TFTransportProperties ----

TFTransportProperties::TFTransportProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FTransportProperties");
    setWindowTitle("Transposition properties");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 250, 112);
    FLTransportProperties = new TECFormLanguage(this);
    FLTransportProperties->setObjectName("FLTransportProperties");
    FLTransportProperties->SetLanguage("ENU");
    auto* nameLabel = new QLabel("Name", client);
    nameLabel->setObjectName("LName");
    nameLabel->setGeometry(8, 6, 234, 16);
    EName = new QLineEdit(client);
    EName->setObjectName("EName");
    EName->setGeometry(8, 22, 234, 22);
    auto* offsetLabel = new QLabel("Offset", client);
    offsetLabel->setObjectName("LOffset");
    offsetLabel->setGeometry(8, 50, 234, 16);
    EAll = new QLineEdit("0", client);
    EAll->setObjectName("EAll");
    EAll->setGeometry(8, 66, 60, 22);
    UDAll = new TUpDown(client);
    UDAll->setObjectName("UDAll");
    UDAll->setGeometry(68, 66, 16, 22);
    UDAll->Min = -127;
    UDAll->Max = 127;
    UDAll->SetPosition(0);
    // The arrows and the text field mirror each other: a click writes the position into the text,
    // and leaving the field writes the text back into the position. The position is the value that
    // gets stored.
    UDAll->OnClick = [this](TObject*, TUpDown::TUDBtnType) { EAll->setText(QString::number(UDAll->Position())); };
    connect(EAll, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int v = EAll->text().toInt(&ok);
        // Typing 200 sets the position to 127. Typing "abc" leaves the position alone, and the
        // next line puts the last valid number back into the field.
        if (ok) UDAll->SetPosition(std::clamp(v, UDAll->Min, UDAll->Max));
        EAll->setText(QString::number(UDAll->Position()));
    });
    BBOk = new QPushButton("Ok", client);
    BBOk->setObjectName("BBOk");
    BBOk->setGeometry(90, 84, 75, 25);
    BBOk->setDefault(true);
    connect(BBOk, &QPushButton::clicked, this, &TFTransportProperties::BBOkClick);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(169, 84, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    FLTransportProperties->Translate();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "TransportProperties", false);
    FormPlace::KeepBounds(this, "TransportProperties");
}

// Keeps the pointer, not a copy, so the description must live until the dialog is done. With null
// the fields stay as they are and Ok stores nothing. Without entries the offset keeps its present
// value, 0 in a new dialog; with several, the first is shown.
void TFTransportProperties::SetTransport(TCvTransportDescription* Description)
{
    FTransport = Description;
    if (!Description) return;
    EName->setText(LibraryList::FromAnsi(Description->Name));
    if (Description->EntryCount() > 0) {
        UDAll->SetPosition(std::clamp<int>(Transport::EntryOffset(Description->Entries()[0]), -127, 127));
        EAll->setText(QString::number(UDAll->Position()));
    }
}

void TFTransportProperties::BBOkClick()
{
    // The offset as typed, even when the field was not left.
    bool ok = false;
    const int typed = EAll->text().toInt(&ok);
    if (ok) UDAll->SetPosition(std::clamp(typed, UDAll->Min, UDAll->Max));
    if (FTransport) {
        FTransport->Name = LibraryList::ToAnsi(EName->text());
        // The count is set first so that Entries()[0] exists even for a new description; any
        // further entries are given up. The position lies within -127 to 127, so the cast to 16
        // bits loses nothing.
        FTransport->SetEntryCount(1);
        FTransport->Entries()[0] = Transport::MakeEntry(static_cast<int16_t>(UDAll->Position()));
    }
    accept();
}

// ---- TFTransportList ----

TFTransportList::TFTransportList(TCvTransports& Library, QWidget* AParent)
    : TLibraryListDialog(AParent),
      FLibrary(Library)
{
    QWidget* client = BuildForm("TransportList", "Transposition list", 300, 250, FLTransportList);

    LVNames = LibraryList::MakeList(client, "LVNames", {});
    LibraryList::AddButtons<TFTransportList>(this, client, 0, 75,
                                             {{&BBAdd, "BBAdd", "Add", &TFTransportList::BBAddClick},
                                              {&BBEdit, "BBEdit", "Edit", &TFTransportList::BBEditClick},
                                              {&BBDelete, "BBDelete", "Remove", &TFTransportList::BBDeleteClick},
                                              {&BBOk, "BBOk", "Close", nullptr},
                                              {&BBHelp, "BBHelp", "Help", &TFTransportList::BBHelpClick}});
    // Installed once the list and the buttons exist, because a resize leads to Arrange, which
    // passes the button pointers on.
    client->installEventFilter(this);
    Arrange();
    OpenForm(BBOk, false);
}

void TFTransportList::Arrange()
{
    if (LVNames) LibraryList::ArrangeBesideButtons(LVNames, {BBOk, BBAdd, BBEdit, BBDelete, BBHelp});
}

// The client area follows the frame, so the rule runs when it has its new size.
bool TFTransportList::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize && LVNames && Watched == LVNames->parentWidget()) Arrange();
    return QDialog::eventFilter(Watched, Event);
}

void TFTransportList::SaveLibrary() { FLibrary.Save(); }

QTreeWidgetItem* TFTransportList::AddRow(TCvTransportDescription* Transport)
{
    auto* item = new QTreeWidgetItem(LVNames, {LibraryList::FromAnsi(Transport->Name)});
    // The row borrows the description from the library. Edit and Delete find the entry by this
    // pointer, so it must stay valid as long as the row exists.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Transport)));
    return item;
}

void TFTransportList::FillList()
{
    LVNames->clear();
    for (int i = 0; i < FLibrary.Count(); ++i) AddRow(FLibrary.Get(i));
    LibraryList::SelectFirst(LVNames);
}

void TFTransportList::BBAddClick()
{
    // The dialog works on a local description, so a cancelled Add creates no library entry. After
    // Ok the contents move into the library's own object, and the row must point to that one.
    TCvTransportDescription entry;
    TFTransportProperties properties(this);
    properties.SetTransport(&entry);
    if (properties.exec() != QDialog::Accepted) return;
    TCvTransportDescription* added = FLibrary.Add();
    *added = std::move(entry);
    LVNames->clearSelection();
    QTreeWidgetItem* row = AddRow(added);
    LVNames->setCurrentItem(row);
    FModified = true;
}

void TFTransportList::BBEditClick()
{
    QTreeWidgetItem* item = LibraryList::ChosenRow(LVNames);
    TCvTransportDescription* transport = RowTransport(item);
    if (!transport) return;
    TFTransportProperties properties(this);
    properties.SetTransport(transport);
    if (properties.exec() != QDialog::Accepted) return;
    // The dialog has already changed the library's object here; what remains is to refresh the
    // caption.
    item->setText(0, LibraryList::FromAnsi(transport->Name));
    FModified = true;
}

void TFTransportList::BBDeleteClick()
{
    // The library deletes by index but a row knows its pointer, so the index is looked up afresh
    // for each row. Indexes shift after a deletion, which is why the loop stops at the match.
    RemoveSelected(LVNames, FLTransportList, [this](QTreeWidgetItem* Row, int) {
        const TCvTransportDescription* transport = RowTransport(Row);
        for (int k = 0; k < FLibrary.Count(); ++k)
            if (FLibrary.Get(k) == transport) {
                FLibrary.Delete(k);
                break;
            }
    });
}

void TFTransportList::BBHelpClick() { BrevantInterface::ShowHelpTopic("TranspositionTemplates"); }
