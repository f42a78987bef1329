// The Standard MIDI File writer: the file's bytes, the performance it walks
// (repeats, jumps, ties, tempi, fermatas), its framing of long texts, long
// deltas and raw data, and the notes read back by our importer and by an
// independent reader.

#include "score/layout/LayoutFixture.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace MidiWriterTestCases {

namespace {

constexpr int C4 = 35, D4 = 36, E4 = 37, G4 = 39; // diatonic steps: keys 60, 62, 64, 67
constexpr int Quarter = 128, Half = 256, Whole = 512;
constexpr int Piano = 0, Forte = 6;

std::vector<uint8_t> Write(TCvScore& Score)
{
    TMemoryStream stream;
    Score.WriteMidiFile(stream);
    return stream.Bytes();
}

std::string Hex(const std::vector<uint8_t>& Bytes)
{
    std::string s;
    char buffer[4];
    for (uint8_t b : Bytes) {
        std::snprintf(buffer, sizeof buffer, "%s%02X", s.empty() ? "" : " ", b);
        s += buffer;
    }
    return s;
}

// A file taken apart: per track chunk its events as "time: bytes", each
// event's bytes as written (a length stays in the bytes).
struct TParsed {
    int Format = -1, Division = 0, Declared = 0;
    std::vector<std::vector<std::string>> Tracks;
    std::string Error;
};

TParsed Parse(const std::vector<uint8_t>& F)
{
    TParsed p;
    size_t at = 0;
    auto fail = [&](const std::string& why) { p.Error = why + " at " + std::to_string(at); };
    auto be = [&](size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | F[at++];
        return v;
    };
    if (F.size() < 14 || std::string(F.begin(), F.begin() + 4) != "MThd" || (at = 4, be(4)) != 6) {
        fail("no header");
        return p;
    }
    p.Format = static_cast<int>(be(2));
    p.Declared = static_cast<int>(be(2));
    p.Division = static_cast<int>(be(2));
    while (at + 8 <= F.size()) {
        if (std::string(F.begin() + static_cast<long>(at), F.begin() + static_cast<long>(at) + 4) != "MTrk") {
            fail("no track");
            return p;
        }
        at += 4;
        const size_t length = be(4);
        const size_t end = at + length;
        if (end > F.size()) {
            fail("track past the end");
            return p;
        }
        std::vector<std::string>& events = p.Tracks.emplace_back();
        int64_t time = 0;
        auto quantity = [&](std::vector<uint8_t>* Keep) {
            uint64_t v = 0;
            for (int n = 0; at < end; ++n) {
                const uint8_t b = F[at++];
                if (Keep) Keep->push_back(b);
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) return v;
            }
            fail("quantity past the track");
            return v;
        };
        while (at < end && p.Error.empty()) {
            time += static_cast<int64_t>(quantity(nullptr));
            std::vector<uint8_t> e{F[at++]};
            size_t size = 0;
            if (e[0] == 0xFF) {
                e.push_back(F[at++]);
                size = quantity(&e);
            } else if (e[0] == 0xF0 || e[0] == 0xF7) {
                size = quantity(&e);
            } else if (e[0] >= 0x80) {
                size = (e[0] & 0xF0) == 0xC0 || (e[0] & 0xF0) == 0xD0 ? 1 : 2;
            } else {
                fail("running status");
            }
            if (at + size > end) fail("event past the track");
            if (!p.Error.empty()) return p;
            e.insert(e.end(), F.begin() + static_cast<long>(at), F.begin() + static_cast<long>(at + size));
            at += size;
            events.push_back(std::to_string(time) + ": " + Hex(e));
        }
        if (events.empty() || events.back().substr(events.back().find(':')) != ": FF 2F 00")
            fail("track without its end");
    }
    if (at != F.size()) fail("bytes after the last track");
    return p;
}

// The events of a track that start with a prefix ("90", "FF 51" ...).
std::vector<std::string> Select(const std::vector<std::string>& Track, const std::string& Prefix)
{
    std::vector<std::string> found;
    for (const std::string& e : Track)
        if (e.compare(e.find(':') + 2, Prefix.size(), Prefix) == 0) found.push_back(e);
    return found;
}

// A note as heard: "start key length velocity channel", file ticks.
struct TNoteRecord {
    int64_t Start;
    int Key, Length, Velocity, Channel;
    bool operator<(const TNoteRecord& O) const
    {
        return std::tie(Start, Channel, Key) < std::tie(O.Start, O.Channel, O.Key);
    }
};
std::vector<std::string> Lines(std::vector<TNoteRecord> Notes)
{
    std::sort(Notes.begin(), Notes.end());
    std::vector<std::string> lines;
    for (const TNoteRecord& n : Notes) {
        std::ostringstream o;
        o << n.Start << " " << n.Key << " " << n.Length << " " << n.Velocity << " " << n.Channel;
        lines.push_back(o.str());
    }
    return lines;
}

// Notes paired from the parsed channel tracks.
std::vector<std::string> Notes(const TParsed& P)
{
    std::vector<TNoteRecord> notes, open;
    for (const auto& track : P.Tracks)
        for (const std::string& e : track) {
            const int64_t time = std::stoll(e);
            unsigned status = 0, key = 0, velocity = 0;
            if (std::sscanf(e.c_str() + e.find(':') + 2, "%X %X %X", &status, &key, &velocity) != 3) continue;
            const int channel = static_cast<int>(status & 0x0F);
            if ((status & 0xF0) == 0x90 && velocity > 0) {
                open.push_back({time, static_cast<int>(key), 0, static_cast<int>(velocity), channel});
            } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
                auto it = std::find_if(open.begin(), open.end(), [&](const TNoteRecord& n) {
                    return n.Key == static_cast<int>(key) && n.Channel == channel;
                });
                if (it == open.end()) {
                    notes.push_back({time, static_cast<int>(key), -1, 0, channel}); // an end without a start
                    continue;
                }
                it->Length = static_cast<int>(time - it->Start);
                notes.push_back(*it);
                open.erase(it);
            }
        }
    for (const TNoteRecord& n : open) notes.push_back({n.Start, n.Key, -2, n.Velocity, n.Channel}); // never ended
    return Lines(notes);
}

std::filesystem::path OutputFile(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "midiwriter";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / Name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return file;
}

// The system's python3, which the Debian package python3-mido serves, before
// any other on the path.
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
bool HavePython() { return std::system((Python() + " -c pass >/dev/null 2>&1").c_str()) == 0; }

// The notes of a file as python3-mido reads them, in the form of Notes().
std::string MidoNotes(const std::filesystem::path& File, std::vector<std::string>& Lines)
{
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(sys.argv[1])\n"
                               "assert f.type == 1 and f.ticks_per_beat == 384\n"
                               "notes = []\n"
                               "for track in f.tracks:\n"
                               "    now = 0; open = {}\n"
                               "    for m in track:\n"
                               "        now += m.time\n"
                               "        if m.type == 'note_on' and m.velocity > 0:\n"
                               "            open[(m.channel, m.note)] = (now, m.velocity)\n"
                               "        elif m.type in ('note_on', 'note_off'):\n"
                               "            s, v = open.pop((m.channel, m.note))\n"
                               "            notes.append((s, m.channel, m.note, now - s, v))\n"
                               "    assert not open, open\n"
                               "for s, c, k, l, v in sorted(notes):\n"
                               "    print(s, k, l, v, c)\n";
    const std::filesystem::path py = File.parent_path() / (File.stem().string() + ".py");
    std::ofstream(py) << script;
    const std::string command = Python() + " \"" + py.string() + "\" \"" + File.string() + "\" 2>&1";
    std::string out, line;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "python3 could not be started";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    std::istringstream in(out);
    while (std::getline(in, line)) Lines.push_back(line);
    return status == 0 ? "" : out;
}

TCvLyric* TermText(TLayoutScore& t, int m, int position, uint8_t kind, int16_t value, const std::string& data = "")
{
    auto* text = static_cast<TCvLyric*>(t.Add(m, 34, position, 0));
    text->Lines().push_back("term");
    TCvTermRecord term;
    term.TermKind = kind;
    term.Value = value;
    term.Data = data;
    text->SetTerm(&term);
    return text;
}

TCvMark* TempoMark(TLayoutScore& t, int m, int position, int beatsPerMinute)
{
    return t.ColumnMark(m, 6, position, 2, beatsPerMinute); // a quarter note's beats
}

} // namespace

TEST(MidiWriter, OneQuarterNoteGivesTheConductorAndOneChannelTrackByteForByte)
{
    TLayoutScore t;
    t.Piece->SetTempo(120);
    TCvNote* note = t.Note(0, 0, Quarter, C4);
    t.Format();
    const uint8_t key = note->MidiPitch, velocity = note->GetU8(NoteBlock::Velocity);

    const std::vector<uint8_t> conductor = {0x00, 0xFF, 0x01, 0x00,                         // composer
                                            0x00, 0xFF, 0x02, 0x00,                         // rights
                                            0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x60, 0x08, // 4/4
                                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // 500,000 us a quarter
                                            0x00, 0xFF, 0x2F, 0x00};
    const std::vector<uint8_t> channel0 = {0x00, 0xC0, 0x00, 0x00, 0x90, key,  velocity, 0x83,
                                           0x00, 0x80, key,  0x00, 0x00, 0xFF, 0x2F,     0x00};
    std::vector<uint8_t> expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0x80};
    for (const auto* track : {&conductor, &channel0}) {
        const auto n = static_cast<uint8_t>(track->size());
        expected.insert(expected.end(), {'M', 'T', 'r', 'k', 0, 0, 0, n});
        expected.insert(expected.end(), track->begin(), track->end());
    }
    EXPECT_EQ(Hex(Write(t.Score)), Hex(expected));
}

TEST(MidiWriter, AScoreWithoutPiecesWritesTheConductorAlone)
{
    TCvScore score;
    score.Composer = "A";
    score.SetDescription({"one", "two"});
    const TParsed p = Parse(Write(score));
    ASSERT_EQ(p.Error, "");
    EXPECT_EQ(p.Declared, 1);
    EXPECT_EQ(p.Tracks,
              (std::vector<std::vector<std::string>>{
                  {"0: FF 01 01 41", "0: FF 02 00", "0: FF 01 03 6F 6E 65", "0: FF 01 03 74 77 6F", "0: FF 2F 00"}}));
}

TEST(MidiWriter, ThePerformanceFollowsThePlayOrderAndItsTies)
{
    struct TCase {
        const char* Name;
        std::function<void(TLayoutScore&)> Build;
        std::vector<std::string> Notes; // "start key length velocity channel"
    };
    const TCase cases[] = {
        {"a repeat doubles the measures between the repeat bars",
         [](TLayoutScore& t) {
             t.Note(0, 0, Whole, C4);
             t.Note(1, 0, Whole, D4);
             t.ColumnMark(1, 156, 0);
         },
         {"0 60 1536 64 0", "1536 62 1536 64 0", "3072 60 1536 64 0", "4608 62 1533 64 0"}},
        {"a tie across a bar line sounds one note",
         [](TLayoutScore& t) {
             TCvNote* first = t.Note(0, Half, Half, E4);
             t.Note(1, 0, Half, E4);
             CvEditor::CreateItem(30, first)->PutU8(LigaBlock::Flags, lfTie);
         },
         {"768 64 1536 64 0"}},
        {"the same key struck as the last one ends: off, then on, in one tick",
         [](TLayoutScore& t) {
             t.Note(0, 0, Quarter, G4);
             t.Note(0, Quarter, Quarter, G4);
         },
         {"0 67 384 64 0", "384 67 384 64 0"}},
        {"a fermata's hold takes no file ticks; the sounding note counts down meanwhile",
         [](TLayoutScore& t) {
             TCvNote* held = t.Note(0, 0, Quarter, C4);
             held->PutU16(NoteBlock::PlayLength, Quarter + 10);
             t.Mark(0, 116, 0, 0);
             t.Note(0, Quarter, Quarter, D4);
         },
         {"0 60 384 64 0", "384 62 384 64 0"}},
    };
    for (const TCase& c : cases) {
        TLayoutScore t;
        c.Build(t);
        t.Format();
        const TParsed p = Parse(Write(t.Score));
        ASSERT_EQ(p.Error, "") << c.Name;
        EXPECT_EQ(Notes(p), c.Notes) << c.Name;
    }
}

TEST(MidiWriter, PartsAndPiecesSetTheirChannelsTempiAndSignatures)
{
    TLayoutScore t;
    t.Part()->SetVolume(100);
    t.Part()->SetPan(20);
    t.Piece->SetTempo(120);
    t.Note(0, 0, Quarter, C4);
    t.Note(0, Quarter, Quarter, D4);
    TermText(t, 0, Half, 2, 10); // +10 %
    t.Score.BeginUpdate();
    TCvPiece* second = t.Score.AddPiece();
    second->SetTempo(60);
    TCvPart* part = second->AddPart();
    part->AddStaff()->AddVoice();
    part->SetChannel(3);
    part->AddMeasure();
    t.Score.EndUpdate();
    t.Format();
    ASSERT_EQ(second->PlayCount, 1);
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    ASSERT_EQ(p.Tracks.size(), 2u); // the empty second piece writes no channel events
    // 1536 file ticks of the first piece; the term cuts 500,000 by a tenth.
    EXPECT_EQ(Select(p.Tracks[0], "FF 51"),
              (std::vector<std::string>{"0: FF 51 03 07 A1 20", "768: FF 51 03 06 DD D0", "1536: FF 51 03 0F 42 40"}));
    EXPECT_EQ(Select(p.Tracks[0], "FF 58"),
              (std::vector<std::string>{"0: FF 58 04 04 02 60 08", "1536: FF 58 04 04 02 60 08"}));
    // Volume and pan at the start; one program change for the channel's one program word.
    EXPECT_EQ(Select(p.Tracks[1], "B0"), (std::vector<std::string>{"0: B0 07 64", "0: B0 0A 14"}));
    EXPECT_EQ(Select(p.Tracks[1], "C0"), (std::vector<std::string>{"0: C0 00"}));
}

// Tempi in the file's integer steps: 60,000,000 div the quarters a minute,
// a term's share cut off, a mark on another beat by its exact share.
TEST(MidiWriter, TempiAreWholeMicrosecondsCutDown)
{
    TLayoutScore t;
    t.Piece->SetTempo(70);
    for (int m = 0; m < 4; ++m) t.Note(m, 0, Whole, C4);
    TermText(t, 1, 0, 2, 10);      // +10 %: a tenth off
    TempoMark(t, 2, 0, 70);        // a quarter = 70
    t.ColumnMark(3, 6, 0, 3, 141); // an eighth = 141, 70.5 quarters
    t.Format();
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    // 857142 = $0D1436, 771428 = $0BC564, 851063 = $0CFC77.
    EXPECT_EQ(Select(p.Tracks[0], "FF 51"),
              (std::vector<std::string>{"0: FF 51 03 0D 14 36", "1536: FF 51 03 0B C5 64", "3072: FF 51 03 0D 14 36",
                                        "4608: FF 51 03 0C FC 77"}));
}

TEST(MidiWriter, ProgramWordsSendBankSelectsAndRawProgramChangesSuppressThem)
{
    TLayoutScore t;
    t.Part()->SetInstrument(5);
    TCvNote* first = t.Note(0, 0, Quarter, C4);
    t.Note(0, Quarter, Quarter, D4);
    TermText(t, 1, 0, 3, 0, "C007"); // program 7 from raw data
    TCvNote* later = t.Note(1, Quarter, Quarter, C4);
    t.Format();
    first->Program = 0xC205; // fine bank 66 with its flag, program 5
    later->Program = 9;
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    ASSERT_EQ(p.Tracks.size(), 2u);
    EXPECT_EQ(Select(p.Tracks[1], "B0"), (std::vector<std::string>{"0: B0 20 42"}));
    // The second note's word differs from the first's: a program change; after
    // the raw program change none comes for the channel.
    EXPECT_EQ(Select(p.Tracks[1], "C0"), (std::vector<std::string>{"0: C0 05", "384: C0 05", "1536: C0 07"}));
    EXPECT_EQ(Select(p.Tracks[1], "90").size(), 3u);
}

TEST(MidiWriter, KeySignaturesLyricsAndPedalsGoToTheirTracks)
{
    TLayoutScore t;
    t.Part()->SetChannel(2);
    t.Mark(0, 3, 0, 12)->PutU8(MarkBlock::Flags, 1); // two flats, minor
    t.Note(0, 0, Quarter, C4);
    t.Note(0, Quarter, Quarter, D4);
    auto* first = static_cast<TCvLyric*>(t.Add(0, 33, 0, 0));
    first->Lines().push_back("Hal");
    auto* second = static_cast<TCvLyric*>(t.Add(0, 33, Quarter, 0));
    second->Lines().push_back("lo");
    second->PutU8(3, 0x01); // joined by a hyphen
    t.Mark(0, 121, Quarter, 1);
    t.Format();
    first->NextSyllable = second; // as the lyric pass links them
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    ASSERT_EQ(p.Tracks.size(), 2u);
    EXPECT_EQ(Select(p.Tracks[0], "FF 01 0"),
              (std::vector<std::string>{"0: FF 01 00", "0: FF 01 05 2F 48 61 6C 2D", "384: FF 01 02 6C 6F"}));
    EXPECT_EQ(Select(p.Tracks[1], "FF 59"), (std::vector<std::string>{"0: FF 59 02 FE 01"}));
    EXPECT_EQ(Select(p.Tracks[1], "B2"), (std::vector<std::string>{"384: B2 40 7F"}));
}

TEST(MidiWriter, LongTextsLongDeltasAndRawDataKeepTheFileReadable)
{
    TLayoutScore t;
    t.Score.Composer = std::string(200, 'x');
    t.Note(0, 0, Quarter, C4);
    TCvNote* last = t.Note(2, 0, Quarter, C4);
    const std::vector<std::vector<uint8_t>> raw = {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, // system exclusive
                                                   {0xF8},                               // a real-time byte
                                                   {0x93, 0x40, 0x50},                   // a channel message
                                                   {}};
    for (const auto& bytes : raw) {
        auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(220, t.Column(0)));
        event->SetData(bytes.data(), bytes.size());
    }
    t.Format();
    // Measure 1 (empty) played 1400 times: the second note's delta passes 2^21.
    std::vector<TCvPlayEntry> order(1402);
    for (size_t k = 1; k + 1 < order.size(); ++k) order[k].Measure = 1;
    order.back().Measure = 2;
    t.Piece->PlayOrder = order;
    t.Piece->PlayCount = static_cast<int32_t>(order.size());

    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    ASSERT_EQ(p.Tracks.size(), 3u);
    EXPECT_EQ(Select(p.Tracks[0], "F"),
              (std::vector<std::string>{"0: FF 01 81 48 " + Hex(std::vector<uint8_t>(200, 'x')), "0: FF 02 00",
                                        "0: FF 58 04 04 02 60 08", "0: FF 51 03 0F 42 40", "0: F0 05 7E 7F 09 01 F7",
                                        "0: F7 01 F8", "0: FF 2F 00"}));
    EXPECT_EQ(p.Tracks[2], (std::vector<std::string>{"0: 93 40 50", "0: FF 2F 00"}));
    const int64_t time = 1401 * 1536;
    EXPECT_EQ(Select(p.Tracks[1], "90").back(), std::to_string(time) + ": 90 " + Hex({last->MidiPitch, 0x40}));
    // The file's own bytes: four bytes of delta.
    const std::vector<uint8_t> file = Write(t.Score);
    const uint64_t delta = time - 384;
    ASSERT_GE(delta, uint64_t{1} << 21);
    const std::vector<uint8_t> quantity = {static_cast<uint8_t>(0x80 | (delta >> 21)),
                                           static_cast<uint8_t>(0x80 | ((delta >> 14) & 0x7F)),
                                           static_cast<uint8_t>(0x80 | ((delta >> 7) & 0x7F)),
                                           static_cast<uint8_t>(delta & 0x7F),
                                           0x90,
                                           last->MidiPitch};
    EXPECT_NE(std::search(file.begin(), file.end(), quantity.begin(), quantity.end()), file.end());
}

TEST(MidiWriter, StoredBytesThatAreNoWholeMessageAreLeftOut)
{
    // What older scores may hold: a status byte alone, a channel message with
    // a status among its data, an unterminated system exclusive message, meta
    // events without or with a wrong length; each beside a whole message.
    TLayoutScore t;
    t.Note(0, 0, Quarter, C4);
    const std::vector<std::vector<uint8_t>> raw = {{0x90},
                                                   {0xFF},
                                                   {0x91, 0x03, 0xB0, 0x40},
                                                   {0x92, 0x3C},
                                                   {0xC1, 0x80},
                                                   {0xF0, 0x01, 0x02},
                                                   {0xFF, 0x01, 0x05, 'a'},
                                                   {0xF7, 0x00},
                                                   {0x93, 0x40, 0x50},
                                                   {0xFF, 0x01, 0x02, 'h', 'i'},
                                                   {0xC4, 0x05}};
    for (const auto& bytes : raw) {
        auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(220, t.Column(0)));
        event->SetData(bytes.data(), bytes.size());
    }
    t.Format();
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    EXPECT_EQ(Select(p.Tracks[0], "FF 01"), (std::vector<std::string>{"0: FF 01 00", "0: FF 01 02 68 69"}));
    EXPECT_TRUE(Select(p.Tracks[0], "F0").empty());
    EXPECT_TRUE(Select(p.Tracks[0], "F7").empty());
    std::vector<std::string> channels;
    for (size_t k = 1; k < p.Tracks.size(); ++k)
        for (const std::string& e : p.Tracks[k])
            if (e.find(": 9") != std::string::npos || e.find(": C") != std::string::npos) channels.push_back(e);
    EXPECT_EQ(Select(channels, "93"), (std::vector<std::string>{"0: 93 40 50"}));
    EXPECT_EQ(Select(channels, "C4"), (std::vector<std::string>{"0: C4 05"}));
    EXPECT_TRUE(Select(channels, "91").empty());
    EXPECT_TRUE(Select(channels, "92").empty());
    EXPECT_TRUE(Select(channels, "C1").empty());
}

TEST(MidiWriter, WholeMessages)
{
    using B = std::vector<uint8_t>;
    const std::pair<B, bool> cases[] = {
        {{}, false},
        {{0x90}, false},
        {{0x90, 0x3C}, false},
        {{0x90, 0x3C, 0x40}, true},
        {{0x90, 0x3C, 0x40, 0x00}, false},
        {{0x90, 0x03, 0xB0, 0x40}, false},
        {{0x90, 0x3C, 0x80}, false},
        {{0xC0, 0x05}, true},
        {{0xD3, 0x7F}, true},
        {{0xC0, 0x05, 0x00}, false},
        {{0xE0, 0x00, 0x40}, true},
        {{0x3C, 0x40}, false},
        {{0xF0, 0x7E, 0xF7}, true},
        {{0xF0, 0xF7}, true},
        {{0xF0, 0x7E}, false},
        {{0xF0, 0x90, 0xF7}, false},
        {{0xF2, 0x01, 0x02}, true},
        {{0xF1, 0x01}, true},
        {{0xF8}, true},
        {{0xF8, 0x00}, false},
        {{0xF4}, false},
        {{0xF7, 0x00}, false},
        {{0xFF}, false},
        {{0xFF, 0x2F}, false},
        {{0xFF, 0x2F, 0x00}, true},
        {{0xFF, 0x01, 0x02, 'h', 'i'}, true},
        {{0xFF, 0x01, 0x03, 'h', 'i'}, false},
        {{0xFF, 0x01, 0x01, 'h', 'i'}, false},
        {{0xFF, 0x80, 0x00}, false},
        {{0xFF, 0x01, 0x81}, false},
    };
    for (const auto& [bytes, whole] : cases) {
        SCOPED_TRACE(Hex(bytes));
        EXPECT_EQ(TCvMIDIEvent::IsCompleteMessage(bytes), whole);
    }
}

TEST(MidiWriter, ChannelsOutsideTheSixteenAreWrittenOnChannelZero)
{
    TLayoutScore t;
    t.Part()->SetVolume(90);
    t.Note(0, 0, Quarter, C4);
    t.Mark(0, 3, 0, 2);
    t.Format();
    t.Part()->SetChannel(200);
    for (TCvItem* item : t.Measure(0)->Items())
        if (item->Kind() == 3) static_cast<TCvMark*>(item)->Channel = 200;
    const TParsed p = Parse(Write(t.Score));
    ASSERT_EQ(p.Error, "");
    ASSERT_EQ(p.Tracks.size(), 2u);
    EXPECT_EQ(Select(p.Tracks[1], "B0"), (std::vector<std::string>{"0: B0 07 5A"}));
    EXPECT_EQ(Select(p.Tracks[1], "FF 59"), (std::vector<std::string>{"0: FF 59 02 02 00"}));
}

// A score with a repeat, a D.C., a tempo change, dynamics and a tie from the
// repeat's last measure into its first: the notes the file holds, as read by
// our own test reader, by python3-mido and, through our importer, again.
TEST(MidiWriter, TheFixtureReadsBackWithTheSameNotesEverywhere)
{
    TLayoutScore t;
    t.Score.OnGetDinamics = [](TObject*, int ItemType, int Kind) {
        return ItemType == 110 && Kind == Piano ? 40 : ItemType == 110 && Kind == Forte ? 100 : 0;
    };
    t.Piece->SetTempo(100);
    t.Mark(0, 110, 0, Piano);
    t.Note(0, 0, Half, C4);
    t.Note(0, Half, Half, E4);
    t.Note(1, 0, Half, G4);
    TCvNote* tied = t.Note(1, Half, Half, C4);
    CvEditor::CreateItem(30, tied)->PutU8(LigaBlock::Flags, lfTie);
    t.ColumnMark(1, 156, 0);
    t.Mark(2, 110, 0, Forte);
    TempoMark(t, 2, 0, 150);
    t.Note(2, 0, Whole, D4);
    t.Note(3, 0, Whole, E4);
    t.ColumnMark(3, 153, 0);
    t.Format();
    t.Score.CalcAllVelocities();
    std::string order;
    for (int k = 0; k < t.Piece->PlayCount; ++k) order += std::to_string(t.Piece->PlayOrder[k].Measure);
    ASSERT_EQ(order, "010123010123");

    const std::vector<uint8_t> file = Write(t.Score);
    const TParsed p = Parse(file);
    ASSERT_EQ(p.Error, "");
    // The tie joins the repeat's last C to the first C of the repeat; after
    // the D.C. that first C is struck again. The piece ends at its last tick.
    const std::vector<std::string> expected = {
        "0 60 768 40 0",     "768 64 768 40 0",     "1536 67 768 40 0",   "2304 60 1536 40 0",  "3840 64 768 40 0",
        "4608 67 768 40 0",  "5376 60 768 40 0",    "6144 62 1536 100 0", "7680 64 1536 100 0", "9216 60 768 40 0",
        "9984 64 768 40 0",  "10752 67 768 40 0",   "11520 60 1536 40 0", "13056 64 768 40 0",  "13824 67 768 40 0",
        "14592 60 768 40 0", "15360 62 1536 100 0", "16896 64 1533 100 0"};
    EXPECT_EQ(Notes(p), expected);
    EXPECT_EQ(
        Select(p.Tracks[0], "FF 51"),
        (std::vector<std::string>{"0: FF 51 03 09 27 C0", "6144: FF 51 03 06 1A 80", "15360: FF 51 03 06 1A 80"}));

    // The independent reader.
    const std::filesystem::path path = OutputFile("fixture.mid", file);
    if (!HavePython()) {
        GTEST_SKIP() << "python3 is not installed: the file was not read by python3-mido";
    }
    std::vector<std::string> mido;
    EXPECT_EQ(MidoNotes(path, mido), "");
    EXPECT_EQ(mido, expected);

    // Our importer: the score it builds, written again, holds the same notes.
    TCvScore imported;
    imported.LoadFromFile(path.string());
    imported.Recalculate(0);
    std::vector<std::string> again = Notes(Parse(Write(imported)));
    EXPECT_EQ(again, expected);
}

// A MIDI file is the exporter's: saving under a MIDI name writes the
// native file, which keeps the notation.
TEST(MidiWriter, SaveToFileUnderAMidiNameWritesTheNativeFile)
{
    TLayoutScore t;
    t.Note(0, 0, Quarter, C4);
    t.Format();
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "midiwriter";
    std::filesystem::create_directories(dir);
    TMemoryStream native;
    t.Score.WriteScoreStream(native);
    for (const char* name : {"save.mid", "save.KAR"}) {
        const std::filesystem::path file = dir / name;
        t.Score.SaveToFile(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Hex(bytes), Hex(native.Bytes())) << name;
        EXPECT_NE(Hex(bytes), Hex(Write(t.Score))) << name;
    }
}

TEST(MidiWriter, ATieSoundsOnceWithinAMeasureAndAcrossABarAndNoLongerOnceRemoved)
{
    TLayoutScore t;
    TCvNote* first = t.Note(0, 0, Half, C4);
    CvEditor::CreateItem(30, first)->PutU8(LigaBlock::Flags, lfTie);
    t.Note(0, Half, Half, C4);
    TCvNote* across = t.Note(1, 0, Whole, E4);
    TCvItem* tie = CvEditor::CreateItem(30, across);
    tie->PutU8(LigaBlock::Flags, lfTie);
    t.Note(2, 0, Whole, E4);
    t.Format();
    EXPECT_EQ(Notes(Parse(Write(t.Score))), (std::vector<std::string>{"0 60 1536 64 0", "1536 64 3069 64 0"}));
    delete tie;
    t.Format();
    EXPECT_EQ(Notes(Parse(Write(t.Score))),
              (std::vector<std::string>{"0 60 1536 64 0", "1536 64 1536 64 0", "3072 64 1533 64 0"}));
}

TEST(MidiWriter, ATieInOnePartLeavesTheSameNoteOfAnotherPartStruck)
{
    TLayoutScore t;
    TCvNote* tied = t.Note(0, 0, Half, C4);
    CvEditor::CreateItem(30, tied)->PutU8(LigaBlock::Flags, lfTie);
    t.Note(0, Half, Half, C4);
    t.AddPart(1)->SetChannel(1);
    t.Note(0, 0, Half, C4, 0, 1);
    t.Note(0, Half, Half, C4, 0, 1);
    t.Format();
    EXPECT_EQ(Notes(Parse(Write(t.Score))),
              (std::vector<std::string>{"0 60 1533 64 0", "0 60 768 64 1", "768 60 765 64 1"}));
}

} // namespace MidiWriterTestCases

namespace MidiWriterTestCases {

namespace {

// Microseconds from the start of the file to a file time, by the tempo
// events of the conductor track (500,000 before the first).
double RealTime(const TParsed& P, int64_t Time)
{
    double us = 0, tempo = 500000;
    int64_t at = 0;
    for (const std::string& e : Select(P.Tracks[0], "FF 51")) {
        const int64_t t = std::stoll(e);
        if (t >= Time) break;
        unsigned a = 0, b = 0, c = 0;
        std::sscanf(e.c_str() + e.find(':') + 2, "FF 51 03 %X %X %X", &a, &b, &c);
        us += static_cast<double>(t - at) * tempo / 384;
        at = t;
        tempo = a << 16 | b << 8 | c;
    }
    return us + static_cast<double>(Time - at) * tempo / 384;
}

} // namespace

// A fermata holds its tick in playback. In the file every note keeps its
// written length and the music after it stands at its bars: the hold is a
// slower tempo over the ticks from the fermata on, as few as a tempo event
// can slow enough, so that the file lasts as long as playback.
TEST(MidiWriter, AFermataIsHeldByTheTempoAndEveryNoteKeepsItsWrittenLength)
{
    const struct {
        const char* Name;
        int Tempo;
        int Value;   // of the note under the fermata and of the one after it
        int Hold;    // the fermata's hold in ticks
        int Stretch; // file ticks the slower tempo spans
    } cases[] = {
        // A half note at 60 with the default lengthening, 1.5 times: a hold of
        // 128 ticks, which one tick of 1,000,000 us cannot take.
        {"a half note at 60", 60, Half, Half / 2, 27},
        {"a quarter note at 120", 120, Quarter, Quarter / 2, 6},
        {"a half note at 30", 30, Half, Half / 2, 54},
    };
    for (const auto& c : cases) {
        TLayoutScore t;
        t.Piece->SetTempo(c.Tempo);
        t.Note(0, 0, c.Value, C4);
        t.Mark(0, 116, 0, 0);
        t.Note(0, c.Value, c.Value, D4);
        t.Note(1, 0, Whole, E4);
        t.Score.CalcAllEffects();
        t.Format();
        const TParsed p = Parse(Write(t.Score));
        ASSERT_EQ(p.Error, "") << c.Name;
        const int length = 3 * c.Value;
        EXPECT_EQ(Notes(p),
                  (std::vector<std::string>{"0 60 " + std::to_string(length) + " 64 0",
                                            std::to_string(length) + " 62 " + std::to_string(length) + " 64 0",
                                            "1536 64 1533 64 0"}))
            << c.Name;
        // The slower tempo takes the place of the piece's at 0, the piece's
        // comes back where the stretch ends.
        const std::vector<std::string> tempi = Select(p.Tracks[0], "FF 51");
        ASSERT_EQ(tempi.size(), 2u) << c.Name;
        EXPECT_EQ(std::stoll(tempi[0]), 0) << c.Name;
        EXPECT_EQ(std::stoll(tempi[1]), c.Stretch) << c.Name;
        // As long as playback: each tick lasts a 128th of a quarter, the hold's too.
        const double tick = 60e6 / c.Tempo / 128;
        EXPECT_NEAR(RealTime(p, length), (c.Value + c.Hold) * tick, 2) << c.Name;
        EXPECT_NEAR(RealTime(p, 1536), (Whole + c.Hold) * tick, 2) << c.Name;
    }
}

// The notes of a transposing part sound in concert, and so does the key the
// file gives its channel, a key of no signs at the start too.
TEST(MidiWriter, ATransposingPartsKeyIsWrittenAsItSounds)
{
    const struct {
        const char* Name;
        int Semitones;
        std::vector<int> Written;          // key code of measures 0 and 1
        std::vector<std::string> Sounding; // the key events
    } cases[] = {
        {"clarinet in B flat, D major", -2, {2}, {"0: FF 59 02 00 00"}},
        {"horn in F, C major", -7, {0}, {"0: FF 59 02 FF 00"}},
        {"alto saxophone in E flat, A major", -9, {3}, {"0: FF 59 02 00 00"}},
        {"clarinet in A, F major", -3, {11}, {"0: FF 59 02 02 00"}},
        {"trumpet in B flat, G flat major", -2, {16}, {"0: FF 59 02 04 00"}},
        {"piccolo, an octave up", 12, {13}, {"0: FF 59 02 FD 00"}},
        {"no transposition", 0, {12}, {"0: FF 59 02 FE 00"}},
        {"no transposition, C major", 0, {0}, {}},
        {"horn in F, A major, then C major", -7, {3, 0}, {"0: FF 59 02 02 00", "1536: FF 59 02 FF 00"}},
    };
    for (const auto& c : cases) {
        TLayoutScore t;
        if (c.Semitones) {
            const uint32_t step = 0xFFu | static_cast<uint32_t>(static_cast<uint16_t>(c.Semitones)) << 16;
            t.Part()->SetTransport(1, &step);
        }
        for (size_t m = 0; m < c.Written.size(); ++m) {
            t.Mark(static_cast<int>(m), 3, 0, static_cast<uint8_t>(c.Written[m]));
            t.Note(static_cast<int>(m), 0, Whole, C4);
        }
        t.Format();
        const TParsed p = Parse(Write(t.Score));
        ASSERT_EQ(p.Error, "") << c.Name;
        ASSERT_EQ(p.Tracks.size(), 2u) << c.Name;
        EXPECT_EQ(Select(p.Tracks[1], "FF 59"), c.Sounding) << c.Name;
    }
}

} // namespace MidiWriterTestCases
