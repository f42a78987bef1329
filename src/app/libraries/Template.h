#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The file scheme every user library shares: a header (marker byte, header
// string, version word, count of fields present), stored strings, records that
// carry their own length, and saving through a temporary file. Template files
// are exchanged between users, so every read is bounded by the data at hand.
namespace Template {

// One kind of template file.
struct TTemplateKind {
    const char* Extension;
    uint8_t Marker;
    const char* Header;
    uint16_t Version;        // written
    uint16_t HighestVersion; // read
    const char* VersionMessage;
    const char* MarkerMessage;
    uint16_t Fields; // written
};

extern const TTemplateKind TransportFile;
extern const TTemplateKind InstrumentFile;
extern const TTemplateKind ToneFile;
extern const TTemplateKind GuitarFile;
extern const TTemplateKind ChordFile;
extern const TTemplateKind SymbolFile;
// The older layouts that the chord and symbol readers still take.
constexpr uint8_t OldChordMarker = 51;
constexpr uint8_t OldSymbolMarker = 200;
constexpr uint16_t OldSymbolHighestVersion = 800;
extern const char* const OldSymbolVersionMessage;

// What a header holds past the marker.
struct THeader {
    uint8_t Marker = 0;
    uint16_t Version = 0;
    uint16_t FieldCount = 0;
};

// Writes marker, header string, version and field count of the kind.
void WriteHeader(TStream& Stream, const TTemplateKind& Kind);
// Reads a header. A marker other than the kind's (or OtherMarker, when not 0)
// raises the kind's marker message before anything else is read; a version
// above HighestVersion raises VersionMessage after the version was read (and
// stored in Version). The header string is read and its text ignored.
THeader ReadHeader(TStream& Stream, const TTemplateKind& Kind, uint16_t& Version, uint8_t OtherMarker = 0,
                   uint16_t OtherHighestVersion = 0, const char* OtherVersionMessage = nullptr);

// Stored string: u16 byte count, then the bytes (8-bit text, kept as bytes).
// Reading raises EReadError when the count runs past the data; writing raises
// for a text longer than 65535 bytes instead of cutting its length.
std::string ReadStoredString(TStream& Stream);
void WriteStoredString(TStream& Stream, const std::string& Text);

// A block of Size bytes stored in front of its own byte count: the first Size
// bytes go to Target, bytes past it are skipped, and a shorter stored block
// leaves the rest of Target as it was.
void ReadSizedBlock(TStream& Stream, uint16_t StoredSize, uint8_t* Target, size_t Size);

// Records of the library files: i32 length L of what follows it, u16 field
// count, the fields. Fields reads as many fields as the count announces; what
// it raises ends the record, which keeps what was read. The reader always ends
// at the record's stored end. False (and nothing read) when the data end
// before a whole record, or its length is negative or runs past the data.
bool ReadRecord(TStream& Stream, const std::function<void(uint16_t FieldCount)>& Fields);
void WriteRecord(TStream& Stream, uint16_t FieldCount, const std::function<void()>& Fields);

// The folder Templates of the user's libraries, with a trailing '/'.
std::string Folder();
// Folder() + Name with its extension replaced by Extension.
std::string PathFor(const std::string& Name, const char* Extension);

// Opens Path for reading and calls Reader; nothing when the file does not
// exist. The file is closed again whatever Reader raises.
void LoadFile(const std::string& Path, const std::function<void(TStream&)>& Reader);
// Writes the whole file through a temporary file in its folder that then
// replaces it (the folder is made when missing). A failure raises and leaves
// the old file as it was.
void SaveFile(const std::string& Path, const std::function<void(TStream&)>& Writer);

// Runs the reading of a file's fields; data that end inside a field end the
// reading, and the fields read before it stay (a file cut short reads as one
// whose missing fields are absent). Other errors pass on.
void ReadFields(const std::function<void()>& Fields);

// A list file: in Section, CountKey = count, then Key + index from 0 = a
// template's name. ReadList gives the listed names whose template (of the
// extension) exists; WriteList writes the names in order.
std::vector<std::string> ReadList(const std::string& IniFile, const char* Section, const char* CountKey,
                                  const char* Key, const char* Extension);
void WriteList(const std::string& IniFile, const char* Section, const char* CountKey, const char* Key,
               const std::vector<std::string>& Names);

// The name of a file without folder and extension.
std::string FileTitle(const std::string& Path);

// Load and save of a template kept under its own name: T gives Path() and
// reads and writes the whole file.
template <class T> class TNamedTemplate {
public:
    // Reads the file at Path(), when it exists.
    void Load()
    {
        LoadFile(Self().Path(), [this](TStream& Stream) { Self().ReadFromStream(Stream); });
    }
    void Save() const { SaveToFile(Self().Path()); }
    // Reads the file at Path and takes its name without folder and extension.
    void LoadFromFile(const std::string& Path)
    {
        TFileStream stream(Path, fmOpenRead);
        Self().ReadFromStream(stream);
        Self().FileName = FileTitle(Path);
    }
    void SaveToFile(const std::string& Path) const
    {
        SaveFile(Path, [this](TStream& Stream) { Self().WriteToStream(Stream); });
    }

private:
    T& Self() { return static_cast<T&>(*this); }
    const T& Self() const { return static_cast<const T&>(*this); }
};

} // namespace Template
