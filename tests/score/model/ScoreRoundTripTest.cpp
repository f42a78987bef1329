// A whole score tree built in code survives a save and load, and Assign,
// byte for byte.

#include "SampleItems.h"
#include "score/model/Column.h"
#include "score/model/file/Chunk.h"
#include "score/model/Item.h"
#include "score/model/items/Note.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "ScoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

namespace ScoreRoundTripTestCases {

namespace {

// Item kinds beyond notes and marks that a measure, column, part or the score
// may hold (rests, lyrics, chord symbols, graphic objects ...); those the
// factory knows are put into the tree with their default blocks.
const uint8_t OtherKinds[] = {21, 22, 30, 31, 32, 33, 34, 36, 119, 161, 200, 201, 202, 203, 205, 215, 220};

void AddOtherItems(TCvItemOwner* owner)
{
    for (uint8_t kind : OtherKinds) CvEditor::CreateItem(kind, owner);
}

void FillPart(TCvPart& part, std::mt19937& rng, int staves, int measures)
{
    part.SetName("Part " + std::to_string(part.Index));
    part.SetBriefName("P" + std::to_string(part.Index));
    part.SetVSTName("Synth \xE9");
    part.SetChannel(static_cast<uint8_t>(part.Index + 1));
    part.SetVolume(90);
    part.Block()[12] = 0x5A; // reserved bytes travel too
    part.StaffOffsets = {8, -16};
    part.MeasureOffsets = {1, 2, 3};
    part.MeasureAlign = {0x81, 3};
    const uint32_t steps[] = {0xFFFE0001u, 0x00030002u};
    part.SetTransport(2, steps);
    part.HideEmptyRows = {1, 0, 1};
    for (int s = 0; s < staves; ++s) {
        TCvStaff* staff = part.AddStaff();
        staff->SetLineCount(static_cast<uint8_t>(5 + s));
        for (int string = 0; string < staff->LineCount(); ++string)
            staff->SetTuning(string, static_cast<uint8_t>(40 + 5 * string));
        for (int v = 0; v < 2 + s; ++v) {
            TCvVoice* voice = staff->AddVoice();
            voice->SetInstrument(static_cast<uint8_t>(10 * s + v));
            voice->SetPan(static_cast<uint8_t>(20 + v));
        }
    }
    for (int m = 0; m < measures; ++m) {
        TCvMeasure* measure = part.AddMeasure();
        measure->Block()[0] = static_cast<uint8_t>(m);
        measure->SpacingWords = {static_cast<uint16_t>(m), 7};
        measure->StaffVoices.assign(static_cast<size_t>(staves), 1);
        // The first voice's eighths at the end of the first measure beam on
        // into the second.
        if (m == 0) measure->Block()[TCvMeasure::TSettings::Flags] = TCvMeasure::mfBeamOn;
        for (int n = 0; n < 3; ++n) {
            TCvNote* note = Sample::MakeNote(measure, rng);
            note->PutU8(NoteBlock::VoiceKey, 0);
            note->PutU16(NoteBlock::Position, static_cast<uint16_t>(m == 0 ? 320 + 64 * n : 64 * n));
            note->PutU16(NoteBlock::Length, 64);
            note->PutU8(NoteBlock::Beam, 1);
        }
        for (uint8_t kind : {uint8_t(2), uint8_t(85), uint8_t(110), uint8_t(171)}) Sample::MakeMark(measure, kind, rng);
        AddOtherItems(measure);
    }
    Sample::MakeMark(&part, 118, rng);
}

// Two pieces; the first has a voice shown in two staves.
void BuildScore(TCvScore& score)
{
    std::mt19937 rng(77);
    score.Settings()[TCvScore::TSettings::ViewStyle + 2] = 7;
    for (int p = 0; p < 2; ++p) {
        TCvPiece* piece = score.AddPiece();
        piece->SetName(p ? "Second" : "First");
        piece->SetTempo(static_cast<int16_t>(90 + p));
        piece->SetPickup(0x0204);
        piece->StaffOffsets = {4};
        piece->SystemLeftOffsets = {160, 0};
        piece->SystemRightOffsets = {-8};
        piece->MeasureAlign = {1, 2, 0x83};
        piece->HideEmptyRows = {1};
        for (int a = 0; a < 2 + p; ++a) FillPart(*piece->AddPart(), rng, 2 + a, 2);
        for (int c = 0; c < 3; ++c) {
            TCvColumn* column = piece->AddColumn();
            column->Block()[14] = 4;
            column->Block()[15] = 3;
            column->Block()[3] = 0xEE;
            column->DoleOffsets = {1, -1, 2};
            Sample::MakeMark(column, 4, rng);
            Sample::MakeMark(column, 156, rng);
            AddOtherItems(column);
        }
    }
    score.GetPiece(0)->GetPart(0)->GetStaff(0)->GetVoice(1)->SetTwoStaves(true);
    Sample::MakeMark(&score, 2, rng);
    AddOtherItems(&score);
    // Beam groups and the note flags they set, as the editor leaves them.
    score.RecalculateAllMeasures();
}

// The tree as one chunk: the pieces, then the score items.
std::vector<uint8_t> SaveTree(const TCvScore& score)
{
    TMemoryStream s;
    TCvChunkWriter chunk(s, 3);
    chunk.WriteBlock(score.Settings());
    CvRoutins::WriteCount(s, static_cast<size_t>(score.PieceCount()));
    for (int p = 0; p < score.PieceCount(); ++p) score.GetPiece(p)->SaveToStream(s);
    WriteItemList(s, score.ScoreItems());
    chunk.Finish();
    return s.TakeBytes();
}

void LoadTree(TCvScore& score, const std::vector<uint8_t>& bytes)
{
    TMemoryStream s(bytes);
    TCvChunkReader chunk(s);
    chunk.ReadBlock(score.Settings());
    const unsigned pieces = chunk.Stream().ReadU16();
    for (unsigned p = 0; p < pieces; ++p) score.AddPiece()->LoadFromStream(chunk.Stream());
    ReadItemList(chunk.Stream(), &score);
    chunk.End();
}

// Puts back into a copy made by Assign what Assign leaves out: the names of
// pieces, brief and VST names of parts, staff-voice bytes of measures and the
// link of a voice shown in two staves.
void RestoreWhatAssignLeaves(TCvScore& copy, const TCvScore& source)
{
    for (int p = 0; p < source.PieceCount(); ++p) {
        const TCvPiece* from = source.GetPiece(p);
        TCvPiece* to = copy.GetPiece(p);
        to->SetName(from->Name());
        for (int a = 0; a < from->PartCount(); ++a) {
            const TCvPart* fromPart = from->GetPart(a);
            TCvPart* toPart = to->GetPart(a);
            toPart->SetBriefName(fromPart->BriefName());
            toPart->SetVSTName(fromPart->VSTName());
            for (int m = 0; m < fromPart->MeasureCount(); ++m)
                toPart->GetMeasure(m)->StaffVoices = fromPart->GetMeasure(m)->StaffVoices;
            for (int st = 0; st + 1 < fromPart->StaffCount(); ++st)
                for (const TCvVoice* v : fromPart->GetStaff(st)->Voices())
                    if (v->SecondStaff()) {
                        TCvStaff* lower = toPart->GetStaff(st + 1);
                        delete lower->GetVoice(0);
                        toPart->GetStaff(st)->GetVoice(v->Index)->SetTwoStaves(true);
                    }
        }
    }
}

} // namespace

TEST(ScoreRoundTrip, SaveAndLoadGiveIdenticalBytes)
{
    TCvScore score;
    BuildScore(score);
    const std::vector<uint8_t> saved = SaveTree(score);
    // A beam group goes on into the next measure.
    const TCvPart* first = score.GetPiece(0)->GetPart(0);
    ASSERT_FALSE(first->GetMeasure(0)->BeamedNotes.empty());
    EXPECT_EQ(first->GetMeasure(0)->BeamedNotes.back()->GetMeasure(), first->GetMeasure(1));

    TCvScore loaded;
    LoadTree(loaded, saved);
    EXPECT_EQ(SaveTree(loaded), saved);
    EXPECT_EQ(loaded.GetPiece(0)->GetPart(0)->GetMeasure(0)->BeamedNotes.size(),
              first->GetMeasure(0)->BeamedNotes.size());

    // The copy keeps the structure, not just the bytes.
    ASSERT_EQ(loaded.PieceCount(), 2);
    EXPECT_EQ(loaded.GetPiece(1)->Name(), "Second");
    TCvPart* part = loaded.GetPiece(0)->GetPart(0);
    EXPECT_EQ(part->BriefName(), "P0");
    TCvStaff* upper = part->GetStaff(0);
    TCvStaff* lower = part->GetStaff(1);
    TCvVoice* shared = upper->GetVoice(1);
    EXPECT_EQ(shared->SecondStaff(), lower);
    EXPECT_EQ(lower->GetVoice(0), shared);
    EXPECT_EQ(shared->Index, 1);
    EXPECT_EQ(part->VoiceCount(), 2 + 3); // the shared voice counts once
    EXPECT_EQ(loaded.ScoreItemCount(), score.ScoreItemCount());
}

TEST(ScoreRoundTrip, AssignCopiesAllButNamesLinksAndStaffVoiceBytes)
{
    TCvScore score;
    BuildScore(score);
    TCvScore copy;
    copy.Assign(score);

    ASSERT_EQ(copy.PieceCount(), 2);
    EXPECT_EQ(copy.GetPiece(1)->Name(), "");
    TCvPart* part = copy.GetPiece(0)->GetPart(0);
    EXPECT_EQ(part->Name(), "Part 0");
    EXPECT_EQ(part->BriefName(), "");
    EXPECT_EQ(part->VSTName(), "");
    // Not copied: the layout that ends the copy gives each staff a clear byte.
    const std::vector<uint8_t>& staffVoices = part->GetMeasure(0)->StaffVoices;
    EXPECT_EQ(std::count(staffVoices.begin(), staffVoices.end(), 0), static_cast<long>(staffVoices.size()));
    // The voice shown in two staves is copied into each.
    TCvVoice* upperVoice = part->GetStaff(0)->GetVoice(1);
    TCvVoice* lowerVoice = part->GetStaff(1)->GetVoice(0);
    EXPECT_NE(upperVoice, lowerVoice);
    EXPECT_EQ(upperVoice->SecondStaff(), nullptr);
    EXPECT_EQ(lowerVoice->Staff(), part->GetStaff(1));
    EXPECT_EQ(lowerVoice->Block(), score.GetPiece(0)->GetPart(0)->GetStaff(0)->GetVoice(1)->Block());
    EXPECT_EQ(part->VoiceCount(), 2 + 3 + 1);
    EXPECT_EQ(copy.ScoreItemCount(), score.ScoreItemCount());

    // Everything else is copied byte for byte.
    RestoreWhatAssignLeaves(copy, score);
    EXPECT_EQ(SaveTree(copy), SaveTree(score));
}

TEST(ScoreRoundTrip, AssignReplacesWhatTheTargetHeld)
{
    TCvScore source;
    BuildScore(source);
    TCvScore target;
    TEventLog log(target);
    for (int i = 0; i < 3; ++i) target.AddPiece()->AddPart();
    CvEditor::CreateItem(2, &target);
    Bytes::PutI16(&target.Settings()[TCvScore::TSettings::OffsetAfterStart], 44);
    Bytes::PutI16(&source.Settings()[TCvScore::TSettings::OffsetAfterStart], 12);
    log.Clear();

    target.Assign(source);
    EXPECT_EQ(target.PieceCount(), 2);
    EXPECT_EQ(target.ScoreItemCount(), source.ScoreItemCount());
    EXPECT_EQ(target.OffsetAfterStart(), 44); // not copied
    EXPECT_EQ(log.Recalculations, 1);         // one bracket around the whole copy
    RestoreWhatAssignLeaves(target, source);
    Bytes::PutI16(&target.Settings()[TCvScore::TSettings::OffsetAfterStart], 12);
    EXPECT_EQ(SaveTree(target), SaveTree(source));
}

} // namespace ScoreRoundTripTestCases
