// The main window's file commands: opening files into document tabs, the
// Open dialog, the reopen list with its settings keys, the documents' entries
// in the Windows menu and the command line.
#include "controls/Action.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "dialogs/PreviewModule.h"
#include "help/PublishProperties.h"
#include "platform/CaseFold.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/qt/QtPrinter.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/render/Window.h"
#include "score/ui/ImportMIDI.h"
#include "services/Failures.h"
#include "services/FileDialogs.h"
#include "services/FileIdentity.h"
#include "services/ImportProgress.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/MainThreads.h"
#include "shell/ProgramModule.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Takes score files from a path to a document tab, and the active document on to print, export or
// preview. Each way of opening ends in OpenFile, which throws on failure: the dialog and the
// reopen menus go through OpenFileReporting, while the command line collects the error texts
// itself. FReopen is the shared list of closed files, and the two menus show it only as of the
// last SyncReopenMenus. Printing runs in two stages: StartPrint stores a view, the choices and a
// printer in members, and PrintNow uses them up.
constexpr const char* ReopenSection = "Reopen";
// Caps the list in memory, and is also the least number of old keys SaveReopenList clears.
constexpr int ReopenLimit = 20;
// The settings keep one entry fewer than the menu.
constexpr int ReopenSaved = 19;

// The error_code overload makes a path that can't be examined count as absent instead of throwing.
// A directory gives false too.
bool FileExists(const std::string& Path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(Path, error);
}

} // namespace

// Returns true only when a new document tab was added; a file already open, reloaded or not, and
// cancelled import options both give false. Errors leave as exceptions. A partly read file also
// throws, but only after its tab is in place, so an exception doesn't prove that nothing was
// opened.
bool TFProgramModule::OpenFile(const std::string& File, bool Ask)
{
    const std::string Path = FileIdentity::Absolute(File);
    // 1: an open document of that file; only a document with a file of its
    // own is matched (not a MIDI or MusicXML import, not a new score).
    for (TFFileEditor* editor : Editors()) {
        if (!editor->HasFile() || editor->Imported() || !FileIdentity::SameFile(editor->FileName(), Path)) continue;
        if (Ask) {
            // Reloading drops the document's changes: then Cancel is the answer Enter gives.
            const bool changed = editor->Modified();
            const int answer = MessageBlock::ShowMessageBlock(
                FLProgramModule->GetMessage(13), Routins::ReplacePlaceholder(FLProgramModule->GetMessage(14), Path), 1,
                [changed](void*, TFMessageBlock* Box) {
                    if (changed && !Box->Buttons().empty()) Box->Buttons().front()->setFocus();
                },
                nullptr, TFMessageBlock::mbYes | (changed ? TFMessageBlock::mbCancel : TFMessageBlock::mbNo));
            // Any other answer leaves the open document as it is.
            if (answer == TFMessageBlock::mrYes) editor->LoadScore();
        }
        // With Ask false an open file ends here silently: no question, no reload, no second tab.
        return false;
    }
    // 2-10: a MIDI file asks for its import options; Cancel opens nothing.
    bool opened = false;
    std::exception_ptr partly; // told once the document shows
    // Choices is null when there are no import options to apply. If the callback isn't run, opened
    // stays false.
    OpenAskingImportOptions(Path, ProgramSettings(), this, [&](const TFImportMIDI* Choices) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The unique_ptr owns the document until its tab takes it, so a failed read frees it on
        // the way out.
        auto editor = std::make_unique<TFFileEditor>();
        LoadDrumMap(editor->CvScore);
        try {
            // The progress of a long import, gone before the document shows.
            TImportProgress progress(this, Path);
            editor->CvScore.OnImportProgress = [&](int64_t Done, int64_t Total) { progress.Step(Done, Total); };
            if (Choices) {
                Choices->CopyOptions(editor->CvScore);
                // Set before the file is read. The mark keeps the document out of the match at the
                // top and out of the entries SaveReopenList adds.
                editor->SetImported(true);
            }
            try {
                editor->SetFileName(Path);
            } catch (const EPartlyRead&) {
                // A partial read is kept and the document is still shown; any other exception goes
                // to the outer handler and drops the document.
                partly = std::current_exception();
            }
            // The callback refers to the local progress object, so it is cleared before that
            // object's block ends.
            editor->CvScore.OnImportProgress = nullptr;
        } catch (...) {
            // Override cursors stack, so each one set needs its own restore, on this path as on
            // the normal one.
            QApplication::restoreOverrideCursor();
            throw;
        }
        // A score read from another format has no file of its own until it is saved.
        editor->SetHasFile(AnsiSameText(ExtractFileExt(Path), ".sfd"));
        // An open document has no entry in the reopen list; SaveReopenList puts it back when the
        // settings are written.
        RemoveFromReopen(editor->FileName());
        QApplication::restoreOverrideCursor();
        // From here the tab side holds the document, and the raw pointer serves only the remaining
        // setup.
        TFFileEditor* added = editor.release();
        AddDocumentTab(added);
        EnsureDrumInstruments(added->CvScore);
        added->CvWindow().DoActiveChanged(added->CvScore.ActiveVoice());
        opened = true;
    });
    // Leaves by exception even though opened is already true, so the caller gets no return value
    // for a partly read file.
    if (partly) std::rethrow_exception(partly);
    return opened;
}

void TFProgramModule::AOpenExecute()
{
    TOpenDialog dialog(this);
    dialog.Filter = FLProgramModule->GetMessage(6);
    if (!dialog.Execute()) return;
    // Comes after the dialog, so cancelling the dialog stops nothing.
    AStopExecute();
    // Each file has its own reporting call, so a problem is told with the path it belongs to.
    for (const std::string& file : dialog.Files) OpenFileReporting(file, true);
    UpdateActionStates();
    UpdateHelperContext();
    ReapplyActiveTool();
}

// Drops OpenFile's result: callers here can't tell an opened file from one that was already open.
void TFProgramModule::OpenFileReporting(const std::string& Path, bool Ask)
{
    // A file the user chose not to open, or whose reading was cancelled, is not reported.
    Failures::Reporting([&] { OpenFile(Path, Ask); }, windowTitle().toStdString(), Path);
}

// Returns how many documents were opened and appends one line to Errors for each argument that
// failed; nothing is shown from here.
int TFProgramModule::HandleCommandLine(const std::vector<std::string>& Arguments, std::string& Errors)
{
    // The switch is only remembered and acted on after the loop, so its place among the files
    // doesn't matter and the last one wins: "/p a.sfd /a" opens a.sfd and then plays.
    enum { None, Play, Print } action = None;
    int opened = 0;
    for (const std::string& arg : Arguments) {
        if (AnsiSameText(arg, "/a")) {
            action = Play;
        } else if (AnsiSameText(arg, "/p")) {
            action = Print;
        } else if (AnsiSameText(ExtractFileExt(arg), ".sfd") && FileExists(arg)) {
            try {
                // Nobody is asked during start, and a file given twice counts once, since its
                // second OpenFile returns false.
                if (OpenFile(FileIdentity::Absolute(arg), false)) ++opened;
            } catch (const std::exception& e) {
                // The loop goes on, so one bad file doesn't keep the later ones from opening.
                Errors += arg + ": " + e.what() + "\n";
            }
        } else if (AnsiSameText(ExtractFileExt(arg), ".sfd")) {
            // A directory named like a score also ends here, because FileExists accepts regular
            // files only.
            Errors += arg + ": " + std::strerror(ENOENT) + "\n";
        } else {
            Errors += arg + ": not a score file (.sfd); MIDI and MusicXML files open with File > Open\n";
        }
    }
    UpdateActionStates();
    if (action == Play) APlayExecute();
    if (action == Print) APrintExecute();
    return opened;
}

// Reopen list --------------------------------------------------------------------------

void TFProgramModule::AddToReopen(const std::string& Path)
{
    // Neither a new score under its bare default name nor a file gone from disk could be reopened,
    // so they get no entry.
    if (AnsiSameText(Path, "Untitled.sfd") || !FileExists(Path)) return;
    // A file already listed keeps its place and its date.
    for (const TReopenEntry& entry : FReopen)
        if (FileIdentity::SameFile(entry.Path, Path)) return;
    // Newest first, so the cut below drops the oldest: with 20 entries the insert makes 21 and the
    // last one goes.
    FReopen.insert(FReopen.begin(), {Path, Date()});
    if (FReopen.size() > static_cast<size_t>(ReopenLimit)) FReopen.resize(ReopenLimit);
    SyncReopenMenus();
}

void TFProgramModule::RemoveFromReopen(const std::string& Path)
{
    const size_t before = FReopen.size();
    std::erase_if(FReopen, [&](const TReopenEntry& entry) { return FileIdentity::SameFile(entry.Path, Path); });
    // The menus are rebuilt only if an entry really went.
    if (FReopen.size() != before) SyncReopenMenus();
}

void TFProgramModule::ReopenClick(const std::string& Path)
{
    const std::string path = Path; // the entry goes below
    if (FileExists(path)) {
        AStopExecute();
        OpenFileReporting(path, false);
        UpdateActionStates();
        ReapplyActiveTool();
        UpdateHelperContext();
    }
    // The entry goes whatever happened: a missing file or a failed open loses it here, and after a
    // successful open OpenFile has already removed it.
    RemoveFromReopen(path);
}

// Rebuilds both menus from FReopen. Call it after each change of the list, or the menus offer
// outdated entries.
void TFProgramModule::SyncReopenMenus()
{
    for (TECMenuItem* list : {MenuItem("MIReopen"), MenuItem("TBOpen")}) {
        list->Clear();
        for (const TReopenEntry& entry : FReopen) {
            TECMenuItem* item = list->AddItem(QString::fromStdString(entry.Path));
            // The handler keeps its own copy, since the list entry may be gone by the time the
            // queued call runs.
            const std::string path = entry.Path;
            item->SetOnClick([this, path](TObject*) {
                // The menus are rebuilt inside; leave the click first.
                QMetaObject::invokeMethod(
                    this, [this, path] { ReopenClick(path); }, Qt::QueuedConnection);
            });
        }
    }
}

// Replaces the list with the saved one. Each value is a date, a comma and a path, as
// SaveReopenList writes it.
void TFProgramModule::LoadReopenList()
{
    TIniFile* ini = ProgramSettings();
    FReopen.clear();
    // Older files without a count hold entries no click could open; they are not read.
    const int count = ini ? ini->ReadCount(ReopenSection, "ReopenCount", "Reopen") : 0;
    for (int k = 0; k < count; ++k) {
        const std::string value = ini->ReadString(ReopenSection, "Reopen" + std::to_string(k), "");
        // Splits at the first comma only, so a path may hold commas itself: "d,a,b.sfd" gives the
        // date text "d" and the path "a,b.sfd".
        const size_t comma = value.find(',');
        if (value.empty() || comma == std::string::npos) continue;
        // An unreadable date costs only the date: the entry stays and counts as today's.
        TDateTime date = Date();
        try {
            date = StrToDate(value.substr(0, comma));
        } catch (const std::exception&) {
        }
        FReopen.push_back({value.substr(comma + 1), date});
    }
    if (FReopen.size() > static_cast<size_t>(ReopenLimit)) FReopen.resize(ReopenLimit);
    SyncReopenMenus();
}

// Writes the open documents followed by the reopen list, so the next start can offer both. FReopen
// itself isn't changed.
void TFProgramModule::SaveReopenList()
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    const int old = ini->ReadCount(ReopenSection, "ReopenCount", "Reopen");
    // Clears at least 20 keys, or more if the old count was higher: a count of 25 removes Reopen0
    // to Reopen24. Without this a shorter list would leave old entries behind.
    for (int k = 0; k < std::max(old, ReopenLimit); ++k) ini->DeleteKey(ReopenSection, "Reopen" + std::to_string(k));
    std::vector<TReopenEntry> entries;
    for (TFFileEditor* editor : Editors()) {
        const std::string& path = editor->FileName();
        bool listed = false;
        for (const TReopenEntry& entry : FReopen) listed = listed || FileIdentity::SameFile(entry.Path, path);
        // Left out are imports, files already listed, paths containing the default name and files
        // not on disk.
        if (!editor->Imported() && !listed && path.find("Untitled.sfd") == std::string::npos && FileExists(path))
            entries.push_back({path, Date()});
    }
    entries.insert(entries.end(), FReopen.begin(), FReopen.end());
    // The cut falls on the oldest listed files: 3 open documents and 20 listed ones make 23, and
    // the last 4 are dropped.
    if (entries.size() > static_cast<size_t>(ReopenSaved)) entries.resize(ReopenSaved);
    const std::string& format = FormatSettings().ShortDateFormat;
    for (size_t k = 0; k < entries.size(); ++k)
        ini->WriteString(ReopenSection, "Reopen" + std::to_string(k),
                         FormatDateTime(format, entries[k].Date) + "," + entries[k].Path);
    ini->WriteInteger(ReopenSection, "ReopenCount", static_cast<int>(entries.size()));
}

// Windows menu entries -----------------------------------------------------------------

void TFProgramModule::SelectDocumentTab(TECTabSheet* Sheet)
{
    // A null sheet, or one belonging to another page control, is ignored.
    if (Sheet && Sheet->PageControl() == PCFiles) PCFiles->SetActivePage(Sheet);
}

// Printing -------------------------------------------------------------------------------

void TFProgramModule::APrintExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    // Must be set before PrintScore, which takes the print job's name from it.
    FPrintTitle = editor->windowTitle();
    PrintScore(editor->CvScore);
}

// Exports and preview ------------------------------------------------------------------

void TFProgramModule::AExportImageExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->ExportImage();
    UpdateActionStates();
}

void TFProgramModule::AExportPDFExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->ExportPDF();
    UpdateActionStates();
}

void TFProgramModule::AExportWaveExecute()
{
    if (TFFileEditor* editor = GetActiveEditor()) editor->ExportWave();
    UpdateActionStates();
}

void TFProgramModule::APublishSiteExecute()
{
    // The page names the score's file: a score that is not saved as a file
    // of its own (new, or imported and not saved yet) is saved first.
    if (GetActiveEditor() && ActiveDocumentFile().empty()) {
        // The command ends with the message; the user saves the score and then chooses the command
        // again.
        MessageBlock::ShowMessageBlock(FLProgramModule->GetMessage(16), FLProgramModule->GetMessage(9), 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    TFPublishProperties dialog(this);
    dialog.exec();
}

void TFProgramModule::APreviewExecute()
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    TFPreviewModule preview;
    // The wait cursor covers only the handing over of the score and is gone before the dialog
    // runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    preview.SetScore(&editor->CvScore);
    QApplication::restoreOverrideCursor();
    preview.exec();
}

void TFProgramModule::PrintScore(TCvScore& Score)
{
    QPrinter device;
    device.setDocName(FPrintTitle);
    device.setCopyCount(1);
    // A page count of 0 would give the range 1 to 0, so at least one page is offered.
    device.setFromTo(1, std::max(Score.PageCount, 1));
    QPrintDialog dialog(&device, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, std::max(Score.PageCount, 1));
    if (dialog.exec() != QDialog::Accepted) return;
    TPrintDialog choice;
    choice.Copies = device.copyCount();
    // Page numbers are passed on only for a chosen range; otherwise the range fields keep their
    // defaults.
    if (device.printRange() == QPrinter::PageRange) {
        choice.PrintRange = prPageNums;
        choice.FromPage = device.fromPage();
        choice.ToPage = device.toPage();
    }
    // PDF output goes under a fixed printer name, with the chosen file name alongside it.
    const bool pdf = device.outputFormat() == QPrinter::PdfFormat;
    StartPrint(Score, choice,
               std::make_unique<TQtPrinter>(pdf ? TQtPrinter::PdfPrinterName : device.printerName().toStdString(),
                                            device.outputFileName().toStdString()));
}

// Takes over Printer and leaves a pending print in the members for PrintNow. Score is only pointed
// to, so it must live until that print is done.
void TFProgramModule::StartPrint(TCvScore& Score, const TPrintDialog& Dialog, std::unique_ptr<TPrinter> Printer)
{
    // One print at a time: one still waiting for its thread prints first.
    if (FPrintView) PrintNow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FPrintView = new TCvWindow;
    FPrintView->SetScore(&Score);
    FPrintDialog = Dialog;
    FPrintPrinter = std::move(Printer);
    QApplication::restoreOverrideCursor();
    try {
        auto thread = std::make_unique<TPrintThread>(this, this);
        TPrintThread* started = thread.get();
        // Freed by its end notification once it has ended.
        thread->SetOnTerminate([this, started] {
            for (auto t = FPrintThreads.begin(); t != FPrintThreads.end(); ++t)
                if (t->get() == started) {
                    FPrintThreads.erase(t);
                    break;
                }
        });
        // FPrintThread only refers to the thread; FPrintThreads owns it. The thread is stored
        // before it starts, so its end notification finds it there.
        FPrintThread = started;
        FPrintThreads.push_back(std::move(thread));
        started->Start();
    } catch (const std::system_error&) {
        // No thread: the print view goes unprinted.
        FPrintThread = nullptr;
        // Clearing the view also tells a later StartPrint that nothing is pending.
        delete FPrintView;
        FPrintView = nullptr;
        FPrintPrinter.reset();
    }
    UpdateActionStates();
}

// Prints what StartPrint left and clears it. With nothing pending it prints nothing and only
// clears and refreshes.
void TFProgramModule::PrintNow()
{
    std::string failure;
    bool truncated = false;
    if (FPrintView) {
        TPrinter* previous = SetPrinter(FPrintPrinter.get());
        try {
            FPrintView->Print(FPrintDialog);
            // Read now, because the view lets go of the score below.
            truncated = FPrintView->Score() && FPrintView->Score()->LayoutTruncated;
        } catch (const std::exception& e) {
            failure = Failures::TextOf(e);
        }
        // The earlier printer is put back before FPrintPrinter is freed, or the current printer
        // would point to a deleted object. The handler above lets a failed print get here as well.
        SetPrinter(previous);
    }
    // Printed or failed, the print view and the thread's reference go.
    FPrintThread = nullptr;
    // The view is detached from the score before it goes; the score belongs to the document.
    if (FPrintView) FPrintView->SetScore(nullptr);
    delete FPrintView;
    FPrintView = nullptr;
    FPrintPrinter.reset();
    // Told only after the print members are cleared, so no half-finished print is pending while
    // the message shows.
    if (!failure.empty()) Failures::Report(failure, windowTitle().toStdString());
    MessageBlock::TellTruncated(truncated, windowTitle().toStdString());
    UpdateActionStates();
}
