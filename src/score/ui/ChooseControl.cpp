/*
 * Builds the controller list and ends the dialog from it. Rows exist just for controllers with a
 * name, so a row's index differs from its controller number; the number travels in the row's user
 * data, which SetControl searches and GetControl reads back.
 */
#include "score/ui/ChooseControl.h"

#include "score/ui/FormSkin.h"
#include "score/ui/MidiNames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QRect>
#include <QScreen>
#include <QVBoxLayout>

#include <string>

namespace {

// A list whose mouse press, after selecting, ends the dialog with OK.
class TControlList : public QListWidget {
public:
    TControlList(QWidget* Parent, QDialog* Dialog) : QListWidget(Parent), FDialog(Dialog) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base class goes first, so that the pressed row is already selected when the caller
        // reads GetControl after the accept.
        QListWidget::mousePressEvent(event);
        FDialog->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is handled here and not passed on; other keys, such as the arrows, keep their
        // usual effect in the list.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            FDialog->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    // Kept apart from the parent, which is the skin's client widget and not necessarily the dialog
    // itself.
    QDialog* FDialog;
};

} // namespace

TFChooseControl::TFChooseControl(QWidget* AParent) : QDialog(AParent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("FChooseControl");
    setWindowTitle("Controls");
    TECFormDesigner* skin = ScoreUi::ApplyFormSkin(this, ScoreUi::skSmall);
    QWidget* client = ScoreUi::FormClient(this, skin);
    LBControls = new TControlList(client, this);
    LBControls->setObjectName("LBControls");
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LBControls);
    for (int number = 0; number < 128; ++number) {
        const char* name = MidiNames::Controllers[static_cast<size_t>(number)];
        // An empty name means no row for that number.
        if (!*name) continue;
        const std::string text = (number < 100 ? "  " : "") + std::to_string(number) + "." + name;
        auto* row = new QListWidgetItem(QString::fromStdString(text), LBControls);
        row->setData(Qt::UserRole, number);
    }
    ScoreUi::SetClientSize(this, skin, 220, 300);
    // Centred on the screen, whoever the parent is (the skin leaves no frame outside this rectangle).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(0, 0), size());
        place.moveCenter(screen->availableGeometry().center());
        setGeometry(place);
    }
}

void TFChooseControl::SetControl(int Number)
{
    // Cleared first, so that a number without a row leaves nothing selected and GetControl returns
    // -1.
    LBControls->setCurrentRow(-1);
    LBControls->clearSelection();
    for (int row = 0; row < LBControls->count(); ++row)
        if (LBControls->item(row)->data(Qt::UserRole).toInt() == Number) {
            LBControls->setCurrentRow(row);
            return;
        }
}

int TFChooseControl::GetControl() const
{
    const QListWidgetItem* row = LBControls->currentItem();
    // A current item can exist without being selected, so both are checked.
    return row && row->isSelected() ? row->data(Qt::UserRole).toInt() : -1;
}

void TFChooseControl::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The visibility tests leave an already hidden dialog alone; otherwise the deactivation that
    // follows an accept could turn its result into a rejection.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !isHidden()) reject();
}
