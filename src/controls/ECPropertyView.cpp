/*
 * Draws and edits a tree of named values in a grid, with the caption in column 0 and value i in
 * column i + 1. Nodes live in nested child lists, and RebuildRows flattens the visible and
 * expanded ones into FRows, which drawing, mouse and editor use to get from a grid row to a node.
 * A change to the tree's shape therefore has to be followed by RebuildRows and a repaint. Column
 * objects, where they exist, decide the edit type before the node does. Edited text returns
 * through SetEditText to the node's SetValue, which raises the change events.
 */
#include "controls/ECPropertyView.h"

#include "controls/DropDownHost.h"
#include "controls/PropInplaceEditor.h"
#include "platform/FormatSettings.h"

#include <QToolTip>

#include <algorithm>

using namespace ECPropertyView;

namespace {

// Pixels per tree level. Drawing and the hit test in Press both use it, so the button is found
// where it is painted.
constexpr int kIndent = 12;
constexpr size_t kRowGrowth = 16;
constexpr TColor clCurrentCell = 0x00EED5B5;

} // namespace

// Draws one line of text and shortens it with three dots when it does not fit. With a room of 50,
// spacing 2 and dots 9 wide, characters go from the end until the rest is narrower than 39. If the
// spacing alone exceeds the room, nothing is drawn.
void DrawCellText(TCanvas& Canvas, const TRect& Rect, int Spacing, TAlignment Alignment, std::string Text, int DY)
{
    const int room = Rect.Width();
    int width = Canvas.TextWidth(Text);
    if (Spacing + width > room) {
        if (room - Spacing < 0) return;
        const int free = room - Spacing - Canvas.TextWidth("...");
        if (free > 0)
            while (!Text.empty() && Canvas.TextWidth(Text) >= free) {
                // Whole characters: drop continuation bytes with their lead byte.
                do Text.pop_back();
                while (!Text.empty() && (static_cast<unsigned char>(Text.back()) & 0xC0) == 0x80);
                // A lead byte whose continuation bytes are gone has to go as well, or the text
                // would end in a broken UTF-8 character.
                if (!Text.empty() && static_cast<unsigned char>(Text.back()) >= 0xC0) Text.pop_back();
            }
        Text += "...";
        width = Canvas.TextWidth(Text);
    }
    int x = Rect.Left + Spacing;
    if (Alignment == TAlignment::taRightJustify)
        x = Rect.Right - width - Spacing;
    else if (Alignment == TAlignment::taCenter)
        x = Rect.Left + static_cast<int>(static_cast<unsigned>(room) / 2 - static_cast<unsigned>(width) / 2);
    Canvas.TextOut(x, Rect.Top + DY, Text);
}

// ---- TECPropertyNode ----

TECPropertyNode::TECPropertyNode(TECPropertyView* AView, TECPropertyNode* AParent)
    : FView(AView),
      FParent(AParent),
      FLevel(AParent ? AParent->FLevel + 1 : 0)
{
    FFont = AView->Font();
}

TECPropertyNode::~TECPropertyNode()
{
    std::vector<TECPropertyNode*>& siblings = Siblings();
    // Each node takes itself out of its list. The loops that delete the last child until the list
    // is empty, here and in the view's destructor, come to an end because of this.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // Children of a node being freed left the rows with it.
    if (!FView->Destroying() && !(FParent && FParent->FFreeing)) {
        // The row table loses this node and its subtree before they go.
        FVisible = false;
        FView->RebuildRows();
        FView->InvalidateGrid();
    }
    // Tells the children's destructors that their parent is going, so they skip the row rebuild
    // that was already done for the whole subtree.
    FFreeing = true;
    while (!FChildren.empty()) delete FChildren.back();
}

std::vector<TECPropertyNode*>& TECPropertyNode::Siblings() const
{
    return FParent ? FParent->FChildren : FView->FNodes;
}

void TECPropertyNode::SetCaption(const std::string& Value)
{
    FCaption = Value;
    if (FRowIndex >= 0) FView->InvalidateCell(0, FRowIndex + FView->FixedRows());
}

void TECPropertyNode::SetEnabled(bool Value)
{
    FEnabled = Value;
    FView->InvalidateGrid();
}

void TECPropertyNode::SetExpanded(bool Value)
{
    if (Value == FExpanded) return;
    FExpanded = Value;
    // Without children the rows stay as they are, so the new state is just remembered until
    // children are added.
    if (!FChildren.empty()) {
        FView->RebuildRows();
        FView->InvalidateGrid();
    }
}

void TECPropertyNode::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    FView->RebuildRows();
    FView->InvalidateGrid();
}

TVariant TECPropertyNode::GetValue(int Index) const
{
    if (Index < 0 || Index >= static_cast<int>(FValues.size())) return TVariant("");
    return FValues[static_cast<size_t>(Index)];
}

void TECPropertyNode::RefreshEditor()
{
    TPropInplaceEditor* editor = FView->PropEditor();
    // While SetEditText stores what the user typed, the editor is not reloaded, since that would
    // overwrite the text being edited. A click on the editor's button is the exception, because
    // there the new value has to appear in it.
    if (editor && (!FView->SettingEditText() || FView->EditButtonClicking()) && editor->isVisible())
        editor->UpdateContents();
}

void TECPropertyNode::SetValue(int Index, const TVariant& Value)
{
    if (Index < 0) return;
    // The list grows on demand: storing at index 2 in an empty node makes three values, the first
    // two left at their default.
    if (Index >= static_cast<int>(FValues.size())) FValues.resize(static_cast<size_t>(Index) + 1);
    TVariant& stored = FValues[static_cast<size_t>(Index)];
    // An equal value stops here, so it raises no events, and a handler that writes the same value
    // back does not start a loop.
    if (stored.SameAs(Value)) return;
    stored = Value;
    if (FView->OnChangeData) FView->OnChangeData(this);
    if (FView->OnChangeValue) FView->OnChangeValue(this, Index);
    RefreshEditor();
    if (FRowIndex >= 0) FView->InvalidateCell(Index + 1, FRowIndex + FView->FixedRows());
}

bool TECPropertyNode::GetCellVisible(int Column) const
{
    // Columns without an entry count as shown, so the list needs to reach no further than the
    // highest column that was ever set.
    return Column < 0 || Column >= static_cast<int>(FCellShown.size()) || FCellShown[static_cast<size_t>(Column)];
}

void TECPropertyNode::SetCellVisible(int Column, bool Value)
{
    if (Column < 0) return;
    if (Column >= static_cast<int>(FCellShown.size())) FCellShown.resize(static_cast<size_t>(Column) + 1, true);
    if (FCellShown[static_cast<size_t>(Column)] == Value) return;
    FCellShown[static_cast<size_t>(Column)] = Value;
    RefreshEditor();
    if (FRowIndex >= 0) FView->InvalidateCell(Column, FRowIndex + FView->FixedRows());
}

int TECPropertyNode::GetIndex() const
{
    const std::vector<TECPropertyNode*>& siblings = Siblings();
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

// NewIndex is the position after the move, since the node is taken out before it is put back:
// moving A to 2 in A, B, C, D gives B, C, A, D. An index outside the list is ignored. The current
// cell follows the node to its new row.
void TECPropertyNode::SetIndex(int NewIndex)
{
    const int index = GetIndex();
    std::vector<TECPropertyNode*>& siblings = Siblings();
    if (NewIndex == index || index < 0 || NewIndex < 0 || NewIndex >= static_cast<int>(siblings.size())) return;
    siblings.erase(siblings.begin() + index);
    siblings.insert(siblings.begin() + NewIndex, this);
    FView->RebuildRows();
    FView->InvalidateGrid();
    if (FRowIndex >= 0) FView->MoveColRow(FView->Col(), FRowIndex + FView->FixedRows());
}

TECPropertyNode* TECPropertyNode::GetItem(int Index) const
{
    return Index >= 0 && Index < GetCount() ? FChildren[static_cast<size_t>(Index)] : nullptr;
}

// Takes over the caption and settings but not the values, the font or the children.
void TECPropertyNode::Assign(const TECPropertyNode& Source)
{
    FCaption = Source.FCaption;
    FEditType = Source.FEditType;
    FEditStyle = Source.FEditStyle;
    FDropDownList = Source.FDropDownList;
    FImageIndex = Source.FImageIndex;
    FData = Source.FData;
    FExpanded = Source.FExpanded;
}

// Adds this node and then, if it is expanded, its children, so a parent comes directly before its
// subtree. A hidden node hides its whole subtree. Counter is the next free row on entry and on
// return. Rows grows in steps of 16, so 17 nodes give 32 entries, of which the tail stays null and
// must be checked for.
void TECPropertyNode::AddRows(std::vector<TECPropertyNode*>& Rows, int& Counter)
{
    if (!FVisible) return;
    FRowIndex = Counter;
    if (Counter >= static_cast<int>(Rows.size())) Rows.resize(Rows.size() + kRowGrowth, nullptr);
    Rows[static_cast<size_t>(Counter)] = this;
    ++Counter;
    if (FExpanded)
        for (TECPropertyNode* child : FChildren) child->AddRows(Rows, Counter);
}

void TECPropertyNode::DrawCell(TCanvas& Canvas, const TRect& Rect, int Col)
{
    Canvas.SetFont(FFont);
    if (!FEnabled) Canvas.SetFontColor(clGray);
    const bool current = FView->Row() == FRowIndex + FView->FixedRows() && FView->Col() == Col;
    const bool focused = FView->hasFocus() || (FView->InplaceEditor() && FView->InplaceEditor()->hasFocus());
    Canvas.SetBrush({current ? (focused ? clCurrentCell : clSilver) : FView->Color(), bsSolid});
    Canvas.FillRect(Rect);
    // The middle of the cell, truncating toward zero.
    const int mid = (Rect.Top + Rect.Bottom) / 2;
    int indent = 0, spacing = 2;
    std::string text;
    if (Col == 0) {
        text = FCaption;
        int x = Rect.Left + FLevel * kIndent;
        if (FView->ShowButtons()) {
            if (!FChildren.empty()) {
                Canvas.SetPen({clBlack});
                Canvas.SetBrush({clBlack, bsClear});
                // The expand button. Press computes its hit box from the same origin, x + 1 and
                // mid - 4, so the two have to be changed together. At level 2 in a cell starting
                // at 0 the box begins at 25.
                Canvas.Rectangle(x + 1, mid - 4, x + 10, mid + 5);
                Canvas.MoveTo(x + 3, mid);
                Canvas.LineTo(x + 8, mid);
                // The upright stroke turns the minus into a plus for a collapsed node.
                if (!FExpanded) {
                    Canvas.MoveTo(x + 5, mid - 2);
                    Canvas.LineTo(x + 5, mid + 3);
                }
            }
            // The button's room is taken even by nodes without children, so that captions of one
            // level line up.
            x += kIndent;
        }
        TCustomImageList* images = FView->Images();
        if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
            images->Draw(Canvas, x + 2, Rect.Top + (Rect.Height() - images->Height()) / 2, FImageIndex);
            spacing = images->Width() + 4;
        }
        indent = x - Rect.Left;
    } else {
        text = GetValue(Col - 1).AsString();
    }
    // Checked this late because a hidden cell still needs its background and, in column 0, its
    // tree button.
    if (!GetCellVisible(Col)) return;
    if (FView->GetEditType(this, Col) == etBoolean && Col > 0) {
        // Centres the eight pixel tick: in a cell from 0 to 64 it starts at 28, and its box runs
        // from 26 to 38, two pixels wider on either side.
        const int l = (Rect.Left + Rect.Right - 8) / 2;
        Canvas.SetPen({clBlack});
        Canvas.SetBrush({clBlack, bsClear});
        Canvas.Rectangle(l - 2, mid - 6, l + 10, mid + 6);
        const TVariant value = GetValue(Col - 1);
        // The tick needs a real Boolean. A value of another type leaves the box empty and is not
        // converted.
        if (value.Type() == varBoolean && value.AsBoolean()) {
            Canvas.SetBrush({clBlack, bsSolid});
            Canvas.Polygon(
                {{l, mid}, {l, mid + 1}, {l + 2, mid + 3}, {l + 7, mid - 2}, {l + 7, mid - 3}, {l + 2, mid + 2}});
        }
        return;
    }
    Canvas.SetBrushStyle(bsClear);
    const TRect textRect{Rect.Left + indent, Rect.Top, Rect.Right, Rect.Bottom};
    DrawCellText(Canvas, textRect, spacing, FAlignment, text, (Rect.Height() - Canvas.TextHeight("W")) / 2);
}

// ---- TECPropertyColumn, TECPropertyColumns ----

TECPropertyColumn::TECPropertyColumn(TECPropertyColumns* ACollection) : FCollection(ACollection)
{
    if (ACollection->View()) FFont = ACollection->View()->Font();
}

int TECPropertyColumn::Index() const { return FCollection->IndexOf(this); }

void TECPropertyColumn::Changed()
{
    if (TECPropertyView* view = FCollection->View()) view->InvalidateCell(Index(), 0);
}

void TECPropertyColumn::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    Changed();
}

void TECPropertyColumn::SetCaption(const std::string& Value)
{
    if (Value == FCaption) return;
    FCaption = Value;
    Changed();
}

int TECPropertyColumn::Width() const
{
    const TECPropertyView* view = FCollection->View();
    // A column may have no view, or the grid may have fewer columns than there are column objects;
    // the width is then 0.
    if (!view || view->RowCount() < 1 || view->FixedRows() < 1 || Index() >= view->ColCount()) return 0;
    return view->ColWidths(Index());
}

void TECPropertyColumn::SetWidth(int Value)
{
    TECPropertyView* view = FCollection->View();
    if (!view || view->RowCount() < 1 || view->FixedRows() < 1 || Index() >= view->ColCount()) return;
    view->SetColWidths(Index(), Value);
}

void TECPropertyColumn::SetColor(TColor Value)
{
    // Comes before the comparison, so that setting the color the column already has still detaches
    // it from the view's color.
    FParentColor = false;
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TECPropertyColumn::SetImageIndex(int Value)
{
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Changed();
}

void TECPropertyColumn::SetFont(const TFont& Value)
{
    FParentFont = false;
    FFont = Value;
    Changed();
}

void TECPropertyColumn::SetParentColor(bool Value)
{
    if (Value == FParentColor) return;
    FParentColor = Value;
    if (Value && FCollection->View()) FColor = FCollection->View()->Color();
    Changed();
}

void TECPropertyColumn::SetParentFont(bool Value)
{
    if (Value == FParentFont) return;
    FParentFont = Value;
    if (Value && FCollection->View()) FFont = FCollection->View()->Font();
    Changed();
}

void TECPropertyColumn::SetSpacing(int Value)
{
    if (Value == FSpacing) return;
    FSpacing = Value;
    Changed();
}

void TECPropertyColumn::SetEditType(TEditType Value)
{
    if (Value == FEditType) return;
    FEditType = Value;
    Changed();
}

void TECPropertyColumn::SetEditStyle(TEditStyle Value)
{
    if (Value == FEditStyle) return;
    FEditStyle = Value;
    Changed();
}

void TECPropertyColumn::SetDropDownList(const std::vector<std::string>& Value)
{
    if (Value == FDropDownList) return;
    FDropDownList = Value;
    Changed();
}

void TECPropertyColumn::SetButtonWidth(int Value)
{
    if (Value == FButtonWidth) return;
    FButtonWidth = Value;
    Changed();
}

void TECPropertyColumn::SetHint(const std::string& Value)
{
    if (Value == FHint) return;
    FHint = Value;
    Changed();
}

void TECPropertyColumn::SetDefaultDrawing(bool Value)
{
    if (Value == FDefaultDrawing) return;
    FDefaultDrawing = Value;
    Changed();
}

void TECPropertyColumn::Assign(const TECPropertyColumn& Source)
{
    FAlignment = Source.FAlignment;
    FCaption = Source.FCaption;
    FColor = Source.FColor;
    FFont = Source.FFont;
    FImageIndex = Source.FImageIndex;
    FSpacing = Source.FSpacing;
    FEditType = Source.FEditType;
    FEditStyle = Source.FEditStyle;
    FHint = Source.FHint;
    FDropDownList = Source.FDropDownList;
    // The width belongs to the grid, not to the column, so it is just noted here; the view's
    // SelectCell applies it later. A source without a grid column gives 0, which counts as nothing
    // remembered.
    FRememberedWidth = Source.Width();
    Changed();
}

void TECPropertyColumn::DrawTitle(TCanvas& Canvas, const TRect& Rect)
{
    Canvas.SetFont(FFont);
    Canvas.SetBrush({FColor, bsSolid});
    Canvas.FillRect(Rect);
    const int s = Canvas.TextWidth(" ");
    TRect textRect = Rect;
    TCustomImageList* images = FCollection->View() ? FCollection->View()->Images() : nullptr;
    if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
        const int y = Rect.Top + (Rect.Height() - images->Height()) / 2;
        // A picture without caption is centred, otherwise it stands one space in from the left.
        // With a space of 4 and a picture 16 wide it covers 4 to 20, and a left-aligned caption
        // starts at 24, plus FSpacing if that is positive.
        const int x = FCaption.empty() ? Rect.Left + (Rect.Width() - images->Width()) / 2 : Rect.Left + s;
        images->Draw(Canvas, x, y, FImageIndex);
        textRect.Left += images->Width() + s;
        if (FSpacing > 0) textRect.Left += FSpacing;
    }
    Canvas.SetBrushStyle(bsClear);
    DrawCellText(Canvas, textRect, s, FAlignment, FCaption, (Rect.Height() - Canvas.TextHeight("W")) / 2);
}

TECPropertyColumn* TECPropertyColumns::Add()
{
    // The collection owns the column. The returned pointer stays valid while the list grows,
    // because growing moves the owning pointers and not the columns.
    FItems.push_back(std::make_unique<TECPropertyColumn>(this));
    return FItems.back().get();
}

TECPropertyColumn* TECPropertyColumns::Items(int Index) const
{
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

int TECPropertyColumns::IndexOf(const TECPropertyColumn* Column) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].get() == Column) return i;
    return -1;
}

void TECPropertyColumns::Assign(const TECPropertyColumns& Source)
{
    // Clearing the list first would destroy the source in a self-assignment.
    if (&Source == this) return;
    FItems.clear();
    for (int i = 0; i < Source.Count(); ++i) Add()->Assign(*Source.Items(i));
}

// ---- TECPropertyView ----

TECPropertyView::TECPropertyView(QWidget* AParent) : TCustomGrid(AParent), FColumns(this)
{
    SetFixedCols(0);
    SetColCount(2);
    SetRowCount(2);
    SetFixedRows(1);
    SetDefaultColWidth(64);
    SetDefaultRowHeight(24);
    FImageChangeLink.OnChange = [this](TObject*) { InvalidateGrid(); };
}

TECPropertyView::~TECPropertyView()
{
    // Must be set before the nodes go, so that their destructors do not rebuild the rows of a view
    // being taken down.
    FDestroying = true;
    HideEditor();
    while (!FNodes.empty()) delete FNodes.back();
    if (FImages) FImages->UnRegisterChanges(&FImageChangeLink);
}

// The cast holds because CreateEditor below makes just this type. The result is null as long as
// the grid has no editor.
TPropInplaceEditor* TECPropertyView::PropEditor() const { return static_cast<TPropInplaceEditor*>(InplaceEditor()); }

TInplaceEdit* TECPropertyView::CreateEditor() { return new TPropInplaceEditor(this); }

TECPropertyNode* TECPropertyView::NewNode(int Index, TECPropertyNode* Parent, const std::string& Caption,
                                          TEditStyle EditStyle, void* Data)
{
    auto* node = new TECPropertyNode(this, Parent);
    node->FCaption = Caption;
    node->FEditStyle = EditStyle;
    node->FData = Data;
    std::vector<TECPropertyNode*>& siblings = node->Siblings();
    // A negative or too large index means the end of the list: 9 with three siblings becomes 3. An
    // index equal to the count is valid and appends too.
    if (Index < 0 || Index > static_cast<int>(siblings.size())) Index = static_cast<int>(siblings.size());
    siblings.insert(siblings.begin() + Index, node);
    RebuildRows();
    InvalidateGrid();
    return node;
}

TECPropertyNode* TECPropertyView::AddNode(TECPropertyNode* Parent, const std::string& Caption, TEditStyle EditStyle,
                                          void* Data)
{
    return NewNode(-1, Parent, Caption, EditStyle, Data);
}

TECPropertyNode* TECPropertyView::InsertNode(int Index, TECPropertyNode* Parent, const std::string& Caption,
                                             TEditStyle EditStyle, void* Data)
{
    // NewNode would take a negative index as a request to append, so it is raised to 0 here.
    return NewNode(std::max(Index, 0), Parent, Caption, EditStyle, Data);
}

// Deleting is enough, as the node's destructor leaves its list, updates the rows and frees its
// children.
void TECPropertyView::RemoveNode(TECPropertyNode* Node) { delete Node; }

TECPropertyNode* TECPropertyView::GetNode(int Index) const
{
    return Index >= 0 && Index < GetNodeCount() ? FNodes[static_cast<size_t>(Index)] : nullptr;
}

TECPropertyNode* TECPropertyView::GetShownNode(int Index) const
{
    return Index >= 0 && Index < GetShownNodeCount() ? FRows[static_cast<size_t>(Index)] : nullptr;
}

TECPropertyNode* TECPropertyView::NodeOfRow(int ARow) const { return GetShownNode(ARow - FixedRows()); }

void TECPropertyView::RebuildRows()
{
    FRows.clear();
    int counter = 0;
    for (TECPropertyNode* node : FNodes) node->AddRows(FRows, counter);
    // One row more than nodes, for the titles, and at least 2, so that an empty tree still keeps a
    // blank row under them. Five nodes give 6 rows, none or one gives 2.
    SetRowCount(counter > 1 ? counter + 1 : 2);
}

// Opens the collapsed ancestors first, since a node inside a collapsed one has no row to focus.
// The flags are set directly instead of through SetExpanded, so the rows are rebuilt once and not
// for each ancestor.
void TECPropertyView::SelectNode(TECPropertyNode* Node)
{
    if (!Node) return;
    bool expanded = false;
    for (TECPropertyNode* p = Node->Parent(); p; p = p->Parent())
        if (!p->FExpanded) p->FExpanded = expanded = true;
    if (expanded) {
        RebuildRows();
        InvalidateGrid();
    }
    if (Node->RowIndex() >= 0) FocusCell(Col(), Node->RowIndex() + FixedRows());
}

void TECPropertyView::SetImages(TCustomImageList* Value)
{
    if (Value == FImages) return;
    if (FImages) FImages->UnRegisterChanges(&FImageChangeLink);
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(&FImageChangeLink);
        // The view does not own the list. If it is destroyed first, the pointer is cleared, and
        // the view's destructor does not touch it.
        connect(FImages, &QObject::destroyed, this, [this] { FImages = nullptr; });
    }
    InvalidateGrid();
}

void TECPropertyView::SetShowButtons(bool Value)
{
    FShowButtons = Value;
    InvalidateGrid();
}

void TECPropertyView::SetDefaultDrawing(bool Value)
{
    FDefaultDrawing = Value;
    InvalidateGrid();
}

TEditType TECPropertyView::GetEditType(const TECPropertyNode* Node, int Col) const
{
    // A column object overrules the node. The node's own type counts for columns beyond the ones
    // defined.
    if (Col < FColumns.Count()) return FColumns.Items(Col)->EditType();
    return Node ? Node->EditType() : etString;
}

TEditStyle TECPropertyView::GetEditStyle(const TECPropertyNode* Node, int Col) const
{
    if (Col < FColumns.Count()) return FColumns.Items(Col)->EditStyle();
    return Node ? Node->EditStyle() : esReadOnly;
}

int TECPropertyView::GetButtonWidth(const TECPropertyNode*, int Col) const
{
    return Col < FColumns.Count() ? FColumns.Items(Col)->ButtonWidth() : -1;
}

bool TECPropertyView::GetChooseOnly(const TECPropertyNode* Node, int Col) const
{
    if (Col < FColumns.Count()) return FColumns.Items(Col)->ChooseOnly();
    return Node && Node->ChooseOnly();
}

// Besides answering, this hides an editor that may not be shown and, with auto-expand on, opens
// the branch of the current node.
bool TECPropertyView::CanEditShow()
{
    bool result = TCustomGrid::CanEditShow();
    const int index = Row() - FixedRows();
    TECPropertyNode* node = GetShownNode(index);
    if (result && index >= 0 && index < GetShownNodeCount())
        result = node && GetEditStyle(node, Col()) != esReadOnly && GetEditType(node, Col()) != etBoolean &&
            node->GetCellVisible(Col());
    if (!result) HideEditor();
    if (FAutoExpand && node) {
        TECPropertyNode* top = node;
        while (top->Parent()) top = top->Parent();
        // Leaves just the current node's top-level branch open. The loop runs over a copy of
        // FNodes, because each SetExpanded can rebuild the rows and reach code outside this loop.
        for (TECPropertyNode* n : std::vector<TECPropertyNode*>(FNodes)) n->SetExpanded(n == top);
        // The clicked node stays current although the rows above it moved.
        if (node->RowIndex() >= 0 && node->RowIndex() + FixedRows() != Row())
            MoveColRow(Col(), node->RowIndex() + FixedRows());
    }
    return result;
}

bool TECPropertyView::CanEditModify()
{
    const TECPropertyNode* node = GetCurrentNode();
    if (!node || node->EditStyle() == esReadOnly) return false;
    const TECPropertyColumn* column = FColumns.Items(Col());
    return !column || !column->ChooseOnly();
}

bool PropertyTypeAccepts(TEditType Type, QChar Key, bool Exponent)
{
    // Indexed directly by Type, so the order has to follow the values of TEditType, and a new type
    // needs an entry here.
    static constexpr TValueKind kinds[] = {TValueKind::String,   TValueKind::Integer, TValueKind::Real,
                                           TValueKind::Currency, TValueKind::Date,    TValueKind::Time,
                                           TValueKind::Boolean};
    return AcceptsTypedChar(kinds[Type], Key, Exponent);
}

bool TECPropertyView::CanEditAcceptKey(QChar Key)
{
    const TECPropertyNode* node = GetCurrentNode();
    return !node || PropertyTypeAccepts(GetEditType(node, Col()), Key, true);
}

std::string TECPropertyView::GetEditText(int ACol, int ARow)
{
    const TECPropertyNode* node = NodeOfRow(ARow);
    if (!node) return "";
    // A value that cannot be turned into text shows as empty instead of stopping the editor with
    // an exception.
    try {
        return node->GetValue(ACol - 1).AsString();
    } catch (const Exception&) {
        return "";
    }
}

void TECPropertyView::SetEditText(int ACol, int ARow, const std::string& Value)
{
    TECPropertyNode* node = NodeOfRow(ARow);
    if (!node) return;
    // Keeps RefreshEditor away from the editor whose text is being stored. TryFinally clears it
    // even if a change handler called by SetValue throws; otherwise the editor would no longer
    // follow later changes.
    FSettingEditText = true;
    TryFinally([&] { node->SetValue(ACol - 1, TVariant(Value)); }, [&] { FSettingEditText = false; });
}

void TECPropertyView::SizeChanged()
{
    if (!FAutoSize || ColCount() < 1) return;
    const int client = ClientSize().cx;
    const int w = client / ColCount();
    for (int c = 0; c + 1 < ColCount(); ++c) SetColWidths(c, w);
    // The last column takes what the division leaves over, so the columns fill the width exactly:
    // 200 over three gives 66, 66 and 68.
    SetColWidths(ColCount() - 1, client - w * (ColCount() - 1));
}

bool TECPropertyView::SelectCell(int ACol, int ARow)
{
    const bool can = TCustomGrid::SelectCell(ACol, ARow);
    FSelecting = true;
    TryFinally(
        [&] {
            // Applies the widths noted by TECPropertyColumn::Assign. A width of 0 means nothing
            // was noted and leaves the grid's column as it is.
            for (int i = 0; i < FColumns.Count(); ++i)
                if (const int width = FColumns.Items(i)->RememberedWidth()) SetColWidths(i, width);
        },
        [&] { FSelecting = false; });
    return can;
}

void TECPropertyView::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    TCanvas& canvas = *Canvas();
    if (FLoading) {
        canvas.SetBrush({Color(), bsSolid});
        canvas.FillRect(ARect);
        return;
    }
    if (ARow == 0 && FixedRows() >= 1) {
        if (FDefaultDrawing || !OnDrawTitleCell) {
            if (TECPropertyColumn* column = FColumns.Items(ACol)) column->DrawTitle(canvas, ARect);
        } else {
            OnDrawTitleCell(this, ACol, ARow, ARect, AState);
        }
        return;
    }
    // A handler for captions is used when the view's default drawing is off. For values it is
    // enough that the column's own default drawing is off. In the remaining cases the node draws
    // itself, and a row without a node gets nothing here.
    const TECPropertyColumn* column = FColumns.Items(ACol);
    if (ACol == 0 && !FDefaultDrawing && OnDrawPropertyCell) {
        OnDrawPropertyCell(this, ACol, ARow, ARect, AState);
    } else if (ACol > 0 && OnDrawValueCell && (!FDefaultDrawing || (column && !column->DefaultDrawing()))) {
        OnDrawValueCell(this, ACol, ARow, ARect, AState);
    } else if (TECPropertyNode* node = NodeOfRow(ARow)) {
        node->DrawCell(canvas, ARect, ACol);
    }
}

void TECPropertyView::ToggleBoolean(TECPropertyNode* Node, int Col)
{
    bool value = false;
    try {
        value = Node->GetValue(Col - 1).AsBoolean();
    } catch (const Exception&) {
        value = false; // a value that is no Boolean counts as False
    }
    Node->SetValue(Col - 1, TVariant(!value));
    InvalidateCell(Col, Node->RowIndex() + FixedRows());
}

void TECPropertyView::Press(int X, int Y, bool Double)
{
    int c, r;
    MouseToCell(X, Y, c, r);
    if (r < FixedRows() || c < 0) return;
    TECPropertyNode* node = NodeOfRow(r);
    if (!node) return;
    if (c == 0) {
        const TRect cell = CellRect(0, r);
        const int mid = (cell.Top + cell.Bottom) / 2;
        const int boxLeft = cell.Left + node->Level() * kIndent + 1;
        const bool inBox = X >= boxLeft && X < boxLeft + 10 && Y >= mid - 4 && Y < mid + 5;
        // A single press has to hit the button, while a double click works on the whole caption
        // cell. Nodes without children do not react.
        if (FShowButtons && node->GetCount() > 0 && (inBox || Double)) node->SetExpanded(!node->Expanded());
        // Expanding or collapsing changes just the rows below the node, so r still names the row
        // that was pressed.
        if (Row() != r) FocusCell(Col(), r);
    } else if (node->GetCellVisible(c) && GetEditType(node, c) == etBoolean) {
        ToggleBoolean(node, c);
    }
}

void TECPropertyView::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    TCustomGrid::MouseDown(Button, Shift, X, Y);
    Press(X, Y, false);
}

void TECPropertyView::DblClick(int X, int Y)
{
    Press(X, Y, true);
    TCustomGrid::DblClick(X, Y);
}

void TECPropertyView::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y)
{
    TCustomGrid::MouseMove(Shift, X, Y);
    int c, r;
    MouseToCell(X, Y, c, r);
    const TECPropertyColumn* column = FColumns.Items(c);
    // The hint is brought up on entering a column and not again for each move within it. Columns
    // without a hint leave the last one noted.
    if (!column || c == FLastHintColumn || column->Hint().empty()) return;
    FHint = column->Hint();
    setToolTip(QString::fromStdString(FHint));
    QToolTip::hideText();
    QToolTip::showText(viewport()->mapToGlobal(QPoint(X, Y)), toolTip(), this);
    FLastHintColumn = c;
}

void TECPropertyView::KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    if (TECPropertyNode* node = GetCurrentNode()) {
        // The key is not cleared, so the grid's own handling below still sees Enter and Space
        // after the node has reacted.
        if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Col() == 0) node->SetExpanded(true);
        if (Key == Qt::Key_Space && GetEditType(node, Col()) == etBoolean && Col() > 0) {
            const TVariant value = node->GetValue(Col() - 1);
            node->SetValue(Col() - 1, TVariant(value.Type() == varBoolean ? !value.AsBoolean() : false));
        }
    }
    TCustomGrid::KeyDown(Key, Shift);
}

QObjectList TECPropertyView::ColumnObjects() const
{
    QObjectList objects;
    // The list holds plain pointers; the columns stay owned by FColumns and must not be deleted
    // through it.
    for (int i = 0; i < FColumns.Count(); ++i) objects.append(FColumns.Items(i));
    return objects;
}
