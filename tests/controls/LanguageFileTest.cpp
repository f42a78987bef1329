/*
 * Pins down the binary language format from both sides: what the writer lays out, what the reader
 * finds again, and how the reader answers damaged bytes. Good files go through WriteLanguageFile,
 * ReadLanguageBlock and TLanguageBlock, then FindFormRecord leads to a record with its entries and
 * messages. Damaged blocks are put together field by field with TBlockBuilder and skip the file
 * header. Offsets in these tests are counted by hand, so adding or removing a field moves the
 * numbers after it.
 */
#include "controls/LanguageFile.h"

#include "platform/Bytes.h"

#include <gtest/gtest.h>

using namespace LanguageFile;

namespace LanguageFileTestCases {

namespace {

// Bytes of a hand-made language block.
class TBlockBuilder {
public:
    TBlockBuilder& U8(uint8_t v)
    {
        FBytes.push_back(v);
        return *this;
    }
    TBlockBuilder& U16(uint16_t v)
    {
        // The vector grows first and the address is taken afterwards, since growing may move the
        // bytes. PutU16 then fills the two new places, low byte first: 1025 becomes 01 04.
        FBytes.resize(FBytes.size() + 2);
        Bytes::PutU16(FBytes.data() + FBytes.size() - 2, v);
        return *this;
    }
    TBlockBuilder& U32(uint32_t v)
    {
        FBytes.resize(FBytes.size() + 4);
        Bytes::PutU32(FBytes.data() + FBytes.size() - 4, v);
        return *this;
    }
    TBlockBuilder& Raw(const std::string& s)
    {
        FBytes.insert(FBytes.end(), s.begin(), s.end());
        return *this;
    }
    // A text is its 16-bit length followed by its bytes, with no closing zero: "Hi" takes 2 + 2 =
    // 4 bytes.
    TBlockBuilder& Text(const std::string& s) { return U16(static_cast<uint16_t>(s.size())).Raw(s); }
    // One index node is 1 + 4 + 3 * 2 = 11 bytes. Its lower, equal and higher links lie at 5, 7
    // and 9 in the node, and each link counts from its own field, with 0 for no link.
    TBlockBuilder& Node(char c, uint32_t record, uint16_t lower, uint16_t equal, uint16_t higher)
    {
        return U8(static_cast<uint8_t>(c)).U32(record).U16(lower).U16(equal).U16(higher);
    }
    size_t Size() const { return FBytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    TLanguageBlock Block() const { return TLanguageBlock(FBytes); }

private:
    std::vector<uint8_t> FBytes;
};

// Gives the bytes after the header, or nullopt when the header is not accepted.
std::optional<std::vector<uint8_t>> ReadBlock(const std::vector<uint8_t>& file)
{
    TMemoryStream stream(file);
    return ReadLanguageBlock(stream);
}

TLanguageBlock BlockOf(const std::vector<TLanguageForm>& forms)
{
    // The forms take the whole way through writer and header reader, so a refused header ends the
    // test here, as value() throws on an empty optional.
    return TLanguageBlock(ReadBlock(WriteLanguageFile("ENU", forms)).value());
}

// A record of the given entries, in a block whose index holds the one name "F".
TLanguageBlock RecordBlock(const std::function<void(TBlockBuilder&)>& entries, uint16_t count)
{
    // The count is given apart from the entries, so a test can claim more entries than it writes.
    // The record starts at NodeSize, right behind the only node.
    TBlockBuilder b;
    b.Node('F', NodeSize, 0, 0, 0);
    b.U32(0).U16(count); // the property section size is not used for the entries
    entries(b);
    return b.Block();
}

} // namespace

TEST(LanguageFile, WriterLaysOutHeaderIndexRecordAndMessagesByteForByte)
{
    TLanguageForm form{"ab", {{"X.Caption", std::string("Hi")}}, {"M"}};
    TBlockBuilder expect;
    expect.Text("Language Resource File").U8(16).Text("ENU");
    expect.Node('a', 0, 0, 4, 0);  // the equal link leads 4 bytes past its own field, to the node at 11
    // Two nodes of 11 bytes each put the record at 22.
    expect.Node('b', 22, 0, 0, 0); // the record follows the index
    // The property size includes its own field: 4 for the size, 2 for the count, 11 for the path,
    // 1 for the kind and 4 for the text give 22.
    expect.U32(22).U16(1).Text("X.Caption").U8(KindText).Text("Hi");
    // The message text starts 22 + 4 + 2 + 4 = 32 bytes into the record, behind the one offset.
    expect.U32(6).U16(1).U32(32).Text("M"); // message offsets count from the record
    EXPECT_EQ(WriteLanguageFile("ENU", {form}), expect.Bytes());
}

TEST(LanguageFile, EveryKindOfValueAndEveryMessageReadsBack)
{
    // The forms hold the edges that must survive: texts of exactly MaxTextLength, an empty line,
    // an empty list, an empty message and a form with nothing in it. The text with \xDF is written
    // in two pieces because a hex escape would swallow the "e" after it as another digit.
    std::vector<TLanguageForm> forms = {
        {"FMain",
         {{"BBClose.Caption",
           std::string("Schlie\xDF"
                       "en")},
          {"CBStyle.Items", std::vector<std::string>{"Normal", "", std::string(MaxTextLength, 'x')}},
          {"LTitle.Font", TLanguageFont{"Arial", 204, 10}},
          {"Empty.Items", std::vector<std::string>{}}},
         {"Zero", "", std::string(MaxTextLength, 'm')}},
        {"FOther", {}, {}},
    };
    TLanguageBlock block = BlockOf(forms);
    for (const TLanguageForm& form : forms) {
        SCOPED_TRACE(form.Name);
        auto record = block.FindFormRecord(form.Name);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Entries(), form.Entries);
        for (size_t i = 0; i < form.Messages.size(); ++i)
            EXPECT_EQ(record->Message(static_cast<int>(i)), form.Messages[i]);
        // One past the last message and -1 give nullopt, which is not the same as a message that
        // is there but empty.
        EXPECT_EQ(record->Message(static_cast<int>(form.Messages.size())), std::nullopt);
        EXPECT_EQ(record->Message(-1), std::nullopt);
    }
}

TEST(LanguageFile, IndexOfManyNamesFindsEachNameAndNothingElse)
{
    // Shared prefixes, names that are prefixes of others, bytes above 127.
    std::vector<TLanguageForm> forms;
    for (int i = 0; i < 400; ++i) {
        // 7919 shares no factor with 1000, so the 400 numbers are all different but out of order:
        // 0, 919, 838, 757 and so on. The writer refuses a name given twice, so they must not
        // repeat.
        std::string name = "F" + std::to_string(i * 7919 % 1000);
        if (i % 3 == 0) name += "Module";
        if (i % 50 == 0) name += "\xE9";
        // Each form carries its own name as message 0, so a look-up that ends at the wrong record
        // shows.
        forms.push_back({name, {}, {name}});
    }
    // "F" is the beginning of every other name, so its record sits on a node that also leads on.
    forms.push_back({"F", {}, {"F"}});
    TLanguageBlock block = BlockOf(forms);
    for (const TLanguageForm& form : forms) {
        auto record = block.FindFormRecord(form.Name);
        ASSERT_TRUE(record) << form.Name;
        EXPECT_EQ(record->Message(0), form.Name);
    }
    // These differ from stored names by little: nothing at all, another first letter, an ending
    // cut short, one byte too many, or the case of a letter.
    for (std::string missing : {"", "G", "F1000", "FModule", "F3Modul", "F0Module\xE9x", "f1"})
        EXPECT_FALSE(block.FindFormRecord(missing)) << missing;
}

TEST(LanguageFile, IndexLookUpsStayInsideTheBlock)
{
    TBlockBuilder b;
    // The equal field is at 7, and 7 + 4 = 11 is the next node. The higher field is at 9, and 9 +
    // 65535 is far outside the 56 bytes.
    b.Node('a', 0, 0, 4, 0xFFFF); // 0: equal leads to 11; higher far past the end
    // Lower is at 11 + 5 = 16 and leads to 22. Higher is at 20 and leads to 50, where a node would
    // need 61 bytes.
    b.Node('b', 44, 6, 0, 30);    // 11: lower leads to 22; higher to 50, a node not wholly inside
    // A record at 52 would need its first six bytes up to 58, but the block ends at 56.
    b.Node('B', 52, 0, 0, 0);     // 22: a record offset leaving no room for six bytes
    // Three nodes take 33 bytes, and 11 more bring the record to 44.
    b.Raw(std::string(11, '\0'));
    b.U32(6).U16(0).U32(6).U16(0); // 44: the record of "ab"
    const TLanguageBlock block = b.Block();
    // All the links above rest on this size, so the test stops if the layout has changed.
    ASSERT_EQ(block.Size(), 56u);

    struct TCase {
        const char* Name;
        bool Found;
    } cases[] = {
        {"ab", true},   {"a", false}, // ends on a node without record
        {"b", false},                 // higher link leads out of the block
        {"aB", false},                // record offset too near the end
        {"ac", false},                // higher link to a node that is not wholly inside
        {"abc", false},               // equal link 0
        {"", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(block.FindFormRecord(c.Name).has_value(), c.Found) << c.Name;
    EXPECT_EQ(block.FindFormRecord("ab")->Offset(), 44u);
    EXPECT_FALSE(TLanguageBlock().FindFormRecord("ab"));
}

TEST(LanguageFile, EntryLimitsAndDamagedEntries)
{
    // Makes count text entries P0, P1 and so on, of which the one at longAt gets 1025 bytes. The
    // default SIZE_MAX turns into -1 as an int and so matches no entry. The inner lambda copies
    // both values because it runs after this one has returned.
    auto texts = [](int count, size_t longAt = SIZE_MAX) {
        return [=](TBlockBuilder& b) {
            for (int i = 0; i < count; ++i)
                b.Text("P" + std::to_string(i))
                    .U8(KindText)
                    .Text(std::string(i == static_cast<int>(longAt) ? 1025 : 1, 'v'));
        };
    };
    // Applied is the number of entries that come out. A count above 1024 gives none at all, while
    // a damaged entry ends the reading and keeps those before it: with the third text too long,
    // two remain. Kind 7 brings no value bytes, so its entry is dropped and reading goes on with
    // the next path.
    struct TCase {
        const char* What;
        TLanguageBlock Block;
        size_t Applied;
    } cases[] = {
        {"1024 entries", RecordBlock(texts(1024), 1024), 1024},
        {"1025 entries", RecordBlock(texts(1025), 1025), 0},
        {"a 1025-byte text in the third entry", RecordBlock(texts(5, 2), 5), 2},
        {"more entries counted than the block holds", RecordBlock(texts(3), 4), 3},
        {"kind 7 followed directly by the next entry",
         RecordBlock([](TBlockBuilder& b) { b.Text("A.Tag").U8(7).Text("B.Caption").U8(KindText2).Text("b"); }, 2), 1},
        {"a list line running past the end",
         RecordBlock([](TBlockBuilder& b) { b.Text("A.Items").U8(KindTextList).U16(2).Text("x").U16(5).Raw("ab"); }, 1),
         0},
        {"a list line of 1025 bytes",
         RecordBlock([](TBlockBuilder& b) { b.Text("A.Items").U8(KindTextList).U16(1).Text(std::string(1025, 'l')); },
                     1),
         0},
        {"a font without its size",
         RecordBlock([](TBlockBuilder& b) { b.Text("A.Font").U8(KindFont).Text("Arial").U16(204); }, 1), 0},
        {"a font name of 1025 bytes",
         RecordBlock([](TBlockBuilder& b) { b.Text("A.Font").U8(KindFont).Text(std::string(1025, 'f')).U16(0).U16(8); },
                     1),
         0},
        {"a path running past the end", RecordBlock([](TBlockBuilder& b) { b.U16(40).Raw("A.Caption"); }, 1), 0},
    };
    for (const TCase& c : cases) {
        auto record = c.Block.FindFormRecord("F");
        ASSERT_TRUE(record) << c.What;
        EXPECT_EQ(record->Entries().size(), c.Applied) << c.What;
    }

    // Index 4 is the kind 7 case, so the order of the table matters here. The count alone would
    // not show which of the two entries was kept.
    auto kind7 = cases[4].Block.FindFormRecord("F")->Entries();
    ASSERT_EQ(kind7.size(), 1u);
    EXPECT_EQ(kind7[0], (TLanguageEntry{"B.Caption", std::string("b")}));
}

TEST(LanguageFile, DamagedMessageTablesGiveNoMessage)
{
    // Record at 11: property size 6, then the message section: count, offsets, texts.
    auto block = [](uint32_t propertySize, uint16_t count, std::vector<uint32_t> offsets, const std::string& tail) {
        TBlockBuilder b;
        // The property section is 6 bytes without entries, so the message count lies at 10 in the
        // record and the offsets start at 12.
        b.Node('F', NodeSize, 0, 0, 0).U32(propertySize).U16(0).U32(6).U16(count);
        for (uint32_t o : offsets) b.U32(o);
        b.Raw(tail);
        return b.Block();
    };
    // With one offset the text starts at 6 + 4 + 2 + 4 = 16. The tails are built with an explicit
    // length because they hold zero bytes that would end a plain literal. In the last case, 11 +
    // 0xFFFFFFFF would come out as 10 in 32-bit arithmetic, inside the block again, so the check
    // must not wrap.
    struct TCase {
        const char* What;
        TLanguageBlock Block;
        int Index;
        std::optional<std::string> Text;
    } cases[] = {
        {"a message", block(6, 1, {16}, std::string("\x02\x00ok", 4)), 0, "ok"},
        {"an empty message", block(6, 1, {16}, std::string("\x00\x00", 2)), 0, ""},
        {"index -1", block(6, 1, {16}, std::string("\x02\x00ok", 4)), -1, std::nullopt},
        {"index = count", block(6, 1, {16}, std::string("\x02\x00ok", 4)), 1, std::nullopt},
        {"no messages", block(6, 0, {}, ""), 0, std::nullopt},
        {"count larger than the offsets present", block(6, 3, {20}, std::string("\x01\x00z", 3)), 2, std::nullopt},
        {"offset past the end", block(6, 1, {0xFFFFFFF0u}, ""), 0, std::nullopt},
        {"text running past the end", block(6, 1, {16}, std::string("\x09\x00ok", 4)), 0, std::nullopt},
        {"text of 1025 bytes", block(6, 1, {16}, std::string("\x01\x04", 2) + std::string(1025, 't')), 0, std::nullopt},
        {"property size past the end", block(0xFFFFFFFFu, 1, {16}, std::string("\x02\x00ok", 4)), 0, std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Block.FindFormRecord("F")->Message(c.Index), c.Text) << c.What;
}

TEST(LanguageFile, HeaderDecidesWhetherAFileIsRead)
{
    const std::vector<uint8_t> valid = WriteLanguageFile("DEU", {{"F", {}, {"m"}}});
    // Length and 22 letters of the title, the format byte, then length and 3 letters of the code
    // make 30 bytes. The format byte is at 2 + 22 = 24.
    const size_t header = 2 + 22 + 1 + 2 + 3;
    std::vector<uint8_t> format15 = valid;
    format15[2 + 22] = 15;
    auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(n)); };

    EXPECT_EQ(ReadBlock(valid), std::vector<uint8_t>(valid.begin() + header, valid.end()));
    EXPECT_EQ(ReadBlock(format15), std::nullopt);
    EXPECT_EQ(ReadBlock(cut(header)), std::vector<uint8_t>()); // an empty block: loaded, finds nothing
    // The last length, 29, cuts off only the final letter of the code.
    for (size_t n : {size_t(0), size_t(1), size_t(10), header - 1}) EXPECT_EQ(ReadBlock(cut(n)), std::nullopt) << n;

    TMemoryStream s;
    // The length promises three bytes and two follow. The position goes back to 0 because writing
    // left it at the end.
    s.WriteU16(3);
    s.WriteBuffer("EN", 2);
    s.SetPosition(0);
    EXPECT_THROW(ReadLanguageString(s), EReadError);
}

TEST(LanguageFile, WriterRefusesWhatTheReaderWouldNotReadBack)
{
    const std::string tooLong(MaxTextLength + 1, 'x');
    std::vector<TLanguageEntry> entries(MaxEntries + 1, TLanguageEntry{"A.Caption", std::string("a")});
    // In turn: no name, a name given twice, one entry too many, then a text over the limit as
    // caption, list line, font name and message.
    const std::vector<std::vector<TLanguageForm>> refused = {
        {{"", {}, {}}},
        {{"F", {}, {}}, {"F", {}, {}}},
        {{"F", entries, {}}},
        {{"F", {{"A.Caption", tooLong}}, {}}},
        {{"F", {{"A.Items", std::vector<std::string>{"a", tooLong}}}, {}}},
        {{"F", {{"A.Font", TLanguageFont{tooLong, 0, 8}}}, {}}},
        {{"F", {}, {"ok", tooLong}}},
    };
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_THROW(WriteLanguageFile("ENU", refused[i]), Exception) << i;

    // With one entry less the form is exactly at the limit and must pass, so the refusals above
    // come from the limit and not from the entries themselves.
    entries.pop_back();
    TLanguageBlock block = BlockOf({{"F", entries, {std::string(MaxTextLength, 'm')}}});
    EXPECT_EQ(block.FindFormRecord("F")->Entries().size(), MaxEntries);
}

} // namespace LanguageFileTestCases
