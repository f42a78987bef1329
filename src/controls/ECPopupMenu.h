#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

using TECGetMessageEvent = std::function<void(TObject* Sender, QString& Text)>;
using TECOnClickEvent = std::function<void(TObject* Sender, int Index)>;

// A borderless popup list of lines with a range highlight: pointing at line k
// highlights lines 0 to k and a click reports k. An optional band at the
// bottom shows a message of the owner. The list frees itself when it closes.
class TECPopupMenu : public QWidget, public TObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QFont Font READ QtFont WRITE SetQtFont)

public:
    explicit TECPopupMenu(QWidget* AOwner = nullptr);

    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& Value);
    void AddItem(const QString& Line);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    QFont QtFont() const;
    void SetQtFont(const QFont& Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    // The message band exists while this is assigned.
    TECGetMessageEvent OnGetMessage;
    TECOnClickEvent OnClick;

    int HotIndex() const { return FHotIndex; }
    bool IsEmpty() const { return FItems.isEmpty() && !OnGetMessage; }
    int LineHeight() const;
    int GetListHeight() const;
    int LineAt(int Y) const;
    // Shows the list at the screen point with its height for the lines; nothing when empty.
    void Popup(int X, int Y);
    // Posts the release: the list frees itself once control returns to the event loop.
    void Close();
    void Paint(TCanvas& Canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LinesChanged();

    QStringList FItems;
    TFont FFont;
    TColor FColor = clWindow;
    int FHotIndex = -1;
    bool FClosing = false;
};
