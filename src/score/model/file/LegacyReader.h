#pragma once

#include "platform/Stream.h"
#include "score/model/Item.h"

#include <cstdint>
#include <map>
#include <vector>

class TCvColumn;
class TCvItem;
class TCvItemOwner;
class TCvMark;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvStaff;

// One record of an older score file, read whole: bytes outside the record read
// as 0, so short records never reach past their buffer.
class TCvLegacyRecord {
public:
    TCvLegacyRecord() = default;
    explicit TCvLegacyRecord(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}
    // A byte count, then that many bytes.
    static TCvLegacyRecord Read8(TStream& stream);
    // A u16 count, then that many bytes.
    static TCvLegacyRecord Read16(TStream& stream);

    size_t Size() const { return FBytes.size(); }
    uint8_t U8(size_t i) const { return i < FBytes.size() ? FBytes[i] : 0; }
    uint16_t U16(size_t i) const { return static_cast<uint16_t>(U8(i) | U8(i + 1) << 8); }
    uint32_t U32(size_t i) const { return U16(i) | static_cast<uint32_t>(U16(i + 2)) << 16; }

private:
    std::vector<uint8_t> FBytes;
};

// Reads the two older layouts of the score file (first byte 245 or 250) into a
// score: one new piece with its parts, staves, measures, columns and graphic
// objects. The reader keeps its own current part, so it needs no view.
class TCvLegacyReader {
public:
    TCvLegacyReader(TCvScore& score, TStream& stream, uint8_t layout);
    void Read();

private:
    // Header and part structure.
    void ReadHeader(int fieldCount);
    void ReadPageValues();
    void ReadDrumInstruments();
    void ReadPart();
    void ReadPartFields(int fieldCount);
    void ReadSystemRows();
    void ApplySystemRows();
    bool StartsNewPart(int staffIndex) const;
    // Appends a part, which becomes the current one; its voices are numbered
    // when the file is in.
    void StartPart();
    void NewPart();
    void AddBrace(TCvPart* part);
    void ReadStaff();
    void ReadGraphicObject();
    void EnsurePart();

    // Measure records and column records.
    void ReadMeasure(int index);
    void ReadSigns(TCvMeasure* measure, int index, int signCount);
    void ReadItem(TCvMeasure* measure);
    void ReadNote(TCvMeasure* measure, const TCvLegacyRecord& r);
    void ReadAttached(TCvMeasure* measure, TCvNote* note);
    void ReadGraceGroup(TCvMeasure* measure, TCvNote* note, const TCvLegacyRecord& r);
    void ReadSlur(TCvNote* note, const TCvLegacyRecord& r);
    void ReadEffects();
    void ReadRest(TCvMeasure* measure);
    void ReadOther(TCvMeasure* measure);
    void ReadChord(TCvMeasure* measure, const TCvLegacyRecord& r);
    void ReadLyric(TCvMeasure* measure, const TCvLegacyRecord& r);
    void ReadTuplet(TCvMeasure* measure, const TCvLegacyRecord& r);
    void ReadBend(TCvMeasure* measure, const TCvLegacyRecord& r);
    void ReadOtherMark(TCvMeasure* measure, const TCvLegacyRecord& r);
    void FinishMeasure(TCvMeasure* measure);
    void ReadColumnRecords(int index);
    void ReadColumnRecord(TCvColumn* column, int index, const TCvLegacyRecord& r);

    // Helpers.
    TCvColumn* Column(int index);
    // A new item of a kind for a measure, not yet in its list.
    TCvItem* NewMeasureItem(TCvMeasure* measure, uint8_t kind);
    // Puts an item made by NewMeasureItem at its sorted place.
    void Insert(TCvMeasure* measure, TCvItem* item);
    void InsertBeforeCounted(TCvMeasure* measure, TCvItem* item, int position);
    TCvMark* AddColumnMark(TCvColumn* column, uint8_t kind, int position, bool unlessPresent);
    void AddVoices(TCvStaff* staff, int voice);
    int Voices() const;
    int MeasureLength(int index) const;
    // A staff step as a vertical offset in eighths of a layout unit.
    int Y(double step, double base) const;
    static int Nearest(double v);
    static int Signed(uint8_t b) { return b < 128 ? b * 8 : b * 8 - 2040; }
    static int Signed126(uint8_t b) { return b > 126 ? b * 8 - 2040 : b * 8; }
    bool Old() const { return FVersion < 848; }

    TCvScore& FScore;
    TStream& FStream;
    uint8_t FLayout;
    uint16_t FVersion = 768;

    // Page values the reader measures with.
    double FLineSpace = 15.875;
    double FInterval = 120;

    TCvPiece* FPiece = nullptr;
    TCvPart* FPart = nullptr; // the current part
    int FPartCount = 0;
    bool FSinglePart = false;

    // Time signature of the header and the measure length in force.
    uint16_t FTimeWord = 0x0404;
    uint8_t FTimeStyle = 0;
    int FMeasureLength = WholeNote;
    int FBeat = 128;
    int FFirstNumber = 0;

    // Part record state.
    uint8_t FBraceStyle = 0;
    std::vector<uint16_t> FGroups;
    size_t FGroup = 0;
    int FGrouped = 0;
    int FStaffCount = 0;
    double FOrigin = 0;
    struct TRow {
        int32_t Left = 0, Right = 0;
        uint8_t OwnSpacing = 0, Even = 0, Mode = 0, Count = 0;
        std::vector<int32_t> StaffOffsets;
    };
    std::vector<TRow> FRows;

    // Staff and measure state.
    TCvStaff* FStaff = nullptr;
    int FStaffIndex = 0; // in the current part
    int FMeasureIndex = 0;
    TCvNote* FLastNote = nullptr;
    // Per staff, per measure index: the notes in reading order (slurs refer to them).
    std::map<const TCvStaff*, std::vector<std::vector<TCvNote*>>> FNotes;
    // Per part, per measure index: the measure length when it was read.
    std::map<const TCvPart*, std::vector<int>> FLengths;
};
