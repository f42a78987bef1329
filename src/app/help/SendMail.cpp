/*
 * Sends a message with an attached file by one of two routes and keeps the addresses it went to.
 * The dialog's Send button passes its texts to Deliver, which tries the desktop's mail program and
 * turns to SMTP only when there is none and the user agrees. After a success the recipients go to
 * the head of the address book in the program's settings and the dialog closes. The To and Copy
 * buttons pass a field's text to the replaceable AddressBook function and rebuild the field from
 * its answer. Recipients travel as one text separated by ";" and are parsed where single addresses
 * are needed.
 */
#include "help/SendMail.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "platform/IniFile.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

constexpr const char* FormName = "FSendMail";

std::string Trimmed(const QLineEdit* Edit) { return Edit->text().trimmed().toStdString(); }

// The caption is message 0 of the mail dialog's translation, fetched anew for each notice, so this
// works without an open dialog.
void Notice(const std::string& Text, int IconKind = 0)
{
    MessageBlock::ShowMessageBlock(SendMail::Message(0), Text, IconKind, {}, nullptr, TFMessageBlock::mbOk);
}

} // namespace

namespace SendMail {

// May be replaced, or emptied: CBToClick then leaves its field alone. A replacement has to give
// the chosen recipients last first, as ChooseKnownAddress does.
std::function<bool(const std::string&, std::vector<TMailAddress>&)> AddressBook = ChooseKnownAddress;

namespace {

constexpr const char* BookSection = "AddressBook";
// The book takes up the keys Address0 to Address39 of its section.
constexpr int BookSize = 40;

// The form stored in the settings and shown in the list. KnownAddresses parses it back, so it must
// stay one that ParseRecipients can read as a single recipient.
std::string BookEntry(const TMailAddress& A) { return A.Name.empty() ? A.Address : A.Name + " <" + A.Address + ">"; }

// Only the address counts, in any case: the same address under two names is one entry.
bool SameAddress(const TMailAddress& A, const TMailAddress& B)
{
    return QString::fromStdString(A.Address).compare(QString::fromStdString(B.Address), Qt::CaseInsensitive) == 0;
}

} // namespace

std::vector<TMailAddress> KnownAddresses()
{
    std::vector<TMailAddress> known;
    TIniFile* ini = ProgramSettings();
    if (!ini) return known;
    // All slots are read, since an empty or unreadable one does not mark the end of the book. A
    // slot counts only when it gives exactly one recipient with a valid address.
    for (int i = 0; i < BookSize; ++i) {
        const std::vector<TMailAddress> one =
            Mail::ParseRecipients(ini->ReadString(BookSection, "Address" + std::to_string(i), ""));
        if (one.size() == 1 && Mail::ValidAddress(one.front().Address)) known.push_back(one.front());
    }
    return known;
}

// Builds the new book from the recipients just used, followed by the known ones not among them.
// With a, b, c stored, a mail to c and d leaves c, d, a, b.
void RememberAddresses(const std::string& Recipients)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    std::vector<TMailAddress> book;
    // Read before the writing below, which reuses the same keys.
    const std::vector<TMailAddress> known = KnownAddresses();
    for (TMailAddress a : Mail::ParseRecipients(Recipients)) {
        if (!Mail::ValidAddress(a.Address)) continue;
        // An address typed bare keeps the name it was known by.
        if (a.Name.empty())
            for (const TMailAddress& k : known)
                if (SameAddress(a, k)) a.Name = k.Name;
        book.push_back(a);
    }
    for (const TMailAddress& a : known)
        if (std::none_of(book.begin(), book.end(), [&](const TMailAddress& b) { return SameAddress(a, b); }))
            book.push_back(a);
    // Every slot is written: those past the end of the book are blanked, or old entries would come
    // back as duplicates. Entries beyond the fortieth, the longest unused, fall out.
    for (int i = 0; i < BookSize; ++i)
        ini->WriteString(BookSection, "Address" + std::to_string(i),
                         i < static_cast<int>(book.size()) ? BookEntry(book[static_cast<size_t>(i)]) : "");
}

// Rows and the vector "all" share their indexes: the field's recipients first, then the known ones
// not among them. The list must therefore stay unsorted, as both the ticks and the result rely on
// the row number.
bool ChooseKnownAddress(const std::string& FieldText, std::vector<TMailAddress>& Chosen)
{
    std::vector<TMailAddress> field, all;
    for (const TMailAddress& a : Mail::ParseRecipients(FieldText))
        if (!a.Address.empty()) field.push_back(a);
    all = field;
    for (const TMailAddress& a : KnownAddresses())
        if (std::none_of(all.begin(), all.end(), [&](const TMailAddress& b) { return SameAddress(a, b); }))
            all.push_back(a);
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("FAddressBook");
    dialog.setWindowTitle(QString::fromStdString(Message(8)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("LBAddresses");
    for (size_t i = 0; i < all.size(); ++i) {
        auto* row = new QListWidgetItem(QString::fromStdString(BookEntry(all[i])), list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(i < field.size() ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(360, 280);
    // Cancel leaves Chosen as it was. Ok with nothing ticked is still true, with Chosen empty, and
    // the mail dialog then empties its field.
    if (dialog.exec() != QDialog::Accepted) return false;
    Chosen.clear();
    // Runs from the bottom up: with A and C ticked out of A, B, C, Chosen becomes C, A, which
    // CBToClick turns round again to "A;C".
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->item(i)->checkState() == Qt::Checked) Chosen.push_back(all[static_cast<size_t>(i)]);
    return true;
}

TMailAccount ProgramMailAccount()
{
    TProgramServices* services = ProgramServices();
    return services ? services->MailAccount() : TMailAccount();
}

TSmtpAccount SmtpAccountOf(const TMailAccount& Account)
{
    TSmtpAccount smtp;
    smtp.Host = Account.Server;
    smtp.Port = Account.Port;
    // Tls is the fallback, so a security kind not named here is sent encrypted, not in the clear.
    smtp.Security = Account.Security == TMailSecurity::StartTls ? TSmtpSecurity::StartTls
        : Account.Security == TMailSecurity::None               ? TSmtpSecurity::None
                                                                : TSmtpSecurity::Tls;
    smtp.Authentication = Account.Authentication;
    smtp.UserId = Account.UserId;
    smtp.Password = Account.Password;
    // Without the variable CaFile keeps the default of TSmtpAccount.
    if (const char* file = std::getenv("SSL_CERT_FILE")) smtp.CaFile = file;
    return smtp;
}

int SendByMapi(const std::string& Recipients, const std::string& Subject, const std::string& Body,
               const std::string& AttachmentFile)
{
    return MailProgram::Compose(Mail::ParseRecipients(Recipients), Subject, Body, AttachmentFile);
}

int SendBySmtp(const std::string& Recipients, const std::string& Subject, const std::string& Body,
               const std::string& AttachmentFile, const std::string& Copy)
{
    return SendBySmtp(ProgramMailAccount(), Recipients, Subject, Body, AttachmentFile, Copy);
}

// Recipients and Copy stay apart here, as To and Cc. Only a missing connection is told by the
// result; errors raised by the client pass through to the caller, and Deliver shows their text.
int SendBySmtp(const TMailAccount& Account, const std::string& Recipients, const std::string& Subject,
               const std::string& Body, const std::string& AttachmentFile, const std::string& Copy)
{
    std::unique_ptr<TSmtpClient> client = Smtp::NewClient(SmtpAccountOf(Account));
    client->Connect();
    if (!client->Connected()) return -1;
    TMailMessage message;
    message.Subject = Subject;
    message.To = Mail::ParseRecipients(Recipients);
    message.Cc = Mail::ParseRecipients(Copy);
    message.From = {Account.Name, Account.Address};
    message.Body = Body;
    message.AttachmentFile = AttachmentFile;
    client->Send(message);
    client->Disconnect();
    return 1;
}

bool Deliver(const std::string& Recipients, const std::string& Copy, const std::string& Subject,
             const std::string& Body, const std::string& AttachmentFile)
{
    // The mail program takes a single list, so the copies join the addressees. The ";" is added
    // only when there are copies, to leave no empty recipient at the end.
    const std::string all = Copy.empty() ? Recipients : Recipients + ";" + Copy;
    const int mapi = SendByMapi(all, Subject, Body, AttachmentFile);
    if (mapi == MailProgram::mpSent) return true;
    // An error of an existing mail program ends the attempt; SMTP is offered only when there is no
    // such program.
    if (mapi != MailProgram::mpNoMailProgram) {
        Notice(Routins::ReplacePlaceholder(Message(5), std::to_string(mapi)));
        return false;
    }
    // Read once and used for both the question and the sending, so the server the user agrees to
    // is the one that gets the mail.
    const TMailAccount account = ProgramMailAccount();
    if (account.Server.empty()) {
        Notice(Message(6));
        return false;
    }
    if (MessageBlock::ShowMessageBlock(Message(0), Routins::ReplacePlaceholder(Message(4), account.Server), 1, {},
                                       nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return false;
    try {
        // Qt stacks override cursors, so this one must be taken back on the normal path and in the
        // handler alike. Both do so before a notice opens, which would otherwise appear under the
        // wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int smtp = SendBySmtp(account, Recipients, Subject, Body, AttachmentFile, Copy);
        QApplication::restoreOverrideCursor();
        if (smtp < 0) {
            Notice(Message(3));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        Notice(e.what());
        return false;
    }
}

// A temporary object with the form's name stands in for the dialog as owner, so the texts can be
// had while no TFSendMail exists. Being declared second, language is destroyed before its owner.
std::string Message(int Index)
{
    QObject owner;
    owner.setObjectName(FormName);
    TECFormLanguage language(&owner);
    return language.GetMessage(Index);
}

} // namespace SendMail

// The controls are placed on the client widget that SkinForm returns, not on the dialog itself.
// They are laid out for its 550 by 250: the edits, the body and Cancel all end at 542, which
// leaves a margin of 8.
TFSendMail::TFSendMail(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(FormName);
    setWindowTitle("Mail to..");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QWidget* client = FormPlace::SkinForm(this, BrevantInterface::skNormal, 550, 250, &FDesigner);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE));
    client->setPalette(palette);
    FLSendMail = new TECFormLanguage(this);
    FLSendMail->setObjectName("FLSendMail");

    // Makes one row, a flat button with its edit beside it. The pointers are taken by reference,
    // so the call fills the dialog's own members.
    auto field = [client](TECCharButton*& Button, QLineEdit*& Edit, const char* Name, const char* EditName,
                          const char* Caption, int Top) {
        Button = new TECCharButton(client);
        Button->setObjectName(Name);
        Button->SetCaption(Caption);
        Button->SetFlat(true);
        Button->setGeometry(8, Top, 60, 21);
        Edit = new QLineEdit(client);
        Edit->setObjectName(EditName);
        Edit->setGeometry(76, Top, 466, 21);
    };
    field(CBTo, ETo, "CBTo", "ETo", "To", 8);
    field(CBCopy, ECopy, "CBCopy", "ECopy", "Copy", 36);
    LSubject = new QLabel("Subject", client);
    LSubject->setObjectName("LSubject");
    LSubject->setGeometry(8, 64, 60, 21);
    LSubject->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ESubject = new QLineEdit(client);
    ESubject->setObjectName("ESubject");
    ESubject->setGeometry(76, 64, 466, 21);
    MBody = new QPlainTextEdit(client);
    MBody->setObjectName("MBody");
    MBody->setGeometry(8, 92, 534, 118);
    BBSend = new QPushButton("Send", client);
    BBSend->setObjectName("BBSend");
    BBSend->setGeometry(382, 218, 75, 25);
    BBSend->setDefault(true);
    BBCancel = new QPushButton("Cancel", client);
    BBCancel->setObjectName("BBCancel");
    BBCancel->setGeometry(467, 218, 75, 25);
    CBTo->SetOnClick([this](TObject*) { CBToClick(CBTo); });
    CBCopy->SetOnClick([this](TObject*) { CBToClick(CBCopy); });
    connect(BBSend, &QPushButton::clicked, this, [this] { BBSendClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the controls have their object names and English captions, so that all of them
    // are there to be translated.
    FLSendMail->SetLanguage("ENU");
    // Centres the window on the primary screen first; the bounds read afterwards can still replace
    // that position.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    FormPlace::ReadBounds(this, FormName, false);
    FormPlace::KeepBounds(this, FormName);
}

void TFSendMail::BBSendClick()
{
    if (Trimmed(ETo).empty()) {
        MessageBlock::ShowMessageBlock(FLSendMail->GetMessage(0), FLSendMail->GetMessage(2), 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
        ETo->setFocus();
        return;
    }
    // A copy field of blanks counts as empty, so Deliver adds no separator for it.
    const std::string copy = Trimmed(ECopy).empty() ? std::string() : ECopy->text().toStdString();
    // The addresses are remembered and the dialog closed only after a delivery. On a failure or a
    // refusal it stays open with its texts, ready for another try.
    if (SendMail::Deliver(ETo->text().toStdString(), copy, ESubject->text().toStdString(),
                          MBody->toPlainText().toStdString(), AttachmentFile)) {
        SendMail::RememberAddresses(copy.empty() ? ETo->text().toStdString() : ETo->text().toStdString() + ";" + copy);
        accept();
    }
}

// Replaces the whole field with the answer, so recipients unticked in the book disappear from it.
// When the book is cancelled the field stays as it is.
void TFSendMail::CBToClick(TECCharButton* Sender)
{
    QLineEdit* field = Sender == CBCopy ? ECopy : ETo;
    std::vector<TMailAddress> chosen;
    if (!SendMail::AddressBook || !SendMail::AddressBook(field->text().toStdString() + " ", chosen)) return;
    std::string text;
    // The answer comes last first, so it is read backwards to restore the order of the list. The
    // result has the form "Ann<a@b>;c@d", with a bare address where there is no name.
    for (auto r = chosen.rbegin(); r != chosen.rend(); ++r)
        text += (text.empty() ? "" : ";") + (r->Name.empty() ? r->Address : r->Name + "<" + r->Address + ">");
    field->setText(QString::fromStdString(text));
}
