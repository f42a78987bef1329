#pragma once
// What the program ships besides its code, made from readable tables by the
// libraries' and the score engine's own writers: the instrument and
// transposition libraries, the guitar kinds with their chord diagrams, the
// user chords and their lists (the files a new settings folder starts with,
// resources/defaults), the example score and the device test's MIDI file.
// The files in resources are these bytes; the test beside this file checks
// it, and writes them anew when CV_WRITE_SHIPPED_CONTENT is set.

#include <cstdint>
#include <string>
#include <vector>

namespace ShippedContent {

struct TFile {
    std::string Path; // below resources/
    std::vector<uint8_t> Bytes;
};

// Every generated file. Source: the folder of the example's MusicXML source.
std::vector<TFile> Make(const std::string& Source);

// The names the tables give, for the tests that look for them on screen.
struct TInstrumentRow {
    const char* Name;
    const char* Abbreviation;
    const char* Group;
    uint8_t Timbre;
    std::vector<uint8_t> Clefs;
    int8_t Semitones; // written to sounding
    uint8_t Order;
    uint8_t LineCount;
    bool Tablature;
};
const std::vector<TInstrumentRow>& Instruments();

struct TTranspositionRow {
    const char* Name;
    int8_t Semitones;
};
const std::vector<TTranspositionRow>& Transpositions();

} // namespace ShippedContent
