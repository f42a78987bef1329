/*
 * Sends mail through an SMTP server with libcurl. Connect must succeed before Send; both go
 * through Prepare, which sets the account's options anew on one shared handle, and Perform, which
 * runs the command and records the error text. The open connection lives in that handle, so
 * several mails can follow one sign-in until Disconnect destroys it. Connect reports failure by
 * its result and FLastError, Send by an exception.
 */
#include "platform/Exception.h"
#include "platform/Mail.h"

#include "platform/qt/net/CurlGlobal.h"

#include <curl/curl.h>

#include <cstring>

namespace {

using CurlGlobal::ConnectTimeoutSeconds;
constexpr long SmtpTimeoutSeconds = 300;

class TCurlSmtpClient : public TSmtpClient {
public:
    explicit TCurlSmtpClient(const TSmtpAccount& Account) : FAccount(Account) {}
    ~TCurlSmtpClient() override { Disconnect(); }

    // A command without mail (HELP) opens the connection, with TLS and the
    // sign-in; the handle keeps it for the mail that follows.
    bool Connect() override
    {
        Disconnect();
        FLastError.clear();
        if (!Prepare()) return false;
        FLib->easy_setopt(FCurl, CURLOPT_NOBODY, 1L);
        // Without a write function libcurl would print the server's answer to standard output.
        FLib->easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &Discard);
        FConnected = Perform();
        // Frees the handle but leaves FLastError, so the reason for the failure survives.
        if (!FConnected) Disconnect();
        return FConnected;
    }
    bool Connected() const override { return FConnected; }

    // Every address is checked before the server is contacted, so one bad recipient stops the
    // whole mail. To and Cc are merged into one envelope list; each address goes in angle
    // brackets.
    void Send(const TMailMessage& Message) override
    {
        if (!FConnected) throw Exception("Not connected to the mail server");
        if (!Mail::ValidAddress(Message.From.Address))
            throw Exception("The sender's address \"" + Message.From.Address + "\" is not a mail address");
        std::vector<std::string> recipients;
        for (const auto* list : {&Message.To, &Message.Cc})
            for (const TMailAddress& a : *list) {
                if (!Mail::ValidAddress(a.Address))
                    throw Exception("The recipient's address \"" + a.Address + "\" is not a mail address");
                recipients.push_back("<" + a.Address + ">");
            }
        if (recipients.empty()) throw Exception("The mail has no recipient");
        // Must live until Perform returns, as Read takes the text from it piece by piece.
        TUpload upload{Mail::ComposeMessage(Message), 0};
        curl_slist* list = nullptr;
        // The append copies the string and returns the head of the list.
        for (const std::string& r : recipients) list = FLib->slist_append(list, r.c_str());
        // Has to come before the mail's own options, because its reset would wipe them. The reset
        // also removes the NOBODY that Connect set, while the connection stays open.
        if (!Prepare()) {
            FLib->slist_free_all(list);
            throw Exception(FLastError);
        }
        const std::string from = "<" + Message.From.Address + ">";
        FLib->easy_setopt(FCurl, CURLOPT_MAIL_FROM, from.c_str());
        FLib->easy_setopt(FCurl, CURLOPT_MAIL_RCPT, list);
        FLib->easy_setopt(FCurl, CURLOPT_UPLOAD, 1L);
        FLib->easy_setopt(FCurl, CURLOPT_READFUNCTION, &Read);
        FLib->easy_setopt(FCurl, CURLOPT_READDATA, &upload);
        FLib->easy_setopt(FCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.Text.size()));
        const bool sent = Perform();
        // libcurl keeps the list's pointer without copying the list. The handle outlives this
        // mail, so the pointer is taken out before the list is freed.
        FLib->easy_setopt(FCurl, CURLOPT_MAIL_RCPT, nullptr);
        FLib->slist_free_all(list);
        if (!sent) throw Exception("The mail server did not take the mail: " + FLastError);
    }

    void Disconnect() override
    {
        if (FCurl) FLib->easy_cleanup(FCurl);
        FCurl = nullptr;
        FConnected = false;
    }

private:
    struct TUpload {
        std::string Text;
        size_t Done;
    };

    static size_t Discard(char*, size_t Size, size_t Count, void*) { return Size * Count; }
    // Hands out the next piece and moves Done on. A text of 40000 bytes read into a buffer of
    // 16384 goes as 16384, 16384 and 7232 bytes; the next call returns 0, which ends the upload.
    // Done does not pass the text's size, so the subtraction cannot wrap.
    static size_t Read(char* Buffer, size_t Size, size_t Count, void* User)
    {
        auto* upload = static_cast<TUpload*>(User);
        const size_t n = std::min(Size * Count, upload->Text.size() - upload->Done);
        std::memcpy(Buffer, upload->Text.data() + upload->Done, n);
        upload->Done += n;
        return n;
    }

    // The address of the server: "smtps://" for TLS, "smtp://" that must turn to TLS.
    bool Address(std::string& Url)
    {
        if (FAccount.Host.empty()) {
            FLastError = "No mail server is set";
            return false;
        }
        if (FAccount.Port < 1 || FAccount.Port > 65535) {
            FLastError = "The mail server's port " + std::to_string(FAccount.Port) + " is not a port";
            return false;
        }
        CURLU* url = FLib ? FLib->url() : nullptr;
        if (!url) {
            FLastError = "The mail client cannot start";
            return false;
        }
        char* text = nullptr;
        // Setting the parts one by one lets libcurl check the host as a host name, so that it
        // cannot bring a path or port of its own into the URL.
        const bool ok = FLib->url_set(url, CURLUPART_SCHEME, FAccount.Security == TSmtpSecurity::Tls ? "smtps" : "smtp",
                                      0) == CURLUE_OK &&
            FLib->url_set(url, CURLUPART_HOST, FAccount.Host.c_str(), 0) == CURLUE_OK &&
            FLib->url_set(url, CURLUPART_PORT, std::to_string(FAccount.Port).c_str(), 0) == CURLUE_OK &&
            FLib->url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
        // The text is allocated by libcurl and set only on success, so it is copied first and then
        // freed.
        if (ok) Url = text;
        FLib->free(text);
        FLib->url_cleanup(url);
        if (!ok) FLastError = "\"" + FAccount.Host + "\" is not a mail server's name";
        return ok;
    }

    // Readies the handle for one command. False means FLastError holds the reason and nothing was
    // sent.
    bool Prepare()
    {
        std::string url;
        if (!Address(url)) return false;
        if (!FCurl) FCurl = FLib->easy_init();
        if (!FCurl) {
            FLastError = "The mail client cannot start";
            return false;
        }
        CURL* c = FCurl;
        FLib->easy_reset(c);
        FLib->easy_setopt(c, CURLOPT_URL, url.c_str());
        FLib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        const bool plain = FAccount.Security == TSmtpSecurity::None;
        // Refused before the name and password reach libcurl, so they do not go out over an
        // unencrypted connection.
        if (plain && FAccount.Authentication) {
            FLastError = "The password is sent to the mail server only over TLS or STARTTLS";
            return false;
        }
        // CURLUSESSL_ALL makes the command fail when the server offers no STARTTLS, instead of
        // carrying on in plain text.
        FLib->easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
        FLib->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to name the host that was asked for.
        FLib->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without a file of its own the account uses libcurl's default certificates.
        if (!FAccount.CaFile.empty()) FLib->easy_setopt(c, CURLOPT_CAINFO, FAccount.CaFile.c_str());
        FLib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        FLib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        FLib->easy_setopt(c, CURLOPT_TIMEOUT, SmtpTimeoutSeconds);
        FLib->easy_setopt(c, CURLOPT_ERRORBUFFER, FErrorText);
        if (FAccount.Authentication) {
            FLib->easy_setopt(c, CURLOPT_USERNAME, FAccount.UserId.c_str());
            FLib->easy_setopt(c, CURLOPT_PASSWORD, FAccount.Password.c_str());
        }
        return true;
    }

    bool Perform()
    {
        // libcurl may fail without writing a text, so the buffer is emptied first; a stale message
        // would otherwise be reported. The general text for the code then stands in.
        FErrorText[0] = 0;
        const CURLcode result = FLib->easy_perform(FCurl);
        if (result == CURLE_OK) return true;
        FLastError = FErrorText[0] ? FErrorText : FLib->easy_strerror(result);
        return false;
    }

    TSmtpAccount FAccount;
    const CurlGlobal::TCurl* FLib = CurlGlobal::Library();
    CURL* FCurl = nullptr;
    bool FConnected = false;
    // A member, since the handle keeps its address between calls.
    char FErrorText[CURL_ERROR_SIZE] = {};
};

} // namespace

namespace Smtp {

std::unique_ptr<TSmtpClient> NewClient(const TSmtpAccount& Account)
{
    return std::make_unique<TCurlSmtpClient>(Account);
}

} // namespace Smtp
