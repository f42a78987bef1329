/*
 * Fills a dialog with two trees: the library's instruments under their groups on the left, the
 * chosen ones on the right. Each chosen node points to a description that FEntries owns, so nodes
 * and descriptions have to be removed together. SetPiece turns the parts of a piece into chosen
 * entries, the buttons add copies from the library or remove entries, and ChosenInstruments hands
 * the result to the caller in tree order. Grouping and sorting detach the nodes and put them back,
 * leaving the descriptions where they are.
 */
#include "dialogs/ChooseInstruments.h"

#include "controls/ECFormDesigner.h"
#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/Instruments.h"
#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/TimbreNames.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Instrument nodes keep a description pointer under this role. Group nodes leave it unset, and
// that is the sole mark by which the code tells the two kinds apart.
constexpr int EntryRole = Qt::UserRole;

// The descriptions hold ANSI text, so names and groups pass through here before they are shown or
// compared with a node's text.
QString Caption(const std::string& Ansi) { return QString::fromStdString(Text::AnsiToUtf8(Ansi)); }

// Returns a snapshot, so a caller may delete or detach nodes while looping without upsetting the
// tree's indexes.
std::vector<QTreeWidgetItem*> TopLevel(QTreeWidget* Tree)
{
    std::vector<QTreeWidgetItem*> nodes;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) nodes.push_back(Tree->topLevelItem(i));
    return nodes;
}

} // namespace

TFChooseInstruments::TFChooseInstruments(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FChooseInstruments");
    setWindowTitle("Orchestral instruments");
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    // Without a skin there is no designer, and the dialog itself carries the controls.
    QWidget* client = FDesigner ? FDesigner->Client() : this;
    auto* layout = new QGridLayout(client);
    auto tree = [&](const char* Name) {
        auto* t = new QTreeWidget(client);
        t->setObjectName(Name);
        t->setHeaderHidden(true);
        t->setSelectionMode(QAbstractItemView::ExtendedSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return t;
    };
    auto button = [&](const char* Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, client);
        b->setObjectName(Name);
        return b;
    };
    TVSource = tree("TVSource");
    TVDest = tree("TVDest");
    CBAdd = button("CBAdd", "Add");
    CBRemove = button("CBRemove", "Remove");
    CBRemoveAll = button("CBRemoveAll", "Remove all");
    CBGroup = button("CBGroup", "Groups");
    CBSort = button("CBSort", "Sort");
    for (QPushButton* b : {CBGroup, CBSort}) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {CBAdd, CBRemove, CBRemoveAll, CBGroup, CBSort}) middle->addWidget(b);
    middle->addStretch();
    layout->addWidget(TVSource, 0, 0);
    layout->addLayout(middle, 0, 1);
    layout->addWidget(TVDest, 0, 2);
    BBOk = button("BBOk", "&Ok");
    BBCancel = button("BBCancel", "Cancel");
    BBHelp = button("BBHelp", "Help");
    BBOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    layout->addLayout(buttons, 1, 0, 1, 3);
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { BrevantInterface::ShowHelpTopic("ChooseInstrument"); });
    connect(CBAdd, &QPushButton::clicked, this, [this] { CBAddClick(); });
    connect(CBRemove, &QPushButton::clicked, this, [this] { CBRemoveClick(); });
    connect(CBRemoveAll, &QPushButton::clicked, this, [this] { ClearChosen(); });
    connect(CBGroup, &QPushButton::clicked, this, [this] { RegroupChosen(); });
    connect(CBSort, &QPushButton::clicked, this, [this] { CBSortClick(); });
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLChooseInstruments = new TECFormLanguage(this);
    FLChooseInstruments->setObjectName("FLChooseInstruments");
    FLChooseInstruments->SetLanguage("ENU");
    resize(560, 380);

    if (TIniFile* ini = ProgramSettings()) {
        // The present geometry is the starting value, so the size set just above is there before
        // the stored text is applied.
        TBounds b{x(), y(), width(), height()};
        ApplyBoundsText(ini->ReadString("FChooseInstruments", "Bounds", ""), b);
        // A window wholly beyond the left or top edge is brought back to 0. With a width of 560, a
        // Left of -600 becomes 0, while -300 stays, since part of the window still shows.
        if (b.Left < -b.Width) b.Left = 0;
        if (b.Top < -b.Height) b.Top = 0;
        move(b.Left, b.Top);
        if (b.Width > 0 && b.Height > 0) resize(b.Width, b.Height);
    }
    FormPlace::AtClose(this, [this] {
        if (TIniFile* ini = ProgramSettings())
            ini->WriteString("FChooseInstruments", "Bounds", BoundsToText({x(), y(), width(), height()}));
    });
    FillLibrary();
    TVSource->setEnabled(true);
}

// Runs while TVDest still exists; Qt deletes the child widgets only later, in the base class's
// destructor.
TFChooseInstruments::~TFChooseInstruments() { ClearChosen(); }

void TFChooseInstruments::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        BrevantInterface::ShowHelpTopic("ChooseInstrument");
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Gives null for a null node and for a group node. The pointer must be stored as void*, because
// value<void*>() yields null for a QVariant holding another pointer type.
TCvInstrumentDescription* TFChooseInstruments::Entry(const QTreeWidgetItem* Node)
{
    return Node ? static_cast<TCvInstrumentDescription*>(Node->data(0, EntryRole).value<void*>()) : nullptr;
}

// Groups appear in the order in which the library first mentions them, matched by exact caption.
// The nodes point at the library's own descriptions, so these must stay in place while the dialog
// is open.
void TFChooseInstruments::FillLibrary()
{
    TCvInstruments& library = DialogServices::Instruments();
    for (int i = 0; i < library.Count(); ++i) {
        TCvInstrumentDescription* instrument = library.Get(i);
        QTreeWidgetItem* group = nullptr;
        for (QTreeWidgetItem* node : TopLevel(TVSource))
            if (!Entry(node) && node->text(0) == Caption(instrument->Group)) {
                group = node;
                break;
            }
        if (!group) group = new QTreeWidgetItem(TVSource, {Caption(instrument->Group)});
        auto* node = new QTreeWidgetItem(group, {Caption(instrument->Name)});
        node->setData(0, EntryRole, QVariant::fromValue(static_cast<void*>(instrument)));
    }
}

QTreeWidgetItem* TFChooseInstruments::AddEntry(std::unique_ptr<TCvInstrumentDescription> Description,
                                               QTreeWidgetItem* Group)
{
    // The raw pointer is taken before the move empties Description. It stays valid as FEntries
    // grows, because the vector moves the owning pointers and not the descriptions.
    TCvInstrumentDescription* d = Description.get();
    FEntries.push_back(std::move(Description));
    auto* node =
        Group ? new QTreeWidgetItem(Group, {Caption(d->Name)}) : new QTreeWidgetItem(TVDest, {Caption(d->Name)});
    node->setData(0, EntryRole, QVariant::fromValue(static_cast<void*>(d)));
    return node;
}

// Only nodes without a description are considered, so an instrument named like a group is not
// taken for it. The result is null only when nothing matches and Create is false.
QTreeWidgetItem* TFChooseInstruments::GroupNode(const std::string& Name, bool IgnoreCase, bool Create)
{
    const QString caption = Caption(Name);
    for (QTreeWidgetItem* node : TopLevel(TVDest))
        if (!Entry(node) &&
            (IgnoreCase ? node->text(0).compare(caption, Qt::CaseInsensitive) == 0 : node->text(0) == caption))
            return node;
    return Create ? new QTreeWidgetItem(TVDest, {caption}) : nullptr;
}

void TFChooseInstruments::SetPiece(TCvPiece* Piece)
{
    if (!Piece || Piece == FPiece) return;
    FPiece = Piece;
    TCvInstruments& library = DialogServices::Instruments();
    for (TCvPart* part : Piece->Parts()) {
        auto d = std::make_unique<TCvInstrumentDescription>();
        // An unnamed part gets the name of its timbre, converted to ANSI like the other texts of a
        // description.
        d->Name = part->Name().empty() ? Text::Utf8ToAnsi(CvTypes::TimbreName(part->Instrument())) : part->Name();
        d->Abbreviation = part->BriefName();
        d->SetTimbre(part->Instrument());
        // Capped at 255 because the cast to eight bits would turn 256 staves into 0. The count has
        // to be set before the clefs below, as SetClef ignores a staff beyond it.
        d->SetStaffCount(static_cast<uint8_t>(std::min(part->StaffCount(), 255)));
        if (TCvStaff* first = part->GetStaff(0)) {
            d->SetLineCount(first->LineCount());
            d->SetTablature(first->Tablature());
        }
        std::vector<TCvTransportEntry> entries;
        // Each step packs four bytes, lowest first: 0x04030201 becomes the entry {1, 2, 3, 4}.
        for (uint32_t step : part->Transport)
            entries.push_back({static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8),
                               static_cast<uint8_t>(step >> 16), static_cast<uint8_t>(step >> 24)});
        d->SetTransposition(static_cast<uint16_t>(entries.size()), entries.empty() ? nullptr : entries.data());
        // Only the first measure is searched for accolade and clefs. The upper four bits of a
        // clef's VoiceKey are its staff index: 35 / 16 gives staff 2.
        if (TCvMeasure* measure = part->GetMeasure(0))
            for (TCvItem* item : measure->Items()) {
                if (item->Kind() == ikAccolade) d->SetAccoladeStyle(item->GetU8(MarkBlock::Value));
                // A clef of a staff the part does not have is ignored (SetClef does).
                if (item->Kind() == ikClef)
                    d->SetClef(item->GetU8(MarkBlock::VoiceKey) / 16, item->GetU8(MarkBlock::Value));
            }
        // The group and the accolade mode are not read from the part; they come from a library
        // instrument that equals it.
        if (const TCvInstrumentDescription* same = library.FindEqual(*d)) {
            d->Group = same->Group;
            d->SetAccoladeMode(same->AccoladeMode());
        }
        // Entries go in flat at first; RegroupChosen below then moves them under their groups in
        // one pass.
        AddEntry(std::move(d), nullptr);
    }
    RegroupChosen();
}

// The pointers remain owned by the dialog and hold until the entry is removed, the list is cleared
// or the dialog is destroyed. Entries in collapsed groups are included.
std::vector<const TCvInstrumentDescription*> TFChooseInstruments::ChosenInstruments() const
{
    std::vector<const TCvInstrumentDescription*> list;
    for (QTreeWidgetItemIterator it(TVDest); *it; ++it)
        if (const TCvInstrumentDescription* d = Entry(*it)) list.push_back(d);
    return list;
}

void TFChooseInstruments::CBAddClick()
{
    // Only the first Add does this: entries that equal no library instrument, such as parts with
    // settings of their own, leave the list, followed by the groups this empties.
    if (!FAdded) {
        FAdded = true;
        TCvInstruments& library = DialogServices::Instruments();
        std::vector<QTreeWidgetItem*> strangers;
        for (QTreeWidgetItemIterator it(TVDest); *it; ++it)
            if (const TCvInstrumentDescription* d = Entry(*it))
                if (!library.FindEqual(*d)) strangers.push_back(*it);
        for (auto it = strangers.rbegin(); it != strangers.rend(); ++it) {
            // The description is fetched before its node is deleted, as it is still needed to find
            // the owner in FEntries.
            TCvInstrumentDescription* d = Entry(*it);
            delete *it;
            std::erase_if(FEntries, [d](const auto& e) { return e.get() == d; });
        }
        for (QTreeWidgetItem* node : TopLevel(TVDest))
            if (!Entry(node) && node->childCount() == 0) delete node;
    }
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* source : TVSource->selectedItems()) {
        const TCvInstrumentDescription* instrument = Entry(source);
        // A selected group node has no description, so selecting a group alone adds nothing.
        if (!instrument) continue;
        auto d = std::make_unique<TCvInstrumentDescription>();
        // A copy is made, since FEntries must own what it holds and the library keeps its
        // original.
        d->Assign(*instrument);
        QTreeWidgetItem* group = nullptr;
        if (CBGroup->isChecked()) {
            // The group is found regardless of case and then takes the library's spelling: an
            // existing "strings" is reused and becomes "Strings".
            group = GroupNode(instrument->Group, true, true);
            group->setText(0, Caption(instrument->Group));
            group->setExpanded(true);
        }
        last = AddEntry(std::move(d), group);
    }
    if (CBSort->isChecked()) SortChosen();
    // Done after sorting, because taking nodes out of the tree loses their selection.
    if (last) {
        TVDest->clearSelection();
        TVDest->setCurrentItem(last);
        last->setSelected(true);
    }
}

void TFChooseInstruments::CBRemoveClick()
{
    const QList<QTreeWidgetItem*> selected = TVDest->selectedItems();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        QTreeWidgetItem* node = *it;
        // A node already gone with its group is not in the tree any more.
        bool alive = false;
        // The selection may hold both a group and its children, and deleting the group deletes
        // them too. The pointer is only compared here, never followed, until it is found in the
        // tree.
        for (QTreeWidgetItemIterator walk(TVDest); *walk; ++walk)
            if (*walk == node) alive = true;
        if (!alive) continue;
        // Descriptions are gathered before the delete, which destroys the children as well. One
        // level of children is enough, as groups hold only instruments.
        std::vector<TCvInstrumentDescription*> gone;
        if (TCvInstrumentDescription* d = Entry(node)) gone.push_back(d);
        for (int c = 0; c < node->childCount(); ++c)
            if (TCvInstrumentDescription* d = Entry(node->child(c))) gone.push_back(d);
        delete node;
        for (TCvInstrumentDescription* d : gone) std::erase_if(FEntries, [d](const auto& e) { return e.get() == d; });
    }
    for (QTreeWidgetItem* node : TopLevel(TVDest))
        if (!Entry(node) && node->childCount() == 0) delete node;
}

void TFChooseInstruments::ClearChosen()
{
    // The nodes go first, so that none is left pointing at a freed description.
    TVDest->clear();
    FEntries.clear();
}

void TFChooseInstruments::CBSortClick()
{
    if (CBSort->isChecked()) SortChosen();
}

// Instruments compare by Order, and groups by the Order of their first child. An instrument beside
// a group, or an empty group, counts as equal, so neither moves past the other.
int TFChooseInstruments::TVDestCompare(const QTreeWidgetItem* A, const QTreeWidgetItem* B)
{
    const TCvInstrumentDescription* a = Entry(A);
    const TCvInstrumentDescription* b = Entry(B);
    if (a && b) return a->Order() < b->Order() ? -1 : a->Order() > b->Order() ? 1 : 0;
    if (a || b) return 0;
    const TCvInstrumentDescription* fa = A->childCount() ? Entry(A->child(0)) : nullptr;
    const TCvInstrumentDescription* fb = B->childCount() ? Entry(B->child(0)) : nullptr;
    if (!fa || !fb) return 0;
    return fa->Order() < fb->Order() ? -1 : fa->Order() > fb->Order() ? 1 : 0;
}

void TFChooseInstruments::SortChosen()
{
    // Stable insertion sort, which keeps equal nodes in their present order.
    auto sort = [](std::vector<QTreeWidgetItem*>& Nodes) {
        // With orders 5, 2, 2 the first 2 passes the 5, then the second passes the 5 and stops at
        // its equal. Mixed nodes comparing equal do not form the consistent ordering std::sort
        // requires.
        for (size_t i = 1; i < Nodes.size(); ++i)
            for (size_t j = i; j > 0 && TVDestCompare(Nodes[j], Nodes[j - 1]) < 0; --j)
                std::swap(Nodes[j], Nodes[j - 1]);
    };
    // Children are sorted before the top level, because a group's rank there is that of its first
    // child.
    for (QTreeWidgetItem* group : TopLevel(TVDest)) {
        if (group->childCount() < 2) continue;
        std::vector<QTreeWidgetItem*> children;
        while (group->childCount()) children.push_back(group->takeChild(0));
        sort(children);
        for (QTreeWidgetItem* c : children) group->addChild(c);
    }
    std::vector<QTreeWidgetItem*> top;
    std::vector<bool> expanded;
    while (TVDest->topLevelItemCount()) top.push_back(TVDest->takeTopLevelItem(0));
    sort(top);
    for (QTreeWidgetItem* node : top) {
        TVDest->addTopLevelItem(node);
        // A node taken out of the tree loses its expanded state, so it is opened again once it is
        // back.
        node->setExpanded(true);
    }
}

void TFChooseInstruments::RegroupChosen()
{
    TVDest->setUpdatesEnabled(false);
    std::vector<QTreeWidgetItem*> entries;
    for (QTreeWidgetItemIterator it(TVDest); *it; ++it)
        if (Entry(*it)) entries.push_back(*it);
    // Every instrument node is detached before the clear below, which deletes whatever is still in
    // the tree; that leaves just the old group nodes to go.
    for (QTreeWidgetItem* node : entries)
        if (node->parent())
            node->parent()->removeChild(node);
        else
            TVDest->takeTopLevelItem(TVDest->indexOfTopLevelItem(node));
    TVDest->clear();
    for (QTreeWidgetItem* node : entries) {
        const TCvInstrumentDescription* d = Entry(node);
        // An instrument without a group stays at the top level even when grouping is on. Group
        // names are matched with case here, unlike when adding.
        if (!CBGroup->isChecked() || d->Group.empty())
            TVDest->addTopLevelItem(node);
        else
            GroupNode(d->Group, false, true)->addChild(node);
    }
    if (CBSort->isChecked()) SortChosen();
    TVDest->expandAll();
    TVDest->setUpdatesEnabled(true);
}
