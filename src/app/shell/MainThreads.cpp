/*
 * Two worker threads that hand their window work to Synchronize: one makes a single print call and
 * ends, the other runs a download, then a window update, and stays idle until it is terminated.
 */
#include "shell/MainThreads.h"

#include "shell/ProgramModule.h"

// Print thread ------------------------------------------------------------------------

TPrintThread::TPrintThread(QObject* Window, TFProgramModule* Form) : TWindowThread(Window), FForm(Form) {}

void TPrintThread::Execute()
{
    Synchronize([this] { PrintNow(); });
}

void TPrintThread::PrintNow()
{
    if (FForm) FForm->PrintNow();
}

// News thread -------------------------------------------------------------------------

TMainThread::TMainThread(QObject* Window, bool FirstStart, std::function<void()> Download,
                         std::function<void()> UpdateNewsAction)
    : TWindowThread(Window),
      FFirstStart(FirstStart),
      FDownload(std::move(Download)),
      FUpdateNewsAction(std::move(UpdateNewsAction))
{
}

void TMainThread::Execute()
{
    if (!FFirstStart) {
        try {
            // An empty function is skipped. A throw here also skips the update below, because both
            // stand in the same outer try.
            if (FDownload) FDownload();
            Synchronize([this] {
                try {
                    if (FUpdateNewsAction) FUpdateNewsAction();
                } catch (...) {
                }
            });
        } catch (...) {
        }
    }
    while (!Terminated()) Sleep(1000);
}
