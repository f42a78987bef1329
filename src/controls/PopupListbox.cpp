/*
 * Shows lines in a frameless top-level list that leaves the keyboard focus where it is, so the
 * control that opened it can go on receiving keys and hand them over. Typed characters go through
 * KeyPress, which moves the current row to the first line that starts with the search text; keys
 * it does not consume go on to QListWidget. FFont has to stay in step with the widget's font,
 * because rows are sized by the one and WidestLine measures with the other.
 */
#include "controls/PopupListbox.h"

#include "controls/ControlPaint.h"
#include "controls/ECPopupWindow.h"
#include "platform/Clock.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtStrings.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr uint32_t kSearchPauseMs = 2000;
constexpr size_t kSearchLength = 32;

bool StartsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

TPopupListbox::TPopupListbox(QWidget* AOwner) : QListWidget(AOwner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::BypassWindowManagerHint);
    MakeUnfocusable(this);
    // The viewport is a widget of its own, with its own focus policy.
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    FFont = FontFromQFont(font());
    hide();
}

void TPopupListbox::SetLines(const std::vector<std::string>& Lines)
{
    clear();
    for (const std::string& line : Lines) {
        auto* item = new QListWidgetItem(ToQString(line), this);
        // The height is fixed here for each item, so SetColors has to set it again after a font
        // change.
        item->setSizeHint(QSize(0, ItemHeight()));
    }
}

void TPopupListbox::SetItemIndex(int Value)
{
    // An index outside the rows, such as the -1 of a failed IndexOf, deselects instead of being
    // clamped.
    if (Value < 0 || Value >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(Value);
}

std::string TPopupListbox::ItemText(int Index) const
{
    const QListWidgetItem* it = item(Index);
    return it ? FromQString(it->text()) : "";
}

int TPopupListbox::IndexOf(const std::string& Text) const
{
    for (int i = 0; i < count(); ++i)
        if (ItemText(i) == Text) return i;
    return -1;
}

int TPopupListbox::ItemHeight() const { return fontMetrics().lineSpacing(); }

void TPopupListbox::SetColors(TColor Color, const TFont& Font)
{
    FFont = Font;
    setFont(QFontFromFont(Font));
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(Color));
    p.setColor(QPalette::Text, ToQColor(Font.Color));
    setPalette(p);
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(0, ItemHeight()));
}

int TPopupListbox::WidestLine() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, TQtFontMetrics::Instance().TextWidth(FFont, ItemText(i)));
    return widest;
}

void TPopupListbox::KeyPress(QChar& Key)
{
    const char16_t c = Key.unicode();
    // Backspace and Escape forget the search but leave Key as it is, so the list still handles
    // them.
    if (c == 8 || c == 27) {
        FSearchText.clear();
    } else if (c >= 32) {
        const uint32_t now = GetTickCount();
        // Unsigned subtraction survives the wrap of the tick count: a last key at 4294967000 and
        // one now at 704 are 1000 ms apart, so the search continues.
        if (now - FLastSearchKey > kSearchPauseMs) FSearchText.clear();
        FLastSearchKey = now;
        if (FSearchText.size() < kSearchLength) FSearchText += FromQString(QString(Key));
        const QString prefix = ToQString(FSearchText);
        for (int i = 0; i < count(); ++i)
            if (StartsWithNoCase(item(i)->text(), prefix)) {
                setCurrentRow(i);
                break;
            }
        // Consumed even when no line matches; the current row then stays where it was.
        Key = QChar();
    }
}

void TPopupListbox::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        QChar ch = event->text()[0];
        KeyPress(ch);
        if (ch.isNull()) return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
}
