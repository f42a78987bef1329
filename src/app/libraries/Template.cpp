/*
 * Reads and writes the layout that template files share: a header that identifies the kind, then
 * stored strings and records that carry their own length. LoadFile and SaveFile deal with the file
 * itself and hand its stream to a callback, which can use the other helpers on it. Nothing is
 * remembered between calls: the stream position alone carries the progress, so fields must be read
 * in the order they were written. The list functions keep template names in an ini file, apart
 * from the templates themselves.
 */
#include "libraries/Template.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "services/Routins.h"

#include <algorithm>
#include <filesystem>

namespace Template {

// ReadHeader tells the kinds apart by the marker and does not compare the header text, so a
// changed marker would shut out files already stored. The last number is the field count that
// WriteHeader stores.
const TTemplateKind TransportFile = {
    ".trn", 250, "Corvantide Transport file", 1024, 1024, "Version of file is more then 4.0", "File is not transport",
    1};
const TTemplateKind InstrumentFile = {
    ".int", 251, "Corvantide Instrument file", 1024, 1024, "Version of file is more then 4.0", "File is not instrument",
    1};
const TTemplateKind ToneFile = {
    ".ton", 252, "Corvantide Key signature file", 1024, 1024, "Version of file is more then 4.0", "File is not Tone",
    1};
const TTemplateKind GuitarFile = {
    ".gtr", 35, "Corvantide Guitar file", 256, 256, "Version of file is more then 1.0", "File is not guitar", 6};
// The chord reader takes up to 880 although its message names 3.2.
const TTemplateKind ChordFile = {
    ".chd", 31, "Corvantide Chord file", 880, 880, "Version of file is more then 3.2", "File is not chord", 5};
const TTemplateKind SymbolFile = {
    ".smb", 160, "Brevant symbol file", 1024, 1024, "Version of file is more then 4.0", "File is not symbol", 5};
const char* const OldSymbolVersionMessage = "Version of file is more then 3.2";

void WriteHeader(TStream& Stream, const TTemplateKind& Kind)
{
    Stream.WriteU8(Kind.Marker);
    WriteStoredString(Stream, Kind.Header);
    Stream.WriteU16(Kind.Version);
    Stream.WriteU16(Kind.Fields);
}

THeader ReadHeader(TStream& Stream, const TTemplateKind& Kind, uint16_t& Version, uint8_t OtherMarker,
                   uint16_t OtherHighestVersion, const char* OtherVersionMessage)
{
    THeader header;
    header.Marker = Stream.ReadU8();
    // An OtherMarker of 0 means that no second layout is accepted, so a marker byte of 0 must not
    // match it.
    const bool other = OtherMarker != 0 && header.Marker == OtherMarker;
    if (header.Marker != Kind.Marker && !other) throw Exception(Kind.MarkerMessage);
    // The string has to be read to reach the version, because its length varies.
    ReadStoredString(Stream);
    header.Version = Stream.ReadU16();
    // Handed out before the check below, so the caller still has the version when that check
    // raises.
    Version = header.Version;
    // With OtherMarker 200 and OtherHighestVersion 800, a symbol file marked 200 passes at version
    // 800 and raises at 801, while one marked 160 passes up to 1024. An OtherHighestVersion of 0
    // falls back to the kind's own limit.
    const uint16_t highest = other && OtherHighestVersion ? OtherHighestVersion : Kind.HighestVersion;
    if (header.Version > highest)
        throw Exception(other && OtherVersionMessage ? OtherVersionMessage : Kind.VersionMessage);
    header.FieldCount = Stream.ReadU16();
    return header;
}

std::string ReadStoredString(TStream& Stream)
{
    std::string text;
    Routins::ReadStreamString(Stream, text);
    return text;
}

void WriteStoredString(TStream& Stream, const std::string& Text)
{
    // A longer text would come back cut: refused rather than written wrong.
    if (Text.size() > 0xFFFF) throw Exception("Text too long to store (more than 65535 bytes)");
    Routins::WriteStreamString(Stream, Text);
}

void ReadSizedBlock(TStream& Stream, uint16_t StoredSize, uint8_t* Target, size_t Size)
{
    Stream.RequireAvailable(StoredSize);
    // With Size 14, a stored size of 20 reads 14 bytes and skips 6; a stored size of 10 reads 10
    // and skips none.
    const size_t taken = std::min<size_t>(StoredSize, Size);
    Stream.ReadBuffer(Target, static_cast<int64_t>(taken));
    Stream.Skip(static_cast<int64_t>(StoredSize - taken));
}

bool ReadRecord(TStream& Stream, const std::function<void(uint16_t FieldCount)>& Fields)
{
    if (Stream.Remaining() < 4) return false;
    const int32_t length = Stream.ReadI32();
    const int64_t start = Stream.GetPosition();
    if (length < 0 || length > Stream.Remaining()) {
        // Steps back over the four length bytes, so the caller finds the stream where it was
        // before the call.
        Stream.SetPosition(start - 4);
        return false;
    }
    try {
        const uint16_t count = Stream.ReadU16();
        Fields(count);
    } catch (const std::exception&) {
        // A damaged record keeps the fields read before the damage.
    }
    // The position comes from the stored length, not from what Fields consumed, so extra fields
    // are passed over and a failed read cannot shift the next record.
    Stream.SetPosition(start + length);
    return true;
}

void WriteRecord(TStream& Stream, uint16_t FieldCount, const std::function<void()>& Fields)
{
    const int64_t start = Stream.GetPosition();
    // Holds the place of the length, which is known only once Fields has run.
    Stream.WriteI32(0);
    Stream.WriteU16(FieldCount);
    Fields();
    const int64_t end = Stream.GetPosition();
    // The length leaves out its own four bytes, as ReadRecord expects: the count word and one
    // four-byte field give 6.
    if (end - start - 4 > INT32_MAX) throw Exception("Record too long to store");
    Stream.SetPosition(start);
    Stream.WriteI32(static_cast<int32_t>(end - start - 4));
    // Goes back behind the record, so that the next write does not overwrite it. This relies on
    // the record being the last thing in the stream.
    Stream.Seek(0, soEnd);
}

std::string Folder() { return Paths::SettingsDir() + "Templates" + Paths::PathDelim; }

std::string PathFor(const std::string& Name, const char* Extension)
{
    return Folder() + ChangeFileExt(Name, Extension);
}

void LoadFile(const std::string& Path, const std::function<void(TStream&)>& Reader)
{
    std::error_code ec;
    // The error_code form returns false instead of throwing when the lookup fails, so such a path
    // is treated like a missing file.
    if (!std::filesystem::is_regular_file(Path, ec)) return;
    TFileStream stream(Path, fmOpenRead);
    Reader(stream);
}

void SaveFile(const std::string& Path, const std::function<void(TStream&)>& Writer)
{
    const std::string folder = ExtractFilePath(Path);
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    AtomicReplace(Path, Writer);
}

void ReadFields(const std::function<void()>& Fields)
{
    try {
        Fields();
    } catch (const EReadError&) {
        // The data ended inside a field: that field and the ones after it are absent.
    }
}

std::vector<std::string> ReadList(const std::string& IniFile, const char* Section, const char* CountKey,
                                  const char* Key, const char* Extension)
{
    std::vector<std::string> names;
    const TIniFile ini(IniFile);
    const int count = ini.ReadCount(Section, CountKey, Key);
    for (int i = 0; i < count; ++i) {
        const std::string name = ini.ReadString(Section, Key + std::to_string(i), "");
        std::error_code ec;
        // Names without a file are left out and later ones move up, so an index in the result need
        // not match the number in the key.
        if (!name.empty() && std::filesystem::is_regular_file(PathFor(name, Extension), ec)) names.push_back(name);
    }
    return names;
}

void WriteList(const std::string& IniFile, const char* Section, const char* CountKey, const char* Key,
               const std::vector<std::string>& Names)
{
    TIniFile ini(IniFile);
    ini.WriteInteger(Section, CountKey, static_cast<int>(Names.size()));
    for (size_t i = 0; i < Names.size(); ++i) ini.WriteString(Section, Key + std::to_string(i), Names[i]);
}

std::string FileTitle(const std::string& Path) { return ChangeFileExt(ExtractFileName(Path), ""); }

} // namespace Template
