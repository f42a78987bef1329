#pragma once

#include <QFont>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// A property of a Qt object as windows publish them to the language data: a
// Qt property found by name without regard to case, or one of the names the
// records use for what standard widgets hold outside Qt properties ("Caption",
// "Hint", "Items", "Lines"; "Caption" of a tab page is its tab's text, that of
// a command its caption, which its menu items and buttons show; "Columns" of a
// tree or list view with a header, each column's "Caption" its header text).
class TPublishedProperty {
public:
    enum TKind {
        pkNone,       // the object has no property of that name
        pkText,       // a writable text
        pkTextList,   // a writable list of texts
        pkFont,       // a writable font
        pkComponent,  // an object of its own, walked on by name
        pkCollection, // a list of item objects, walked on by index
        pkOther       // anything else: read-only or of another type
    };

    static TPublishedProperty Find(QObject* object, const QString& name);

    TKind Kind() const { return FKind; }
    void SetText(const QString& text) const;
    void SetTextList(const QStringList& lines) const;
    // Also gives a widget the window text colour, as a new font has it.
    void SetFont(const QFont& font) const;
    QObject* Component() const;
    QObjectList Collection() const;

private:
    enum TAccess {
        paProperty,
        paHint,
        paTabText,
        paComboItems,
        paListItems,
        paPlainTextLines,
        paTextEditLines,
        paActionCaption,
        paActionHint,
        paTreeColumns,
        paTreeColumnCaption
    };

    TPublishedProperty() = default;
    TPublishedProperty(QObject* object, TKind kind, TAccess access) : FObject(object), FKind(kind), FAccess(access) {}
    static TPublishedProperty FromMetaProperty(QObject* object, const QMetaProperty& property);

    QObject* FObject = nullptr;
    QMetaProperty FProperty;
    TKind FKind = pkNone;
    TAccess FAccess = paProperty;
};

// Lines of the controls' own lists as a published text list, and back (UTF-8).
QStringList ToQStringList(const std::vector<std::string>& lines);
std::vector<std::string> FromQStringList(const QStringList& lines);
