// The export options, the PDF options, the page chooser and the level popup.
#include "DialogFixture.h"

#include "controls/ECCharButton.h"
#include "controls/SpeedButton.h"
#include "dialogs/ExportDialogs.h"
#include "platform/Printer.h"
#include "services/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

using namespace DialogTest;

namespace ExportDialogsTestCases {

namespace {

class ExportDialogs : public TDialogFixture {};

// Clicks an up-down n times (up for n > 0).
void Click(TUpDown* UpDown, int N)
{
    for (int k = 0; k < std::abs(N); ++k) UpDown->Click(N > 0 ? TUpDown::btNext : TUpDown::btPrev);
}

// The range of both dialogs: both ends reach the page count, so that a last
// page alone can be chosen; "to" below "from" drags "from" down and "from"
// past "to" pushes "to" up.
TEST_F(ExportDialogs, PageRangeReachesTheLastPageAndKeepsFromBeforeTo)
{
    struct TCase {
        int Count, UpFrom, UpTo, DownTo, From, To;
    } cases[] = {
        {5, 10, 10, 0, 5, 5}, // the last page alone
        {5, 3, 3, -2, 2, 2},  // "to" 2 while "from" is 4 sets "from" to 2
        {5, 2, 0, 0, 3, 3},   // "from" past "to" sets "to" to "from"
        {1, 4, 4, 0, 1, 1},   // one page: from 1 to 1
    };
    for (const TCase& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            Ini().EraseSection("ExportSetting"); // each case from the stored defaults
            Ini().EraseSection("PDFSetting");
            std::unique_ptr<TFPageRangeDialog> d;
            if (kind == 0)
                d = std::make_unique<TFExportSetting>();
            else
                d = std::make_unique<TFPDFSetting>();
            d->SetPageCount(c.Count);
            Click(d->UDToPage, c.UpTo);
            Click(d->UDFromPage, c.UpFrom);
            Click(d->UDToPage, c.DownTo);
            EXPECT_EQ(d->GetFromPage(), c.From) << c.Count << " " << kind;
            EXPECT_EQ(d->GetToPage(), c.To) << c.Count << " " << kind;
            EXPECT_EQ(d->EFrom->text().toInt(), c.From);
            EXPECT_EQ(d->ETo->text().toInt(), c.To);
        }
    }
    // A typed page is taken within the limits.
    TFExportSetting d;
    d.SetPageCount(5);
    d.EFrom->setText("9");
    emit d.EFrom->textEdited("9");
    EXPECT_EQ(d.UDFromPage->Position(), 5);
    // A range typed the wrong way round is taken in page order.
    d.ETo->setText("1");
    emit d.ETo->textEdited("1");
    d.EFrom->setText("4");
    emit d.EFrom->textEdited("4");
    EXPECT_EQ(d.GetFromPage(), 1);
    EXPECT_EQ(d.GetToPage(), 4);
}

TEST_F(ExportDialogs, ExportOptionsStartFromTheirDefaultsAndAreKept)
{
    {
        TFExportSetting d;
        EXPECT_EQ(d.GetPixelFormat(), 1);
        EXPECT_EQ(d.GetQuality(), 50);
        EXPECT_EQ(d.GetScale(), 300);
        EXPECT_EQ(d.LScalePerCent->text(), "300dpi");
        EXPECT_FALSE(d.GetDoublePage());
        EXPECT_EQ(d.GetPageRange(), 0);
        EXPECT_FALSE(d.GetOneFile());
        EXPECT_TRUE(SavePicture(d, "export-options.png"));
        d.SetPageCount(9);
        d.RGFormat->ClickItem(0);
        d.TBQuality->setValue(80);
        d.TBScale->setValue(150);
        EXPECT_EQ(d.LScalePerCent->text(), "150dpi");
        d.CBDoublePage->setChecked(true);
        d.RGPageRange->ClickItem(1);
        Click(d.UDToPage, 6);
        Click(d.UDFromPage, 2);
        d.CBOneFile->setChecked(true);
        d.reject(); // Cancel keeps them too
    }
    EXPECT_EQ(Ini().ReadInteger("ExportSetting", "Scale", 0), 150);
    TFExportSetting d;
    d.SetPageCount(9);
    EXPECT_EQ(d.GetPixelFormat(), 0);
    EXPECT_EQ(d.GetQuality(), 80);
    EXPECT_EQ(d.GetScale(), 150);
    EXPECT_TRUE(d.GetDoublePage());
    EXPECT_EQ(d.GetPageRange(), 1);
    EXPECT_EQ(d.GetFromPage(), 3);
    EXPECT_EQ(d.GetToPage(), 7);
    EXPECT_TRUE(d.GetOneFile());
    EXPECT_FALSE(Ini().ReadString("ExportSettingForm", "Bounds", "").empty());

    // Bit 1: the quality controls; bit 0: the pixel-format group.
    struct {
        int Flags;
        bool Quality, Format;
    } options[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const auto& o : options) {
        d.SetFormatOptions(o.Flags);
        EXPECT_EQ(!d.TBQuality->isHidden(), o.Quality) << o.Flags;
        EXPECT_EQ(!d.LQuality->isHidden(), o.Quality) << o.Flags;
        EXPECT_EQ(!d.RGFormat->isHidden(), o.Format) << o.Flags;
    }
}

// Only printers with "PDF" in their names, in any case, each with its place
// in the system's list; Ok makes the chosen one current.
TEST_F(ExportDialogs, PdfOptionsListThePdfPrintersAndChooseOne)
{
    const int before = PrinterIndex();
    {
        TFPDFSetting d;
        d.FillPrinters({"PDF", "Office laser", "cups-pdf", "Photo", "My Pdf Writer"});
        ASSERT_EQ(d.CBPrinter->count(), 3);
        EXPECT_EQ(d.CBPrinter->itemText(1), "cups-pdf");
        EXPECT_EQ(d.CBPrinter->itemData(1).toInt(), 2);
        EXPECT_EQ(d.CBPrinter->itemData(2).toInt(), 4);
        EXPECT_EQ(d.CBPrinter->currentIndex(), 0);
        EXPECT_TRUE(d.TBScale->isHidden());
        EXPECT_TRUE(d.GBFileOptions->isHidden());
        EXPECT_TRUE(SavePicture(d, "pdf-options.png"));
        d.CBPrinter->setCurrentIndex(2);
        d.BBOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(PrinterIndex(), 4);
    }
    EXPECT_EQ(Ini().ReadInteger("PDFSetting", "Printer", -1), 2);
    // A stored entry beyond the list selects none: Ok then does nothing.
    Ini().WriteInteger("PDFSetting", "Printer", 7);
    TFPDFSetting d;
    d.FillPrinters({"PDF", "Office laser"});
    EXPECT_EQ(d.CBPrinter->currentIndex(), -1);
    SetPrinterIndex(before);
    d.BBOk->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(PrinterIndex(), before);
}

TEST_F(ExportDialogs, PageChooserLaysOutItsButtonsAndReportsTheChoice)
{
    struct {
        int Count, Columns, Width, Height;
    } cases[] = {
        {5, 12, 5 * 23 + 8, 15 + 4},     {12, 12, 12 * 23 + 8, 15 + 4},
        {13, 12, 12 * 23 + 8, 30 + 4},   {45, 24, 24 * 23 + 8, 30 + 4}, // two rows of 24
        {24 * 34, 24, 24 * 23 + 8, 500},                                // rows beyond 500 pixels scroll
    };
    for (const auto& c : cases) {
        auto* chooser = new TFChoosePage;
        chooser->SetPageCount(c.Count);
        ASSERT_EQ(static_cast<int>(chooser->Buttons().size()), c.Count);
        EXPECT_EQ(TFChoosePage::ColumnsFor(c.Count), c.Columns);
        EXPECT_EQ(chooser->width(), c.Width) << c.Count;
        EXPECT_EQ(chooser->height(), c.Height) << c.Count;
        const int last = c.Count - 1;
        EXPECT_EQ(chooser->Buttons()[last]->geometry(), QRect(last % c.Columns * 23, last / c.Columns * 15, 24, 16));
        EXPECT_EQ(chooser->Buttons()[last]->Caption(), QString::number(c.Count));
        delete chooser;
    }
    // Fewer pages free the surplus buttons; the chosen page's button is down.
    auto* chooser = new TFChoosePage;
    chooser->SetPageCount(45);
    chooser->SetPageCount(7);
    EXPECT_EQ(chooser->Buttons().size(), 7u);
    chooser->SetPage(3);
    EXPECT_TRUE(chooser->Buttons()[3]->Down());
    chooser->show();
    EXPECT_TRUE(SavePicture(*chooser, "page-chooser.png") || chooser->width() < 50);
    int chosen = -1;
    QPointer<TFChoosePage> alive(chooser);
    chooser->OnChoose = [&](TObject*) { chosen = chooser->GetPage(); };
    chooser->Buttons()[5]->Click();
    EXPECT_EQ(chosen, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // closing frees it
}

// A cell that shows "--" opens at 63 unlocked; moving the bar locks it and
// reports the value; unlocking reports -1.
TEST_F(ExportDialogs, LevelPopupTellsAValueOrNotSet)
{
    auto* popup = new TFVolumeBalance;
    std::vector<int> reported;
    popup->OnChange = [&](TObject*, int Value) { reported.push_back(Value); };
    popup->SetValue(-1);
    EXPECT_EQ(popup->TBValue->value(), 63);
    EXPECT_FALSE(popup->CBLock->isChecked());
    EXPECT_EQ(popup->GetValue(), -1);
    EXPECT_TRUE(reported.empty()); // setting is no change
    popup->TBValue->setValue(100);
    EXPECT_TRUE(popup->CBLock->isChecked());
    popup->CBLock->click();
    EXPECT_EQ(reported, (std::vector<int>{100, -1}));
    popup->SetValue(20);
    EXPECT_EQ(popup->GetValue(), 20);
    EXPECT_EQ(popup->width(), 86);
    delete popup;
}

} // namespace

} // namespace ExportDialogsTestCases
