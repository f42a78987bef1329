#include "score/ui/ChoosePitch.h"

#include "controls/ECCharButton.h"
#include "score/ui/MidiNames.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

TFChoosePitch::TFChoosePitch(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FChoosePitch");
    setWindowTitle("Pitch");
    setAttribute(Qt::WA_DeleteOnClose);
    // Two pixels of frame on every side, no caption.
    setFixedSize(64, 207 + 2 * Frame);
    for (int octave = 0; octave <= 10; ++octave) {
        auto* button = new TECCharButton(this);
        button->setObjectName(QString("CBOctave%1").arg(octave));
        button->SetGroupIndex(1);
        button->SetCaption(QString::number(octave));
        button->setToolTip("Octave");
        button->setGeometry(Frame + 1, Frame + 18 + 17 * (10 - octave), 20, 18);
        button->SetOnClick([this](TObject*) { UpdateNoteButtons(); });
        CBOctave[static_cast<size_t>(octave)] = button;
    }
    for (int note = 0; note < 12; ++note) {
        auto* button = new TECCharButton(this);
        button->setObjectName(QString("CBNote%1").arg(note));
        button->SetGroupIndex(2);
        button->SetCaption(MidiNames::Notes[static_cast<size_t>(note)]);
        button->setToolTip("Note");
        button->setGeometry(Frame + 24, Frame + 1 + 17 * (11 - note), 30, 18);
        button->SetOnClick([this](TObject*) {
            if (OnChoose) OnChoose(this, GetPitch());
            close();
        });
        CBNote[static_cast<size_t>(note)] = button;
    }
    CBOctave[0]->SetDown(true);
    CBNote[0]->SetDown(true);
}

void TFChoosePitch::SetPitch(int Pitch)
{
    Pitch = std::clamp(Pitch, 0, 127);
    if (auto* octave = findChild<TECCharButton*>(QString("CBOctave%1").arg(Pitch / 12))) octave->SetDown(true);
    if (auto* note = findChild<TECCharButton*>(QString("CBNote%1").arg(Pitch % 12))) note->SetDown(true);
    UpdateNoteButtons();
}

uint8_t TFChoosePitch::GetPitch() const
{
    int octave = 0, note = 0;
    for (size_t k = 0; k < CBOctave.size(); ++k)
        if (CBOctave[k]->Down()) octave = static_cast<int>(k);
    for (size_t k = 0; k < CBNote.size(); ++k)
        if (CBNote[k]->Down()) note = static_cast<int>(k);
    return static_cast<uint8_t>(note + 12 * octave);
}

void TFChoosePitch::UpdateNoteButtons()
{
    // Octave 10 ends with G (key 127).
    const bool high = CBOctave[10]->Down();
    for (size_t k = 8; k < 12; ++k) CBNote[k]->setVisible(!high);
}

void TFChoosePitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFChoosePitch::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !Moving && isVisible()) close();
}

void TFChoosePitch::moveEvent(QMoveEvent* event)
{
    Moving = true;
    QWidget::moveEvent(event);
    Moving = false;
}

void TFChoosePitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
