// The document window's exports: per-page picture names and the one
// overwrite question, a PDF made through the PDF options with the program's
// own PDF printer, a wave file through its dialog, and the page chooser.
#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "dialogs/ExportDialogs.h"
#include "dialogs/ExportWave.h"
#include "ModalAnswer.h"
#include "platform/Printer.h"
#include "platform/qt/QtPictures.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/RadioGroup.h"
#include "shell/FileEditor.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FileEditorExportTestCases {

namespace fs = std::filesystem;

namespace {

fs::path CleanFolder(const std::string& Name)
{
    const fs::path folder = fs::path(CV_TEST_OUTPUT_DIR) / "app" / Name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    InitializeProgramSettings((folder / "ProgramSetting.ini").string());
    return folder;
}

void LoadFixture(TFFileEditor& Editor)
{
    Editor.SetFileName((CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml").string());
}

TModalAnswers::TAnswer SaveAs(const fs::path& File)
{
    return [=](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(File.string()));
        static_cast<QDialog*>(dialog)->accept();
    };
}

TModalAnswers::TAnswer Box(int Result, int* Seen)
{
    return [=](QWidget* Modal) {
        auto* box = dynamic_cast<TFMessageBlock*>(Modal);
        ASSERT_NE(box, nullptr);
        ++*Seen;
        box->done(Result);
    };
}

TEST(FileEditorExport, PageFilesAreNumberedWithAtLeastThreeDigits)
{
    struct {
        const char* Name;
        int Page;
        const char* File;
    } pages[] = {{"/t/Song.bmp", 7, "/t/Song.007.bmp"},
                 {"/t/Song.bmp", 1200, "/t/Song.1200.bmp"},
                 {"/t/my.song.jpg", 1, "/t/my.song.001.jpg"}};
    for (const auto& c : pages) EXPECT_EQ(TFFileEditor::PageFileName(c.Name, c.Page), c.File);
    struct {
        const char* Typed;
        int Filter;
        const char* Name;
    } names[] = {{"a", 1, "a.bmp"}, {"a", 2, "a.gif"}, {"a", 3, "a.jpg"}, {"a", 4, "a.wmf"}, {"a.png", 2, "a.png"}};
    for (const auto& c : names) EXPECT_EQ(TFFileEditor::PictureName(c.Typed, c.Filter), c.Name);
}

// One page a file: the question comes once when any of them exists, and No
// writes nothing; Yes writes the whole range.
TEST(FileEditorExport, PicturesOfARangeAskOnceBeforeReplacing)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("export-pictures");
    InstallQtPictures(); // as the program does at start
    TFFileEditor editor;
    LoadFixture(editor);
    editor.CvScore.SetMinPageCount(3);
    ASSERT_GE(editor.CvScore.PageCount, 3);
    std::ofstream(folder / "Song.003.bmp") << "old";
    auto settings = [](QWidget* Modal) {
        auto* d = dynamic_cast<TFExportSetting*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->TBQuality->isHidden()); // BMP: no quality
        EXPECT_FALSE(d->RGFormat->isHidden());
        d->TBScale->setValue(96);
        d->RGPageRange->ClickItem(1);
        d->UDFromPage->SetPosition(2); // pages 2 to 3
        d->UDToPage->SetPosition(3);
        d->BBOk->click();
    };
    int asked = 0;
    {
        TModalAnswers answers;
        answers.Add(settings);
        answers.Add(Box(TFMessageBlock::mrNo, &asked));
        EXPECT_FALSE(editor.ExportImages((folder / "Song.bmp").string()));
    }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(folder / "Song.002.bmp"));
    EXPECT_EQ(fs::file_size(folder / "Song.003.bmp"), 3u);
    {
        TModalAnswers answers;
        answers.Add(settings);
        answers.Add(Box(TFMessageBlock::mrYes, &asked));
        EXPECT_TRUE(editor.ExportImages((folder / "Song.bmp").string()));
    }
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(fs::exists(folder / "Song.001.bmp"));
    for (const char* name : {"Song.002.bmp", "Song.003.bmp"}) {
        const QImage page(QString::fromStdString((folder / name).string()));
        EXPECT_EQ(page.width(), 794) << name; // A4 at 96 dpi
        EXPECT_EQ(page.height(), 1123) << name;
    }
}

// The PDF options list the program's own PDF printer; it writes the chosen
// pages into the file named next. The printer chosen before is back afterwards.
TEST(FileEditorExport, APdfIsMadeThroughThePdfOptions)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("export-pdf");
    TFFileEditor editor;
    LoadFixture(editor);
    editor.CvScore.SetMinPageCount(2);
    const int pages = editor.CvScore.PageCount;
    ASSERT_GE(pages, 2);
    SetPrinterIndex(-1);
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is not installed";
    struct {
        const char* Typed;
        const char* File;
        bool LastOnly;
        int Pages;
    } cases[] = {{"Song export", "Song export.pdf", false, pages}, {"Last.pdf", "Last.pdf", true, 1}};
    for (const auto& c : cases) {
        TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* d = dynamic_cast<TFPDFSetting*>(Modal);
            ASSERT_NE(d, nullptr);
            ASSERT_GE(d->CBPrinter->count(), 1);
            EXPECT_EQ(d->CBPrinter->itemText(0), "PDF");
            d->CBPrinter->setCurrentIndex(0);
            if (c.LastOnly) {
                d->RGPageRange->ClickItem(1);
                for (int k = 0; k < pages; ++k) d->UDFromPage->Click(TUpDown::btNext);
            }
            d->BBOk->click();
        });
        answers.Add(SaveAs(folder / c.Typed));
        editor.ExportPDF();
        EXPECT_EQ(answers.Seen, 2);
        EXPECT_EQ(PrinterIndex(), -1);
        const fs::path pdf = folder / c.File;
        ASSERT_TRUE(fs::exists(pdf)) << c.File;
        const std::string png = (folder / (std::string(c.File) + "-page")).string();
        ASSERT_EQ(std::system(("pdftoppm -r 50 -png '" + pdf.string() + "' '" + png + "' >/dev/null 2>&1").c_str()), 0);
        int made = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            made += entry.path().filename().string().rfind(std::string(c.File) + "-page", 0) == 0;
        EXPECT_EQ(made, c.Pages) << c.File;
        if (!c.LastOnly) {
            // Page 1 in A4 at 50 dpi, with the music on it.
            QImage page(QString::fromStdString(png + "-1.png"));
            ASSERT_FALSE(page.isNull());
            EXPECT_NEAR(page.width(), 413, 3);
            int dark = 0;
            for (int y = 0; y < page.height(); y += 2)
                for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
            EXPECT_GT(dark, 200);
        }
    }
    // Nothing but the PDFs, their pictures and the settings: no temporary file stays.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A score whose layout stopped at the page limit: pictures and a PDF of its
// first page are written, and then the user is told that the music after
// the pages laid out is missing from them.
TEST(FileEditorExport, AnExportOfAScoreCutAtThePageLimitSaysSo)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("export-cut");
    InstallQtPictures();
    TFFileEditor editor;
    LoadFixture(editor);
    // The view tells it once, as soon as the window thread runs.
    std::string shown;
    {
        TModalAnswers answers;
        answers.Add([&](QWidget* Modal) {
            auto* box = dynamic_cast<QMessageBox*>(Modal);
            ASSERT_NE(box, nullptr);
            shown = box->text().toStdString();
            box->accept();
        });
        editor.CvScore.SetEmptyPagesBefore(1200);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(editor.CvScore.LayoutTruncated);
    EXPECT_NE(shown.find("only the first 1000 pages are shown"), std::string::npos) << shown;
    SetPrinterIndex(-1);
    auto firstPage = [](QWidget* Modal) {
        auto* d = dynamic_cast<TFPageRangeDialog*>(Modal);
        ASSERT_NE(d, nullptr);
        if (auto* pdf = dynamic_cast<TFPDFSetting*>(Modal)) pdf->CBPrinter->setCurrentIndex(0);
        d->RGPageRange->ClickItem(1);
        d->UDFromPage->SetPosition(1);
        d->UDToPage->SetPosition(1);
        d->BBOk->click();
    };
    std::vector<std::string> told;
    auto notice = [&](QWidget* Modal) {
        auto* box = dynamic_cast<TFMessageBlock*>(Modal);
        ASSERT_NE(box, nullptr);
        told.push_back(box->MMessageBlock->toPlainText().toStdString());
        box->done(TFMessageBlock::mrOk);
    };
    {
        TModalAnswers answers;
        answers.Add(firstPage);
        answers.Add(notice);
        EXPECT_TRUE(editor.ExportImages((folder / "Cut.bmp").string()));
    }
    EXPECT_TRUE(fs::exists(folder / "Cut.001.bmp"));
    {
        TModalAnswers answers;
        answers.Add(firstPage);
        answers.Add(SaveAs(folder / "Cut.pdf"));
        answers.Add(notice);
        editor.ExportPDF();
    }
    EXPECT_TRUE(fs::exists(folder / "Cut.pdf"));
    ASSERT_EQ(told.size(), 2u);
    for (const std::string& text : told) EXPECT_NE(text.find("only its first 1000 pages"), std::string::npos) << text;
}

// Export wave: the name gets ".wav", the dialog renders the score into it.
TEST(FileEditorExport, WaveExportRendersIntoTheNamedFile)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    const fs::path folder = CleanFolder("export-wave");
    ProgramSettings()->WriteInteger("ExportWaweSettingForm", "SampleRate", 0);
    ProgramSettings()->WriteInteger("ExportWaweSettingForm", "Channels", 0);
    TFFileEditor editor;
    LoadFixture(editor);
    TModalAnswers answers;
    answers.Add(SaveAs(folder / "Song take"));
    answers.Add([](QWidget* Modal) {
        auto* d = dynamic_cast<TFExportWaveSettings*>(Modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Format().SampleRate, 11025);
        d->BBOkClick();
    });
    EXPECT_TRUE(editor.ExportWave());
    EXPECT_EQ(answers.Seen, 2);
    const fs::path wav = folder / "Song take.wav";
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_GT(fs::file_size(wav), 11025u * 2 * 10);
    EXPECT_FALSE(editor.Modified());
}

// Presses and releases the chooser's page button of that name.
void ClickPage(TFChoosePage& Chooser, const char* Name)
{
    auto* button = Chooser.findChild<QWidget*>(Name);
    ASSERT_NE(button, nullptr);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
}

// The view's page button opens the chooser with the view's page down; a
// chosen page becomes the view's page.
TEST(FileEditorExport, ThePageChooserMovesTheView)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    CleanFolder("choose-page");
    TFFileEditor editor;
    LoadFixture(editor);
    editor.CvScore.SetMinPageCount(4);
    editor.show();
    TCvWindow& view = editor.CvWindow();
    ASSERT_TRUE(view.OnChoosePage);
    view.OnChoosePage(&view);
    auto* chooser = dynamic_cast<TFChoosePage*>(editor.PageChooser());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->PageCount(), editor.CvScore.PageCount);
    EXPECT_EQ(chooser->GetPage(), 0);
    // The user clicks page 3.
    ClickPage(*chooser, "Page3");
    EXPECT_EQ(view.FCursorPage, 2);
}

// The split window's second view: its page button opens the chooser on its
// own page, and the page chosen moves that view only.
TEST(FileEditorExport, TheSecondViewsPageChooserMovesThatView)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml" / "01a-Pitches-Pitches.xml");
    CleanFolder("choose-page-second");
    // The client panel lives on a tab sheet of the main window, outside the
    // document window (which frees it first).
    QWidget sheet;
    TFFileEditor editor;
    LoadFixture(editor);
    editor.CvScore.SetMinPageCount(4);
    sheet.resize(900, 700);
    editor.PClient->setParent(&sheet);
    editor.PClient->resize(sheet.size());
    sheet.show();
    editor.ToggleSecondView();
    ASSERT_NE(editor.SecondView(), nullptr);
    TCvWindow& main = editor.CvWindow();
    TCvWindow& split = editor.SecondView()->View();
    QCoreApplication::processEvents();
    split.SetActivePage(1);
    ASSERT_EQ(split.FCursorPage, 1);
    ASSERT_EQ(main.FCursorPage, 0);
    // The user presses and releases the second view's page-choice button.
    const TRect& r = split.FPageButtonRects[3];
    ASSERT_TRUE(split.FPageButtonEnabled[3]);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    ASSERT_EQ(split.PageButtonAt(x, y), 3);
    split.MouseDown(mbLeft, {}, x, y);
    split.MouseUp(mbLeft, {}, x, y);
    auto* chooser = dynamic_cast<TFChoosePage*>(editor.PageChooser());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetPage(), 1);
    // Under the "Active part only" button, moved right up to the view's page-choice button.
    const QPoint under = editor.CBPart->mapToGlobal(QPoint(0, editor.CBPart->height()));
    EXPECT_EQ(chooser->y(), under.y());
    ASSERT_LT(chooser->width(), r.Right);
    EXPECT_EQ(chooser->x() + chooser->width(), under.x() + r.Right);
    ClickPage(*chooser, "Page4");
    EXPECT_EQ(split.FCursorPage, 3);
    EXPECT_EQ(main.FCursorPage, 0);
}

} // namespace

} // namespace FileEditorExportTestCases
