#pragma once

#include "platform/StringList.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// An ini file with the semantics of the Windows profile functions: [Section]
// and key=value lines, section and key names compared without case, names and
// values trimmed of surrounding blanks on reading and a value's enclosing pair
// of quotes dropped. Comments (';' lines) and lines it does not understand keep
// their place. Every change is written to the file at once, atomically; a file
// changed on disk since it was read is read again first. A missing file reads
// as empty; any thread may use the object. Text is UTF-8 (a BOM is accepted
// and kept); a file that is not valid UTF-8 is read as Windows-1252 and
// written back as UTF-8. An existing file keeps its line ends; a new one
// gets "\r\n". A file larger than MaxFileSize is not read: reads give their
// defaults, writes refuse, and ReadError says why.
class TIniFile {
public:
    static constexpr uint64_t MaxFileSize = 8 << 20;

    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return FFileName; }
    // Why the file could not be read; empty when it was read (or is missing).
    std::string ReadError() const;

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
    // Decimal, or hexadecimal after "0x" or "$"; the default when the text is no integer.
    int ReadInteger(const std::string& section, const std::string& ident, int def) const;
    static constexpr int MaxListCount = 65535;
    // A list's count key for entries named entryKey + index: the stated count,
    // bounded by one past the highest index the section holds, so that a
    // damaged count costs no more than the file's own entries while an entry
    // after a gap is still read; never below 0 nor above MaxListCount.
    int ReadCount(const std::string& section, const std::string& ident, const std::string& entryKey) const;
    // An integer other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
    // A '.' (or a single ',') as decimal separator, whatever the locale.
    double ReadFloat(const std::string& section, const std::string& ident, double def) const;

    // Line breaks in names and values become blanks, as a line cannot hold them.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    void WriteFloat(const std::string& section, const std::string& ident, double value);

    // A section exists when it holds at least one key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;
    // Key names of the section / every section header / "key=value" lines.
    void ReadSection(const std::string& section, TStringList& strings) const;
    void ReadSections(TStringList& strings) const;
    void ReadSectionValues(const std::string& section, TStringList& strings) const;

    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);
    // Adds an empty section header unless the section is present.
    void AddSection(const std::string& section);
    // Writes the file now (every change already does).
    void UpdateFile();

    // How often the key index was built: once per reading of the file and per
    // change, whatever number of reads follows.
    int IndexBuilds() const;

    // A write that fails raises and leaves the object as it was; with a
    // handler the change stays in memory (reads return it, the next write
    // tries again) and the handler receives the failure instead.
    using TWriteFailure = std::function<void(const Exception&)>;
    void SetOnWriteFailure(TWriteFailure Handler);

private:
    enum TLineKind { lkOther, lkSection, lkKey };
    struct TLine {
        std::string Raw;
        TLineKind Kind = lkOther;
        std::string Name;  // section or key name, trimmed
        std::string Value; // a key's value as read
    };
    struct TFileStamp {
        bool Exists = false, Regular = false;
        uint64_t Device = 0, Inode = 0, Size = 0;
        int64_t ModifiedNs = 0;
        bool operator==(const TFileStamp&) const = default;
    };

    static TLine ParseLine(std::string raw);
    static TFileStamp StampOf(const std::string& fileName);
    void Refresh() const;
    void Load() const;
    void Save();
    template <class Change> void Modify(Change change);
    // Line range [first, end) of the first section named so; first is the header.
    bool FindSection(const std::string& section, size_t& first, size_t& end) const;
    int FindKey(const std::string& section, const std::string& ident) const;
    // The key lines of each section's first occurrence by folded names, built
    // once after each load or change, so that a read costs no scan.
    void BuildIndex() const;
    // Fills strings with one entry per key line of the section.
    void ListKeys(const std::string& section, TStringList& strings,
                  const std::function<std::string(const TLine&)>& entry) const;

    using TLock = std::lock_guard<std::recursive_mutex>;
    mutable std::recursive_mutex FMutex;
    std::string FFileName;
    mutable std::vector<TLine> FLines;
    mutable TFileStamp FStamp;
    mutable bool FUnreadable = false;
    mutable std::string FReadError;
    mutable bool FIndexed = false;
    mutable int FIndexBuilds = 0;
    mutable std::unordered_map<std::string, size_t> FKeyIndex; // folded "section\nkey"
    mutable bool FBom = false;
    mutable std::string FLineBreak = "\r\n";
    TWriteFailure FOnWriteFailure;
};
