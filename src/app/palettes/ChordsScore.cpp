// What the Chords palette does to the active score: the chord applied in
// quick input, entered by a click, removed, and read back from the cursor.
#include "controls/ECCharButton.h"
#include "palettes/Chords.h"
#include "palettes/PaletteViews.h"
#include "palettes/UserFrame.h"
#include "score/model/Score.h"
#include "services/ProgramServices.h"

#include <algorithm>

// Carries chords between the palette's buttons and the active score, in both directions.
// BuildChordCode packs the pressed parts into a byte code, which CBChordNoteClick and InsertChord
// expand into notes under amNotes or else write as a chord symbol. Quick input writes on the
// button press and the other modes write through InsertChord, so the two test the mode in opposite
// ways. ShowSelectedChord goes the other way, turning the code or the notes at the cursor back
// into button states. FAddition also decides which container holds the strip's buttons, FFramePool
// or FButtons.
void TFChords::ReleaseStrip()
{
    if (FAddition == amFrame)
        for (TECCharButton* button : FFramePool) button->SetDown(false);
    else
        for (const auto& [chord, button] : FButtons) button->SetDown(false);
}

void TFChords::EnterNotes(const uint8_t* Code)
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    Chord::TChordNotes records;
    const int count = Chord::ChordCodeToNotes(Code, records);
    if (count == 0) return;
    // Octaves count from the root's; the cursor's step puts the root's octave.
    const int octave = (PaletteViews::CursorStep(editor->DocumentScore()) - 60) / 7 + 5;
    std::vector<TCvChordNote> notes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Chord::TChordNote& r = records[static_cast<size_t>(i)];
        TCvChordNote& n = notes[static_cast<size_t>(i)];
        n.Step = r[Chord::NoteByte::Step];
        // The sum is clamped before the narrowing cast, since -1 would otherwise wrap to octave
        // 255.
        n.Octave = static_cast<uint8_t>(std::max(0, r[Chord::NoteByte::Octave] + octave));
        n.Modifier = r[Chord::NoteByte::Accidental];
    }
    editor->DocumentScore().InsertChordNotes(count, notes.data(), true, ChordDuration);
}

void TFChords::CBChordNoteClick()
{
    ReleaseStrip();
    if (FAddition == amFrame) {
        RebuildButtons();
        return;
    }
    CBNoChord->SetDown(false);
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    editor->ApplyTextStyle();
    const std::vector<uint8_t> code = BuildChordCode();
    // Outside quick input the press only prepares the parts, and InsertChord writes them later.
    if (InputMode() != imQuick) return;
    if (FAddition == amNotes)
        EnterNotes(code.data());
    else
        editor->DocumentScore().SetChordSymbol(code.data(), CodeSize(code.data()), nullptr,
                                               PaletteViews::ObjectLevel(editor->DocumentScore()));
}

void TFChords::InsertChord()
{
    if (InputMode() == imQuick) return;
    // A pressed strip button wins over the chord parts. It is released before its chord or frame
    // goes in, so it serves one insertion in multiple input too.
    if (TECCharButton* button = DownStripButton()) {
        button->SetDown(false);
        InsertUserChordOrFrame(button);
        return;
    }
    if (FAddition == amFrame) return;
    TDocumentServices* editor = ActiveEditor();
    if (editor) {
        editor->ApplyTextStyle();
        const std::vector<uint8_t> code = BuildChordCode();
        if (FAddition == amNotes)
            EnterNotes(code.data());
        else {
            // A click above the staff places the symbol there; a click on the
            // staff or below it takes the time, the symbol its level above.
            TCvScore& score = editor->DocumentScore();
            // Negative values lie above the staff. A click at -40 puts the symbol at -40, while
            // one at 12 falls back to the smaller, and so higher, of the two levels.
            const int clicked = PaletteViews::PointerStaffY(score);
            score.SetChordSymbol(code.data(), CodeSize(code.data()), nullptr,
                                 clicked < 0 ? clicked : std::min(ChordLevel, DefaultChordLevel));
        }
    }
    if (InputMode() == imSingle) ReleaseParts(true, false);
}

void TFChords::CBNoChordClick()
{
    // The parts are released before BuildChordCode runs, so that the code does not carry the chord
    // pressed before. The result is written in whatever input mode is set.
    ReleaseParts(true, true);
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    editor->ApplyTextStyle();
    const std::vector<uint8_t> code = BuildChordCode();
    editor->DocumentScore().SetChordSymbol(code.data(), CodeSize(code.data()), nullptr,
                                           PaletteViews::ObjectLevel(editor->DocumentScore()));
}

void TFChords::CBRemoveChordClick()
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    editor->DocumentScore().RemoveChord(FAddition == amNotes ? ChordDuration : 0);
}

void TFChords::ShowSelectedChord()
{
    if (InputMode() != imQuick) return;
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    // The editor test has to come first, because ShowCursorNotes uses ActiveEditor() without
    // testing it.
    if (FAddition == amNotes) return ShowCursorNotes();
    DecodeChord(PaletteViews::CursorChordCode(editor->DocumentScore(), FAddition == amFrame));
}

void TFChords::ShowCursorNotes()
{
    const std::vector<PaletteViews::TCursorNote> notes = PaletteViews::CursorNotes(ActiveEditor()->DocumentScore());
    if (notes.empty()) {
        ReleaseParts(true, true);
        return;
    }
    const int count = static_cast<int>(notes.size());
    // The distance of note k from the lowest; -1 past the last note.
    auto d = [&](int k) { return k < count ? notes[static_cast<size_t>(k)].Key - notes[0].Key : -1; };
    SetChordNote(notes[0].Step);
    CBChordBemol->SetDown(notes[0].Accidental == 50);
    CBChordDiesis->SetDown(notes[0].Accidental == 52);
    // The intervals the chord notes are entered with (the ninth 14, the
    // eleventh 17, the thirteenth 21 semitones) read them back.
    const bool minor = d(1) == 3, sus = d(1) == 5;
    // A raised fifth is the major style, or an altered fifth beside minor or sus.
    const bool major = !minor && !sus && d(2) == 8;
    // A fifth of 6 semitones counts as lowered. One of 8 counts as an altered fifth only when the
    // major style has not already claimed it, so the same note does not press two buttons.
    const bool fifth = d(2) == 6 || (d(2) == 8 && !major);
    // A sixth (9) gives base 1 and a minor seventh (10) base 2. A ninth on top raises base 2
    // further: distances 4, 7, 10, 14 with nothing after give 3, a following 17 gives 4 and a
    // following 21 gives 5.
    int base = d(3) == 9 ? 1 : d(3) == 10 ? 2 : 0;
    if (base == 2 && d(4) == 14) base = d(5) == 17 ? 4 : d(5) == 21 ? 5 : count == 5 ? 3 : base;
    // k: the last note the chord number accounts for.
    int k = base == 0 ? 2 : base <= 2 ? 3 : base == 3 ? 4 : 5;
    std::array<bool, 5> down{};
    std::array<int, 5> alteration{};
    down[0] = fifth;
    alteration[0] = d(2) == 8 ? 1 : 2;
    // With no chord number, a note 11 semitones up is shown as the second addition, raised.
    // Stepping k past it lets the tests below look at the next note.
    if (base == 0 && d(k + 1) == 11) {
        down[1] = true;
        alteration[1] = 1;
        ++k;
    }
    // Takes the next unread note if it lies within a semitone of Plain, storing 0 for plain, 1 for
    // raised and 2 for lowered. For Plain 14, a distance of 13 stores 2. Without a match k stays
    // put, so a chord lacking the ninth can still match its eleventh. The -1 past the last note
    // matches nothing.
    auto added = [&](size_t Index, int Plain) {
        const int v = d(k + 1);
        if (v != Plain && v != Plain - 1 && v != Plain + 1) return;
        down[Index] = true;
        alteration[Index] = v == Plain ? 0 : v > Plain ? 1 : 2;
        ++k;
    };
    // Additions the chord number already includes are skipped: base 3 covers the ninth, base 4 the
    // eleventh as well, and base 5 leaves nothing to add.
    if (base < 3) added(2, 14);
    if (base < 4) added(3, 17);
    if (base < 5) added(4, 21);
    SetChordBase(base);
    for (size_t i = 0; i < 5; ++i)
        if (down[i]) ChordAddition[i] = alteration[i];
    CBChordMinor->SetDown(minor);
    CBChordMajor->SetDown(major);
    CBChordSus->SetDown(sus);
    CBChordOmit->SetDown(false);
    CBChordAdd->SetDown(false);
    const auto buttons = AddButtons();
    for (size_t i = 0; i < 5; ++i) buttons[i]->SetDown(down[i]);
    ShowAdditions();
}

void TFChords::DecodeChord(const uint8_t* Code)
{
    // Null and a zero first byte differ: both release the parts, but only the zero byte presses
    // CBNoChord.
    if (!Code) {
        ReleaseParts(true, true);
        CBNoChord->SetDown(false);
        return;
    }
    if (Code[0] == 0) {
        ReleaseParts(true, true);
        CBNoChord->SetDown(true);
        return;
    }
    CBNoChord->SetDown(false);
    const int a = Code[0];
    SetChordNote(Code[2] & 0x0F);
    CBChordBemol->SetDown(Code[2] >> 4 == 2);
    CBChordDiesis->SetDown(Code[2] >> 4 == 1);
    bool minor = false, major = false, sus = false, omit = false, place = false, bracket = false, add = false;
    std::array<bool, 5> tones{};
    // Code[0] counts the root byte and the part bytes, which start at index 2, so the parts end at
    // a + 1. With a = 3 they are bytes 3 and 4, and a bass note, flagged by Code[1] == 1, is byte
    // 5.
    for (int i = 3; i <= a + 1; ++i) {
        const int kind = Code[i] >> 4, v = Code[i] & 0x0F;
        switch (kind) {
        case 0x1: SetChordBase(v); break;
        case 0x2: minor = true, SetChordMinor(v); break;
        case 0x3: major = true, SetChordMajor(v); break;
        case 0x4: sus = true, SetChordSus(v); break;
        case 0x5: omit = true, SetChordOmit(v); break;
        case 0x6: place = true; break;
        case 0x7: bracket = true; break;
        case 0x8: add = true; break;
        case 0x9:
        case 0xB:
        case 0xC:
        case 0xD:
        case 0xE: {
            // Kind 0x9 maps to index 0 and 0xB to 0xE map to 1 to 4, matching the order of
            // AddButtons().
            const size_t degree = kind == 0x9 ? 0 : static_cast<size_t>(kind - 0xA);
            tones[degree] = true;
            // Odd values are raised and even ones lowered, with the style in the steps of two: 3
            // gives alteration 1 and style 1, 4 gives alteration 2 and style 1. Zero holds no
            // style, so ChordAddStyle then keeps its value.
            const int alteration = v == 0 ? 0 : v % 2 ? 1 : 2;
            ChordAddition[degree] = alteration;
            if (v != 0) ChordAddStyle = (v - alteration) / 2;
            break;
        }
        default: break; // 0xF0 and above, and unknown kinds
        }
    }
    CBChordMinor->SetDown(minor);
    CBChordMajor->SetDown(major);
    CBChordSus->SetDown(sus);
    CBChordOmit->SetDown(omit);
    CBChordPlace->SetDown(place);
    CBChordBracket->SetDown(bracket);
    CBChordAdd->SetDown(add);
    const auto buttons = AddButtons();
    for (size_t i = 0; i < 5; ++i) buttons[i]->SetDown(tones[i]);
    if (Code[1] == 1) {
        const uint8_t bass = Code[a + 2];
        SetChordNote1(bass & 0x0F);
        CBChordNote1->SetDown(true);
        CBChordBemol1->SetDown(bass >> 4 == 2);
        CBChordDiesis1->SetDown(bass >> 4 == 1);
    } else {
        for (TECCharButton* b : {CBChordNote1, CBChordBemol1, CBChordDiesis1}) b->SetDown(false);
    }
    ShowAdditions();
}

void TFChords::InsertUserChord(const TCvChordDescription& Chord)
{
    TDocumentServices* window = ActiveEditor();
    if (!window) return;
    static const char Letters[] = "CDEFGAB";
    TCvChordRecord root;
    std::string text(1, Letters[ChordNote % 7]);
    if (CBChordBemol->Down())
        text += "b";
    else if (CBChordDiesis->Down())
        text += "#";
    root.Text = text;
    std::vector<TCvChordRecord> tokens{root};
    // The root text, such as G# for ChordNote 4 with the sharp pressed, must be the first token,
    // since the description's own tokens follow it.
    tokens.insert(tokens.end(), Chord.Tokens.begin(), Chord.Tokens.end());
    // The byte code is left empty here, and the symbol's content travels in the tokens.
    const uint8_t empty[2] = {0, 0};
    window->DocumentScore().SetChordSymbol(empty, 2, &tokens, PaletteViews::ObjectLevel(window->DocumentScore()));
}

void TFChords::ApplyUserFrame(TFUserFrame* Popup)
{
    if (FillingFrame || !Popup) return;
    TDocumentServices* window = ActiveEditor();
    if (!window) return;
    const std::vector<uint8_t> code = BuildChordCode();
    const int strings = Popup->StringCount();
    const int rows = Popup->UsedFretCount();
    std::vector<uint8_t> flags(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) flags[static_cast<size_t>(r)] = Popup->GetFretFlag(r);
    // Three bytes per string, lowest first: a mark of 0x030201 is stored as 1, 2, 3.
    std::vector<uint8_t> marks(static_cast<size_t>(strings) * 3);
    for (int s = 0; s < strings; ++s) {
        const int32_t mark = Popup->GetStringMark(s);
        for (int b = 0; b < 3; ++b) marks[static_cast<size_t>(s * 3 + b)] = static_cast<uint8_t>(mark >> (8 * b));
    }
    // The flags array has one entry per used fret, so its length is rows and not FretCount(); both
    // numbers are passed on.
    window->DocumentScore().SetChordFrame(code.data(), code.size(), flags.data(), marks.data(), strings,
                                          Popup->FretCount(), rows, Popup->StartFret(),
                                          PaletteViews::ObjectLevel(window->DocumentScore()));
}
