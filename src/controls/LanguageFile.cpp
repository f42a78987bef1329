/*
 * Reads and writes language files whose block starts with a search tree of form names, followed by
 * one record per form. On reading, ReadLanguageBlock strips the header, FindFormRecord walks the
 * tree to a record, and that record decodes its entries and messages on demand. On writing,
 * WriteLanguageFile sizes the tree first, builds the records, and fills in the tree once their
 * offsets are known. Tree links count from their own field, record offsets from the block's start
 * and message offsets from the record's start. Bad data in a loaded block gives an empty or
 * shortened result, while forms that break a limit raise an Exception.
 */
#include "controls/LanguageFile.h"

#include "platform/Bytes.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

using namespace LanguageFile;

namespace {

// Reads forward from a position of the block; every read fails rather than
// pass the block's end, and a failed read leaves the reader failed.
class TBlockReader {
public:
    TBlockReader(const TLanguageBlock& block, uint64_t position)
        : FData(block.Data()),
          FSize(block.Size()),
          FPos(position)
    {
    }

    // Subtracting from FSize instead of adding to FPos keeps a huge count or position from
    // wrapping round and passing the test.
    bool Has(uint64_t count) const { return FPos <= FSize && count <= FSize - FPos; }

    bool U8(uint8_t& v)
    {
        if (!Has(1)) return false;
        v = FData[FPos];
        FPos += 1;
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (!Has(2)) return false;
        v = Bytes::GetU16(FData + FPos);
        FPos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Has(4)) return false;
        v = Bytes::GetU32(FData + FPos);
        FPos += 4;
        return true;
    }
    // A 2-byte length and the text; fails when the length exceeds maxLength.
    bool Text(std::string& v, size_t maxLength)
    {
        uint16_t length = 0;
        if (!U16(length) || length > maxLength || !Has(length)) return false;
        v.assign(reinterpret_cast<const char*>(FData + FPos), length);
        FPos += length;
        return true;
    }

private:
    const uint8_t* FData;
    uint64_t FSize;
    uint64_t FPos;
};

// Reads one entry; false when the record ends at it. hasValue is false for a
// kind that carries no value.
bool ReadEntry(TBlockReader& r, TLanguageEntry& entry, bool& hasValue)
{
    uint8_t kind = 0;
    if (!r.Text(entry.Path, std::numeric_limits<uint16_t>::max()) || !r.U8(kind)) return false;
    hasValue = true;
    switch (kind) {
    case KindText:
    case KindText2: {
        std::string text;
        if (!r.Text(text, MaxTextLength)) return false;
        entry.Value = std::move(text);
        return true;
    }
    case KindTextList: {
        uint16_t count = 0;
        if (!r.U16(count)) return false;
        std::vector<std::string> lines;
        for (uint16_t i = 0; i < count; ++i) {
            std::string line;
            if (!r.Text(line, MaxTextLength)) return false;
            lines.push_back(std::move(line));
        }
        entry.Value = std::move(lines);
        return true;
    }
    case KindFont: {
        TLanguageFont font;
        // The charset takes two bytes in the record but one in TLanguageFont, so the high byte is
        // dropped.
        uint16_t charset = 0;
        if (!r.Text(font.Name, MaxTextLength) || !r.U16(charset) || !r.U16(font.Size)) return false;
        font.Charset = static_cast<uint8_t>(charset);
        entry.Value = std::move(font);
        return true;
    }
    // No payload is skipped for an unknown kind: the next entry is read from the byte right after
    // the kind.
    default: hasValue = false; return true;
    }
}

} // namespace

std::string ReadLanguageString(TStream& stream)
{
    uint16_t length = stream.ReadU16();
    std::string text(length, '\0');
    stream.ReadBuffer(text.data(), length);
    return text;
}

std::optional<std::vector<uint8_t>> ReadLanguageBlock(TStream& stream)
{
    try {
        // The header text is read only to get past it and is not compared with HeaderText; the
        // language code after the format byte is passed over the same way.
        ReadLanguageString(stream);
        if (stream.ReadU8() != FormatByte) return std::nullopt;
        ReadLanguageString(stream);
        std::vector<uint8_t> block(static_cast<size_t>(stream.Remaining()));
        stream.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
        return block;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

// ---- reading ----

std::optional<TLanguageRecord> TLanguageBlock::FindFormRecord(const std::string& name) const
{
    // The walk reads name[i] before it tests the length, so a name needs at least one byte.
    if (name.empty()) return std::nullopt;
    uint64_t node = 0;
    size_t i = 0;
    // Links are unsigned offsets, so every step moves forward and the walk ends.
    while (node <= Size() && NodeSize <= Size() - node) {
        const uint8_t* p = Data() + node;
        // Bytes compare unsigned, as Insert does when it builds the tree; signed chars would send
        // letters above 127 down the wrong branch.
        const uint8_t c = static_cast<uint8_t>(name[i]);
        size_t link;
        if (c == p[NodeChar]) {
            if (i + 1 == name.size()) {
                uint32_t record = Bytes::GetU32(p + NodeRecord);
                // Offset 0 holds the root node, so a 0 here can mark a node that ends no form
                // name. The six-byte head of the record must also fit, while the entries behind it
                // are checked only when they are read.
                if (record == 0 || !TBlockReader(*this, record).Has(RecordEntries)) return std::nullopt;
                return TLanguageRecord(*this, record);
            }
            ++i;
            link = NodeEqual;
        } else {
            link = c < p[NodeChar] ? NodeLower : NodeHigher;
        }
        uint16_t distance = Bytes::GetU16(p + link);
        if (distance == 0) return std::nullopt;
        // A distance counts from the link field, not from the node. With the root at 0 and its
        // equal child at 11, the field at 7 holds 4, and 0 + 7 + 4 = 11.
        node += link + distance;
    }
    return std::nullopt;
}

std::vector<TLanguageEntry> TLanguageRecord::Entries() const
{
    std::vector<TLanguageEntry> entries;
    TBlockReader r(*FBlock, FOffset + RecordEntryCount);
    uint16_t count = 0;
    if (!r.U16(count) || count > MaxEntries) return entries;
    for (uint16_t i = 0; i < count; ++i) {
        TLanguageEntry entry;
        bool hasValue = false;
        if (!ReadEntry(r, entry, hasValue)) break;
        if (hasValue) entries.push_back(std::move(entry));
    }
    return entries;
}

// Follows three positions in turn, each checked by a reader of its own: the property size leads to
// the message section, the table there gives an offset, and the offset leads to the text.
std::optional<std::string> TLanguageRecord::Message(int index) const
{
    uint32_t propertySize = 0;
    if (index < 0 || !TBlockReader(*FBlock, FOffset + RecordPropertySize).U32(propertySize)) return std::nullopt;
    // The sum is taken in 64 bits, so a large propertySize leads past the end, where the next read
    // fails, instead of wrapping.
    const uint64_t section = FOffset + propertySize;
    uint16_t count = 0;
    if (!TBlockReader(*FBlock, section + MessageCount).U16(count) || index >= count) return std::nullopt;
    uint32_t offset = 0;
    if (!TBlockReader(*FBlock, section + MessageOffsets + 4ull * static_cast<unsigned>(index)).U32(offset))
        return std::nullopt;
    std::string text;
    if (!TBlockReader(*FBlock, FOffset + offset).Text(text, MaxTextLength)) return std::nullopt;
    return text;
}

// ---- writing ----

namespace {

void Check(bool ok, const std::string& what)
{
    if (!ok) throw Exception(what);
}

void PutText(TMemoryStream& s, const std::string& text, size_t maxLength, const std::string& what)
{
    // The test comes before the cast, which would otherwise cut the length to 16 bits and leave it
    // out of step with the bytes written.
    Check(text.size() <= maxLength, what + " is longer than " + std::to_string(maxLength) + " bytes");
    s.WriteU16(static_cast<uint16_t>(text.size()));
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void PutEntry(TMemoryStream& s, const TLanguageEntry& entry)
{
    const std::string where = "entry \"" + entry.Path + "\": ";
    PutText(s, entry.Path, std::numeric_limits<uint16_t>::max(), where + "the path");
    if (const auto* text = std::get_if<std::string>(&entry.Value)) {
        // Texts go out as KindText; KindText2 is accepted on reading but not written here.
        s.WriteU8(KindText);
        PutText(s, *text, MaxTextLength, where + "the text");
    } else if (const auto* lines = std::get_if<std::vector<std::string>>(&entry.Value)) {
        s.WriteU8(KindTextList);
        Check(lines->size() <= std::numeric_limits<uint16_t>::max(), where + "too many lines");
        s.WriteU16(static_cast<uint16_t>(lines->size()));
        for (const std::string& line : *lines) PutText(s, line, MaxTextLength, where + "a line");
    } else {
        const TLanguageFont& font = std::get<TLanguageFont>(entry.Value);
        s.WriteU8(KindFont);
        PutText(s, font.Name, MaxTextLength, where + "the font name");
        s.WriteU16(font.Charset);
        s.WriteU16(font.Size);
    }
}

// The record of one form, offsets counted from its first byte.
std::vector<uint8_t> RecordBytes(const TLanguageForm& form)
{
    const std::string where = "form \"" + form.Name + "\": ";
    Check(form.Entries.size() <= MaxEntries, where + "more than " + std::to_string(MaxEntries) + " entries");
    Check(form.Messages.size() <= std::numeric_limits<uint16_t>::max(), where + "too many messages");
    TMemoryStream s;
    s.WriteU32(0); // property section size, set below
    s.WriteU16(static_cast<uint16_t>(form.Entries.size()));
    for (const TLanguageEntry& entry : form.Entries) PutEntry(s, entry);
    const int64_t section = s.GetPosition();
    Check(section <= std::numeric_limits<uint32_t>::max(), where + "too large");
    s.WriteU32(MessageSectionMarkValue);
    s.WriteU16(static_cast<uint16_t>(form.Messages.size()));
    // The texts start after the whole offset table. Without entries the section lies at 6, so two
    // messages "Yes" and "No" start at 6 + 6 + 8 = 20 and 20 + 2 + 3 = 25.
    int64_t offset = section + MessageOffsets + 4 * static_cast<int64_t>(form.Messages.size());
    for (const std::string& message : form.Messages) {
        Check(offset <= std::numeric_limits<uint32_t>::max(), where + "too large");
        s.WriteU32(static_cast<uint32_t>(offset));
        offset += 2 + static_cast<int64_t>(message.size());
    }
    for (size_t i = 0; i < form.Messages.size(); ++i)
        PutText(s, form.Messages[i], MaxTextLength, where + "message " + std::to_string(i));
    std::vector<uint8_t> bytes = s.TakeBytes();
    Bytes::PutU32(bytes.data() + RecordPropertySize, static_cast<uint32_t>(section));
    return bytes;
}

// The form index: a ternary search tree built from the names in balanced order,
// laid out in pre-order so that every link leads forward.
class TFormIndex {
public:
    explicit TFormIndex(const std::vector<TLanguageForm>& forms)
    {
        std::vector<std::pair<std::string, int>> names;
        for (size_t i = 0; i < forms.size(); ++i) names.emplace_back(forms[i].Name, static_cast<int>(i));
        // Sorting puts equal names side by side for the duplicate test and lets InsertBalanced
        // pick medians. The index kept with each name still refers to the unsorted forms.
        std::sort(names.begin(), names.end());
        for (size_t i = 0; i < names.size(); ++i) {
            Check(!names[i].first.empty(), "a form without name");
            Check(i == 0 || names[i].first != names[i - 1].first, "form \"" + names[i].first + "\" given twice");
        }
        InsertBalanced(names, 0, names.size());
        if (FRoot >= 0) Order(FRoot);
    }

    size_t Size() const { return FOrder.size() * NodeSize; }

    // The index bytes; recordOffsets[form] is where each form's record lies.
    std::vector<uint8_t> Bytes(const std::vector<uint64_t>& recordOffsets) const
    {
        // Starts zeroed, so a node without a form or a child keeps 0 in that field, which the
        // reader takes as none.
        std::vector<uint8_t> bytes(Size());
        std::vector<size_t> place(FNodes.size());
        // FNodes is in order of creation and FOrder in order of output; place maps a node's
        // creation index to its byte offset in the index.
        for (size_t i = 0; i < FOrder.size(); ++i) place[static_cast<size_t>(FOrder[i])] = i * NodeSize;
        for (size_t i = 0; i < FOrder.size(); ++i) {
            const TNode& n = FNodes[static_cast<size_t>(FOrder[i])];
            uint8_t* p = bytes.data() + i * NodeSize;
            p[NodeChar] = n.Char;
            if (n.Form >= 0) {
                uint64_t record = recordOffsets[static_cast<size_t>(n.Form)];
                Check(record <= std::numeric_limits<uint32_t>::max(), "the language block is too large");
                Bytes::PutU32(p + NodeRecord, static_cast<uint32_t>(record));
            }
            PutLink(p, NodeLower, i * NodeSize, n.Lower, place);
            PutLink(p, NodeEqual, i * NodeSize, n.Equal, place);
            PutLink(p, NodeHigher, i * NodeSize, n.Higher, place);
        }
        return bytes;
    }

private:
    struct TNode {
        uint8_t Char;
        int Form = -1;
        int Lower = -1, Equal = -1, Higher = -1;
    };

    void InsertBalanced(const std::vector<std::pair<std::string, int>>& names, size_t from, size_t to)
    {
        if (from >= to) return;
        // Inserting the middle name first keeps the lower and higher branches shallow; names
        // inserted in sorted order would chain into one long branch. For five names the order is
        // 2, 1, 0, 4, 3.
        size_t middle = from + (to - from) / 2;
        Insert(names[middle].first, names[middle].second);
        InsertBalanced(names, from, middle);
        InsertBalanced(names, middle + 1, to);
    }

    // Walks as FindFormRecord does and adds a node where a link is missing. The name must not be
    // empty, which the constructor has checked.
    void Insert(const std::string& name, int form)
    {
        if (FRoot < 0) FRoot = NewNode(name[0]);
        int at = FRoot;
        size_t i = 0;
        for (;;) {
            const uint8_t c = static_cast<uint8_t>(name[i]);
            TNode& n = FNodes[static_cast<size_t>(at)];
            int TNode::*link;
            if (c < n.Char) {
                link = &TNode::Lower;
            } else if (c > n.Char) {
                link = &TNode::Higher;
            } else if (i + 1 == name.size()) {
                n.Form = form;
                return;
            } else {
                ++i;
                link = &TNode::Equal;
            }
            if (n.*link < 0) {
                // After an equal step i already points at the next character; after a lower or
                // higher step it is the same character, which the new node then matches in the
                // next round.
                const int created = NewNode(name[i]); // may move the nodes
                FNodes[static_cast<size_t>(at)].*link = created;
            }
            at = FNodes[static_cast<size_t>(at)].*link;
        }
    }

    int NewNode(char c)
    {
        FNodes.push_back(TNode{static_cast<uint8_t>(c)});
        return static_cast<int>(FNodes.size()) - 1;
    }

    void Order(int node)
    {
        FOrder.push_back(node);
        const TNode n = FNodes[static_cast<size_t>(node)];
        if (n.Lower >= 0) Order(n.Lower);
        if (n.Equal >= 0) Order(n.Equal);
        if (n.Higher >= 0) Order(n.Higher);
    }

    static void PutLink(uint8_t* p, size_t field, size_t node, int target, const std::vector<size_t>& place)
    {
        if (target < 0) return;
        // A child lies at least one node, 11 bytes, further on and the last link field is at 9, so
        // the smallest distance is 2 and 0 stays free to mean no link.
        size_t distance = place[static_cast<size_t>(target)] - (node + field);
        Check(distance <= std::numeric_limits<uint16_t>::max(), "the form index is too large");
        Bytes::PutU16(p + field, static_cast<uint16_t>(distance));
    }

    std::vector<TNode> FNodes;
    std::vector<int> FOrder;
    int FRoot = -1;
};

} // namespace

std::vector<uint8_t> WriteLanguageFile(const std::string& code, const std::vector<TLanguageForm>& forms)
{
    TFormIndex index(forms);
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint64_t> offsets;
    // Records follow the index, so its size is the first record's offset. A single form "AB" takes
    // two nodes, 2 * 11 = 22, and its record starts at 22.
    uint64_t offset = index.Size();
    for (const TLanguageForm& form : forms) {
        records.push_back(RecordBytes(form));
        offsets.push_back(offset);
        offset += records.back().size();
    }

    TMemoryStream s;
    PutText(s, HeaderText, std::numeric_limits<uint16_t>::max(), "the header");
    s.WriteU8(FormatByte);
    PutText(s, code, std::numeric_limits<uint16_t>::max(), "the language code");
    s.WriteBytes(index.Bytes(offsets));
    for (const std::vector<uint8_t>& record : records) s.WriteBytes(record);
    return s.TakeBytes();
}

int LanguageCodePage(const std::string& code)
{
    std::string upper = code;
    // The result of toupper is undefined for a negative char, hence the cast to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "RUS" || upper == "UKR" ? 1251 : 1252;
}
