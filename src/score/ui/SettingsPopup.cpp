/*
 * Makes a tool window that shuts itself on Esc or when it loses the activation, and builds image
 * tracks of either orientation with the program's pictures and a given range.
 */
#include "score/ui/SettingsPopup.h"

#include "controls/ECImageTrack.h"

#include <QKeyEvent>

TFSettingsPopup::TFSettingsPopup(QWidget* AOwner) : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    // Qt deletes the object once it has closed, so it must be made with new, and a pointer kept to
    // it goes stale.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFSettingsPopup::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFSettingsPopup::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The visibility test keeps a window that is already hidden from closing a second time when it
    // loses the activation.
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

TECImageTrack* NewSettingsTrack(QWidget* Parent, bool Vertical, int Min, int Max)
{
    auto* track = new TECImageTrack(Parent);
    // Prefix and part make the resource name: a vertical track takes its thumb from
    // ":/controls/VTRACKTHUMB.png".
    const QString prefix = Vertical ? ":/controls/VTRACK" : ":/controls/TRACK";
    track->FirstTrackPicture().SetImage(QImage(prefix + "FIRST.png"));
    track->CenterTrackPicture().SetImage(QImage(prefix + "CENTER.png"));
    track->LastTrackPicture().SetImage(QImage(prefix + "LAST.png"));
    track->ButtonPicture().SetImage(QImage(prefix + "THUMB.png"));
    if (Vertical) {
        track->SetOrientation(toVertical);
        track->SetButtonWidth(19);
        track->SetButtonHeight(11);
    } else {
        track->SetButtonWidth(11);
        track->SetButtonHeight(19);
    }
    track->SetLeftOffset(6);
    track->SetRightOffset(6);
    // Max first when the range grows upwards, so that neither call is refused.
    if (Max > track->Min()) {
        track->SetMax(Max);
        track->SetMin(Min);
    } else {
        track->SetMin(Min);
        track->SetMax(Max);
    }
    return track;
}
