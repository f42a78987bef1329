/*
 * Builds a small score in memory and converts the contents of its voices to and from short text.
 * The constructor makes the staves, voices and measures and gives each measure a layout record
 * that the fixture owns. Notes, rests and slash items are created outside the measure's list and
 * then inserted at the index the score finds, while clefs and tuplets are listed by their
 * creation. Build reads the text that Voice writes, so a test can state a voice before and after
 * an operation as two strings.
 */
#pragma once

// A score with one piece, one part and its measures, each measure given its
// layout record, for the time, rest, chord and beam operations.

#include "score/model/CalcItem.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/Measure.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct TMeasureFixture {
    TCvScore Score;
    TCvPiece* Piece;
    TCvPart* Part;
    // Record i belongs to measure i. Measures and part records hold raw pointers into these, and
    // the unique_ptr keeps each address fixed while the vector grows.
    std::vector<std::unique_ptr<TCvMeasureLayout>> Records;
    // Owns the placements that the staves' Clefs lists point to.
    std::vector<std::unique_ptr<TCvCalcItem>> Placements;
    // The first measure, used wherever a measure argument is null; Tuplet always works on it.
    TCvMeasure* M;

    // staves x voices, measures of one time signature (4/4 = 0x0404).
    explicit TMeasureFixture(int staves = 1, int voices = 1, uint16_t signature = 0x0404, int measures = 1)
    {
        Piece = Score.AddPiece();
        Part = Piece->AddPart();
        for (int s = 0; s < staves; ++s) {
            TCvStaff* staff = Part->AddStaff();
            for (int v = 0; v < voices; ++v) staff->AddVoice();
        }
        for (int i = 0; i < measures; ++i) {
            TCvMeasure* m = Part->AddMeasure();
            auto record = std::make_unique<TCvMeasureLayout>();
            record->Index = static_cast<uint16_t>(i);
            SetTime(*record, signature);
            record->Parts.resize(1);
            record->Parts[0].Layout = record.get();
            record->Parts[0].Staves.resize(staves);
            m->Layout = record.get();
            m->StaffVoices.assign(staves, 0);
            Records.push_back(std::move(record));
        }
        M = Part->GetMeasure(0);
    }

    static void SetTime(TCvMeasureLayout& record, uint16_t signature)
    {
        // The high byte is the numerator and the low byte the denominator, with a whole note of
        // 512: 0x0404 gives 4 * 512 / 4 = 512 and 0x0308 gives 3 * 512 / 8 = 192. A zero
        // denominator gives length 0. The next signature is set alike, so a test with a change of
        // time sets the Next fields afterwards.
        const int num = signature >> 8, den = signature & 0xFF;
        record.TimeSignature = record.NextSignature = signature;
        record.Length = record.NextLength = den ? static_cast<uint16_t>(num * 512 / den) : 0;
    }

    // A clef placement on a staff of measure m's record; the first one of a
    // staff stands for the clef carried from before.
    void AddClef(int m, int staff, int code, int position)
    {
        TCvMeasure* measure = Part->GetMeasure(m);
        // Created with registration on, so the clef joins the end of the measure's items, not a
        // sorted place.
        auto* clef = static_cast<TCvMark*>(CvEditor::CreateItem(2, measure));
        clef->PutU8(MarkBlock::Value, static_cast<uint8_t>(code));
        clef->PutU16(MarkBlock::Position, static_cast<uint16_t>(position));
        // The staff is the high four bits of a voice key and the voice the low four: staff 1 gives
        // 0x10.
        clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(staff * 16));
        auto placement = std::make_unique<TCvCalcItem>();
        placement->Layout = Records[m].get();
        placement->Item = clef;
        Records[m]->Parts[0].Staves[staff].Clefs.push_back(placement.get());
        Placements.push_back(std::move(placement));
    }

    // Octave in the high four bits, step in the low: 35 gives 0x50 and 37 gives 0x52. Holds for 0
    // to 111; 112 would wrap to 0.
    static uint8_t PitchByte(int diatonic) { return static_cast<uint8_t>((diatonic / 7) * 16 + diatonic % 7); }

    // Items inserted at their sorted place.
    TCvNote* Note(int key, int pos, int notated, int duration = -1, int diatonic = 35, TCvMeasure* m = nullptr)
    {
        m = m ? m : M;
        auto* note = static_cast<TCvNote*>(Create(ikNote, *m));
        note->PutU8(NoteBlock::Pitch, PitchByte(diatonic));
        note->PutU16(NoteBlock::Position, static_cast<uint16_t>(pos));
        note->PutU16(NoteBlock::Length, static_cast<uint16_t>(notated));
        // A negative duration means the note sounds as long as it is written; 0 is kept as 0.
        note->PutU16(NoteBlock::Duration, static_cast<uint16_t>(duration < 0 ? notated : duration));
        note->PutU8(NoteBlock::VoiceKey, static_cast<uint8_t>(key));
        // Pitch plays no part in the place, so chord notes stand in the order of the calls.
        Insert(*m, note, key, pos);
        return note;
    }
    TCvPause* Rest(int key, int pos, int notated, int duration = -1, TCvMeasure* m = nullptr)
    {
        m = m ? m : M;
        auto* rest = static_cast<TCvPause*>(Create(ikPause, *m));
        rest->PutU16(PauseBlock::Position, static_cast<uint16_t>(pos));
        // Rest lengths are signed, unlike those of notes, and Voice reads them back the same way.
        rest->PutI16(PauseBlock::Length, static_cast<int16_t>(notated));
        rest->PutI16(PauseBlock::Duration, static_cast<int16_t>(duration < 0 ? notated : duration));
        rest->PutU8(PauseBlock::VoiceKey, static_cast<uint8_t>(key));
        Insert(*m, rest, key, pos);
        return rest;
    }
    TCvMark* Tuplet(int key, int pos, int number, int unit, std::vector<uint16_t> widths)
    {
        // Joins the end of the first measure's items. With number 3 and unit 64 at position 128,
        // FindTuplet finds the mark from 128 to 255.
        auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(ikTuplet, M));
        mark->PutU8(MarkBlock::Value, static_cast<uint8_t>(number));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(pos));
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(unit));
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        mark->Table() = std::move(widths);
        return mark;
    }

    // Adds items written as Voice writes them.
    void Build(int key, const std::string& text, TCvMeasure* m = nullptr)
    {
        size_t at = 0;
        while (at < text.size()) {
            // At the last token find gives npos, which min turns into the text's size; the next
            // start then lies past the end and stops the loop. Repeated spaces give empty tokens,
            // which are skipped.
            const size_t end = std::min(text.find(' ', at), text.size());
            const std::string token = text.substr(at, end - at);
            at = end + 1;
            if (token.empty()) continue;
            const size_t colon = token.find(':'), slash = token.find('/');
            const int pos = std::stoi(token.substr(1, colon - 1));
            // For "N128:64/32" the colon is at 4 and the slash at 7, so two characters from 5 give
            // 64. Without a slash the count is huge and substr stops at the token's end. Without a
            // colon stoi meets the letter and throws.
            const int notated = std::stoi(token.substr(colon + 1, slash - colon - 1));
            const int duration = slash == std::string::npos ? notated : std::stoi(token.substr(slash + 1));
            if (token[0] == 'N')
                Note(key, pos, notated, duration, 35, m);
            else if (token[0] == 'S')
                Slash(key, pos, notated, m);
            else {
                // Any letter but N and S makes a rest; only a small r hides it.
                TCvPause* rest = Rest(key, pos, notated, duration, m);
                if (token[0] == 'r') rest->PutU8(PauseBlock::Flags, 0x80);
            }
        }
    }
    TCvMark* Slash(int key, int pos, int length, TCvMeasure* m = nullptr)
    {
        m = m ? m : M;
        auto* mark = static_cast<TCvMark*>(Create(40, *m));
        mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(pos));
        mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(length));
        mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(key));
        Insert(*m, mark, key, pos);
        return mark;
    }

    // The voice's notes (N), rests (R, hidden r) and slash items (S) in list
    // order as position:length, with /sounding length when it differs.
    std::string Voice(int key, const TCvMeasure* m = nullptr) const
    {
        m = m ? m : M;
        std::string s;
        // Only items with exactly this key are written; clefs, tuplets and pitches don't show in
        // the text, so compare those separately.
        for (const TCvItem* item : m->Items()) {
            char c;
            int pos, notated, duration;
            if (item->Kind() == ikNote && item->GetU8(NoteBlock::VoiceKey) == key) {
                c = 'N';
                pos = item->GetU16(NoteBlock::Position);
                notated = item->GetU16(NoteBlock::Length);
                duration = item->GetU16(NoteBlock::Duration);
            } else if (item->Kind() == ikPause && item->GetU8(PauseBlock::VoiceKey) == key) {
                c = (item->GetU8(PauseBlock::Flags) & 0x80) ? 'r' : 'R';
                pos = item->GetU16(PauseBlock::Position);
                notated = item->GetI16(PauseBlock::Length);
                duration = item->GetI16(PauseBlock::Duration);
            } else if (item->Kind() == 40 && item->GetU8(MarkBlock::VoiceKey) == key) {
                c = 'S';
                pos = item->GetU16(MarkBlock::Position);
                // A slash item has one length, so it never gets a "/" suffix.
                notated = duration = item->GetU16(MarkBlock::Length);
            } else
                continue;
            if (!s.empty()) s += ' ';
            s += c + std::to_string(pos) + ':' + std::to_string(notated);
            if (duration != notated) s += '/' + std::to_string(duration);
        }
        return s;
    }

private:
    static TCvItem* Create(uint8_t kind, TCvMeasure& m)
    {
        // Keeps CreateItem from listing the item, since Insert lists it afterwards. The flag is
        // cleared again because AddClef and Tuplet rely on registration.
        m.NoRegister = true;
        TCvItem* item = CvEditor::CreateItem(kind, &m);
        m.NoRegister = false;
        return item;
    }
    void Insert(TCvMeasure& m, TCvItem* item, int key, int pos)
    {
        // The search starts at index 0 and gives the place after items of the same key and
        // position, before a higher voice there.
        m.InsertItem(Score.FindItemInsertIndex(&m, key, 0, pos), item);
    }
};
