#pragma once

// A laid-out score shown in a headless view, with notes, a chord, hairpins,
// a dynamic, a tuplet, a staccato and a tremolo, column marks, two raw MIDI events, two lyric syllables, a tablature
// staff (the second), design objects, a user symbol and items that handles reshape, for the undo and redo tests; Saved
// gives the score's file bytes.

#include "score/input/InputFixture.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/MIDIEvent.h"
#include "score/model/items/Note.h"
#include "score/model/items/Text.h"
#include "score/model/items/UserSymbol.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Routins.h"

#include <cstdint>
#include <vector>

struct TUndoScore : TViewedLayout {
    // A user symbol the score defines.
    static constexpr const char* SymbolName = "Sign";

    TUndoScore() : TViewedLayout(2, 2)
    {
        constexpr int C4 = 28;
        Score.MaxUndo = 100;
        ColumnMark(0, 4, 0, 0, 4 * 256 + 4);
        for (int m = 0; m < 4; ++m) {
            Note(m, 0, 128, C4 + m);
            Note(m, 128, 128, C4 + 2, 1);
            Rest(m, 256, 256, 0);
            Note(m, 0, 512, C4 - 7, 16);
            Mark(m, 110, 0, 50)->PutU16(MarkBlock::Length, 256); // a hairpin
        }
        Note(0, 0, 128, C4 + 2);
        Note(0, 0, 128, C4 + 4);
        // Two syllables of voice 0 in the last measure, under the note at 0 and the rest at 256.
        static_cast<TCvLyric*>(Add(3, 33, 0, 0))->Lines() = {"la"};
        static_cast<TCvLyric*>(Add(3, 33, 256, 0))->Lines() = {"lo"};
        // The chord at the start carries its member flags, a chord symbol and a frame.
        for (TCvItem* item : Part()->GetMeasure(0)->Items())
            if (item->Kind() == ikNote && item->GetU16(NoteBlock::Position) == 0 &&
                item->GetU8(NoteBlock::VoiceKey) == 0)
                item->PutU8(NoteBlock::Flags, static_cast<uint8_t>(item->GetU8(NoteBlock::Flags) | nfChord));
        {
            // Bm7/D: transposition moves its root and bass.
            auto* symbol = static_cast<TCvChord*>(Add(0, 31, 0, 0));
            const uint8_t code[] = {3, 1, 6, 0x12, 0x20, 1};
            symbol->SetData(code, sizeof code);
            if (Score.GetChordText) Score.GetChordText(&Score, symbol->Data().data(), &symbol->Records());
        }
        Add(0, 36, 0, 0);
        Mark(1, 110, 128, 3);
        Staff(1)->SetTablature(true);
        CvEditor::CreateItem(200, &Score);
        CvEditor::CreateItem(215, &Score);
        CvEditor::CreateItem(200, Part());
        // What the property dialogs edit: items of the last measure, a grace
        // group, drawings and a picture on the first page.
        for (uint8_t kind : {31, 34, 170, 172}) Add(3, kind, 256, 0);
        ColumnMark(3, 6, 256, 2, 120);
        auto* group = static_cast<TCvVorschlag*>(Add(3, ikGraceGroup, 0, 0));
        auto* grace = static_cast<TCvNote*>(CvEditor::CreateItem(ikNote, group));
        grace->PutU8(NoteBlock::Pitch, C4 / 7 * 16 + C4 % 7);
        grace->PutU16(NoteBlock::Length, 64);
        grace->PutU16(NoteBlock::Duration, 64);
        for (uint8_t kind : {201, 202, 203, 206}) CvRoutins::SetGraphicPage(*CvEditor::CreateItem(kind, &Score), 1);
        // What handle edits reshape: a slur, a tuplet, marks set by their
        // height, a bend, an accolade and a volta; a staccato and a tremolo
        // of the same voice.
        for (TCvItem* item : Part()->GetMeasure(2)->Items())
            if (item->Kind() == ikNote) {
                CvEditor::CreateItem(30, dynamic_cast<TCvItemOwner*>(item));
                break;
            }
        for (uint8_t kind : {85, 111, 112, 119, 149, 141, 143}) Add(2, kind, 0, 0);
        Add(0, 1, 0, 0);
        ColumnMark(2, 171, 0, 0, 1);
        // Two raw MIDI events in the second measure's column, for the event lane.
        for (const uint8_t time : {0, 96}) {
            auto* event = static_cast<TCvMIDIEvent*>(CvEditor::CreateItem(ikMIDIEvent, Column(1)));
            event->PutU16(MIDIEventBlock::Word0, time);
            const uint8_t data[] = {0xB0, 7, static_cast<uint8_t>(100 + time / 32)};
            event->SetData(data, sizeof data);
        }
        Piece->SystemLeftOffsets = {0, 0, 0, 0};
        Piece->StaffOffsets = {0, 0, 0, 0};
        Part()->SystemLeftOffsets = {0, 0, 0, 0};
        Score.UserSymbols.AddObject(SymbolName, new TCvUserSymbol);
        Lay();
    }

    // Whether Cursor() moves the cursor's page with it.
    bool CursorPageFollows = true;

    std::vector<uint8_t> Saved()
    {
        TMemoryStream s;
        Score.WriteScoreStream(s);
        return s.TakeBytes();
    }
    // The score's first text object.
    TCvText* Text()
    {
        for (TCvItem* item : Score.ScoreItems())
            if (item->Kind() == 200) return static_cast<TCvText*>(item);
        return nullptr;
    }
    // In the part view a move to another part lays that part out, as the
    // view's own cursor setters do.
    void Cursor(int Piece, int Part, int Measure, int Staff, int Voice, int Time)
    {
        const bool moved = Piece != View.FCursorPiece || Part != View.FCursorPart;
        View.FCursorPiece = Piece;
        View.FCursorPart = Part;
        View.FCursorMeasure = Measure;
        View.FCursorStaff = Staff;
        View.FCursorVoice = Voice;
        View.FCursorTime = Time;
        if (moved && Score.ViewStyle() == vsPart) Score.Recalculate(0);
        // The page follows, as the view's cursor setters have it; the fields
        // stay as asked, in range or not.
        if (!CursorPageFollows) return;
        const int32_t fields[] = {View.FCursorPiece, View.FCursorPart,  View.FCursorMeasure,
                                  View.FCursorStaff, View.FCursorVoice, View.FCursorTime};
        View.ValidateCursor(false, 0);
        View.FCursorPiece = fields[0];
        View.FCursorPart = fields[1];
        View.FCursorMeasure = fields[2];
        View.FCursorStaff = fields[3];
        View.FCursorVoice = fields[4];
        View.FCursorTime = fields[5];
    }
    // The part view, every part of every piece laid out once; the cursor
    // then on the first part.
    void LayEveryPartInThePartView()
    {
        Score.SetViewStyle(vsPart);
        for (int pc = Score.PieceCount() - 1; pc >= 0; --pc)
            for (int pt = Score.GetPiece(pc)->PartCount() - 1; pt >= 0; --pt) Cursor(pc, pt, 0, 0, 0, 0);
    }
};
