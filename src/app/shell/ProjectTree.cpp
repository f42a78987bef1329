// The document window's project tree: a row per section, part, staff and
// voice, built and kept in step from the score's item events; the MIDI
// settings of parts and voices edited in its cells; rows dragged onto others
// to move parts, staves and voices.

#include "controls/Action.h"
#include "controls/ECContextMenu.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECPropertyView.h"
#include "controls/ECSubMenu.h"
#include "dialogs/ExportDialogs.h"
#include "palettes/ChooseTembr.h"
#include "platform/Text.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/ui/MidiNames.h"
#include "services/MessageBlock.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Data columns of the tree (grid column - 1).
enum { dcInstrument, dcChannel, dcMute, dcVolume, dcPan };

// A row carries a plain TObject pointer, and these casts tell its kind. A null or an object of
// another kind gives null, so the methods below can try one kind after another without testing
// first.
TCvPiece* AsPiece(TObject* O) { return dynamic_cast<TCvPiece*>(O); }
TCvPart* AsPart(TObject* O) { return dynamic_cast<TCvPart*>(O); }
TCvStaff* AsStaff(TObject* O) { return dynamic_cast<TCvStaff*>(O); }
TCvVoice* AsVoice(TObject* O) { return dynamic_cast<TCvVoice*>(O); }
TObject* ObjectOf(const TECPropertyNode* Node) { return Node ? static_cast<TObject*>(Node->Data()) : nullptr; }

int IndexIn(const std::vector<TCvVoice*>& List, const TCvVoice* Voice)
{
    const auto it = std::find(List.begin(), List.end(), Voice);
    return it == List.end() ? -1 : static_cast<int>(it - List.begin());
}

// The staff a voice row lies under: its parent node's staff.
TCvStaff* RowStaff(const TECPropertyNode* Node)
{
    return Node && Node->Parent() ? AsStaff(ObjectOf(Node->Parent())) : nullptr;
}

// A node's place among its siblings: its object's index in the score.
int SiblingIndex(TObject* Object, TCvStaff* OnStaff)
{
    if (TCvPiece* piece = AsPiece(Object)) return piece->IndexInScore();
    if (TCvPart* part = AsPart(Object)) return part->Index;
    if (TCvStaff* staff = AsStaff(Object)) return staff->Index;
    // A voice can be listed on two staves and stand at a different place in each list, so with a
    // staff given the place is looked up there; voice->Index serves when none is given.
    if (TCvVoice* voice = AsVoice(Object)) return OnStaff ? IndexIn(OnStaff->Voices(), voice) : voice->Index;
    return -1;
}

// Starts a drag after the mouse moved 4 pixels with the left button down,
// and drops on release.
class TTreeDragFilter : public QObject {
public:
    // The tree is the QObject parent, so the filter is deleted together with the tree it points
    // to.
    TTreeDragFilter(TFFileEditor* Editor, TECPropertyView* Tree) : QObject(Tree), FEditor(Editor), FTree(Tree) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(Event);
            FPressed = e->button() == Qt::LeftButton;
            FDragging = false;
            FStart = e->position().toPoint();
            // The press is passed on, so that the tree still makes the pressed row current; the
            // drag later takes that row as its source.
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(Event);
            // The button state is tested besides FPressed, because a release outside the tree may
            // not have arrived here.
            if (!FPressed || !(e->buttons() & Qt::LeftButton)) return false;
            const QPoint p = e->position().toPoint();
            // One axis must exceed 4: a move of 5 and 0 starts the drag, a move of 4 and 4 does
            // not.
            if (!FDragging && (std::abs(p.x() - FStart.x()) > 4 || std::abs(p.y() - FStart.y()) > 4)) {
                // Without a node in the current row there is nothing to drag, and the test is made
                // again on the next move.
                FDragging = FTree->NodeOfRow(FTree->Row()) != nullptr;
                if (FDragging) FTree->HideEditor();
            }
            if (FDragging)
                FTree->viewport()->setCursor(FEditor->PVTracksDragOver(RowAt(p)) ? Qt::DragMoveCursor
                                                                                 : Qt::ForbiddenCursor);
            // Once dragging, the move is kept from the tree, which would otherwise treat it as its
            // own mouse selection.
            return FDragging;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(Event);
            const bool drop = FDragging && e->button() == Qt::LeftButton;
            // The state is cleared before the drop, which may open a question; whether to drop was
            // worked out above, while FDragging still held.
            FPressed = FDragging = false;
            FTree->viewport()->unsetCursor();
            if (!drop) return false;
            const int row = RowAt(e->position().toPoint());
            // Asked again for the row of the release, which need not be the row of the last move.
            if (FEditor->PVTracksDragOver(row)) FEditor->PVTracksDragDrop(row);
            return true;
        }
        default: return false;
        }
    }

private:
    int RowAt(const QPoint& P) const
    {
        int c = 0, r = 0;
        FTree->MouseToCell(P.x(), P.y(), c, r);
        return r;
    }
    TFFileEditor* FEditor;
    TECPropertyView* FTree;
    QPoint FStart;
    bool FPressed = false, FDragging = false;
};

} // namespace

// 255 stands for a value that is not set and is shown as two dashes; TreeValueOf turns them back
// into 255.
std::string TFFileEditor::TreeValueText(uint8_t Value) { return Value == 255 ? "--" : std::to_string(Value); }

// Reads a cell's text. Empty text gives no value, which callers take as no change; one or two
// dashes give 255. Other numbers are brought into 0 to 127: "200" gives 127, "-5" gives 0 and "+7"
// gives 7. A lone plus sign or text such as "12a" throws.
std::optional<uint8_t> TFFileEditor::TreeValueOf(const std::string& Text)
{
    if (Text.empty()) return std::nullopt;
    if (Text == "-" || Text == "--") return uint8_t{255};
    size_t at = 0;
    // The comma expression steps past a sign and then yields whether it was a minus; without a
    // sign the position stays at 0.
    const bool negative = Text[0] == '-' || Text[0] == '+' ? (++at, Text[0] == '-') : false;
    if (at == Text.size()) throw Exception("'" + Text + "' is not a valid integer value");
    long value = 0;
    for (; at < Text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(Text[at])))
            throw Exception("'" + Text + "' is not a valid integer value");
        // Capping at 1000 in each round keeps a long row of digits from overflowing: "99999" runs
        // 9, 99, 999, 1000, 1000. The cap lies above 127, so the result is the same.
        value = std::min(value * 10 + (Text[at] - '0'), 1000L);
    }
    return static_cast<uint8_t>(negative ? 0 : std::min(value, 127L));
}

// Builds the columns first and connects the events last, so that setting up the grid and its
// current column does not run handlers that move the cursor or edit the score. Grid column 0 holds
// the names; the MIDI values start at grid column 1, one above their data column.
void TFFileEditor::SetUpTree()
{
    PVTracks->SetColCount(6);
    PVTracks->SetFixedCols(0);
    PVTracks->SetFixedRows(1);
    PVTracks->SetDefaultRowHeight(18);
    PVTracks->SetOptions(goVertLine | goHorzLine | goRangeSelect | goEditing | goAlwaysShowEditor);
    PVTracks->SetFixedColor(clCream);
    PVTracks->SetColor(static_cast<TColor>(15855340));
    PVTracks->SetAutoExpand(true);
    PVTracks->SetShowButtons(true);
    PVTracks->setToolTip("Volume");
    if (FProgramModule) PVTracks->SetImages(FProgramModule->ILProgram);
    struct TColumnDef {
        const char* Caption;
        int Width, Image;
        ECPropertyView::TEditType Type;
        ECPropertyView::TEditStyle Style;
        bool Right, ChooseOnly;
        int ButtonWidth;
    };
    const TColumnDef columns[] = {
        {"Name", 128, -1, ECPropertyView::etString, ECPropertyView::esReadOnly, false, false, -1},
        {"Instrument", 24, 26, ECPropertyView::etString, ECPropertyView::esEllipsis, true, true, -1},
        {"Channel", 24, 27, ECPropertyView::etString, ECPropertyView::esDropDown, true, true, -1},
        {"Mute", 20, 28, ECPropertyView::etBoolean, ECPropertyView::esEdit, false, false, -1},
        {"Volume", 24, 29, ECPropertyView::etInteger, ECPropertyView::esEllipsis, false, false, 16},
        {"Pan", 24, 30, ECPropertyView::etInteger, ECPropertyView::esEllipsis, false, false, 16}};
    for (const TColumnDef& def : columns) {
        TECPropertyColumn* column = PVTracks->Columns().Add();
        column->SetCaption(def.Caption);
        column->SetHint(def.Caption);
        column->SetWidth(def.Width);
        column->SetImageIndex(def.Image);
        column->SetEditType(def.Type);
        column->SetEditStyle(def.Style);
        column->SetChooseOnly(def.ChooseOnly);
        if (def.Right) column->SetAlignment(TAlignment::taRightJustify);
        // -1 in the table leaves the column's own button width; Volume and Pan get 16.
        if (def.ButtonWidth > 0) column->SetButtonWidth(def.ButtonWidth);
    }
    std::vector<std::string> channels;
    // Channels are listed as the model holds them, 0 to 15, so the text of a cell goes back to the
    // score without a shift.
    for (int c = 0; c < 16; ++c) channels.push_back(std::to_string(c));
    PVTracks->Columns().Items(2)->SetDropDownList(channels);
    // The name column is the current one: a selected row opens no editor that
    // widens a MIDI column and scrolls the names out of a narrow tree.
    PVTracks->SetCol(0);

    PVTracks->OnSelectCell = [this](TObject*, int ACol, int ARow, bool&) { PVTracksSelectCell(ACol, ARow); };
    PVTracks->OnChangeValue = [this](TECPropertyNode* Node, int Index) { PVTracksChangeData(Node, Index); };
    PVTracks->OnEditButtonClick = [this](TObject*) { PVTracksEditButtonClick(); };
    PVTracks->OnMouseDown = [this](TObject*, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
        PVTracksMouseDown(Button, Shift, X, Y);
    };
    PVTracks->OnDblClick = [this](TObject*) { PVTracksDblClick(); };
    // Qt delivers a scrolling widget's mouse events to its viewport, so the filter has to sit
    // there and not on the tree itself.
    PVTracks->viewport()->installEventFilter(new TTreeDragFilter(this, PVTracks));

    CvScore.OnAddItem = [this](TObject* Sender, TObject* Owner) { CvScoreAddItem(Sender, Owner); };
    CvScore.OnDeleteItem = [this](TObject* Sender, TObject* Owner) { CvScoreDeleteItem(Sender, Owner); };
    CvScore.OnItemChanged = [this](TObject* Sender, TObject* Owner) { CvScoreItemChanged(Sender, Owner); };
    CvScore.OnItemMoved = [this](TObject* Sender, TObject* Owner) { CvScoreItemMoved(Sender, Owner); };
}

// Rows are keyed by object and staff. The staff is null for pieces, parts, staves and a voice's
// row on its first staff; it is set for the voice's row on its second staff. Both ways of naming
// the first staff, null or the staff itself, therefore find the same row.
TECPropertyNode* TFFileEditor::TreeNodeOf(TObject* Object, TCvStaff* OnStaff) const
{
    TCvVoice* voice = AsVoice(Object);
    // A voice's first staff is no second staff.
    if (voice && OnStaff == voice->Staff()) OnStaff = nullptr;
    const auto it = FTreeNodes.find({Object, voice ? OnStaff : nullptr});
    return it == FTreeNodes.end() ? nullptr : it->second;
}

// Writes an object's state into its row. The callers set FTreeUpdating first, so that the values
// written here are not taken by PVTracksChangeData for the user's edits. Adding selects the
// caption rule for parts that have just come in.
void TFFileEditor::FillTreeNode(TECPropertyNode* Node, TObject* Object, bool Adding)
{
    auto message = [this](int N) { return FLFileEditor->GetMessage(N); };
    if (TCvPiece* piece = AsPiece(Object)) {
        // Unnamed pieces are numbered from 1: the one at index 2 gets a 3 after the message text.
        const int number = piece->IndexInScore() + 1;
        Node->SetCaption(!piece->Name().empty()
                             ? Text::AnsiToUtf8(piece->Name())
                             : message(piece->SeparatedStaves() == 1 ? 71 : 42) + std::to_string(number));
        // A piece has no MIDI values of its own, so its five cells are hidden.
        for (int c = 1; c <= 5; ++c) Node->SetCellVisible(c, false);
    } else if (TCvPart* part = AsPart(Object)) {
        std::string caption = Text::AnsiToUtf8(part->Name());
        if (caption.empty()) {
            // Channel 9, counted from 0, is the percussion channel of General MIDI, where a
            // program name would mislead. The rule holds for a newly added part; otherwise the
            // name follows the instrument, and a number above 128, such as 255, leaves the caption
            // empty.
            if (Adding && part->Channel() == 9)
                caption = message(86);
            else if (part->Instrument() <= 128)
                caption = MidiNames::Program(part->Instrument());
        }
        Node->SetCaption(caption);
        Node->SetValue(dcInstrument, TreeValueText(part->Instrument()));
        Node->SetValue(dcChannel, std::to_string(part->Channel()));
        Node->SetValue(dcMute, part->Mute());
        Node->SetValue(dcVolume, TreeValueText(part->Volume()));
        Node->SetValue(dcPan, TreeValueText(part->Pan()));
    } else if (TCvStaff* staff = AsStaff(Object)) {
        Node->SetCaption(message(44) + std::to_string(staff->Index + 1));
        Node->SetValue(dcMute, staff->Mute());
        // A staff can just be muted, so its instrument, channel, volume and pan cells are hidden.
        for (int c : {1, 2, 4, 5}) Node->SetCellVisible(c, false);
    } else if (TCvVoice* voice = AsVoice(Object)) {
        TCvStaff* staff = RowStaff(Node);
        // The number comes from the staff the row lies under, so one voice may bear different
        // numbers in its two rows.
        const int index = staff ? IndexIn(staff->Voices(), voice) : voice->Index;
        Node->SetCaption(message(45) + std::to_string(index + 1));
        // A voice on two staves shows no MIDI cells in either row. On one staff it shows
        // instrument and mute, and the other three cells once it has an instrument, that is, one
        // other than 255.
        const bool oneStaff = !voice->SecondStaff();
        const bool instrument = voice->Instrument() != 255;
        Node->SetValue(dcInstrument, TreeValueText(voice->Instrument()));
        Node->SetValue(dcChannel, std::to_string(voice->Channel()));
        Node->SetValue(dcMute, voice->Mute());
        Node->SetValue(dcVolume, TreeValueText(voice->Volume()));
        Node->SetValue(dcPan, TreeValueText(voice->Pan()));
        Node->SetCellVisible(1, oneStaff);
        Node->SetCellVisible(3, oneStaff);
        Node->SetCellVisible(2, oneStaff && instrument);
        Node->SetCellVisible(4, oneStaff && instrument);
        Node->SetCellVisible(5, oneStaff && instrument);
    }
}

// Makes the row for an object and, by calling itself, the rows for what the object holds. A second
// call for the same object returns the row already there, so overlapping events make no
// duplicates.
TECPropertyNode* TFFileEditor::AddTreeNode(TObject* Object, TCvStaff* OnStaff)
{
    if (TECPropertyNode* existing = TreeNodeOf(Object, OnStaff)) return existing;
    TObject* parentObject = nullptr;
    TCvPiece* piece = AsPiece(Object);
    if (TCvPart* part = AsPart(Object)) parentObject = part->Piece();
    if (TCvStaff* staff = AsStaff(Object)) parentObject = staff->Part();
    TCvVoice* voice = AsVoice(Object);
    if (voice) {
        // Brought to the same form as in TreeNodeOf, as the key stored below must match the one
        // looked up later.
        if (OnStaff == voice->Staff()) OnStaff = nullptr;
        parentObject = OnStaff ? OnStaff : voice->Staff();
    }
    if (!piece && !parentObject) return nullptr;
    TECPropertyNode* parent = parentObject ? TreeNodeOf(parentObject) : nullptr;
    // An object whose owner has no row yet gets none now; it comes in when the owner's row is made
    // and goes through its contents.
    if (!piece && !parent) return nullptr;
    // The old value is kept and put back, because this call may be nested in another AddTreeNode
    // or in SyncTree, which still need the flag set.
    const bool updating = FTreeUpdating;
    FTreeUpdating = true;
    TECPropertyNode* node = PVTracks->AddNode(parent, "", ECPropertyView::esEdit, Object);
    // Must be entered before the contents are added: their calls look up this node as their
    // parent.
    FTreeNodes[{Object, voice ? OnStaff : nullptr}] = node;
    if (piece) piece->TreeNode = node;
    if (TCvPart* part = AsPart(Object)) part->TreeNode = node;
    if (TCvStaff* staff = AsStaff(Object)) staff->TreeNode = node;
    // The row on the first staff is kept in TreeNode, the one on the second staff in PropertyNode.
    if (voice) (OnStaff ? voice->PropertyNode : voice->TreeNode) = node;
    // FAddRuleParts lets a part keep the caption rule for new parts. While it is also in
    // FFreshParts, change events do not end that rule; SyncTree clears FFreshParts, and the next
    // change after it ends the rule.
    if (AsPart(Object)) {
        FAddRuleParts.insert(Object);
        FFreshParts.insert(Object);
    }
    node->SetImageIndex(piece ? 23 : AsPart(Object) ? 24 : AsStaff(Object) ? 25 : 34);
    FillTreeNode(node, Object, true);
    // The row moves to the object's place in the score, as for a part inserted between two others.
    const int index = SiblingIndex(Object, OnStaff);
    if (index >= 0 && index != node->GetIndex()) node->SetIndex(index);
    if (piece) node->SetExpanded(false);
    // What the object holds already (a part or piece that came in whole).
    if (piece)
        for (TCvPart* part : piece->Parts()) AddTreeNode(part, nullptr);
    if (TCvPart* part = AsPart(Object))
        for (int s = 0; s < part->StaffCount(); ++s) AddTreeNode(part->GetStaff(s), nullptr);
    // A voice listed here whose first staff is another one gets its second row, keyed by this
    // staff.
    if (TCvStaff* staff = AsStaff(Object))
        for (TCvVoice* v : staff->Voices()) AddTreeNode(v, v->Staff() == staff ? nullptr : staff);
    FTreeUpdating = updating;
    return node;
}

void TFFileEditor::CvScoreAddItem(TObject* Sender, TObject* Owner)
{
    if (FDestroying) return;
    // The owner counts for a voice, where it tells which of its staves the row belongs to; a part
    // or piece as owner casts to null.
    AddTreeNode(Sender, AsStaff(Owner));
}

// Removes the row of an object with all rows beneath it. The objects must still exist at this
// point, since they are cast and their node pointers are cleared. With a staff as owner just the
// voice's row on that staff goes.
void TFFileEditor::CvScoreDeleteItem(TObject* Sender, TObject* Owner)
{
    if (FDestroying) return;
    TECPropertyNode* node = TreeNodeOf(Sender, AsStaff(Owner));
    if (!node) return;
    // The node goes with its subtree: forget every node in it.
    std::set<TECPropertyNode*> gone;
    // Collects the subtree with a stack instead of recursion: a node is taken off, noted, and its
    // children are put on.
    std::vector<TECPropertyNode*> open{node};
    while (!open.empty()) {
        TECPropertyNode* n = open.back();
        open.pop_back();
        gone.insert(n);
        for (int i = 0; i < n->GetCount(); ++i) open.push_back(n->GetItem(i));
    }
    for (auto it = FTreeNodes.begin(); it != FTreeNodes.end();) {
        if (gone.count(it->second)) {
            TObject* object = it->first.first;
            // A pointer is cleared if it names the row being removed; a voice's other row may live
            // on and keeps its pointer.
            if (TCvPiece* p = AsPiece(object); p && p->TreeNode == it->second) p->TreeNode = nullptr;
            if (TCvPart* p = AsPart(object); p && p->TreeNode == it->second) p->TreeNode = nullptr;
            if (TCvStaff* s = AsStaff(object); s && s->TreeNode == it->second) s->TreeNode = nullptr;
            if (TCvVoice* v = AsVoice(object)) {
                if (v->TreeNode == it->second) v->TreeNode = nullptr;
                if (v->PropertyNode == it->second) v->PropertyNode = nullptr;
            }
            // The sets hold bare pointers, so a part has to leave them with its row, or a later
            // part at the same address would inherit its state.
            FAddRuleParts.erase(object);
            FFreshParts.erase(object);
            it = FTreeNodes.erase(it);
        } else {
            ++it;
        }
    }
    // Comes last, because the walk above reads the nodes and their children.
    PVTracks->RemoveNode(node);
}

void TFFileEditor::CvScoreItemChanged(TObject* Sender, TObject* Owner)
{
    // While the tree itself writes to the score, the events this causes are ignored;
    // PVTracksChangeData refreshes the row itself.
    if (FTreeUpdating || FDestroying) return;
    TECPropertyNode* node = TreeNodeOf(Sender, AsStaff(Owner));
    if (!node) return;
    // A part past its first sync loses the rule for new parts at its first change, and its caption
    // then follows the instrument.
    if (AsPart(Sender) && !FFreshParts.count(Sender)) FAddRuleParts.erase(Sender);
    FTreeUpdating = true;
    // The flag is reset even if filling throws; left set, it would shut out later changes and
    // edits.
    TryFinally([&] { FillTreeNode(node, Sender, FAddRuleParts.count(Sender) > 0); }, [&] { FTreeUpdating = false; });
}

// Brings the rows in step after a move. Under the same owner the row merely changes its place;
// under a new owner it is removed and made again, a voice in both its rows, and then selected.
void TFFileEditor::CvScoreItemMoved(TObject* Sender, TObject*)
{
    if (FDestroying) return;
    TECPropertyNode* node = TreeNodeOf(Sender);
    if (!node) return;
    TObject* parentObject = nullptr;
    if (TCvPart* part = AsPart(Sender)) parentObject = part->Piece();
    if (TCvStaff* staff = AsStaff(Sender)) parentObject = staff->Part();
    if (TCvVoice* voice = AsVoice(Sender)) parentObject = voice->Staff();
    const TECPropertyNode* parent = parentObject ? TreeNodeOf(parentObject) : nullptr;
    if (node->Parent() != parent) {
        // Into another owner: the rows are made anew under it.
        CvScoreDeleteItem(Sender, nullptr);
        if (TCvVoice* voice = AsVoice(Sender); voice && voice->SecondStaff())
            CvScoreDeleteItem(Sender, voice->SecondStaff());
        if (TECPropertyNode* made = AddTreeNode(Sender, nullptr)) {
            if (TCvVoice* voice = AsVoice(Sender); voice && voice->SecondStaff())
                AddTreeNode(Sender, voice->SecondStaff());
            // Keeps PVTracksSelectCell from answering this selection by moving the score's cursor.
            FTreeSelecting = true;
            TryFinally([&] { PVTracks->SelectNode(made); }, [&] { FTreeSelecting = false; });
        }
    } else {
        const int index = SiblingIndex(Sender, nullptr);
        if (index >= 0 && index != node->GetIndex()) node->SetIndex(index);
    }
    // Siblings renumbered: their captions follow.
    const bool updating = FTreeUpdating;
    FTreeUpdating = true;
    // Pieces, staves and voices can carry a number in their captions, so one move can change
    // several of them. Part captions hold none and are left out.
    for (const auto& [key, n] : FTreeNodes)
        if (AsStaff(key.first) || AsVoice(key.first) || AsPiece(key.first)) FillTreeNode(n, key.first, false);
    FTreeUpdating = updating;
}

// Walks the score from the top down, so that an owner's row stands before its contents are placed
// and siblings take their places in rising order. It goes by the objects in the score; rows of
// removed objects are the business of CvScoreDeleteItem.
void TFFileEditor::SyncTree()
{
    if (FDestroying) return;
    const bool updating = FTreeUpdating;
    FTreeUpdating = true;
    // A row under the wrong owner is made anew; then each row takes its place and contents.
    auto place = [this](TObject* Object, TCvStaff* OnStaff, TObject* Owner) {
        TECPropertyNode* node = TreeNodeOf(Object, OnStaff);
        // Pieces pass no owner and skip this test, as they have nothing above them.
        if (node && Owner && ObjectOf(node->Parent()) != Owner) {
            CvScoreDeleteItem(Object, OnStaff);
            node = nullptr;
        }
        if (!node) node = AddTreeNode(Object, OnStaff);
        if (!node) return;
        const int index = SiblingIndex(Object, OnStaff);
        if (index >= 0 && index != node->GetIndex()) node->SetIndex(index);
        FillTreeNode(node, Object, FAddRuleParts.count(Object) > 0);
    };
    TryFinally(
        [&] {
            for (int p = 0; p < CvScore.PieceCount(); ++p) {
                TCvPiece* piece = CvScore.GetPiece(p);
                place(piece, nullptr, nullptr);
                for (TCvPart* part : piece->Parts()) {
                    place(part, nullptr, piece);
                    for (int s = 0; s < part->StaffCount(); ++s) {
                        TCvStaff* staff = part->GetStaff(s);
                        place(staff, nullptr, part);
                        for (TCvVoice* voice : staff->Voices())
                            place(voice, voice->Staff() == staff ? nullptr : staff, staff);
                    }
                }
            }
        },
        [&] {
            // The parts stop being fresh here, also after an exception, so the next change event
            // ends their caption rule for new parts.
            FFreshParts.clear();
            FTreeUpdating = updating;
        });
}

// Moves the score's cursor to the object of the selected row and refreshes what depends on it.
// FTreeSelecting is set meanwhile, so that TreeFollowCursor does not select in the tree in answer.
// It is the counterpart of that method, which goes from cursor to row.
void TFFileEditor::PVTracksSelectCell(int, int ARow)
{
    if (FTreeSelecting || FDestroying) return;
    TECPropertyNode* node = PVTracks->NodeOfRow(ARow);
    TObject* object = ObjectOf(node);
    if (!object) return;
    FTreeSelecting = true;
    TryFinally(
        [&] {
            if (TCvPiece* piece = AsPiece(object)) {
                // -1 marks the levels below the row's own, for which the row names no place.
                MoveCursorTo(piece->IndexInScore(), -1, -1, -1);
            } else if (TCvPart* part = AsPart(object)) {
                MoveCursorTo(part->Piece()->IndexInScore(), part->Index, -1, -1);
            } else if (TCvStaff* staff = AsStaff(object)) {
                MoveCursorTo(staff->Part()->Piece()->IndexInScore(), staff->Part()->Index, staff->Index, -1);
            } else if (TCvVoice* voice = AsVoice(object)) {
                TCvStaff* staff = RowStaff(node);
                // Leaves just the inner function: the refreshes are skipped, but the flag is still
                // reset.
                if (!staff) return;
                MoveCursorTo(staff->Part()->Piece()->IndexInScore(), staff->Part()->Index, staff->Index,
                             IndexIn(staff->Voices(), voice));
            }
            RefreshVelocityStrips();
            RefreshPlaybackStrips();
            RefreshLyricStrips();
            if (FProgramModule) FProgramModule->UpdateActionStates();
            FSelectedRow = ARow;
        },
        [&] { FTreeSelecting = false; });
}

// Carries an edited cell into the score. FTreeUpdating is set throughout, since the setters may
// raise change events and the cells are written again here; either would otherwise lead back into
// the tree's handlers. Index is the data column, one less than the grid column.
void TFFileEditor::PVTracksChangeData(TECPropertyNode* Node, int Index)
{
    if (FTreeUpdating || FDestroying) return;
    TObject* object = ObjectOf(Node);
    TCvPart* part = AsPart(object);
    TCvStaff* staff = AsStaff(object);
    TCvVoice* voice = AsVoice(object);
    if (!part && !staff && !voice) return;
    FTreeUpdating = true;
    bool applied = false;
    try {
        switch (Index) {
        case dcInstrument:
        case dcVolume:
        case dcPan: {
            if (staff) break;
            const std::optional<uint8_t> value = TreeValueOf(Node->GetValue(Index).AsString());
            // Empty text gives no value: the object keeps what it has, and the row is not filled
            // again.
            if (!value) break;
            if (Index == dcInstrument)
                part ? part->SetInstrument(*value) : voice->SetInstrument(*value);
            else if (Index == dcVolume)
                part ? part->SetVolume(*value) : voice->SetVolume(*value);
            else
                part ? part->SetPan(*value) : voice->SetPan(*value);
            // Read back from the object, so that the cell shows what it really took. Typing 200 as
            // a volume passes 127 to the setter, and the cell then shows the value the object
            // holds.
            const uint8_t now = Index == dcInstrument ? (part ? part->Instrument() : voice->Instrument())
                : Index == dcVolume                   ? (part ? part->Volume() : voice->Volume())
                                                      : (part ? part->Pan() : voice->Pan());
            Node->SetValue(Index, TreeValueText(now));
            applied = true;
            break;
        }
        case dcChannel: {
            if (staff) break;
            const std::optional<uint8_t> typed = TreeValueOf(Node->GetValue(Index).AsString());
            // Dashes are refused here, because a channel, unlike the other values, has no unset
            // state.
            if (!typed || *typed == 255) break;
            // TreeValueOf allows up to 127, so a typed 20 is brought down to 15, the highest
            // channel.
            const auto channel = static_cast<uint8_t>(std::min<int>(*typed, 15));
            part ? part->SetChannel(channel) : voice->SetChannel(channel);
            Node->SetValue(Index, std::to_string(part ? part->Channel() : voice->Channel()));
            applied = true;
            break;
        }
        case dcMute: {
            const bool mute = Node->GetValue(Index).AsBoolean();
            if (part) part->SetMute(mute);
            if (staff) staff->SetMute(mute);
            if (voice) voice->SetMute(mute);
            applied = true;
            break;
        }
        default: break;
        }
        // The row shows the object again (a voice's cells follow its instrument).
        if (applied) {
            // An edit by the user ends the caption rule for new parts at once, even for a fresh
            // part.
            if (part) FAddRuleParts.erase(part);
            FillTreeNode(Node, object, false);
        }
    } catch (...) {
        // An invalid text leaves the object and the cell as they are.
    }
    // Reached after success and after a caught exception alike, as the handler above does not
    // throw again.
    FTreeUpdating = false;
}

// Opens the instrument dialog, or the volume and pan slider, for the current cell. Pieces and
// staves have none of these values and are turned away first.
void TFFileEditor::PVTracksEditButtonClick()
{
    TECPropertyNode* node = PVTracks->GetCurrentNode();
    TObject* object = ObjectOf(node);
    TCvPart* part = AsPart(object);
    TCvVoice* voice = AsVoice(object);
    if (!part && !voice) return;
    const int column = PVTracks->Col();
    if (column == dcInstrument + 1) {
        TFChooseTembr dialog;
        dialog.ShowNoneItem(voice != nullptr);
        // The dialog uses -1 for no instrument where a voice holds 255; the result is turned back
        // the same way below.
        dialog.SetProgram(part ? part->Instrument() : (voice->Instrument() == 255 ? -1 : voice->Instrument()));
        dialog.SetBank(part ? part->Bank() : static_cast<int16_t>(voice->Bank()));
        if (dialog.exec() != QDialog::Accepted) return;
        const auto program = static_cast<uint8_t>(dialog.GetProgram() < 0 ? 255 : dialog.GetProgram());
        if (part) {
            part->SetInstrument(program);
            part->SetBank(static_cast<int16_t>(dialog.GetBank()));
        } else {
            voice->SetInstrument(program);
            voice->SetBank(dialog.GetBank());
            // Channel, volume and pan show exactly when an instrument is set.
            const bool shown = voice->Instrument() != 255 && !voice->SecondStaff();
            for (int c : {2, 4, 5}) node->SetCellVisible(c, shown);
        }
        return;
    }
    if (column != dcVolume + 1 && column != dcPan + 1) return;
    auto* balance = new TFVolumeBalance(this);
    // The slider window is shown without waiting and deletes itself when closed, so its callback
    // can run long after this method has returned.
    balance->setAttribute(Qt::WA_DeleteOnClose);
    const TRect cell = PVTracks->CellRect(column, PVTracks->Row());
    const QPoint bottomRight = PVTracks->viewport()->mapToGlobal(QPoint(cell.Right, cell.Bottom));
    // Puts the window's right edge at the cell's right edge, just below it: a cell ending at 500
    // and a window 120 wide give a left edge of 380.
    balance->move(bottomRight.x() - balance->width(), bottomRight.y());
    const std::string text = node->GetValue(column - 1).AsString();
    int value = -1;
    try {
        // Unset, empty and unreadable text all become -1, which the callback below turns back into
        // two dashes.
        const std::optional<uint8_t> v = TreeValueOf(text);
        value = v && *v != 255 ? *v : -1;
    } catch (const Exception&) {
        value = -1;
    }
    balance->SetValue(value);
    // Becomes null when the tree is destroyed, so that the callback can tell before touching it.
    QPointer<QWidget> guard(PVTracks);
    balance->OnChange = [this, node, column, guard](TObject*, int Value) {
        if (!guard || FDestroying) return;
        // The node may have gone meanwhile.
        for (const auto& entry : FTreeNodes)
            if (entry.second == node) {
                // FTreeUpdating is not set here, unlike in the other places that write cells, so a
                // change event from this value can pass through PVTracksChangeData into the score.
                node->SetValue(column - 1, Value < 0 ? std::string("--") : std::to_string(Value));
                return;
            }
    };
    balance->show();
}

// Sets one state on the objects of the shown nodes, whatever state they had before, so mixed rows
// become alike.
void TFFileEditor::SetTreeMute(bool Mute)
{
    for (int i = 0; i < PVTracks->GetShownNodeCount(); ++i) {
        TObject* object = ObjectOf(PVTracks->GetShownNode(i));
        if (TCvPart* part = AsPart(object)) part->SetMute(Mute);
        if (TCvStaff* staff = AsStaff(object)) staff->SetMute(Mute);
        if (TCvVoice* voice = AsVoice(object)) voice->SetMute(Mute);
    }
}

void TFFileEditor::PVTracksMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    int c = 0, r = 0;
    PVTracks->MouseToCell(X, Y, c, r);
    // Row 0 is the heading, so a click on the Mute heading acts on the whole column. FMuteToggle
    // holds the state the next click will set; it is flipped after use and not read from the
    // objects.
    if (r == 0 && c == dcMute + 1 && Button == Qt::LeftButton) {
        SetTreeMute(FMuteToggle);
        FMuteToggle = !FMuteToggle;
        return;
    }
    if (Button == Qt::RightButton && ObjectOf(PVTracks->GetCurrentNode()) && CMTracks) {
        const QPoint at = PVTracks->viewport()->mapToGlobal(QPoint(X, Y));
        CMTracks->Popup(at.x(), at.y(), nullptr, true);
    }
}

void TFFileEditor::PVTracksDblClick()
{
    if (!FProgramModule) return;
    TObject* object = ObjectOf(PVTracks->GetCurrentNode());
    const char* command = AsPiece(object) ? "APieceProperties"
        : AsPart(object)                  ? "APartProperties"
        : AsStaff(object)                 ? "AStaffProperties"
        : AsVoice(object)                 ? "AVoiceProperties"
                                          : nullptr;
    if (!command) return;
    if (TCustomAction* action = FProgramModule->Action(command)) action->Execute();
}

// Selects the row of the voice under the cursor. For other objects with a row the selection stays
// as it is and just the strips are refreshed; an object without a row ends the call.
void TFFileEditor::TreeFollowCursor(TObject* Current)
{
    if (FDestroying || FTreeSelecting) return;
    TECPropertyNode* node = nullptr;
    if (TCvVoice* voice = AsVoice(Current)) {
        TCvStaff* staff = CvScore.ActiveStaff();
        // A voice on two staves has two rows, and the active staff decides between them. If that
        // row is missing, the one on the first staff is used.
        node = TreeNodeOf(voice, staff != voice->Staff() ? staff : nullptr);
        if (!node) node = TreeNodeOf(voice);
        if (!node) return;
        if (PVTracks->GetSelectedNode() != node) {
            FTreeSelecting = true;
            TryFinally([&] { PVTracks->SelectNode(node); }, [&] { FTreeSelecting = false; });
        }
    } else if (!TreeNodeOf(Current)) {
        return;
    }
    RefreshVelocityStrips();
    RefreshPlaybackStrips();
    RefreshLyricStrips();
}

// Enables the rows of staves and their voices by whether the staff is shown in the cursor's
// system. A voice on two staves is set row by row, so one of its rows can be enabled while the
// other is not.
void TFFileEditor::RefreshTreeEnabled()
{
    if (FDestroying) return;
    for (const auto& [staff, shown] : CursorSystemStaves()) {
        if (TECPropertyNode* node = TreeNodeOf(staff)) node->SetEnabled(shown);
        for (TCvVoice* voice : staff->Voices())
            if (TECPropertyNode* node = TreeNodeOf(voice, voice->Staff() == staff ? nullptr : staff))
                node->SetEnabled(shown);
    }
}

// The score's move methods take a distance and no object, so they act on what the score holds as
// current; PVTracksSelectCell has moved the cursor to the selected row's object beforehand.
void TFFileEditor::MoveTreeRow(int Delta)
{
    TObject* object = ObjectOf(PVTracks->GetCurrentNode());
    if (AsPiece(object)) CvScore.MovePiece(Delta);
    if (AsPart(object)) CvScore.MovePart(Delta);
    if (AsStaff(object)) CvScore.MoveStaff(Delta);
    if (AsVoice(object)) CvScore.MoveVoice(Delta);
}

void TFFileEditor::AMoveUpExecute() { MoveTreeRow(-1); }

void TFFileEditor::AMoveDownExecute() { MoveTreeRow(1); }

// Drag and drop ----------------------------------------------------------------------

bool TFFileEditor::PVTracksDragOver(int TargetRow)
{
    // Turns away the heading row and a negative row number.
    if (TargetRow < PVTracks->FixedRows()) return false;
    TObject* dragged = ObjectOf(PVTracks->GetCurrentNode());
    TObject* target = ObjectOf(PVTracks->NodeOfRow(TargetRow));
    // A piece cannot be dragged, and a row cannot be dropped on the same object, which includes a
    // voice's other row.
    if (!dragged || !target || dragged == target || AsPiece(dragged)) return false;
    // The last part of a piece has to stay: with two parts one may go, with one the drop is
    // refused. Staves in a part and voices on a staff follow the same rule.
    if (TCvPart* part = AsPart(dragged)) return (AsPiece(target) || AsPart(target)) && part->Piece()->PartCount() > 1;
    if (TCvStaff* staff = AsStaff(dragged))
        return (AsPart(target) || AsStaff(target)) && staff->Part()->StaffCount() > 1;
    if (TCvVoice* voice = AsVoice(dragged)) {
        // The staff the dragged row lies under counts, which for a second row is not the voice's
        // first staff.
        TCvStaff* own = RowStaff(PVTracks->GetCurrentNode());
        return (AsStaff(target) || AsVoice(target)) && own && own->VoiceCount() > 1 && voice;
    }
    return false;
}

// Carries out a drop after the user has agreed. Dropped on an owner, the object is handed over
// with index -1, naming no place; dropped on a sibling kind, it takes that one's place. The filter
// asks PVTracksDragOver first, so the tests for the last part, staff or voice are not repeated
// here.
void TFFileEditor::PVTracksDragDrop(int TargetRow)
{
    TECPropertyNode* draggedNode = PVTracks->GetCurrentNode();
    TECPropertyNode* targetNode = PVTracks->NodeOfRow(TargetRow);
    TObject* dragged = ObjectOf(draggedNode);
    TObject* target = ObjectOf(targetNode);
    if (!dragged || !target) return;
    auto ask = [this](int Message, const std::string& Value) {
        return MessageBlock::ShowMessageBlock(
                   FLFileEditor->GetMessage(59), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(Message), Value),
                   1, {}, nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) == TFMessageBlock::mrYes;
    };
    if (TCvPart* part = AsPart(dragged)) {
        const std::string name = targetNode->Caption();
        if (TCvPiece* piece = AsPiece(target)) {
            if (ask(60, name)) CvScore.MovePartToPiece(piece, -1);
        } else if (TCvPart* onto = AsPart(target)) {
            if (!ask(60, name)) return;
            // Within one piece the move is a distance: a part at index 3 dropped on index 1 gives
            // -2. In another piece the target's index is passed as it is.
            if (onto->Piece() == part->Piece())
                CvScore.MovePart(onto->Index - part->Index);
            else
                CvScore.MovePartToPiece(onto->Piece(), onto->Index);
        }
    } else if (TCvStaff* staff = AsStaff(dragged)) {
        if (TCvPart* onto = AsPart(target)) {
            // The question counts from 1 as the tree does, while the score's indexes start at 0.
            if (ask(61, std::to_string(onto->Index + 1))) CvScore.MoveStaffToPart(onto, -1);
        } else if (TCvStaff* ontoStaff = AsStaff(target)) {
            if (!ask(61, std::to_string(ontoStaff->Index + 1))) return;
            // Same scheme as for parts: a distance within the part, an index in another part.
            if (ontoStaff->Part() == staff->Part())
                CvScore.MoveStaff(ontoStaff->Index - staff->Index);
            else
                CvScore.MoveStaffToPart(ontoStaff->Part(), ontoStaff->Index);
        }
    } else if (TCvVoice* voice = AsVoice(dragged)) {
        TCvStaff* own = RowStaff(draggedNode);
        if (TCvStaff* onto = AsStaff(target)) {
            if (ask(62, std::to_string(onto->Index + 1))) CvScore.MoveVoiceToStaff(onto, -1);
        } else if (TCvVoice* ontoVoice = AsVoice(target)) {
            TCvStaff* targetStaff = RowStaff(targetNode);
            // Both staves are needed to choose the kind of move, so this is settled before the
            // user is asked.
            if (!targetStaff || !own) return;
            const int targetIndex = IndexIn(targetStaff->Voices(), ontoVoice);
            if (!ask(62, std::to_string(targetIndex + 1))) return;
            // Both places are taken from the same staff's list, as a voice's own Index need not
            // match its place there. Dragging the first voice onto the third gives 2 - 0, a move
            // by 2.
            if (targetStaff == own)
                CvScore.MoveVoice(targetIndex - IndexIn(own->Voices(), voice));
            else
                CvScore.MoveVoiceToStaff(targetStaff, targetIndex);
        }
    }
}
