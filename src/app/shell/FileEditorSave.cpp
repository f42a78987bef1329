// The document window's saving: native saves with numbered backups, and the
// MIDI and MusicXML writers chosen in the save dialog.
#include "controls/ECFormLanguage.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/Clock.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "score/model/Score.h"
#include "services/Failures.h"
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

constexpr const char* BackupSection = "Backups";

// The settings key of a score's backups: a hash of its full path, as a key
// cannot hold every character a path can, and keys ignore letter case.
std::string BackupKey(const std::string& Path)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : Path) hash = (hash ^ c) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string key = "File";
    for (int shift = 60; shift >= 0; shift -= 4) key += digits[(hash >> shift) & 15];
    return key;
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

// The next number lies above every backup present, and the copy is whole
// before anything goes; only backups this program made (the settings
// remember them per score) are deleted. A copy that fails raises, its
// partial file removed, and deletes nothing.
void TFFileEditor::MakeBackup(const std::string& Path)
{
    TIniFile* ini = ProgramSettings();
    if (!ini || !ini->ReadBool("Editor", "SaveBackUp", true)) return;
    // A backup is never backed up again; folders may hold ".v" in their names.
    if (ExtractFileName(Path).find(".v") != std::string::npos) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(Path, error)) return; // a first save has nothing to keep
    const std::string base = ChangeFileExt(Path, "") + ".v";
    // The next number lies above every file of the pattern, so that no file of the user's is overwritten.
    std::vector<int> numbers = BackupNumbers(Path);
    const int next = std::max(1, numbers.empty() ? 1 : *std::max_element(numbers.begin(), numbers.end()) + 1);
    const std::string backup = base + std::to_string(next) + ".sfd";
    // Copied through the program's own streams, which keep the system's reason
    // of a failure; the copy is whole or no file at all.
    try {
        TMemoryStream data;
        data.LoadFromFile(Path);
        AtomicReplace(backup, [&](TStream& Stream) { Stream.WriteBuffer(data.Memory(), data.GetSize()); });
    } catch (const Exception& e) {
        throw Exception("Cannot make the backup \"" + backup + "\": " + ReasonOf(e));
    }
    // The backups this program made of the score, oldest first; only they may go.
    const std::string key = BackupKey(Path);
    std::vector<int> made;
    std::string rest = ini->ReadString(BackupSection, key, "") + ","; // each number ends at a comma
    while (rest.find(',') != std::string::npos) {
        const int n = Routins::CutIntToken(',', rest, -1);
        if (n > 0 && n != next && std::filesystem::is_regular_file(base + std::to_string(n) + ".sfd", error))
            made.push_back(n);
    }
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    made.push_back(next);
    const int limit = std::max(1, ini->ReadInteger("Editor", "CountBackUp", 1));
    if (ini->ReadBool("Editor", "LimitBackUp", true))
        while (static_cast<int>(made.size()) > limit) {
            if (std::filesystem::remove(base + std::to_string(made.front()) + ".sfd", error) || !error)
                made.erase(made.begin());
            else
                break; // kept while it cannot be deleted
        }
    std::string list;
    for (int n : made) list += (list.empty() ? "" : ",") + std::to_string(n);
    ini->WriteString(BackupSection, key, list);
}

bool TFFileEditor::SaveToPath(const std::string& Path, int Kind)
{
    const bool native = Kind != 2 && Kind != 3 && Kind != 4;
    if (native && CvScore.Version < 1024 &&
        (FQuietSave ||
         !Asked(FLFileEditor->GetMessage(53), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(52), Path))))
        return false;
    std::string backupFailure;
    try {
        if (native) {
            try {
                MakeBackup(Path);
            } catch (const std::exception& e) {
                backupFailure = e.what(); // the save goes on; the user learns of it below
            }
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
            Failures::Report(Routins::ReplacePlaceholder(FLFileEditor->GetMessage(78), Path) + "\n" + e.what() +
                                 (backupFailure.empty() ? "" : "\n" + backupFailure),
                             FLFileEditor->GetMessage(27));
        return false;
    }
    if (!backupFailure.empty() && !FQuietSave) Failures::Report(backupFailure, FLFileEditor->GetMessage(27));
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
    dialog.FileName = OfferedName();
    dialog.FilterIndex = 1;
    if (!dialog.Execute()) return false;
    // The name ends as its kind is written, so that the file opens as it was saved.
    const int kind = KindForName(dialog.FileName, dialog.FilterIndex);
    const std::string name = NameForKind(dialog.FileName, kind);
    if (std::filesystem::exists(name) &&
        !Asked(FLFileEditor->GetMessage(27), Routins::ReplacePlaceholder(FLFileEditor->GetMessage(33), name)))
        return false;
    if (!SaveToPath(name, kind)) return false;
    // The document now has its own file: Save writes it, autosave keeps it.
    FFileName = name;
    FHasFile = true;
    ShowCaption();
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
