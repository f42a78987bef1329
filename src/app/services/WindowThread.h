#pragma once

#include <QPointer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

// A thread of the main window. It hands work to the window thread and waits
// for it (Synchronize), and ends when terminated. Its end notification runs
// on the window thread after Execute has returned; the thread object may be
// freed there.
class TWindowThread {
public:
    // Window: the object whose thread runs the synchronised work and the end
    // notification (the main window).
    explicit TWindowThread(QObject* Window);
    // Clears the end notification, terminates the thread and waits for it.
    virtual ~TWindowThread();
    TWindowThread(const TWindowThread&) = delete;
    TWindowThread& operator=(const TWindowThread&) = delete;

    void Start();
    // Sets the terminated flag: a waiting Synchronize gives up (its work then
    // never runs) and Sleep returns at once.
    void Terminate();
    bool Terminated();
    void WaitFor();
    // The end notification; set before Start, cleared by SetOnTerminate({}).
    void SetOnTerminate(std::function<void()> Handler);

protected:
    virtual void Execute() = 0;
    // Clears the end notification, terminates and waits: the first step of
    // every derived destructor, before its members go.
    void End();
    // Runs Work on the window thread and waits until it has run; false when
    // the thread was terminated first.
    bool Synchronize(std::function<void()> Work);
    // Waits Milliseconds, or less when terminated meanwhile.
    void Sleep(int Milliseconds);

private:
    struct TShared;
    QPointer<QObject> FWindow;
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
