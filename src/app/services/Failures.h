#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>

// The program's one way to tell the user that something failed (a file that
// could not be written, a command that raised), and the last-resort guard
// that keeps the program and its open scores alive when a failure escapes a
// command.
namespace Failures {

// The text of a failure: the exception's message (which names the file and
// the system's reason for the stream and file errors), in the interface
// language when the message has a place in the language data.
std::string TextOf(const std::exception_ptr& Failure);
std::string TextOf(const std::exception& Failure);

// Shows the failure in the program's message box (warning, Ok; the caption
// is the program's name unless given) and returns when the user has read it.
// A report made while another is shown waits for it to close; without
// windows the text goes to standard error.
void Report(const std::string& Text, const std::string& Caption = {});

// Reports from the event loop, as soon as it runs: for places that must not
// open a window (a destructor, a thread other than the window thread, a
// paint). Equal texts waiting at once are reported once.
void ReportLater(const std::string& Text, const std::string& Caption = {});

// Runs Step; a failure is reported (under Subject, a path or a file, on a line
// of its own when given) and false returned. A cancelled step (EAbort) returns
// false and reports nothing.
bool Reporting(const std::function<void()>& Step, const std::string& Caption = {}, const std::string& Subject = {});

// Reports the exception being handled, from the event loop (inside a catch).
void ReportEscaped();

// The guard of the event dispatch: runs Dispatch and returns its result; a
// failure that escapes it is reported and the event counts as handled.
template <class F> bool Guarded(F&& Dispatch)
{
    try {
        return Dispatch();
    } catch (...) {
        ReportEscaped();
        return true;
    }
}

} // namespace Failures

// The program's application object: every event goes through the guard, so
// that no failure of a command ends the program.
class TCvApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override;
};
