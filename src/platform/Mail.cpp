/*
 * Splits typed recipient text into names and addresses and builds the full text of a mail with
 * CRLF line ends. ComposeMessage drives the rest: it reads the attachment, writes the headers,
 * then adds the body and the file as base64. Names, subject and file name pass through HeaderText
 * before they are quoted or encoded, so a value cannot start a header line of its own. The
 * functions keep no state between calls but the random device behind RandomHex.
 */
#include "platform/Mail.h"

#include "platform/Exception.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace {

bool Blank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

std::string Trim(const std::string& Text)
{
    size_t start = 0, end = Text.size();
    while (start < end && Blank(Text[start])) ++start;
    while (end > start && Blank(Text[end - 1])) --end;
    return Text.substr(start, end - start);
}

bool PlainAscii(const std::string& Text)
{
    for (unsigned char c : Text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// Line breaks and other control characters never reach a header.
std::string HeaderText(const std::string& Text)
{
    std::string out;
    // Bytes from 0x80 up stay as they are, so UTF-8 characters survive; a CR LF pair becomes two
    // spaces.
    for (unsigned char c : Text) out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    return out;
}

// An encoded word (UTF-8, base64) when the text is not plain ASCII.
std::string EncodedText(const std::string& Text)
{
    const std::string clean = HeaderText(Text);
    if (PlainAscii(clean)) return clean;
    // Encoded words stay under 76 characters: 45 bytes a word, cut between characters.
    std::string out;
    size_t start = 0;
    while (start < clean.size()) {
        // 45 bytes make 60 base64 characters, and the 12 of the frame bring a word to 72. When a
        // two-byte character fills bytes 44 and 45, the byte at 45 is a continuation byte, so end
        // steps back to 44. The start + 1 bound keeps every word non-empty, so the loop advances
        // even on malformed UTF-8.
        size_t end = std::min(clean.size(), start + 45);
        while (end < clean.size() && end > start + 1 && (static_cast<unsigned char>(clean[end]) & 0xC0) == 0x80) --end;
        // A line break followed by a space continues the header; readers drop that gap between two
        // encoded words.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Mail::Base64(clean.substr(start, end - start), 0) + "?=";
        start = end;
    }
    return out;
}

std::string QuotedName(const std::string& Name)
{
    const std::string clean = HeaderText(Name);
    // An encoded word stands outside quotes, since readers do not decode it inside a quoted
    // string.
    if (!PlainAscii(clean)) return EncodedText(clean);
    std::string out = "\"";
    for (char c : clean) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string AddressList(const std::vector<TMailAddress>& List)
{
    std::string out;
    for (const TMailAddress& a : List) out += (out.empty() ? "" : ",\r\n ") + Mail::HeaderAddress(a);
    return out;
}

// The time is UTC, so the zone is a fixed +0000. The names come from tables because strftime would
// take them from the locale.
std::string DateHeader()
{
    static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[t.tm_wday], t.tm_mday,
                  Months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string RandomHex(int Bytes)
{
    static std::random_device device;
    std::string out;
    char digits[3];
    for (int i = 0; i < Bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(device() & 0xFF));
        out += digits;
    }
    return out;
}

// The file's name without its folder.
std::string FileNameOf(const std::string& Path)
{
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The filename parameter: quoted ASCII, else the RFC 2231 form.
std::string FileNameParameter(const std::string& Name)
{
    const std::string clean = HeaderText(Name);
    if (PlainAscii(clean)) {
        std::string out = "filename=\"";
        for (char c : clean) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    std::string out = "filename*=UTF-8''";
    char hex[4];
    for (unsigned char c : clean) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

namespace Mail {

size_t NextRecipientCut(const std::string& Text) { return Text.find_first_of(",;"); }

TMailAddress SplitRecipient(const std::string& Recipient)
{
    size_t open = Recipient.find('<');
    if (open == std::string::npos) open = Recipient.find('(');
    if (open == std::string::npos) return {"", Recipient};
    std::string address = Recipient.substr(open + 1);
    // With no closing bracket find gives npos and substr keeps the whole rest: "Ann <x" still
    // yields the address x.
    address = address.substr(0, address.find('>'));
    address = address.substr(0, address.find(')'));
    return {Recipient.substr(0, open), address};
}

// Each pass takes the text up to the next separator, then erases both. "a;;b" gives a, an empty
// piece that is dropped, and b.
std::vector<TMailAddress> ParseRecipients(const std::string& Text)
{
    std::vector<TMailAddress> list;
    std::string rest = Text;
    while (true) {
        const size_t cut = NextRecipientCut(rest);
        TMailAddress a = SplitRecipient(rest.substr(0, cut));
        a.Name = Trim(a.Name);
        a.Address = Trim(a.Address);
        if (!a.Address.empty()) list.push_back(a);
        if (cut == std::string::npos) break;
        rest.erase(0, cut + 1);
    }
    return list;
}

bool ValidAddress(const std::string& Address)
{
    const size_t at = Address.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= Address.size() || Address.size() > 254) return false;
    for (unsigned char c : Address)
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '(' || c == ')' || c == '"' || c == ',' ||
            c == ';' || c == '\\' || c == '[' || c == ']')
            return false;
    // The last "@" must also be the first, which rules out a second one.
    return Address.find('@') == at;
}

std::string HeaderAddress(const TMailAddress& Address)
{
    const std::string address = HeaderText(Address.Address);
    if (Address.Name.empty()) return address;
    return QuotedName(Address.Name) + " <" + address + ">";
}

std::string Base64(const std::string& Data, size_t LineLength)
{
    static const char Table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    // The break comes before the character that would overflow the line, so the result never ends
    // in a line break; ComposeMessage adds its own.
    auto put = [&](char c) {
        if (LineLength && column == LineLength) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    size_t i = 0;
    for (; i + 2 < Data.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(Data[i]) << 16 | static_cast<unsigned char>(Data[i + 1]) << 8 |
            static_cast<unsigned char>(Data[i + 2]);
        put(Table[v >> 18 & 63]);
        put(Table[v >> 12 & 63]);
        put(Table[v >> 6 & 63]);
        put(Table[v & 63]);
    }
    // One or two bytes remain. For "Ma", v is 0x4D6100, whose 6-bit groups 19, 22 and 4 give TWE,
    // and one "=" fills the four; a single byte gives two characters and two "=".
    if (i < Data.size()) {
        const bool two = i + 1 < Data.size();
        const unsigned v =
            static_cast<unsigned char>(Data[i]) << 16 | (two ? static_cast<unsigned char>(Data[i + 1]) << 8 : 0);
        put(Table[v >> 18 & 63]);
        put(Table[v >> 12 & 63]);
        put(two ? Table[v >> 6 & 63] : '=');
        put('=');
    }
    return out;
}

std::string ComposeMessage(const TMailMessage& Message)
{
    std::string attachment;
    if (!Message.AttachmentFile.empty()) {
        std::ifstream in(Message.AttachmentFile, std::ios::binary);
        std::ostringstream bytes;
        if (in) bytes << in.rdbuf();
        // The state of in is tested, not that of bytes: an empty file sets the fail bit of bytes
        // only, and goes out as an empty attachment.
        if (!in || in.bad()) throw Exception("The file \"" + Message.AttachmentFile + "\" cannot be read");
        attachment = bytes.str();
    }
    // Without an "@" rfind gives npos, and npos + 1 wraps to 0, so the whole address is tried as
    // the domain.
    std::string domain = Message.From.Address.substr(Message.From.Address.rfind('@') + 1);
    if (domain.empty() || !ValidAddress("x@" + domain)) domain = "localhost";
    // Base64 has no "_", so the boundary cannot occur inside a part's encoded data.
    const std::string boundary = "=_" + RandomHex(16);
    std::string m;
    m += "Date: " + DateHeader() + "\r\n";
    m += "Message-ID: <" + RandomHex(16) + "@" + domain + ">\r\n";
    m += "From: " + HeaderAddress(Message.From) + "\r\n";
    if (!Message.To.empty()) m += "To: " + AddressList(Message.To) + "\r\n";
    if (!Message.Cc.empty()) m += "Cc: " + AddressList(Message.Cc) + "\r\n";
    m += "Subject: " + EncodedText(Message.Subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // This block opens with its own headers: without an attachment they complete the mail's
    // header, otherwise they head the first part.
    const std::string text = "Content-Type: text/plain; charset=UTF-8\r\n"
                             "Content-Transfer-Encoding: base64\r\n\r\n" +
        Base64(Message.Body, 76) + "\r\n";
    if (Message.AttachmentFile.empty()) return m + text;
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + text;
    m += "--" + boundary + "\r\n";
    const std::string name = FileNameOf(Message.AttachmentFile);
    m += "Content-Type: application/octet-stream\r\n";
    m += "Content-Disposition: attachment; " + FileNameParameter(name) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += Base64(attachment, 76) + "\r\n";
    m += "--" + boundary + "--\r\n";
    return m;
}

} // namespace Mail
