#pragma once

// Reading and writing MusicXML in tests: documents from texts and files, the
// layout results the writer reads (every measure placed, lengths by the time
// signatures), and the well-formedness check of written documents.

#include "score/layout/MeasureLayout.h"
#include "score/model/Column.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/items/Mark.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace MusicXMLTest {

inline std::string CorpusFile(const std::string& Name)
{
    return (std::filesystem::path(CV_CORPUS_DIR) / "musicxml" / Name).string();
}

// Reads a document into a fresh state of the score, as the load does.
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

// What the layout leaves for the writer: one placed record per measure index,
// its length from the time signature in force (the pickup's for the first).
inline void LayOut(TCvPiece& Piece)
{
    int measures = Piece.ColumnCount();
    for (const TCvPart* part : Piece.Parts()) measures = std::max(measures, part->MeasureCount());
    Piece.MeasureLayouts.clear();
    uint16_t signature = 0x0404;
    for (int i = 0; i < measures; ++i) {
        if (const TCvColumn* column = Piece.GetColumn(i))
            for (const TCvItem* item : column->Items())
                if (item->Kind() == 4) signature = item->GetU16(MarkBlock::Length);
        auto record = std::make_unique<TCvMeasureLayout>();
        record->Index = static_cast<uint16_t>(i);
        record->TimeSignature = signature;
        const uint16_t word = i == 0 && Piece.Pickup() ? Piece.Pickup() : signature;
        record->Length = (word & 0xFF) ? static_cast<uint16_t>((word >> 8) * 512 / (word & 0xFF)) : 512;
        record->Flags = 1;
        Piece.MeasureLayouts.push_back(std::move(record));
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

} // namespace MusicXMLTest
