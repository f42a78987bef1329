/*
 * Builds a filled score and moves scores to and from the native format in memory. BuildScore goes
 * through the score's own calls to add pieces, parts, measures, columns, items, texts, drum lists
 * and a user symbol. Save and Load run the score's stream writer and reader over a byte vector, so
 * a test can change single bytes between the two. The functions share no state; what they do
 * depends on the score, seed or bytes passed in.
 */
#pragma once

// A score with something in every section of the native file, and the folder
// where the file tests leave the files they wrote (seeds of the file fuzz test).

#include "SampleItems.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <filesystem>
#include <random>
#include <string>

namespace FileSample {

inline void BuildScore(TCvScore& score, unsigned seed = 5)
{
    // One generator feeds the notes and marks in a fixed order, so a seed stands for one score. A
    // call added in the middle can change what the later items get.
    std::mt19937 rng(seed);
    score.SetScale(90);
    score.SetAlign(53);
    score.Settings()[TCvScore::TSettings::Optimization + 3] = 0x42; // reserved bytes travel
    for (int p = 0; p < 2; ++p) {
        TCvPiece* piece = score.AddPiece();
        piece->SetName(p ? "Second" : "First");
        piece->SetTempo(static_cast<int16_t>(100 + p));
        for (int a = 0; a < 2; ++a) {
            TCvPart* part = piece->AddPart();
            part->SetName("Part \xE9" + std::to_string(a));
            part->SetChannel(static_cast<uint8_t>(a));
            for (int s = 0; s < 2; ++s) part->AddStaff()->AddVoice();
            for (int m = 0; m < 2; ++m) {
                TCvMeasure* measure = part->AddMeasure();
                // Two pieces of two parts of two measures make eight measures, so sixteen notes in
                // all.
                for (int n = 0; n < 2; ++n) Sample::MakeNote(measure, rng);
                Sample::MakeMark(measure, 2, rng);
                CvEditor::CreateItem(21, measure);
                CvEditor::CreateItem(31, measure);
            }
        }
        for (int c = 0; c < 2; ++c) {
            TCvColumn* column = piece->AddColumn();
            Sample::MakeMark(column, 4, rng);
        }
    }
    for (uint8_t kind : {uint8_t(200), uint8_t(202), uint8_t(215)})
        CvEditor::CreateItem(kind, &score)->Block()[0] = kind;
    score.Composer = "Composer \xC4";
    score.Poet = "Poet";
    score.Rights = "(c) 2026";
    score.Description = {"First line", "", "Third"};
    score.AddDrumInstrument("Snare", -3, 4, 1, 0x41, "Brevant Symbols", 90, 2);
    score.AddDrumInstrument("Cross", 0, 0, 0, 0x42, "Brevant Jass Symbols", 100, 0);
    score.SetDrumMapEntry(38, "Snare", true, 64, 0);
    score.SetDrumMapEntry(42, "Hi-hat", true, 66, 1);
    score.SetDrumMapEntry(35, "Kick", false, 60, 255);
    auto* symbol = new TCvUserSymbol;
    CvEditor::CreateItem(200, symbol);
    CvEditor::CreateItem(202, symbol);
    score.UserSymbols.AddObject("Arrow", symbol);
    score.SetEmptyPagesBefore(1);
    score.ExtraData = {1, 0, 1};
    // ExtraData is filled directly as a vector, so its length, 3, is put into the settings by hand
    // to match.
    Bytes::PutU16(&score.Settings()[TCvScore::TSettings::ExtraDataSize], 3);
    score.Page()->SetPaperSize(A4);
}

inline std::vector<uint8_t> Save(TCvScore& score)
{
    TMemoryStream s;
    score.WriteScoreStream(s);
    return s.TakeBytes();
}

inline void Load(TCvScore& score, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    score.ReadScoreStream(s);
}

} // namespace FileSample
