// The document window's exports: pages as pictures, the score as a PDF, the
// performance as a wave file; and the page chooser of its view.
#include "controls/ECCharButton.h"
#include "controls/ECFormLanguage.h"
#include "dialogs/ExportDialogs.h"
#include "dialogs/ExportWave.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/qt/QtPrinter.h"
#include "score/render/Window.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/MessageBlock.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"

#include <QApplication>

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// Only an explicit Yes returns true; every other result of the message box counts as a refusal.
bool Asked(const std::string& Caption, const std::string& Text)
{
    return MessageBlock::ShowMessageBlock(Caption, Text, 1, {}, nullptr,
                                          TFMessageBlock::mbYes | TFMessageBlock::mbNo) == TFMessageBlock::mrYes;
}

// The hourglass for the duration of a scope.
class THourglass {
public:
    // Qt keeps override cursors on a stack, so each one set needs one restore. The destructor does
    // that on an exception too, and therefore before a catch block outside the scope shows its
    // message.
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Puts the page number before the extension: "score.bmp" with page 7 becomes "score.007.bmp".
// Three digits is a minimum, so page 1000 gives ".1000".
std::string TFFileEditor::PageFileName(const std::string& FileName, int Page)
{
    char number[16];
    std::snprintf(number, sizeof number, ".%03d", Page);
    return ChangeFileExt(FileName, number + ExtractFileExt(FileName));
}

std::string TFFileEditor::PictureName(const std::string& Name, int FilterIndex)
{
    // An extension the user typed is kept. Only a bare name gets one from the filter: "song" with
    // filter 3 becomes "song.jpg".
    if (!ExtractFileExt(Name).empty()) return Name;
    switch (FilterIndex) {
    case 2: return Name + ".gif";
    case 3: return Name + ".jpg";
    case 4: return Name + ".wmf";
    default: return Name + ".bmp";
    }
}

void TFFileEditor::ShowExportError(const std::string& Reason)
{
    Failures::Report(Reason, FLFileEditor->GetMessage(27));
}

void TFFileEditor::ExportImage()
{
    TSaveDialog dialog(this);
    dialog.Filter = FLFileEditor->GetMessage(34);
    dialog.FileName = OfferedName();
    dialog.FilterIndex = FPictureFilterIndex;
    if (!dialog.Execute()) return;
    // Must be stored before ExportImages runs, which reads its format from this member. It also
    // preselects the filter the next time.
    FPictureFilterIndex = dialog.FilterIndex;
    const std::string name = PictureName(dialog.FileName, dialog.FilterIndex);
    if (std::filesystem::exists(name) &&
        !Asked(FLFileEditor->GetMessage(27), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(33), name)))
        return;
    ExportImages(name);
}

// Asks for the export settings and writes one file or one per page. Returns false if the dialog is
// cancelled, overwriting is refused or writing fails; FirstFile is set only on success.
bool TFFileEditor::ExportImages(const std::string& FileName, std::string* FirstFile)
{
    // An index outside 1 to 4 falls back to format 1.
    const int format = FPictureFilterIndex >= 1 && FPictureFilterIndex <= 4 ? FPictureFilterIndex : 1;
    TFExportSetting settings(this);
    // Combines two option bits by format: 1 gives 1, 3 gives 2 | 1 = 3, and 2 and 4 give 0.
    settings.SetFormatOptions((format == 3 ? 2 : 0) | (format != 2 && format != 4 ? 1 : 0));
    settings.SetPageCount(CvScore.PageCount);
    if (settings.exec() != QDialog::Accepted) return false;
    int from = 1, to = CvScore.PageCount;
    if (settings.GetPageRange() == 1) {
        from = settings.GetFromPage();
        to = settings.GetToPage();
    }
    // A view of its own, so the export's zoom does not change the one on screen. It is detached
    // from the score on every return below, before it is destroyed.
    TCvWindow view;
    view.SetScore(&CvScore);
    view.SetZoom(settings.GetScale());
    // The format counts from 1 like the dialog's filter, while ExportPage is given it from 0, so 3
    // is passed as 2.
    const auto write = [&](const std::string& Name, int First, int Last) {
        AtomicReplace(Name, [&](TStream& Stream) {
            view.ExportPage(Stream, static_cast<uint8_t>(format - 1), First, Last, settings.GetPixelFormat(),
                            static_cast<uint8_t>(settings.GetQuality()), settings.GetDoublePage());
        });
    };
    try {
        if (settings.GetOneFile()) {
            THourglass hourglass;
            write(FileName, from, to);
        } else {
            // Asks at most once for the whole range: pages without a file are skipped, and the
            // first existing file brings up the question and ends the loop. It comes before the
            // hourglass and before the first write, so a refusal changes nothing on disk.
            for (int page = from; page <= to; ++page) {
                if (!std::filesystem::exists(PageFileName(FileName, page))) continue;
                if (!Asked(FLFileEditor->GetMessage(27), FLFileEditor->GetMessage(73))) {
                    view.SetScore(nullptr);
                    return false;
                }
                break;
            }
            THourglass hourglass;
            // A failure ends the loop, and the files of earlier pages are not removed here.
            for (int page = from; page <= to; ++page) write(PageFileName(FileName, page), page, page);
        }
    } catch (const std::exception& e) {
        view.SetScore(nullptr);
        ShowExportError(Failures::TextOf(e));
        return false;
    }
    view.SetScore(nullptr);
    MessageBlock::TellTruncated(CvScore.LayoutTruncated, FLFileEditor->GetMessage(27));
    // With one file per page the name is that of the first page exported: pages 3 to 5 of "a.gif"
    // give "a.003.gif".
    if (FirstFile) *FirstFile = settings.GetOneFile() ? FileName : PageFileName(FileName, from);
    return true;
}

// Takes the format from the file name instead of a dialog filter: ".GIF" gives 2, an unlisted or
// missing extension gives 1. ExportImages reads the format from FPictureFilterIndex, so the member
// is replaced for the call and the user's own choice put back afterwards, even after an exception.
bool TFFileEditor::ExportPictures(const std::string& FileName, std::string& FirstFile)
{
    std::string ext = ExtractFileExt(FileName);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int format = ext == ".gif" ? 2 : ext == ".jpg" ? 3 : ext == ".wmf" ? 4 : 1;
    const int chosen = FPictureFilterIndex;
    FPictureFilterIndex = format;
    bool written = false;
    TryFinally([&] { written = ExportImages(FileName, &FirstFile); }, [&] { FPictureFilterIndex = chosen; });
    return written;
}

void TFFileEditor::ExportPDF()
{
    const std::vector<std::string> printers = TQtPrinter::InstalledPrinters();
    bool found = false;
    // The printer's name decides: it must contain "PDF", in upper or lower case.
    for (const std::string& name : printers) found = found || QString::fromStdString(name).toUpper().contains("PDF");
    if (!found) {
        MessageBlock::ShowMessageBlock(FLFileEditor->GetMessage(53), FLFileEditor->GetMessage(72), 1, {}, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    // PrintPDF takes the printer from the program-wide index after its dialog, so the index is
    // saved here and put back however the printing ends.
    const int previous = PrinterIndex();
    TryFinally([&] { PrintPDF(printers); }, [&] { SetPrinterIndex(previous); });
}

void TFFileEditor::PrintPDF(const std::vector<std::string>& Printers)
{
    TFPDFSetting settings(this);
    settings.SetPageCount(CvScore.PageCount);
    if (settings.exec() != QDialog::Accepted) return;
    // Read only after the dialog has been accepted. The index refers to the list ExportPDF passed
    // in, and one outside it ends the export without a message.
    const int index = PrinterIndex();
    if (index < 0 || index >= static_cast<int>(Printers.size())) return;
    const std::string& printerName = Printers[index];
    TPrintDialog choice;
    choice.Copies = 1;
    if (settings.GetPageRange() == 1) {
        choice.PrintRange = prPageNums;
        choice.FromPage = settings.GetFromPage();
        choice.ToPage = settings.GetToPage();
    } else {
        choice.FromPage = 1;
        choice.ToPage = CvScore.PageCount;
    }
    // The program's own PDF printer writes a file: its name is asked here.
    std::string target;
    if (printerName == TQtPrinter::PdfPrinterName) {
        TSaveDialog dialog(this);
        dialog.Filter = FLFileEditor->GetMessage(79);
        dialog.FileName = OfferedName();
        if (!dialog.Execute()) return;
        target = ExtractFileExt(dialog.FileName).empty() ? dialog.FileName + ".pdf" : dialog.FileName;
        if (std::filesystem::exists(target) &&
            !Asked(FLFileEditor->GetMessage(27), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(33), target)))
            return;
    }
    try {
        THourglass hourglass;
        std::unique_ptr<TAtomicFileWriter> file;
        // The printer writes the file by its name.
        if (!target.empty()) file = std::make_unique<TAtomicFileWriter>(target, true);
        {
            // The inner block destroys the printer before the file is measured and committed
            // below, so output it completes on destruction is already in the file.
            TQtPrinter printer(printerName, file ? file->TempFileName() : std::string());
            // SetPrinter returns the printer that was set before. It must be put back before the
            // local printer is destroyed, or the program would keep a dangling pointer.
            TPrinter* current = SetPrinter(&printer);
            TCvWindow view;
            TryFinally(
                [&] {
                    view.SetScore(&CvScore);
                    view.Print(choice);
                },
                [&] {
                    view.SetScore(nullptr);
                    SetPrinter(current);
                });
        }
        if (file) {
            std::error_code error;
            // On an error file_size returns the largest value, not 0, so the error code needs its
            // own test. The exception skips Commit, which is what would put the new file in place.
            if (std::filesystem::file_size(file->TempFileName(), error) == 0 || error)
                throw Exception("Cannot save \"" + target + "\": nothing was printed");
            file->Commit();
        }
    } catch (const std::exception& e) {
        ShowExportError(Failures::TextOf(e));
        return;
    }
    MessageBlock::TellTruncated(CvScore.LayoutTruncated, FLFileEditor->GetMessage(27));
}

// Returns true once the settings dialog has been shown, whatever its result; false means that no
// file name was settled.
bool TFFileEditor::ExportWave()
{
    TSaveDialog dialog(this);
    dialog.Filter = FLFileEditor->GetMessage(68);
    dialog.FileName = OfferedName();
    if (!dialog.Execute()) return false;
    const std::string name = ExtractFileExt(dialog.FileName).empty() ? dialog.FileName + ".wav" : dialog.FileName;
    if (std::filesystem::exists(name) &&
        !Asked(FLFileEditor->GetMessage(27), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(33), name)))
        return false;
    TFExportWaveSettings wave(this, &CvScore);
    wave.WaveFileName = name;
    wave.exec();
    return true;
}

void TFFileEditor::CvWindowChoosePage(TCvWindow& View)
{
    auto* chooser = new TFChoosePage(this);
    chooser->SetPageCount(CvScore.PageCount);
    chooser->SetPage(View.FCursorPage);
    // The choice goes to the view that asked, while it is still there.
    const bool second = &View != &CvWindow();
    // The chooser is not modal and outlives this call, so it remembers which view asked as a bool
    // and not as a reference. The second view is looked up again at the moment of choosing, as it
    // may have been closed.
    chooser->OnChoose = [this, chooser, second](TObject*) {
        if (!second)
            CvWindow().SetActivePage(chooser->GetPage());
        else if (FSecondView)
            FSecondView->View().SetActivePage(chooser->GetPage());
    };
    // Under the "Active part only" button, which lives on the tab sheet with the client panel.
    BrevantInterface::PlacePopupUnder(CBPart, chooser);
    // A narrow chooser moves right until it reaches the view's page-choice button.
    const int right = View.FPageButtonRects[3].Right;
    // Example: at x 40 with width 120 and a button edge at 200, the chooser moves to 40 + 200 -
    // 120 = 120, which puts its right edge at 240, 200 from where it began.
    if (chooser->width() < right) chooser->move(chooser->x() + right - chooser->width(), chooser->y());
    chooser->show();
    chooser->activateWindow();
    FPageChooser = chooser;
}
