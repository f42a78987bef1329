/*
 * Finds a property of a Qt object by name, ignoring case, and writes a text, text list or font to
 * it or follows it to other objects. Find looks among the object's meta properties first and then
 * maps names such as Caption, Hint, Items and Lines to what the object's class offers. The result
 * carries a kind, which tells what the property takes, and an access, which tells the setters and
 * Collection how to reach it. The setters do not check the kind, so the caller has to pick the one
 * that fits.
 */
#include "controls/PublishedProperty.h"

#include "controls/Action.h"
#include "platform/qt/QtStrings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace {

bool Named(const char* property, const QString& name)
{
    return QString::compare(QLatin1String(property), name, Qt::CaseInsensitive) == 0;
}

// Replaces the texts of a list view, keeping the selected row while it exists;
// the view's own change signals stay quiet, as for a change of the data.
template <class TView, class TRowOf, class TSetRow>
void ReplaceItems(TView* view, const QStringList& lines, TRowOf rowOf, TSetRow setRow)
{
    const QSignalBlocker blocker(view);
    // Read before clear, which loses the current row. Row 3 is set again if there are 5 new lines,
    // but becomes -1 if there are only 2.
    const int row = rowOf(view);
    view->clear();
    view->addItems(lines);
    setRow(view, row < lines.size() ? row : -1);
}

// The tab widget that shows the widget as one of its pages.
QTabWidget* TabsOfPage(QObject* object)
{
    auto* page = qobject_cast<QWidget*>(object);
    QObject* stack = page ? page->parent() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// One header column of a tree view, as the language data walk to it; kept as
// a child of the view, one per column.
class TTreeColumn : public QObject {
public:
    // The view is also the parent, so it deletes its column objects.
    TTreeColumn(QTreeWidget* view, int index) : QObject(view), View(view), Index(index) {}
    QTreeWidget* View;
    int Index;
};

// The columns of a tree view that shows its header; none for a hidden one.
QObjectList TreeColumns(QTreeWidget* view)
{
    QObjectList columns;
    if (view->isHeaderHidden()) return columns;
    for (QObject* child : view->children())
        if (auto* column = dynamic_cast<TTreeColumn*>(child); column && column->Index < view->columnCount())
            columns.append(column);
    // Objects are created in ascending order and children() keeps that order, so the number found
    // is the next index: with 2 found and 3 columns, only the one for index 2 is made. Doing this
    // in a second loop leaves the child list unchanged while it is walked.
    for (qsizetype i = columns.size(); i < view->columnCount(); ++i)
        columns.append(new TTreeColumn(view, static_cast<int>(i)));
    return columns;
}

} // namespace

// The object must not be null. A declared property, inherited ones included, wins over the mapped
// names below, and a name that nothing matches gives a default-constructed result.
TPublishedProperty TPublishedProperty::Find(QObject* object, const QString& name)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (Named(meta->property(i).name(), name)) return FromMetaProperty(object, meta->property(i));

    // Commands are settled here, before the aliases below, so that their texts go through
    // SetCaption and SetHint.
    if (dynamic_cast<TCustomAction*>(object)) {
        if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            return TPublishedProperty(object, pkText, paActionCaption);
        if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
            return TPublishedProperty(object, pkText, paActionHint);
        return TPublishedProperty();
    }
    if (dynamic_cast<TTreeColumn*>(object))
        return Named("Caption", name) ? TPublishedProperty(object, pkText, paTreeColumnCaption) : TPublishedProperty();
    if (Named("Columns", name) && qobject_cast<QTreeWidget*>(object))
        return TPublishedProperty(object, pkCollection, paTreeColumns);
    if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
        // Comes before the aliases because every widget has a windowTitle: a page's caption would
        // otherwise end up there and not on its tab.
        if (TabsOfPage(object)) return TPublishedProperty(object, pkText, paTabText);
        // The order matters for the same reason. A label or button takes its text, a group box its
        // title, and windowTitle is left for widgets that have neither.
        for (const char* alias : {"text", "title", "windowTitle"}) {
            int index = meta->indexOfProperty(alias);
            if (index >= 0) return FromMetaProperty(object, meta->property(index));
        }
    } else if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        if (qobject_cast<QWidget*>(object) || qobject_cast<QAction*>(object))
            return TPublishedProperty(object, pkText, paHint);
    } else if (name.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0) {
        if (qobject_cast<QComboBox*>(object)) return TPublishedProperty(object, pkTextList, paComboItems);
        if (qobject_cast<QListWidget*>(object)) return TPublishedProperty(object, pkTextList, paListItems);
    } else if (name.compare(QLatin1String("Lines"), Qt::CaseInsensitive) == 0) {
        if (qobject_cast<QPlainTextEdit*>(object)) return TPublishedProperty(object, pkTextList, paPlainTextLines);
        if (qobject_cast<QTextEdit*>(object)) return TPublishedProperty(object, pkTextList, paTextEditLines);
    }
    return TPublishedProperty();
}

// Derives the kind from the property's type. Object pointers and object lists are only followed,
// so they may be read-only; a text, text list or font that cannot be written stays pkOther.
TPublishedProperty TPublishedProperty::FromMetaProperty(QObject* object, const QMetaProperty& property)
{
    TPublishedProperty result(object, pkOther, paProperty);
    result.FProperty = property;
    const QMetaType type = property.metaType();
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        result.FKind = pkComponent;
    } else if (type == QMetaType::fromType<QObjectList>()) {
        result.FKind = pkCollection;
    } else if (property.isWritable()) {
        if (type == QMetaType::fromType<QString>())
            result.FKind = pkText;
        else if (type == QMetaType::fromType<QStringList>())
            result.FKind = pkTextList;
        else if (type == QMetaType::fromType<QFont>())
            result.FKind = pkFont;
    }
    return result;
}

void TPublishedProperty::SetText(const QString& text) const
{
    // Through the command, so that its menu items and buttons follow.
    if (FAccess == paActionCaption || FAccess == paActionHint) {
        auto* action = dynamic_cast<TCustomAction*>(FObject);
        FAccess == paActionCaption ? action->SetCaption(text) : action->SetHint(text);
        return;
    }
    if (FAccess == paHint) {
        // "short|long": the short part shows as the tool tip, the long one in the status bar
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        const QString shortHint = bar < 0 ? text : text.left(bar);
        const QString longHint = bar < 0 ? text : text.mid(bar + 1);
        FObject->setProperty("toolTip", shortHint);
        FObject->setProperty("statusTip", longHint);
        return;
    }
    if (FAccess == paTreeColumnCaption) {
        const auto* column = static_cast<TTreeColumn*>(FObject);
        column->View->headerItem()->setText(column->Index, text);
        return;
    }
    if (FAccess == paTabText) {
        // Looked up again at each write, so a page that has since left its tab widget is skipped.
        QTabWidget* tabs = TabsOfPage(FObject);
        if (tabs) tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(FObject)), text);
        return;
    }
    FProperty.write(FObject, text);
}

void TPublishedProperty::SetTextList(const QStringList& lines) const
{
    switch (FAccess) {
    case paComboItems:
        ReplaceItems(
            static_cast<QComboBox*>(FObject), lines, [](QComboBox* c) { return c->currentIndex(); },
            [](QComboBox* c, int row) { c->setCurrentIndex(row); });
        break;
    case paListItems:
        ReplaceItems(
            static_cast<QListWidget*>(FObject), lines, [](QListWidget* l) { return l->currentRow(); },
            [](QListWidget* l, int row) { l->setCurrentRow(row); });
        break;
    case paPlainTextLines: static_cast<QPlainTextEdit*>(FObject)->setPlainText(lines.join(QLatin1Char('\n'))); break;
    case paTextEditLines: static_cast<QTextEdit*>(FObject)->setPlainText(lines.join(QLatin1Char('\n'))); break;
    default: FProperty.write(FObject, lines); break;
    }
}

// Writes the font and, for a widget, also puts its text colour back to the standard one, replacing
// a colour set earlier. Each colour group takes its own standard colour, so disabled text keeps
// its disabled look.
void TPublishedProperty::SetFont(const QFont& font) const
{
    FProperty.write(FObject, font);
    auto* widget = qobject_cast<QWidget*>(FObject);
    if (!widget) return;
    const QPalette standard = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, widget->foregroundRole(), standard.color(group, QPalette::WindowText));
    widget->setPalette(palette);
}

QObject* TPublishedProperty::Component() const
{
    // A pointer to a derived class, such as QLabel*, converts to QObject* here; an unset property
    // gives null.
    return FKind == pkComponent ? FProperty.read(FObject).value<QObject*>() : nullptr;
}

QObjectList TPublishedProperty::Collection() const
{
    // Tree columns have to be handled first, as Find returns them without a meta property to read.
    if (FKind == pkCollection && FAccess == paTreeColumns) return TreeColumns(static_cast<QTreeWidget*>(FObject));
    return FKind == pkCollection ? FProperty.read(FObject).value<QObjectList>() : QObjectList();
}

QStringList ToQStringList(const std::vector<std::string>& lines)
{
    QStringList list;
    for (const std::string& line : lines) list.append(ToQString(line));
    return list;
}

std::vector<std::string> FromQStringList(const QStringList& lines)
{
    std::vector<std::string> result;
    for (const QString& line : lines) result.push_back(FromQString(line));
    return result;
}
