/*
 * Builds and runs the common part of dialogs that show a library as a flat list. A derived dialog
 * calls BuildForm first, makes its controls on the client it returns, and then calls OpenForm,
 * which needs the name and language object that BuildForm stored. Removing rows sets the modified
 * flag, and done reads that flag to decide whether the library is written. The free functions hold
 * no state and work on the list or dialog passed to them.
 */
#include "dialogs/LibraryListDialog.h"

#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTreeWidget>

#include <exception>

namespace LibraryList {

// The available geometry leaves out task bars and docks. Without a primary screen the form stays
// where it is.
void CentreOnScreen(QWidget* Form)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        Form->move(screen->availableGeometry().center() - QPoint(Form->width() / 2, Form->height() / 2));
}

QTreeWidget* MakeList(QWidget* Client, const char* Name, const QStringList& Headers)
{
    auto* list = new QTreeWidget(Client);
    list->setObjectName(Name);
    if (Headers.isEmpty()) {
        list->setColumnCount(1);
        list->setHeaderHidden(true);
    } else {
        list->setColumnCount(static_cast<int>(Headers.size()));
        list->setHeaderLabels(Headers);
    }
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton* PlaceButton(QWidget* Client, const char* Name, const char* Caption, int Left, int Top, int Width)
{
    QPushButton* button = DialogServices::Button(Client, Name, Caption);
    button->setGeometry(Left, Top, Width, 25);
    return button;
}

// Needs at least one button, as the first one's width stands for all. With a client 400 wide and
// buttons of 90, the list is 306 wide and the buttons stand at 308, which leaves 2 pixels on
// either side of them.
void ArrangeBesideButtons(QTreeWidget* List, std::initializer_list<QPushButton*> Buttons)
{
    const QWidget* client = List->parentWidget();
    const int w = client->width(), h = client->height();
    const int buttonWidth = (*Buttons.begin())->width();
    List->setGeometry(0, 0, w - buttonWidth - 4, h);
    for (QPushButton* b : Buttons) b->move(w - buttonWidth - 2, b->y());
}

void SelectFirst(QTreeWidget* List)
{
    if (QTreeWidgetItem* first = List->topLevelItem(0)) {
        List->setCurrentItem(first);
        first->setSelected(true);
    }
}

// In an extended selection the current row can be deselected with Ctrl, so being current is not
// enough to be chosen.
QTreeWidgetItem* ChosenRow(const QTreeWidget* List)
{
    QTreeWidgetItem* item = List->currentItem();
    if (item && item->isSelected()) return item;
    const QList<QTreeWidgetItem*> selected = List->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Walking by index gives the order of the list, whatever order the rows were clicked in.
QList<QTreeWidgetItem*> SelectedRows(const QTreeWidget* List)
{
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->isSelected()) selected << List->topLevelItem(i);
    return selected;
}

// Selected must not be empty, which RemoveSelected checks first; only a single row is named in the
// question.
bool ConfirmRemove(TECFormLanguage* Messages, const QList<QTreeWidgetItem*>& Selected)
{
    const std::string text = Selected.size() == 1
        ? DialogText::Format(Messages->GetMessage(1), Selected.front()->text(0).toStdString())
        : Messages->GetMessage(2);
    return MessageBlock::ShowMessageBlock(Messages->GetMessage(0), text, 1, nullptr, nullptr,
                                          TFMessageBlock::mbYes | TFMessageBlock::mbNo) == TFMessageBlock::mrYes;
}

void SaveOnClose(const QDialog* Dialog, bool Modified, bool& Saved, const std::function<void()>& Save)
{
    if (!Modified || Saved) return;
    // Set before the call, so a save that fails is reported once and not tried again by a further
    // close.
    Saved = true;
    Failures::Reporting(Save, Dialog->windowTitle().toStdString());
}

// QString reads standard strings as UTF-8, hence the conversion from the code page first.
QString FromAnsi(const std::string& Text) { return QString::fromStdString(Text::AnsiToUtf8(Text)); }

std::string ToAnsi(const QString& Text) { return Text::Utf8ToAnsi(Text.toStdString()); }

} // namespace LibraryList

void TLibraryListDialog::RemoveSelected(QTreeWidget* List, TECFormLanguage* Messages,
                                        const std::function<void(QTreeWidgetItem* Row, int Index)>& Remove)
{
    const QList<QTreeWidgetItem*> selected = LibraryList::SelectedRows(List);
    if (selected.isEmpty() || !LibraryList::ConfirmRemove(Messages, selected)) return;
    // Going backwards keeps the indexes of the rows still to come: with rows 1 and 3 selected, 3
    // goes first and 1 is still row 1 when its turn comes.
    for (int i = List->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = List->topLevelItem(i);
        if (!item->isSelected()) continue;
        // The callback gets the row while it still exists; deleting the item afterwards also takes
        // it out of the list.
        Remove(item, i);
        delete item;
        FModified = true;
    }
}

// Accepting and rejecting both end here, so the save runs before the dialog closes, whatever the
// result.
void TLibraryListDialog::done(int Result)
{
    LibraryList::SaveOnClose(this, FModified, FSaved, [this] { SaveLibrary(); });
    QDialog::done(Result);
}

void TLibraryListDialog::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

QWidget* TLibraryListDialog::BuildForm(const char* Name, const char* Title, int W, int H, TECFormLanguage*& Messages)
{
    FName = Name;
    setObjectName(QString("F") + Name);
    setWindowTitle(Title);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, W, H);
    Messages = new TECFormLanguage(this);
    Messages->setObjectName(QString("FL") + Name);
    Messages->SetLanguage("ENU");
    FLanguage = Messages;
    return client;
}

// BuildForm must have run, as the language object is used at once. Centring comes before the
// stored bounds are read, so that a remembered place wins over the centre.
void TLibraryListDialog::OpenForm(QPushButton* Ok, bool Size)
{
    FLanguage->Translate();
    Ok->setDefault(true);
    FillList();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, FName, Size);
    FormPlace::KeepBounds(this, FName);
}
