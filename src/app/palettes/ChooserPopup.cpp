#include "palettes/ChooserPopup.h"

#include "controls/ECFormDesigner.h"
#include "shell/BrevantInterface.h"

#include <QKeyEvent>

TFChooserPopup::TFChooserPopup(const QString& Caption, bool Skin, QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    if (Skin) FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skSmall);
    FClient = FDesigner ? FDesigner->Client() : this;
}

void TFChooserPopup::SetClientSize(int W, int H)
{
    const QMargins frame = FDesigner ? FDesigner->FrameMargins() : QMargins();
    resize(W + frame.left() + frame.right(), H + frame.top() + frame.bottom());
}

void TFChooserPopup::Choose(bool Close)
{
    if (OnChoose) OnChoose(this);
    if (Close) close();
}

void TFChooserPopup::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFChooserPopup::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !Moving && !HoldOpen) close();
}
