/*
 * Lays out the pitch popup as two columns of buttons and reads the pitch from whichever buttons
 * are down. The pitch has no field of its own: SetPitch presses an octave and a note, and GetPitch
 * puts the number together again. A click on an octave only changes which notes are offered, while
 * a click on a note reports the pitch and closes the popup.
 */
#include "score/ui/ChoosePitch.h"

#include "controls/ECCharButton.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int Frame = 2;
const char* const PitchNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
} // namespace

TFChoosePitch::TFChoosePitch(QWidget* AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Pitch");
    resize(64, 207 + 2 * Frame);
    for (int o = 0; o <= 10; ++o) {
        auto* button = new TECCharButton(this);
        button->setObjectName(QString("CBOctave%1").arg(o));
        button->SetCaption(QString::number(o));
        button->SetGroupIndex(1);
        button->setToolTip("Octave");
        // Octave 10 is at the top and 0 at the bottom. The step of 17 is one less than the height,
        // so neighbours overlap by a pixel; both columns end at the same lower edge.
        button->setGeometry(Frame + 1, Frame + 18 + (10 - o) * 17, 20, 18);
        button->SetOnClick([this](TObject*) { UpdateNoteButtons(); });
        CBOctave[static_cast<size_t>(o)] = button;
    }
    for (int n = 0; n < 12; ++n) {
        auto* button = new TECCharButton(this);
        button->setObjectName(QString("CBNote%1").arg(n));
        button->SetCaption(PitchNames[n]);
        button->SetGroupIndex(2);
        button->setToolTip("Note");
        button->setGeometry(Frame + 24, Frame + 1 + (11 - n) * 17, 30, 18);
        button->SetOnClick([this](TObject*) {
            // The handler has to run before close, since closing deletes the popup. GetPitch
            // relies on the clicked note being down by now.
            if (OnChoose) OnChoose(this, GetPitch());
            close();
        });
        CBNote[static_cast<size_t>(n)] = button;
    }
    CBOctave[0]->SetDown(true);
    CBNote[0]->SetDown(true);
}

void TFChoosePitch::SetPitch(int Pitch)
{
    if (Pitch > 127) Pitch = 127;
    if (Pitch < 0) Pitch = 0;
    // Pitch 60 presses octave 5 and note 0 (C); the upper limit 127 presses octave 10 and note 7
    // (G).
    CBOctave[static_cast<size_t>(Pitch / 12)]->SetDown(true);
    CBNote[static_cast<size_t>(Pitch % 12)]->SetDown(true);
    UpdateNoteButtons();
}

uint8_t TFChoosePitch::GetPitch() const
{
    int note = 0, octave = 0;
    for (int n = 0; n < 12; ++n)
        if (CBNote[static_cast<size_t>(n)]->Down()) note = n;
    for (int o = 0; o <= 10; ++o)
        if (CBOctave[static_cast<size_t>(o)]->Down()) octave = o;
    return static_cast<uint8_t>(note + 12 * octave);
}

void TFChoosePitch::UpdateNoteButtons()
{
    const bool top = CBOctave[10]->Down();
    // In octave 10, notes 8 to 11 would be pitches 128 to 131, beyond the MIDI range.
    for (int n = 8; n < 12; ++n) CBNote[static_cast<size_t>(n)]->setVisible(!top);
}

void TFChoosePitch::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFChoosePitch::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // A hidden popup is left alone, so a deactivation that comes with closing doesn't close it
    // again.
    if (Event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !Moving) close();
}

void TFChoosePitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().dark().color());
    // drawRect reaches one pixel beyond the given width and height, hence the -1. The dark and the
    // light outline together fill the two pixels of Frame.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().light().color());
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
