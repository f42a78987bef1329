// The document window's saving: native saves with numbered backups, and the
// MIDI and MusicXML writers chosen in the save dialog.
#include "controls/ECFormLanguage.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Text.h"
#include "score/model/Score.h"
#include "services/FileDialogs.h"
#include "services/MessageBlock.h"
#include "services/ProgramSettings.h"
#include "services/Routins.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

// The extension a kind of the save dialog writes, and the ones it accepts as its own.
struct TSaveKind {
    const char* Extension;
    std::vector<const char*> Accepted;
};

const TSaveKind& KindOf(int FilterIndex)
{
    static const TSaveKind native{".sfd", {".sfd"}};
    static const TSaveKind midi{".mid", {".mid", ".midi", ".kar", ".rmi"}};
    static const TSaveKind karaoke{".kar", {".kar", ".mid", ".midi", ".rmi"}};
    static const TSaveKind xml{".xml", {".xml", ".musicxml"}};
    switch (FilterIndex) {
    case 2: return midi;
    case 3: return karaoke;
    case 4: return xml;
    default: return native;
    }
}

// The score's title, the first line of its first text with one, as a file
// name: no folder separators or control characters; empty when there is none.
std::string TitleFileName(const TCvScore& Score)
{
    for (const TCvItem* item : Score.ScoreItems()) {
        if (item->Kind() != ikText) continue;
        for (const std::string& line : static_cast<const TCvText*>(item)->Lines()) {
            std::string name;
            for (char c : Text::AnsiToUtf8(line))
                if (static_cast<unsigned char>(c) >= 32 && c != '/' && c != '\\') name += c;
            const size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(" .");
            if (first != std::string::npos && last != std::string::npos && last >= first)
                return name.substr(first, last - first + 1);
        }
    }
    return {};
}

bool Asked(const std::string& Caption, const std::string& Text)
{
    return MessageBlock::ShowMessageBlock(Caption, Text, 1, {}, nullptr,
                                          TFMessageBlock::mbYes | TFMessageBlock::mbNo) == TFMessageBlock::mrYes;
}

} // namespace

std::string TFFileEditor::NameForKind(const std::string& Name, int FilterIndex)
{
    const TSaveKind& kind = KindOf(FilterIndex);
    const std::string extension = ExtractFileExt(Name);
    for (const char* accepted : kind.Accepted)
        if (AnsiSameText(extension, accepted)) return Name;
    return Name + kind.Extension;
}

int TFFileEditor::KindForName(const std::string& Name, int FilterIndex)
{
    // A name typed with the extension of another kind while the native kind
    // is chosen is saved as that kind.
    if (FilterIndex != 1) return FilterIndex;
    const std::string extension = ExtractFileExt(Name);
    for (int kind : {2, 4})
        for (const char* accepted : KindOf(kind).Accepted)
            if (AnsiSameText(extension, accepted)) return AnsiSameText(extension, ".kar") ? 3 : kind;
    return FilterIndex;
}

std::vector<int> TFFileEditor::BackupNumbers(const std::string& Path)
{
    std::vector<int> numbers;
    const std::string name = ChangeFileExt(ExtractFileName(Path), "");
    const std::string prefix = name + ".v";
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? std::filesystem::path(".") : folder, error)) {
        const std::string found = entry.path().filename().string();
        if (found.size() < prefix.size() + 4 || found.compare(0, prefix.size(), prefix) != 0 ||
            found.compare(found.size() - 4, 4, ".sfd") != 0)
            continue;
        numbers.push_back(Routins::ParseIntDefault(found.substr(prefix.size(), found.size() - prefix.size() - 4), 0));
    }
    return numbers;
}

void TFFileEditor::MakeBackup(const std::string& Path)
{
    TIniFile* ini = ProgramSettings();
    if (!ini || !ini->ReadBool("Editor", "SaveBackUp", true)) return;
    // A backup is never backed up again; folders may hold ".v" in their names.
    if (ExtractFileName(Path).find(".v") != std::string::npos) return;
    const std::string base = ChangeFileExt(Path, "") + ".v";
    std::vector<int> numbers = BackupNumbers(Path);
    const int next = std::max(1, numbers.empty() ? 1 : *std::max_element(numbers.begin(), numbers.end()) + 1);
    std::error_code error;
    std::filesystem::copy_file(Path, base + std::to_string(next) + ".sfd",
                               std::filesystem::copy_options::overwrite_existing, error);
    const int limit = ini->ReadInteger("Editor", "CountBackUp", 1);
    if (!ini->ReadBool("Editor", "LimitBackUp", true) || static_cast<int>(numbers.size()) < limit) return;
    std::sort(numbers.begin(), numbers.end());
    while (!numbers.empty() && static_cast<int>(numbers.size()) >= std::max(limit, 1)) {
        std::filesystem::remove(base + std::to_string(numbers.front()) + ".sfd", error);
        numbers.erase(numbers.begin());
    }
}

bool TFFileEditor::SaveToPath(const std::string& Path, int Kind)
{
    const bool native = Kind != 2 && Kind != 3 && Kind != 4;
    if (native && CvScore.Version < 1024 &&
        (FQuietSave ||
         !Asked(FLFileEditor->GetMessage(53), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(52), Path))))
        return false;
    try {
        if (native) {
            MakeBackup(Path);
            CvScore.SaveToFile(Path);
        } else {
            TMemoryStream data;
            if (Kind == 4)
                CvScore.WriteMusicXML(data);
            else
                CvScore.WriteMidiFile(data);
            AtomicReplace(Path, [&](TStream& file) { file.WriteBuffer(data.Memory(), data.GetSize()); });
        }
    } catch (const std::exception& e) {
        // The file keeps what it held; the user learns why (once, for autosaves).
        if (!FQuietSave)
            MessageBlock::ShowMessageBlock(FLFileEditor->GetMessage(27),
                                           Routins::ReplacePlaceholder(FLFileEditor->GetMessage(78), Path) + "\n" +
                                               e.what(),
                                           0, {}, nullptr, TFMessageBlock::mbOk);
        return false;
    }
    if (!native) return false; // an export leaves the document as it was
    FImported = false;
    FModified = false;
    FSaveTick = GetTickCount();
    return true;
}

bool TFFileEditor::Save()
{
    const bool result = FHasFile ? SaveToPath(FFileName, 1) : SaveAs(true);
    if (result) FHasFile = true;
    return result;
}

bool TFFileEditor::SaveAs(bool FromSave)
{
    TSaveDialog dialog(this);
    dialog.Filter = FLFileEditor->GetMessage(FromSave ? 77 : 28);
    dialog.FileName = ChangeFileExt(FFileName, "");
    // A score never saved is offered under its title.
    if (AnsiSameText(ExtractFileName(FFileName), "Untitled.sfd"))
        if (const std::string title = TitleFileName(CvScore); !title.empty())
            dialog.FileName = (std::filesystem::path(FFileName).parent_path() / title).string();
    dialog.FilterIndex = 1;
    if (!dialog.Execute()) return false;
    // The name ends as its kind is written, so that the file opens as it was saved.
    const int kind = KindForName(dialog.FileName, dialog.FilterIndex);
    const std::string name = NameForKind(dialog.FileName, kind);
    if (std::filesystem::exists(name) &&
        !Asked(FLFileEditor->GetMessage(27), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(33), name)))
        return false;
    if (!SaveToPath(name, kind)) return false;
    FFileName = name;
    const QString caption = QString::fromStdString(ChangeFileExt(ExtractFileName(name), ""));
    setWindowTitle(caption);
    if (FSheet) FSheet->SetCaption(caption);
    if (FWindowMenuItem) FWindowMenuItem->SetCaption(caption);
    return true;
}

bool TFFileEditor::AutoSave()
{
    FQuietSave = FAutoSaveFailed;
    const bool saved = Save();
    FQuietSave = false;
    FAutoSaveFailed = !saved;
    FAutoSaveTick = GetTickCount();
    return saved;
}
