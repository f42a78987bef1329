/*
 * Runs a derived class's Execute on its own std::thread and gives it a queued way to run work on
 * the window's thread. The flag, the end handler and the condition variable sit in one TShared
 * block held by shared_ptr, so a queued call can still use them after the thread object is gone.
 * Terminate sets the flag and wakes the waits in Synchronize and Sleep; WaitFor then joins.
 */
#include "services/WindowThread.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>

// Lock guards the flag, the handler and the Done mark of a Synchronize call; Changed is signalled
// after the flag or a Done is set.
struct TWindowThread::TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Terminated = false;
    std::function<void()> OnTerminate;
};

TWindowThread::TWindowThread(QObject* Window) : FWindow(Window), FShared(std::make_shared<TShared>()) {}

TWindowThread::~TWindowThread() { End(); }

void TWindowThread::End()
{
    // Cleared first, so a notification that is queued but has not yet run finds an empty handler.
    SetOnTerminate({});
    Terminate();
    WaitFor();
}

void TWindowThread::Start()
{
    QObject* window = FWindow;
    std::shared_ptr<TShared> shared = FShared;
    FThread = std::thread([this, window, shared] {
        try {
            Execute();
        } catch (...) {
        }
        // The end notification may free this object: it runs on the window
        // thread, which joins this thread only after it has posted.
        if (window)
            QMetaObject::invokeMethod(
                window,
                [shared] {
                    std::function<void()> handler;
                    {
                        std::lock_guard<std::mutex> lock(shared->Lock);
                        handler = shared->OnTerminate;
                    }
                    // Called with the lock released: the handler may call SetOnTerminate or free
                    // the thread object without blocking on Lock.
                    if (handler) handler();
                },
                Qt::QueuedConnection);
    });
}

void TWindowThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(FShared->Lock);
        FShared->Terminated = true;
    }
    FShared->Changed.notify_all();
}

bool TWindowThread::Terminated()
{
    std::lock_guard<std::mutex> lock(FShared->Lock);
    return FShared->Terminated;
}

void TWindowThread::WaitFor()
{
    // A thread cannot join itself, so a call from inside Execute returns at once, as does one
    // before Start or after an earlier join.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TWindowThread::SetOnTerminate(std::function<void()> Handler)
{
    std::lock_guard<std::mutex> lock(FShared->Lock);
    FShared->OnTerminate = std::move(Handler);
}

bool TWindowThread::Synchronize(std::function<void()> Work)
{
    QObject* window = FWindow;
    if (!window) return false;
    struct TCall {
        bool Done = false;
    };
    auto call = std::make_shared<TCall>();
    std::shared_ptr<TShared> shared = FShared;
    QMetaObject::invokeMethod(
        window,
        [shared, call, Work = std::move(Work)] {
            {
                // Terminated meanwhile: the waiting thread has gone on.
                std::lock_guard<std::mutex> lock(shared->Lock);
                if (shared->Terminated) return;
            }
            Work();
            {
                std::lock_guard<std::mutex> lock(shared->Lock);
                call->Done = true;
            }
            shared->Changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(shared->Lock);
    // One condition variable serves both events, so each wake tests them again under the lock.
    shared->Changed.wait(lock, [&] { return call->Done || shared->Terminated; });
    return call->Done;
}

void TWindowThread::Sleep(int Milliseconds)
{
    std::unique_lock<std::mutex> lock(FShared->Lock);
    FShared->Changed.wait_for(lock, std::chrono::milliseconds(Milliseconds), [this] { return FShared->Terminated; });
}
