#pragma once

#include "controls/ScreenArea.h"
#include "controls/Timer.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <utility>

// Events sent to a control as the window system would deliver them.
namespace TestInput {

inline void Send(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(x, y);
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void Press(QWidget* w, int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    Send(w, QEvent::MouseButtonPress, x, y, button, button);
}

inline void Release(QWidget* w, int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    Send(w, QEvent::MouseButtonRelease, x, y, button, Qt::NoButton);
}

inline void Move(QWidget* w, int x, int y, Qt::MouseButtons buttons = Qt::NoButton)
{
    Send(w, QEvent::MouseMove, x, y, Qt::NoButton, buttons);
}

inline void Click(QWidget* w, int x, int y)
{
    Press(w, x, y);
    Release(w, x, y);
}

inline void Enter(QWidget* w, int x = 1, int y = 1)
{
    const QPointF local(x, y);
    QEnterEvent event(local, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &event);
}

inline void Leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &event);
}

// A typed character: the key event with its text.
inline void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        Key(w, key, Qt::NoModifier, QString(c));
    }
}

// Frees the windows that released themselves.
inline void FreeReleased() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace TestInput

// The program's clock replaced by one that moves only when the test says; the
// window timers fire as it moves.
class TTestClock {
public:
    TTestClock() { SetClock(&FClock); }
    ~TTestClock() { SetClock(nullptr); }
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;

    // Moves the clock one millisecond at a time, firing the timers that come due.
    void Advance(uint64_t milliseconds)
    {
        for (uint64_t i = 0; i < milliseconds; ++i) {
            FClock.Advance(1);
            TTimer::FireDue();
        }
    }
    uint64_t Now() { return FClock.TickCount(); }
    // The date and time the program sees.
    void SetNow(TDateTime Value) { FClock.SetNow(Value); }

private:
    TFakeClock FClock;
};

// The desktop's screens replaced by work areas that the test places, for as
// long as the object lives.
class TTestScreens {
public:
    explicit TTestScreens(std::vector<QRect> areas) { SetWorkAreas(std::move(areas)); }
    ~TTestScreens() { SetWorkAreas({}); }
    TTestScreens(const TTestScreens&) = delete;
    TTestScreens& operator=(const TTestScreens&) = delete;
};

// Pictures the tests write for a person to look at.
inline std::string TestPicturePath(const std::string& name)
{
    QDir().mkpath(CV_TEST_OUTPUT_DIR "/controls");
    return CV_TEST_OUTPUT_DIR "/controls/" + name;
}

// The colour of a pixel of a rendered widget, as a Windows colour value.
inline int PixelOf(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

// A drop-down list draws in its host's font, in rows no lower than the font's lines.
inline bool RowsFitTheFont(const QListWidget* list, const QFont& hostFont)
{
    const int line = QFontMetrics(hostFont).lineSpacing();
    if (list->font() != hostFont || list->count() == 0) return false;
    for (int i = 0; i < list->count(); ++i)
        if (list->visualItemRect(list->item(i)).height() < line) return false;
    return true;
}

inline QImage Render(QWidget* w)
{
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    w->render(&image);
    return image;
}

// A widget that counts its paints: it stands for the score view beside a
// control whose state a command changes.
class TPaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

// Whether Change paints the window's pending regions at once: Sibling is
// shown beside the control with an update pending; Change runs; the paints
// of Sibling before and after the events are processed.
template <class F> std::pair<int, int> SiblingPaints(TPaintCounter& Sibling, F&& Change)
{
    Sibling.show();
    QApplication::processEvents();
    Sibling.Paints = 0;
    Sibling.update();
    Change();
    const int now = Sibling.Paints;
    QApplication::processEvents();
    return {now, Sibling.Paints};
}
