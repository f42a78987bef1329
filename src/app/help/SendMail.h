#pragma once

// Mailing a score file: through the desktop's mail program, or directly over
// SMTP with the program's mail account; and the dialog "Mail to..".

#include "platform/Mail.h"
#include "services/ProgramServices.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TECCharButton;
class TECFormDesigner;
class TECFormLanguage;

namespace SendMail {

using Mail::NextRecipientCut;
using Mail::SplitRecipient;

// The main window's mail account; an empty one without a main window.
TMailAccount ProgramMailAccount();
// The SMTP side of Account; certificates to trust from SSL_CERT_FILE when set.
TSmtpAccount SmtpAccountOf(const TMailAccount& Account);

// Hands the message to the desktop's mail program: every recipient of the
// text as an addressee. 0 when the program took it, else the error code
// (MailProgram::mpNoMailProgram when there is none).
int SendByMapi(const std::string& Recipients, const std::string& Subject, const std::string& Body,
               const std::string& AttachmentFile);
// Sends the message over SMTP with Account (the program's when not given) to
// the recipients of Recipients and, as copies, of Copy. -1 when no connection
// could be made, 1 after sending; raises Exception when the server refuses
// the mail.
int SendBySmtp(const std::string& Recipients, const std::string& Subject, const std::string& Body,
               const std::string& AttachmentFile, const std::string& Copy = {});
int SendBySmtp(const TMailAccount& Account, const std::string& Recipients, const std::string& Subject,
               const std::string& Body, const std::string& AttachmentFile, const std::string& Copy = {});

// Sends through the mail program; only when there is none, asks whether to
// send over SMTP and does so. Tells the user of every failure. True when the
// message went out (to the mail program or the server).
bool Deliver(const std::string& Recipients, const std::string& Copy, const std::string& Subject,
             const std::string& Body, const std::string& AttachmentFile);

// Message Index of the mail dialog's translation.
std::string Message(int Index);

// The address book: offered the field's text, fills the chosen recipients;
// false when it cannot be used or was cancelled. By default the program's
// own book of the addresses mailed to before (ChooseKnownAddress).
extern std::function<bool(const std::string& FieldText, std::vector<TMailAddress>& Chosen)> AddressBook;

// The addresses mailed to before, the latest first (kept in the program's settings).
std::vector<TMailAddress> KnownAddresses();
// Puts the recipients of the text first in the known addresses.
void RememberAddresses(const std::string& Recipients);
// A list of the known addresses and those of the field's text, the field's
// ticked; Ok gives the ticked ones, last first as the mail dialog takes them.
bool ChooseKnownAddress(const std::string& FieldText, std::vector<TMailAddress>& Chosen);

} // namespace SendMail

class TFSendMail : public QDialog {
public:
    explicit TFSendMail(QWidget* AParent = nullptr);

    // Full path of the file to attach.
    std::string AttachmentFile;

    TECCharButton *CBTo = nullptr, *CBCopy = nullptr;
    QLineEdit *ETo = nullptr, *ECopy = nullptr, *ESubject = nullptr;
    QLabel* LSubject = nullptr;
    QPlainTextEdit* MBody = nullptr;
    QPushButton *BBSend = nullptr, *BBCancel = nullptr;
    TECFormLanguage* FLSendMail = nullptr;

    void BBSendClick();
    // Sender is CBTo or CBCopy.
    void CBToClick(TECCharButton* Sender);

private:
    TECFormDesigner* FDesigner = nullptr;
};
