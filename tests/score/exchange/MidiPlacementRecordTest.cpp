// The scores the MIDI import builds, item for item, from the shared corpus
// and from generated files dense with simultaneous and overlapping notes,
// against digests recorded from the import as it placed them: a faster
// placement must give the same measures, voices, chords, spellings and ties.

#include "../layout/LayoutDump.h"
#include "MidiFiles.h"
#include "TestSupport.h"

#include "score/model/items/Pause.h"
#include "score/model/Staff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

namespace MidiPlacementRecordTestCases {

namespace fs = std::filesystem;
using namespace MidiFiles;

namespace {

// A running 64-bit FNV-1a hash. It depends on the order of the calls as well as on the values, so
// adding, dropping or moving an Add in the functions below invalidates the recorded digests.
class TDigest {
public:
    // Feeds eight bytes, lowest first, whatever the byte order of the machine. Narrower values are
    // widened first, so a one-byte kind also takes eight steps.
    void Add(uint64_t V)
    {
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(V >> (8 * i)));
    }
    void Add(const std::string& Text) { Add(std::vector<uint8_t>(Text.begin(), Text.end())); }
    void Add(const std::vector<uint8_t>& Bytes)
    {
        // The length goes in first to keep neighbouring fields apart: {1} then {2, 3} would
        // otherwise hash the same as {1, 2} then {3}.
        Add(Bytes.size());
        for (uint8_t b : Bytes) Byte(b);
    }
    uint64_t Value() const { return FHash; }

private:
    // The product is meant to wrap modulo 2^64. Exclusive-or before multiplication is what makes
    // this the 1a variant; swapping them gives other digests.
    void Byte(uint8_t B) { FHash = (FHash ^ B) * 1099511628211ULL; }
    uint64_t FHash = 14695981039346656037ULL;
};

// Declared ahead because AddItem and AddItems call each other to walk nested items.
void AddItems(TDigest& D, const std::vector<TCvItem*>& Items);

// Each item adds its kind and its raw block. Notes and rests also add the items attached to them,
// to any depth.
void AddItem(TDigest& D, const TCvItem& Item)
{
    D.Add(Item.Kind());
    D.Add(Item.Block());
    if (const auto* note = dynamic_cast<const TCvNote*>(&Item)) {
        // Added on its own, next to the block, so that a change in how a note sounds shows in the
        // digest.
        D.Add(note->SoundingAlteration);
        AddItems(D, note->Items());
    } else if (const auto* rest = dynamic_cast<const TCvPause*>(&Item))
        AddItems(D, rest->Items());
}

void AddItems(TDigest& D, const std::vector<TCvItem*>& Items)
{
    // The count tells an item attached to a note from one that follows the note in the measure,
    // which would otherwise feed the same bytes.
    D.Add(Items.size());
    for (const TCvItem* item : Items) AddItem(D, *item);
}

// Every part's staves and voices and every measure's bytes, staff-voice
// bytes and items in list order.
uint64_t ScoreDigest(const TCvScore& Score)
{
    // A score whose pieces have no parts adds nothing and returns the hash's starting value, so
    // even an import that built nothing has a digest that can be recorded.
    TDigest d;
    for (int p = 0; p < Score.PieceCount(); ++p)
        for (const TCvPart* part : Score.GetPiece(p)->Parts()) {
            // Staff, voice and measure counts go in ahead of the contents, so an extra empty voice
            // or a trailing measure also changes the result.
            d.Add(part->StaffCount());
            for (int s = 0; s < part->StaffCount(); ++s) d.Add(part->GetStaff(s)->VoiceCount());
            d.Add(part->MeasureCount());
            for (int m = 0; m < part->MeasureCount(); ++m) {
                const TCvMeasure* measure = part->GetMeasure(m);
                d.Add(measure->Block());
                d.Add(measure->StaffVoices);
                // The items are taken in list order, so the same notes stored in another order
                // count as a difference.
                AddItems(d, measure->Items());
            }
        }
    return d.Value();
}

// A small generator of its own, so that the files are the same everywhere.
class TNumbers {
public:
    explicit TNumbers(uint32_t Seed) : FState(Seed) {}
    int Below(int N)
    {
        // A linear congruential step that relies on unsigned wrap-around at 2^32. The lowest bits
        // of such a generator repeat after short periods, so eight are dropped before the modulo.
        // N must be positive. The standard distributions are no substitute, as their results may
        // differ between libraries.
        FState = FState * 1664525u + 1013904223u;
        return static_cast<int>((FState >> 8) % static_cast<uint32_t>(N));
    }

private:
    uint32_t FState;
};

struct TTimedNote {
    // Start and Length are in ticks of the division the file is written with.
    int Start, Length, Key, Velocity;
};

// One track per group of notes, every note on its own on/off pair in time order.
std::vector<uint8_t> FileOf(const std::vector<std::vector<TTimedNote>>& Tracks, int Channel, int Division,
                            const std::function<void(TTrack&)>& Head = nullptr)
{
    std::vector<TTrack> tracks;
    for (const auto& notes : Tracks) {
        TTrack track;
        // The list is empty only while the first track is being made, so the key and metre events
        // go there once, ahead of its notes.
        if (Head && tracks.empty()) Head(track);
        std::multimap<int, std::tuple<bool, int, int>> events; // time: on, key, velocity; offs first
        for (const TTimedNote& n : notes) {
            // Only the time is the key, and entries with equal times keep the order in which they
            // were inserted. A note therefore starts before it ends, and when one note ends on the
            // tick where a later one in the list starts, the off comes first. In Triplets at 120
            // ticks, the note from 0 to 40 is released before the next starts at 40.
            events.insert({n.Start, {true, n.Key, n.Velocity}});
            events.insert({n.Start + n.Length, {false, n.Key, 0}});
        }
        // Counts from the last event Head wrote, not from the start of the track. In Crowd the
        // metre change stands Division * 8 ticks in, so the notes of the first track begin eight
        // quarters later than their Start says.
        int now = 0;
        for (auto& [time, event] : events) {
            const auto [on, key, velocity] = event;
            if (on)
                track.On(static_cast<uint32_t>(time - now), Channel, key, velocity);
            else
                track.Off(static_cast<uint32_t>(time - now), Channel, key);
            // Deltas are relative, so the time has to move on after each event, offs included.
            now = time;
        }
        tracks.push_back(track);
    }
    return File(tracks, static_cast<uint16_t>(Division));
}

// Many one-note tracks sounding at once, repeated keys of several lengths among them.
std::vector<uint8_t> OneChord(int Count)
{
    // The fixed seed gives the same chord on every run. Every note starts at 0 and lasts 64 to 768
    // ticks, an eighth to six quarters at 128 ticks to the quarter. The keys run from 36 to 83,
    // only 48 of them, so 700 notes must repeat some. The braces below draw length, key and
    // velocity strictly from left to right; arguments of an ordinary function call would carry no
    // such guarantee.
    TNumbers n(7);
    std::vector<std::vector<TTimedNote>> tracks;
    for (int t = 0; t < Count; ++t) tracks.push_back({{0, 64 * (1 + n.Below(12)), 36 + n.Below(48), 40 + n.Below(80)}});
    return FileOf(tracks, 0, 128);
}

// Tracks of notes at jittered times over several measures, some across bar
// lines, with a key and a change of metre; Steps notes to a quarter.
std::vector<uint8_t> Crowd(uint32_t Seed, int Tracks, int NotesPerTrack, int Low, int Range, int Division,
                           int Steps = 4)
{
    TNumbers n(Seed);
    std::vector<std::vector<TTimedNote>> tracks;
    // The length of one step, a true sixteenth only when Steps is 4: 96 / 4 = 24 ticks. The
    // triplet case passes 3, and 120 / 3 = 40 ticks is a triplet eighth.
    const int sixteenth = Division / Steps;
    for (int t = 0; t < Tracks; ++t) {
        std::vector<TTimedNote> notes;
        for (int k = 0; k < NotesPerTrack; ++k) {
            // One of 96 steps, moved by up to three ticks either way, so that notes meant to be
            // together start slightly apart and the quantiser has to gather them. Step 0 can come
            // out as low as -3, which the max below raises to 0, since a delta cannot be negative.
            const int start = n.Below(96) * sixteenth + n.Below(7) - 3;
            // Lengths run from one to sixteen steps, give or take two ticks: 22 to 386 with steps
            // of 24. The step must stay above two ticks for every length to be positive.
            notes.push_back({std::max(start, 0), sixteenth * (1 + n.Below(16)) + n.Below(5) - 2, Low + n.Below(Range),
                             20 + n.Below(100)});
        }
        tracks.push_back(notes);
    }
    // The seed also picks the kind of file. A multiple of 3 puts the notes on channel 9, the
    // General MIDI percussion channel, as the drum case does with seed 3. An odd seed sets three
    // flats and an even one two sharps. After eight quarters the metre becomes 3/4.
    return FileOf(tracks, Seed % 3 == 0 ? 9 : 0, Division,
                  [&](TTrack& Track) { Track.KeySignature(0, Seed % 2 ? -3 : 2).TimeSignature(Division * 8, 3, 2); });
}

// Chords of triplet eighths on most beats, some beats in straight eighths.
std::vector<uint8_t> Triplets(int Tracks, int Division)
{
    std::vector<std::vector<TTimedNote>> tracks;
    for (int t = 0; t < Tracks; ++t) {
        std::vector<TTimedNote> notes;
        for (int beat = 0; beat < 16; ++beat) {
            // Each track has straight eighths on every fourth beat, and the beat differs from one
            // track to the next. With twelve tracks, three play halves of any given beat while
            // nine play thirds, so both grids meet in the same chord. At 120 ticks the starts are
            // 0 and 60 against 0, 40 and 80.
            const int parts = (t + beat) % 4 == 0 ? 2 : 3;
            for (int j = 0; j < parts; ++j)
                notes.push_back(
                    {beat * Division + j * Division / parts, Division / parts, 48 + (t * 5 + beat * 7 + j) % 36, 90});
        }
        // Every track fills sixteen beats without gaps, so the notes of one track follow each
        // other and never overlap.
        tracks.push_back(notes);
    }
    return FileOf(tracks, 0, Division);
}

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(uint64_t V)
{
    char text[24];
    // Padded with zeros to sixteen digits, because the recorded strings keep their leading zeros.
    // The buffer has room for those and the terminator.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(V));
    return text;
}

// The digests of the score an import builds and of its layout (every formatted
// measure and the pages).
std::pair<std::string, std::string> ImportDigests(const std::vector<uint8_t>& Bytes, bool Triplets)
{
    // Quantize and OneStaff keep their defaults here, so a change of either default can change the
    // recorded digests.
    TCvScore score;
    score.Triplet = Triplets;
    score.AutoClefs = true;
    score.TrackNames = true;
    try {
        Import(score, Bytes);
    } catch (const Exception&) {
        // A damaged file keeps what was built before the message.
    }
    TDigest layout;
    for (int p = 0; p < score.PieceCount(); ++p) layout.Add(DumpPiece(*score.GetPiece(p)));
    layout.Add(DumpPages(score));
    // The items are hashed after the dumps, not before. The layout writes the default shapes of
    // ties into the items, and the recorded item digests include them, so taking this digest
    // earlier would break the match for scores with ties.
    return {Hex(ScoreDigest(score)), Hex(layout.Value())};
}

} // namespace

TEST(MidiPlacementRecord, GeneratedDenseFilesBuildAndLayOutTheScoresRecorded)
{
    // One generated file with its import setting and the two digests expected of it.
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Triplets;
        const char* Digest;
        const char* LayoutDigest;
    };
    // The ties' default shapes, which the layout writes into them, follow the
    // spacing: a measure squeezed into its line changes both digests. Recorded
    // with every note sounding the key it was read from.
    const TCase cases[] = {
        {"one chord of 700", OneChord(700), false, "233a445d8d7b9b92", "60f61ae715ac8f2a"},
        {"crowd, one staff", Crowd(2, 24, 30, 55, 30, 96), false, "c9a9509e96ffb274", "267edee9acdeb29e"},
        {"crowd, triplets", Crowd(4, 16, 30, 50, 40, 120, 3), true, "fe20e32209ccc6c2", "a405367c78d15b34"},
        {"chords of triplets", Triplets(12, 120), true, "5fa06db59fed8899", "0fc2d0ad5a7e4e44"},
        {"crowd, low notes on two staves", Crowd(5, 24, 30, 30, 50, 480), false, "e6e89cb37f021d4e",
         "d976a0fae7625fda"},
        {"crowd, drums", Crowd(3, 12, 40, 35, 40, 96), true, "176e9d901f97689f", "6ac086e5d959cbe6"},
    };
    // All cases run even after a mismatch, because the checks do not stop the test; each failure
    // carries the name of its case.
    for (const TCase& c : cases) {
        const auto [items, layout] = ImportDigests(c.Bytes, c.Triplets);
        // The left side is a std::string, so the characters are compared and not the pointers. If
        // only the layout check below fails, the import built the same items and the difference
        // arose in formatting.
        EXPECT_EQ(items, c.Digest) << c.Name;
        EXPECT_EQ(layout, c.LayoutDigest) << c.Name;
    }
}

TEST(MidiPlacementRecord, CorpusFilesBuildTheScoresRecorded)
{
    const fs::path folder = CvTest::CorpusFolder() / "midi";
    CV_NEED_CORPUS(folder);
    // No layout digest is kept for these files, so a change that only moves things on the page
    // passes here.
    struct TRecord {
        const char* Name;
        const char* Digest; // imported with triplets, which none of these files holds
    };
    // Files the import refuses have records as well, since ImportDigests hashes whatever the score
    // holds after the exception. Files that build the same items share a digest, as the three
    // test-vlq files do.
    const TRecord records[] = {
        {"test-2-tracks-type-0.mid", "1f92ac7d76dbf382"},
        {"test-2-tracks-type-1.mid", "079b9a9d4e329938"},
        {"test-2-tracks-type-2.mid", "6d752887629e8515"},
        {"test-all-gm-percussion.mid", "3a54407c159b08f0"},
        {"test-all-gm-sounds.mid", "46d06f9570f84e55"},
        {"test-all-gm2-sounds.mid", "e759791b942c73cb"},
        {"test-all-gs-sounds.mid", "4c7c0b229ab22205"},
        {"test-all-microsoft-gs-wavetable-synth-sounds.mid", "90d9fe2a27fffb3e"},
        {"test-all-xg-sounds.mid", "1f2d6aa805a0e293"},
        {"test-c-major-scale.mid", "8665958b91777171"},
        {"test-control-00-20-bank-select.mid", "fd897fca6129cc12"},
        {"test-control-40-damper.mid", "4051d69d0acb03e0"},
        {"test-control-41-portamento.mid", "e50e1ddc9f04d226"},
        {"test-control-54-portamento-control.mid", "8f9e4471b7c9151e"},
        {"test-control-7c-omni-mode-off.mid", "465cf6a45da58aa6"},
        {"test-control-7d-omni-mode-on.mid", "efb8c8deb7cafeb6"},
        {"test-control-7e-mono-mode-on.mid", "4a720eb007ae1cb4"},
        {"test-control-7f-poly-mode-on.mid", "4a720eb007ae1cb4"},
        {"test-corrupt-file-extra-byte.mid", "88201fb960ff6465"},
        {"test-corrupt-file-missing-byte.mid", "cbf29ce484222325"},
        {"test-empty-file.mid", "cbf29ce484222325"},
        {"test-empty.mid", "ec4a916ced261c05"},
        {"test-gm2-doggy-78-00-38-4c.mid", "167598947c174816"},
        {"test-gm2-doggy-79-01-7b.mid", "69f6572ab00834bc"},
        {"test-gs-doggy-01-00-7b.mid", "a74717405904aa5d"},
        {"test-illegal-message-all.mid", "4bcd73f8f745d8e7"},
        {"test-illegal-message-f1-xx.mid", "c27d4ea948cce3f6"},
        {"test-illegal-message-f2-xx-xx.mid", "52839f0fbf954db5"},
        {"test-illegal-message-f3-xx.mid", "5ad70aa7bafe6d7d"},
        {"test-illegal-message-f4.mid", "aa4ebae8bc29aea2"},
        {"test-illegal-message-f5.mid", "aa4ebae8bc29aea2"},
        {"test-illegal-message-f6.mid", "d045d967a66eeba7"},
        {"test-illegal-message-f8.mid", "d045d967a66eeba7"},
        {"test-illegal-message-f9.mid", "aa4ebae8bc29aea2"},
        {"test-illegal-message-fa.mid", "825333a596d4707a"},
        {"test-illegal-message-fb.mid", "a2b22a28e5358300"},
        {"test-illegal-message-fc.mid", "6058e40c3a48533d"},
        {"test-illegal-message-fd.mid", "aa4ebae8bc29aea2"},
        {"test-illegal-message-fe.mid", "43030bdbd7f2f8c3"},
        {"test-karaoke-kar.mid", "282567aee9d7120f"},
        {"test-multichannel-chords-0.mid", "b438d09147bb81a6"},
        {"test-multichannel-chords-1.mid", "74184a6147ee7ca2"},
        {"test-multichannel-chords-2.mid", "4f9b98ab241db44b"},
        {"test-multichannel-chords-3.mid", "9aaca7d049d0dbbe"},
        {"test-non-midi-track.mid", "4ec4077402a614d7"},
        {"test-not-a-midi-file.mid", "cbf29ce484222325"},
        {"test-note-on-velocity.mid", "060f4a3bfb7d0b64"},
        {"test-rpn-00-00-pitch-bend-range.mid", "923f17e53db6218c"},
        {"test-rpn-00-01-fine-tuning.mid", "31831567230417f4"},
        {"test-rpn-00-02-coarse-tuning.mid", "32aeb0f7d6ee7ee4"},
        {"test-rpn-00-05-modulation-depth-range.mid", "e36593755b107cec"},
        {"test-running-status-metaevent.mid", "a7f27728db89f749"},
        {"test-running-status-sysex.mid", "c16367dd22167f67"},
        {"test-silence-all-notes-off.mid", "ddddeb985dac967d"},
        {"test-silence-end-of-track.mid", "e840768db8dd0e8e"},
        {"test-silence-text-metaevent.mid", "6d4246525cedcb6a"},
        {"test-smpte-offset.mid", "10165ffb81c90e9f"},
        {"test-sysex-7e-06-01-id-request.mid", "96bf44409b2989a8"},
        {"test-sysex-7e-09-01-gm1-enable.mid", "c88cc1251d2d0ffa"},
        {"test-sysex-7e-09-02-gm-disable.mid", "f9a8be2d47093de1"},
        {"test-sysex-7e-09-03-gm2-enable.mid", "c88cc1251d2d0ffa"},
        {"test-sysex-7f-04-03-master-fine-tuning.mid", "5f22551498a878c5"},
        {"test-sysex-7f-04-04-master-coarse-tuning.mid", "a4cae9024eefb2af"},
        {"test-sysex-7x-08-0x-scale-tuning.mid", "31f7750ea8901232"},
        {"test-sysex-gs-40-1x-15-drum-part-change.mid", "81ed681c2dd8448d"},
        {"test-sysex-gs-40-1x-4x-scale-tuning.mid", "3dd88221a59b3daa"},
        {"test-track-length.mid", "48b7662a70d4cc61"},
        {"test-vlq-2-byte.mid", "889603d7a1735f64"},
        {"test-vlq-3-byte.mid", "889603d7a1735f64"},
        {"test-vlq-4-byte.mid", "889603d7a1735f64"},
        {"test-xg-doggy-40-00-30.mid", "fee7b7a1753e8416"},
        {"test-xg-doggy-7e-00-00-54.mid", "49b5b23f42e23882"},
    };
    // Counts the .mid files in the folder against the table, so that a file added to the corpus
    // fails the test until its digest is recorded.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file() && entry.path().extension() == ".mid";
    EXPECT_EQ(files, static_cast<int>(std::size(records)));
    for (const TRecord& r : records) {
        // Only the item digest is compared. A listed file that cannot be read is imported as zero
        // bytes, because ReadAll reports no error.
        EXPECT_EQ(ImportDigests(ReadAll(folder / r.Name), true).first, r.Digest) << r.Name;
    }
}

} // namespace MidiPlacementRecordTestCases
