// The main window's print and news threads: the print runs on the window
// thread, a failing printer is reported and the print view freed; the news
// thread downloads off the window thread and ends when terminated.
#include "shell/MainThreads.h"
#include "ModalAnswer.h"
#include "platform/RecordingCanvas.h"
#include "score/model/Score.h"
#include "score/render/Window.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace MainThreadsTestCases {

namespace {

// Runs the window thread's events until Done or five seconds.
template <typename F> bool Pump(F Done)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// News thread ------------------------------------------------------------------------

TEST(NewsThread, DownloadsOffTheWindowThreadOnlyAfterTheFirstStart)
{
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "later start");
        QObject window;
        std::atomic<int> downloads{0}, updates{0}, ends{0};
        std::thread::id downloadThread, updateThread;
        TMainThread news(
            &window, first,
            [&] {
                downloadThread = std::this_thread::get_id();
                ++downloads;
            },
            [&] {
                updateThread = std::this_thread::get_id();
                ++updates;
            });
        const std::thread::id windowThread = std::this_thread::get_id();
        news.SetOnTerminate([&] {
            EXPECT_EQ(std::this_thread::get_id(), windowThread);
            ++ends;
        });
        news.Start();
        Pump([&] { return first || updates > 0; });
        EXPECT_EQ(downloads, first ? 0 : 1);
        EXPECT_EQ(updates, first ? 0 : 1);
        if (!first) {
            EXPECT_NE(downloadThread, std::this_thread::get_id());
            EXPECT_EQ(updateThread, std::this_thread::get_id()); // synchronised onto the window thread
        }
        // It lives on until it is terminated, then ends and notifies the window thread.
        EXPECT_FALSE(news.Terminated());
        EXPECT_EQ(ends, 0);
        news.Terminate();
        news.WaitFor();
        EXPECT_TRUE(Pump([&] { return ends == 1; }));
    }
}

// A failing download is swallowed: no update, and the thread lives on.
TEST(NewsThread, AFailingDownloadSkipsTheUpdate)
{
    QObject window;
    std::atomic<int> updates{0}, ends{0};
    TMainThread news(
        &window, false, [] { throw std::runtime_error("no network"); }, [&] { ++updates; });
    news.SetOnTerminate([&] { ++ends; });
    news.Start();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(news.Terminated());
    // At shutdown the notification is cleared before the thread ends.
    news.SetOnTerminate({});
    news.Terminate();
    news.WaitFor();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(ends, 0);
}

// Terminated while its synchronised call waits for the window thread: the
// thread ends at once and the call never runs.
TEST(NewsThread, TerminatedBeforeTheWindowThreadRunsTheUpdate)
{
    QObject window;
    std::atomic<int> updates{0};
    std::atomic<bool> downloaded{false};
    auto news = std::make_unique<TMainThread>(
        &window, false, [&] { downloaded = true; }, [&] { ++updates; });
    news->Start();
    while (!downloaded) std::this_thread::yield();
    news->Terminate();
    news->WaitFor();
    news.reset();
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(updates, 0);
}

// Print thread -----------------------------------------------------------------------

// What a fake printer did; it outlives the printer, which the print frees.
struct TPrintLog {
    std::atomic<int> Ends{0};
    std::thread::id Thread;
};

// A printer that can fail at the start of its job.
class TFakePrinter : public TPrinter {
public:
    TFakePrinter(bool Fail, TPrintLog& Log) : FFail(Fail), FLog(Log) {}
    std::string Name() const override { return "Fake"; }
    void SetLandscape(bool) override {}
    void BeginDoc() override
    {
        FLog.Thread = std::this_thread::get_id();
        if (FFail) throw std::runtime_error("The printer is out of paper");
    }
    void NewPage() override {}
    void EndDoc() override { ++FLog.Ends; }
    TCanvas& Canvas() override { return FCanvas; }
    TPrinterCaps Caps() const override { return {600, 600, 4960, 7016, 0, 0}; }

private:
    bool FFail;
    TPrintLog& FLog;
    TRecordingCanvas FCanvas;
};

const std::filesystem::path Folder = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "app" / "threads";

class PrintThread : public ::testing::Test {
protected:
    PrintThread()
    {
        std::filesystem::create_directories(Folder);
        std::filesystem::remove(Folder / "ProgramSetting.ini");
        InitializeProgramSettings((Folder / "ProgramSetting.ini").string());
    }
    ~PrintThread() override
    {
        Main.reset();
        FinalizeProgramSettings();
    }
    TFFileEditor& Open()
    {
        const auto score = Folder / "Pitches.sfd";
        TCvScore s;
        s.LoadFromFile((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
        s.SaveToFile(score.string());
        Main = std::make_unique<TFProgramModule>();
        std::string errors;
        EXPECT_EQ(OpenCommandLineFiles(*Main, {score.string()}, nullptr, errors), 1) << errors;
        return *Main->GetActiveEditor();
    }
    std::unique_ptr<TFProgramModule> Main;
};

TEST_F(PrintThread, PrintsOnTheWindowThreadAndReportsAFailingPrinter)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    TFFileEditor& editor = Open();
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing printer" : "working printer");
        TPrintLog log;
        TPrinter* before = Printer();
        TModalAnswers answers;
        std::string shown;
        answers.Add([&](QWidget* Modal) {
            if (auto* box = dynamic_cast<TFMessageBlock*>(Modal)) {
                shown = box->MMessageBlock->toPlainText().toStdString();
                box->done(TFMessageBlock::mrOk);
            }
        });
        Main->StartPrint(editor.CvScore, TPrintDialog{}, std::make_unique<TFakePrinter>(fail, log));
        // Handed to the thread: the view waits for the window thread.
        ASSERT_NE(Main->PrintView(), nullptr);
        EXPECT_EQ(Main->PrintView()->Score(), &editor.CvScore);
        ASSERT_NE(Main->PrintThread(), nullptr);
        EXPECT_TRUE(Pump([&] { return Main->PrintThread() == nullptr; }));
        EXPECT_EQ(log.Thread, std::this_thread::get_id());
        // Printed or failed, the print view is freed and the printer restored.
        EXPECT_EQ(Main->PrintView(), nullptr);
        EXPECT_EQ(Printer(), before);
        EXPECT_EQ(log.Ends, fail ? 0 : 1);
        EXPECT_EQ(answers.Seen, fail ? 1 : 0);
        EXPECT_EQ(shown, fail ? "The printer is out of paper" : "");
    }
}

// A print still waiting for the window thread when its document closes, or
// when the program ends, is printed before its score goes.
TEST_F(PrintThread, APendingPrintIsPrintedBeforeItsScoreGoes)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    for (const bool closeDocument : {true, false}) {
        SCOPED_TRACE(closeDocument ? "document closed" : "program ended");
        TFFileEditor& editor = Open();
        TPrintLog log;
        Main->StartPrint(editor.CvScore, TPrintDialog{}, std::make_unique<TFakePrinter>(false, log));
        ASSERT_NE(Main->PrintView(), nullptr);
        if (closeDocument) {
            ASSERT_TRUE(Main->CloseDocument(&editor));
            EXPECT_EQ(Main->PrintView(), nullptr);
            EXPECT_EQ(log.Ends, 1);
            // The thread's own call then finds no view.
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(log.Ends, 1);
        } else {
            Main->FormDestroy();
            EXPECT_EQ(Main->PrintView(), nullptr);
            EXPECT_EQ(log.Ends, 1);
        }
        Main.reset();
    }
}

} // namespace

} // namespace MainThreadsTestCases
