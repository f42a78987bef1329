#include "help/SendMail.h"

#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "services/BrevantInterface.h"
#include "services/FormPlace.h"
#include "services/MessageBlock.h"
#include "services/ProgramServices.h"
#include "services/Routins.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>
#include <exception>

namespace {

constexpr const char* FormName = "FSendMail";

std::string Trimmed(const QLineEdit* Edit) { return Edit->text().trimmed().toStdString(); }

void Notice(const std::string& Text, int IconKind = 0)
{
    MessageBlock::ShowMessageBlock(SendMail::Message(0), Text, IconKind, {}, nullptr, TFMessageBlock::mbOk);
}

} // namespace

namespace SendMail {

std::function<bool(const std::string&, std::vector<TMailAddress>&)> AddressBook;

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
    smtp.Security = Account.Security == TMailSecurity::StartTls ? TSmtpSecurity::StartTls
        : Account.Security == TMailSecurity::None               ? TSmtpSecurity::None
                                                                : TSmtpSecurity::Tls;
    smtp.Authentication = Account.Authentication;
    smtp.UserId = Account.UserId;
    smtp.Password = Account.Password;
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
    const std::string all = Copy.empty() ? Recipients : Recipients + ";" + Copy;
    const int mapi = SendByMapi(all, Subject, Body, AttachmentFile);
    if (mapi == MailProgram::mpSent) return true;
    if (mapi != MailProgram::mpNoMailProgram) {
        Notice(Routins::ReplacePlaceholder(Message(5), std::to_string(mapi)));
        return false;
    }
    const TMailAccount account = ProgramMailAccount();
    if (account.Server.empty()) {
        Notice(Message(6));
        return false;
    }
    if (MessageBlock::ShowMessageBlock(Message(0), Routins::ReplacePlaceholder(Message(4), account.Server), 1, {},
                                       nullptr, TFMessageBlock::mbYes | TFMessageBlock::mbNo) != TFMessageBlock::mrYes)
        return false;
    try {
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

std::string Message(int Index)
{
    QObject owner;
    owner.setObjectName(FormName);
    TECFormLanguage language(&owner);
    return language.GetMessage(Index);
}

} // namespace SendMail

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

    FLSendMail->SetLanguage("ENU");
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
    const std::string copy = Trimmed(ECopy).empty() ? std::string() : ECopy->text().toStdString();
    if (SendMail::Deliver(ETo->text().toStdString(), copy, ESubject->text().toStdString(),
                          MBody->toPlainText().toStdString(), AttachmentFile))
        accept();
}

void TFSendMail::CBToClick(TECCharButton* Sender)
{
    QLineEdit* field = Sender == CBCopy ? ECopy : ETo;
    std::vector<TMailAddress> chosen;
    if (!SendMail::AddressBook || !SendMail::AddressBook(field->text().toStdString() + " ", chosen)) return;
    std::string text;
    for (auto r = chosen.rbegin(); r != chosen.rend(); ++r)
        text += (text.empty() ? "" : ";") + r->Name + "<" + r->Address + ">";
    field->setText(QString::fromStdString(text));
}
