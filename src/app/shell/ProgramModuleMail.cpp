// Mailing the active document's file: to recipients the user names, or to
// the publishing service's address.

#include "controls/ECFormLanguage.h"
#include "help/SendMail.h"
#include "platform/Paths.h"
#include "services/MessageBlock.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QLineEdit>

#include <filesystem>
#include <system_error>

// An empty result means there is nothing to mail: no editor, no file behind the document, or a
// path that is no longer a regular file. The error_code overload makes a failed check count as
// false instead of throwing.
std::string TFProgramModule::ActiveDocumentFile()
{
    TFFileEditor* editor = GetActiveEditor();
    std::error_code error;
    if (!editor || !editor->HasFile() || !std::filesystem::is_regular_file(editor->FileName(), error)) return {};
    return editor->FileName();
}

void TFProgramModule::AMailToExecute()
{
    const std::string file = ActiveDocumentFile();
    if (file.empty()) {
        MessageBlock::ShowMessageBlock(FLProgramModule->GetMessage(8), FLProgramModule->GetMessage(9), 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    TFSendMail dialog(this);
    dialog.AttachmentFile = file;
    // The subject starts as the bare file name, without folder or extension: a document
    // "Waltz.xyz" gives "Waltz".
    dialog.ESubject->setText(QString::fromStdString(ChangeFileExt(ExtractFileName(file), "")));
    dialog.exec();
}

void TFProgramModule::APublishCorvantideExecute()
{
    const std::string file = ActiveDocumentFile();
    if (file.empty()) {
        MessageBlock::ShowMessageBlock(FLProgramModule->GetMessage(16), FLProgramModule->GetMessage(9), 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    // Checked after the file, so a user with neither is told about the file first. With both
    // present the mail goes to Deliver directly, without the dialog AMailToExecute shows.
    const std::string address = StrSetting(psPublishAddress);
    if (address.empty()) {
        MessageBlock::ShowMessageBlock(FLProgramModule->GetMessage(16), SendMail::Message(7), 0, {}, nullptr,
                                       TFMessageBlock::mbOk);
        return;
    }
    SendMail::Deliver(address, {}, ChangeFileExt(ExtractFileName(file), ""), {}, file);
}
