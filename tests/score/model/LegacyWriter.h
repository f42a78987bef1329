#pragma once

// Test-only writer of the two older score layouts (first byte 245 or 250), so
// that the reader can be tried on files of every version threshold. Times are
// given in current ticks and stored in the units of the version written.

#include <cstdint>
#include <string>
#include <vector>

namespace LegacyFile {

using TBytes = std::vector<uint8_t>;

// Little-endian byte sink.
struct TSink {
    TBytes Data;
    void U8(int v) { Data.push_back(static_cast<uint8_t>(v)); }
    void U16(int v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void I32(int32_t v)
    {
        U16(v & 0xFFFF);
        U16((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
    }
    void Str(const std::string& s)
    {
        U16(static_cast<int>(s.size()));
        Data.insert(Data.end(), s.begin(), s.end());
    }
    void Strs(const std::vector<std::string>& list)
    {
        U16(static_cast<int>(list.size()));
        for (const auto& s : list) Str(s);
    }
    void Raw(const TBytes& b) { Data.insert(Data.end(), b.begin(), b.end()); }
    void Rec8(const TBytes& b)
    {
        U8(static_cast<int>(b.size()));
        Raw(b);
    }
    void Rec16(const TBytes& b)
    {
        U16(static_cast<int>(b.size()));
        Raw(b);
    }
    void Ext(double v);
};

// A record and what follows it in the stream (strings, counts, sub-records).
struct TRecord {
    TBytes Bytes;
    TBytes Tail;
};

struct TNote {
    int Step = 0, Octave = 4;           // pitch byte = Octave * 16 + Step
    int Position = 0, Length = 128;     // ticks
    int Sounding = -1;                  // -1: Length
    int PlayLength = 0, PlayOffset = 0; // ticks
    int Velocity = 100, Voice = 0;
    bool StemDown = false, Chord = false;
    int Tremolo = 0;
    int HeadStyle = -1; // -1: none
    std::vector<TRecord> Attached;
    std::vector<TBytes> Effects;
};

struct TRest {
    int Position = 0, Length = 128, Duration = -1, Voice = 0;
    std::vector<uint8_t> Dots; // attached codes (101, 102, ...)
};

struct TMeasure {
    uint8_t Clef = 0;
    uint16_t ClefPosition = 0;
    uint8_t Key = 0;    // stored code (key + 30), 0 none
    uint16_t Time = 0;  // numerator * 256 + denominator, 0 none
    int SignCount = -1; // -1: 3 (2 before version 640)
    std::vector<TNote> Notes;
    std::vector<TRecord> RawItems; // records 28 / 29, written after the notes
    std::vector<TRest> Rests;
    std::vector<TRecord> Others;
    bool BadTag = false;
};

struct TStaff {
    int Lines = 5;
    std::string Name = "Staff";
    int Instrument = 0, Channel = 1, Volume = 100, Pan = 64, Mute = 0;
    std::vector<TMeasure> Measures;
};

struct TRow {
    int32_t Left = 0, Right = 0;
    uint8_t OwnSpacing = 0, Even = 0, Mode = 0, Count = 0;
    std::vector<int32_t> StaffOffsets;
};

struct TPart {
    std::string Name = "Part";
    int Instrument = 0, Channel = 0, Mute = 0, Volume = 100, Pan = 64;
    uint8_t Brace = 0;
    std::vector<uint16_t> Groups;
    std::vector<TRow> Rows;
    int RowSize = 17; // version 853 or later
    std::vector<TStaff> Staves;
    std::vector<std::vector<TBytes>> Columns;
    std::vector<TRecord> Graphics;
    bool BadTag = false;
};

struct TFile {
    uint8_t Layout = 245;
    uint16_t Version = 880;
    int HeaderFields = 33;
    int Tempo = 120;
    uint16_t Time = 0x0404;
    double Interval = 120;
    int PageValues = 11;      // the count stored; at most 11 values follow
    uint16_t RuleVisible = 0; // page value 9
    uint16_t Pickup = 0;
    std::string Composer = "Composer";
    std::vector<std::string> Description{"Line one"};
    int32_t Scale = 100;
    uint8_t AutoJoin = 2;    // field 22 as stored
    int32_t FirstNumber = 0; // field 23
    uint8_t Align = 0, AlignC = 1;
    int32_t AlignV = 0;
    uint8_t TimeStyle = 0; // field 30
    std::string Rights = "Rights";
    int32_t AutoJoin2 = 0; // field 33
    bool Drums = false;
    std::vector<TPart> Parts;
};

TBytes Write(const TFile& file);

// Stored time units of a version.
int Units(uint16_t version, int ticks);

// Attached records.
TRecord Attach(uint8_t code, uint8_t b1 = 0);
TRecord Slur(uint8_t code, int staff, int measure, int note, uint8_t dx = 0, uint8_t dy = 0);
struct TGrace {
    int Step = 0, Octave = 5, Position = 0, Velocity = 80;
    uint8_t Accidental = 0;
};
TRecord Grace(uint16_t version, uint8_t flags, int length, const std::vector<TGrace>& notes);
TBytes Effect(uint16_t version, int step, int octave, int position, int length, int velocity);

// Other item records.
TRecord Tuplet(uint16_t version, int position, int count, int voice, int unit, uint8_t word10 = 0);
TRecord Lyric(uint16_t version, int position, int step, int octave, const std::string& font,
              const std::vector<std::string>& lines);
TRecord Chord(uint16_t version, int position, uint8_t level, const std::string& text, const std::string& font);
TRecord Mark(uint16_t version, uint8_t code, int position, int length, int step, int octave);
TRecord Clef(uint16_t version, int position, uint8_t code);
TRecord Bend(uint16_t version, int position, int a, int b, int c, int d);
TRecord Item28(uint16_t version, uint8_t code, int position, int length, int voice, uint8_t flags);

// Column records.
TBytes Tempo(uint16_t version, int position, int tempo, int value, uint8_t b6 = 0);

// Graphic objects.
TRecord Text(int x, int y, uint8_t page, const std::string& font, const std::vector<std::string>& lines);
TRecord Shape(char code, int x, int y, int w, int h, uint8_t size = 40);

} // namespace LegacyFile

namespace LegacyFile {
// A file with every record kind: two parts (the first of two staves), notes
// with attached signs, slurs, grace notes and effects, rests, other items,
// column records and graphic objects.
TFile Sample(uint16_t version, uint8_t layout = 245);
} // namespace LegacyFile
