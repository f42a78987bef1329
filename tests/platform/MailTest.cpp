// Recipients as people write them, addresses an envelope can carry, and the
// message text of a mail.

#include "platform/Mail.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace MailTestCases {

// NextRecipientCut returns the position of the separator, 3 after the three characters of a@x, or
// npos if there is none. SplitRecipient keeps the blanks around its parts, while ParseRecipients
// trims them, so a caller of SplitRecipient has to trim for itself.
TEST(MailRecipients, CutSplitAndParse)
{
    // The first separator of either kind ends a recipient.
    EXPECT_EQ(Mail::NextRecipientCut("a@x;b@y, c@z"), 3u);
    EXPECT_EQ(Mail::NextRecipientCut("a@x, b@y;c@z"), 3u);
    EXPECT_EQ(Mail::NextRecipientCut("a@x"), std::string::npos);
    // A name with its blank, the bare address; nothing trimmed.
    EXPECT_EQ(Mail::SplitRecipient("Bob <bob@x>"), (TMailAddress{"Bob ", "bob@x"}));
    EXPECT_EQ(Mail::SplitRecipient("Bob (bob@x)"), (TMailAddress{"Bob ", "bob@x"}));
    EXPECT_EQ(Mail::SplitRecipient(" bob@x"), (TMailAddress{"", " bob@x"}));
    // The first closing bracket of either kind ends the address, even if it does not match the
    // opening one.
    EXPECT_EQ(Mail::SplitRecipient("Bob <bob@x) >"), (TMailAddress{"Bob ", "bob@x"}));

    struct TCase {
        const char* Text;
        std::vector<TMailAddress> Expected;
    };
    // Pieces with nothing but blanks between separators are dropped, so the fifth text gives one
    // recipient.
    const TCase cases[] = {
        {"a@x,b@y", {{"", "a@x"}, {"", "b@y"}}},
        {"a@x;b@y", {{"", "a@x"}, {"", "b@y"}}},
        // Both kinds of separator in one text give three recipients.
        {"a@x; b@y, c@z", {{"", "a@x"}, {"", "b@y"}, {"", "c@z"}}},
        {"Bob Player <bob@x>; (carol@y)", {{"Bob Player", "bob@x"}, {"", "carol@y"}}},
        {" ; a@x ;; ,", {{"", "a@x"}}},
        {"", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Mail::ParseRecipients(c.Text), c.Expected) << c.Text;
}

TEST(MailRecipients, ValidAddresses)
{
    for (const char* good : {"a@x", "first.last+tag@example.org", "x@sub.example.org"})
        EXPECT_TRUE(Mail::ValidAddress(good)) << good;
    // Blanks, line breaks, brackets, quotes and separators are all refused, since any of them
    // could end or split the address within an envelope command.
    for (const char* bad :
         {"", "a", "@x", "a@", "a@b@c", "a b@x", "a@x\r\nRCPT TO:<e@x>", "<a@x>", "a@x>", "a,b@x", "\"a\"@x", "a@x;"})
        EXPECT_FALSE(Mail::ValidAddress(bad)) << bad;
}

TEST(MailMessage, Base64)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(Mail::Base64(plain, 0), encoded);
    // 60 bytes become 80 characters, so one break falls after the 76th. The 0 above asks for no
    // breaks.
    EXPECT_EQ(Mail::Base64(std::string(60, 'a'), 76).find("\r\n"), 76u);
}

TEST(MailMessage, HeadersCarryNoLineBreaksAndEncodeWhatIsNotAscii)
{
    TMailMessage m;
    m.From = {"Ann \"A\" Composer", "ann@example.org"};
    m.To = {{"", "bob@example.org"}, {"J\xC3\xBCrgen", "j@example.org"}};
    m.Cc = {{"", "carol@example.org\r\nBcc: eve@example.org"}};
    m.Subject = "Hello\r\nBcc: eve@example.org";
    m.Body = "text";
    const std::string text = Mail::ComposeMessage(m);
    // The headers end at the first empty line; the Base64 body follows it.
    const std::string headers = text.substr(0, text.find("\r\n\r\n"));
    EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(headers.find("From: \"Ann \\\"A\\\" Composer\" <ann@example.org>\r\n"), std::string::npos);
    // Each further recipient starts on a folded line, a line break followed by a blank. The name
    // that is not ASCII becomes an encoded word, while its address stays plain.
    EXPECT_NE(headers.find("To: bob@example.org,\r\n =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\r\n"), std::string::npos);
    // CR and LF each become a blank, hence the two blanks, and Bcc stays part of the subject.
    EXPECT_NE(headers.find("Subject: Hello  Bcc: eve@example.org\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\ndGV4dA==\r\n"), std::string::npos);
    EXPECT_EQ(text.find("multipart"), std::string::npos);
    // Every line ends in CRLF.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
}

TEST(MailMessage, AnAttachmentThatCannotBeReadRaises)
{
    TMailMessage m;
    m.From = {"", "ann@example.org"};
    m.AttachmentFile = (std::filesystem::path(CV_TEST_OUTPUT_DIR) / "no-such-file.sfd").string();
    // Raising here means that the caller never gets a message text without its attachment.
    EXPECT_THROW(Mail::ComposeMessage(m), Exception);
}

} // namespace MailTestCases
