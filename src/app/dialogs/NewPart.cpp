/*
 * Builds a dialog that composes a new part in a private sample score, a pop-up that picks an
 * instrument template, and the command that copies the result into a document. The sample score
 * drives the tree: its callbacks create, remove and rename nodes. A staff or voice keeps its node
 * in TreeNode while the node keeps the object in its data, so both sides have to be cleared
 * together. Selecting a node moves the sample view's cursor and refills the controls. FBusy holds
 * those reactions back while the code itself changes the tree. GetPart finally copies the sample
 * and lays the name, channel and transposition from the controls over it.
 */
#include "dialogs/NewPart.h"
#include "dialogs/InstrumentDialogs.h"

#include "controls/ECFormLanguage.h"
#include "dialogs/SectionForm.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Transports.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/Choosers.h"
#include "palettes/ChooseTembr.h"
#include "palettes/NoteChoosers.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/ScoreLimits.h"
#include "score/model/Staff.h"
#include "score/model/TimbreNames.h"
#include "score/model/Voice.h"
#include "score/ui/MidiNames.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the object or template pointer of a node. A group node in the instrument pop-up has no
// such data, and the invalid variant is how the code tells it from a template.
constexpr int NodeData = Qt::UserRole;
constexpr int NodeKind = Qt::UserRole + 1;
// Starts at 1 so that a node without a kind, which reads as 0, matches neither value.
enum { nkStaff = 1, nkVoice };
// The pop-up's client area and frame.
constexpr int PopupWidth = 232, PopupHeight = 258, PopupFrame = 2;

// The model stores its node as a plain void pointer; this is the one place that turns it back. A
// null pointer stays null.
QTreeWidgetItem* Node(void* TreeNode) { return static_cast<QTreeWidgetItem*>(TreeNode); }

// Clears the model's pointers to the nodes but leaves the nodes themselves alone. It has to run
// while the part still exists, and before or together with the freeing of the nodes, or the staves
// would point at freed items.
void ForgetNodes(TCvPart* Part)
{
    if (!Part) return;
    for (TCvStaff* staff : Part->Staves()) {
        staff->TreeNode = nullptr;
        for (TCvVoice* voice : staff->Voices()) voice->TreeNode = nullptr;
    }
}

} // namespace

// ---- TFChooseInstrument ----

TFChooseInstrument::TFChooseInstrument(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FChooseInstrument");
    // close() also frees the pop-up, so whoever opens it must not use the pointer after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PopupFrame, PopupFrame, PopupFrame, PopupFrame);
    TVInstruments = new QTreeWidget(this);
    TVInstruments->setObjectName("TVInstruments");
    TVInstruments->setHeaderHidden(true);
    layout->addWidget(TVInstruments);
    // The layout margins take the frame's width on both sides: 232 + 2 * 2 = 236 wide and 258 + 2
    // * 2 = 262 high.
    setFixedSize(PopupWidth + 2 * PopupFrame, PopupHeight + 2 * PopupFrame);
    // The library in its order: a template goes under the first group node of
    // its group's caption anywhere in the tree, or a new one.
    TCvInstruments& library = DialogServices::Instruments();
    // For templates of groups A, B, A the tree gets A with two children and B with one: the third
    // template finds the node that the first one made.
    for (int i = 0; i < library.Count(); ++i) {
        const TCvInstrumentDescription* t = library.Get(i);
        const QString group = QString::fromStdString(Text::AnsiToUtf8(t->Group));
        QTreeWidgetItem* parent = nullptr;
        // Walks the whole tree and stops at the first hit. Nodes with data are passed over, so a
        // template whose name equals a group's caption is not taken for the group.
        for (QTreeWidgetItemIterator it(TVInstruments); *it && !parent; ++it)
            if (!(*it)->data(0, NodeData).isValid() && (*it)->text(0) == group) parent = *it;
        if (!parent) {
            parent = new QTreeWidgetItem(TVInstruments);
            parent->setText(0, group);
        }
        auto* node = new QTreeWidgetItem(parent);
        node->setText(0, QString::fromStdString(Text::AnsiToUtf8(t->Name)));
        // The node borrows the library's own object, so the library entry must stay in place while
        // the pop-up is open. The const is cast away just to fit the variant; GetInstrument puts
        // it back.
        node->setData(0, NodeData, QVariant::fromValue(static_cast<void*>(const_cast<TCvInstrumentDescription*>(t))));
    }
    connect(TVInstruments, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Item) { NodeClicked(Item); });
}

// Reads the current node, not the clicked one, which is why NodeClicked makes the clicked node
// current before it fires OnChoose.
const TCvInstrumentDescription* TFChooseInstrument::GetInstrument() const
{
    QTreeWidgetItem* node = TVInstruments->currentItem();
    if (!node || !node->data(0, NodeData).isValid()) return nullptr;
    return static_cast<const TCvInstrumentDescription*>(node->data(0, NodeData).value<void*>());
}

void TFChooseInstrument::NodeClicked(QTreeWidgetItem* Node)
{
    // A click on a group node leaves the pop-up open, so the user can go on to expand it.
    if (!Node || !Node->data(0, NodeData).isValid()) return;
    TVInstruments->setCurrentItem(Node);
    // The handler asks the sender for its template, so the choice has to be reported before the
    // close. Qt defers the deletion that WA_DeleteOnClose asks for until control is back in the
    // event loop, so the pop-up still exists when this method returns.
    if (OnChoose) OnChoose(this);
    close();
}

void TFChooseInstrument::keyPressEvent(QKeyEvent* Event)
{
    // A plain QWidget does not close on Esc by itself, unlike a QDialog.
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFChooseInstrument::paintEvent(QPaintEvent*)
{
    // The frame round the tree.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Mid), PopupFrame));
    // The pen is 2 wide and centred on its path, so a rectangle drawn 1 inside the edge covers 0
    // to 2, exactly the layout's margin. Without the inset half of the stroke would be cut off.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void TFChooseInstrument::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The visibility test keeps this from acting before the pop-up is shown, and again when
    // closing it takes the activation away.
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) close();
}

// ---- TFNewPart ----

TFNewPart::TFNewPart(QWidget* AParent) : QDialog(AParent)
{
    setObjectName("FNewPart");
    setWindowTitle("Part properties");
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName("FLNewPart");
    FLanguage->SetLanguage("ENU");
    SectionItems::DesignSample(CvSimple);

    QWidget* client = FormPlace::ClientOf(this);
    auto* layout = new QVBoxLayout(client);
    auto* splitter = new QSplitter(client);
    auto* data = new QWidget(splitter);
    data->setObjectName("PLeft");
    auto* grid = new QGridLayout(data);
    auto label = [&](const char* Name, const char* Caption) {
        auto* l = new QLabel(Caption, data);
        l->setObjectName(Name);
        return l;
    };
    auto button = [&](const char* Name, const char* Caption) {
        auto* b = new QPushButton(Caption, data);
        b->setObjectName(Name);
        return b;
    };
    // The widget that finishes a grid row advances the counter with row++, while the ones before
    // it use the plain value. A new row can be put in between without renumbering the rest.
    int row = 0;
    EOrchestral = new QLineEdit(data);
    EOrchestral->setObjectName("EOrchestral");
    EOrchestral->setReadOnly(true);
    SBOrchestral = new QToolButton(data);
    SBOrchestral->setObjectName("SBOrchestral");
    SBOrchestral->setArrowType(Qt::DownArrow);
    auto* orchestral = new QHBoxLayout;
    orchestral->setSpacing(0);
    orchestral->addWidget(EOrchestral);
    orchestral->addWidget(SBOrchestral);
    grid->addWidget(label("LOrchestral", "Instrument"), row, 0);
    grid->addLayout(orchestral, row++, 1, 1, 2);
    EName = new QLineEdit(data);
    EName->setObjectName("EName");
    EBrief = new QLineEdit(data);
    EBrief->setObjectName("EBrief");
    // Not placed in the grid; it just receives the abbreviation when ApplyInstrument takes a
    // template.
    EBrief->hide();
    grid->addWidget(label("LName", "Name"), row, 0);
    grid->addWidget(EName, row++, 1, 1, 2);
    EInstrument = new QLineEdit(data);
    EInstrument->setObjectName("EInstrument");
    EInstrument->setReadOnly(true);
    SBInstrument = button("SBInstrument", "...");
    SBInstrument->setMaximumWidth(28);
    grid->addWidget(label("LInstrument", "Timbre"), row, 0);
    grid->addWidget(EInstrument, row, 1);
    grid->addWidget(SBInstrument, row++, 2);
    CBChannel = new QComboBox(data);
    CBChannel->setObjectName("CBChannel");
    // The items run from 0 to 15 in order, so an item's index is the channel number itself.
    // GetPart and AddPartFromDialog rely on that.
    for (int c = 0; c <= 15; ++c) CBChannel->addItem(QString::number(c));
    grid->addWidget(label("LChannel", "Channel"), row, 0);
    grid->addWidget(CBChannel, row++, 1, 1, 2);
    CBTransport = new QComboBox(data);
    CBTransport->setObjectName("CBTransport");
    grid->addWidget(label("LTransport", "Transposition"), row, 0);
    grid->addWidget(CBTransport, row++, 1, 1, 2);
    // The key, accolade and clef buttons draw their value, as the palettes do.
    auto glyph = [&](const char* Name, TGlyphButton::TKind Kind) {
        auto* b = new TGlyphButton(Kind, data);
        b->setObjectName(Name);
        b->setMinimumHeight(Kind == TGlyphButton::gkAccolade  ? 30
                                : Kind == TGlyphButton::gkKey ? TGlyphButton::KeyHeight
                                                              : 36);
        return b;
    };
    CBTone = glyph("CBTone", TGlyphButton::gkKey);
    grid->addWidget(label("LTone", "Tone"), row, 0);
    grid->addWidget(CBTone, row++, 1, 1, 2);
    CBAccolade = glyph("CBAccolade", TGlyphButton::gkAccolade);
    CBChooseAccolade = button("CBChooseAccolade", "v");
    CBChooseAccolade->setMaximumWidth(24);
    grid->addWidget(label("LAccolade", "Accolade"), row, 0);
    grid->addWidget(CBAccolade, row, 1);
    grid->addWidget(CBChooseAccolade, row++, 2);
    TVParts = new QTreeWidget(data);
    TVParts->setObjectName("TVParts");
    TVParts->setHeaderHidden(true);
    TVParts->setMinimumHeight(110);
    grid->addWidget(TVParts, row++, 0, 1, 3);
    SBAdd = button("SBAdd", "Add");
    SBDelete = button("SBDelete", "Delete");
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(SBAdd);
    listRow->addWidget(SBDelete);
    listRow->addStretch();
    grid->addLayout(listRow, row++, 0, 1, 3);
    LClef = label("LClef", "Clef");
    CBClef = glyph("CBClef", TGlyphButton::gkClef);
    grid->addWidget(LClef, row, 0);
    grid->addWidget(CBClef, row++, 1, 1, 2);
    LLineCount = label("LLineCount", "Line count");
    CBLineCount = new QComboBox(data);
    CBLineCount->setObjectName("CBLineCount");
    // The list jumps from 7 to 12, so an index is not a line count: 12 sits at index 8. The box is
    // therefore searched and read by its text.
    CBLineCount->addItems({"0", "1", "2", "3", "4", "5", "6", "7", "12"});
    grid->addWidget(LLineCount, row, 0);
    grid->addWidget(CBLineCount, row++, 1, 1, 2);
    CBTab = new QCheckBox("Tablature", data);
    CBTab->setObjectName("CBTab");
    BBGuitars = button("BBGuitars", "Guitars");
    grid->addWidget(CBTab, row, 0);
    grid->addWidget(BBGuitars, row++, 1, 1, 2);
    // The empty row after the last one takes the spare height, which keeps the controls together
    // at the top.
    grid->setRowStretch(row, 1);

    CvWindow = new TQtCvWindow(splitter);
    CvWindow->setObjectName("CvWindow");
    TCvWindow& view = CvWindow->View();
    SectionItems::DesignSampleView(view);
    // The view now points at a member of this dialog; the destructor has to detach it again.
    view.SetScore(&CvSimple);
    splitter->addWidget(data);
    splitter->addWidget(CvWindow);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BBOk = new QPushButton("&Ok", client);
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    resize(700, 500);
    // The controls exist now: the chosen language's texts go on them.
    FLanguage->Translate();
    // Left and top only; the dialog never writes its place.
    FormPlace::ReadBounds(this, "FNewPart", false);

    // The callbacks are set before InsertPiece, so that the staves and voices of the first sample
    // get their nodes. By now the tree exists and the texts are translated, and the node captions
    // need both.
    CvSimple.OnAddItem = [this](TObject* S, TObject* O) { CvSimpleAddItem(S, O); };
    CvSimple.OnDeleteItem = [this](TObject* S, TObject*) { CvSimpleDeleteItem(S); };
    CvSimple.OnItemChanged = [this](TObject* S, TObject*) { CvSimpleItemChanged(S); };

    // Item 0 stands for no transposition, which shifts the library by one: entry i is item i + 1.
    // GetPart and ApplyInstrument convert between the two.
    CBTransport->addItem(QString::fromStdString(Message(0)));
    TCvTransports& library = DialogServices::Transports();
    for (int i = 0; i < library.Count(); ++i)
        CBTransport->addItem(QString::fromStdString(Text::AnsiToUtf8(library.Get(i)->Name)));
    CBTransport->setCurrentIndex(0);
    CvSimple.SetSymbolFontIndex(static_cast<uint8_t>(DialogServices::NoteStyle()));
    CvSimple.InsertPiece();
    CvSimple.SetAutoFillPage(DialogServices::AutoFillPage());
    TVParts->expandAll();

    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the sample was built, so the selection made while building did not reach
    // TVPartsChange. The call at the end of the constructor makes up for it.
    connect(TVParts, &QTreeWidget::currentItemChanged, this, [this] { TVPartsChange(); });
    connect(SBOrchestral, &QToolButton::clicked, this, [this] { ShowInstruments(); });
    connect(SBInstrument, &QPushButton::clicked, this, [this] {
        TCvPart* part = SamplePart();
        if (!part) return;
        TFChooseTembr dialog(this);
        dialog.ShowNoneItem(false);
        // The dialog opens on the program that TimbreChosen last stored and on the bank the sample
        // part has now.
        dialog.SetProgram(FProgram);
        dialog.SetBank(part->Bank());
        if (dialog.exec() != QDialog::Accepted) return;
        // A negative program is turned into 0 before the cast; -1 would otherwise become 255 in
        // the unsigned byte.
        const int program = dialog.GetProgram();
        TimbreChosen(static_cast<uint8_t>(program < 0 ? 0 : program), dialog.GetBank());
    });
    connect(CBTone, &QPushButton::clicked, this, [this] {
        auto* popup = new TFChooseTone(nullptr, this);
        popup->CBModify->hide();
        const TCvItem* key = FirstOfKind(SamplePart() ? SamplePart()->GetMeasure(0) : nullptr, ikKeySignature);
        // Without a key mark the pop-up opens on tone 0 with minor off.
        popup->SetTone(key ? key->GetU8(MarkBlock::Value) : 0);
        popup->SetMinor(key && key->GetU8(MarkBlock::Flags) != 0);
        popup->OnChoose = [this](TObject* Sender) {
            auto* chosen = static_cast<TFChooseTone*>(Sender);
            ToneChosen(static_cast<uint8_t>(chosen->GetTone()), chosen->IsMinor());
        };
        BrevantInterface::PlacePopupUnder(CBTone, popup);
        popup->show();
    });
    // The two accolade buttons act differently: this one adds another mark at once, while the one
    // beside it opens a chooser that changes, creates or removes a single mark.
    connect(CBAccolade, &QPushButton::clicked, this, [this] { CBAccoladeClick(); });
    connect(CBChooseAccolade, &QPushButton::clicked, this, [this] {
        auto* popup = new TFChooseAccolade(this);
        popup->ShowNoneButton();
        popup->SetAccolade(GetAccolade());
        popup->OnChoose = [this](TObject* Sender) {
            AccoladeChosen(static_cast<uint8_t>(static_cast<TFChooseAccolade*>(Sender)->GetAccolade()));
        };
        BrevantInterface::PlacePopupUnder(CBChooseAccolade, popup);
        popup->show();
    });
    connect(CBClef, &QPushButton::clicked, this, [this] {
        TCvStaff* staff = SelectedStaff();
        if (!staff) return;
        auto* popup = new TFChooseClef(this);
        popup->SetClef(TFSectionForm::StaffClef(staff));
        // ClefChosen looks up the selected staff again when the choice arrives, so no staff
        // pointer is kept while the pop-up is open.
        popup->OnChoose = [this](TObject*, int Clef) { ClefChosen(static_cast<uint8_t>(Clef)); };
        BrevantInterface::PlacePopupUnder(CBClef, popup);
        popup->show();
    });
    // activated and clicked fire for the user's own actions, not for setCurrentIndex or
    // setChecked. TVPartsChange can thus fill both controls without writing the values back into
    // the staff.
    connect(CBLineCount, &QComboBox::activated, this, [this] { LineCountChosen(); });
    connect(CBTab, &QCheckBox::clicked, this, [this] { CBTabClick(); });
    connect(BBGuitars, &QPushButton::clicked, this, [this] {
        if (!SelectedStaff()) return;
        Choosers::ShowGuitars(this, BBGuitars, [this](int Index) { GuitarChosen(Index); });
    });
    connect(SBAdd, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(SBDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    // The panel of the first node, selected as the sample was made.
    TVPartsChange();
}

TFNewPart::~TFNewPart()
{
    // Set before anything else, so that tree or delete reactions set off by the steps below return
    // at once.
    FDestroying = true;
    // The sample is a member and is destroyed after this body has run. Without its callbacks, the
    // deletion of its staves and voices cannot lead back into a dialog that is half gone.
    CvSimple.OnAddItem = nullptr;
    CvSimple.OnDeleteItem = nullptr;
    CvSimple.OnItemChanged = nullptr;
    // The view is a child widget and is freed by the base class, later than the members. It would
    // outlive the score it points at if it were not detached here.
    if (CvWindow) CvWindow->View().SetScore(nullptr);
    ForgetNodes(SamplePart());
}

std::string TFNewPart::Message(int Index) const { return FLanguage->GetMessage(Index); }

// Looked up anew on each call, because ApplyInstrument replaces the part. Do not hold the pointer
// across such a change; null means there is no piece or part, and callers test for it.
TCvPart* TFNewPart::SamplePart() const
{
    TCvPiece* piece = CvSimple.GetPiece(0);
    return piece ? piece->GetPart(0) : nullptr;
}

void TFNewPart::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFNewPart::GetPart(TCvPart* Target) const
{
    TCvPart* sample = SamplePart();
    if (!Target || !sample) return;
    // The copy has to come first: the setters below lay the values of the controls over what the
    // sample part brought along.
    Target->Assign(*sample);
    // The model keeps its texts in the ANSI code page while the edit holds Unicode, so names are
    // converted on the way in and back on the way out.
    Target->SetName(Text::Utf8ToAnsi(EName->text().toStdString()));
    // A box without a selection gives -1, which becomes channel 0 here instead of 255 after the
    // cast.
    Target->SetChannel(static_cast<uint8_t>(std::max(CBChannel->currentIndex(), 0)));
    // Item 0 means none, so item 3 fetches library entry 2.
    const TCvTransportDescription* d =
        CBTransport->currentIndex() > 0 ? DialogServices::Transports().Get(CBTransport->currentIndex() - 1) : nullptr;
    if (d) {
        const std::vector<uint32_t> steps = SectionItems::TransportSteps(d->Entries());
        Target->SetTransport(static_cast<int>(steps.size()), steps.empty() ? nullptr : steps.data());
    } else {
        // Clears whatever transposition the copy may have carried, so that the box decides in this
        // case too.
        Target->SetTransport(0, nullptr);
    }
}

// ---- Tree ----

QTreeWidgetItem* TFNewPart::NewNode(QTreeWidgetItem* Parent, void* Object, const QString& Caption, int Kind)
{
    // Without a parent the node goes to the top level, as staves do; voices are put under their
    // staff's node.
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TVParts);
    node->setText(0, Caption);
    // The pointer must have been converted to void from the exact type that SelectedStaff or
    // SelectedVoice casts back to. Passing it in as a base class pointer could give a different
    // address.
    node->setData(0, NodeData, QVariant::fromValue(Object));
    node->setData(0, NodeKind, Kind);
    // The pictures of the program's tree: staff, voice.
    node->setIcon(0, QIcon(QPixmap::fromImage(ProgramModule::TreePicture(Kind == nkStaff ? 25 : 34))));
    return node;
}

QString TFNewPart::VoiceCaption(const TCvVoice* Voice) const
{
    // Number counts from 0 and the caption from 1, so the voice with Number 0 is shown as 1.
    return QString::fromStdString(Message(2) + std::to_string(Voice->Number + 1));
}

// Does not test FBusy, unlike the delete handler: AddSelected and ApplyInstrument raise it and
// still need their new staves and voices to get nodes.
void TFNewPart::CvSimpleAddItem(TObject* Sender, TObject* Owner)
{
    if (auto* staff = dynamic_cast<TCvStaff*>(Sender)) {
        staff->TreeNode =
            NewNode(nullptr, staff, QString::fromStdString(Message(1) + std::to_string(staff->Index + 1)), nkStaff);
    } else if (auto* voice = dynamic_cast<TCvVoice*>(Sender)) {
        // A voice is entered just when Owner is null and its staff already has a node, so the
        // staff has to be announced before its voices.
        if (Owner || !voice->Staff() || !voice->Staff()->TreeNode) return;
        voice->TreeNode = NewNode(Node(voice->Staff()->TreeNode), voice, VoiceCaption(voice), nkVoice);
        Node(voice->Staff()->TreeNode)->setExpanded(true);
    } else {
        return;
    }
    // The first node to appear becomes the current one; later additions leave an existing
    // selection as it is.
    if (!TVParts->currentItem() && TVParts->topLevelItemCount() > 0) TVParts->setCurrentItem(TVParts->topLevelItem(0));
}

void TFNewPart::CvSimpleDeleteItem(TObject* Sender)
{
    // While FBusy is raised the nodes stay, so code that raises it and then deletes from the
    // sample must clear the tree itself, as ApplyInstrument does through ForgetTree.
    if (FDestroying || FBusy) return;
    // Removing the current node makes Qt pick another one and signal the change. FBusy swallows
    // that signal, and DeleteSelected refreshes the panel once the model is done.
    ++FBusy;
    if (auto* staff = dynamic_cast<TCvStaff*>(Sender)) {
        QTreeWidgetItem* node = Node(staff->TreeNode);
        staff->TreeNode = nullptr;
        // Deleting the staff's node frees the voice nodes under it as well, so the voices must let
        // go of theirs first.
        for (TCvVoice* voice : staff->Voices()) voice->TreeNode = nullptr;
        delete node;
    } else if (auto* voice = dynamic_cast<TCvVoice*>(Sender)) {
        QTreeWidgetItem* node = Node(voice->TreeNode);
        voice->TreeNode = nullptr;
        if (QTreeWidgetItem* parent = node ? node->parent() : nullptr) {
            // Moves the selection to the voice before the deleted one, or to the next if it was
            // the first. With three voices, deleting the one at 2 selects 1, and deleting the one
            // at 0 selects the child at 1, which then moves up to 0. A sole voice has no neighbour
            // to select.
            const int at = parent->indexOfChild(node);
            if (at > 0)
                TVParts->setCurrentItem(parent->child(at - 1));
            else if (parent->childCount() > 1)
                TVParts->setCurrentItem(parent->child(1));
        }
        // Qt takes a deleted item out of its parent and tree. A voice that had no node gives null
        // here, and deleting null does nothing.
        delete node;
    }
    --FBusy;
}

void TFNewPart::CvSimpleItemChanged(TObject* Sender)
{
    // A voice's caption contains its number, so it is built again whenever the voice reports a
    // change. Staff captions are left alone.
    if (auto* voice = dynamic_cast<TCvVoice*>(Sender))
        if (voice->TreeNode) Node(voice->TreeNode)->setText(0, VoiceCaption(voice));
}

void TFNewPart::ForgetTree()
{
    // The pointers in the sample go first, then the items they point at. The caller must not have
    // removed the part yet, or its staves could no longer be reached.
    ForgetNodes(SamplePart());
    TVParts->clear();
}

TCvStaff* TFNewPart::SelectedStaff() const
{
    QTreeWidgetItem* node = TVParts->currentItem();
    if (!node || node->data(0, NodeKind).toInt() != nkStaff) return nullptr;
    return static_cast<TCvStaff*>(node->data(0, NodeData).value<void*>());
}

TCvVoice* TFNewPart::SelectedVoice() const
{
    QTreeWidgetItem* node = TVParts->currentItem();
    if (!node || node->data(0, NodeKind).toInt() != nkVoice) return nullptr;
    return static_cast<TCvVoice*>(node->data(0, NodeData).value<void*>());
}

void TFNewPart::SelectNode(void* TreeNode)
{
    // A null node keeps the present selection, which is what AddSelected gets when nothing was
    // added.
    if (TreeNode) TVParts->setCurrentItem(Node(TreeNode));
}

void TFNewPart::MoveCursor(int Staff, int Voice)
{
    TCvWindow& v = CvWindow->View();
    // Staff and voice are new; page, measure, time and step are handed back as the view holds
    // them.
    v.SetCursor(v.FCursorPage, 0, 0, v.FCursorMeasure, Staff, Voice, v.FCursorTime, v.FCursorStep);
}

// Brings the cursor and the panel in line with the selected node. It runs on a change of
// selection, and the methods that alter the sample under FBusy call it themselves afterwards.
void TFNewPart::TVPartsChange()
{
    if (FDestroying || FBusy) return;
    ++FBusy;
    if (TCvStaff* staff = SelectedStaff()) {
        MoveCursor(staff->Index, 0);
        // A line count that is not in the list gives -1 and leaves the box blank.
        CBLineCount->setCurrentIndex(CBLineCount->findText(QString::number(staff->LineCount())));
        CBTab->setChecked(staff->Tablature());
        SBAdd->setToolTip(QString::fromStdString(Message(3)));
        SBDelete->setToolTip(QString::fromStdString(Message(4)));
    } else if (TCvVoice* voice = SelectedVoice()) {
        // The cursor takes the voice's Index within its staff, not the Number that its caption
        // shows.
        MoveCursor(voice->Staff()->Index, voice->Index);
        SBAdd->setToolTip(QString::fromStdString(Message(5)));
        SBDelete->setToolTip(QString::fromStdString(Message(6)));
    }
    --FBusy;
    UpdateControls();
}

void TFNewPart::UpdateControls()
{
    // The staff controls are hidden when a voice or nothing is selected.
    const bool staff = SelectedStaff() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{LClef, CBClef, LLineCount, CBLineCount, CBTab, BBGuitars})
        w->setVisible(staff);
    // A guitar's tuning applies to tablature, so the button follows the check box. CBTabClick
    // calls this method for that reason.
    BBGuitars->setEnabled(CBTab->isChecked());
    // Add stops where the part or staff can hold no more.
    const TCvVoice* voice = SelectedVoice();
    // The limit tested depends on the selection: a selected staff counts the part's staves, a
    // selected voice counts the voices of its staff. With no selection the button stays enabled,
    // and AddSelected then adds nothing.
    SBAdd->setEnabled(!(staff && SamplePart() && SamplePart()->StaffCount() >= CvLimits::MaxStavesPerPart) &&
                      !(voice && voice->Staff()->VoiceCount() >= CvLimits::MaxVoicesPerStaff));
    PaintButtons();
}

void TFNewPart::AddSelected()
{
    TCvPart* part = SamplePart();
    if (!part) return;
    void* select = nullptr;
    // Holds back the panel's refresh while the sample is half changed. The closing step lowers the
    // count again, and the refresh follows once at the end.
    ++FBusy;
    TryFinally(
        [&] {
            if (SelectedStaff()) {
                CvSimple.InsertStaff();
                TCvMeasure* measure = part->GetMeasure(0);
                // A part that grows gets an accolade of style 0 unless it has one. DeleteSelected
                // is the counterpart and removes a mark when a single staff is left.
                if (measure && !FirstOfKind(measure, ikAccolade)) {
                    SectionItems::NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, 0);
                    Relayout();
                }
                if (TCvStaff* last = part->GetStaff(part->StaffCount() - 1)) select = last->TreeNode;
            } else if (TCvVoice* voice = SelectedVoice()) {
                // The staff is fetched before the insertion, so that its last voice can be looked
                // up afterwards without depending on the selection.
                TCvStaff* staff = voice->Staff();
                CvSimple.InsertVoice();
                if (TCvVoice* last = staff->GetVoice(staff->VoiceCount() - 1)) select = last->TreeNode;
            }
        },
        [&] { --FBusy; });
    // FBusy is down again, so a real change of selection already refreshes the panel through the
    // signal. The explicit call after it covers the case where the selection stays the same.
    SelectNode(select);
    TVPartsChange();
}

void TFNewPart::DeleteSelected()
{
    TCvPart* part = SamplePart();
    if (!part) return;
    if (SelectedStaff()) {
        // The last staff of the part is kept, as is the last voice of a staff below, so the sample
        // does not become empty.
        if (part->StaffCount() > 1) {
            // The call names no staff: TVPartsChange has set the view's cursor on the selected one
            // beforehand. The same holds for DeleteVoice.
            CvSimple.DeleteStaff();
            if (part->StaffCount() == 1) {
                delete FirstOfKind(part->GetMeasure(0), ikAccolade);
                Relayout();
            }
        }
    } else if (TCvVoice* voice = SelectedVoice()) {
        if (voice->Staff()->VoiceCount() > 1) CvSimple.DeleteVoice();
    }
    TVPartsChange();
}

void TFNewPart::Relayout()
{
    // Marks are written straight into the measure, past the score's own editing calls, so the
    // layout and the repaint have to be asked for here.
    CvSimple.Recalculate(0);
    CvSimple.InvalidateWindows();
}

// ---- The sample part's settings ----

void TFNewPart::TimbreChosen(uint8_t Program, uint16_t Bank)
{
    TCvPart* part = SamplePart();
    if (!part) return;
    // Remembered so that the timbre dialog opens on it the next time.
    FProgram = Program;
    part->SetBank(static_cast<int16_t>(Bank));
    part->SetInstrument(FProgram);
    EInstrument->setText(QString::fromStdString(MidiNames::Program(FProgram)));
    // The part's name is score text: the program's name as the score stores it.
    if (EName->text().isEmpty()) EName->setText(QString::fromStdString(CvTypes::TimbreName(FProgram)));
}

void TFNewPart::ToneChosen(uint8_t Code, bool Minor)
{
    TCvPart* part = SamplePart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    bool found = false;
    // Sets all key signatures of the first measure to the same value, so that staves with marks of
    // their own do not disagree. A new mark is made just when the measure has none.
    for (TCvItem* item : measure->Items())
        if (item->Kind() == ikKeySignature) {
            item->PutU8(MarkBlock::Value, Code);
            item->PutU8(MarkBlock::Flags, Minor ? 1 : 0);
            found = true;
        }
    if (!found) {
        TCvItem* key = SectionItems::NewMark(ikKeySignature, measure);
        key->PutU8(MarkBlock::Value, Code);
        key->PutU8(MarkBlock::Flags, Minor ? 1 : 0);
    }
    Relayout();
    PaintButtons();
}

uint8_t TFNewPart::GetAccolade() const
{
    TCvPart* part = SamplePart();
    // The last accolade mark counts, and SetAccolade changes that same one. 255 stands for no
    // mark.
    const TCvItem* mark = part ? LastOfKind(part->GetMeasure(0), ikAccolade) : nullptr;
    return mark ? mark->GetU8(MarkBlock::Value) : 255;
}

void TFNewPart::SetAccolade(uint8_t Style)
{
    TCvPart* part = SamplePart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    // With a mark present, 255 deletes it and another style overwrites it. Without one, 255 does
    // nothing and another style creates it. From no mark, style 1 and then 255 leads back to no
    // mark.
    TCvItem* mark = LastOfKind(measure, ikAccolade);
    if (mark && Style == 255)
        delete mark;
    else if (mark)
        mark->PutU8(MarkBlock::Value, Style);
    else if (Style != 255)
        SectionItems::NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, Style);
    Relayout();
}

void TFNewPart::CBAccoladeClick()
{
    TCvPart* part = SamplePart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    // Read before the new mark is added, so that the click repeats the present style. Without a
    // mark, 255 is replaced by style 0.
    const uint8_t style = GetAccolade();
    SectionItems::NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, style == 255 ? 0 : style);
    Relayout();
    PaintButtons();
}

void TFNewPart::AccoladeChosen(uint8_t Style)
{
    SetAccolade(Style);
    PaintButtons();
    // Saves what the sample holds after the change, so removing the accolade is stored as 255.
    // Without a settings file nothing is saved.
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger("FNewPart", "Accolade", GetAccolade());
}

void TFNewPart::ClefChosen(uint8_t Code)
{
    TCvStaff* staff = SelectedStaff();
    if (!staff) return;
    TCvMeasure* measure = staff->Part()->GetMeasure(0);
    // The mark's voice key divided by 16 gives the staff index: 33 / 16 = 2 belongs to staff 2,
    // and the remainder is ignored. The first clef of that staff is changed and the search ends;
    // if there is none, no clef is added.
    if (measure)
        for (TCvItem* item : measure->Items())
            if (item->Kind() == ikClef && item->GetU8(MarkBlock::VoiceKey) / 16 == staff->Index) {
                item->PutU8(MarkBlock::Value, Code);
                break;
            }
    SectionItems::SetPercussionChannel(staff, Code);
    Relayout();
    PaintButtons();
}

void TFNewPart::CBTabClick()
{
    TCvStaff* staff = SelectedStaff();
    if (!staff) return;
    // SetTablature returns the clef code to write and is also handed the line count box.
    // LineCountChosen comes after it, so the staff takes the count that the box shows by then.
    ClefChosen(SectionItems::SetTablature(staff, CBTab->isChecked(), CBLineCount));
    LineCountChosen();
    UpdateControls();
}

void TFNewPart::GuitarChosen(int Index) { SectionItems::TuneToGuitar(SelectedStaff(), Index, CBLineCount); }

void TFNewPart::LineCountChosen()
{
    // Reads the text, not the index, as the list has a gap between 7 and 12.
    if (TCvStaff* staff = SelectedStaff())
        staff->SetLineCount(static_cast<uint8_t>(SectionItems::SizeNumber(CBLineCount->currentText())));
}

// ---- Instrument templates ----

TFChooseInstrument* TFNewPart::ShowInstruments()
{
    auto* popup = new TFChooseInstrument(this);
    // Its right edge under the edit's right edge, its top at the edit's bottom.
    const QPoint corner = EOrchestral->mapToGlobal(QPoint(EOrchestral->width(), EOrchestral->height()));
    // With the edit's right edge at screen x 500 and the pop-up 236 wide, its left edge goes to
    // 264.
    popup->move(corner.x() - popup->width(), corner.y());
    popup->OnChoose = [this](TObject* Sender) { InstrumentChosen(Sender); };
    popup->show();
    // The pop-up closes when it loses the activation, so it must first have it; otherwise a click
    // elsewhere would leave it open.
    popup->activateWindow();
    return popup;
}

void TFNewPart::InstrumentChosen(TObject* Sender)
{
    // A sender of another type, or a pop-up without a selected template, leaves the sample as it
    // is.
    auto* popup = dynamic_cast<TFChooseInstrument*>(Sender);
    const TCvInstrumentDescription* t = popup ? popup->GetInstrument() : nullptr;
    if (t) ApplyInstrument(*t);
}

void TFNewPart::ApplyInstrument(const TCvInstrumentDescription& T)
{
    TCvPiece* piece = CvSimple.GetPiece(0);
    if (!piece) return;
    EOrchestral->setText(QString::fromStdString(Text::AnsiToUtf8(T.Name)));
    // Tree painting, score updates and selection handling are all suspended while the part is
    // replaced, and the closing step below resumes them.
    TVParts->setUpdatesEnabled(false);
    CvSimple.BeginUpdate();
    ++FBusy;
    TryFinally(
        [&] {
            // Must come before ClearParts: the pointers to the nodes sit in the staves that are
            // about to go, and with FBusy raised the delete handler would not remove their nodes.
            ForgetTree();
            piece->ClearParts();
            TCvPart* part = piece->AddPart();
            // Leaves just the inner function, so the closing step and the refresh after it still
            // run.
            if (!part) return;
            TCvMeasure* measure = part->AddMeasure();
            // A template of no accolade style (255) gets none.
            if (T.AccoladeStyle() != 255)
                SectionItems::NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, T.AccoladeStyle());
            EName->setText(QString::fromStdString(Text::AnsiToUtf8(T.Name)));
            EBrief->setText(QString::fromStdString(Text::AnsiToUtf8(T.Abbreviation)));
            EInstrument->setText(QString::fromStdString(MidiNames::Program(T.Timbre())));
            part->SetInstrument(T.Timbre());
            part->SetBank(static_cast<int16_t>(T.Bank()));
            // Looks for the library entry with the same steps: entry 4 selects item 5. An unknown
            // transposition (-1) or an item past the end selects item 0, none. The box alone is
            // set here; GetPart writes the transposition to the target.
            const int index = SectionItems::TransportIndex(SectionItems::TransportSteps(T.Transposition()));
            CBTransport->setCurrentIndex(index >= 0 && index + 1 < CBTransport->count() ? index + 1 : 0);
            // Comes last, so that the accolade, timbre and bank are in place before the staves.
            // The nodes come from the score's add callback.
            SectionItems::AddInstrumentStaves(part, measure, T);
        },
        [&] {
            --FBusy;
            CvSimple.EndUpdate();
            TVParts->setUpdatesEnabled(true);
        });
    TVParts->expandAll();
    if (!TVParts->currentItem() && TVParts->topLevelItemCount() > 0) TVParts->setCurrentItem(TVParts->topLevelItem(0));
    // Needed even if a node is already current: the selection made while FBusy was raised had no
    // effect on the cursor or the controls.
    TVPartsChange();
}

// ---- Button faces ----

void TFNewPart::PaintButtons()
{
    // The glyphs show the values; the hints name them.
    static const char* accolades[] = {"Brace", "Bracket", "Square bracket"};
    // The table of hints has three entries, so a style of 3 or more, 255 included, shows no
    // accolade and gets an empty hint.
    const uint8_t accolade = GetAccolade();
    const TCvPart* part = SamplePart();
    const int code = TFSectionForm::KeyCode(part);
    bool minor = false;
    if (const TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr)
        for (const TCvItem* item : measure->Items())
            if (item->Kind() == ikKeySignature) {
                minor = item->GetU8(MarkBlock::Flags) != 0;
                // The first key signature decides; ToneChosen gives all of them the same flags.
                break;
            }
    const int clef = TFSectionForm::StaffClef(SelectedStaff());
    // The buttons are declared as plain push buttons, so the cast is needed to reach the glyph's
    // value.
    if (auto* b = dynamic_cast<TGlyphButton*>(CBAccolade)) b->SetValue(accolade < 3 ? accolade : 255);
    if (auto* b = dynamic_cast<TGlyphButton*>(CBTone)) {
        b->SetValue(code);
        b->SetMinor(minor);
    }
    if (auto* b = dynamic_cast<TGlyphButton*>(CBClef)) b->SetValue(clef);
    CBAccolade->setToolTip(accolade < 3 ? accolades[accolade] : "");
    CBTone->setToolTip(QString::fromStdString(Choosers::KeyName(code, minor)));
    CBClef->setToolTip(QString::fromStdString(Choosers::ClefName(clef)));
}

// ---- The command ----

TCvPart* InsertPartFrom(TCvScore& Score, const TFNewPart& Dialog)
{
    TCvPart* part = nullptr;
    // Insertion and copy share one bracket, so that undo takes back both together. The result is
    // null if the score inserted no part, and then nothing is copied.
    Score.Bracketed([&] {
        part = Score.InsertPart();
        if (part) Dialog.GetPart(part);
    });
    return part;
}

bool AddPartFromDialog(TCvScore& Score, QWidget* Parent)
{
    // Lives until the function returns, since InsertPartFrom still reads the sample and the
    // controls after the dialog has closed.
    TFNewPart dialog(Parent);
    TCvPiece* piece = Score.ActivePiece();
    // The item index is the channel number; without an active piece the dialog starts on channel
    // 0.
    dialog.CBChannel->setCurrentIndex(piece ? piece->FindFreeChannel() : 0);
    // All editing went into the dialog's own sample, so cancelling needs no undo in the document's
    // score.
    if (dialog.exec() != QDialog::Accepted) return false;
    InsertPartFrom(Score, dialog);
    return true;
}
