// Mail through the desktop's mail program (xdg-email faked on the PATH), the
// mail dialog's picture and its address book buttons.

#include "help/SendMail.h"
#include "../ModalAnswers.h"
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "services/ProgramSettings.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace SendMailTestCases {

namespace {

namespace fs = std::filesystem;

// A folder first on the PATH whose xdg-email writes its arguments, one a
// line, to a log and exits with FAKE_XDG_EMAIL_EXIT; without Fake the folder
// has no xdg-email and is the whole PATH.
class TFakeMailProgram {
public:
    explicit TFakeMailProgram(bool Fake)
    {
        // The folder is named after the running test, so an object of this class can be made only
        // while a test runs.
        Folder = fs::path(CV_TEST_OUTPUT_DIR) / "sendmail" /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + (Fake ? "-fake" : "-none"));
        // Clears the log of an earlier run, which Arguments would otherwise read as this one's.
        fs::remove_all(Folder);
        fs::create_directories(Folder / "bin");
        Log = Folder / "xdg-email.log";
        // Copied at once, because the setenv below may invalidate the pointer getenv gave.
        if (const char* old = std::getenv("PATH")) FOldPath = old;
        if (Fake) {
            // The script logs its arguments first and checks them afterwards, so a refused call
            // can still be read. Each call overwrites the log, which therefore holds the last call
            // alone.
            const fs::path script = Folder / "bin" / "xdg-email";
            // As xdg-email, it refuses an option without its value.
            std::ofstream(script)
                << "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                << Log.string()
                << "'\nwhile [ $# -gt 0 ]; do\n"
                   "  case \"$1\" in --subject|--body|--attach) [ -n \"$2\" ] || exit 1; shift;; esac\n"
                   "  shift\ndone\nexit ${FAKE_XDG_EMAIL_EXIT:-0}\n";
            // Without the execute right the search along the PATH would not take the script as a
            // program.
            fs::permissions(script, fs::perms::owner_all);
            ::setenv("PATH", ((Folder / "bin").string() + ":" + FOldPath.value_or("/usr/bin:/bin")).c_str(), 1);
        } else {
            ::setenv("PATH", (Folder / "bin").c_str(), 1);
        }
    }
    ~TFakeMailProgram()
    {
        // A PATH that was not set at the start is removed again, not left empty. The exit code is
        // dropped as well, so the next fake program starts out with success.
        if (FOldPath)
            ::setenv("PATH", FOldPath->c_str(), 1);
        else
            ::unsetenv("PATH");
        ::unsetenv("FAKE_XDG_EMAIL_EXIT");
    }
    // Gives one entry for each line of the log, so an argument with a line break comes back as
    // two. With no log the result is empty.
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path Folder, Log;

private:
    // Empty if there was no PATH when the object was made.
    std::optional<std::string> FOldPath;
};

} // namespace

TEST(SendMail, TheMailProgramGetsEveryRecipientTheSubjectTextAndFile)
{
    TFakeMailProgram program(true);
    const std::string file = (program.Folder / "Sonata.sfd").string();
    // The attachment has to exist, since a missing one is reported before anything else can be
    // seen of the call.
    std::ofstream(file) << "score";
    // Semicolon and comma both part recipients, and a name with its angle brackets is dropped,
    // leaving the bare address.
    EXPECT_EQ(SendMail::SendByMapi("Bob <bob@example.org>; carol@example.org, dave@example.org", "Sonata",
                                   "Two lines\nof text", file),
              0);
    // The body is one argument with a line break in it, so it fills two lines of the log.
    EXPECT_EQ(program.Arguments(),
              (std::vector<std::string>{"--utf8", "--subject", "Sonata", "--body", "Two lines", "of text", "--attach",
                                        file, "bob@example.org", "carol@example.org", "dave@example.org"}));
    // Without a file no --attach; an empty subject or text is left out.
    struct TShort {
        const char* Subject;
        const char* Body;
        std::vector<std::string> Arguments;
    };
    // An option with an empty value would make the fake program exit with 1, so the result 0 below
    // already needs the option left out.
    const TShort shorts[] = {
        {"S", "", {"--utf8", "--subject", "S", "bob@example.org"}},
        {"", "Text", {"--utf8", "--body", "Text", "bob@example.org"}},
        {"", "", {"--utf8", "bob@example.org"}},
    };
    for (const TShort& c : shorts) {
        EXPECT_EQ(SendMail::SendByMapi("bob@example.org", c.Subject, c.Body, ""), 0) << c.Subject << "|" << c.Body;
        EXPECT_EQ(program.Arguments(), c.Arguments);
    }

    struct TCase {
        const char* Exit;
        const char* Recipients;
        std::string File;
        int Expected;
    };
    // The first three rows turn an exit code into a result. In the last three the program would
    // report success, so the refusal must come from SendByMapi: for a file that is not there, for
    // a recipient that would read as an option and for a mailto text bringing fields of its own.
    const TCase cases[] = {
        {"3", "bob@example.org", file, MailProgram::mpNoMailProgram}, // no tool to open a mail program
        {"4", "bob@example.org", file, MailProgram::mpNoMailProgram}, // no mail program to open
        {"1", "bob@example.org", file, MailProgram::mpFailure},
        {"0", "bob@example.org", file + ".missing", MailProgram::mpAttachmentNotFound},
        {"0", "-x@example.org", file, MailProgram::mpUnknownRecipient},
        {"0", "mailto:bob@example.org?attach=/etc/passwd", file, MailProgram::mpUnknownRecipient},
    };
    // The exit code reaches the script through the environment, which a started program inherits.
    for (const TCase& c : cases) {
        ::setenv("FAKE_XDG_EMAIL_EXIT", c.Exit, 1);
        EXPECT_EQ(SendMail::SendByMapi(c.Recipients, "S", "", c.File), c.Expected) << c.Exit << " " << c.Recipients;
    }
}

TEST(SendMail, WithoutXdgEmailThereIsNoMailProgram)
{
    // The PATH is now one empty folder, so an xdg-email installed on the machine cannot be found
    // either.
    TFakeMailProgram program(false);
    EXPECT_EQ(SendMail::SendByMapi("bob@example.org", "S", "", ""), MailProgram::mpNoMailProgram);
}

// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control.
TEST(SendMail, ItsTextsStandInTheChosenLanguage)
{
    QObject owner;
    TECLanguage engine(&owner);
    // Loaded before the dialog is made, so the caption "A" shows that a new dialog takes up the
    // current language by itself.
    engine.LoadLanguage("ITA");
    TFSendMail dialog;
    EXPECT_EQ(dialog.CBTo->Caption().toStdString(), "A");
    const struct {
        const char* Code;
        const char* Title;
        const char* Copy;
        const char* Send;
    } cases[] = {{"DEU", "Per E-Mail senden", "Kopie", "Senden"},
                 {"RUS",
                  "\u041e\u0442\u043f\u0440\u0430\u0432\u0438\u0442\u044c \u043f\u043e \u043f\u043e\u0447\u0442\u0435",
                  "\u041a\u043e\u043f\u0438\u044f", "\u041e\u0442\u043f\u0440\u0430\u0432\u0438\u0442\u044c"},
                 {"ENU", "Mail to..", "Copy", "Send"}};
    // The same dialog stays alive through the loop, so its texts can change only by following the
    // engine.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        // Looked up anew after each load, as the entries belong to the language just loaded.
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FSendMail");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 6u);
        // An entry naming no control of the dialog would be listed here, which catches a control
        // renamed without its language record.
        EXPECT_TRUE(dialog.FLSendMail->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(dialog.CBCopy->Caption().toStdString(), c.Copy);
        EXPECT_EQ(dialog.BBSend->text().toStdString(), c.Send);
    }
}

TEST(SendMail, TheDialogsPictureAndItsAddressBook)
{
    TFSendMail dialog;
    EXPECT_EQ(dialog.windowTitle(), "Mail to..");
    dialog.ETo->setText("Ann <ann@example.org>");
    dialog.ESubject->setText("Sonata in C");
    dialog.show();
    const QImage picture = dialog.grab().toImage();
    const fs::path out = fs::path(CV_TEST_OUTPUT_DIR) / "sendmail";
    // No fake mail program is made in this test, so nothing else has created the folder yet.
    fs::create_directories(out);
    ASSERT_TRUE(picture.save(QString::fromStdString((out / "send-mail.png").string())));
    const QWidget* client = dialog.MBody->parentWidget();
    EXPECT_EQ(client->size(), QSize(550, 250));
    // A point 2 pixels in from the lower left corner, where no control lies and the background
    // shows. It is mapped to the dialog because the picture covers the whole dialog.
    const QPoint corner = client->mapTo(&dialog, QPoint(2, client->height() - 2));
    // The picture counts device pixels: on a screen of ratio 2 the point (2, 248) is found at (4,
    // 496).
    EXPECT_EQ(picture.pixelColor(corner * picture.devicePixelRatio()), QColor(0xD2, 0xD8, 0xEE));
    // Every control inside the client area, the buttons at the bottom right.
    for (QWidget* w : {static_cast<QWidget*>(dialog.CBTo), static_cast<QWidget*>(dialog.ECopy),
                       static_cast<QWidget*>(dialog.MBody), static_cast<QWidget*>(dialog.BBCancel)})
        EXPECT_TRUE(client->rect().contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_GT(dialog.BBSend->y(), dialog.MBody->geometry().bottom());

    // The book's choice, last first, replaces the field; a failing book changes nothing.
    std::string offered;
    // Stands in for the book: it keeps the text it was offered and chooses A, then B.
    SendMail::AddressBook = [&](const std::string& Text, std::vector<TMailAddress>& Chosen) {
        offered = Text;
        Chosen = {{"A", "a@example.org"}, {"B", "b@example.org"}};
        return true;
    };
    dialog.CBCopy->Click();
    // The copy field was never filled, and the button hands an empty field over as one space.
    EXPECT_EQ(offered, " ");
    // B comes first although A was chosen first, and no space stands between name and bracket.
    EXPECT_EQ(dialog.ECopy->text(), "B<b@example.org>;A<a@example.org>");
    SendMail::AddressBook = [](const std::string&, std::vector<TMailAddress>&) { return false; };
    dialog.CBTo->Click();
    EXPECT_EQ(dialog.ETo->text(), "Ann <ann@example.org>");
    // With no book set at all, the click must do nothing instead of calling an empty function.
    SendMail::AddressBook = nullptr;
    dialog.CBTo->Click();
    EXPECT_EQ(dialog.ETo->text(), "Ann <ann@example.org>");
    // The book is shared by all dialogs, so it is put back here; the next test checks that it is
    // this function.
    SendMail::AddressBook = SendMail::ChooseKnownAddress;
}

// The program's own book: the addresses a mail went to, the latest first and
// each once; the list offers them with the field's ticked, and Ok fills the field.
TEST(SendMail, TheAddressBookOffersTheAddressesMailedTo)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "sendmail" / "book";
    // Settings left by an earlier run would bring their addresses into the book.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Has to come before the dialogs, since the book is kept in these settings;
    // FinalizeProgramSettings at the end closes them.
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    // Lets both mails below succeed without a real mail program.
    TFakeMailProgram mail(true);
    {
        TFSendMail dialog;
        dialog.ETo->setText("Ann <ann@example.org>; bob@example.org");
        dialog.ESubject->setText("Song");
        dialog.MBody->setPlainText("Here it is.");
        dialog.BBSendClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        TFSendMail dialog;
        dialog.ETo->setText("carl@example.org");
        // The same address as in the first mail but for its capitals, and without the name.
        dialog.ECopy->setText("ANN@example.org");
        dialog.ESubject->setText("Song");
        dialog.MBody->setPlainText("Again.");
        dialog.BBSendClick();
    }
    // The second mail puts carl and ANN in front of bob. Case does not count in comparing
    // addresses, so Ann stays a single entry: it keeps the name from the first mail and takes the
    // spelling of the second.
    const std::vector<TMailAddress> known = SendMail::KnownAddresses();
    EXPECT_EQ(
        known,
        (std::vector<TMailAddress>{{"", "carl@example.org"}, {"Ann", "ANN@example.org"}, {"", "bob@example.org"}}));

    // The program's own book is the one the buttons open.
    using TBook = bool (*)(const std::string&, std::vector<TMailAddress>&);
    // target gives a pointer only if the stored callable has exactly this function type; a lambda
    // put there by another test would give null.
    const TBook* book = SendMail::AddressBook.target<TBook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(*book, &SendMail::ChooseKnownAddress);
    TFSendMail dialog;
    dialog.ETo->setText("dora@example.org");
    // Filled while the list is open, because its widgets are not to be relied on once it has
    // closed.
    std::vector<std::string> rows;
    std::vector<bool> ticked;
    AppTest::TModalAnswers answers;
    // Must be set up before the click, which returns only after the modal list has been closed.
    answers.Add([&](QWidget* Modal) {
        auto* list = Modal->findChild<QListWidget*>("LBAddresses");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            rows.push_back(list->item(i)->text().toStdString());
            ticked.push_back(list->item(i)->checkState() == Qt::Checked);
        }
        // Row 2 is Ann: the field's own address dora, which the book does not know, comes first,
        // and carl, Ann and bob follow.
        list->item(2)->setCheckState(Qt::Checked);
        static_cast<QDialog*>(Modal)->accept();
    });
    dialog.CBTo->Click();
    EXPECT_EQ(
        rows,
        (std::vector<std::string>{"dora@example.org", "carl@example.org", "Ann <ANN@example.org>", "bob@example.org"}));
    EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(dialog.ETo->text(), "dora@example.org;Ann<ANN@example.org>");
    // Cancel leaves the field as it was.
    answers.Add([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    dialog.CBTo->Click();
    EXPECT_EQ(dialog.ETo->text(), "dora@example.org;Ann<ANN@example.org>");
    FinalizeProgramSettings();
}

} // namespace SendMailTestCases
