// The main window's side of the palette protocol: the palette forms of the
// tool pages, the tool cursor, re-applying the active tool and the routes
// to the Point tool, the note value and the palettes' keys.
#include "controls/ECCharButton.h"
#include "controls/ECMenuItem.h"
#include "controls/ECPageControl.h"
#include "dialogs/SymbolDialogs.h"
#include "libraries/ECGuitar.h"
#include "palettes/Chords.h"
#include "palettes/Design.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Expanded.h"
#include "palettes/Guitar.h"
#include "palettes/Intervals.h"
#include "palettes/Keyboard.h"
#include "palettes/Modify.h"
#include "palettes/Navigator.h"
#include "palettes/Notes.h"
#include "palettes/PaletteViews.h"
#include "palettes/Piano.h"
#include "palettes/Playing.h"
#include "palettes/Recording.h"
#include "palettes/Symbols.h"
#include "palettes/Terms.h"
#include "platform/ScreenCursors.h"
#include "score/model/Score.h"
#include "score/ui/Dynamics.h"
#include "score/ui/Effects.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

// Palettes and ToolSheets run parallel, so the index of the sheet is also that of its palette. The
// result is null for an unknown sheet and for one whose palette has been destroyed.
TFPalette* TFProgramModule::PaletteOfSheet(const TECTabSheet* Sheet) const
{
    if (!Sheet) return nullptr;
    for (size_t p = 0; p < Palettes.size(); ++p)
        if (ToolSheets[p] == Sheet) return Palettes[p];
    return nullptr;
}

// The unchecked casts of this and the following accessors rely on MakePaletteForms putting exactly
// that class into each slot. A slot is null before that call and again once its form is destroyed,
// so callers test the result.
TFNotes* TFProgramModule::Notes() const { return static_cast<TFNotes*>(Palettes[tpNotes]); }

TFPiano* TFProgramModule::Piano() const { return static_cast<TFPiano*>(Palettes[tpPiano]); }

TFKeyboard* TFProgramModule::Keyboard() const { return static_cast<TFKeyboard*>(Palettes[tpKeyboard]); }

void TFProgramModule::ApplyNoteNamesToPiano()
{
    if (TFPiano* piano = Piano()) piano->MKKeyboard->SetKeys(NaturalNoteLetters());
}

void TFProgramModule::RefreshGuitarPalette()
{
    if (TFGuitar* guitar = Guitar(); guitar && guitar->GGuitar) guitar->GGuitar->update();
}
TFSymbols* TFProgramModule::Symbols() const { return static_cast<TFSymbols*>(Palettes[tpSymbols]); }
TFExpanded* TFProgramModule::Expanded() const { return static_cast<TFExpanded*>(Palettes[tpExpanded]); }

TFGuitar* TFProgramModule::Guitar() const { return static_cast<TFGuitar*>(Palettes[tpGuitar]); }

TFIntervals* TFProgramModule::Intervals() const { return static_cast<TFIntervals*>(Palettes[tpIntervals]); }

TFModify* TFProgramModule::Modify() const { return static_cast<TFModify*>(Palettes[tpModify]); }

void TFProgramModule::UpdateModifyButtons()
{
    if (TFModify* modify = Modify()) modify->UpdateButtons();
}

// A name the menu does not know is ignored.
void TFProgramModule::MenuItemClick(const std::string& Name)
{
    if (TECMenuItem* item = MenuItem(Name)) item->Click();
}

bool TFProgramModule::MainKeyDown(int Key, int Modifiers)
{
    // Modifiers has to carry the bits of Qt::KeyboardModifiers, as the cast passes them on
    // unchanged.
    return FormKeyDown(Key, static_cast<Qt::KeyboardModifiers>(Modifiers));
}

void TFProgramModule::ShowPerformancePopup(QWidget* Control, bool Effects)
{
    // The cast gives both branches a common type; pointers to two unrelated popup classes could
    // not share one conditional expression.
    TFSettingsPopup* popup = Effects ? static_cast<TFSettingsPopup*>(new TFEffects(*this, this))
                                     : new TFDynamics(*this, Terms(), this, ProgramSettings());
    BrevantInterface::PlacePopupUnder(Control, popup);
    popup->show();
}

TFPlaying* TFProgramModule::PlayingPalette() const { return static_cast<TFPlaying*>(Palettes[tpPlaying]); }

TFRecording* TFProgramModule::RecordingPalette() const { return static_cast<TFRecording*>(Palettes[tpRecording]); }

TFNavigator* TFProgramModule::NavigatorPalette() const { return static_cast<TFNavigator*>(Palettes[tpNavigator]); }

void TFProgramModule::SetPaletteActive(const TECTabSheet* Sheet, bool Active)
{
    const TPalette palette = PaletteOf(Sheet);
    // tpCount is the answer for a sheet that belongs to no palette, and would be no valid index
    // into the flags.
    if (palette != tpCount) FPaletteActive[static_cast<size_t>(palette)] = Active;
}

void TFProgramModule::SetMenuItemChecked(const std::string& Name, bool Checked)
{
    if (TECMenuItem* item = MenuItem(Name)) item->SetChecked(Checked);
}

// Splits a key number into octave, letter from 0 to 6 and colour. Key 60 gives octave 5, letter 0,
// white; key 61 the same letter in black; key 70 has remainder 10 and gives letter 5, black. The
// mask keeps the number within 0 to 127, so the octave runs from 0 to 10.
TFProgramModule::TPianoKey TFProgramModule::PianoKeyOf(int Key)
{
    static const int letters[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static const bool blacks[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const int key = Key & 0x7F;
    return {key / 12, letters[key % 12], blacks[key % 12]};
}

void TFProgramModule::ReleasePianoKeys()
{
    if (TFPiano* piano = Piano()) piano->MKKeyboard->ReleaseAllKeys();
}

// Shows one MIDI message on the guitar and the piano independently. Each is updated only while its
// page is active or its separate form is visible, so hidden palettes cost no repainting here.
void TFProgramModule::ShowMidiOnPalettes(uint8_t Status, uint8_t Key, uint8_t Value)
{
    if (FDestroyed) return;
    // Stands before the test of the setting, so pressed keys are released even when showing notes
    // has been switched off meanwhile.
    if (Status == 255 && Key == 47) ReleasePianoKeys();
    if (!BoolSetting(psShowPianoNote)) return;
    const QWidget* guitarForm = PaletteForm(tpGuitar);
    if (TFGuitar* guitar = Guitar();
        guitar && (PCTools->ActivePage() == ToolSheets[tpGuitar] || (guitarForm && guitarForm->isVisible()))) {
        // A note-on of velocity 0 ends its note.
        const bool off = (Status & 0xF0) == 0x80 || ((Status & 0xF0) == 0x90 && Value == 0);
        // Rewrites a silent note-on as a note-off and keeps the channel in the low four bits: 0x93
        // with velocity 0 becomes 0x83. Other messages pass with their status unchanged.
        guitar->ShowMidiNote(static_cast<uint8_t>(off ? 0x80 | (Status & 0x0F) : Status), Key);
    }
    TFPiano* piano = Piano();
    const QWidget* form = PaletteForm(tpPiano);
    if (!piano || !(PCTools->ActivePage() == ToolSheets[tpPiano] || (form && form->isVisible()))) return;
    const TPianoKey key = PianoKeyOf(Key);
    // The channel is masked out, so notes of all channels share the one keyboard. Messages of
    // other kinds match neither branch below and change nothing.
    const int kind = Status & 0xF0;
    // A note-on of velocity 0 ends its note: shown pressed it would stay so.
    if (kind == 0x90 && Value > 0)
        piano->MKKeyboard->PressKey(key.Octave, key.Letter, key.Black);
    else if (kind == 0x80 || kind == 0x90)
        piano->MKKeyboard->ReleaseKey(key.Octave, key.Letter, key.Black);
}

// Builds the palettes in one repeated pattern: fill the slot, attach the tool sheet, hook the
// destruction, then register the form, in most cases with a callback that arranges its contents. A
// new palette needs all of these steps, because the accessors, the sheet lookups and the menu rely
// on the slot and the sheet agreeing.
void TFProgramModule::MakePaletteForms()
{
    auto* notes = new TFNotes(this);
    Palettes[tpNotes] = notes;
    notes->SetSheet(ToolSheets[tpNotes]);
    // Empties the slot when the form dies, so Notes() answers null instead of a dangling pointer.
    // The same hook follows for every palette below.
    connect(notes, &QObject::destroyed, this, [this] { Palettes[tpNotes] = nullptr; });
    SetPaletteForm(tpNotes, notes, [notes] { notes->ArrangeClient(); });
    auto* piano = new TFPiano(this);
    Palettes[tpPiano] = piano;
    piano->SetSheet(ToolSheets[tpPiano]);
    connect(piano, &QObject::destroyed, this, [this] { Palettes[tpPiano] = nullptr; });
    SetPaletteForm(tpPiano, piano, [piano] { piano->ArrangeControls(); });
    auto* keyboard = new TFKeyboard(this);
    Palettes[tpKeyboard] = keyboard;
    keyboard->SetSheet(ToolSheets[tpKeyboard]);
    connect(keyboard, &QObject::destroyed, this, [this] { Palettes[tpKeyboard] = nullptr; });
    SetPaletteForm(tpKeyboard, keyboard, [keyboard] { keyboard->ArrangeControls(); });
    auto* symbols = new TFSymbols(this);
    Palettes[tpSymbols] = symbols;
    symbols->SetSheet(ToolSheets[tpSymbols]);
    connect(symbols, &QObject::destroyed, this, [this] { Palettes[tpSymbols] = nullptr; });
    SetPaletteForm(tpSymbols, symbols, [symbols] { symbols->PClientResize(); });
    auto* expanded = new TFExpanded(this);
    Palettes[tpExpanded] = expanded;
    expanded->SetSheet(ToolSheets[tpExpanded]);
    // Captures nothing and works on the palette passed in, which also becomes the popup's parent,
    // so the popup cannot outlive the palette it serves.
    expanded->OnShowAllSymbols = [](TFExpanded& Palette) {
        auto* popup = new TFAllSymbols(&Palette);
        BrevantInterface::PlacePopupUnder(Palette.CBSymbols, popup);
        popup->show();
    };
    connect(expanded, &QObject::destroyed, this, [this] { Palettes[tpExpanded] = nullptr; });
    SetPaletteForm(tpExpanded, expanded, [expanded] { expanded->PClientResize(); });
    auto* terms = new TFTerms(Terms(), this);
    Palettes[tpTerms] = terms;
    terms->SetSheet(ToolSheets[tpTerms]);
    connect(terms, &QObject::destroyed, this, [this] { Palettes[tpTerms] = nullptr; });
    SetPaletteForm(tpTerms, terms, [terms] { terms->PClientResize(); });
    // The Chords palette exists from the libraries' start, which read its user chords.
    TFChords* chords = FChords ? FChords : new TFChords(this);
    chords->hide();
    Palettes[tpChords] = chords;
    chords->SetSheet(ToolSheets[tpChords]);
    connect(chords, &QObject::destroyed, this, [this] { Palettes[tpChords] = nullptr; });
    SetPaletteForm(tpChords, chords, [chords] { chords->ArrangeClient(); });
    auto* design = new TFDesign(this);
    Palettes[tpDesign] = design;
    design->SetSheet(ToolSheets[tpDesign]);
    connect(design, &QObject::destroyed, this, [this] { Palettes[tpDesign] = nullptr; });
    SetPaletteForm(tpDesign, design, [design] { design->ArrangeClient(); });
    // The Guitar palette exists from the libraries' start, which read the guitar list.
    TFGuitar* guitar = FGuitar ? FGuitar : new TFGuitar(this);
    guitar->hide();
    Palettes[tpGuitar] = guitar;
    guitar->SetSheet(ToolSheets[tpGuitar]);
    connect(guitar, &QObject::destroyed, this, [this] { Palettes[tpGuitar] = nullptr; });
    SetPaletteForm(tpGuitar, guitar, [guitar] { guitar->ArrangeControls(); });
    auto* intervals = new TFIntervals(this);
    Palettes[tpIntervals] = intervals;
    intervals->SetSheet(ToolSheets[tpIntervals]);
    connect(intervals, &QObject::destroyed, this, [this] { Palettes[tpIntervals] = nullptr; });
    SetPaletteForm(tpIntervals, intervals, [intervals] { intervals->ArrangeControls(); });
    auto* modify = new TFModify(this);
    Palettes[tpModify] = modify;
    modify->SetSheet(ToolSheets[tpModify]);
    connect(modify, &QObject::destroyed, this, [this] { Palettes[tpModify] = nullptr; });
    SetPaletteForm(tpModify, modify, [modify] { modify->ArrangeControls(); });
    auto* recording = new TFRecording(this);
    Palettes[tpRecording] = recording;
    recording->SetSheet(ToolSheets[tpRecording]);
    connect(recording, &QObject::destroyed, this, [this] { Palettes[tpRecording] = nullptr; });
    SetPaletteForm(tpRecording, recording, [recording] { recording->ArrangeControls(); });
    auto* playing = new TFPlaying(this);
    Palettes[tpPlaying] = playing;
    playing->SetSheet(ToolSheets[tpPlaying]);
    connect(playing, &QObject::destroyed, this, [this] { Palettes[tpPlaying] = nullptr; });
    SetPaletteForm(tpPlaying, playing);
    auto* navigator = new TFNavigator(this);
    Palettes[tpNavigator] = navigator;
    navigator->SetSheet(ToolSheets[tpNavigator]);
    connect(navigator, &QObject::destroyed, this, [this] { Palettes[tpNavigator] = nullptr; });
    SetPaletteForm(tpNavigator, navigator);
}

void TFProgramModule::SetToolCursor(const std::string& Name)
{
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    // The image is loaded into the shared crToolCursor entry before the score is told to use it.
    // Only the active editor's score is told, and an empty name passes 0 instead of 5.
    ScreenCursors::Load(crToolCursor, Name);
    PaletteViews::SetToolCursor(editor->CvScore, Name.empty() ? 0 : 5, false);
}

void TFProgramModule::ReapplyActiveTool()
{
    // While the palettes are still being made, their slots and sheets may be half filled, so
    // nothing is applied yet.
    if (FPaletteCreation) return;
    UpdateModifyButtons();
    TECTabSheet* sheet = GetActiveToolSheet();
    static const TPalette withTool[] = {tpNotes,     tpSymbols, tpExpanded, tpTerms,  tpChords,
                                        tpIntervals, tpDesign,  tpPiano,    tpGuitar, tpKeyboard};
    // The first sheet that matches ends the search, even if its palette is gone, so the clearing
    // below is left to pages without a tool. A null sheet must not be compared, as it would equal
    // an unset entry of ToolSheets.
    for (TPalette p : withTool)
        if (sheet && sheet == ToolSheets[static_cast<size_t>(p)]) {
            if (TFPalette* palette = Palettes[static_cast<size_t>(p)]) palette->ActivateTool();
            // The slot is emptied when the palette is destroyed, so comparing it with FChords
            // makes sure the pointer still stands for the live palette. The chord is shown after
            // the tool has been activated.
            if (p == tpChords && FChords && Palettes[tpChords] == FChords) FChords->ShowSelectedChord();
            return;
        }
    // Reached with no active sheet or on the Modify, Navigator, Playing and Recording pages, which
    // have no entry in withTool. The score then drops the tool left by the page before.
    TFFileEditor* editor = GetActiveEditor();
    if (!editor) return;
    PaletteViews::ClearActiveTool(editor->CvScore);
    editor->SetPlaybackEditorsTool(0);
    editor->CvScore.ToneModify = ProgramSettings()->ReadBool("Notes", "ToneModify", true);
}

// Answers false when no page is active or the page has no palette.
bool TFProgramModule::IsPointToolDown()
{
    TFPalette* palette = PaletteOfSheet(GetActiveToolSheet());
    return palette && palette->IsPointDown();
}

void TFProgramModule::PressPointTool()
{
    if (TFPalette* palette = PaletteOfSheet(GetActiveToolSheet())) palette->PressPoint();
}

// Returns 0 whenever the Notes page is not the active one, so callers can tell that no note value
// is in force. SetNotesDuration ignores its value under the same condition.
int TFProgramModule::GetNotesDuration()
{
    TFNotes* notes = Notes();
    return notes && GetActiveToolSheet() == ToolSheets[tpNotes] ? notes->GetDuration() : 0;
}

void TFProgramModule::SetNotesDuration(int Ticks)
{
    TFNotes* notes = Notes();
    if (notes && GetActiveToolSheet() == ToolSheets[tpNotes]) notes->SetDuration(Ticks);
}

// Asks the Notes, Piano and Recording pages in turn. A style counts only while its page is active
// and its drum button is down, so a choice left on a hidden page has no effect.
int TFProgramModule::GetActiveDrumNote()
{
    // The chosen drum style is the score's drum instrument of the same index
    // (the drum map's slot), 255 the standard style.
    TFNotes* notes = Notes();
    if (notes && GetActiveToolSheet() == ToolSheets[tpNotes] && notes->Down(notes->CBDrumNote))
        return notes->DrumStyle & 0xFF;
    // The mask keeps the result within one byte; a style of -1 would come out as 255, the standard
    // style.
    TFPiano* piano = Piano();
    if (piano && GetActiveToolSheet() == ToolSheets[tpPiano] && piano->Down(piano->CBDrumNote))
        return piano->DrumStyle & 0xFF;
    TFRecording* recording = RecordingPalette();
    if (recording && GetActiveToolSheet() == ToolSheets[tpRecording] && recording->Choices().DrumNote)
        return recording->DrumStyle();
    return 255;
}

// Chords and Design have a level of their own; every other page, Notes included, uses that of the
// Symbols palette. The level goes to the scores of all open editors, not just the active one.
void TFProgramModule::ApplyToolLevelToViews()
{
    TECTabSheet* sheet = GetActiveToolSheet();
    TPalette source = tpSymbols;
    if (sheet == ToolSheets[tpChords]) source = tpChords;
    if (sheet == ToolSheets[tpDesign]) source = tpDesign;
    TFPalette* palette = Palettes[static_cast<size_t>(source)];
    // Without a palette or a level to offer, the views keep the level they have.
    if (!palette || !palette->HasLevel()) return;
    for (TFFileEditor* editor : Editors()) PaletteViews::SetActiveLevel(editor->CvScore, palette->Level());
}

// Picks its target by the same rule as ApplyToolLevelToViews. The two choices must stay alike, or
// a level would be set on one palette and read from another.
void TFProgramModule::SetToolLevel(int Value)
{
    TECTabSheet* sheet = GetActiveToolSheet();
    TPalette target = tpSymbols;
    if (sheet == ToolSheets[tpChords]) target = tpChords;
    if (sheet == ToolSheets[tpDesign]) target = tpDesign;
    if (TFPalette* palette = Palettes[static_cast<size_t>(target)]) palette->SetLevel(Value);
}

// Works whichever page is active, so the chord, guitar and modify palettes also follow the
// selection while they are out of sight or in forms of their own.
void TFProgramModule::RefreshSelectionPalettes()
{
    if (FChords && Palettes[tpChords] == FChords) FChords->ShowSelectedChord();
    if (TFGuitar* guitar = Guitar()) guitar->ShowSelection();
    UpdateModifyButtons();
}

// Offers a key to the palette of the active page and to no other. False means the key was not
// taken, which is also the answer on the Modify and Navigator pages, as they are not in the table,
// and for a page whose palette is gone.
bool TFProgramModule::PaletteKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    TECTabSheet* sheet = GetActiveToolSheet();
    static const TPalette order[] = {tpRecording, tpPlaying,   tpNotes,  tpSymbols, tpExpanded, tpTerms,
                                     tpChords,    tpIntervals, tpDesign, tpPiano,   tpGuitar,   tpKeyboard};
    for (TPalette p : order)
        if (sheet && sheet == ToolSheets[static_cast<size_t>(p)]) {
            TFPalette* palette = Palettes[static_cast<size_t>(p)];
            return palette && palette->RouteKey(Key, Shift);
        }
    return false;
}
