/*
 * Fits a form around a client area of a wanted size and carries window places from one run to the
 * next in the program settings. ReadBounds and WriteBounds share the "Bounds" key of a section,
 * and KeepBounds ties the writing to the form's closing through AtClose, which picks a signal or
 * an event filter by the kind of window. The skin's designer is a direct child of the form, where
 * ClientOf looks it up again.
 */
#include "services/FormPlace.h"

#include "controls/ECFormDesigner.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"

#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Writes a window's place at its close event.
class TBoundsKeeper : public QObject {
public:
    TBoundsKeeper(QWidget* Form, std::function<void()> Write) : QObject(Form), FWrite(std::move(Write))
    {
        Form->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == parent() && Event->type() == QEvent::Close) FWrite();
        // The event is watched but not consumed, so the window still closes.
        return false;
    }

private:
    std::function<void()> FWrite;
};

} // namespace

namespace FormPlace {

QWidget* SkinForm(QWidget* Form, int Kind, int ClientWidth, int ClientHeight, TECFormDesigner** Designer)
{
    TECFormDesigner* designer = BrevantInterface::ApplyFormSkin(Form, Kind);
    if (Designer) *Designer = designer;
    const QMargins frame = designer ? designer->FrameMargins() : QMargins();
    // With margins of 4 left, right and below and 24 above, a 400 x 300 client gives a 408 x 328
    // form.
    Form->resize(ClientWidth + frame.left() + frame.right(), ClientHeight + frame.top() + frame.bottom());
    return ClientOf(Form);
}

QWidget* ClientOf(QWidget* Form)
{
    auto* designer = Form->findChild<TECFormDesigner*>(QString(), Qt::FindDirectChildrenOnly);
    return designer ? designer->Client() : Form;
}

void ReadBounds(QWidget* Form, const std::string& Section, bool All)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const std::string text = ini->ReadString(Section, "Bounds", "");
    if (text.empty()) return;
    const QRect g = Form->geometry();
    TBounds bounds{g.x(), g.y(), g.width(), g.height()};
    ApplyBoundsText(text, bounds);
    // The present size goes back in before the range checks, so they work with the size the window
    // will really have.
    if (!All) {
        bounds.Width = g.width();
        bounds.Height = g.height();
    }
    // With a width of 300, a left of -301 becomes 0 while -300 stays.
    if (bounds.Left < -bounds.Width) bounds.Left = 0;
    if (bounds.Top < -bounds.Height) bounds.Top = 0;
    if (All)
        Form->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    else
        Form->move(bounds.Left, bounds.Top);
}

void WriteBounds(QWidget* Form, const std::string& Section)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const QRect g = Form->geometry();
    ini->WriteString(Section, "Bounds", BoundsToText({g.x(), g.y(), g.width(), g.height()}));
}

void CentreOn(QWidget* Form, const QWidget* Owner)
{
    if (!Form || !Owner) return;
    const QRect frame = Owner->frameGeometry();
    QRect place(QPoint(), Form->frameGeometry().size());
    place.moveCenter(frame.center());
    if (const QScreen* screen = Owner->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 999 a window 300
        // wide may start at 700 at most. std::max keeps the upper limit from falling below the
        // lower one, which std::clamp requires, so a window wider than the screen starts at its
        // left edge.
        place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() - place.height() + 1)));
    }
    Form->move(place.topLeft());
}

void AtClose(QWidget* Form, std::function<void()> Write)
{
    if (auto* dialog = qobject_cast<QDialog*>(Form))
        QObject::connect(dialog, &QDialog::finished, dialog, std::move(Write));
    else
        new TBoundsKeeper(Form, std::move(Write));
}

void KeepBounds(QWidget* Form, const std::string& Section, std::function<void()> More)
{
    // Form is captured as a plain pointer; this holds because the connection or the keeper that
    // runs the lambda ends with the form.
    AtClose(Form, [Form, Section, More = std::move(More)] {
        WriteBounds(Form, Section);
        if (More) More();
    });
}

} // namespace FormPlace
