#include "services/Failures.h"

#include "services/MessageBlock.h"

#include <QThread>

#include <cstdio>
#include <deque>
#include <mutex>
#include <new>

namespace {

std::mutex PendingLock;
struct TReport {
    std::string Text, Caption;
};
std::deque<TReport> Pending; // reports waiting for the event loop
bool Showing = false;

bool CanShowWindows()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void Show(const TReport& Report)
{
    std::string caption = Report.Caption;
    if (caption.empty()) caption = QCoreApplication::applicationName().toStdString();
    MessageBlock::ShowMessageBlock(caption.empty() ? "Corvantide5" : caption, Report.Text, 0, {}, nullptr,
                                   TFMessageBlock::mbOk);
}

// Shows the reports waiting, one after the other; one box at a time.
void ShowPending()
{
    if (Showing) return;
    Showing = true;
    for (;;) {
        TReport report;
        {
            std::lock_guard<std::mutex> lock(PendingLock);
            if (Pending.empty()) break;
            report = std::move(Pending.front());
            Pending.pop_front();
        }
        try {
            Show(report);
        } catch (...) {
            std::fputs((report.Text + "\n").c_str(), stderr);
        }
    }
    Showing = false;
}

} // namespace

namespace Failures {

std::string TextOf(const std::exception_ptr& Failure)
{
    try {
        std::rethrow_exception(Failure);
    } catch (const std::bad_alloc&) {
        return "Not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void Report(const std::string& Text, const std::string& Caption)
{
    if (!CanShowWindows()) {
        ReportLater(Text);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(PendingLock);
        Pending.push_back({Text, Caption});
    }
    ShowPending();
}

void ReportLater(const std::string& Text)
{
    {
        std::lock_guard<std::mutex> lock(PendingLock);
        for (const TReport& waiting : Pending)
            if (waiting.Text == Text) return;
        Pending.push_back({Text, {}});
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app))
        QMetaObject::invokeMethod(
            app, [] { ShowPending(); }, Qt::QueuedConnection);
    else
        std::fputs((Text + "\n").c_str(), stderr);
}

bool Reporting(const std::function<void()>& Step, const std::string& Caption)
{
    try {
        Step();
        return true;
    } catch (...) {
        Report(TextOf(std::current_exception()), Caption);
        return false;
    }
}

void ReportEscaped()
{
    // A window cannot open inside every event (a paint, a deletion): the
    // report waits for the event loop.
    ReportLater(TextOf(std::current_exception()));
}

bool Guarded(const std::function<bool()>& Dispatch)
{
    try {
        return Dispatch();
    } catch (...) {
        ReportEscaped();
        return true;
    }
}

} // namespace Failures

bool TCvApplication::notify(QObject* Receiver, QEvent* Event)
{
    // The guard of Failures::Guarded, without a function object for every event.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        Failures::ReportEscaped();
        return true;
    }
}
