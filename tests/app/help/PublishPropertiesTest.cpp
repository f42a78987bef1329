// "Publish in WEB": the pages it writes (compared with the pages kept in
// tests/data/published, which the browser test opens), its questions and
// refusals, the histories and choices it keeps, and its picture.
#include "help/PublishProperties.h"

#include "app/dialogs/DialogFixture.h"
#include "app/dialogs/ScoreDocument.h"
#include "app/ModalAnswers.h"
#include "controls/Action.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECLanguage.h"
#include "controls/SpeedButton.h"
#include "dialogs/ExportDialogs.h"
#include "platform/qt/QtPictures.h"
#include "services/MessageBlock.h"
#include "services/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace DialogTest;

namespace PublishPropertiesTestCases {
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& Path)
{
    std::ifstream file(Path, std::ios::binary);
    std::stringstream data;
    data << file.rdbuf();
    return data.str();
}

fs::path Published(const char* Name) { return fs::path(CV_TEST_DATA_DIR) / "published" / Name; }

class PublishPage : public TDialogFixture {
protected:
    PublishPage()
    {
        InstallQtPictures();
        Site = FFolder / "site";
        fs::create_directories(Site);
    }
    // The main window's document, saved as Name in the test's folder.
    TFFileEditor* Document(const std::string& Name)
    {
        TFFileEditor* document = WizardDocument(Main);
        const std::string path = (FFolder / Name).string();
        document->CvScore.SaveToFile(path);
        document->SetFileName(path);
        document->SetHasFile(true); // as opening a score file sets it
        return document;
    }
    // Answers a message box with a button, keeping its text.
    AppTest::TModalAnswers::TAnswer Box(int Result)
    {
        return [this, Result](QWidget* Modal) {
            auto* box = dynamic_cast<TFMessageBlock*>(Modal);
            ASSERT_NE(box, nullptr);
            // The text as given, without the breaks the box wraps it at.
            std::string text = box->MMessageBlock->toPlainText().toStdString();
            for (char& c : text)
                if (c == '\n') c = ' ';
            Boxes.push_back({box->windowTitle().toStdString(), text});
            box->done(Result);
        };
    }
    // Answers the export options: all pages in one file at 96 dpi, or one file a page.
    static AppTest::TModalAnswers::TAnswer Export(bool OneFile, bool Ok = true)
    {
        return [=](QWidget* Modal) {
            auto* d = dynamic_cast<TFExportSetting*>(Modal);
            ASSERT_NE(d, nullptr);
            d->TBScale->setValue(96);
            d->CBOneFile->setChecked(OneFile);
            if (Ok)
                d->BBOk->click();
            else
                d->BBCancel->click();
        };
    }
    static void Fill(TFPublishProperties& D, const char* Title, const char* Description, const char* Copyright)
    {
        D.MTitle->setPlainText(Title);
        D.MDescription->setPlainText(Description);
        D.ECopyright->setText(Copyright);
    }

    TFProgramModule Main;
    fs::path Site;
    struct TBox {
        std::string Caption, Text;
    };
    std::vector<TBox> Boxes;
};

// Both kinds of page, byte for byte: the texts escaped, the addresses made
// to end in "/", the control's object tag with the score's address (the name
// encoded) and its origin, or the picture by its own name beside the page.
TEST_F(PublishPage, PagesAreTheKeptPages)
{
    struct TCase {
        const char* Score;
        bool Music;
        const char *Player, *Music2, *Title, *Description, *Copyright;
        bool Doubtful; // the addresses are questioned
        const char* Kept;
    } cases[] = {
        {"Song.sfd", true, "http://www.example.org/player", "http://Scores.Example.org:8080/music",
         "Sonata & Partita\n<for violin>\n", "First movement\n\"Adagio\"", "© 2026 J. Doe & Sons", false,
         "music-page.html"},
        {"Song.sfd", true, "player", "scores", "", "", "   ", true, "music-page-relative.html"},
        {"My Song #2.sfd", false, "", "", "Etude", "One line", "", false, "picture-page.html"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kept);
        Document(c.Score);
        Boxes.clear();
        {
            TFPublishProperties d;
            d.RBMusic->setChecked(c.Music);
            d.RBImage->setChecked(!c.Music);
            Fill(d, c.Title, c.Description, c.Copyright);
            d.CBHtml->setEditText(QString::fromStdString(Site.string()));
            d.CBPlayer->setEditText(c.Player);
            d.CBMusic->setEditText(c.Music2);
            AppTest::TModalAnswers answers;
            if (c.Doubtful) answers.Add(Box(TFMessageBlock::mrYes));
            if (!c.Music) answers.Add(Export(true));
            answers.Add(Box(TFMessageBlock::mrOk));
            d.BBOkClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.CBHtml->currentText().toStdString(), Site.string() + "/");
        }
        const fs::path page = Site / fs::path(c.Score).replace_extension(".html");
        ASSERT_TRUE(fs::exists(page));
        EXPECT_EQ(ReadFile(page), ReadFile(Published(c.Kept)));
        ASSERT_FALSE(Boxes.empty());
        EXPECT_NE(Boxes.back().Text.find(page.filename().string() + " was written."), std::string::npos)
            << Boxes.back().Text;
        if (c.Doubtful) {
            EXPECT_EQ(Boxes.front().Caption, "Publish in WEB");
            EXPECT_EQ(Boxes.front().Text,
                      "The web control's address is no web address, The score's address is no web "
                      "address, publish the page anyway?");
        }
        if (!c.Music) {
            // The picture lies beside the page, named as the page names it.
            const QImage picture(QString::fromStdString((Site / "My Song #2.bmp").string()));
            EXPECT_EQ(picture.width(), 794); // A4 at 96 dpi
        } else {
            const std::string notice =
                std::string("package to ") + c.Player + "/ and the score " + c.Score + " to " + c.Music2 + "/.";
            EXPECT_NE(Boxes.back().Text.find(notice), std::string::npos) << Boxes.back().Text;
        }
    }
}

// What stops before a page is written: a folder that is not there, a No to
// doubtful addresses, to replacing a picture, a cancelled picture export; and
// a page file that cannot be made is reported, the dialog staying open.
TEST_F(PublishPage, NothingIsWrittenWhenPublishingStops)
{
    Document("Song.sfd");
    struct TCase {
        const char* Name;
        std::string Folder;
        bool Music;
        int Kind;
        std::vector<int> Answers; // message box results, or -1 (export cancelled)
        const char* Message;
    } cases[] = {
        {"missing folder",
         (Site / "none").string(),
         true,
         0,
         {TFMessageBlock::mrOk},
         "The target folder does not exist."},
        {"empty folder", "", true, 0, {TFMessageBlock::mrOk}, "The target folder does not exist."},
        {"doubtful address", Site.string(), true, 0, {TFMessageBlock::mrNo}, "publish the page anyway?"},
        {"picture kept", Site.string(), false, 1, {TFMessageBlock::mrNo}, "Replace it?"},
        {"export cancelled", Site.string(), false, 2, {-1}, nullptr},
        {"web folder", "http://www.example.org/site", true, 0, {TFMessageBlock::mrYes, TFMessageBlock::mrOk}, "Cannot"},
    };
    std::ofstream(Site / "Song.gif") << "old";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        TFPublishProperties d;
        d.RBMusic->setChecked(c.Music);
        d.RBImage->setChecked(!c.Music);
        d.RGImageKind->SetItemIndex(c.Kind);
        d.CBHtml->setEditText(QString::fromStdString(c.Folder));
        d.CBPlayer->setEditText("player");
        AppTest::TModalAnswers answers;
        for (int a : c.Answers) answers.Add(a < 0 ? Export(true, false) : Box(a));
        d.BBOkClick();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(answers.Answered(), c.Answers.size());
        if (c.Message) {
            ASSERT_FALSE(Boxes.empty());
            EXPECT_NE(Boxes.back().Text.find(c.Message), std::string::npos) << Boxes.back().Text;
        }
        EXPECT_FALSE(fs::exists(Site / "Song.html"));
        EXPECT_FALSE(fs::exists(Site / "Song.jpg"));
    }
    EXPECT_EQ(ReadFile(Site / "Song.gif"), "old");
    EXPECT_EQ(ProgramSettings()->ReadInteger("PublishPropertiesForm", "HtmlCount", 0), 0);
}

// Pictures one a page: the page shows the first page's file; a replaced
// picture is asked about first.
TEST_F(PublishPage, PicturePageNamesTheFileOfTheFirstPage)
{
    Document("Song.sfd");
    std::ofstream(Site / "Song.jpg") << "old";
    TFPublishProperties d;
    d.RBImage->click();
    d.RGImageKind->ClickItem(2);
    d.CBHtml->setEditText(QString::fromStdString(Site.string()));
    AppTest::TModalAnswers answers;
    answers.Add(Box(TFMessageBlock::mrYes));
    answers.Add(Export(false));
    answers.Add(Box(TFMessageBlock::mrOk));
    d.BBOkClick();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Caption, "Picture");
    EXPECT_EQ(Boxes[0].Text, "The picture \"" + (Site / "Song.jpg").string() + "\" already exists. Replace it?");
    const std::string page = ReadFile(Site / "Song.html");
    EXPECT_NE(page.find("\tsrc=\"Song.001.jpg\" border=0>\r\n"), std::string::npos) << page;
    EXPECT_TRUE(QImage(QString::fromStdString((Site / "Song.001.jpg").string())).width() > 0);
    EXPECT_EQ(ProgramSettings()->ReadInteger("PublishPropertiesForm", "ImageKind", -1), 2);
    EXPECT_FALSE(ProgramSettings()->ReadBool("PublishPropertiesForm", "FileKind", true));
}

// The histories: the new folder and addresses go first, once; the lists read
// back skip empty entries and leave the edit texts as they were; the kind
// chosen last and the place come back.
TEST_F(PublishPage, HistoriesAndChoicesAreKept)
{
    Document("Song.sfd");
    TIniFile& ini = Ini();
    ini.WriteInteger("PublishPropertiesForm", "PlayerCount", 3);
    ini.WriteString("PublishPropertiesForm", "Player0", "http://a.example/");
    ini.WriteString("PublishPropertiesForm", "Player2", "http://c.example/");
    const auto publish = [&](const char* Player, bool First) {
        TFPublishProperties d;
        EXPECT_EQ(d.CBPlayer->currentText(), "http://");
        d.CBHtml->setEditText(QString::fromStdString(Site.string()));
        d.CBPlayer->setEditText(Player);
        d.CBMusic->setEditText("http://m.example/scores/");
        AppTest::TModalAnswers answers;
        answers.Add(Box(TFMessageBlock::mrOk));
        d.BBOkClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The lists in the open dialog stay as they were.
        if (First) {
            EXPECT_EQ(d.CBPlayer->findText(Player), -1);
        }
    };
    publish("http://b.example/", true);
    {
        TFPublishProperties d;
        ASSERT_EQ(d.CBPlayer->count(), 3);
        EXPECT_EQ(d.CBPlayer->itemText(0), "http://b.example/");
        EXPECT_EQ(d.CBPlayer->itemText(1), "http://a.example/");
        EXPECT_EQ(d.CBPlayer->itemText(2), "http://c.example/");
        EXPECT_EQ(d.CBHtml->itemText(0).toStdString(), Site.string() + "/");
        EXPECT_EQ(d.CBMusic->count(), 1);
    }
    // The empty entry was left out: the list had two entries.
    EXPECT_EQ(ini.ReadInteger("PublishPropertiesForm", "PlayerCount", 0), 3);
    EXPECT_EQ(ini.ReadString("PublishPropertiesForm", "Player2", ""), "http://c.example/");
    publish("http://b.example/", false); // the same folder and addresses again: nothing new
    EXPECT_EQ(ini.ReadInteger("PublishPropertiesForm", "HtmlCount", 0), 1);
    EXPECT_EQ(ini.ReadInteger("PublishPropertiesForm", "PlayerCount", 0), 3);
    EXPECT_EQ(ini.ReadInteger("PublishPropertiesForm", "MusicCount", 0), 1);

    // The picture kind comes back with its own fields; left and top of the place too.
    ini.WriteBool("PublishPropertiesForm", "FileKind", false);
    ini.WriteInteger("PublishPropertiesForm", "ImageKind", 3);
    ini.WriteString("PublishPropertiesForm", "Bounds", "40,30,999,999");
    TFPublishProperties d;
    EXPECT_TRUE(d.RBImage->isChecked());
    EXPECT_FALSE(d.RBMusic->isChecked());
    EXPECT_EQ(d.RGImageKind->ItemIndex(), 3);
    EXPECT_TRUE(d.CBPlayer->isHidden() && d.LPlayer->isHidden() && d.CBMusic->isHidden() && d.LMusic->isHidden());
    EXPECT_FALSE(d.RGImageKind->isHidden());
    EXPECT_EQ(d.pos(), QPoint(40, 30));
    EXPECT_NE(d.width(), 999);
    d.RBMusic->click();
    EXPECT_TRUE(ini.ReadBool("PublishPropertiesForm", "FileKind", false));
    EXPECT_FALSE(d.CBPlayer->isHidden());
    EXPECT_TRUE(d.RGImageKind->isHidden());
}

// File > Publish > "Publish on your site" shows the dialog modally over the
// main window, enabled only with a document.
TEST_F(PublishPage, TheMainWindowsCommandShowsTheDialog)
{
    TCustomAction* command = Main.Action("APublishSite");
    Main.UpdateActionStates();
    EXPECT_FALSE(command->Enabled());
    Document("Song.sfd");
    Main.UpdateActionStates();
    ASSERT_TRUE(command->Enabled());
    bool shown = false;
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* d = dynamic_cast<TFPublishProperties*>(Modal);
        ASSERT_NE(d, nullptr);
        shown = d->parentWidget() == &Main;
        d->BBCancel->click();
    });
    command->Execute();
    EXPECT_TRUE(shown);
}

// The browse button puts the chosen folder into the folder field.
TEST_F(PublishPage, BrowseChoosesTheFolder)
{
    TFPublishProperties d;
    d.CBHtml->setEditText(QString::fromStdString(FFolder.string()));
    AppTest::TModalAnswers answers;
    answers.Add([&](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), FFolder.string());
        dialog->setDirectory(QString::fromStdString(Site.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    d.SBBrowse->Click();
    EXPECT_EQ(d.CBHtml->currentText().toStdString(), Site.string());
}

// The control's version from the version resource of "CorvantideWeb.ocx" in
// the current folder, "1,2,5,0" without one.
TEST_F(PublishPage, ControlVersionComesFromTheControlFile)
{
    std::string resource("\x00\x00VS_VERSION_INFO\x00\xBD\x04\xEF\xFE\x00\x00\x01\x00", 26);
    resource += std::string("\x03\x00\x02\x00\x0D\x00\x07\x00", 8); // 2.3.7.13
    std::ofstream(FFolder / "versioned.bin", std::ios::binary) << resource;
    std::ofstream(FFolder / "plain.bin", std::ios::binary) << "MZ no resource";
    std::ofstream(FFolder / "short.bin", std::ios::binary) << std::string("\xBD\x04\xEF\xFE\x00\x00", 6);
    EXPECT_EQ(TFPublishProperties::FileVersion((FFolder / "versioned.bin").string()), "2,3,7,13");
    EXPECT_EQ(TFPublishProperties::FileVersion((FFolder / "plain.bin").string()), "");
    EXPECT_EQ(TFPublishProperties::FileVersion((FFolder / "short.bin").string()), "");
    EXPECT_EQ(TFPublishProperties::FileVersion((FFolder / "missing.bin").string()), "");

    const fs::path before = fs::current_path();
    fs::current_path(FFolder);
    EXPECT_EQ(TFPublishProperties().ControlVersion, "1,2,5,0");
    fs::copy_file("versioned.bin", "CorvantideWeb.ocx");
    EXPECT_EQ(TFPublishProperties().ControlVersion, "2,3,7,13");
    fs::current_path(before);
}

// What the page's texts and addresses become.
TEST(PublishPageTexts, TextsAreEscapedAndAddressesEncoded)
{
    struct {
        const char *Text, *Html, *Segment;
    } texts[] = {{"a&b <c> \"d\" 'e'", "a&amp;b &lt;c&gt; &quot;d&quot; 'e'", "a%26b%20%3Cc%3E%20%22d%22%20%27e%27"},
                 {"My Song #2.sfd", "My Song #2.sfd", "My%20Song%20%232.sfd"},
                 {"Übung_1-2~x.sfd", "Übung_1-2~x.sfd", "%C3%9Cbung_1-2~x.sfd"},
                 {"a/b?c", "a/b?c", "a%2Fb%3Fc"}};
    for (const auto& t : texts) {
        EXPECT_EQ(TFPublishProperties::HtmlText(t.Text), t.Html);
        EXPECT_EQ(TFPublishProperties::AddressSegment(t.Text), t.Segment);
    }
    struct {
        const char *Address, *Origin;
    } origins[] = {{"http://Example.ORG/scores/", "http://example.org"},
                   {"HTTPS://example.org:443/a", "https://example.org"},
                   {"http://example.org:80", "http://example.org"},
                   {"http://example.org:8080?x", "http://example.org:8080"},
                   {"https://user:pw@host.example:8443/#a", "https://host.example:8443"},
                   {"scores/", ""},
                   {"http://", ""},
                   {"ftp://example.org/", ""}};
    for (const auto& o : origins) EXPECT_EQ(TFPublishProperties::AddressOrigin(o.Address), o.Origin) << o.Address;
}

// The dialog as it shows, for both kinds.
// The dialog opens in the loaded language and follows a change of it, every
// entry of its record reaching a control, a label's longer text shown whole.
TEST_F(PublishPage, ItsTextsStandInTheChosenLanguage)
{
    // The main window's engine serves every window.
    TECLanguage& engine = *GlobalLanguage();
    engine.LoadLanguage("DEU");
    TFPublishProperties d;
    EXPECT_EQ(d.windowTitle().toStdString(), "Im Web ver\u00f6ffentlichen");
    const struct {
        const char* Code;
        const char* Title;
        const char* Html;
        const char* Metafile;
    } cases[] = {{"UKR",
                  "\u041f\u0443\u0431\u043b\u0456\u043a\u0430\u0446\u0456\u044f \u0432 "
                  "\u0406\u043d\u0442\u0435\u0440\u043d\u0435\u0442\u0456",
                  "\u0422\u0435\u043a\u0430 \u0434\u043b\u044f HTML-\u0444\u0430\u0439\u043b\u0443",
                  "\u041c\u0435\u0442\u0430\u0444\u0430\u0439\u043b"},
                 {"DEU", "Im Web ver\u00f6ffentlichen", "Zielordner der HTML-Datei", "Metadatei"},
                 {"FRA", "Publier sur le Web", "Dossier cible du fichier HTML", "M\u00e9tafichier"},
                 {"ENU", "Publish in WEB", "Target dir for deployed HTML file", "Metafile"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        engine.LoadLanguage(c.Code);
        const std::optional<TLanguageRecord> record = engine.FindFormRecord("FPublishProperties");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->Entries().size(), 13u);
        EXPECT_TRUE(d.FLPublishProperties->UnreachedEntries(record->Entries()).empty());
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.LHtml->text().toStdString(), c.Html);
        const auto* metafile = d.RGImageKind->findChild<QRadioButton*>("RBMetafile");
        ASSERT_TRUE(metafile);
        EXPECT_EQ(metafile->text().toStdString(), c.Metafile);
        EXPECT_EQ(d.RGImageKind->findChild<QRadioButton*>("RBJpeg")->text(), "JPEG");
        for (const QLabel* label : {d.LHtml, d.LPlayer, d.LMusic})
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    }
}

TEST_F(PublishPage, Picture)
{
    TFPublishProperties d;
    EXPECT_EQ(d.windowTitle(), "Publish in WEB");
    EXPECT_TRUE(d.RBMusic->isChecked());
    EXPECT_EQ(d.RGImageKind->ItemIndex(), 0);
    Fill(d, "Sonata in G", "Played at the spring concert", "© 2026 J. Doe");
    d.CBHtml->setEditText("/home/user/site");
    ASSERT_TRUE(SavePicture(d, "publish-music.png"));
    const QImage music(QString::fromStdString((OutputFolder() / "publish-music.png").string()));
    EXPECT_GE(music.width(), 470);
    EXPECT_GE(music.height(), 397);
    // The dialog's colour fills its client area.
    const QPoint inside = d.LCopyright->mapTo(&d, QPoint(0, -4));
    EXPECT_EQ(music.pixelColor(inside * music.devicePixelRatio()), QColor(0xD2, 0xD8, 0xEE));
    d.RBImage->click();
    ASSERT_TRUE(SavePicture(d, "publish-picture.png"));
    EXPECT_TRUE(d.CBPlayer->isHidden());
}

} // namespace

} // namespace PublishPropertiesTestCases
