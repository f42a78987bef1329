/*
 * Turns exceptions into text and shows them one at a time through a shared queue. Report queues
 * and shows at once on the window thread; from elsewhere it goes through ReportLater, which posts
 * the display to the event loop. Reporting wraps a single step, while the application's notify
 * sends whatever escapes an event to ReportEscaped.
 */
#include "services/Failures.h"

#include "controls/ECFormLanguage.h"
#include "platform/Exception.h"
#include "score/model/ScoreMessages.h"
#include "services/MessageBlock.h"

#include <QThread>

#include <cstdio>
#include <deque>
#include <mutex>
#include <new>

namespace {

// Guards WaitingReports, which other threads may fill. ReportShowing needs no lock because only
// the window thread reaches ShowWaitingReports.
std::mutex WaitingLock;
struct TReport {
    std::string Text, Caption;
};
std::deque<TReport> WaitingReports; // reports waiting for the event loop
bool ReportShowing = false;

bool OnWindowThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void ShowReport(const TReport& Report)
{
    std::string caption = Report.Caption;
    if (caption.empty()) caption = QCoreApplication::applicationName().toStdString();
    MessageBlock::ShowMessageBlock(caption.empty() ? "Corvantide5" : caption, Report.Text, 0, {}, nullptr,
                                   TFMessageBlock::mbOk);
}

// Shows the reports waiting, one after the other; one box at a time.
void ShowWaitingReports()
{
    // A report made while a box is open returns here; the outer loop picks it up from the queue
    // once that box closes.
    if (ReportShowing) return;
    ReportShowing = true;
    for (;;) {
        TReport report;
        {
            // Held only while taking one report. Keeping it during the message box would deadlock
            // a Report made meanwhile on this same thread.
            std::lock_guard<std::mutex> lock(WaitingLock);
            if (WaitingReports.empty()) break;
            report = std::move(WaitingReports.front());
            WaitingReports.pop_front();
        }
        try {
            ShowReport(report);
        } catch (...) {
            // A box that fails to open must not end the loop, or ReportShowing would stay true and
            // block later reports.
            std::fputs((report.Text + "\n").c_str(), stderr);
        }
    }
    ReportShowing = false;
}

} // namespace

namespace Failures {

std::string TextOf(const std::exception_ptr& Failure)
{
    try {
        // Rethrowing lets the handlers sort the failure by type; bad_alloc comes first because it
        // is also a std::exception.
        std::rethrow_exception(Failure);
    } catch (const std::bad_alloc&) {
        return "Not enough memory";
    } catch (const std::exception& e) {
        return TextOf(e);
    } catch (...) {
        return "Unknown error";
    }
}

std::string TextOf(const std::exception& Failure)
{
    const auto* own = dynamic_cast<const Exception*>(&Failure);
    // A negative Index means the message has no entry in the language data, so the exception's own
    // text is used.
    if (!own || own->Ref().Index < 0) return Failure.what();
    const std::string text = TECFormLanguage::FormMessage(own->Ref().Record, own->Ref().Index);
    return text.empty() ? Failure.what() : ScoreMessages::FillPlaceholders(text, own->Ref().Args);
}

void Report(const std::string& Text, const std::string& Caption)
{
    if (!OnWindowThread()) {
        ReportLater(Text);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(WaitingLock);
        WaitingReports.push_back({Text, Caption});
    }
    ShowWaitingReports();
}

void ReportLater(const std::string& Text, const std::string& Caption)
{
    {
        std::lock_guard<std::mutex> lock(WaitingLock);
        // Only the text is compared, so a repeat with another caption is dropped and the first
        // caption stays.
        for (const TReport& waiting : WaitingReports)
            if (waiting.Text == Text) return;
        WaitingReports.push_back({Text, Caption});
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app))
        QMetaObject::invokeMethod(
            app, [] { ShowWaitingReports(); }, Qt::QueuedConnection);
    else
        std::fputs((Text + "\n").c_str(), stderr);
}

bool Reporting(const std::function<void()>& Step, const std::string& Caption, const std::string& Subject)
{
    try {
        Step();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (...) {
        const std::string reason = TextOf(std::current_exception());
        Report(Subject.empty() ? reason : Subject + "\n" + reason, Caption);
        return false;
    }
}

void ReportEscaped()
{
    // A window cannot open inside every event (a paint, a deletion): the
    // report waits for the event loop.
    ReportLater(TextOf(std::current_exception()));
}

} // namespace Failures

bool TCvApplication::notify(QObject* Receiver, QEvent* Event)
{
    return Failures::Guarded([&] { return QApplication::notify(Receiver, Event); });
}
