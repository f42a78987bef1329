#pragma once

// Reading and writing MusicXML in tests: documents from texts and files, the
// layout results the writer reads (every measure placed, lengths by the time
// signatures), and the well-formedness check of written documents.

#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Liga.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace MusicXMLTest {

inline std::string CorpusFile(const std::string& Name)
{
    return (std::filesystem::path(CV_CORPUS_DIR) / "musicxml" / Name).string();
}

// Reads a document into a fresh state of the score, as the load does.
// Items of one kind in a measure of a part of the first piece, in list order.
inline std::vector<TCvItem*> ItemsOf(const TCvScore& Score, int Part, int Measure, uint8_t Kind)
{
    std::vector<TCvItem*> items;
    const TCvPart* part = Score.GetPiece(0)->GetPart(Part);
    const TCvMeasure* m = part ? part->GetMeasure(Measure) : nullptr;
    if (m)
        for (TCvItem* item : m->Items())
            if (item->Kind() == Kind) items.push_back(item);
    return items;
}

inline std::vector<TCvItem*> ColumnItems(const TCvScore& Score, int Column, uint8_t Kind)
{
    std::vector<TCvItem*> items;
    if (const TCvColumn* column = Score.GetPiece(0)->GetColumn(Column))
        for (TCvItem* item : column->Items())
            if (item->Kind() == Kind) items.push_back(item);
    return items;
}

// A note's pitch as written: step, its accidental ("#", "b", "##", "bb", "n")
// and the octave of the document ("C#5").
inline std::string PitchName(const TCvItem* Note)
{
    static const char* const accidentals[] = {"b", "bb", "#", "##", "n", "nb", "n#"};
    const uint8_t pitch = Note->GetU8(NoteBlock::Pitch);
    std::string name(1, "CDEFGAB"[(pitch & 15) % 7]);
    for (const TCvItem* a : static_cast<const TCvNote*>(Note)->Items())
        if (a->Kind() == ikAccidental && a->GetU8(MarkBlock::Value) < 7)
            name += accidentals[a->GetU8(MarkBlock::Value)];
    return name + std::to_string((pitch >> 4) - 1);
}

// The pitch names of the notes of a measure, separated by blanks.
inline std::string Pitches(const TCvScore& Score, int Part, int Measure)
{
    std::string text;
    for (const TCvItem* note : ItemsOf(Score, Part, Measure, ikNote))
        text += (text.empty() ? "" : " ") + PitchName(note);
    return text;
}

inline void ReadText(TCvScore& Score, const std::string& Xml)
{
    TMemoryStream stream(std::vector<uint8_t>(Xml.begin(), Xml.end()));
    Score.Bracketed([&] { Score.ReadMusicXML(stream); });
}

inline void ReadFile(TCvScore& Score, const std::string& Path)
{
    TMemoryStream stream;
    stream.LoadFromFile(Path);
    stream.SetPosition(0);
    Score.Bracketed([&] { Score.ReadMusicXML(stream); });
}

// What the page layout leaves for the writer: every measure placed. Records
// the measure formatting made keep their lengths; missing ones are added with
// the length of the time signature in force (the pickup's for the first).
inline void LayOut(TCvPiece& Piece)
{
    int measures = Piece.ColumnCount();
    for (const TCvPart* part : Piece.Parts()) measures = std::max(measures, part->MeasureCount());
    uint16_t signature = 0x0404;
    for (int i = 0; i < measures; ++i) {
        if (const TCvColumn* column = Piece.GetColumn(i))
            for (const TCvItem* item : column->Items())
                if (item->Kind() == 4) signature = item->GetU16(MarkBlock::Length);
        if (i >= static_cast<int>(Piece.MeasureLayouts.size())) {
            auto record = std::make_unique<TCvMeasureLayout>();
            record->Index = static_cast<uint16_t>(i);
            record->TimeSignature = signature;
            const TCvColumn* column = Piece.GetColumn(i);
            const uint16_t word = i == 0 && Piece.Pickup() ? Piece.Pickup()
                : column && column->TimeSignature()        ? column->TimeSignature()
                                                           : signature;
            record->Length = (word & 0xFF) ? static_cast<uint16_t>((word >> 8) * 512 / (word & 0xFF)) : 512;
            Piece.MeasureLayouts.push_back(std::move(record));
        }
        Piece.MeasureLayouts[static_cast<size_t>(i)]->Flags |= mlSpaced;
    }
}

inline std::string WriteText(TCvScore& Score)
{
    TMemoryStream stream;
    Score.WriteMusicXML(stream);
    const auto& bytes = stream.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// xmllint's verdict on a document: empty when it is well-formed, else its report.
inline std::string WellFormedness(const std::string& Xml, const std::string& Name)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "musicxml";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / Name;
    std::ofstream(file, std::ios::binary) << Xml;
    const std::string command = "xmllint --noout --nonet \"" + file.string() + "\" 2>&1";
    std::string report;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) report += buffer;
        if (pclose(pipe) != 0 && report.empty()) report = "xmllint failed";
    } else {
        report = "xmllint could not be started";
    }
    return report;
}

// What another XML reader (libxml2's xmllint) finds for an XPath expression in
// a document: the text of string() and count() expressions, without the line end.
inline std::string XPathText(const std::string& Xml, const std::string& Name, const std::string& Expression)
{
    const std::filesystem::path dir = std::filesystem::path(CV_TEST_OUTPUT_DIR) / "musicxml";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / Name;
    std::ofstream(file, std::ios::binary) << Xml;
    const std::string command = "xmllint --nonet --xpath '" + Expression + "' \"" + file.string() + "\" 2>&1";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        pclose(pipe);
    }
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// What a document carries of a score, one line per part, staff, measure and
// item: what writing and reading back must keep. Layout offsets of texts and
// marks are left out, and so are the items the writer does not write
// (fermatas, staccato and portamento marks, clefs inside a measure, titles).
inline std::vector<std::string> Describe(const TCvScore& Score)
{
    std::vector<std::string> lines;
    auto hex = [](const std::vector<uint8_t>& bytes) {
        std::ostringstream o;
        for (uint8_t b : bytes) o << ' ' << int(b);
        return o.str();
    };
    // One line per item, its attached items and grace notes in brackets after it.
    auto item = [&](const TCvItem* it, auto&& self) -> std::string {
        std::ostringstream o;
        const uint8_t kind = it->Kind();
        if (kind == 116 || kind == 141 || kind == 142 || (kind == 2 && it->GetU16(MarkBlock::Position) != 0)) return {};
        o << "k" << int(kind) << " t" << CvEditor::ItemTime(*it) << " v" << CvEditor::ItemVoiceKey(*it);
        if (kind == ikNote) {
            o << " p" << int(it->GetU8(NoteBlock::Pitch)) << " l" << it->GetU16(NoteBlock::Length) << " d"
              << it->GetU16(NoteBlock::Duration) << " c" << (it->GetU8(NoteBlock::Flags) & nfChord) << " b"
              << (it->GetU8(NoteBlock::Beam) >> 4 & 7);
        } else if (kind == ikPause) {
            o << " l" << it->GetU16(PauseBlock::Length) << " d" << it->GetU16(PauseBlock::Duration) << " h"
              << (it->GetU8(PauseBlock::Flags) & 0x80) << " o" << it->GetI16(PauseBlock::Offset);
        } else if (kind == 30) {
            o << " f" << int(it->GetU8(LigaBlock::Flags) & 0x10) << " x" << it->GetU16(LigaBlock::Extent);
        } else if (kind == 31) {
            o << " data" << hex(static_cast<const TCvChord*>(it)->Data());
        } else if (kind >= 33 && kind <= 35) {
            const auto* lyric = static_cast<const TCvLyric*>(it);
            o << " line" << int(it->GetU8(LyricBlock::Line)) << " hy" << (it->GetU8(LyricBlock::Byte3) & 1);
            for (const std::string& l : lyric->Lines()) o << " '" << l << "'";
        } else if (TCvMark::IsMarkKind(kind)) {
            o << " val" << int(it->GetU8(MarkBlock::Value)) << " w" << it->GetU16(MarkBlock::Length);
            if (kind == ikTuplet || kind == ikKeySignature)
                for (uint16_t w : static_cast<const TCvMark*>(it)->Table()) o << " s" << w;
        }
        std::vector<TCvItem*> attached;
        if (const auto* note = dynamic_cast<const TCvNote*>(it)) attached = note->Items();
        if (const auto* rest = dynamic_cast<const TCvPause*>(it)) attached = rest->Items();
        if (const auto* group = dynamic_cast<const TCvVorschlag*>(it)) attached = group->Notes();
        for (const TCvItem* a : attached) {
            const std::string inner = self(a, self);
            if (!inner.empty()) o << " [" << inner << "]";
        }
        return o.str();
    };
    auto add = [&](const std::string& prefix, const TCvItem* it) {
        const std::string text = item(it, item);
        if (!text.empty()) lines.push_back(prefix + text);
    };
    lines.push_back("composer '" + Score.Composer + "' poet '" + Score.Poet + "' rights '" + Score.Rights + "'");
    for (int p = 0; p < Score.PieceCount(); ++p) {
        const TCvPiece* piece = Score.GetPiece(p);
        lines.push_back("piece tempo " + std::to_string(piece->Tempo()) + " pickup " + std::to_string(piece->Pickup()));
        for (const TCvColumn* column : piece->Columns()) {
            if (column->TimeSignature())
                lines.push_back("col" + std::to_string(column->Index) + " lasts " +
                                std::to_string(column->TimeSignature()));
            for (const TCvItem* it : column->Items()) add("col" + std::to_string(column->Index) + " ", it);
        }
        for (const TCvPart* part : piece->Parts()) {
            lines.push_back("part '" + part->Name() + "' channel " + std::to_string(part->Channel()) + " program " +
                            std::to_string(part->Instrument()));
            for (const TCvStaff* staff : part->Staves()) {
                std::string tuning;
                for (int i = 0; staff->Tablature() && i < staff->LineCount(); ++i)
                    tuning += " " + std::to_string(staff->GetTuning(i));
                lines.push_back(" staff voices " + std::to_string(staff->VoiceCount()) + " lines " +
                                std::to_string(staff->LineCount()) + " tab" + tuning);
            }
            // Items of one time may come in another order: each measure's are sorted.
            for (const TCvMeasure* m : part->Measures()) {
                lines.push_back(" measure " + std::to_string(m->Index));
                const size_t first = lines.size();
                for (const TCvItem* it : m->Items()) add("  ", it);
                std::sort(lines.begin() + static_cast<long>(first), lines.end());
            }
        }
    }
    return lines;
}

} // namespace MusicXMLTest
