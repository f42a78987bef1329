#pragma once

// Answers the modal windows a test's call shows: each answer waits for the
// next modal window to appear and hands it over; the modal windows seen are
// counted.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class TModalAnswers {
public:
    using TAnswer = std::function<void(QWidget* Modal)>;

    TModalAnswers()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == FLast || FAnswers.empty()) return;
            FLast = modal;
            ++Seen;
            TAnswer answer = FAnswers.front();
            FAnswers.pop_front();
            answer(modal);
        });
        FTimer.start();
    }
    void Add(TAnswer Answer) { FAnswers.push_back(std::move(Answer)); }
    int Pending() const { return static_cast<int>(FAnswers.size()); }
    int Seen = 0;

private:
    QTimer FTimer;
    std::deque<TAnswer> FAnswers;
    QPointer<QWidget> FLast;
};
