#pragma once

#include <memory>
#include <string>
#include <vector>

// Mail: recipients as people write them, the message text of a mail with an
// attached file, the SMTP transport and the desktop's mail program.

// A recipient: a bare address, or a name with the address.
struct TMailAddress {
    std::string Name;
    std::string Address;
    bool operator==(const TMailAddress&) const = default;
};

// A mail as the program sends it; texts are UTF-8.
struct TMailMessage {
    TMailAddress From;
    std::vector<TMailAddress> To;
    std::vector<TMailAddress> Cc;
    std::string Subject;
    std::string Body;
    // Full path of the file to attach; empty for none.
    std::string AttachmentFile;
};

// How the SMTP connection is protected: TLS from the start, a plain
// connection that must turn to TLS (STARTTLS) before anything is sent, or
// none (then without a password).
enum class TSmtpSecurity { Tls, StartTls, None };

// The SMTP server and the sign-in.
struct TSmtpAccount {
    std::string Host;
    int Port = 25;
    TSmtpSecurity Security = TSmtpSecurity::Tls;
    bool Authentication = false;
    std::string UserId;
    std::string Password;
    // Certificates to trust (a PEM file); empty: the system's.
    std::string CaFile;
};

namespace Mail {

// The end of the first recipient of a text that holds them separated by ","
// or ";": the first of either; npos for the last.
size_t NextRecipientCut(const std::string& Text);
// One recipient: when it holds "<" (else "("), the name is the text before it
// and the address the text after it up to ">" and then ")"; otherwise the
// address is the whole text. Nothing is trimmed.
TMailAddress SplitRecipient(const std::string& Recipient);
// The recipients of a text that holds them separated by "," or ";": each a
// bare address or a name followed by the address in "<" ">" or "(" ")";
// blanks around the parts and empty pieces are dropped.
std::vector<TMailAddress> ParseRecipients(const std::string& Text);
// True for an address that can stand in an SMTP envelope: local part, "@"
// and domain, no blanks, no control characters, no brackets or quotes.
bool ValidAddress(const std::string& Address);
// The address as a header shows it: the bare address, or the name (encoded
// when it is not plain ASCII) with the address in angle brackets.
std::string HeaderAddress(const TMailAddress& Address);
// The text of Message with CRLF line ends: headers (Date, Message-ID, From,
// To, Cc, Subject) and a body part, plus the attachment's bytes in base64 when
// there is one. Raises Exception when the attachment cannot be read.
std::string ComposeMessage(const TMailMessage& Message);
// Base64 of Data, in lines of LineLength characters (0: one line).
std::string Base64(const std::string& Data, size_t LineLength);

} // namespace Mail

// A connection to an SMTP server.
class TSmtpClient {
public:
    virtual ~TSmtpClient() = default;
    // Opens the connection: greeting, TLS (or STARTTLS), the sign-in. False
    // when no connection could be made; LastError tells why.
    virtual bool Connect() = 0;
    virtual bool Connected() const = 0;
    // Sends Message to every address of To and Cc on the open connection;
    // raises Exception with the server's answer when the mail is refused.
    virtual void Send(const TMailMessage& Message) = 0;
    virtual void Disconnect() = 0;
    const std::string& LastError() const { return FLastError; }

protected:
    std::string FLastError;
};

namespace Smtp {

// The libcurl client for Account.
std::unique_ptr<TSmtpClient> NewClient(const TSmtpAccount& Account);

} // namespace Smtp

// The desktop's mail program, opened with a new message for the user to send.
namespace MailProgram {

// Results, with the numbers of the system mail interface's error codes.
enum {
    mpSent = 0,
    mpFailure = 2,
    // No mail program to hand the message to.
    mpNoMailProgram = 3,
    mpAttachmentNotFound = 11,
    mpAttachmentOpenFailure = 12,
    mpUnknownRecipient = 14
};

// Opens a new message to Recipients with the subject, text and attached file
// in the mail program; mpSent when the program took it.
int Compose(const std::vector<TMailAddress>& Recipients, const std::string& Subject, const std::string& Body,
            const std::string& AttachmentFile);

} // namespace MailProgram
