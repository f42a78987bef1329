#pragma once

#include "platform/Bytes.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "score/model/LayoutArrays.h"
#include "score/model/MeasureLayout.h"
#include "score/model/PlayEntry.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class TCvColumn;
class TCvMeasure;
class TCvPart;
class TCvScore;

// A piece (section, movement) of a score: its parts, its measure columns and
// the manual layout adjustments of its systems, rows and measures.
class TCvPiece : public TObject, public TCvLayoutArrays {
public:
    struct TSettings {
        static constexpr size_t Tempo = 4;            // i16, beats per minute
        static constexpr size_t Pickup = 6;           // u16, count * 256 + note value
        static constexpr size_t SeparatedStaves = 12; // byte
        static constexpr size_t SeparatedPage = 14;   // u16, 1-based, 0 = every page
        static constexpr size_t SeparatedX = 16;      // i16, 1/8 units
        static constexpr size_t SeparatedY = 18;      // i16, 1/8 units
        static constexpr size_t Size = 20;
    };
    static constexpr uint16_t SectionCount = 10;

    // Raises "Is not owner of the Score" without a score; registers with it.
    explicit TCvPiece(TCvScore* Score);
    ~TCvPiece() override;

    // Copies settings, adjustment arrays, parts and columns; keeps the name.
    void Assign(const TCvPiece& Source);

    TCvScore* Score() const { return FScore; }
    int IndexInScore() const;

    // Parts.
    int PartCount() const { return static_cast<int>(FParts.size()); }
    TCvPart* GetPart(int Index) const;
    const std::vector<TCvPart*>& Parts() const { return FParts; }
    TCvPart* AddPart();
    void InsertPart(TCvPart* Part, int Index);
    void RemovePart(TCvPart* Part);
    void RenumberParts();
    // Moves the part at From to To and renumbers; false when either is outside.
    bool MovePartEntry(int From, int To);
    void ClearParts();

    // Columns.
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TCvColumn* GetColumn(int Index) const;
    const std::vector<TCvColumn*>& Columns() const { return FColumns; }
    TCvColumn* AddColumn();
    // Column Index, appending columns until it exists; nil for a negative
    // index or when a new column does not enter the list (lists locked).
    TCvColumn* NeedColumn(int Index);
    void RegisterColumn(TCvColumn* Column);
    // Puts a column made while the lists were locked at Index (past the end: last).
    void InsertColumn(TCvColumn* Column, int Index);
    void RemoveColumn(TCvColumn* Column);
    void RenumberColumns();
    void ClearColumns();

    void RecalculateFrom();
    // First MIDI channel 1..15 (never 9, the percussion channel) that no part uses; 0 when none.
    int FindFreeChannel() const;
    // Sum of the lengths of measures First..Last; measures past the laid-out
    // ones repeat the last known length, and those before the first count
    // 0. The sum stops growing once it reaches Cap.
    int MeasuresDuration(int First, int Last, int Cap = std::numeric_limits<int>::max()) const;
    // Levels of the dynamics entries from one running level per part.
    void RebuildDynamics();
    // The level in force at Time of a measure of one of the piece's parts:
    // 64 when no entry applies.
    int VelocityAt(const TCvMeasure* Measure, int Time) const;
    uint16_t PrevTimeInMeasure(int N, uint16_t T) const;
    uint16_t NextTimeInMeasure(int N, uint16_t T, bool AtEnd) const;

    // Settings.
    std::vector<uint8_t>& Block() { return FBlock; }
    const std::vector<uint8_t>& Block() const { return FBlock; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& S);
    int16_t Tempo() const { return Bytes::GetI16(&FBlock[TSettings::Tempo]); }
    void SetTempo(int16_t T);
    uint16_t Pickup() const { return Bytes::GetU16(&FBlock[TSettings::Pickup]); }
    void SetPickup(uint16_t P);
    uint8_t SeparatedStaves() const { return FBlock[TSettings::SeparatedStaves]; }
    void SetSeparatedStaves(uint8_t B);
    uint16_t SeparatedPage() const { return Bytes::GetU16(&FBlock[TSettings::SeparatedPage]); }
    int16_t SeparatedX() const { return Bytes::GetI16(&FBlock[TSettings::SeparatedX]); }
    int16_t SeparatedY() const { return Bytes::GetI16(&FBlock[TSettings::SeparatedY]); }

    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    void* TreeNode = nullptr; // the host's project-tree node
    uint16_t SettingsSize = TSettings::Size;
    int32_t Index = 0;

    // Layout results.
    int32_t MeasureNumberOffset = 0;
    int32_t MeasureCount = 0;
    int32_t RealMeasureCount = 0;
    std::vector<std::unique_ptr<TCvMeasureLayout>> MeasureLayouts;
    // Set while the records are older than the latest recalculation, which
    // left the piece out (the part view formats only the part it shows): the
    // items they point at may have been freed since.
    bool OutdatedRecords = false;
    int32_t PlayCount = 0;
    std::vector<TCvPlayEntry> PlayOrder; // the first PlayCount entries are valid
    double PieceTime = 0;

    // While set, parts and columns do not enter or leave the lists by themselves.
    bool LockLists = false;

private:
    TCvScore* FScore;
    std::vector<uint8_t> FBlock;
    std::string FName;
    std::vector<TCvPart*> FParts;     // owned
    std::vector<TCvColumn*> FColumns; // owned
};
