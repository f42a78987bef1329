#pragma once

#include "services/WindowThread.h"

#include <functional>

class QObject;
class TFProgramModule;

// The print thread: prints the main window's print view on the window thread
// in one synchronised call and ends.
class TPrintThread : public TWindowThread {
public:
    // Form: the main window it prints for (nil: the print does nothing).
    TPrintThread(QObject* Window, TFProgramModule* Form);
    ~TPrintThread() override { End(); }
    // On the window thread: prints the form's print view and frees it.
    void PrintNow();

protected:
    void Execute() override;

private:
    TFProgramModule* FForm;
};

// The news thread: on a start that is not the first, downloads the news on
// this thread and then updates the news action on the window thread
// (failures of either are swallowed); then lives until it is terminated.
class TMainThread : public TWindowThread {
public:
    TMainThread(QObject* Window, bool FirstStart, std::function<void()> Download,
                std::function<void()> UpdateNewsAction);
    ~TMainThread() override { End(); }
    // The download's way to the window thread: false when terminated first.
    bool RunOnWindow(std::function<void()> Work) { return Synchronize(std::move(Work)); }

protected:
    void Execute() override;

private:
    bool FFirstStart;
    std::function<void()> FDownload, FUpdateNewsAction;
};
