// The news download, the mail account from the user's settings store and the
// web links of the main window.

#include "controls/ECMenuItem.h"
#include "help/NewsModule.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Http.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "services/ProgramSettings.h"
#include "shell/MainThreads.h"
#include "shell/ProgramModule.h"

#include <QThread>
#include <QUrl>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Used both in the feed's address and as the name of the stored copy.
const char* const NewsName = "music_notation_software";
const char* const ForumPage = "https://forum.corvantide.example/";
// The first index is the language row, 1 for the Russian pages; the second is the edition, 0 to 2.
const char* const EditionPages[2][3] = {{"https://www.corvantide.example/editions/standard.html",
                                         "https://www.corvantide.example/editions/professional.html",
                                         "https://www.corvantide.example/editions/web.html"},
                                        {"https://www.corvantide.example/ru/editions/standard.html",
                                         "https://www.corvantide.example/ru/editions/professional.html",
                                         "https://www.corvantide.example/ru/editions/web.html"}};

// Binary mode keeps the bytes as stored, which DownloadNews needs to compare them with the
// received body. An empty file counts as read: it sets the fail bit of text, not the bad bit of
// in.
bool ReadWholeFile(const std::string& Path, std::string& Text)
{
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    Text = text.str();
    return !in.bad();
}

// The proxy of the user's Internet settings: "host:port" when enabled.
void ApplyProxySettings(THttpClient& Client)
{
    // Any registry failure leaves the client as it was, so the download goes on without a proxy.
    try {
        TRegistry registry;
        if (!registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", false)) return;
        if (!registry.ValueExists("ProxyEnable") || registry.ReadInteger("ProxyEnable") != 1) return;
        const std::string server = registry.ReadString("ProxyServer");
        const size_t colon = server.find(':');
        if (colon == std::string::npos) return;
        const std::string port = server.substr(colon + 1, 100);
        int number = -1;
        try {
            size_t used = 0;
            const int value = std::stoi(port, &used);
            // Only a port that is a number from end to end is taken: "proxy:8080" gives 8080,
            // while "proxy:8080x" stops after four of five characters and leaves -1. The host is
            // set in both cases.
            if (used == port.size() && value >= 0) number = value;
        } catch (const std::exception&) {
        }
        Client.SetProxy(server.substr(0, colon), number);
    } catch (const std::exception&) {
    }
}

// A date setting in the short date format; Default when unreadable.
TDateTime ReadDateSetting(const TIniFile& Ini, const std::string& Section, const std::string& Key, TDateTime Default)
{
    const std::string text = Ini.ReadString(Section, Key, "");
    try {
        // A missing key reads as empty text and takes the default without a parse.
        return text.empty() ? Default : StrToDate(text);
    } catch (const std::exception&) {
        return Default;
    }
}

void WriteDateSetting(TIniFile& Ini, const std::string& Section, const std::string& Key, TDateTime Value)
{
    // Has to match the format ReadDateSetting parses, or the stored date falls back to the
    // caller's default.
    Ini.WriteString(Section, Key, FormatDateTime(FormatSettings().ShortDateFormat, Value));
}

} // namespace

// Ends with the delimiter, so callers append the file name directly.
std::string TFProgramModule::NewsFolder() { return Paths::SettingsDir() + "News" + Paths::PathDelim; }

// "RUS" gives a name ending in "_rus.rss", while "ENU" has no suffix. The test for "ENU" sees the
// code as passed in, before it is put in lower case.
std::string TFProgramModule::NewsAddress(const std::string& Language) const
{
    std::string code = Language;
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return NewsServer + "/" + NewsName + (Language == "ENU" ? std::string() : "_" + code) + ".rss";
}

// Runs Work at once on the window's own thread, otherwise through the news thread. False means it
// was not run, either because there is no news thread or because RunOnWindow declined. Callers
// capture locals by reference, so RunOnWindow must not return while Work is still to run.
bool TFProgramModule::OnWindowThread(std::function<void()> Work)
{
    if (QThread::currentThread() == thread()) {
        Work();
        return true;
    }
    return FNewsThread && FNewsThread->RunOnWindow(std::move(Work));
}

void TFProgramModule::DownloadNews()
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    // The settings file locks itself; the main window's fields are read on its thread.
    std::string language = "ENU", server;
    if (!OnWindowThread([&] {
            language = ProgramLanguage();
            server = NewsServer;
        }))
        return;
    // With no stored date the last download counts as ten thousand days ago, so the first start is
    // not held back.
    const TDateTime last = ReadDateSetting(*ini, "News", "Last", Date() - 10000);
    // Dates are whole days, so a feed fetched today is not asked for again before tomorrow.
    // FNewsTried is set before the transfer, so a failed attempt is not repeated while the flag
    // stands.
    if (!ini->ReadBool("MainForm", "News", true) || FNewsTried || !(Date() > last)) return;
    FNewsTried = true;

    TMainThread* thread = FNewsThread.get();
    // Lets a stopping thread break off the transfer. Without a thread the callback always answers
    // false.
    auto client = Http::NewClient([thread] { return thread && thread->Terminated(); });
    ApplyProxySettings(*client);
    std::string address = NewsAddress(language);
    bool ok = client->Head(address);
    // No feed in the user's language leads to the English one. A stopped thread is sorted out
    // first, and that return skips the date written at the end.
    if (!ok) {
        if (thread && thread->Terminated()) return; // tried again at the next start
        client->Disconnect();
        address = NewsAddress("ENU");
        ok = client->Head(address);
    }
    std::string body;
    if (ok && client->Get(address, body)) {
        const std::string file = NewsFolder() + NewsName + ".rss";
        std::string stored;
        // A body equal to the stored copy changes nothing, so the news is announced only when its
        // content is new or no copy could be read.
        if (!ReadWholeFile(file, stored) || stored != body) {
            try {
                std::filesystem::create_directories(NewsFolder());
                AtomicReplace(
                    file, [&](TStream& Stream) { Stream.WriteBuffer(body.data(), static_cast<int64_t>(body.size())); });
                // Comes after the replacement, so a failed write announces nothing. The key is
                // written straight to the settings file, which keeps the news even if the window
                // can no longer be reached for the setting.
                ini->WriteBool("MainForm", "NewsExists", true);
                OnWindowThread([this] { SetBoolSetting(psNewsExists, true); });
            } catch (const std::exception&) {
            }
        }
    }
    // Also reached when the server did not answer, which puts the next attempt off to another day.
    WriteDateSetting(*ini, "News", "Last", Date());
}

void TFProgramModule::ANewsExecute()
{
    // The news is read: the item stops blinking at its visible phase.
    NewsBlinkReset = true;
    SetBoolSetting(psNewsExists, false);
    WriteSetting(psNewsExists); // also when the download wrote the key behind the setting's back
    SetNews(true);
    auto* news = new TFNewsModule(this);
    // A window with nothing to show is freed through the event loop, not in the middle of this
    // call.
    if (news->LoadNews())
        news->show();
    else
        news->deleteLater();
}

void TFProgramModule::ReadMailAccount()
{
    // An account that is already set up wins; the system's default account is read only while no
    // server is known.
    if (!StrSetting(psSMTPServer).empty()) return;
    try {
        TRegistry registry;
        if (!registry.OpenKey("\\Software\\Microsoft\\Internet Account Manager", false)) return;
        const std::string account = registry.ReadString("Default Mail Account");
        if (account.empty()) return;
        // The first key only names the default account; its details lie in a subkey of that name,
        // so "00000001" leads to Accounts\00000001.
        if (!registry.OpenKey("\\SOFTWARE\\Microsoft\\Internet Account Manager\\Accounts\\" + account, false)) return;
        SetSMTPServer(registry.ReadString("SMTP Server"));
        SetMailAddress(registry.ReadString("SMTP Email Address"));
        SetMailName(registry.ReadString("SMTP Display Name"));
    } catch (const std::exception&) {
    }
}

// Builds a fresh copy at each call, so later changes to the settings do not reach an account
// already handed out.
TMailAccount TFProgramModule::MailAccount() const
{
    TMailAccount account;
    account.Server = StrSetting(psSMTPServer);
    account.Port = IntSetting(psMailPort);
    account.Authentication = BoolSetting(psMailAuthentication);
    account.UserId = StrSetting(psMailUserId);
    account.Password = StrSetting(psMailPassword);
    account.Address = StrSetting(psMailAddress);
    account.Name = StrSetting(psMailName);
    account.Security = MailSecurityFromText(StrSetting(psMailSecurity));
    return account;
}

// Accepts only http and https addresses with a host; a file path or a bare word gives false. True
// means the address was acceptable, not that a browser opened, since OpenUrl may be unset.
bool TFProgramModule::OpenWebPage(const std::string& Address)
{
    const QUrl url(QString::fromStdString(Address).trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return false;
    if (HelpLinks::OpenUrl) HelpLinks::OpenUrl(url.toString().toStdString());
    return true;
}

void TFProgramModule::MITInternetClick()
{
    // The item's caption is itself the address, so a caption that is no web address opens nothing.
    if (TECMenuItem* item = MenuItem("MITInternet")) OpenWebPage(item->Caption().toStdString());
}

void TFProgramModule::MIForumClick() { OpenWebPage(ForumPage); }

void TFProgramModule::MIEditionClick(int Edition)
{
    // Guards the column index of EditionPages. Ukrainian shares the Russian row: "UKR" with
    // edition 1 opens the Russian professional page.
    if (Edition < 0 || Edition > 2) return;
    const std::string language = ProgramLanguage();
    OpenWebPage(EditionPages[language == "RUS" || language == "UKR" ? 1 : 0][Edition]);
}
