#pragma once

#include "controls/Component.h"
#include "controls/ECPopupWindow.h"

#include <QChar>
#include <QImage>
#include <QPointer>

#include <bitset>
#include <string>

// The pictures of the popup editors by resource name: the 14 x 12 button
// glyphs "CALENDARIMAGE", "TIMEIMAGE", "CALCIMAGE" and the calendar's 8 x 6
// "PREV2", "PREV1", "NEXT1", "NEXT2". Light grey is the transparent colour.
QImage PopupPicture(const std::string& Name);

// What stands between a host control and the popup of one kind of value: the
// button glyph, the popup window (created once, owned by the host) and the
// value as text or as a variant. The host gives it a change notification (live
// update) and a result notification (close accepting).
class TECOverEditor : public TComponent {
public:
    // AOwner is the host control.
    explicit TECOverEditor(QWidget* AOwner);

    QWidget* Host() const { return static_cast<QWidget*>(Owner()); }

    virtual const QImage& GetGlyph() { return FGlyph; }
    virtual void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    virtual void SetOnResult(TECResultEvent Value) { FOnResult = std::move(Value); }
    virtual std::string GetText() { return ""; }
    virtual void SetText(const std::string&) {}
    virtual TVariant GetValue() { return TVariant(); }
    virtual void SetValue(const TVariant&) {}
    // True when the kind accepts any character or this one.
    virtual bool IsValidChar(QChar Key);
    virtual bool IsValidKey(QChar Key) { return IsValidChar(Key); }
    virtual bool IsPopupComponent(QObject*) { return false; }
    // The popup window, created on the first call; AOwner is not used.
    virtual TEcPopupWindow* GetPopup(QObject* AOwner);

protected:
    std::bitset<256> FValidChars;
    QPointer<TEcPopupWindow> FPopup;
    QImage FGlyph;
    TNotifyEvent FOnChange;
    TECResultEvent FOnResult;
};

// The part the three kinds share: the popup of the kind's class, its value
// through the popup, and the glyph loaded once by name.
class TECOverKind : public TECOverEditor {
public:
    TECOverKind(QWidget* AOwner, const char* GlyphName) : TECOverEditor(AOwner), FGlyphName(GlyphName) {}

    const QImage& GetGlyph() override;
    TVariant GetValue() override;
    void SetValue(const TVariant& V) override;
    bool IsPopupComponent(QObject* C) override;
    TEcPopupWindow* GetPopup(QObject* AOwner) override;

protected:
    virtual TEcPopupWindow* CreatePopup() = 0;
    // Binds the stored notifications to a new popup's panel.
    virtual void BindPopup() = 0;

private:
    const char* FGlyphName;
};
