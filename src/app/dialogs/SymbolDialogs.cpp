/*
 * Lets the user manage a library of symbols: edit one symbol and write its file, list them all, or
 * pick one from a popup of buttons. The dialogs work on the symbols held by the palette FExpanded
 * and keep bare pointers to them, so rows and buttons have to be rebuilt once a symbol leaves the
 * library. The popup opens the list and the list opens the properties dialog; changes travel back
 * through the exec() result, LayoutButtons and a rebuild of rows or buttons. While FExpanded is
 * null the lists stay empty and adding or removing does nothing.
 */
#include "dialogs/SymbolDialogs.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/DialogText.h"
#include "libraries/SymbolDescription.h"
#include "libraries/Template.h"
#include "palettes/Expanded.h"
#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// A label as wide as the room before the field beside it, for its text in every language.
QLabel* Label(QWidget* Parent, const char* Name, const QString& Text, int X, int Y)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->move(X, Y);
    label->adjustSize();
    // Only the height from adjustSize is kept. A label at x 8 ends at 78, two pixels before the
    // fields at 80, however long its translated text is.
    label->resize(70, label->height());
    return label;
}

// A row of the symbol list: sorted by its texts ignoring case.
class TSymbolRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        // The sorted column decides; a row outside a tree falls back to column 0. The inherited
        // comparison minds case and would put "Zebra" before "apple".
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(Other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

// ---- TFSymbolProperties ----

TFSymbolProperties::TFSymbolProperties(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FSymbolProperties");
    setWindowTitle("Symbol");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 264, 124);
    setFixedSize(size());
    FLSymbolProperties = new TECFormLanguage(this);
    FLSymbolProperties->setObjectName("FLSymbolProperties");
    FLSymbolProperties->SetLanguage("ENU");
    LDescription = Label(client, "LDescription", "Name", 8, 12);
    EDescription = new QLineEdit(client);
    EDescription->setObjectName("EDescription");
    EDescription->setGeometry(80, 8, 176, 22);
    LGroup = Label(client, "LGroup", "Group", 8, 38);
    CBGroup = new QComboBox(client);
    CBGroup->setObjectName("CBGroup");
    CBGroup->setEditable(true);
    CBGroup->setGeometry(80, 34, 176, 22);
    LFileName = Label(client, "LFileName", "File name", 8, 64);
    EFileName = new QLineEdit(client);
    EFileName->setObjectName("EFileName");
    EFileName->setGeometry(80, 60, 152, 22);
    SBBrowse = new TSpeedButton(client);
    SBBrowse->setObjectName("SBBrowse");
    SBBrowse->SetCaption("...");
    SBBrowse->setGeometry(234, 60, 22, 22);
    SBBrowse->hide();
    SBBrowse->OnClick = [this](TObject*) { SBBrowseClick(); };
    BBSave = new QPushButton("Save", client);
    BBSave->setObjectName("BBSave");
    BBSave->setGeometry(100, 92, 75, 25);
    BBSave->setDefault(true);
    connect(BBSave, &QPushButton::clicked, this, &TFSymbolProperties::BBSaveClick);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(181, 92, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once the controls are built and named, so that their English texts are there to
    // translate. BBSaveClick later reads the label texts for its message.
    FLSymbolProperties->Translate();
    // Centred first; ReadBounds comes after it and so has the last word on the position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormPlace::ReadBounds(this, "FSymbolProperties", false);
    FormPlace::KeepBounds(this, "FSymbolProperties");
}

// Copies the texts of a symbol it does not own into the fields; nothing goes back to the symbol
// before BBSaveClick. Passing the same pointer again returns at once, so what the user has typed
// stays. A null symbol leaves the name and file name fields as they were.
void TFSymbolProperties::SetSymbol(TCvSymbolDescription* Symbol)
{
    if (Symbol == FSymbol) return;
    FSymbol = Symbol;
    // Taken before the list is filled, because the first item added to an empty combo box becomes
    // current and changes the edit text. The last line of the method puts this text back.
    const QString group = Symbol ? LibraryList::FromAnsi(Symbol->Group) : CBGroup->currentText();
    if (Symbol) {
        EDescription->setText(LibraryList::FromAnsi(Symbol->Name));
        EFileName->setText(QString::fromStdString(Symbol->FileName));
    }
    if (FExpanded)
        for (const auto& s : FExpanded->Library) {
            // MatchFixedString ignores case, so the groups "Marks" and "marks" give one entry,
            // spelled as in the symbol that comes first.
            const QString g = LibraryList::FromAnsi(s->Group);
            if (CBGroup->findText(g, Qt::MatchFixedString) < 0) CBGroup->addItem(g);
        }
    CBGroup->setEditText(group);
}

// The browse button follows the file name here whatever FShowBrowse says; the save mode itself
// does not change.
void TFSymbolProperties::SetFileNameVisible(bool Visible)
{
    LFileName->setVisible(Visible);
    EFileName->setVisible(Visible);
    SBBrowse->setVisible(Visible);
}

// Sets more than the look of the button: BBSaveClick reads FShowBrowse to choose between writing
// to a path the user picked and saving into the library.
void TFSymbolProperties::SetShowBrowse(bool On)
{
    if (On == FShowBrowse) return;
    FShowBrowse = On;
    SBBrowse->setVisible(On);
}

// Only fills the field; the writing is left to BBSaveClick. A cancelled dialog keeps the old name.
void TFSymbolProperties::SBBrowseClick()
{
    TSaveDialog dialog(this);
    dialog.Filter = FLSymbolProperties->GetMessage(4);
    dialog.FileName = EFileName->text().toStdString();
    if (dialog.Execute()) EFileName->setText(QString::fromStdString(dialog.FileName));
}

// Checks the fields, then saves in one of two modes. Each early return except the save-as one
// leaves the dialog open with the typed texts, so the user can correct them and press Save again.
void TFSymbolProperties::BBSaveClick()
{
    const std::string caption = FLSymbolProperties->GetMessage(2);
    std::string missing;
    auto collect = [&](const QLabel* Label) {
        if (!missing.empty()) missing += ",";
        missing += Label->text().toStdString();
    };
    // The message lists the labels of the empty fields: with both empty the English text is
    // "Group,File name". The symbol's name may be empty. The file name is checked even while its
    // field is hidden, so SetSymbol has to have filled it.
    if (CBGroup->currentText().isEmpty()) collect(LGroup);
    if (EFileName->text().isEmpty()) collect(LFileName);
    if (!missing.empty()) {
        MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLSymbolProperties->GetMessage(1), missing), 0,
                                       nullptr, nullptr, TFMessageBlock::mbOk);
        return;
    }
    if (!FSymbol) return;
    const std::string fileName = EFileName->text().toStdString();
    try {
        if (FShowBrowse) {
            FSymbol->Name = LibraryList::ToAnsi(EDescription->text());
            FSymbol->Group = LibraryList::ToAnsi(CBGroup->currentText());
            // Whatever extension was typed is replaced: "flag" and "flag.txt" lead to the same
            // file. The symbol's own FileName is left alone, since this is a copy outside the
            // library.
            FSymbol->SaveToFile(
                std::filesystem::path(fileName).replace_extension(Template::SymbolFile.Extension).string());
            // Closes without Accepted, so a caller that tests for Accepted does not treat the copy
            // as a change to the library.
            reject();
            return;
        }
        // A library symbol lives in the Templates folder: its name is a file name, not a path.
        if (fileName.find_first_of("/\\") != std::string::npos) {
            MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLSymbolProperties->GetMessage(3), fileName), 0,
                                           nullptr, nullptr, TFMessageBlock::mbOk);
            return;
        }
        const std::string target = Template::PathFor(fileName, Template::SymbolFile.Extension);
        std::error_code error;
        // The question comes up only for a file that exists and only while the file name can be
        // edited. BBEditClick hides the field, so an edited symbol is written over its own file
        // without asking. The error_code form of exists does not throw; a failed lookup counts as
        // no file.
        if (!EFileName->isHidden() && std::filesystem::exists(target, error) &&
            MessageBlock::ShowMessageBlock(caption, DialogText::Format(FLSymbolProperties->GetMessage(0), target), 1,
                                           nullptr, nullptr,
                                           TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
            return;
        // The symbol takes the new values first, because Save() gets no arguments and works from
        // the symbol itself.
        FSymbol->Group = LibraryList::ToAnsi(CBGroup->currentText());
        FSymbol->Name = LibraryList::ToAnsi(EDescription->text());
        FSymbol->FileName = fileName;
        FSymbol->Save();
    } catch (const Exception& E) {
        Failures::Report(E.Message(), caption);
        return;
    }
    // Reached only after Save() returned without an exception; BBEditClick relies on Accepted to
    // refresh its row and the palette.
    accept();
}

// ---- TFSymbolList ----

TFSymbolList::TFSymbolList(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FSymbolList");
    setWindowTitle("Symbol list");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 370, 300);
    FLSymbolList = new TECFormLanguage(this);
    FLSymbolList->setObjectName("FLSymbolList");
    FLSymbolList->SetLanguage("ENU");
    LVSymbol = LibraryList::MakeList(client, "LVSymbol", {"Name", "Group"});
    LVSymbol->setColumnWidth(0, 180);
    LVSymbol->header()->setStretchLastSection(true);
    LVSymbol->setSortingEnabled(true);
    LVSymbol->sortByColumn(0, Qt::AscendingOrder);
    LVSymbol->setGeometry(8, 8, 270, 284);
    // CBExample is built further down. The handler may still use it, because the list has no rows
    // to select until RefreshList runs at the end of the constructor.
    connect(LVSymbol, &QTreeWidget::itemSelectionChanged, this, [this] { CBExample->update(); });
    LibraryList::AddButtons<TFSymbolList>(this, client, 0, 75,
                                          {{&BBAdd, "BBAdd", "Add", &TFSymbolList::BBAddClick},
                                           {&BBEdit, "BBEdit", "Edit", &TFSymbolList::BBEditClick},
                                           {&BBDelete, "BBDelete", "Remove", &TFSymbolList::BBDeleteClick},
                                           {&BBOk, "BBOk", "Close", nullptr},
                                           {&BBHelp, "BBHelp", "Help", &TFSymbolList::BBHelpClick}});
    // Keeps the spacing AddButtons chose and shifts the column by 8, the top margin of the list.
    for (QPushButton* b : {BBAdd, BBEdit, BBDelete, BBOk, BBHelp}) b->move(287, b->y() + 8);
    BBOk->setDefault(true);
    CBExample = new TECCharButton(client);
    CBExample->setObjectName("CBExample");
    CBExample->setGeometry(287, 259, 33, 33);
    CBExample->setEnabled(false);
    CBExample->SetCustomDraw(true);
    // Looks up the chosen row at each paint, so a change of selection needs no more than an
    // update() of the sample.
    CBExample->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect) {
        QTreeWidgetItem* row = LibraryList::ChosenRow(LVSymbol);
        TFExpanded::DrawSymbol(RowSymbol(row), CBExample->width(), CBExample->height(), Canvas, {0, 0, 0, 0}, false);
    };
    FLSymbolList->Translate();
    // Has to follow the creation of CBExample, which RefreshList updates.
    RefreshList();
    FormPlace::ReadBounds(this, "SymbolList", false);
    FormPlace::KeepBounds(this, "SymbolList");
}

void TFSymbolList::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// The pointer was stored by RefreshList and belongs to the library. It is good only while the
// library holds the symbol, hence the RefreshList after a removal.
TCvSymbolDescription* TFSymbolList::RowSymbol(const QTreeWidgetItem* Item) const
{
    return Item ? static_cast<TCvSymbolDescription*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Rebuilds the rows from the library and keeps the selection near its old place.
void TFSymbolList::RefreshList()
{
    const QList<QTreeWidgetItem*> selected = LibraryList::SelectedRows(LVSymbol);
    // Kept as a number because clear() deletes the row items. It is a place in the sorted list,
    // not a symbol.
    const int remembered = selected.isEmpty() ? -1 : LVSymbol->indexOfTopLevelItem(selected.front());
    LVSymbol->setUpdatesEnabled(false);
    LVSymbol->clear();
    if (FExpanded)
        for (const auto& symbol : FExpanded->Library) {
            // Comes before the name and group are read for the row.
            TFExpanded::EnsureLoaded(*symbol);
            auto* row = new TSymbolRow(
                LVSymbol, QStringList{LibraryList::FromAnsi(symbol->Name), LibraryList::FromAnsi(symbol->Group)});
            row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(symbol.get())));
        }
    LVSymbol->setUpdatesEnabled(true);
    const int count = LVSymbol->topLevelItemCount();
    // With rows 0 to 4 and row 4 removed, min(4, 3) selects the new last row. If the list became
    // empty, min gives -1 and nothing is selected. With no earlier selection the first row is
    // taken.
    int select = -1;
    if (remembered >= 0)
        select = std::min(remembered, count - 1);
    else if (count > 0)
        select = 0;
    if (select >= 0) {
        LVSymbol->setCurrentItem(LVSymbol->topLevelItem(select));
        LVSymbol->topLevelItem(select)->setSelected(true);
    }
    CBExample->update();
}

void TFSymbolList::BBAddClick()
{
    if (FExpanded && FExpanded->ImportSymbols()) RefreshList();
}

// Edits the symbol in place. The row is updated rather than the list rebuilt, which keeps the
// selection where it is.
void TFSymbolList::BBEditClick()
{
    QTreeWidgetItem* row = LibraryList::ChosenRow(LVSymbol);
    TCvSymbolDescription* symbol = RowSymbol(row);
    if (!symbol) return;
    auto* properties = new TFSymbolProperties(this);
    properties->SetSymbol(symbol);
    properties->SetFileNameVisible(false);
    if (properties->exec() == QDialog::Accepted) {
        row->setText(0, LibraryList::FromAnsi(symbol->Name));
        row->setText(1, LibraryList::FromAnsi(symbol->Group));
        if (FExpanded) FExpanded->LayoutButtons();
    }
    // The list is its parent, so without this each edit would leave a hidden dialog behind until
    // the list itself goes.
    delete properties;
}

// Asks whether to remove, then separately whether to delete the files too. Several rows share one
// answer about files, while a single row gets a question that names its file. The questions all
// come before the first removal, while the rows still point at symbols the library holds.
void TFSymbolList::BBDeleteClick()
{
    const QList<QTreeWidgetItem*> selected = LibraryList::SelectedRows(LVSymbol);
    // Nothing selected, nothing to ask about.
    if (selected.isEmpty() || !FExpanded) return;
    if (!LibraryList::ConfirmRemove(FLSymbolList, selected)) return;
    const std::string caption = FLSymbolList->GetMessage(0);
    const int yesNo = TFMessageBlock::mbYes | TFMessageBlock::mbNo;
    bool deleteFiles = selected.size() > 1 &&
        MessageBlock::ShowMessageBlock(caption, FLSymbolList->GetMessage(4), 1, nullptr, nullptr, yesNo) ==
            TFMessageBlock::mrYes;
    bool removed = false;
    for (QTreeWidgetItem* row : selected) {
        TCvSymbolDescription* symbol = RowSymbol(row);
        if (!symbol) continue;
        if (selected.size() == 1)
            deleteFiles = MessageBlock::ShowMessageBlock(
                              caption, DialogText::Format(FLSymbolList->GetMessage(3), symbol->FileName), 1, nullptr,
                              nullptr, yesNo) == TFMessageBlock::mrYes;
        FExpanded->RemoveSymbol(symbol, deleteFiles);
        removed = true;
    }
    // Without a removal there is nothing to lay out or save.
    if (!removed) return;
    FExpanded->LayoutButtons();
    // The list file follows the removal, or the symbol would be back at the next start.
    FExpanded->SaveSymbolList();
    RefreshList();
}

void TFSymbolList::BBHelpClick() { BrevantInterface::ShowHelpTopic("SymbolTemplates"); }

// ---- TFAllSymbols ----

TFAllSymbols::TFAllSymbols(QWidget* AParent)
    : TFLibraryPopup(
          "Symbols", "FAllSymbols", 310, "Add symbol", "Remove symbol", [this] { CBPlusClick(); },
          [this] { CBMinusClick(); }, AParent)
{
    // The base was built for a width of 310 and a client height of 60, so the rest is frame. A
    // form of 316 by 84 leaves 6 by 24; at width 440 the client is then 434 wide. BuildButtons
    // needs this, so it is set first.
    FFrame = size() - QSize(310, 60);
    BuildButtons();
    FLibraryUse = SymbolLibrary::Notice().Subscribe([this](const void*) { BuildButtons(); });
}

TCvSymbolDescription* TFAllSymbols::ButtonSymbol(const TECCharButton* Button) const
{
    const auto it = FButtonSymbols.find(Button);
    return it == FButtonSymbols.end() ? nullptr : it->second;
}

// Throws away the buttons and headings and lays them out again from the library. Runs at
// construction, at each library notice and after the list dialog closes.
void TFAllSymbols::BuildButtons()
{
    std::vector<TCvSymbolDescription*> symbols;
    if (FExpanded)
        for (const auto& symbol : FExpanded->Library) {
            TFExpanded::EnsureLoaded(*symbol);
            symbols.push_back(symbol.get());
        }
    // Stable, so symbols of one group keep their library order. Equal groups have to lie side by
    // side for the loop below, which starts a heading at each change of group.
    std::stable_sort(symbols.begin(), symbols.end(), [](const TCvSymbolDescription* A, const TCvSymbolDescription* B) {
        return AnsiCompareText(A->Group, B->Group) < 0;
    });
    // 39 symbols still get ten columns, 40 get fifteen. At 27 pixels a button that is 270 or 405,
    // which fits beside the 25 pixels of the strip with CBPlus.
    const int columns = symbols.size() >= 40 ? 15 : 10;
    const int width = symbols.size() >= 40 ? 440 : 310;

    ClearLabels();
    // The map is cleared with the buttons, as its keys are their addresses.
    for (TECCharButton* button : FButtons) delete button;
    FButtons.clear();
    FButtonSymbols.clear();
    int y = 0;
    const std::string* group = nullptr; // nil: the marker no group equals
    struct THeading {
        const std::string* Group;
        int Y;
    };
    std::vector<THeading> headings;
    size_t next = 0;
    while (next < symbols.size()) {
        for (int c = 0; c < columns && next < symbols.size(); ++c) {
            TCvSymbolDescription* symbol = symbols[next];
            // A new group adds 16 pixels for its heading and ends the row without moving next, so
            // the symbol is placed first in the following row. Three symbols in one group and one
            // in another: the first row lies at y 16, the change makes y 32, the row step 59, and
            // the last button stands at x 0, y 59 under a heading at 43.
            if (!group || symbol->Group != *group) {
                y += 16;
                const bool first = !group;
                group = &symbol->Group;
                if (!first) break;
            }
            auto* button = new TECCharButton(PButtons);
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetBorderColor(4210754);
            button->SetCustomDraw(true);
            button->OnDrawCharButton = [button, symbol](TObject*, TCanvas& Canvas, TRect R) {
                TFExpanded::DrawSymbol(symbol, button->width(), button->height(), Canvas, R,
                                       button->MouseInside() && button->State() != bsDown);
            };
            button->setToolTip(LibraryList::FromAnsi(symbol->Name));
            button->setGeometry(c * 27, y, 26, 26);
            button->SetOnClick([this, button](TObject*) { SymbolChosen(button); });
            button->show();
            // Compares addresses, which is enough because group moves only when a new group
            // starts. One heading is recorded per start, at the y of its first button.
            if (headings.empty() || headings.back().Group != group) headings.push_back({group, y});
            FButtons.push_back(button);
            FButtonSymbols[button] = symbol;
            ++next;
        }
        y += 27;
    }
    // The height follows the content between 41 and 399: y 86 gives 114. An empty library leaves y
    // at 0 and keeps the present height, as does a taller content, which then scrolls.
    resize(width, 40 < y && y < 400 ? y + 28 : height());
    // The client follows the form only when the skin lays it out: size it now.
    const QSize client = size() - FFrame;
    Client()->resize(client);
    SBButtons->setGeometry(25, 0, client.width() - 25, client.height());
    CBPlus->parentWidget()->resize(25, client.height());
    // Room for the scroll bar is taken off only when the buttons are taller than the view.
    const int inner =
        SBButtons->width() - (y > SBButtons->height() ? SBButtons->verticalScrollBar()->sizeHint().width() : 0);
    PButtons->resize(inner, std::max(y, 1));
    // The headings wait until here because their width depends on whether there is a scroll bar.
    for (const THeading& h : headings) {
        QLabel* label = NewGroupHeading(LibraryList::FromAnsi(*h.Group), PButtons);
        label->setGeometry(8, h.Y - 16, inner, 16);
        label->show();
        FLabels.push_back(label);
    }
}

// The symbol is looked up first and Button is not used again, since a rebuild of the popup deletes
// its buttons.
void TFAllSymbols::SymbolChosen(TECCharButton* Button)
{
    TCvSymbolDescription* symbol = ButtonSymbol(Button);
    TFExpanded* palette = FExpanded;
    if (!symbol || !palette) return;
    palette->MoveToFront(symbol);
    palette->LayoutButtons();
    close();
    // Asked for after LayoutButtons, to get the button of the palette as now laid out. It is set
    // down before the click handler is called, as that handler is called directly and no mouse
    // press has done it.
    if (TECCharButton* own = palette->SymbolButton(symbol)) {
        own->SetDown(true);
        palette->SymbolButtonClick(own);
    }
}

// HoldOpen stays set for the whole life of the list dialog, whose destructor runs at the end of
// the inner block. The rebuild follows because names, groups and symbols may have changed there.
void TFAllSymbols::CBPlusClick()
{
    HoldOpen = true;
    {
        TFSymbolList list;
        list.exec();
    }
    HoldOpen = false;
    BuildButtons();
}

// The symbol list both adds and removes, so the two buttons lead to it.
void TFAllSymbols::CBMinusClick() { CBPlusClick(); }
