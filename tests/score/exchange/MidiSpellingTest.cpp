// Spelling the notes of a MIDI file: after the import every note sounds the
// key it was read from, however the notes of other voices and staves, held
// across it or across a bar line, alter its step.

#include "MidiFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace MidiFiles;

namespace MidiSpellingTestCases {

namespace {

constexpr int Measure = 512; // a 4/4 measure in score ticks, as file ticks at 128 a quarter
constexpr int Violin = 40;

struct TSounding {
    int Start, Length, Key;
    int Track = 0;
};

// A format-1 file of a track per number the notes name, all on channel 0
// with Program, after a conductor track with Sharps' key (none when 0).
std::vector<uint8_t> FileOf(const std::vector<TSounding>& Notes, int Program, int Sharps)
{
    int tracks = 0;
    for (const TSounding& n : Notes) tracks = std::max(tracks, n.Track + 1);
    std::vector<TTrack> out(static_cast<size_t>(tracks) + 1);
    if (Sharps) out[0].KeySignature(0, Sharps);
    for (int t = 0; t < tracks; ++t) {
        TTrack& track = out[static_cast<size_t>(t) + 1];
        track.Program(0, 0, Program);
        std::multimap<int, std::pair<bool, int>> events; // time: on, key; the offs first
        for (const TSounding& n : Notes)
            if (n.Track == t) {
                events.insert({n.Start, {true, n.Key}});
                events.insert({n.Start + n.Length, {false, n.Key}});
            }
        int now = 0;
        for (const auto& [time, event] : events) {
            if (event.first)
                track.On(static_cast<uint32_t>(time - now), 0, event.second);
            else
                track.Off(static_cast<uint32_t>(time - now), 0, event.second);
            now = time;
        }
    }
    return File(out);
}

// Start as played (from the piece's start) and sounding key of every note of the score.
std::vector<std::pair<int, int>> Sounded(const TCvScore& Score)
{
    std::vector<std::pair<int, int>> out;
    for (const TCvPart* part : Score.GetPiece(0)->Parts())
        for (int m = 0; m < part->MeasureCount(); ++m)
            for (const TCvItem* item : part->GetMeasure(m)->Items())
                if (item->Kind() == ikNote)
                    out.emplace_back(m * Measure + item->GetU16(NoteBlock::Position) +
                                         item->GetI16(NoteBlock::PlayOffset),
                                     static_cast<const TCvNote*>(item)->MidiPitch);
    return out;
}

} // namespace

// A note placed before one of an earlier time or of a lower voice key comes
// after it on the staff, which alters its step: C4 after a C sharp 5 held in
// another voice still sounds C.
TEST(MidiSpelling, EveryNoteSoundsTheKeyItWasReadFrom)
{
    const struct {
        const char* Name;
        std::vector<TSounding> Notes;
        int Program = Violin;
        int Sharps = 0;
    } cases[] = {
        {"a natural after a held sharp", {{0, 64, 65}, {0, 512, 73}, {64, 128, 60}}, 0},
        {"a natural after a held sharp, as a violin", {{0, 64, 65}, {0, 512, 73}, {64, 128, 60}}},
        {"a sharp held in a track of its own", {{0, 64, 69, 0}, {64, 128, 72, 0}, {0, 512, 73, 1}}},
        {"a natural after a held flat", {{0, 64, 65}, {0, 512, 70}, {64, 128, 59}}},
        {"a sharp of the key after a held natural", {{0, 64, 69}, {0, 512, 77}, {64, 128, 66}}, Violin, 2},
        {"a natural after a sharp held across the bar line",
         {{0, 256, 64}, {256, 512, 73}, {Measure, 64, 69}, {Measure + 64, 64, 60}}},
        {"two voices, the natural in the first",
         {{0, 128, 64}, {128, 128, 67}, {0, 512, 68}, {256, 256, 71}, {256, 128, 67}}},
        {"a chord of a sharp and the natural below", {{0, 128, 60}, {0, 128, 73}, {128, 128, 72}}},
        {"the hands of a piano keep their own alterations", {{0, 512, 73, 0}, {64, 128, 48, 1}, {0, 64, 43, 1}}, 0},
    };
    for (const auto& c : cases) {
        TCvScore score;
        Import(score, FileOf(c.Notes, c.Program, c.Sharps));
        const std::vector<std::pair<int, int>> sounded = Sounded(score);
        // Each note of the score sounds the key of a note of the file that
        // sounds at its start (the pieces of a tied note all sound its key) ...
        for (const auto& [start, key] : sounded) {
            bool found = false;
            for (const TSounding& n : c.Notes)
                found = found || (n.Key == key && n.Start <= start && start < n.Start + n.Length);
            EXPECT_TRUE(found) << c.Name << ": a note at " << start << " sounds " << key;
        }
        // ... and each note of the file starts a note of the score on its key.
        for (const TSounding& n : c.Notes)
            EXPECT_NE(std::find(sounded.begin(), sounded.end(), std::make_pair(n.Start, n.Key)), sounded.end())
                << c.Name << ": key " << n.Key << " at " << n.Start;
    }
}

// Tracks of overlapping notes on one channel, on quarters, over keys and
// key signatures: every note of the score sounds a key of the file there.
TEST(MidiSpelling, DenseOverlappingNotesSoundTheirKeys)
{
    uint32_t state = 2026;
    auto below = [&](int N) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(N));
    };
    for (const int program : {Violin, 0})
        for (const int sharps : {0, 2, -3}) {
            std::vector<TSounding> notes;
            for (int track = 0; track < 6; ++track)
                for (int k = 0; k < 12; ++k)
                    notes.push_back({128 * below(16), 128 * (1 + below(4)), 48 + below(36), track});
            TCvScore score;
            Import(score, FileOf(notes, program, sharps));
            const std::vector<std::pair<int, int>> sounded = Sounded(score);
            ASSERT_GT(sounded.size(), notes.size() / 2) << program << " " << sharps;
            int wrong = 0;
            for (const auto& [start, key] : sounded) {
                bool found = false;
                for (const TSounding& n : notes)
                    found = found || (n.Key == key && n.Start <= start && start < n.Start + n.Length);
                wrong += !found;
            }
            EXPECT_EQ(wrong, 0) << "program " << program << ", key " << sharps;
        }
}

} // namespace MidiSpellingTestCases
