/*
 * Manages a list of instrument plug-ins and shows their own interfaces in windows. The list window
 * edits entries through a properties dialog, which opens a chooser filled from the plug-in host
 * and takes over the chosen URI. Rows point to entries held by the list, and an entry and its
 * editor window point to each other, so removing an entry has to detach the window first. The
 * editor binds to an entry, gets a handle from the host and opens the view once the window is
 * shown. One timer drives the view, another carries the plug-in's MIDI output to the program's
 * device.
 */
#include "dialogs/VSTDialogs.h"

#include "controls/ECFormLanguage.h"
#include "dialogs/LibraryListDialog.h"
#include "libraries/DialogServices.h"
#include "libraries/DialogText.h"
#include "libraries/VST.h"
#include "platform/Exception.h"
#include "platform/Midi.h"
#include "platform/PluginHost.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <vector>

namespace {

QString Q(const std::string& Utf8) { return QString::fromStdString(Utf8); }

// Rows sort by caption without regard to letter case.
class TCaptionRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        // A row outside a tree has no sort column, so column 0 is used. Ignoring case puts "bass"
        // before "Cello", which a comparison by character code would reverse.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(Other.text(column), Qt::CaseInsensitive) < 0;
    }
};

TCvVSTDescription* RowEntry(const QTreeWidgetItem* Item)
{
    return Item ? static_cast<TCvVSTDescription*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The last part of a URI (after its last '/', '#' or ':'), as a file name
// without folder stands for a library file.
std::string UriTail(const std::string& Uri)
{
    // Trailing separators go first, as the tail would otherwise be empty: "lib/piano#" becomes
    // "lib/piano" and then "piano". Text without a separator is returned whole.
    std::string tail = Uri;
    while (!tail.empty() && (tail.back() == '/' || tail.back() == '#')) tail.pop_back();
    const size_t at = tail.find_last_of("/#:");
    return at == std::string::npos ? tail : tail.substr(at + 1);
}

} // namespace

// ---- TFPlugInChooser ----

TFPlugInChooser::TFPlugInChooser(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("SDVSTProperty");
    setWindowTitle("VST");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 460, 260);
    // A window of the properties dialog with texts of its own.
    FLPlugInChooser = new TECFormLanguage(this);
    FLPlugInChooser->setObjectName("FLPlugInChooser");
    FLPlugInChooser->SetFormName("FPlugInChooser");
    FLPlugInChooser->SetLanguage("ENU");
    LVPlugIns = new QTreeWidget(client);
    LVPlugIns->setObjectName("LVPlugIns");
    LVPlugIns->setColumnCount(2);
    LVPlugIns->setHeaderLabels({"Name", "File name"});
    LVPlugIns->setRootIsDecorated(false);
    LVPlugIns->setGeometry(0, 0, 460, 226);
    LVPlugIns->setColumnWidth(0, 160);
    connect(LVPlugIns, &QTreeWidget::itemDoubleClicked, this, [this] { BBOk->click(); });
    BBOk = DialogServices::Button(client, "BBOk", "Ok");
    BBOk->setGeometry(298, 233, 75, 25);
    BBOk->setDefault(true);
    // Ok does nothing while no row is current. A double-click passes through the same button and
    // so the same test.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        if (LVPlugIns->currentItem()) accept();
    });
    BBCancel = DialogServices::Button(client, "BBCancel", "Cancel");
    BBCancel->setGeometry(381, 233, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    FLPlugInChooser->Translate();
    LibraryList::CentreOnScreen(this);
}

// The list is rebuilt from the host on each call; without a host it stays empty. FileName keeps
// its old value after Cancel.
bool TFPlugInChooser::Execute()
{
    LVPlugIns->clear();
    if (TPluginHost* host = PluginHost())
        for (const TPluginHost::TInstrument& i : host->Instruments()) {
            // A plug-in without a name is shown by the tail of its URI. The second column must
            // hold the full URI, because the choice is read back from there.
            auto* row = new TCaptionRow(LVPlugIns, {Q(i.Name.empty() ? UriTail(i.Uri) : i.Name), Q(i.Uri)});
            if (i.Uri == FileName) LVPlugIns->setCurrentItem(row);
        }
    LVPlugIns->sortItems(0, Qt::AscendingOrder);
    if (exec() != QDialog::Accepted || !LVPlugIns->currentItem()) return false;
    FileName = LVPlugIns->currentItem()->text(1).toStdString();
    return true;
}

// ---- TFVSTProperies ----

TFVSTProperies::TFVSTProperies(TCvVST& List, QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FVSTProperies");
    setWindowTitle("VST");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 330, 160);
    FLVSTProperies = new TECFormLanguage(this);
    FLVSTProperies->setObjectName("FLVSTProperies");
    FLVSTProperies->SetLanguage("ENU");
    // Returns the label because two captions are kept: BBSaveClick names the empty fields by them.
    auto label = [&](const char* Name, const char* Text, int Y) {
        auto* l = new QLabel(Text, client);
        l->setObjectName(Name);
        l->setGeometry(8, Y, 314, 16);
        return l;
    };
    LName = label("LName", "Name", 6);
    EName = new QLineEdit(client);
    EName->setObjectName("EName");
    EName->setGeometry(8, 22, 314, 22);
    label("LGroup", "Group", 48);
    CBGroup = new QComboBox(client);
    CBGroup->setObjectName("CBGroup");
    CBGroup->setEditable(true);
    CBGroup->setGeometry(8, 64, 314, 22);
    std::vector<std::string> groups;
    List.GetGroups(groups);
    for (const std::string& g : groups) CBGroup->addItem(Q(g));
    // Adding the first item makes it current in the combo box. Without this line a new entry would
    // start in the first existing group.
    CBGroup->setEditText("");
    LFileName = label("LFileName", "File name", 90);
    EFileName = new QLineEdit(client);
    EFileName->setObjectName("EFileName");
    EFileName->setGeometry(8, 106, 290, 22);
    SBBrowse = DialogServices::Button(client, "SBBrowse", "...");
    SBBrowse->setGeometry(300, 106, 22, 22);
    connect(SBBrowse, &QPushButton::clicked, this, &TFVSTProperies::SBBrowseClick);
    BBSave = DialogServices::Button(client, "BBSave", "Save");
    BBSave->setGeometry(166, 133, 75, 25);
    BBSave->setDefault(true);
    connect(BBSave, &QPushButton::clicked, this, &TFVSTProperies::BBSaveClick);
    BBCancel = DialogServices::Button(client, "BBCancel", "Cancel");
    BBCancel->setGeometry(247, 133, 75, 25);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    SDVSTProperty = new TFPlugInChooser(this);
    FLVSTProperies->Translate();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "VSTProperies", false);
    FormPlace::KeepBounds(this, "VSTProperies");
}

std::string TFVSTProperies::GetName() const { return EName->text().toStdString(); }
void TFVSTProperies::SetName(const std::string& Value) { EName->setText(Q(Value)); }
std::string TFVSTProperies::GetGroup() const { return CBGroup->currentText().toStdString(); }
void TFVSTProperies::SetGroup(const std::string& Value) { CBGroup->setEditText(Q(Value)); }
std::string TFVSTProperies::GetFileName() const { return EFileName->text().toStdString(); }
void TFVSTProperies::SetFileName(const std::string& Value) { EFileName->setText(Q(Value)); }

void TFVSTProperies::SBBrowseClick()
{
    SDVSTProperty->FileName = GetFileName();
    if (SDVSTProperty->Execute()) TakePlugIn(SDVSTProperty->FileName);
}

void TFVSTProperies::TakePlugIn(const std::string& Uri)
{
    TPluginHost* host = PluginHost();
    // A missing host is reported like a plug-in that does not load. The fields are still untouched
    // here, so the earlier values survive a failure.
    if (!host || host->Handle(Uri) == 0) {
        MessageBlock::ShowMessageBlock(FLVSTProperies->GetMessage(3),
                                       DialogText::Format(FLVSTProperies->GetMessage(4), Uri), 0, nullptr, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    SetFileName(Uri);
    std::string name;
    // The name comes from the host's list, or from the URI's tail if the host gives none. Either
    // way it replaces a name typed before.
    for (const TPluginHost::TInstrument& i : host->Instruments())
        if (i.Uri == Uri) name = i.Name;
    SetName(name.empty() ? UriTail(Uri) : name);
}

void TFVSTProperies::BBSaveClick()
{
    // Collects the captions of the empty required fields: with both empty, the English captions
    // give "Name,File name"; with one empty there is no comma. The group may stay empty.
    std::string missing;
    if (EName->text().isEmpty()) missing = LName->text().toStdString();
    if (EFileName->text().isEmpty())
        missing += std::string(missing.empty() ? "" : ",") + LFileName->text().toStdString();
    if (!missing.empty()) {
        MessageBlock::ShowMessageBlock(FLVSTProperies->GetMessage(2),
                                       DialogText::Format(FLVSTProperies->GetMessage(1), missing), 0, nullptr, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    accept();
}

// ---- TFVSTList ----

TFVSTList::TFVSTList(TCvVST& List, QWidget* AParent) : QDialog(AParent), FList(List)
{
    setObjectName("FVSTList");
    setWindowTitle("VST list");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 380, 220);
    FLVSTList = new TECFormLanguage(this);
    FLVSTList->setObjectName("FLVSTList");
    FLVSTList->SetLanguage("ENU");
    LVVST = LibraryList::MakeList(client, "LVVST", {"Name", "Group"});
    // Rows are sorted as they are inserted. With header clicks switched off, the user cannot
    // change the order from name, ascending.
    LVVST->setSortingEnabled(true);
    LVVST->sortByColumn(0, Qt::AscendingOrder);
    LVVST->header()->setSectionsClickable(false);
    LVVST->header()->setSortIndicatorShown(false);
    LVVST->setGeometry(0, 0, 292, 220);
    LVVST->setColumnWidth(0, 150);
    connect(LVVST, &QTreeWidget::itemSelectionChanged, this, &TFVSTList::UpdateButtons);
    connect(LVVST, &QTreeWidget::itemDoubleClicked, this, &TFVSTList::BBSelectClick);
    LibraryList::AddButtons<TFVSTList>(this, client, 300, 78,
                                       {{&BBAdd, "BBAdd", "Add", &TFVSTList::BBAddClick},
                                        {&BBEdit, "BBEdit", "Edit", &TFVSTList::BBEditClick},
                                        {&BBDelete, "BBDelete", "Remove", &TFVSTList::BBDeleteClick},
                                        {&BBSelect, "BBSelect", "Select", &TFVSTList::BBSelectClick},
                                        {&BBOk, "BBOk", "Close", nullptr}});
    BBSelect->hide();
    BBOk->setDefault(true);
    FLVSTList->Translate();
    // Must come after AddButtons, because FillList ends in UpdateButtons, which uses the button
    // pointers.
    FillList();
    LibraryList::CentreOnScreen(this);
    FormPlace::ReadBounds(this, "VSTList", true);
    FormPlace::KeepBounds(this, "VSTList");
}

TFVSTList::~TFVSTList()
{
    // Reports a changed list however the dialog was closed. FList is a reference, so the list has
    // to outlive the dialog.
    if (FList.Modified() && OnListChanged) OnListChanged();
}

void TFVSTList::ShowSelect() { BBSelect->show(); }

void TFVSTList::ShowRow(QTreeWidgetItem* Row)
{
    const TCvVSTDescription* entry = RowEntry(Row);
    Row->setText(0, Q(entry->Name()));
    Row->setText(1, Q(entry->Group()));
    // An entry whose plug-in is not installed stays, shown greyed.
    const QBrush brush = entry->Available() ? LVVST->palette().brush(QPalette::Text)
                                            : LVVST->palette().brush(QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < 2; ++c) Row->setForeground(c, brush);
    Row->setToolTip(0, Q(entry->FileName()));
}

QTreeWidgetItem* TFVSTList::AddRow(TCvVSTDescription* Entry)
{
    auto* row = new TCaptionRow();
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Entry)));
    // The row is completed before it enters the tree: with sorting on, it is placed by its
    // caption, so the text must be there already.
    ShowRow(row);
    LVVST->addTopLevelItem(row);
    return row;
}

void TFVSTList::FillList()
{
    LVVST->clear();
    for (int i = 0; i < FList.GetCount(); ++i) AddRow(FList.GetItem(i));
    UpdateButtons();
}

TCvVSTDescription* TFVSTList::Selected() const { return RowEntry(LibraryList::ChosenRow(LVVST)); }

void TFVSTList::UpdateButtons()
{
    const bool any = !LVVST->selectedItems().isEmpty();
    for (QPushButton* b : {BBEdit, BBDelete, BBSelect}) b->setEnabled(any);
}

void TFVSTList::BBAddClick()
{
    TFVSTProperies properties(FList, this);
    if (properties.exec() != QDialog::Accepted) return;
    TCvVSTDescription* entry = FList.Add();
    entry->SetName(properties.GetName());
    entry->SetGroup(properties.GetGroup());
    entry->SetFileName(properties.GetFileName());
    // Runs with the file name set and before AddRow, which colours the row by what the entry then
    // reports as available.
    FList.Check(*entry);
    LVVST->clearSelection();
    QTreeWidgetItem* row = AddRow(entry);
    LVVST->setCurrentItem(row);
    UpdateButtons();
}

void TFVSTList::BBEditClick()
{
    // The current row wins if it is selected, otherwise the first selected one is taken. With A, B
    // and C selected and B current, row becomes A, then B, and C does not replace it. Without a
    // selection it stays null and the method ends.
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItem* r : LVVST->selectedItems())
        if (!row || r == LVVST->currentItem()) row = r;
    TCvVSTDescription* entry = RowEntry(row);
    if (!entry) return;
    TFVSTProperies properties(FList, this);
    properties.SetName(entry->Name());
    properties.SetGroup(entry->Group());
    properties.SetFileName(entry->FileName());
    if (properties.exec() != QDialog::Accepted) return;
    entry->SetName(properties.GetName());
    entry->SetGroup(properties.GetGroup());
    entry->SetFileName(properties.GetFileName());
    ShowRow(row);
    LVVST->sortItems(0, Qt::AscendingOrder);
}

void TFVSTList::BBDeleteClick()
{
    const QList<QTreeWidgetItem*> selected = LibraryList::SelectedRows(LVVST);
    if (selected.isEmpty() || !LibraryList::ConfirmRemove(FLVSTList, selected)) return;
    // Goes from the bottom up because each deleted row shortens the list: removing row 3 leaves
    // rows 0 to 2 in place, so none is skipped.
    for (int i = LVVST->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = LVVST->topLevelItem(i);
        if (!row->isSelected()) continue;
        // An open window keeps the entry's plug-in; it lets go of the entry here.
        std::unique_ptr<TCvVSTDescription> entry = FList.Remove(RowEntry(row));
        if (entry && entry->Window) {
            TFVSTEditor* window = entry->Window;
            // Clears the pointers in both directions while the entry still lives; the entry is
            // destroyed at the end of this loop turn. Closing deletes the window later, through
            // the event loop, and its destructor must then find no entry.
            window->SetVST(nullptr);
            window->close();
        }
        delete row;
    }
    UpdateButtons();
}

void TFVSTList::BBSelectClick()
{
    // A double-click on a row arrives here too. Unless ShowSelect was called the button is hidden,
    // and the double-click has no effect.
    if (BBSelect->isVisible() && BBSelect->isEnabled()) accept();
}

// ---- TFVSTEditor ----

TFVSTEditor::TFVSTEditor(QWidget* AParent) : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("FVSTEditor");
    setWindowTitle("VST");
    setAttribute(Qt::WA_DeleteOnClose);
    FormPlace::SkinForm(this, BrevantInterface::skTools, 486, 367);
    setFixedSize(size()); // a single border: not sized by the user
    FormPlace::ReadBounds(this, "VSTEditor", false);
    FormPlace::KeepBounds(this, "VSTEditor");
    PPlugIn = new QWidget(this);
    PPlugIn->setObjectName("PPlugIn");
    // Gives the area a window id of its own, which OpenView hands to the host to draw into.
    PPlugIn->setAttribute(Qt::WA_NativeWindow);
    PPlugIn->setGeometry(0, 0, width(), height());
    LNoView = new QLabel(this);
    LNoView->setObjectName("LNoView");
    LNoView->setGeometry(8, 8, width() - 16, height() - 16);
    LNoView->setAlignment(Qt::AlignCenter);
    LNoView->setWordWrap(true);
    LNoView->hide();
    // The interface's regular step while the window is shown.
    FIdle = new QTimer(this);
    FIdle->setInterval(33);
    // Runs about 30 times a second. When Idle returns false the window closes; its deletion waits
    // for the event loop, so this callback can finish first.
    connect(FIdle, &QTimer::timeout, this, [this] {
        if (!isVisible() || !FView) return;
        if (!FView->Idle()) close();
    });
    FOutput = new QTimer(this);
    FOutput->setInterval(10);
    connect(FOutput, &QTimer::timeout, this, [this] { ForwardOutput(); });
}

TFVSTEditor::~TFVSTEditor()
{
    FIdle->stop();
    FOutput->stop();
    FView.reset(); // the interface goes before its window
    // The entry may have been bound to another window since, so its pointer is cleared only if it
    // still names this one.
    if (FEntry && FEntry->Window == this) FEntry->Window = nullptr;
}

void TFVSTEditor::SetVST(TCvVSTDescription* Entry)
{
    if (FEntry && FEntry->Window == this) FEntry->Window = nullptr;
    FEntry = Entry;
    if (!Entry) return;
    // Bound before loading, so a failed load still leaves the entry and the window connected, and
    // the destructor undoes the link.
    Entry->Window = this;
    setWindowTitle(Q(Entry->Name()));
    TPluginHost* host = PluginHost();
    FHandle = host ? host->Handle(Entry->FileName()) : 0;
    // Carries the same message number that TakePlugIn shows, with the URI as its argument. The
    // output timer is not started in this case.
    if (FHandle == 0)
        throw Exception("The plug-in \"" + Entry->FileName() + "\" could not be loaded.",
                        {"FVSTProperies", 4, {Entry->FileName()}});
    FOutput->start();
    // A visible window gets no new show event from this call, so the view is opened here;
    // otherwise showEvent does it.
    if (isVisible()) OpenView();
}

void TFVSTEditor::ForwardOutput()
{
    TPluginHost* host = PluginHost();
    if (!host || FHandle == 0) return;
    // Fetched before the device is looked for, so messages that cannot be sent are dropped, not
    // played late. An empty batch returns early, so a silent plug-in does not cause the MIDI
    // output to be opened.
    const std::vector<std::array<uint8_t, 3>> output = host->TakeOutput(FHandle);
    if (output.empty()) return;
    TProgramServices* services = ProgramServices();
    if (!services || !services->OpenMidiOutput()) return;
    if (TMidiOutput* device = services->MidiOutputDevice())
        for (const auto& m : output) device->SendShort(m[0], m[1], m[2]);
}

void TFVSTEditor::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Showing the window again keeps a view that is already open. After a failed load the handle
    // is 0 and no view is tried.
    if (!FView && FHandle) OpenView();
}

void TFVSTEditor::OpenView()
{
    // The old view goes first, since a host can refuse a new one while another is open, as the
    // reasons below show.
    FView.reset();
    std::string why;
    TPluginHost* host = PluginHost();
    // The interfaces draw into a window of the X11 display.
    if (QGuiApplication::platformName() != "xcb")
        why = TECFormLanguage::FormMessage("FVSTEditor", 0);
    else if (host)
        FView = host->OpenView(FHandle, PPlugIn->winId(), why);
    // The hosts' reasons, by their English texts, in the interface language.
    static const char* const hostReasons[] = {"This plug-in host shows no plug-in windows.",
                                              "The plug-in's window could not be opened.", "The plug-in is not loaded.",
                                              "The plug-in's window is open already.",
                                              "This plug-in has no window of its own that can be shown here."};
    // "The plug-in is not loaded." stands at index 2 and becomes message 3, since message 0 is
    // taken by the display check above. A reason that matches none of the texts is shown
    // unchanged. Array order, message numbers and the loop's limit must stay in step.
    for (int k = 0; k < 5; ++k)
        if (why == hostReasons[k]) {
            why = TECFormLanguage::FormMessage("FVSTEditor", k + 1);
            break;
        }
    LNoView->setText(QString::fromStdString(why));
    LNoView->setVisible(!FView);
    if (!FView) return;
    // A view that reports no size keeps the window as it is. Otherwise the window and the drawing
    // area both take the view's size, replacing the fixed size set in the constructor.
    if (FView->Width() > 0 && FView->Height() > 0) {
        setFixedSize(FView->Width(), FView->Height());
        PPlugIn->resize(FView->Width(), FView->Height());
    }
    // Started only once a view exists; on the failure path above the label stays visible and there
    // is nothing to drive.
    FIdle->start();
}
