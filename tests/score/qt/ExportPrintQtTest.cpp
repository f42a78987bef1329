// Pictures of a page (BMP, GIF, JPEG, WMF), printing on a fake printer and to
// PDF. The files go to the test output folder.

#include "platform/Bitmap.h"
#include "platform/Bytes.h"
#include "platform/Clipboard.h"
#include "platform/Exception.h"
#include "platform/Printer.h"
#include "platform/qt/QtPictures.h"
#include "platform/qt/QtPrinter.h"
#include "platform/RecordingCanvas.h"
#include "platform/Stream.h"
#include "score/layout/LayoutFixture.h"
#include "score/render/HeadlessHost.h"
#include "score/render/ViewFixture.h"
#include "score/render/Window.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ExportPrintQtTestCases {

namespace {

std::string OutputPath(const std::string& Name) { return std::string(CV_TEST_OUTPUT_DIR) + "/" + Name; }

// An A4 score of Pages pages, one system each, the system lower on each page.
struct TA4Score : TLaidOutScore {
    explicit TA4Score(int Pages) : TLaidOutScore({{}}, Pages)
    {
        SetPageSize(210, 297);
        for (int p = 0; p < Pages; ++p) AddSystem(p, p, 1, 400, 5600, 800 + 400 * p);
        Show();
        InstallQtPictures();
    }
};

std::vector<uint8_t> Bytes(TMemoryStream& Stream)
{
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.GetSize());
}

void Save(const std::vector<uint8_t>& Data, const std::string& Name)
{
    std::ofstream(OutputPath(Name), std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// Another reader (Qt's) decodes the picture at its size; a PNG of it goes to
// the test output folder to be looked at.
void ExpectDecoded(const std::vector<uint8_t>& Data, int Width, int Height, const std::string& Name)
{
    const QImage image = QImage::fromData(Data.data(), static_cast<int>(Data.size()));
    ASSERT_FALSE(image.isNull()) << Name;
    EXPECT_EQ(image.width(), Width) << Name;
    EXPECT_EQ(image.height(), Height) << Name;
    image.save(QString::fromStdString(OutputPath(Name + ".png")));
}

constexpr int Lead = 5; // bytes already in the stream before the picture

TEST(ExportPage, BmpSizeAndResolutionFollowTheZoom)
{
    TA4Score t(1);
    struct {
        int Zoom, PixelFormat, Width, Height, PerMetre;
    } cases[] = {{100, 1, 827, 1169, 3937}, {300, 0, 2481, 3509, 11812}};
    for (const auto& c : cases) {
        t.View.SetZoom(c.Zoom);
        TMemoryStream stream;
        stream.Write("lead!", Lead);
        t.View.ExportPage(stream, pfBmp, 1, 1, c.PixelFormat, 90, false);
        EXPECT_EQ(t.View.Style(), wsNormal);
        const std::vector<uint8_t> b = Bytes(stream);
        ASSERT_GT(b.size(), 60u);
        const uint8_t* h = b.data() + Lead;
        EXPECT_EQ(h[0], 'B');
        EXPECT_EQ(Bytes::GetI32(h + 14 + 4), c.Width);
        EXPECT_EQ(Bytes::GetI32(h + 14 + 8), c.Height);
        EXPECT_EQ(Bytes::GetU16(h + 14 + 14), c.PixelFormat ? 32 : 8);
        EXPECT_EQ(Bytes::GetI32(h + 14 + 24), c.PerMetre);
        EXPECT_EQ(Bytes::GetI32(h + 14 + 28), c.PerMetre);
        EXPECT_EQ(Bytes::GetU32(h + 2), b.size() - Lead);
        ExpectDecoded(std::vector<uint8_t>(b.begin() + Lead, b.end()), c.Width, c.Height,
                      "export-bmp-" + std::to_string(c.Zoom));
        if (c.PixelFormat == 1) {
            // The fourth byte of each 32-bit pixel is reserved: zero, or readers show the paper transparent.
            const uint32_t pixels = Bytes::GetU32(h + 10);
            int nonZero = 0;
            for (size_t k = Lead + pixels + 3; k < b.size(); k += 4) nonZero += b[k] != 0;
            EXPECT_EQ(nonZero, 0);
        }
    }
}

// Several pages in one picture: one under the other, or two side by side for
// a double page; each cell is the picture of its page alone, and a cell left
// over stays paper.
TEST(ExportPage, SeveralPagesStandInRowsOfOneOrTwo)
{
    TA4Score t(3);
    t.View.SetZoom(50);
    const TSize page = t.View.ExportSize();
    const auto picture = [&](int First, int Last, bool Double) {
        TMemoryStream stream;
        t.View.ExportPage(stream, pfBmp, First, Last, 1, 90, Double);
        const std::vector<uint8_t> b = Bytes(stream);
        return QImage::fromData(b.data(), static_cast<int>(b.size())).convertToFormat(QImage::Format_RGB32);
    };
    std::vector<QImage> alone;
    for (int p = 1; p <= 3; ++p) alone.push_back(picture(p, p, false));
    ASSERT_NE(alone[0], alone[1]); // the pages differ
    struct {
        int First, Last;
        bool Double;
        int Columns, Rows;
    } const cases[] = {
        {1, 3, false, 1, 3}, {1, 3, true, 2, 2}, {2, 3, true, 2, 1}, {2, 2, true, 1, 1}, {3, 9, false, 1, 1}};
    for (const auto& c : cases) {
        const std::string name =
            "export-pages-" + std::to_string(c.First) + "-" + std::to_string(c.Last) + (c.Double ? "-double" : "");
        SCOPED_TRACE(name);
        const QImage image = picture(c.First, c.Last, c.Double);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.width(), page.cx * c.Columns);
        ASSERT_EQ(image.height(), page.cy * c.Rows);
        image.save(QString::fromStdString(OutputPath(name + ".png")));
        const int count = std::min(c.Last, 3) - c.First + 1;
        QImage paper(page.cx, page.cy, QImage::Format_RGB32);
        paper.fill(Qt::white);
        for (int k = 0; k < c.Columns * c.Rows; ++k) {
            const QImage cell = image.copy((k % c.Columns) * page.cx, (k / c.Columns) * page.cy, page.cx, page.cy);
            EXPECT_TRUE(cell == (k < count ? alone[static_cast<size_t>(c.First - 1 + k)] : paper)) << "cell " << k;
        }
    }
}

TEST(ExportPage, RefusesAPictureTooLargeToMake)
{
    // A damaged page size (20 m square) asks for gigabytes: refused with a message, nothing written.
    TA4Score t(1);
    t.SetPageSize(20000, 20000);
    for (uint8_t format : {pfBmp, pfGif, pfJpeg, pfWmf}) {
        TMemoryStream stream;
        try {
            t.View.ExportPage(stream, format, 1, 1, 1, 90, false);
            ADD_FAILURE() << "format " << int(format) << " was not refused";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
        EXPECT_EQ(stream.GetSize(), 0);
        EXPECT_EQ(t.View.Style(), wsNormal);
    }
    EXPECT_TRUE(BitmapSizeAllowed(32767, 8192));
    EXPECT_FALSE(BitmapSizeAllowed(32768, 1));
    EXPECT_FALSE(BitmapSizeAllowed(20000, 20000));
}

TEST(ExportPage, JpegCarriesTheZoomAsDensity)
{
    TA4Score t(1);
    for (int zoom : {100, 300}) {
        t.View.SetZoom(zoom);
        for (int format : {0, 1}) {
            TMemoryStream stream;
            stream.Write("lead!", Lead);
            t.View.ExportPage(stream, pfJpeg, 1, 1, format, 80, false);
            const std::vector<uint8_t> b = Bytes(stream);
            ASSERT_GT(b.size(), 40u);
            const uint8_t* j = b.data() + Lead;
            EXPECT_EQ(j[0], 0xFF);
            EXPECT_EQ(j[1], 0xD8);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(j + 6), 5), std::string("JFIF\0", 5));
            EXPECT_EQ(j[6 + 7], 1);
            EXPECT_EQ(j[6 + 8] << 8 | j[6 + 9], zoom);
            EXPECT_EQ(j[6 + 10] << 8 | j[6 + 11], zoom);
            if (zoom == 100)
                ExpectDecoded(std::vector<uint8_t>(b.begin() + Lead, b.end()), 827, 1169,
                              "export-jpeg-" + std::to_string(format));
        }
    }
}

TEST(ExportPage, GifOfAtMost256Colours)
{
    TA4Score t(1);
    TMemoryStream stream;
    t.View.ExportPage(stream, pfGif, 1, 1, 0, 0, false);
    const std::vector<uint8_t> b = Bytes(stream);
    ASSERT_GT(b.size(), 20u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "GIF");
    EXPECT_EQ(Bytes::GetU16(b.data() + 6), 827);
    EXPECT_EQ(Bytes::GetU16(b.data() + 8), 1169);
    ExpectDecoded(b, 827, 1169, "export-gif");

    // More than 256 colours map to the nearest of the fixed palette.
    TBitmap many(32, 32);
    for (int i = 0; i < 1024; ++i) many.Pixels[i] = static_cast<uint32_t>(i * 16411);
    const TPalettedBitmap p = QuantizeBitmap(many);
    EXPECT_EQ(p.Palette.size(), 256u);
    EXPECT_EQ(p.Palette[p.Indexes[0]], 0u);
}

TEST(ExportPage, PlaceableMetafileWithTheZoomAsInch)
{
    TA4Score t(1);
    t.View.SetZoom(50);
    TMemoryStream stream;
    t.View.ExportPage(stream, pfWmf, 1, 1, 1, 0, false);
    const std::vector<uint8_t> b = Bytes(stream);
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(Bytes::GetU32(b.data()), 0x9AC6CDD7u);
    EXPECT_EQ(Bytes::GetI16(b.data() + 10), 413); // 827 / 2
    EXPECT_EQ(Bytes::GetI16(b.data() + 12), 584);
    EXPECT_EQ(Bytes::GetU16(b.data() + 14), 50);
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= Bytes::GetU16(b.data() + i);
    EXPECT_EQ(Bytes::GetU16(b.data() + 20), sum);
    // The standard header counts the words of the file after the placeable header.
    EXPECT_EQ(Bytes::GetU32(b.data() + 22 + 6) * 2, b.size() - 22);
    Save(b, "export-a4.wmf");
    // Another program reads it.
    const std::string svg = OutputPath("export-a4-wmf.svg");
    std::remove(svg.c_str());
    ASSERT_EQ(std::system("command -v wmf2svg >/dev/null 2>&1"), 0) << "wmf2svg (libwmf-bin) is not installed";
    const std::string command = "wmf2svg -o '" + svg + "' '" + OutputPath("export-a4.wmf") + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
}

TEST(CopySelectionPicture, PutsTheSelectedRectangleAsABitmap)
{
    TA4Score t(1);
    TMemoryClipboardBackend clipboard;
    TClipboardBackend* previous = SetClipboardBackend(&clipboard);
    const unsigned format = RegisterClipboardFormat(ClipboardBitmapFormat);
    struct {
        TCvWindowStyle Style;
        int Left, Top, Right, Bottom;
        bool Copied;
    } cases[] = {{wsNormal, 20, 80, 520, 330, true},
                 {wsPreview, 20, 80, 520, 330, false},
                 {wsNormal, 20, 80, 20, 330, false},
                 {wsNormal, 20, 80, 520, 80, false}};
    for (const auto& c : cases) {
        clipboard.SetData({});
        t.View.FStyle = c.Style;
        t.View.FSelLeft = c.Left;
        t.View.FSelTop = c.Top;
        t.View.FSelRight = c.Right;
        t.View.FSelBottom = c.Bottom;
        t.View.CopySelectionPicture();
        std::vector<uint8_t> bmp;
        EXPECT_EQ(Clipboard()->GetBuffer(format, bmp), c.Copied) << c.Style << " " << c.Right << " " << c.Bottom;
        if (!c.Copied) continue;
        EXPECT_EQ(t.View.Style(), wsNormal);
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(Bytes::GetI32(bmp.data() + 14 + 4), t.View.ModelToScreen(c.Right - c.Left));
        EXPECT_EQ(Bytes::GetI32(bmp.data() + 14 + 8), t.View.ModelToScreen(c.Bottom - c.Top));
        ExpectDecoded(bmp, t.View.ModelToScreen(c.Right - c.Left), t.View.ModelToScreen(c.Bottom - c.Top),
                      "copied-selection");
    }
    t.View.FStyle = wsNormal;
    SetClipboardBackend(previous);
}

// A printer that records each sheet's drawing.
class TFakePrinter : public TPrinter {
public:
    std::string Name() const override { return "Fake"; }
    void SetLandscape(bool Landscape) override { this->Landscape = Landscape; }
    void BeginDoc() override
    {
        ++Docs;
        Sheets.assign(1, {});
        FCanvas.Clear();
    }
    void NewPage() override
    {
        Sheets.back() = FCanvas.Calls();
        FCanvas.Clear();
        Sheets.emplace_back();
    }
    void EndDoc() override
    {
        Sheets.back() = FCanvas.Calls();
        ++Ends;
    }
    TCanvas& Canvas() override { return FCanvas; }
    TPrinterCaps Caps() const override { return {600, 600, 4960, 7016, 0, 0}; }

    std::vector<std::vector<TCanvasCall>> Sheets;
    int Docs = 0, Ends = 0;
    bool Landscape = false;

private:
    TRecordingCanvas FCanvas;
};

// The page a sheet shows: its staff's top line tells (800 + 400 p eighths down).
std::vector<int> PagesPrinted(const TFakePrinter& Printer)
{
    std::vector<int> pages;
    for (const auto& sheet : Printer.Sheets) {
        int page = -1;
        for (const TCanvasCall& c : sheet)
            if (c.Name == "LineTo") {
                const int top8 = c.Args[1] * 8 * 96 / 625; // device pixels at 625 % back to eighths
                page = (top8 - 800 + 200) / 400 + 1;
                break;
            }
        pages.push_back(page);
    }
    return pages;
}

// A part printed alone has the score's thirteen measures, each with its whole
// rest (a filled block on paper): the untouched part (its first measure only)
// and the one whose measures end at the ninth alike.
TEST(Print, APartAlonePrintsTheScoresMeasures)
{
    TLayoutScore t;
    t.AddPart(1);
    t.AddPart(1);
    t.Column(0);
    for (int m = 0; m < 13; ++m) t.Rest(m, 0, 512, 0, 0);
    t.Measure(0, 1);
    for (int m = 0; m < 9; ++m) t.Rest(m, 0, 512, 0, 2);
    TCvWindow view;
    view.SetScore(&t.Score);
    t.Score.SetViewStyle(vsPart);
    for (int p : {1, 2}) {
        SCOPED_TRACE("part " + std::to_string(p));
        view.FCursorPart = p;
        t.Format();
        TFakePrinter printer;
        TPrinter* previous = SetPrinter(&printer);
        view.Print(TPrintDialog{});
        SetPrinter(previous);
        int rests = 0;
        for (const auto& sheet : printer.Sheets)
            for (const TCanvasCall& c : sheet) rests += c.Name == "FillRect";
        EXPECT_EQ(rests, 13);
    }
    view.SetScore(nullptr);
}

TEST(Print, RangeAndCopiesInOrder)
{
    TA4Score t(5);
    TFakePrinter printer;
    TPrinter* previous = SetPrinter(&printer);
    struct {
        TPrintRange Range;
        int From, To, Copies;
        std::vector<int> Pages;
    } cases[] = {{prAllPages, 2, 3, 1, {1, 2, 3, 4, 5}},
                 {prPageNums, 2, 3, 1, {2, 3}},
                 {prPageNums, 2, 3, 2, {2, 3, 2, 3}},
                 {prPageNums, 4, 9, 0, {4, 5}}};
    for (const auto& c : cases) {
        TPrintDialog dialog{c.Range, c.From, c.To, c.Copies};
        t.View.Print(dialog);
        EXPECT_EQ(PagesPrinted(printer), c.Pages) << c.From << "-" << c.To << " x" << c.Copies;
        EXPECT_EQ(printer.Docs, printer.Ends);
        EXPECT_EQ(t.View.Style(), wsNormal);
    }
    SetPrinter(previous);
}

TEST(Print, PdfPrinterWritesPagesPdftoppmReads)
{
    TA4Score t(2);
    const std::string pdf = OutputPath("printed.pdf");
    std::remove(pdf.c_str());
    TQtPrinter printer(TQtPrinter::PdfPrinterName, pdf);
    TPrinter* previous = SetPrinter(&printer);
    t.View.Print(TPrintDialog{});
    SetPrinter(previous);
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is not installed";
    const std::string command =
        "pdftoppm -r 40 -png '" + pdf + "' '" + OutputPath("printed-page") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* page : {"printed-page-1.png", "printed-page-2.png"})
        EXPECT_TRUE(std::ifstream(OutputPath(page)).good()) << page;
}

// A PDF target under a plain file cannot be made: printing fails with the
// printer's message and the window leaves its print style.
TEST(Print, PdfPrinterRefusedTargetThrows)
{
    const std::string blocker = OutputPath("printed-blocker");
    std::ofstream(blocker) << "a plain file";
    TA4Score t(1);
    TQtPrinter printer(TQtPrinter::PdfPrinterName, blocker + "/printed.pdf");
    TPrinter* previous = SetPrinter(&printer);
    EXPECT_THROW(t.View.Print(TPrintDialog{}), Exception);
    SetPrinter(previous);
    EXPECT_EQ(t.View.Style(), wsNormal);
    EXPECT_FALSE(std::ifstream(blocker + "/printed.pdf").good());
}

// The PDF printer's sheet is the score's page: a US-Letter page and a wide
// page (as an import leaves it, orientation byte unset) print on sheets of
// their own size, with the right end of the system on the paper.
TEST(Print, PdfSheetIsTheScorePage)
{
    ASSERT_EQ(std::system("command -v pdfinfo >/dev/null 2>&1"), 0) << "pdfinfo (poppler-utils) is not installed";
    struct {
        const char* Name;
        double Width, Height; // mm
        const char* Size;     // as pdfinfo gives it, in points
    } cases[] = {{"letter", 215.9, 279.4, "612 x 792 pts"}, {"wide", 297, 210, "842 x 595 pts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TA4Score t(1);
        t.SetPageSize(c.Width, c.Height);
        // A system reaching 10 px short of the right edge, at 96 pixels per inch in eighths.
        const int right = static_cast<int>(c.Width / 25.4 * 96 - 10) * 8;
        t.Page(0).Systems.clear();
        t.Page(0).Rows.clear();
        t.Page(0).RowCount = t.Page(0).SystemCount = 0;
        t.AddSystem(0, 0, 1, 400, right, 1200);
        t.Show();
        const std::string pdf = OutputPath(std::string("printed-") + c.Name + ".pdf");
        std::remove(pdf.c_str());
        TQtPrinter printer(TQtPrinter::PdfPrinterName, pdf);
        TPrinter* previous = SetPrinter(&printer);
        t.View.Print(TPrintDialog{});
        SetPrinter(previous);

        const std::string info = OutputPath(std::string("printed-") + c.Name + ".txt");
        ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
        std::ifstream in(info);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find(c.Size), std::string::npos) << text;

        const std::string png = OutputPath(std::string("printed-") + c.Name);
        ASSERT_EQ(std::system(("pdftoppm -r 96 -png '" + pdf + "' '" + png + "' >/dev/null 2>&1").c_str()), 0);
        const QImage page(QString::fromStdString(png + "-1.png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(page.width(), c.Width / 25.4 * 96, 2);
        EXPECT_NEAR(page.height(), c.Height / 25.4 * 96, 2);
        // Ink of the staff lines just left of the system's right end.
        const int x = right / 8 - 3;
        int ink = 0;
        for (int y = 1200 / 8 - 2; y < 1200 / 8 + 4 * 15 && y < page.height(); ++y)
            ink += qGray(page.pixel(x, y)) < 200;
        EXPECT_GE(ink, 4) << "no staff lines at x " << x;
    }
}

// A real score (the corpus's pitches over several systems) printed to PDF and
// its first page rasterised by pdftoppm: the page has music on it.
TEST(Print, CorpusScoreToPdfHasMusicOnItsPages)
{
    CV_NEED_CORPUS(CvTest::CorpusFolder() / "musicxml/01a-Pitches-Pitches.xml");
    TCvScore score;
    score.LoadFromFile((CvTest::CorpusFolder() / "musicxml/01a-Pitches-Pitches.xml").string());
    score.BeginUpdate();
    score.Page()->SetDimension(TCvPage::diWidth, 210);
    score.Page()->SetDimension(TCvPage::diHeight, 297);
    score.EndUpdate();
    TCvHeadlessHost host;
    TCvWindow view;
    view.SetHost(&host);
    view.SetScore(&score);
    view.WMSize();
    InstallQtPictures();

    const std::string pdf = OutputPath("printed-song.pdf");
    std::remove(pdf.c_str());
    TQtPrinter printer(TQtPrinter::PdfPrinterName, pdf);
    TPrinter* previous = SetPrinter(&printer);
    view.Print(TPrintDialog{});
    SetPrinter(previous);
    view.SetScore(nullptr);

    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is not installed";
    const std::string command =
        "pdftoppm -r 100 -png -f 1 -l 1 '" + pdf + "' '" + OutputPath("printed-song") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage page(QString::fromStdString(OutputPath("printed-song-1.png")));
    ASSERT_FALSE(page.isNull());
    // A4 at 100 dpi.
    EXPECT_NEAR(page.width(), 827, 2);
    EXPECT_NEAR(page.height(), 1169, 2);
    // Staff lines, noteheads and accidentals: thousands of dark pixels, across
    // most of the page's width.
    int dark = 0, left = page.width(), right = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 96) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(dark, 3000);
    EXPECT_GT(right - left, page.width() / 2);
}

} // namespace

} // namespace ExportPrintQtTestCases
