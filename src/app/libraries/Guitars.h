#pragma once

#include "libraries/Template.h"
#include "libraries/Transports.h"
#include "platform/LibraryNotice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCvGuitarDescription;

// Offsets of a guitar kind's 8-byte settings block, stored unchanged.
namespace GuitarBlock {
constexpr size_t StringCount = 0;
constexpr size_t FretCount = 1;
constexpr size_t Timbre = 2;
constexpr size_t SecondPair = 3;     // 1 = doubled strings with the second tuning
constexpr size_t TransposeCount = 4; // u16
constexpr size_t Reserved = 6;       // u16
constexpr size_t Size = 8;
constexpr uint8_t MaxStrings = 24;
constexpr uint8_t MaxFrets = 48;
} // namespace GuitarBlock

// Offsets of a chord frame's 4-byte block.
namespace GuitarFrameBlock {
constexpr size_t StartFret = 0; // first fret shown minus one; 0 = from the nut
constexpr size_t FretRows = 1;
constexpr size_t Size = 4;
constexpr uint8_t Marker = 36;
} // namespace GuitarFrameBlock

namespace Guitars {

// A string mark of a chord frame: open pitch, finger, fret row (0 open, 255 muted).
using TStringMark = std::array<uint8_t, 3>;

// A chord frame of a guitar kind: the chord it plays, one flag byte per fret
// row (not 0 = a barre) and one mark per string of its guitar.
class TCvFrame {
public:
    explicit TCvFrame(TCvGuitarDescription* Owner);

    TCvGuitarDescription* Owner() const { return FOwner; }
    uint8_t StartFret() const { return FBlock[GuitarFrameBlock::StartFret]; }
    void SetStartFret(uint8_t V) { FBlock[GuitarFrameBlock::StartFret] = V; }
    uint8_t FretRows() const { return FBlock[GuitarFrameBlock::FretRows]; }
    // Resizes the fret-row flags to Count.
    void SetFretRowCount(uint8_t Count);
    const std::array<uint8_t, GuitarFrameBlock::Size>& Block() const { return FBlock; }

    // The packed chord code: a, b, then a + b bytes; "no chord" (0, 0) until set.
    const std::vector<uint8_t>& ChordCode() const { return FChordCode; }
    std::vector<uint8_t>& ChordCode() { return FChordCode; }
    void SetChordSize(size_t Size) { FChordCode.resize(Size, 0); }

    // Mark unchanged when Index lies outside the marks.
    void GetStringMark(int Index, TStringMark& Mark) const;
    // Value: byte 0 in bits 0-7, byte 1 in 8-15, byte 2 in 16-23. A negative
    // Index, or one past the most strings a guitar has, is ignored; an Index
    // past the end grows the marks first.
    void SetStringMark(int Index, int32_t Value);
    const std::vector<TStringMark>& StringMarks() const { return FMarks; }
    // Sizes the marks to Count strings (new marks 0).
    void FitStrings(size_t Count) { FMarks.resize(Count, TStringMark{}); }

    // 0 outside the fret rows; a Row outside them is ignored when set.
    uint8_t GetFretFlag(int Row) const;
    void SetFretFlag(int Row, uint8_t Flag);
    const std::vector<uint8_t>& FretFlags() const { return FFlags; }

    // Reads a frame record. False when the frames after it cannot be found:
    // its marker is not 36 or it has fields this reader does not know.
    bool ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;

private:
    TCvGuitarDescription* FOwner;
    std::array<uint8_t, GuitarFrameBlock::Size> FBlock{};
    std::vector<uint8_t> FChordCode{0, 0};
    std::vector<uint8_t> FFlags;
    std::vector<TStringMark> FMarks;
};

// The list file of guitar kinds: section "Guitar", "GuitarMax" and one key
// "Guitar" + index per kind holding its file name.
std::string ListFileName();
// The kinds listed in IniFile whose files exist and read without error, in
// list order.
std::vector<std::unique_ptr<TCvGuitarDescription>> LoadGuitarList(const std::string& IniFile);
// Writes the list and every kind's own file.
void SaveGuitarList(const std::string& IniFile, const std::vector<std::unique_ptr<TCvGuitarDescription>>& Guitars);

// The guitar library's change notice: told when a guitar or one of its
// frames leaves the library and when the list is read anew.
TLibraryNotice& Notice();
// Takes the guitar out of List, tells the library's users, then frees it.
void DeleteGuitar(std::vector<std::unique_ptr<TCvGuitarDescription>>& List, const TCvGuitarDescription* Guitar);
// Puts Fresh in place of List; the users are told before the old guitars are freed.
void ReplaceList(std::vector<std::unique_ptr<TCvGuitarDescription>>& List,
                 std::vector<std::unique_ptr<TCvGuitarDescription>> Fresh);

} // namespace Guitars

// A guitar kind: strings and their tuning, frets, timbre, a second tuning
// for doubled strings, a transposition and its chord frames.
class TCvGuitarDescription : public Template::TNamedTemplate<TCvGuitarDescription> {
public:
    TCvGuitarDescription();
    TCvGuitarDescription(const TCvGuitarDescription&) = delete;
    TCvGuitarDescription& operator=(const TCvGuitarDescription&) = delete;

    std::string Name;
    // The template's name; its file is Templates/<FileName> with extension ".gtr".
    std::string FileName;
    uint16_t FileVersion = 0;

    const std::array<uint8_t, GuitarBlock::Size>& Block() const { return FBlock; }
    uint8_t StringCount() const { return FBlock[GuitarBlock::StringCount]; }
    // At most 24. Growing gives the strings from the last one on the first
    // tuning of the last string in both tunings; the frames' string marks
    // follow the count.
    void SetStringCount(int Count);
    uint8_t FretCount() const { return FBlock[GuitarBlock::FretCount]; }
    // At most 48.
    void SetFretCount(int Count);
    uint8_t Timbre() const { return FBlock[GuitarBlock::Timbre]; }
    void SetTimbre(uint8_t V) { FBlock[GuitarBlock::Timbre] = V; }
    bool SecondPair() const { return FBlock[GuitarBlock::SecondPair] == 1; }
    void SetSecondPair(bool V) { FBlock[GuitarBlock::SecondPair] = V ? 1 : 0; }

    // Open pitch of string Index (0-23): 0 outside, ignored when set outside.
    uint8_t GetTuning(int Index) const;
    void SetTuning(int Index, uint8_t Pitch);
    uint8_t GetSecondTuning(int Index) const;
    void SetSecondTuning(int Index, uint8_t Pitch);

    uint16_t TransposeCount() const { return static_cast<uint16_t>(FTransposition.size()); }
    const std::vector<TCvTransportEntry>& Transposition() const { return FTransposition; }
    void SetTransposition(uint16_t Count, const TCvTransportEntry* Entries);
    // The sum of the transposition's offsets.
    int TransposeShift() const { return Transport::Shift(FTransposition); }

    int FrameCount() const { return static_cast<int>(FFrames.size()); }
    // nil outside 0..FrameCount-1
    Guitars::TCvFrame* GetFrame(int Index) const;
    Guitars::TCvFrame* AddFrame();
    // Takes the frame out of the list, tells the library's users and hands it
    // to the caller; nil when it is not this guitar's.
    std::unique_ptr<Guitars::TCvFrame> RemoveFrame(Guitars::TCvFrame* Frame);

    std::string Path() const { return Template::PathFor(FileName, Template::GuitarFile.Extension); }
    void ReadFromStream(TStream& Stream);
    void WriteToStream(TStream& Stream) const;

private:
    std::array<uint8_t, GuitarBlock::Size> FBlock{};
    std::array<uint8_t, GuitarBlock::MaxStrings> FTuning{};
    std::array<uint8_t, GuitarBlock::MaxStrings> FSecondTuning{};
    std::vector<TCvTransportEntry> FTransposition;
    std::vector<std::unique_ptr<Guitars::TCvFrame>> FFrames;
};
