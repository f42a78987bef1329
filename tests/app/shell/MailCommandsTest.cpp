// The main window's mail commands: "Mail to" through the mail dialog and the
// publishing service's address, to a loopback SMTP server when there is no
// mail program, and to the mail program (faked) when there is one.

#include "controls/Action.h"
#include "help/SendMail.h"
#include "HostsFixture.h"
#include "platform/qt/net/LoopbackSmtpSink.h"
#include "score/model/Score.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace MailCommandsTestCases {

namespace {

namespace fs = std::filesystem;

// Answers the mail dialog and the message boxes in the order given. A step
// for the dialog waits for the dialog, one for a box waits for a box, so the
// dialog seen between two boxes takes no step of a box.
class TMailAnswers {
public:
    using TAnswer = std::function<void(QWidget* Modal)>;
    TMailAnswers()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == FLast || FNext >= FSteps.size()) return;
            const bool dialog = dynamic_cast<TFSendMail*>(modal) != nullptr;
            if (dialog != FSteps[FNext].first) return;
            FLast = modal;
            const TAnswer answer = FSteps[FNext++].second;
            QTimer::singleShot(0, modal, [answer, modal] { answer(modal); });
        });
        FTimer.start();
    }
    void Dialog(TAnswer Answer) { FSteps.push_back({true, std::move(Answer)}); }
    // A box answered with the button of that caption; its text is kept.
    void Box(const QString& Caption)
    {
        FSteps.push_back({false, [this, Caption](QWidget* Modal) {
                              if (auto* box = dynamic_cast<TFMessageBlock*>(Modal))
                                  Texts.push_back(box->MMessageBlock->toPlainText().toStdString());
                              for (QPushButton* b : Modal->findChildren<QPushButton*>())
                                  if (b->text() == Caption) b->click();
                          }});
    }
    size_t Answered() const { return FNext; }
    std::vector<std::string> Texts;

private:
    std::vector<std::pair<bool, TAnswer>> FSteps;
    size_t FNext = 0;
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

// The message boxes' texts with their wrapped lines joined.
std::vector<std::string> OneLine(std::vector<std::string> Texts)
{
    for (std::string& t : Texts) std::replace(t.begin(), t.end(), '\n', ' ');
    return Texts;
}

class MailCommands : public HostsTest {
protected:
    MailCommands()
    {
        for (const char* name : {"PATH", "SSL_CERT_FILE"})
            if (const char* old = std::getenv(name)) FOld[name] = old;
        // No mail program: xdg-email is not on the PATH unless a test puts a fake there.
        fs::create_directories(Folder / "bin");
        ::setenv("PATH", (Folder / "bin").c_str(), 1);
        ::setenv("SSL_CERT_FILE", TLoopbackSmtpSink::CertFile().c_str(), 1);
    }
    ~MailCommands() override
    {
        for (const char* name : {"PATH", "SSL_CERT_FILE"})
            if (FOld.count(name))
                ::setenv(name, FOld[name].c_str(), 1);
            else
                ::unsetenv(name);
    }
    // A saved score as the active document.
    std::string SavedScore(TFProgramModule& Main)
    {
        const std::string file = (Folder / "Sonata in C.sfd").string();
        TCvScore score;
        score.InsertPiece();
        score.SaveToFile(file);
        EXPECT_TRUE(Main.OpenFile(file, false));
        return file;
    }
    static std::string Bytes(const std::string& File)
    {
        std::ifstream in(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void UseSink(TFProgramModule& Main, const TLoopbackSmtpSink& Sink)
    {
        Main.SetStrSetting(psSMTPServer, "127.0.0.1");
        Main.SetIntSetting(psMailPort, Sink.Port());
        Main.SetBoolSetting(psMailAuthentication, true);
        Main.SetStrSetting(psMailUserId, "composer");
        Main.SetStrSetting(psMailPassword, "pw");
        Main.SetStrSetting(psMailAddress, "ann@example.org");
        Main.SetStrSetting(psMailName, "Ann");
    }
    // A fake xdg-email first on the PATH: writes its arguments to the log and succeeds.
    fs::path FakeMailProgram()
    {
        const fs::path log = Folder / "xdg-email.log";
        std::ofstream(Folder / "bin" / "xdg-email")
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string() << "'\n";
        fs::permissions(Folder / "bin" / "xdg-email", fs::perms::owner_all);
        ::setenv("PATH", ((Folder / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        return log;
    }
    // Fills the mail dialog and clicks Send.
    static TMailAnswers::TAnswer Send(const char* To, const char* Copy)
    {
        return [=](QWidget* Modal) {
            auto* dialog = dynamic_cast<TFSendMail*>(Modal);
            ASSERT_NE(dialog, nullptr);
            dialog->ETo->setText(To);
            dialog->ECopy->setText(Copy);
            dialog->MBody->setPlainText("Here is the score.\n.\nAnn");
            dialog->BBSend->click();
        };
    }
    std::map<std::string, std::string> FOld;
};

TEST_F(MailCommands, WithoutAFileOnDiskTheCommandsSaySo)
{
    TFProgramModule main;
    TMailAnswers answers;
    for (int i = 0; i < 5; ++i) answers.Box("Ok");
    main.AMailToExecute(); // no document
    main.APublishCorvantideExecute();
    SavedScore(main);
    main.GetActiveEditor()->SetHasFile(false); // as a document never saved
    main.AMailToExecute();
    main.APublishCorvantideExecute();
    // Publishing a web page names the score's file, which must be there too.
    main.APublishSiteExecute();
    EXPECT_EQ(answers.Answered(), 5u);
    EXPECT_EQ(OneLine(answers.Texts), std::vector<std::string>(5, "Save the score to a file first."));
}

TEST_F(MailCommands, WithoutAMailProgramTheDialogAsksAndSendsToAndCopyOverSmtp)
{
    TLoopbackSmtpSink sink(TLoopbackSmtpSink::smTls, "composer", "pw");
    ASSERT_TRUE(sink.Ready());
    TFProgramModule main;
    UseSink(main, sink);
    const std::string file = SavedScore(main);
    TMailAnswers answers;
    answers.Dialog([&](QWidget* Modal) {
        auto* dialog = dynamic_cast<TFSendMail*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ESubject->text(), "Sonata in C");
        EXPECT_EQ(dialog->AttachmentFile, file);
        dialog->BBSend->click(); // no recipient
    });
    answers.Box("Ok");
    answers.Dialog(Send("Bob <bob@example.org>, carol@example.org", " dave@example.org "));
    answers.Box("No"); // declined: nothing sent, the dialog stays
    answers.Dialog([](QWidget* Modal) { static_cast<TFSendMail*>(Modal)->BBSend->click(); });
    answers.Box("Yes");
    main.AMailToExecute();
    EXPECT_EQ(answers.Answered(), 6u);
    ASSERT_EQ(answers.Texts.size(), 3u);
    EXPECT_EQ(OneLine(answers.Texts)[0], "Enter at least one recipient in the field \"To\".");
    EXPECT_EQ(OneLine(answers.Texts)[1],
              "No mail program was found. Send the mail directly through the mail server \"127.0.0.1\"?");

    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const auto& got = mails[0];
    EXPECT_EQ(TLoopbackSmtpSink::Values(got, "rcpt"),
              (std::vector<std::string>{"bob@example.org", "carol@example.org", "dave@example.org"}));
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "cc"), "dave@example.org");
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "from"), "Ann <ann@example.org>");
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "subject"), "Sonata in C");
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "body"), "Here is the score.\n.\nAnn");
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "attachment_name"), "Sonata in C.sfd");
    EXPECT_EQ(TLoopbackSmtpSink::Value(got, "attachment"), Bytes(file));
}

TEST_F(MailCommands, FailuresKeepTheDialogOpen)
{
    TLoopbackSmtpSink sink(TLoopbackSmtpSink::smTls, "composer", "pw");
    ASSERT_TRUE(sink.Ready());
    TFProgramModule main;
    UseSink(main, sink);
    SavedScore(main);
    TMailAnswers answers;
    // A server refusing the sign-in: no connection.
    main.SetStrSetting(psMailPassword, "wrong");
    answers.Dialog(Send("bob@example.org", ""));
    answers.Box("Yes");
    answers.Box("Ok");
    // A recipient no envelope can carry: the error is shown.
    answers.Dialog([&](QWidget* Modal) {
        main.SetStrSetting(psMailPassword, "pw");
        Send("bob", "")(Modal);
    });
    answers.Box("Yes");
    answers.Box("Ok");
    // No server set at all.
    answers.Dialog([&](QWidget* Modal) {
        main.SetStrSetting(psSMTPServer, "");
        Send("bob@example.org", "")(Modal);
    });
    answers.Box("Ok");
    answers.Dialog([](QWidget* Modal) { static_cast<TFSendMail*>(Modal)->BBCancel->click(); });
    main.AMailToExecute();
    EXPECT_EQ(answers.Answered(), 9u);
    ASSERT_EQ(answers.Texts.size(), 5u);
    EXPECT_EQ(OneLine(answers.Texts)[1], "No connection to the mail server could be made.");
    EXPECT_EQ(OneLine(answers.Texts)[3], "The recipient's address \"bob\" is not a mail address");
    EXPECT_EQ(OneLine(answers.Texts)[4], "No mail program was found and no mail server is set in the settings.");
    EXPECT_TRUE(sink.Mails(0).empty());
}

TEST_F(MailCommands, AMailProgramTakesTheMailAndSmtpSendsNothing)
{
    TLoopbackSmtpSink sink(TLoopbackSmtpSink::smTls, "composer", "pw");
    ASSERT_TRUE(sink.Ready());
    TFProgramModule main;
    UseSink(main, sink);
    const std::string file = SavedScore(main);
    const fs::path log = FakeMailProgram();
    TMailAnswers answers;
    answers.Dialog(Send("Bob <bob@example.org>", "dave@example.org"));
    main.AMailToExecute();
    EXPECT_EQ(answers.Answered(), 1u);
    std::ifstream in(log);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    EXPECT_EQ(args,
              (std::vector<std::string>{"--utf8", "--subject", "Sonata in C", "--body", "Here is the score.", ".",
                                        "Ann", "--attach", file, "bob@example.org", "dave@example.org"}));
    // Whatever the user does in the mail program, nothing goes out by SMTP.
    EXPECT_TRUE(sink.Mails(0).empty());
}

TEST_F(MailCommands, PublishingMailsTheFileToTheServiceAddressWhenOneIsSet)
{
    TLoopbackSmtpSink sink(TLoopbackSmtpSink::smStartTls, "composer", "pw");
    ASSERT_TRUE(sink.Ready());
    TFProgramModule main;
    UseSink(main, sink);
    const std::string file = SavedScore(main);
    TMailAnswers answers;
    answers.Box("Ok");
    main.APublishCorvantideExecute(); // no address: off
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_EQ(OneLine(answers.Texts)[0],
              "No mail address of the publishing service is set (\"PublishAddress\" in the section "
              "[Mail] of the settings).");
    EXPECT_TRUE(sink.Mails(0).empty());

    main.SetStrSetting(psPublishAddress, "scores@publish.example.org");
    main.SetMailSecurity(TMailSecurity::StartTls);
    answers.Box("Yes");
    main.APublishCorvantideExecute();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(TLoopbackSmtpSink::Values(mails[0], "rcpt"), std::vector<std::string>{"scores@publish.example.org"});
    EXPECT_EQ(TLoopbackSmtpSink::Value(mails[0], "subject"), "Sonata in C");
    EXPECT_EQ(TLoopbackSmtpSink::Value(mails[0], "attachment"), Bytes(file));
}

} // namespace

} // namespace MailCommandsTestCases
