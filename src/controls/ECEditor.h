#pragma once

#include "controls/DropDownHost.h"
#include "controls/PublishedProperty.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

namespace ECEditor {
enum TEditType { etInteger, etReal, etCurrency, etString, etDate, etTime };
enum TEditStyle { esEdit, esDropDown, esDropDownList, esEllipsis };
} // namespace ECEditor

using TOnValidCharEvent = std::function<bool(TObject* Sender, QChar Key)>;

// The single-line edit box of the dialogs: it knows the kind of its value,
// filters typed characters by it, converts its text to and from a variant and
// carries a button at its right edge: a list that drops down, an ellipsis that
// calls the application, or the calendar, time or calculator popup.
class TECEditor : public QLineEdit, public TObject, private TDropDownClient {
    Q_OBJECT
    // The list is published to the language files.
    Q_PROPERTY(QStringList DropDownList READ DropDownLines WRITE SetDropDownLines)

public:
    explicit TECEditor(QWidget* AParent = nullptr);

    ECEditor::TEditType EditType() const { return FEditType; }
    void SetEditType(ECEditor::TEditType Value);
    ECEditor::TEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(ECEditor::TEditStyle Value);
    int ButtonWidth() const { return FHost.ButtonWidth; }
    void SetButtonWidth(int Value);
    const std::vector<std::string>& DropDownList() const { return FDropDownList; }
    void SetDropDownList(const std::vector<std::string>& Value) { FDropDownList = Value; }
    QStringList DropDownLines() const { return ToQStringList(FDropDownList); }
    void SetDropDownLines(const QStringList& Value) { FDropDownList = FromQStringList(Value); }
    std::string Text() const;
    void SetText(const std::string& Value);
    bool Loading() const { return FLoading; }
    void SetLoading(bool Value) { FLoading = Value; }

    TNotifyEvent OnChangeData;
    TNotifyEvent OnEditButtonClick;
    TOnValidCharEvent OnValidChar;
    TNotifyEvent OnExit;

    // The text converted by EditType; raises EConvertError when it does not convert.
    TVariant GetValue() const;
    void SetValue(const TVariant& V);
    bool IsValidChar(QChar Key);
    bool EditCanModify() const { return !isReadOnly(); }
    void UpdateEditRect();
    void DropDown() override;
    void CloseUp(bool Accept) override;
    bool DroppedDown() const { return FHost.ListVisible; }
    bool HasButton() const;
    const TDropDownHost& DropDownHost() const { return FHost; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateButton();
    void PopupChange() override;
    void AltArrow();

    TDropDownHost FHost;
    ECEditor::TEditType FEditType = ECEditor::etInteger;
    ECEditor::TEditStyle FEditStyle = ECEditor::esEdit;
    std::vector<std::string> FDropDownList;
    std::string FRecordedText;
    bool FFocused = false;
    bool FLoading = false;
};
