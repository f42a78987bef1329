/*
 * Keeps an instrument template's settings block, clefs and transposition in step with one another,
 * and stores them as a record of six fields. The staff count and the transposition count exist
 * both in the block and as vector sizes, so the setters change both sides together. Reading fills
 * the block first, because the staff count in it tells how many clef bytes come later. The library
 * lookups at the end scan the entries in list order and hand back a pointer to the entry itself.
 */
#include "libraries/Instruments.h"

#include "platform/Bytes.h"

#include <algorithm>

namespace {

// Bytes outside A-Z pass unchanged, so accented letters are compared exactly, case included.
char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameTextAscii(const std::string& A, const std::string& B)
{
    // The sizes are compared first because std::equal takes no end for B and would read past a
    // shorter one.
    return A.size() == B.size() &&
        std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

} // namespace

TCvInstrumentDescription::TCvInstrumentDescription()
{
    // The block starts as zeros; one staff needs exactly one clef, hence the single entry of code
    // 1 below.
    FBlock[InstrumentBlock::StaffCount] = 1;
    FBlock[InstrumentBlock::LineCount] = 5;
    FClefs.assign(1, 1);
}

void TCvInstrumentDescription::SetStaffCount(uint8_t Count)
{
    // Both must agree before the call can be skipped, since the block may already hold a count
    // that the clefs do not match.
    if (Count == StaffCount() && FClefs.size() == Count) return;
    FClefs.resize(Count, 0);
    FBlock[InstrumentBlock::StaffCount] = Count;
}

uint16_t TCvInstrumentDescription::Bank() const { return Bytes::GetU16(&FBlock[InstrumentBlock::Bank]); }

void TCvInstrumentDescription::SetBank(uint16_t V) { Bytes::PutU16(&FBlock[InstrumentBlock::Bank], V); }

uint8_t TCvInstrumentDescription::GetClef(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FClefs.size()) ? FClefs[static_cast<size_t>(Index)] : 0;
}

void TCvInstrumentDescription::SetClef(int Index, uint8_t Clef)
{
    if (Index >= 0 && Index < static_cast<int>(FClefs.size())) FClefs[static_cast<size_t>(Index)] = Clef;
}

void TCvInstrumentDescription::SetTransposition(uint16_t Count, const TCvTransportEntry* Entries)
{
    Transport::Assign(FTransposition, Count, Entries);
    // TransposeCount() reads the vector's size, so the block's copy can be written only after the
    // entries are in place.
    Bytes::PutU16(&FBlock[InstrumentBlock::TransposeCount], TransposeCount());
}

void TCvInstrumentDescription::Assign(const TCvInstrumentDescription& Source)
{
    // Copying onto itself would hand SetTransposition a pointer into the very vector it fills.
    if (&Source == this) return;
    // TransposeCount is left out because SetTransposition writes it below; Bank takes two entries,
    // one per byte.
    for (size_t at :
         {InstrumentBlock::Timbre, InstrumentBlock::Reserved1, InstrumentBlock::AccoladeStyle,
          InstrumentBlock::StaffCount, InstrumentBlock::LineCount, InstrumentBlock::Tablature, InstrumentBlock::Order,
          InstrumentBlock::AccoladeMode, InstrumentBlock::Bank, InstrumentBlock::Bank + 1})
        FBlock[at] = Source.FBlock[at];
    Name = Source.Name;
    Abbreviation = Source.Abbreviation;
    Group = Source.Group;
    FClefs = Source.FClefs;
    // StaffCount() is already the source's here, so clefs of another number are cut or filled with
    // 0 to fit it.
    FClefs.resize(StaffCount(), 0);
    SetTransposition(Source.TransposeCount(), Source.FTransposition.data());
}

bool TCvInstrumentDescription::ReadFromStream(TStream& Stream)
{
    return Template::ReadRecord(Stream, [&](uint16_t FieldCount) {
        if (FieldCount >= 1) {
            // Reading into a copy leaves FBlock whole if the read throws, and bytes the read does
            // not fill keep their present values.
            std::array<uint8_t, InstrumentBlock::Size> block = FBlock;
            Template::ReadSizedBlock(Stream, Stream.ReadU16(), block.data(), block.size());
            FBlock = block;
            // One clef per staff, also when the record lacks the clefs.
            FClefs.resize(StaffCount(), 0);
            // The entries come with field 6; until then there are none.
            FTransposition.clear();
            Bytes::PutU16(&FBlock[InstrumentBlock::TransposeCount], 0);
        }
        if (FieldCount >= 2) Name = Template::ReadStoredString(Stream);
        if (FieldCount >= 3) Abbreviation = Template::ReadStoredString(Stream);
        if (FieldCount >= 4) Group = Template::ReadStoredString(Stream);
        // The clefs carry no length of their own; the count comes from the block, which a record
        // of five or more fields has already supplied.
        if (FieldCount >= 5) FClefs = Stream.ReadBytes(StaffCount());
        if (FieldCount >= 6) {
            const std::vector<TCvTransportEntry> entries = Transport::ReadEntries(Stream);
            SetTransposition(static_cast<uint16_t>(entries.size()), entries.data());
        }
    });
}

void TCvInstrumentDescription::WriteToStream(TStream& Stream) const
{
    Template::WriteRecord(Stream, 6, [&] {
        std::array<uint8_t, InstrumentBlock::Size> block = FBlock;
        // The staff count is taken from the clefs written below, since the reader will take
        // exactly that many bytes; another number would shift all that follows.
        block[InstrumentBlock::StaffCount] = static_cast<uint8_t>(FClefs.size());
        Bytes::PutU16(&block[InstrumentBlock::TransposeCount], TransposeCount());
        Stream.WriteU16(InstrumentBlock::Size);
        Stream.WriteBuffer(block.data(), InstrumentBlock::Size);
        Template::WriteStoredString(Stream, Name);
        Template::WriteStoredString(Stream, Abbreviation);
        Template::WriteStoredString(Stream, Group);
        Stream.WriteBuffer(FClefs.data(), static_cast<int64_t>(FClefs.size()));
        Transport::WriteEntries(Stream, FTransposition);
    });
}

namespace Instrument {

bool SameInstrument(const TCvInstrumentDescription& A, const TCvInstrumentDescription& B)
{
    const auto& a = A.Block();
    const auto& b = B.Block();
    // Group, bank, transposition, tablature, order and accolade settings do not count, so entries
    // that differ just there are the same instrument.
    return SameTextAscii(A.Name, B.Name) && SameTextAscii(A.Abbreviation, B.Abbreviation) &&
        a[InstrumentBlock::Timbre] == b[InstrumentBlock::Timbre] &&
        a[InstrumentBlock::Reserved1] == b[InstrumentBlock::Reserved1] && A.StaffCount() == B.StaffCount() &&
        A.LineCount() == B.LineCount() && A.Clefs() == B.Clefs();
}

} // namespace Instrument

TCvInstrumentDescription* TCvInstruments::FindEqual(const TCvInstrumentDescription& Description) const
{
    for (int i = 0; i < Count(); ++i)
        if (Instrument::SameInstrument(Description, *Get(i))) return Get(i);
    return nullptr;
}

TCvInstrumentDescription* TCvInstruments::FindByTimbre(uint8_t Timbre) const
{
    // The bank is not looked at: of two entries with equal timbre and different banks, the earlier
    // one is returned.
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->Timbre() == Timbre) return Get(i);
    return nullptr;
}
