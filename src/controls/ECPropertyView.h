/*
 * Declares a grid that shows a tree of properties as rows, together with the definitions of its
 * columns. The view creates the nodes and keeps the top-level ones, while each node holds its own
 * children. A flat row table derived from that tree turns a grid row back into a node. Edit
 * settings exist both on nodes and on columns, so the view has query methods that take a node and
 * a column and answer for the cell where they meet. Nodes and columns point back to their owners,
 * which makes the view the centre of all lookups and the object that has to outlive the rest.
 */
#pragma once

#include "controls/ECMenuItem.h"
#include "controls/Grid.h"
#include "controls/ImageList.h"
#include "controls/PublishedProperty.h"
#include "platform/qt/QtStrings.h"
#include "platform/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace ECPropertyView {
enum TEditType { etString, etInteger, etReal, etCurrency, etDate, etTime, etBoolean };
enum TEditStyle { esReadOnly, esEdit, esDropDown, esEllipsis, esUpDown, esTrackBar };
} // namespace ECPropertyView

class TECPropertyView;
class TPropInplaceEditor;

// One node of the property tree: a caption, one value per data column and
// children. Owned by its parent node or by the view; freeing a node takes it
// out of its list and rebuilds the rows.
class TECPropertyNode : public TObject {
public:
    ~TECPropertyNode() override;

    TAlignment Alignment() const { return FAlignment; }
    // A plain store: nothing is repainted and no open editor is told. The same holds for the other
    // setters of this class that are written inline, so a caller changing a node already on screen
    // has to refresh it separately.
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    ECPropertyView::TEditType EditType() const { return FEditType; }
    void SetEditType(ECPropertyView::TEditType Value) { FEditType = Value; }
    ECPropertyView::TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(ECPropertyView::TEditStyle Value) { FEditStyle = Value; }
    const std::vector<std::string>& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const std::vector<std::string>& Value) { FDropDownList = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    bool ChooseOnly() const { return FChooseOnly; }
    void SetChooseOnly(bool Value) { FChooseOnly = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value) { FFont = Value; }
    void* Data() const { return FData; }
    // Kept as an untyped pointer, so whoever reads it back must know the type to cast to.
    void SetData(void* Value) { FData = Value; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TECPropertyNode* Parent() const { return FParent; }
    TECPropertyView* View() const { return FView; }
    int Level() const { return FLevel; }
    // Stays at -1 until row building has given the node a place, so test it before using it as an
    // index.
    int RowIndex() const { return FRowIndex; }

    // The value at an index; an empty text beyond the stored values.
    TVariant GetValue(int Index) const;
    void SetValue(int Index, const TVariant& Value);
    // Whether grid column Column shows its content and may be edited.
    bool GetCellVisible(int Column) const;
    void SetCellVisible(int Column, bool Value);
    int GetIndex() const;
    void SetIndex(int NewIndex);
    // Counts direct children, not the whole subtree: a node with two children that have three
    // children each answers 2, not 8.
    int GetCount() const { return static_cast<int>(FChildren.size()); }
    TECPropertyNode* GetItem(int Index) const;
    void Assign(const TECPropertyNode& Source);

    void DrawCell(TCanvas& Canvas, const TRect& Rect, int Col);

private:
    // The constructor is private, so this friendship is what lets the view create nodes and makes
    // its add and insert methods the way for other code to get one.
    friend class TECPropertyView;
    TECPropertyNode(TECPropertyView* AView, TECPropertyNode* AParent);
    // Returns a reference to the list that holds this node, so inserting or erasing through it
    // changes the owner's list itself. Don't keep the reference once that owner may be gone.
    std::vector<TECPropertyNode*>& Siblings() const;
    // Both arguments are passed by reference, so one table and one running count are carried from
    // node to node. A node that adds three entries and counts them leaves the next node to
    // continue after those three.
    void AddRows(std::vector<TECPropertyNode*>& Rows, int& Counter);
    void RefreshEditor();

    TECPropertyView* FView;
    TECPropertyNode* FParent;
    std::string FCaption;
    ECPropertyView::TEditType FEditType = ECPropertyView::etString;
    ECPropertyView::TEditStyle FEditStyle = ECPropertyView::esReadOnly;
    std::vector<std::string> FDropDownList;
    std::vector<TVariant> FValues;
    // A bit-packed vector, separate from the values: its elements cannot be bound to a bool&, and
    // its length need not match that of FValues, so check each index against the vector it is used
    // on.
    std::vector<bool> FCellShown;
    bool FChooseOnly = false;
    // A new node starts at image 0, whereas a new column starts at -1.
    int FImageIndex = 0;
    bool FExpanded = true;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    void* FData = nullptr;
    // Raw pointers, so destroying the vector frees no child. As a freed child leaves this list, a
    // loop that deletes children must not rely on iterators or a rising index: with A, B and C,
    // removing A moves B to index 0, and going on to index 1 would skip it.
    std::vector<TECPropertyNode*> FChildren;
    int FRowIndex = -1;
    int FLevel = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TFont FFont;
    bool FFreeing = false;
};

class TECPropertyColumns;

// The definition of one grid column: its header and how its cells are edited.
// Its caption, hint and list are published to the language files.
class TECPropertyColumn : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QString Hint READ HintText WRITE SetHintText)
    Q_PROPERTY(QStringList DropDownList READ DropDownLines WRITE SetDropDownLines)

public:
    explicit TECPropertyColumn(TECPropertyColumns* ACollection);

    // No index is stored in the column, so its position has to come from the collection's list.
    int Index() const;
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    QString CaptionText() const { return ToQString(FCaption); }
    // Converts and then takes the same path as SetCaption, so a caption loaded from a language
    // file has the same effects as one set in code.
    void SetCaptionText(const QString& Value) { SetCaption(FromQString(Value)); }
    // There is no field here for the current width; the only width the column stores is the
    // remembered one.
    int Width() const;
    void SetWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    ECPropertyView::TEditType EditType() const { return FEditType; }
    void SetEditType(ECPropertyView::TEditType Value);
    ECPropertyView::TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(ECPropertyView::TEditStyle Value);
    const std::vector<std::string>& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const std::vector<std::string>& Value);
    QStringList DropDownLines() const { return ToQStringList(FDropDownList); }
    void SetDropDownLines(const QStringList& Value) { SetDropDownList(FromQStringList(Value)); }
    bool ChooseOnly() const { return FChooseOnly; }
    void SetChooseOnly(bool Value) { FChooseOnly = Value; }
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    QString HintText() const { return ToQString(FHint); }
    void SetHintText(const QString& Value) { SetHint(FromQString(Value)); }
    // Public fields without setters: a write runs no code, so nothing is redrawn or told of the
    // change. The defaults span 0 to 100 in steps of 1.
    int Min = 0;
    int Max = 100;
    int Step = 1;
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    // The width the column had before the editor's button widened it; 0 none.
    int RememberedWidth() const { return FRememberedWidth; }
    // For example, a column 60 wide that is widened to 80 for a button carries 60 here. Store 0
    // once the width has been given back, or a later restore would undo a width chosen since then.
    void SetRememberedWidth(int Value) { FRememberedWidth = Value; }

    // A QObject cannot be copied, so settings pass between columns through this method instead of
    // the assignment operator.
    void Assign(const TECPropertyColumn& Source);
    void DrawTitle(TCanvas& Canvas, const TRect& Rect);

private:
    void Changed();

    // Not owned. It is the column's route to the view, by way of the collection's View().
    TECPropertyColumns* FCollection;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    std::string FCaption;
    TColor FColor = clBtnFace;
    int FImageIndex = -1;
    TFont FFont;
    bool FParentColor = false;
    bool FParentFont = true;
    int FSpacing = -1;
    ECPropertyView::TEditType FEditType = ECPropertyView::etString;
    ECPropertyView::TEditStyle FEditStyle = ECPropertyView::esReadOnly;
    std::vector<std::string> FDropDownList;
    bool FChooseOnly = false;
    int FButtonWidth = -1;
    std::string FHint;
    bool FDefaultDrawing = true;
    int FRememberedWidth = 0;
};

// Owns the columns through unique pointers, so a pointer obtained from it stays valid when the
// list grows: only the owning pointers move, not the columns. It also means the collection cannot
// be copied, hence Assign.
class TECPropertyColumns {
public:
    // Only stores the pointer. The collection is a member of the view and is built while the
    // view's constructor is still running, so the view must not be called from here.
    explicit TECPropertyColumns(TECPropertyView* AView) : FView(AView) {}
    TECPropertyView* View() const { return FView; }
    TECPropertyColumn* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TECPropertyColumn* Items(int Index) const;
    int IndexOf(const TECPropertyColumn* Column) const;
    void Assign(const TECPropertyColumns& Source);

private:
    TECPropertyView* FView;
    std::vector<std::unique_ptr<TECPropertyColumn>> FItems;
};

// A grid whose rows are the shown nodes of a tree: column 0 the caption,
// indented by level with an optional expand box and image, the others one
// typed value per node, edited in place or, for Booleans, by a check box.
class TECPropertyView : public TCustomGrid {
    Q_OBJECT
    Q_PROPERTY(QObjectList Columns READ ColumnObjects)

public:
    explicit TECPropertyView(QWidget* AParent = nullptr);
    // The node lists hold raw pointers, so member destruction alone would free no nodes. They have
    // to go while the row table still exists, because freeing a node rebuilds the rows.
    ~TECPropertyView() override;

    // The returned node belongs to the tree, so don't hand it to a smart pointer. No edit type is
    // passed here; a node's own type starts as etString.
    TECPropertyNode* AddNode(TECPropertyNode* Parent, const std::string& Caption, ECPropertyView::TEditStyle EditStyle,
                             void* Data);
    TECPropertyNode* InsertNode(int Index, TECPropertyNode* Parent, const std::string& Caption,
                                ECPropertyView::TEditStyle EditStyle, void* Data);
    // Frees the node (with its subtree); the rows are rebuilt.
    void RemoveNode(TECPropertyNode* Node);
    // Top-level nodes only; deeper ones are counted through each node's GetCount.
    int GetNodeCount() const { return static_cast<int>(FNodes.size()); }
    TECPropertyNode* GetNode(int Index) const;
    // The row table: at least the number of rows, grown by 16; nil past the last row.
    int GetShownNodeCount() const { return static_cast<int>(FRows.size()); }
    // Loops over the table must expect null. With 5 shown nodes in a table of 16, indexes 0 to 4
    // give nodes and 5 to 15 give null.
    TECPropertyNode* GetShownNode(int Index) const;
    TECPropertyNode* GetSelectedNode() const { return GetCurrentNode(); }
    // The current node is looked up from the grid's row each time and not remembered. After the
    // rows are rebuilt the same row number can therefore mean another node, so keep the pointer
    // yourself if you need the same node across a change.
    TECPropertyNode* GetCurrentNode() const { return NodeOfRow(Row()); }
    TECPropertyNode* NodeOfRow(int ARow) const;
    void SelectNode(TECPropertyNode* Node);
    void RebuildRows();

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    bool AutoSize() const { return FAutoSize; }
    // Only stores the flag; no column is resized by the call itself.
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value) { FAutoExpand = Value; }
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    bool Loading() const { return FLoading; }
    TECPropertyColumns& Columns() { return FColumns; }
    // Exposes the columns as plain objects, so that code working through Qt's property system can
    // reach their published texts. The list owns nothing; the collection keeps the columns.
    QObjectList ColumnObjects() const;
    // Fills the view's own collection from Value instead of adopting it, so ownership of the
    // source stays with the caller.
    void SetColumns(const TECPropertyColumns& Value) { FColumns.Assign(Value); }
    const std::string& Hint() const { return FHint; }

    TDrawCellEvent OnDrawTitleCell;
    TDrawCellEvent OnDrawIndicatorCell;
    TDrawCellEvent OnDrawPropertyCell;
    TDrawCellEvent OnDrawValueCell;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnChangeData;
    // A node's value at Index changed (after OnChangeData).
    std::function<void(TECPropertyNode* Node, int Index)> OnChangeValue;

    // A node and a column each hold an edit type, so ask here for the one that applies to a cell
    // instead of reading either directly. The same goes for style and choose-only; a button width
    // is held by the column alone.
    ECPropertyView::TEditType GetEditType(const TECPropertyNode* Node, int Col) const;
    ECPropertyView::TEditStyle GetEditStyle(const TECPropertyNode* Node, int Col) const;
    int GetButtonWidth(const TECPropertyNode* Node, int Col) const;
    bool GetChooseOnly(const TECPropertyNode* Node, int Col) const;

    bool CanEditShow() override;
    bool CanEditModify() override;
    // Sees one character without the text around it, so an accepted key does not prove that the
    // finished text converts to the cell's type.
    bool CanEditAcceptKey(QChar Key) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) override;
    void DblClick(int X, int Y) override;

    // Set while SelectCell gives columns their widths back.
    bool Selecting() const { return FSelecting; }
    bool SettingEditText() const { return FSettingEditText; }
    // Set by the in-place editor while OnEditButtonClick runs.
    bool EditButtonClicking() const { return FEditButtonClick; }
    // Public because the editor is a separate class. Each true needs a matching false, otherwise
    // the view goes on reporting a click that has ended.
    void SetEditButtonClicking(bool Value) { FEditButtonClick = Value; }
    bool Destroying() const { return FDestroying; }
    TPropInplaceEditor* PropEditor() const;

protected:
    TInplaceEdit* CreateEditor() override;
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    void SizeChanged() override;
    void Scrolled() override { InvalidateEditor(); }

private:
    // Top-level nodes have their sibling list in the view's private FNodes, so nodes need access
    // to it.
    friend class TECPropertyNode;
    TECPropertyNode* NewNode(int Index, TECPropertyNode* Parent, const std::string& Caption,
                             ECPropertyView::TEditStyle EditStyle, void* Data);
    void Press(int X, int Y, bool Double);
    void ToggleBoolean(TECPropertyNode* Node, int Col);

    std::vector<TECPropertyNode*> FNodes;
    TECPropertyColumns FColumns;
    TChangeLink FImageChangeLink;
    // Not owned, and null until a list is set.
    TCustomImageList* FImages = nullptr;
    bool FAutoSize = false;
    bool FAutoExpand = false;
    bool FShowButtons = false;
    bool FDefaultDrawing = true;
    bool FLoading = false;
    // Derived from the tree and owns nothing. Rebuild it after a node is freed and before the next
    // lookup, or an entry would point to a destroyed node.
    std::vector<TECPropertyNode*> FRows;
    bool FSelecting = false;
    bool FSettingEditText = false;
    bool FEditButtonClick = false;
    bool FDestroying = false;
    int FLastHintColumn = 0;
    std::string FHint;
};

// Whether a cell of the type takes the typed character; with Exponent reals
// also take the exponent letter.
bool PropertyTypeAccepts(ECPropertyView::TEditType Type, QChar Key, bool Exponent);

// Text drawn in a cell with a spacing and an alignment, cut with "..." when it
// does not fit; nothing with less room than the spacing.
void DrawCellText(TCanvas& Canvas, const TRect& Rect, int Spacing, TAlignment Alignment, std::string Text, int DY);
