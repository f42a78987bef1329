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
    explicit TCvLegacyRecord(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
    // A byte count, then that many bytes.
    static TCvLegacyRecord Read8(TStream& Stream);
    // A u16 count, then that many bytes.
    static TCvLegacyRecord Read16(TStream& Stream);

    size_t Size() const { return FBytes.size(); }
    uint8_t U8(size_t I) const { return I < FBytes.size() ? FBytes[I] : 0; }
    uint16_t U16(size_t I) const { return static_cast<uint16_t>(U8(I) | U8(I + 1) << 8); }
    uint32_t U32(size_t I) const { return U16(I) | static_cast<uint32_t>(U16(I + 2)) << 16; }

private:
    std::vector<uint8_t> FBytes;
};

// Reads the two older layouts of the score file (first byte 245 or 250) into a
// score: one new piece with its parts, staves, measures, columns and graphic
// objects. The reader keeps its own current part, so it needs no view.
class TCvLegacyReader {
public:
    TCvLegacyReader(TCvScore& Score, TStream& Stream, uint8_t Layout);
    void Read();

private:
    // Header and part structure.
    void ReadHeader(int FieldCount);
    void ReadPageValues();
    void ReadDrumInstruments();
    void ReadPart();
    void ReadPartFields(int FieldCount);
    void ReadSystemRows();
    void ApplySystemRows();
    bool StartsNewPart(int StaffIndex) const;
    // Appends a part, which becomes the current one; its voices are numbered
    // when the file is in.
    void StartPart();
    void NewPart();
    void AddBrace(TCvPart* Part);
    void ReadStaff();
    void ReadGraphicObject();
    void EnsurePart();

    // Measure records and column records.
    void ReadMeasure(int Index);
    void ReadSigns(TCvMeasure* Measure, int Index, int SignCount);
    void ReadItem(TCvMeasure* Measure);
    void ReadNote(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void ReadAttached(TCvMeasure* Measure, TCvNote* Note);
    void ReadGraceGroup(TCvMeasure* Measure, TCvNote* Note, const TCvLegacyRecord& R);
    void ReadSlur(TCvNote* Note, const TCvLegacyRecord& R);
    void ReadEffects();
    void ReadRest(TCvMeasure* Measure);
    void ReadOther(TCvMeasure* Measure);
    void ReadChord(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void ReadLyric(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void ReadTuplet(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void ReadBend(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void ReadOtherMark(TCvMeasure* Measure, const TCvLegacyRecord& R);
    void FinishMeasure(TCvMeasure* Measure);
    void ReadColumnRecords(int Index);
    void ReadColumnRecord(TCvColumn* Column, int Index, const TCvLegacyRecord& R);

    // Helpers.
    TCvColumn* Column(int Index);
    // Puts an item made by TCvMeasure::NewUnlistedItem at its sorted place.
    void Insert(TCvMeasure* Measure, TCvItem* Item);
    void InsertBeforeCounted(TCvMeasure* Measure, TCvItem* Item, int Position);
    TCvMark* AddColumnMark(TCvColumn* Column, uint8_t Kind, int Position, bool UnlessPresent);
    void AddVoices(TCvStaff* Staff, int Voice);
    int Voices() const;
    int MeasureLength(int Index) const;
    // A staff step as a vertical offset in eighths of a layout unit.
    int Y(double Step, double Base) const;
    static int Nearest(double V);
    static int Signed(uint8_t B) { return B < 128 ? B * 8 : B * 8 - 2040; }
    static int Signed126(uint8_t B) { return B > 126 ? B * 8 - 2040 : B * 8; }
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
