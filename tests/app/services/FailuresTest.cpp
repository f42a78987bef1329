// The one report of a failure and the last-resort guard of the event dispatch.

#include "services/Failures.h"

#include "../shell/ModalAnswer.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace FailuresTestCases {

namespace fs = std::filesystem;

namespace {

// An object whose handler of user events raises, as a command whose write fails.
class TFailingReceiver : public QObject {
public:
    int Handled = 0;
    bool event(QEvent* Event) override
    {
        if (Event->type() != QEvent::User) return QObject::event(Event);
        ++Handled;
        throw EWriteError("Cannot save \"/full/Song.sfd\": " + std::string(std::strerror(ENOSPC)));
    }
};

// Answers each message box with Ok, keeping its caption and text (the box's
// line breaks read as blanks, wherever the box wrapped the text).
struct TReports {
    TModalAnswers Answers;
    std::vector<std::string> Texts, Captions;
    void Expect(int Count)
    {
        for (int i = 0; i < Count; ++i)
            Answers.Add([this](QWidget* Modal) {
                auto* box = dynamic_cast<TFMessageBlock*>(Modal);
                ASSERT_NE(box, nullptr);
                Texts.push_back(box->MMessageBlock->toPlainText().replace('\n', ' ').toStdString());
                Captions.push_back(box->windowTitle().toStdString());
                box->done(TFMessageBlock::mrOk);
            });
    }
    // Runs the event loop until Count boxes were answered (or a long while passed).
    void WaitFor(int Count)
    {
        QElapsedTimer clock;
        clock.start();
        while (Answers.Seen < Count && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Whatever else was waiting shows now too.
        QApplication::processEvents();
    }
};

fs::path Folder(const std::string& Name)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "app" / "failures" / Name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// What escapes an event handler is reported from the event loop, and the
// program goes on: the same receiver handles its next event.
TEST(Failures, TheGuardReportsWhatEscapesAnEventAndGoesOn)
{
    TFailingReceiver receiver;
    {
        TReports reports;
        reports.Expect(2);
        for (int i = 0; i < 2; ++i) {
            QEvent event(QEvent::User);
            // Through Qt's own dispatch, as the application's notify runs it.
            EXPECT_TRUE(Failures::Guarded([&] { return QCoreApplication::sendEvent(&receiver, &event); }));
        }
        EXPECT_EQ(receiver.Handled, 2);
        reports.WaitFor(1);
        for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Equal failures waiting at once are one report.
        EXPECT_EQ(reports.Answers.Seen, 1);
        ASSERT_EQ(reports.Texts.size(), 1u);
        EXPECT_EQ(reports.Texts[0], "Cannot save \"/full/Song.sfd\": " + std::string(std::strerror(ENOSPC)));
    }
    // A failure that is no exception of ours is reported too.
    TReports reports;
    reports.Expect(1);
    EXPECT_TRUE(Failures::Guarded([]() -> bool { throw std::runtime_error("odd failure"); }));
    reports.WaitFor(1);
    ASSERT_EQ(reports.Texts.size(), 1u);
    EXPECT_EQ(reports.Texts[0], "odd failure");
}

// A write to a folder that refuses it (a folder on the way that is a plain
// file) is reported with the path and the system's reason, once, and the
// old file stays as it was.
TEST(Failures, AWriteThatFailsIsReportedWithThePathAndTheReason)
{
    const fs::path folder = Folder("refused");
    std::ofstream(folder / "plain") << "a file, no folder";
    const std::string target = (folder / "plain" / "Song.sfd").string();
    TReports reports;
    reports.Expect(1);
    EXPECT_FALSE(
        Failures::Reporting([&] { AtomicReplace(target, [](TStream& s) { s.WriteBuffer("x", 1); }); }, "Save"));
    ASSERT_EQ(reports.Texts.size(), 1u);
    EXPECT_EQ(reports.Texts[0], "Cannot save \"" + target + "\": " + std::strerror(ENOTDIR));
    EXPECT_EQ(reports.Captions[0], "Save");
    EXPECT_TRUE(fs::is_regular_file(folder / "plain"));
    EXPECT_TRUE(Failures::Reporting([] {}));
    EXPECT_EQ(reports.Answers.Seen, 1);
}

// A command that names what it worked on puts it above the reason; one the
// user cancelled fails without a report.
TEST(Failures, ACommandReportsItsSubjectAndACancelSilently)
{
    TReports reports;
    reports.Expect(1);
    EXPECT_FALSE(Failures::Reporting([] { throw Exception("Not a score file"); }, "Open", "/home/a/Song.mid"));
    ASSERT_EQ(reports.Texts.size(), 1u);
    EXPECT_EQ(reports.Texts[0], "/home/a/Song.mid Not a score file"); // the line break reads as a blank
    EXPECT_EQ(reports.Captions[0], "Open");
    EXPECT_FALSE(Failures::Reporting([] { throw EAbort(); }, "Open", "/home/a/Song.mid"));
    EXPECT_EQ(reports.Answers.Seen, 1);
}

// The program's settings never raise from a setter: a folder that refuses
// writes is named once, from the event loop, and the value holds for the run.
TEST(Failures, SettingsThatCannotBeWrittenAreReportedOnce)
{
    const fs::path folder = Folder("settings");
    std::ofstream(folder / "config") << "a file, no folder";
    const std::string file = (folder / "config" / "ProgramSetting.ini").string();
    InitializeProgramSettings(file);
    TReports reports;
    reports.Expect(1);
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(ProgramSettings()->WriteInteger("Tools", "AddState", i + 1));
    EXPECT_EQ(ProgramSettings()->ReadInteger("Tools", "AddState", 0), 3);
    reports.WaitFor(1);
    ASSERT_EQ(reports.Texts.size(), 1u);
    EXPECT_EQ(reports.Texts[0], "Cannot save \"" + file + "\": " + std::strerror(ENOTDIR));
    FinalizeProgramSettings();
}

} // namespace

} // namespace FailuresTestCases
