// The Chords palette's strip: the user chords of the chord library, or in
// frame mode the chord frames the current guitar holds for the palette's
// chord; entering a strip button's chord, the diagram popup, the guitar kind
// and saving a chord or a frame.
#include "controls/Action.h"
#include "controls/ECCharButton.h"
#include "libraries/Guitars.h"
#include "palettes/Chords.h"
#include "palettes/Guitar.h"
#include "palettes/GuitarName.h"
#include "palettes/PaletteViews.h"
#include "palettes/UserFrame.h"
#include "platform/Canvas.h"
#include "platform/Text.h"
#include "score/model/ItemKinds.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/ProgramServices.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The x position at which the strip stops taking buttons: 1760 on a screen 1920 wide, 864 when
// there is no primary screen.
int StripLimit()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (screen ? screen->geometry().width() : 1024) - 160;
}

} // namespace

// GuitarKind comes from the settings without a range check, so this is where it is checked.
// Callers must handle null, which means no guitar library or an index outside it. The guitar stays
// owned by the library.
TCvGuitarDescription* TFChords::CurrentGuitar() const
{
    if (!FGuitar || GuitarKind < 0 || GuitarKind >= static_cast<int>(FGuitar->Guitars.size())) return nullptr;
    return FGuitar->Guitars[static_cast<size_t>(GuitarKind)].get();
}

// Compares only the bytes the palette's code declares, so a longer stored code matches when it
// begins with them. An empty or malformed palette code matches nothing.
bool TFChords::FrameMatches(const Guitars::TCvFrame& Frame, const std::vector<uint8_t>& Code)
{
    const size_t size = CodeSize(Code);
    const std::vector<uint8_t>& own = Frame.ChordCode();
    // A stored code shorter than the palette's is no match: nothing is read past it.
    return size > 0 && own.size() >= size && std::equal(Code.begin(), Code.begin() + size, own.begin());
}

// The first two bytes are lengths of what follows them. A code starting 3, 1 takes 2 + 3 + 1 = 6
// bytes; if the vector holds only 5, the result is 0, which callers treat as no code.
size_t TFChords::CodeSize(const std::vector<uint8_t>& Code)
{
    if (Code.size() < 2) return 0;
    const size_t size = 2u + Code[0] + Code[1];
    return size <= Code.size() ? size : 0;
}

void TFChords::RebuildButtons() { RebuildButtons(StripLimit()); }

void TFChords::RebuildButtons(int Limit)
{
    // Frame mode without a current guitar shows the user chords.
    if (FAddition == amFrame && CurrentGuitar())
        RebuildFrameStrip(Limit);
    else
        RebuildChordStrip(Limit);
}

// Runs on the guitar library's notice. The strip buttons map to raw frame pointers of that
// library, so the mapping is dropped before anything is looked up or painted again.
void TFChords::GuitarLibraryChanged()
{
    // New buttons: none stays pressed on a frame that is gone.
    FreeFrameButtons();
    if (FAddition == amFrame) RebuildButtons();
}

void TFChords::FreeFrameButtons()
{
    // Cleared before the buttons are deleted, because the map is keyed by them.
    FButtonFrames.clear();
    for (TECCharButton* button : FFramePool) delete button;
    FFramePool.clear();
}

// Walks the current guitar's frames and gives a button to each one that matches the palette's
// chord. Pool buttons are reused in order, so the same button may stand for another frame after
// each rebuild; FButtonFrames holds the current pairing.
void TFChords::RebuildFrameStrip(int Limit)
{
    TCvGuitarDescription* guitar = CurrentGuitar();
    if (!guitar) return;
    const std::vector<uint8_t> code = BuildChordCode();
    int x = 2;
    size_t used = 0;
    // The limit is tested against a button's left edge, so the last one may reach past it. With a
    // limit of 1760 the edges run 2, 60, ... 1742, which makes 31 buttons.
    for (int i = 0; i < guitar->FrameCount() && x < Limit; ++i) {
        Guitars::TCvFrame* frame = guitar->GetFrame(i);
        if (!frame || !FrameMatches(*frame, code)) continue;
        if (used == FFramePool.size()) {
            auto* button = new TECCharButton(PFrames);
            button->setObjectName(QString("CBFrame%1").arg(used));
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetGroupIndex(1);
            button->SetAllowAllUp(true);
            button->SetCustomDraw(true);
            button->OnDrawCharButton = [this](TObject* Sender, TCanvas& Canvas, TRect R) {
                auto* b = static_cast<TECCharButton*>(Sender);
                // The frame is looked up at paint time rather than captured, because a rebuild can
                // give this button another frame.
                if (const Guitars::TCvFrame* f = ButtonFrame(b)) DrawFrameThumbnail(Canvas, *f, R, b->Down());
            };
            button->SetOnClick([this](TObject* Sender) { StripButtonClick(static_cast<TECCharButton*>(Sender)); });
            FFramePool.push_back(button);
        }
        TECCharButton* button = FFramePool[used++];
        FButtonFrames[button] = frame;
        button->setGeometry(x, 0, 57, 56);
        // A reused button may keep its place and size, so the repaint is requested explicitly for
        // its new frame.
        button->update();
        button->show();
        x += 58;
    }
    // Buttons left over from a longer strip go, each map entry before its button, so no key
    // outlives the button it points to.
    while (FFramePool.size() > used) {
        FButtonFrames.erase(FFramePool.back());
        delete FFramePool.back();
        FFramePool.pop_back();
    }
    PFrames->setGeometry(PFrames->x(), 4, x, 56);
    PFrames->show();
    PChords->hide();
    // Tells SetAdditionMode that it can show this strip without building it.
    FFrameStripBuilt = true;
}

// Lays the user chords out in columns of three, 58 pixels apart, with rows at 0, 19 and 38.
// Buttons are keyed by chord, so a chord that moved in the list keeps its button and only changes
// place.
void TFChords::RebuildChordStrip(int Limit)
{
    int x = 0, row = 0;
    size_t shown = 0;
    for (; shown < UserChords.size() && x < Limit; ++shown) {
        TCvChordDescription* chord = UserChords[shown].get();
        // Chords are loaded when they first need a button; the loop ends at the limit, so those
        // beyond it are not loaded here.
        if (!chord->Loaded) {
            try {
                chord->Load();
            } catch (const Exception&) {
                // An unreadable chord keeps its empty name.
            }
        }
        TECCharButton* button = ChordButton(chord);
        if (!button) {
            button = new TECCharButton(PChords);
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetGroupIndex(1);
            button->SetAllowAllUp(true);
            button->SetOnClick([this](TObject* Sender) { StripButtonClick(static_cast<TECCharButton*>(Sender)); });
            FButtons[chord] = button;
        }
        button->SetCaption(QString::fromStdString(Text::AnsiToUtf8(Chord::ChordDescriptionText(*chord))));
        button->setToolTip(QString::fromStdString(Text::AnsiToUtf8(chord->Description)));
        button->setGeometry(x, row * 19, 57, 18);
        button->show();
        if (++row == 3) {
            row = 0;
            x += 58;
        }
    }
    // Counts a partly filled column at full width. Four chords end the loop with x = 58 and row =
    // 1, so the strip becomes 116 wide.
    if (row > 0) x += 58;
    // Chords beyond the limit lose any button they had when the strip reached further.
    for (size_t i = shown; i < UserChords.size(); ++i) FreeButton(UserChords[i].get());
    PChords->setGeometry(PChords->x(), 4, x, 56);
    PChords->show();
    PFrames->hide();
    FChordStripBuilt = true;
}

// Null also tells that the button belongs to the chord strip, which StripButtonClick relies on.
Guitars::TCvFrame* TFChords::ButtonFrame(const TECCharButton* Button) const
{
    const auto it = FButtonFrames.find(Button);
    return it == FButtonFrames.end() ? nullptr : it->second;
}

TCvChordDescription* TFChords::ButtonChord(const TECCharButton* Button) const
{
    // A search by value, since the map is keyed by chord. The keys are const pointers to chords
    // that UserChords owns as non-const, hence the cast.
    for (const auto& [chord, button] : FButtons)
        if (button == Button) return const_cast<TCvChordDescription*>(chord);
    return nullptr;
}

void TFChords::StripButtonClick(TECCharButton* Button)
{
    const bool frame = ButtonFrame(Button) != nullptr;
    // The diagram popup being filled does not reach the frame strip.
    if (frame && FillingFrame) return;
    // Outside quick input the click enters nothing and the button keeps its state, so
    // DownStripButton can find it.
    if (InputMode() != imQuick) return;
    // Released first, so that a quick entry leaves no strip button pressed.
    Button->SetDown(false);
    InsertUserChordOrFrame(Button);
}

TECCharButton* TFChords::DownStripButton() const
{
    if (FAddition == amFrame) {
        for (TECCharButton* b : FFramePool)
            if (b->Down()) return b;
        return nullptr;
    }
    for (const auto& [chord, button] : FButtons)
        if (button->Down()) return button;
    return nullptr;
}

// Enters the button's content in the form the addition mode asks for: a chord frame, separate
// notes, or the chord itself. Without an active editor, or when the button has no matching frame
// or chord, no content is entered.
void TFChords::InsertUserChordOrFrame(TECCharButton* Button)
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor || !Button) return;
    editor->ApplyTextStyle();
    TCvScore& score = editor->DocumentScore();
    if (FAddition == amFrame) {
        const Guitars::TCvFrame* frame = ButtonFrame(Button);
        const TCvGuitarDescription* guitar = CurrentGuitar();
        if (!frame || !guitar) return;
        const std::vector<uint8_t> code = BuildChordCode();
        const int strings = guitar->StringCount();
        // Three bytes a string, laid end to end: string s starts at s * 3, and six strings take 18
        // bytes.
        std::vector<uint8_t> marks(static_cast<size_t>(strings) * 3, 0);
        for (int s = 0; s < strings; ++s) {
            Guitars::TStringMark mark{};
            frame->GetStringMark(s, mark);
            std::copy(mark.begin(), mark.end(), marks.begin() + s * 3);
        }
        std::vector<uint8_t> flags(frame->FretRows(), 0);
        for (int r = 0; r < frame->FretRows(); ++r) flags[static_cast<size_t>(r)] = frame->GetFretFlag(r);
        score.SetChordFrame(code.data(), CodeSize(code), flags.data(), marks.data(), strings, guitar->FretCount(),
                            frame->FretRows(), frame->StartFret(), PaletteViews::ObjectLevel(score));
        return;
    }
    const TCvChordDescription* chord = ButtonChord(Button);
    if (!chord) return;
    if (FAddition == amNotes) {
        std::vector<TCvChordNote> notes;
        for (const TCvItem* item : chord->Items()) {
            // Items other than notes are skipped, and notes after the 49th are dropped.
            if (item->Kind() != ikNote || notes.size() >= 49) continue;
            const uint8_t pitch = item->GetU8(NoteBlock::Pitch);
            // The low four bits are the step and the high four the octave; ChordNote shifts the
            // step and 1 makes it count from 1. Pitch 0x46 with ChordNote 2 gives 6 + 2 + 1 = 9,
            // which carries to step 2 in octave 5.
            int step = (pitch & 0x0F) + ChordNote + 1;
            int octave = pitch >> 4;
            if (step > 7) {
                step -= 7;
                ++octave;
            }
            TCvChordNote note;
            note.Step = static_cast<uint8_t>(step);
            note.Octave = static_cast<uint8_t>(octave);
            // The palette's flat or sharp applies only as a default; flat is tested first.
            note.Modifier = CBChordBemol->Down() ? 50 : CBChordDiesis->Down() ? 52 : 0;
            // An accidental on the note itself replaces the palette's choice: value 2 gives 52,
            // the same as the sharp button. If several qualify, the last one counts.
            if (const auto* owner = dynamic_cast<const TCvItemListOwner*>(item))
                for (const TCvItem* mark : owner->Items())
                    if (mark->Kind() == ikAccidental && mark->GetU8(MarkBlock::Value) <= 6)
                        note.Modifier = static_cast<uint8_t>(50 + mark->GetU8(MarkBlock::Value));
            notes.push_back(note);
        }
        if (!notes.empty()) score.InsertChordNotes(static_cast<int>(notes.size()), notes.data(), true, ChordDuration);
        return;
    }
    InsertUserChord(*chord);
}

// Draws the grid with 6 pixel cells, centred in R. Six strings and four rows make 30 by 24, which
// in a 57 by 56 rectangle starts 13 from the left and 16 from the top.
void TFChords::DrawFrameThumbnail(TCanvas& Canvas, const Guitars::TCvFrame& Frame, const TRect& R, bool Pressed)
{
    auto draw = [&](int DX, int DY, TColor Color) {
        const int strings = static_cast<int>(Frame.StringMarks().size());
        const int rows = Frame.FretRows();
        if (strings == 0) return;
        const int gridW = (strings - 1) * 6, gridH = rows * 6;
        const int left = R.Left + (R.Width() - gridW) / 2 + DX;
        const int top = R.Top + (R.Height() - gridH) / 2 + DY;
        Canvas.SetPenColor(Color);
        Canvas.SetPenWidth(1);
        Canvas.SetPenStyle(psSolid);
        for (int s = 0; s < strings; ++s) {
            Canvas.MoveTo(left + s * 6, top);
            Canvas.LineTo(left + s * 6, top + gridH + 1);
        }
        for (int r = 0; r <= rows; ++r) {
            Canvas.MoveTo(left, top + r * 6);
            Canvas.LineTo(left + gridW + 1, top + r * 6);
        }
        // A frame that starts at the first fret gets a second line above the grid.
        if (Frame.StartFret() == 0) {
            Canvas.MoveTo(left, top - 2);
            Canvas.LineTo(left + gridW + 1, top - 2);
        }
        Canvas.SetFontName("Arial");
        Canvas.SetFontSize(6);
        Canvas.SetFontStyle(0);
        Canvas.SetFontColor(Color);
        Canvas.SetBrushStyle(bsClear);
        const auto& marks = Frame.StringMarks();
        for (int s = 0; s < strings; ++s) {
            const Guitars::TStringMark& m = marks[static_cast<size_t>(s)];
            const std::string finger = m[1] == 255 ? "X" : m[1] == 0 ? "0" : std::to_string(m[1]);
            Canvas.TextOut(left + s * 6 - Canvas.TextWidth(finger) / 2, top - 12, finger);
        }
        Canvas.SetBrushColor(Color);
        Canvas.SetBrushStyle(bsSolid);
        for (int s = 0; s < strings; ++s) {
            const Guitars::TStringMark& m = marks[static_cast<size_t>(s)];
            // Strings marked "0" or "X", or without a row, show only the text above the grid.
            if (m[1] == 0 || m[1] == 255 || m[2] == 0) continue;
            int last = s;
            // Rows count from 1 in the marks but from 0 in the flags. A flagged row is drawn as a
            // bar to the last string; otherwise the bar reaches the last later string with the
            // same finger and row. Finger 1 in row 1 on strings 0 and 5 therefore gives one bar
            // across all six.
            if (Frame.GetFretFlag(m[2] - 1) != 0) {
                last = strings - 1;
            } else {
                for (int o = s + 1; o < strings; ++o)
                    if (marks[static_cast<size_t>(o)][2] == m[2] && marks[static_cast<size_t>(o)][1] == m[1]) last = o;
            }
            const int rowTop = top + (m[2] - 1) * 6;
            const int right = last == s ? left + s * 6 + 2 : left + last * 6 + 3;
            Canvas.RoundRect(left + s * 6 - 2, rowTop + 2, right + 1, rowTop + 6, 4, 4);
        }
        if (Frame.StartFret() > 0) {
            // StartFret counts from 0 and the label from 1, so 4 is written as "5".
            const std::string fret = std::to_string(Frame.StartFret() + 1);
            Canvas.SetBrushStyle(bsClear);
            Canvas.TextOut(left - Canvas.TextWidth(fret) - 3, top - Canvas.TextHeight(fret) / 2, fret);
        }
    };
    // The gray copy is drawn first so that the black one lies over it.
    if (Pressed) {
        draw(1, 1, clGray);
        draw(-1, -1, clBlack);
    } else {
        draw(0, 0, clBlack);
    }
}

TFGuitarName* TFChords::CBGuitarKindButtonClick()
{
    auto* popup = new TFGuitarName(window());
    BrevantInterface::PlacePopupUnder(CBGuitarKind, popup);
    popup->ShowStyles(false);
    popup->SetGuitar(GuitarKind);
    // Assigned after SetGuitar, so the preset cannot come back as a choice.
    popup->OnGuitar = [this](TObject*, int Index, int) { GuitarKindChosen(Index); };
    popup->show();
    return popup;
}

void TFChords::GuitarKindChosen(int Index)
{
    // A negative index leaves the kind and its setting alone.
    if (Index < 0) return;
    GuitarKind = Index;
    CBGuitarKind->update();
    WriteInt("GuitarKind", GuitarKind);
    // The frame strip shows frames of the chosen guitar, so it must be rebuilt after GuitarKind
    // changes.
    RebuildButtons();
}

void TFChords::CBChordsButtonClick(TECCharButton* Sender)
{
    // While this is set, StripButtonClick ignores frame buttons. It covers filling and showing the
    // pop-up, not the time the pop-up stays open.
    FillingFrame = true;
    if (FAddition == amFrame) {
        auto* popup = new TFUserFrame(this);
        TDocumentServices* editor = ActiveEditor();
        PaletteViews::TCursorFrame cursor;
        // The diagram starts from the frame at the cursor, else from the current guitar's open
        // strings, else from an empty one with 6 strings and 24 frets.
        if (editor && PaletteViews::CursorFrame(editor->DocumentScore(), cursor)) {
            // The counts are set before the flags and marks that are indexed by them.
            popup->SetStringCount(cursor.StringCount);
            popup->SetFretCount(cursor.FretCount);
            popup->SetUsedFretCount(cursor.UsedFretCount);
            popup->SetStartFret(cursor.StartFret);
            for (int r = 0; r < cursor.UsedFretCount; ++r)
                popup->SetFretFlag(r, cursor.FretFlags[static_cast<size_t>(r)]);
            for (int s = 0; s < cursor.StringCount; ++s)
                popup->SetStringMark(s, PackStringMark(cursor.StringMarks[static_cast<size_t>(s)]));
        } else if (const TCvGuitarDescription* guitar = CurrentGuitar()) {
            popup->SetStringCount(guitar->StringCount());
            popup->SetFretCount(guitar->FretCount());
            // Each mark holds the string's tuning, with finger and row 0.
            for (int s = 0; s < guitar->StringCount(); ++s)
                popup->SetStringMark(s, PackStringMark({guitar->GetTuning(s), 0, 0}));
        } else {
            popup->SetStringCount(6);
            popup->SetFretCount(24);
        }
        BrevantInterface::PlacePopupUnder(Sender, popup);
        popup->show();
    } else if (ProgramServices()) {
        ProgramServices()->ShowAllChords(Sender);
    }
    FillingFrame = false;
}

void TFChords::CBSaveChordClick()
{
    if (FAddition == amFrame) {
        TCvGuitarDescription* guitar = CurrentGuitar();
        // Rebuilt only after a successful save, since the guitar may now hold one more frame that
        // matches.
        if (guitar && ProgramServices() && ProgramServices()->SaveCursorFrame(*guitar)) RebuildButtons();
        return;
    }
    if (TCustomAction* action = ProgramServices() ? ProgramServices()->Action("ASaveChord") : nullptr)
        action->Execute();
}

void TFChords::SetSaveEnabled(bool Enabled)
{
    // Does nothing while the button does not exist.
    if (CBSaveChord) CBSaveChord->setEnabled(Enabled);
}
