#pragma once
// Answers the modal windows that open while a test runs, in order.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace AppTest {

class TModalAnswers {
public:
    using TAnswer = std::function<void(QWidget* Modal)>;
    TModalAnswers()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == FLast || FNext >= FAnswers.size()) return;
            FLast = modal;
            const TAnswer answer = FAnswers[FNext++];
            // Answered from the event loop, so that a modal the answer opens gets its own turn.
            QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
        });
        FTimer.start();
    }
    void Add(TAnswer Answer) { FAnswers.push_back(std::move(Answer)); }
    // How many modal windows were answered.
    size_t Answered() const { return FNext; }
    // The texts of the message boxes seen, in order.
    std::vector<std::string> Texts;

    // Answers that click the button with that caption; a message box's text is kept.
    TAnswer Click(const QString& Caption)
    {
        return [this, Caption](QWidget* Modal) {
            if (auto* memo = Modal->findChild<QPlainTextEdit*>()) Texts.push_back(memo->toPlainText().toStdString());
            for (QPushButton* b : Modal->findChildren<QPushButton*>())
                if (b->text() == Caption) {
                    b->click();
                    return;
                }
        };
    }

private:
    std::vector<TAnswer> FAnswers;
    size_t FNext = 0;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

} // namespace AppTest
