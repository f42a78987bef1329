#pragma once

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Language files (".lrf") and language resources: a header, then one language
// block holding a ternary search tree over the form names, the form records
// with their property entries, and each form's message table. Texts are 8-bit
// ("ANSI") bytes. The reader never reads outside the block; the writer refuses
// what the reader would not read back.
namespace LanguageFile {

constexpr char HeaderText[] = "Language Resource File";
constexpr uint8_t FormatByte = 16;

// Form index node.
constexpr size_t NodeSize = 11;
constexpr size_t NodeChar = 0;
constexpr size_t NodeRecord = 1;
constexpr size_t NodeLower = 5;
constexpr size_t NodeEqual = 7;
constexpr size_t NodeHigher = 9;

// Form record.
constexpr size_t RecordPropertySize = 0; // bytes from the record to its message section
constexpr size_t RecordEntryCount = 4;
constexpr size_t RecordEntries = 6;
constexpr size_t MessageSectionMark = 0; // counted from the message section; not read
constexpr uint32_t MessageSectionMarkValue = 6;
constexpr size_t MessageCount = 4;
constexpr size_t MessageOffsets = 6;

// Property entry kinds.
constexpr uint8_t KindText = 1;
constexpr uint8_t KindTextList = 2;
constexpr uint8_t KindFont = 3;
constexpr uint8_t KindText2 = 10; // read like KindText

// Limits the clients apply when reading.
constexpr size_t MaxEntries = 1024;
constexpr size_t MaxTextLength = 1024;

} // namespace LanguageFile

struct TLanguageFont {
    std::string Name;
    uint8_t Charset = 0;
    uint16_t Size = 0; // points

    friend bool operator==(const TLanguageFont&, const TLanguageFont&) = default;
};

// A value of a property entry: a text, a text list or a font.
using TLanguageValue = std::variant<std::string, std::vector<std::string>, TLanguageFont>;

struct TLanguageEntry {
    std::string Path; // property path from the window, "BBClose.Caption"
    TLanguageValue Value;

    friend bool operator==(const TLanguageEntry&, const TLanguageEntry&) = default;
};

// The record of one window: its property entries and its numbered messages.
struct TLanguageForm {
    std::string Name;
    std::vector<TLanguageEntry> Entries;
    std::vector<std::string> Messages;
};

// The code page of a language's texts: 1251 (Cyrillic) for "RUS" and "UKR",
// 1252 (Western) for every other code; letter case does not count.
int LanguageCodePage(const std::string& code);

// A 2-byte length and that many bytes; raises EReadError when the stream ends first.
std::string ReadLanguageString(TStream& stream);

// The language block of a language file or resource: none when the format byte
// is not 16 or the stream ends inside the header; the rest of the stream otherwise.
std::optional<std::vector<uint8_t>> ReadLanguageBlock(TStream& stream);

class TLanguageBlock;

// A form record inside a language block; valid while that block lives unchanged.
class TLanguageRecord {
public:
    TLanguageRecord(const TLanguageBlock& block, uint64_t offset) : FBlock(&block), FOffset(offset) {}

    uint64_t Offset() const { return FOffset; }
    // The entries to apply, in order: none when the count exceeds MaxEntries;
    // otherwise those before the first entry that runs past the block or holds
    // a text, line or font name longer than MaxTextLength. Entries of unknown
    // kinds apply nothing and are left out.
    std::vector<TLanguageEntry> Entries() const;
    // Message index of the record; none when the index is outside the table,
    // its text lies outside the block or is longer than MaxTextLength.
    std::optional<std::string> Message(int index) const;

private:
    const TLanguageBlock* FBlock;
    uint64_t FOffset;
};

// The language block in memory, read through bounded accesses only.
class TLanguageBlock {
public:
    TLanguageBlock() = default;
    explicit TLanguageBlock(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}

    size_t Size() const { return FBytes.size(); }
    const uint8_t* Data() const { return FBytes.data(); }

    // The record of a form, found through the form index; names compare byte by
    // byte, case-sensitive. None for an empty name or when a node, link or record
    // offset leads outside the block.
    std::optional<TLanguageRecord> FindFormRecord(const std::string& name) const;

private:
    std::vector<uint8_t> FBytes;
};

// A language file: header, format byte, the code and the block of the forms.
// Raises Exception when a form breaks a limit of the format or of the reader
// (empty or repeated name, too many entries, a text or message longer than
// MaxTextLength, a count or link beyond its field).
std::vector<uint8_t> WriteLanguageFile(const std::string& code, const std::vector<TLanguageForm>& forms);
