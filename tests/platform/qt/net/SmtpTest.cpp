// The SMTP client against a loopback server: a mail with To, Cc and an
// attached file over TLS and over STARTTLS, and the connections that must fail.

#include "LoopbackSmtpSink.h"
#include "platform/Exception.h"
#include "platform/Mail.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace SmtpTestCases {

namespace {

// As 7 and 256 have no common factor, the first 256 steps produce every byte value once, zero
// included. The tail holds a dot alone on its line, which ends a mail in SMTP, so the file only
// survives if it is encoded.
std::string AttachmentBytes()
{
    std::string bytes;
    for (int i = 0; i < 700; ++i) bytes += static_cast<char>(i * 7 % 256);
    return bytes + "\r\n.\r\nend";
}

std::string WriteAttachment()
{
    const std::filesystem::path file = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "smtp" / "Sonata in C.sfd";
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << AttachmentBytes();
    return file.string();
}

// An account that works with a sink started with this login. The failing cases start from it and
// change what they need; CaFile makes the self-signed certificate acceptable.
TSmtpAccount AccountFor(const TLoopbackSmtpSink& Sink, TSmtpSecurity Security)
{
    TSmtpAccount account;
    account.Host = "127.0.0.1";
    account.Port = Sink.Port();
    account.Security = Security;
    account.Authentication = true;
    account.UserId = "composer";
    account.Password = "s3cret pass";
    account.CaFile = TLoopbackSmtpSink::CertFile();
    return account;
}

} // namespace

TEST(SmtpClient, MailWithToCopyAndAttachmentOverTlsAndStartTls)
{
    const std::string attachment = WriteAttachment();
    for (const auto& [mode, security] : {std::pair{TLoopbackSmtpSink::smTls, TSmtpSecurity::Tls},
                                         std::pair{TLoopbackSmtpSink::smStartTls, TSmtpSecurity::StartTls}}) {
        SCOPED_TRACE(security == TSmtpSecurity::Tls ? "TLS" : "STARTTLS");
        // Each pass has its own sink and folder, so the count of one mail below cannot include the
        // mail of the other pass.
        TLoopbackSmtpSink sink(mode, "composer", "s3cret pass");
        ASSERT_TRUE(sink.Ready()) << "the loopback SMTP server (python3-aiosmtpd) did not start";
        auto client = Smtp::NewClient(AccountFor(sink, security));
        ASSERT_TRUE(client->Connect()) << client->LastError();
        TMailMessage m;
        m.From = {"Ann Composer", "ann@example.org"};
        m.To = {{"Bob Player", "bob@example.org"}, {"", "carol@example.org"}};
        m.Cc = {{"", "dave@example.org"}};
        // The text mixes UTF-8 letters with a line break that would begin a Bcc header if it were
        // copied as it is. It has to arrive as one line with a single blank for the break, and eve
        // must not appear among the recipients.
        m.Subject = "Sonate f\xC3\xBCr Fl\xC3\xB6te\r\nBcc: eve@example.org";
        // The second line is a lone dot, which SMTP takes as the end of the mail unless the client
        // doubles it; the body has to come back unchanged.
        m.Body = "Dear Bob,\n.\nhere is the score.\n";
        m.AttachmentFile = attachment;
        client->Send(m);
        client->Disconnect();

        // The sink writes its files in another process, so the mail may appear a little after
        // Send() returns; Mails() waits for it.
        const auto mails = sink.Mails();
        ASSERT_EQ(mails.size(), 1u);
        const TLoopbackSmtpSink::TMail& got = mails[0];
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "tls"), "1");
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "login"), "composer");
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "mail_from"), "ann@example.org");
        // The envelope has to name the Cc address as well, since servers deliver by the envelope
        // and not by the headers.
        EXPECT_EQ(TLoopbackSmtpSink::Values(got, "rcpt"),
                  (std::vector<std::string>{"bob@example.org", "carol@example.org", "dave@example.org"}));
        // A name puts the address in angle brackets; an empty name, as for carol, leaves the bare
        // address.
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "from"), "Ann Composer <ann@example.org>");
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "to"), "Bob Player <bob@example.org>, carol@example.org");
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "cc"), "dave@example.org");
        // The line break of the subject adds no header.
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "subject"), "Sonate f\xC3\xBCr Fl\xC3\xB6te Bcc: eve@example.org");
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "body"), m.Body);
        EXPECT_EQ(TLoopbackSmtpSink::Values(got, "attachment_name"), std::vector<std::string>{"Sonata in C.sfd"});
        EXPECT_EQ(TLoopbackSmtpSink::Value(got, "attachment"), AttachmentBytes());
    }
}

TEST(SmtpClient, ConnectionsThatMustFail)
{
    TLoopbackSmtpSink tls(TLoopbackSmtpSink::smTls, "composer", "s3cret pass");
    TLoopbackSmtpSink plain(TLoopbackSmtpSink::smPlain);
    ASSERT_TRUE(tls.Ready() && plain.Ready());
    struct TCase {
        const char* Name;
        TSmtpAccount Account;
    };
    std::vector<TCase> cases;
    // Change works on a copy of the good account, so a case shows only its own difference and does
    // not affect the next one.
    auto add = [&](const char* Name, const TLoopbackSmtpSink& Sink, TSmtpSecurity Security, auto Change) {
        TSmtpAccount account = AccountFor(Sink, Security);
        Change(account);
        cases.push_back({Name, account});
    };
    add("wrong password", tls, TSmtpSecurity::Tls, [](TSmtpAccount& A) { A.Password = "wrong"; });
    // Without the file nothing vouches for the self-signed certificate, so the TLS handshake has
    // to fail.
    add("certificate not trusted", tls, TSmtpSecurity::Tls, [](TSmtpAccount& A) { A.CaFile.clear(); });
    // The login is switched off so that the missing STARTTLS alone is the cause, and not the rule
    // about passwords on plain connections.
    add("server without STARTTLS", plain, TSmtpSecurity::StartTls, [](TSmtpAccount& A) { A.Authentication = false; });
    // Nothing is changed here: the account already asks for a login, and TSmtpSecurity::None is
    // what makes that unacceptable.
    add("password over a plain connection", plain, TSmtpSecurity::None, [](TSmtpAccount&) {});
    add("no server", tls, TSmtpSecurity::Tls, [](TSmtpAccount& A) { A.Host.clear(); });
    // Ports end at 65535.
    add("no port", tls, TSmtpSecurity::Tls, [](TSmtpAccount& A) { A.Port = 70000; });
    // In a URL the "/" would end the host and the "@" would separate a user name, so such a host
    // must be refused as a whole.
    add("a name that is no host", tls, TSmtpSecurity::Tls, [](TSmtpAccount& A) { A.Host = "127.0.0.1/x@y"; });
    for (const TCase& c : cases) {
        auto client = Smtp::NewClient(c.Account);
        EXPECT_FALSE(client->Connect()) << c.Name;
        EXPECT_FALSE(client->Connected()) << c.Name;
        EXPECT_FALSE(client->LastError().empty()) << c.Name;
    }
    // Expecting 0 mails makes this a single look at the folder instead of a wait of five seconds.
    EXPECT_TRUE(tls.Mails(0).empty());
    // A plain connection without a password works.
    TSmtpAccount open = AccountFor(plain, TSmtpSecurity::None);
    // Same server and security as the refused password case; only the login differs, which shows
    // that the password was the reason there.
    open.Authentication = false;
    auto client = Smtp::NewClient(open);
    EXPECT_TRUE(client->Connect()) << client->LastError();
}

TEST(SmtpClient, AddressesThatCannotBeSentToRaise)
{
    TLoopbackSmtpSink sink(TLoopbackSmtpSink::smTls, "composer", "s3cret pass");
    ASSERT_TRUE(sink.Ready());
    auto client = Smtp::NewClient(AccountFor(sink, TSmtpSecurity::Tls));
    TMailMessage m;
    m.From = {"", "ann@example.org"};
    m.To = {{"", "bob@example.org"}};
    // This has to come before Connect(): the message is valid here, so only the missing connection
    // can raise.
    EXPECT_THROW(client->Send(m), Exception); // not connected
    ASSERT_TRUE(client->Connect());
    // One address has no "@", one carries a line break that would smuggle in a second RCPT
    // command, and one contains a blank.
    for (const char* bad : {"bob", "bob@example.org>\r\nRCPT TO:<eve@example.org", "a b@example.org"}) {
        m.To = {{"", bad}};
        EXPECT_THROW(client->Send(m), Exception) << bad;
    }
    m.To.clear();
    EXPECT_THROW(client->Send(m), Exception);
    // The good recipient is put back before the sender is spoiled, and the sender before the
    // attachment, so each exception has a single cause.
    m.To = {{"", "bob@example.org"}};
    m.From = {"", "nobody"};
    EXPECT_THROW(client->Send(m), Exception);
    m.From = {"", "ann@example.org"};
    m.AttachmentFile = std::string(CV_TEST_OUTPUT_DIR) + "/smtp/missing.sfd";
    EXPECT_THROW(client->Send(m), Exception);
    // A refused message must leave nothing at the server, also when only the attachment is
    // missing.
    EXPECT_TRUE(sink.Mails(0).empty());
}

} // namespace SmtpTestCases
