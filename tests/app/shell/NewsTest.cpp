// The news download against a loopback server on a fake clock, the mail
// account from the settings store, and which web addresses are opened.

#include "controls/Action.h"
#include "help/NewsModule.h"
#include "HostsFixture.h"
#include "LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Registry.h"
#include "platform/SecretStore.h"
#include "services/ProgramServices.h"
#include "shell/ProgramModule.h"

#include <QCheckBox>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace NewsTestCases {

namespace {

namespace fs = std::filesystem;

// The same name without its slash is the file that the tests look for in the news folder, whatever
// the interface language.
const std::string EnglishPath = "/music_notation_software.rss";

// Settings are written before a window is made, because the window reads them as it is created.
// The test then points the window at the loopback server and calls DownloadNews itself, or lets
// the news thread do it. Results are read back from the server's request list, the stored file and
// the settings.
class News : public HostsTest {
protected:
    News()
    {
        // A proxy set in the environment of whoever runs the tests could carry the loopback
        // requests elsewhere. Both spellings are removed because HTTP libraries differ in which
        // one they read.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        // The clock counts in days, so adding 0.5 means noon, and a later "+ 1" lands on noon of
        // the next day, well away from midnight.
        Clock.SetNow(EncodeDate(2026, 12, 14) + 0.5);
        SetClock(&Clock);
    }
    // The body of a destructor runs before the members are destroyed, so the global clock pointer
    // is cleared while Clock still exists.
    ~News() override { SetClock(nullptr); }
    // A main window of a new run, pointed at the loopback server.
    std::unique_ptr<TFProgramModule> NewRun()
    {
        auto main = std::make_unique<TFProgramModule>();
        // The address is replaced before the window is handed out, so a DownloadNews called by the
        // test already goes to the loopback server.
        main->NewsServer = Server.Url();
        return main;
    }
    static std::string Stored()
    {
        // Read as binary so that the comparison is byte for byte. If the file is missing, nothing
        // is copied and the result is an empty string, which the proxy test relies on.
        std::ifstream in(TFProgramModule::NewsFolder() + "music_notation_software.rss", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Last() { return Ini().ReadString("News", "Last", ""); }
    static std::string Day(int Offset)
    {
        // Uses the program's own short date format, so the comparison with the stored text holds
        // under any date setting. Day(0) is the day the fixture's clock starts on, Day(1) the day
        // after.
        return FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2026, 12, 14) + Offset);
    }
    TFakeClock Clock;
    TLoopbackHttpServer Server;
};

TEST_F(News, OncePerRunAndDayNewContentOnlyIsWritten)
{
    Server.Serve(EnglishPath, "<rss>one</rss>");
    auto main = NewRun();
    main->DownloadNews();
    // A download that succeeds costs two requests, HEAD and then GET. The counts further down
    // build on this: still 2 after the repeated calls, 4 after the next day's download.
    EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"HEAD " + EnglishPath, "GET " + EnglishPath}));
    EXPECT_EQ(Stored(), "<rss>one</rss>");
    EXPECT_TRUE(main->BoolSetting(psNewsExists));
    EXPECT_TRUE(Ini().ReadBool("MainForm", "NewsExists", false));
    EXPECT_EQ(Last(), Day(0));
    // The news window and the news command now find the downloaded file.
    bool found = false;
    EXPECT_EQ(TFNewsModule::CurrentNewsFile("ENU", found),
              TFProgramModule::NewsFolder() + "music_notation_software.rss");
    EXPECT_TRUE(found);

    // Again in this run, or in another run on the same day: nothing.
    main->DownloadNews();
    // This window has not tried a download itself, so only the stored date can hold it back.
    NewRun()->DownloadNews();
    EXPECT_EQ(Server.Requests().size(), 2u);

    // The next day, the same content: read but not written, nothing new to show.
    main.reset();
    // The flag is cleared after the old window is gone and before the new one reads it. If it were
    // true at the end, the second download would have set it.
    Ini().WriteBool("MainForm", "NewsExists", false);
    Clock.SetNow(Clock.Now() + 1);
    main = NewRun();
    main->DownloadNews();
    EXPECT_EQ(Server.Requests().size(), 4u);
    EXPECT_FALSE(main->BoolSetting(psNewsExists));
    EXPECT_EQ(Last(), Day(1));

    // Other content of the same size counts as new.
    main.reset();
    // Both texts are 14 bytes long, so comparing sizes alone would take them for the same news.
    // The flag is still false from the day before, so finding it true below comes from this
    // download.
    Server.Serve(EnglishPath, "<rss>two</rss>");
    Clock.SetNow(Clock.Now() + 1);
    main = NewRun();
    main->DownloadNews();
    EXPECT_EQ(Stored(), "<rss>two</rss>");
    EXPECT_TRUE(main->BoolSetting(psNewsExists));
}

TEST_F(News, TheNewsThreadDownloadsOnALaterStart)
{
    Server.Serve(EnglishPath, "<rss>thread</rss>");
    Ini().WriteBool("Tools", "StartModule", false);
    // Made directly instead of through NewRun, since the thread belonging to this window does the
    // download and the test does not call DownloadNews.
    TFProgramModule main;
    // The thread asks the window for the address on the window thread, after this.
    main.NewsServer = Server.Url();
    // The thread needs this thread to handle events before it can learn the address, so the wait
    // has to pump them. The loop ends as soon as the command is visible. Otherwise it gives up
    // after 1000 rounds, at least 10 seconds because of the sleep in each.
    for (int i = 0; i < 1000 && !main.Action("ANews")->Visible(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(main.Action("ANews")->Visible());
    EXPECT_TRUE(main.BoolSetting(psNewsExists));
    EXPECT_EQ(Stored(), "<rss>thread</rss>");
    EXPECT_TRUE(main.NewsTried());
}

// Last news: the news is marked read, the switch turns on, and the news
// window shows the news file; without a news file no window opens.
TEST_F(News, TheNewsCommandMarksTheNewsReadAndShowsTheWindow)
{
    // No news file shipped: only the downloaded one counts here.
    const fs::path resources = Folder / "resources";
    fs::create_directories(resources);
    const char* old = std::getenv("CORVANTIDE_RESOURCES");
    // Copied because setenv may invalidate the pointer that getenv returned. After that, old only
    // tells whether the variable was set, so at the end an empty value is restored as empty and an
    // unset one is unset again.
    const std::string saved = old ? old : "";
    ::setenv("CORVANTIDE_RESOURCES", resources.c_str(), 1);
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file);
        // Each round starts without a news folder, and both settings start as the opposite of what
        // the command must leave behind.
        fs::remove_all(TFProgramModule::NewsFolder());
        if (file) {
            fs::create_directories(TFProgramModule::NewsFolder());
            std::ofstream(TFProgramModule::NewsFolder() + "music_notation_software.rss")
                << "<rss><channel><item><title>New</title></item></channel></rss>";
        }
        Ini().WriteBool("MainForm", "News", false);
        Ini().WriteBool("MainForm", "NewsExists", true);
        TFProgramModule main;
        ASSERT_TRUE(main.BoolSetting(psNewsExists));
        main.Action("ANews")->Execute();
        EXPECT_FALSE(main.BoolSetting(psNewsExists));
        // The default is the value that would fail the check, here and for "News" below, so a key
        // that was never written does not pass.
        EXPECT_FALSE(Ini().ReadBool("MainForm", "NewsExists", true));
        EXPECT_TRUE(main.BoolSetting(psNews));
        EXPECT_TRUE(Ini().ReadBool("MainForm", "News", false));
        EXPECT_TRUE(main.NewsBlinkReset);
        // Windows already marked for deletion are destroyed now, so the search below cannot find
        // one that was closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* window = [&]() -> TFNewsModule* {
            // No meta-object of its own: found by its C++ type.
            for (QWidget* w : main.findChildren<QWidget*>())
                if (auto* found = dynamic_cast<TFNewsModule*>(w)) return found;
            return nullptr;
        }();
        EXPECT_EQ(window != nullptr, file);
        if (window) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->CBCancel->isChecked());
        }
    }
    if (old)
        ::setenv("CORVANTIDE_RESOURCES", saved.c_str(), 1);
    else
        ::unsetenv("CORVANTIDE_RESOURCES");
}

TEST_F(News, OffDownloadsNothingAndLeavesTheDate)
{
    // The file is there to be fetched, so an empty request list can only come from the switch
    // being off.
    Server.Serve(EnglishPath, "<rss/>");
    Ini().WriteBool("MainForm", "News", false);
    NewRun()->DownloadNews();
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(Last(), "");
}

TEST_F(News, ALanguageWithoutItsFileFallsBackToEnglish)
{
    Server.Serve(EnglishPath, "<rss>en</rss>");
    Ini().WriteString("Tools", "Language", "DEU");
    auto main = NewRun();
    // The language code is added to the file name in lower case. The server has no such file, so
    // its HEAD fails, no GET follows for it, and the English file is asked for next.
    EXPECT_EQ(main->NewsAddress("DEU"), Server.Url() + "/music_notation_software_deu.rss");
    main->DownloadNews();
    EXPECT_EQ(Server.Requests(),
              (std::vector<std::string>{"HEAD /music_notation_software_deu.rss", "HEAD " + EnglishPath,
                                        "GET " + EnglishPath}));
    EXPECT_EQ(Stored(), "<rss>en</rss>");
}

TEST_F(News, FailuresAreSilentAndWaitForTheNextDay)
{
    Server.Serve(EnglishPath, "<rss/>");
    auto main = NewRun();
    // Replaces the loopback address with a port where no server is expected, so the connection
    // itself fails. The date is stored all the same, which is what puts off the next attempt until
    // tomorrow.
    main->NewsServer = "http://127.0.0.1:1";
    main->DownloadNews();
    EXPECT_EQ(Last(), Day(0));
    EXPECT_FALSE(fs::exists(TFProgramModule::NewsFolder() + "music_notation_software.rss"));
    EXPECT_FALSE(main->BoolSetting(psNewsExists));
}

TEST_F(News, TheProxyOfTheInternetSettingsCarriesTheRequests)
{
    // The loopback server plays the proxy: it sees the whole address.
    const std::string origin = "http://127.0.0.1:1";
    // A client sends a proxy the complete address in its request line, so the content is
    // registered under origin plus path. Nothing is expected to answer at the origin itself, so a
    // request that bypasses the proxy stores nothing.
    Server.Serve(origin + EnglishPath, "<rss>by proxy</rss>");
    struct Row {
        const char* Enable;
        std::string Proxy;
        bool Through;
    };
    const Row rows[] = {
        {"1", "127.0.0.1:" + std::to_string(Server.Port()), true},
        {"1", "127.0.0.1", false}, // no ":" gives no proxy
        {"0", "127.0.0.1:" + std::to_string(Server.Port()), false},
    };
    int day = 0;
    for (const Row& row : rows) {
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
            registry.WriteString("ProxyEnable", row.Enable);
            registry.WriteString("ProxyServer", row.Proxy);
        }
        // Without this, the file from the first row would still be there and Stored() would report
        // it for the rows that must not get through.
        fs::remove(TFProgramModule::NewsFolder() + "music_notation_software.rss");
        // Every row gets a day of its own, 1, 2 and 3 days after the fixture's date, so the date
        // stored by one row does not block the next.
        Clock.SetNow(EncodeDate(2026, 12, 14) + ++day);
        // The server's list grows over the whole test, so each row is judged by whether it added
        // to the count.
        const size_t before = Server.Requests().size();
        auto main = NewRun();
        main->NewsServer = origin;
        main->DownloadNews();
        EXPECT_EQ(Server.Requests().size() > before, row.Through) << row.Proxy;
        EXPECT_EQ(Stored(), row.Through ? "<rss>by proxy</rss>" : "") << row.Proxy;
    }
}

TEST_F(News, TheMailAccountIsTakenOnlyWithoutAServer)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Internet Account Manager", true));
        // This value is the name of the subkey opened next under Accounts, so the two must agree.
        registry.WriteString("Default Mail Account", "00000001");
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Microsoft\\Internet Account Manager\\Accounts\\00000001", true));
        registry.WriteString("SMTP Server", "smtp.example.org");
        registry.WriteString("SMTP Email Address", "ann@example.org");
        registry.WriteString("SMTP Display Name", "Ann");
    }
    {
        TFProgramModule main; // reads the account while it is made
        EXPECT_EQ(main.StrSetting(psSMTPServer), "smtp.example.org");
        EXPECT_EQ(main.StrSetting(psMailAddress), "ann@example.org");
        EXPECT_EQ(main.StrSetting(psMailName), "Ann");
        EXPECT_EQ(Ini().ReadString("Mail", "MailName", ""), "Ann");
    }
    // The registry still holds the other account, so keeping these values shows that a server
    // already set prevents the import.
    Ini().WriteString("Mail", "SMTPServer", "mail.own.org");
    Ini().WriteString("Mail", "MailName", "Own");
    TFProgramModule main;
    EXPECT_EQ(main.StrSetting(psSMTPServer), "mail.own.org");
    EXPECT_EQ(main.StrSetting(psMailName), "Own");
}

TEST_F(News, TheMailPasswordLivesInTheSecretStoreNeverInTheSettingsFile)
{
    // An older run left it in clear: it moves to the store and leaves the file.
    Ini().WriteString("Mail", "Password", "old secret");
    Ini().WriteString("Mail", "SMTPServer", "smtp.example.org");
    std::string stored;
    {
        TFProgramModule main;
        EXPECT_EQ(main.StrSetting(psMailPassword), "old secret");
        EXPECT_FALSE(Ini().ValueExists("Mail", "Password"));
        ASSERT_TRUE(SecretStore::Load("Mail/Password", stored));
        EXPECT_EQ(stored, "old secret");
        main.SetMailPassword("new secret");
        EXPECT_FALSE(Ini().ValueExists("Mail", "Password"));
        EXPECT_TRUE(main.SecretError().empty());
    }
    std::ifstream settings(Folder / "ProgramSetting.ini");
    std::ostringstream text;
    text << settings.rdbuf();
    // Both passwords used so far contain this word, so one search of the raw file covers the old
    // and the new one.
    EXPECT_EQ(text.str().find("secret"), std::string::npos);
    {
        TFProgramModule main; // the next run reads it from the store
        EXPECT_EQ(main.StrSetting(psMailPassword), "new secret");
        // An empty password removes the entry, so a later Load fails instead of returning an empty
        // text.
        main.SetMailPassword("");
        EXPECT_FALSE(SecretStore::Load("Mail/Password", stored));
    }

    // Without a store the clear value stays where it is rather than being lost, and a change reports the failure.
    SecretStore::SetFallbackFolder({});
    Ini().WriteString("Mail", "Password", "kept");
    TFProgramModule main;
    EXPECT_EQ(main.StrSetting(psMailPassword), "kept");
    EXPECT_EQ(Ini().ReadString("Mail", "Password", ""), "kept");
    main.SetMailPassword("lost?");
    EXPECT_FALSE(main.SecretError().empty());
    EXPECT_EQ(main.StrSetting(psMailPassword), "lost?"); // for this run
    // The refused password is held in memory only; the file keeps the earlier value.
    EXPECT_EQ(Ini().ReadString("Mail", "Password", ""), "kept");
}

TEST_F(News, TheMailAccountServiceGivesEveryValueTheSenderNeedsWithTlsByDefault)
{
    Ini().WriteString("Mail", "SMTPServer", "smtp.example.org");
    Ini().WriteInteger("Mail", "Port", 465);
    Ini().WriteBool("Mail", "Authentication", true);
    Ini().WriteString("Mail", "UserId", "ann");
    Ini().WriteString("Mail", "Address", "ann@example.org");
    Ini().WriteString("Mail", "MailName", "Ann");
    std::string error;
    ASSERT_TRUE(SecretStore::Store("Mail/Password", "pw", error)) << error;
    TFProgramModule main;
    // The window registers itself as the program's services, so the account read through the
    // interface below comes from this window.
    ASSERT_EQ(ProgramServices(), &main);
    TMailAccount account = ProgramServices()->MailAccount();
    EXPECT_EQ(account.Server, "smtp.example.org");
    EXPECT_EQ(account.Port, 465);
    EXPECT_TRUE(account.Authentication);
    EXPECT_EQ(account.UserId, "ann");
    EXPECT_EQ(account.Password, "pw");
    EXPECT_EQ(account.Address, "ann@example.org");
    EXPECT_EQ(account.Name, "Ann");
    EXPECT_EQ(account.Security, TMailSecurity::Tls);
    EXPECT_FALSE(Ini().ValueExists("Mail", "Security")); // the default is not written until chosen

    // Text is what a settings file might contain and Written is the one spelling stored for that
    // mode. "starttls" is accepted and written as "STARTTLS", while unknown or empty text such as
    // "ssl?" becomes TLS, so a typing error does not turn encryption off.
    const struct {
        const char* Text;
        TMailSecurity Security;
        const char* Written;
    } rows[] = {{"STARTTLS", TMailSecurity::StartTls, "STARTTLS"},
                {"starttls", TMailSecurity::StartTls, "STARTTLS"},
                {"None", TMailSecurity::None, "None"},
                {"TLS", TMailSecurity::Tls, "TLS"},
                {"ssl?", TMailSecurity::Tls, "TLS"},
                {"", TMailSecurity::Tls, "TLS"}};
    for (const auto& row : rows) {
        EXPECT_EQ(MailSecurityFromText(row.Text), row.Security) << row.Text;
        main.SetMailSecurity(row.Security);
        EXPECT_EQ(ProgramServices()->MailAccount().Security, row.Security) << row.Text;
        EXPECT_EQ(Ini().ReadString("Mail", "Security", ""), row.Written) << row.Text;
    }
}

TEST_F(News, OnlyWebAddressesAreOpened)
{
    std::vector<std::string> opened;
    auto saved = HelpLinks::OpenUrl;
    // Addresses are collected instead of starting a browser. The lambda refers to a local
    // variable, so the saved function must be put back before the test returns, and therefore
    // before the ASSERT near the end, which can leave early.
    HelpLinks::OpenUrl = [&](const std::string& Url) { opened.push_back(Url); };
    // A leading space and capital letters in the scheme are accepted, but a scheme with no host
    // after it is not.
    const std::pair<const char*, bool> rows[] = {
        {"https://forum.example.org/topic?id=1", true},
        {"http://www.example.org/", true},
        {" HTTPS://www.example.org/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:ann@example.org", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [address, open] : rows) EXPECT_EQ(TFProgramModule::OpenWebPage(address), open) << address;
    // Three rows are expected to open, so a count of 3 also shows that the refused addresses were
    // not passed on.
    EXPECT_EQ(opened.size(), 3u);

    // The forum command and the editions (their own pages in Russian and Ukrainian).
    opened.clear();
    {
        TFProgramModule main;
        main.Action("AForum")->Execute();
        main.MIEditionClick(0);
        main.MIEditionClick(3);
    }
    // Written once the first window is gone and before the next is made, so the same edition is
    // asked for in two languages.
    Ini().WriteString("Tools", "Language", "UKR");
    TFProgramModule main;
    main.MIEditionClick(0);
    HelpLinks::OpenUrl = saved;
    // Four commands ran in the two windows but three addresses are expected, so one of them must
    // open nothing.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0].find("forum"), std::string::npos);
    EXPECT_NE(opened[1], opened[2]);
}

} // namespace

} // namespace NewsTestCases
