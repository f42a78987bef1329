#pragma once

#include "controls/DropDownInplaceEdit.h"
#include "controls/Grid.h"
#include "controls/PublishedProperty.h"
#include "controls/Timer.h"
#include "platform/qt/QtStrings.h"

#include <memory>
#include <string>
#include <vector>

namespace ECStringGrid {
enum TEditType { etInteger, etReal, etCurrency, etString, etDate, etTime };
enum TEditStyle { esReadOnly, esEdit, esDropDown, esEllipsis, esDropDownList, esChooseEllipsis, esUpDown };
} // namespace ECStringGrid

using TOnCanEditShow = std::function<void(TObject* Sender, bool& Accept)>;

class TECStringGrid;
class TECStringColumns;

// One typed column: how its cells are edited and what they hold. Its index in
// the collection is its grid column. Its caption and list are published to
// the language files.
class TECStringColumn : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QStringList DropDownList READ DropDownLines WRITE SetDropDownLines)

public:
    TECStringColumn(TECStringColumns* ACollection) : FCollection(ACollection) {}

    int Index() const;
    const std::vector<std::string>& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const std::vector<std::string>& Value) { FDropDownList = Value; }
    ECStringGrid::TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(ECStringGrid::TEditStyle Value) { FEditStyle = Value; }
    ECStringGrid::TEditType EditType() const { return FEditType; }
    void SetEditType(ECStringGrid::TEditType Value) { FEditType = Value; }
    // The column's cell in the first row, while the grid has a fixed row.
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    QString CaptionText() const { return ToQString(Caption()); }
    void SetCaptionText(const QString& Value) { SetCaption(FromQString(Value)); }
    QStringList DropDownLines() const { return ToQStringList(FDropDownList); }
    void SetDropDownLines(const QStringList& Value) { FDropDownList = FromQStringList(Value); }
    int Width() const;
    void SetWidth(int Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value) { FDefaultDrawing = Value; }
    void Assign(const TECStringColumn& Source);

private:
    TECStringColumns* FCollection;
    ECStringGrid::TEditType FEditType = ECStringGrid::etString;
    ECStringGrid::TEditStyle FEditStyle = ECStringGrid::esReadOnly;
    std::vector<std::string> FDropDownList;
    bool FDefaultDrawing = true;
};

class TECStringColumns {
public:
    explicit TECStringColumns(TECStringGrid* AGrid) : FGrid(AGrid) {}
    TECStringGrid* Grid() const { return FGrid; }
    TECStringColumn* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    // Nil beyond the collection.
    TECStringColumn* Items(int Index) const;
    int IndexOf(const TECStringColumn* Column) const;
    void Assign(const TECStringColumns& Source);
    void Clear() { FItems.clear(); }
    // The columns as the language files reach them ("Columns[i]").
    QObjectList Objects() const;

private:
    TECStringGrid* FGrid;
    std::vector<std::unique_ptr<TECStringColumn>> FItems;
};

// The cell editor of the typed string grid: a button by the column's style
// (list, ellipsis, up-down arrows) or, for plain number, date and time
// columns, the calculator, calendar or time popup.
class TStringInplaceEdit : public TDropDownInplaceEdit {
public:
    explicit TStringInplaceEdit(TECStringGrid* AGrid);
    ~TStringInplaceEdit() override;

    void UpdateContents() override;
    void DropDown() override;
    void CloseUp(bool Accept) override;
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

    // The canvas of a running paint, for an application that draws the cell.
    TCanvas* Canvas() const { return FCanvas; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TECStringGrid* StringGrid() const;
    TECStringColumn* Column() const;
    // With a button kind no strategy is in use; else the column type picks one.
    void ChooseStrategy(TButtonKind Kind);
    void PopupChange() override;
    void StoreValue(const TVariant& Value);
    void Step();

    int FPressedHalf = 0; // 0 upper, 1 lower
    TTimer* FRepeatTimer = nullptr;
    bool FRepeatArmed = false;
    TNotifyEvent FEndInput;
    TCanvas* FCanvas = nullptr;
};

// The string grid of the table dialogs, with a collection of typed columns.
class TECStringGrid : public TStringGrid {
    Q_OBJECT
    Q_PROPERTY(QObjectList Columns READ ColumnObjects)

public:
    explicit TECStringGrid(QWidget* AParent = nullptr);

    TECStringColumns& Columns() { return FColumns; }
    void SetColumns(const TECStringColumns& Value) { FColumns.Assign(Value); }
    TECStringColumn* ColumnOf(int ACol) const { return FColumns.Items(ACol); }
    QObjectList ColumnObjects() const { return FColumns.Objects(); }

    TNotifyEvent OnChangeData;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnEndInput;
    TOnCanEditShow OnCanEditShow;
    TNotifyEvent OnScroll;

    bool CanEditShow() override;
    bool CanEditAcceptKey(QChar Key) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    // Whether the application draws the column's cells.
    bool IsOwnerDrawn(int ACol) const;

protected:
    TInplaceEdit* CreateEditor() override;
    void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
    void Scrolled() override;

private:
    TECStringColumns FColumns;
};

// The text a typed column stores for a value.
std::string FormatColumnValue(const TECStringColumn* Column, const TVariant& Value);
// Whether a column of the type takes the typed character (the typed edit box's
// sets; with Exponent reals also take the exponent letter).
bool ColumnTypeAccepts(ECStringGrid::TEditType Type, QChar Key, bool Exponent = false);
