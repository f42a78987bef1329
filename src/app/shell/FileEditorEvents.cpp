// The document window's answers to its score and views: performance values,
// terms, note previews, button hints, the wheel over the view, insert and
// overwrite; the bottom bar's view buttons; and the routing of the main
// window's clipboard and text-style commands to a focused lyric strip or the
// active view.
#include "controls/ECFormLanguage.h"
#include "libraries/DialogServices.h"
#include "libraries/Instruments.h"
#include "libraries/VST.h"
#include "palettes/Chords.h"
#include "palettes/Navigator.h"
#include "palettes/Notes.h"
#include "palettes/Terms.h"
#include "platform/PluginHost.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/render/Window.h"
#include "score/ui/LyricEditor.h"
#include "score/ui/PerformanceSettings.h"
#include "score/ui/QtCvWindow.h"
#include "score/ui/QtLaneStrip.h"
#include "score/ui/TermList.h"
#include "services/ProgramSettings.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QTimer>

#include <algorithm>

namespace {

// Without the main window the settings keep their defaults.
class TDefaultPerformance : public TPerformanceSettings {
public:
    int PerformanceValue(TPerformanceSetting Setting) const override { return PerformanceDefault(Setting); }
    // Writes are dropped, so a value read through this class stays the default whatever has been
    // set before.
    void SetPerformanceValue(TPerformanceSetting, int) override {}
};

} // namespace

// Connects the events of the score and the first view to methods of this window. Most of the
// lambdas capture this, so TearDownViewEvents has to clear them before the window goes; a handler
// added here needs its counterpart there.
void TFFileEditor::SetUpViewEvents()
{
    TCvWindow& view = CvWindow();
    CvScore.OnActiveWindowChanged = [this](TObject*) { CvScoreActiveWindowChanged(); };
    view.OnPlayNote = [this](TObject*, uint8_t Channel, uint8_t Program, uint8_t Key, uint16_t Duration,
                             uint8_t Velocity, int) { CvWindowPlayNote(Channel, Program, Key, Duration, Velocity); };
    view.OnGetRuleButton = [this](TObject*, int Button) { return CvWindowGetRuleButton(Button); };
    view.OnGetPageButton = [this](TObject*, int Button) { return CvWindowGetPageButton(Button); };
    // Handled becomes true only when a pressed duration button was stepped; the shift state and
    // the mouse position play no part.
    view.OnMouseWheel = [this](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
        Handled = CvWindowMouseWheel(Delta);
    };
    view.OnAddState = [this](TObject*) { CvWindowAddState(); };
    view.OnSetFocus = [this](TObject*) { CvWindowSetFocus(CvWindowHost); };
    view.OnChangeLevel = [this](TObject*) { CvWindowChangeLevel(); };
    view.OnCursorChanged = [this](TObject*, bool Visible) { CvWindowCursorChanged(Visible); };
    // This handler and the chord level one capture nothing, because the methods they call are
    // static and need no window.
    CvScore.OnGetInstrument = [](TObject*, TCvPart* Part) { CvScoreGetInstrument(Part); };
    CvScore.GetChordLevel = [](TObject*) { return CvScoreGetChordLevel(); };
}

// Undoes SetUpViewEvents handler by handler. One left set would keep a captured this and could
// call into a destroyed window.
void TFFileEditor::TearDownViewEvents()
{
    CvScore.OnActiveWindowChanged = nullptr;
    TCvWindow& view = CvWindow();
    view.OnPlayNote = nullptr;
    view.OnGetRuleButton = nullptr;
    view.OnGetPageButton = nullptr;
    view.OnMouseWheel = nullptr;
    view.OnAddState = nullptr;
    view.OnSetFocus = nullptr;
    view.OnChangeLevel = nullptr;
    view.OnCursorChanged = nullptr;
    CvScore.OnGetInstrument = nullptr;
    CvScore.GetChordLevel = nullptr;
}

// The score's questions ---------------------------------------------------------------

int TFFileEditor::CvScoreGetDinamics(int ItemType, int Kind)
{
    // Built on the first call and shared afterwards, which works because the class holds no state.
    static const TDefaultPerformance defaults;
    // The cast gives both branches one type, their common base. Without it the conditional would
    // have two classes with no conversion between them.
    return PerformanceAnswer(FProgramModule ? static_cast<const TPerformanceSettings&>(*FProgramModule) : defaults,
                             ItemType, Kind);
}

// Looks up the first line of the text and returns the kind of the term found, or 0 for no match.
// Kind 0 accepts a term of whatever kind, another value only its own: asking for 2 when the term
// is of kind 3 returns 0. Value1, Value2 and Data are written only on a match, so the caller must
// not read them after a 0.
int TFFileEditor::CvScoreGetTerms(int Kind, const std::vector<std::string>* Lines, int& Value1, int& Value2,
                                  std::string& Data)
{
    // terms can be non-null only when FProgramModule is, so the check below also covers the use of
    // the palettes further down.
    TECTermList* terms = FProgramModule ? FProgramModule->Terms() : nullptr;
    if (!terms || !Lines || Lines->empty()) return 0;
    // The Terms palette's name tree answers; without the palette the list does.
    const auto* palette = dynamic_cast<TFTerms*>(FProgramModule->Palettes[TFProgramModule::tpTerms]);
    const TECTermDescription* term = palette ? palette->FindTerm(Lines->front()) : terms->FindTerm(Lines->front());
    if (!term || (Kind != 0 && Kind != term->Kind)) return 0;
    Value1 = term->Value1;
    Value2 = term->Value2;
    Data = term->Data;
    return term->Kind;
}

// Gives the part the bracket style of the instrument found by its timbre. The style is stored in
// an accolade item of the first measure, so a part without measures is left alone. An existing
// item is reused and one is created only if none is there, so repeated calls do not pile up
// accolades.
void TFFileEditor::CvScoreGetInstrument(TCvPart* Part)
{
    if (!Part || Part->MeasureCount() == 0) return;
    const TCvInstrumentDescription* instrument = DialogServices::Instruments().FindByTimbre(Part->Instrument());
    // Brackets only: 0 (the brace) is left as the import made it, 255 is none.
    if (!instrument || instrument->AccoladeStyle() == 0 || instrument->AccoladeStyle() > 2) return;
    // Only styles 1 and 2 get this far: 0, 255 and everything from 3 up have returned above.
    TCvMeasure* first = Part->GetMeasure(0);
    TCvItem* accolade = nullptr;
    // The first accolade found is the one changed; further ones in the measure keep their values.
    for (TCvItem* item : first->Items())
        if (!accolade && item->Kind() == ikAccolade) accolade = item;
    if (!accolade) accolade = CvEditor::CreateItem(ikAccolade, first);
    accolade->PutU8(MarkBlock::Value, instrument->AccoladeStyle());
}

// Returns the host's handle for the named plug-in, or 0 when the name is unknown, there is no
// plug-in host or main window, or loading fails.
intptr_t TFFileEditor::CvScoreGetVSTHandle(const std::string& Name)
{
    TCvVSTDescription* entry = DialogServices::VST().FindByName(Name);
    TPluginHost* host = PluginHost();
    if (!entry || !host || !FProgramModule) return 0;
    try {
        // Has to come before the handle is asked for, since this is the step that loads the
        // plug-in. An exception ends here as a 0 and does not travel up into the score that asked.
        FProgramModule->EnsureVSTEditor(entry);
    } catch (const std::exception&) {
        return 0; // not loadable: the part plays through the MIDI output
    }
    return host->Handle(entry->FileName());
}

// Without a chord palette the level is 0.
int TFFileEditor::CvScoreGetChordLevel() { return FChords ? FChords->ChordLevel : 0; }

// Brings the tool and the bottom bar in line with the view that has just become active. The tool
// is reapplied even if the active window is no TCvWindow; the two buttons then keep their state.
// Example: going from a view that shows everything to one with dsActiveVoice presses CBSelecting.
void TFFileEditor::CvScoreActiveWindowChanged()
{
    if (FProgramModule) FProgramModule->ReapplyActiveTool();
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (!view) return;
    SetButtonDown(CBSelecting, view->DataStyle() == dsActiveVoice);
    SetButtonDown(CBNoteShow, view->FShowNoteNames);
}

// The bottom bar -----------------------------------------------------------------------

void TFFileEditor::CBSelectingClick()
{
    // The counterpart of CvScoreActiveWindowChanged: there the view sets the button, here the
    // button sets the view. The button's state is read, not toggled, so it must already have
    // changed when this runs.
    if (auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow()))
        view->SetDataStyle(IsDown(CBSelecting) ? dsActiveVoice : dsAll);
}

void TFFileEditor::CBCloseClick()
{
    // Queued: the button goes with the document it may close.
    if (FProgramModule)
        QTimer::singleShot(0, FProgramModule, [] {
            // Tested again because this runs later, from the event loop. FProgramModule is also
            // the timer's context object, so Qt drops the call if it is destroyed first.
            if (FProgramModule) FProgramModule->ACloseExecute();
        });
}

void TFFileEditor::CBNoteShowClick()
{
    if (auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow())) view->SetShowNoteNames(IsDown(CBNoteShow));
}

// The views' events --------------------------------------------------------------------

void TFFileEditor::CvWindowPlayNote(uint8_t Channel, uint8_t Program, uint8_t Key, int Duration, uint8_t Velocity)
{
    // Notes sound only while the psPlayDrag setting is on.
    if (!FProgramModule || !FProgramModule->BoolSetting(psPlayDrag)) return;
    int channel = Channel, key = Key;
    // An active drum note from 0 to 254 sends channel and key through the score's drum mapping; a
    // negative value or 255 leaves them as the view asked. The mapping works on int copies, which
    // is why both are masked again below.
    const int drum = FProgramModule->GetActiveDrumNote();
    if (drum >= 0 && drum < 255) CvScore.MapDrumNote(static_cast<uint8_t>(drum), channel, key);
    // 0xC0 with the channel in the low four bits is the MIDI program change, so channel 9 gives
    // 0xC9. It goes out before the note, which would otherwise sound with whatever program the
    // channel had last.
    CvWindowPlayShort(static_cast<uint8_t>(0xC0 | (channel & 0x0F)), Program, 0, 0, false);
    // The masks keep the channel within 0 to 15 and the key within 0 to 127, the ranges MIDI
    // allows.
    FProgramModule->PlayPreviewNote(channel & 0x0F, key & 0x7F, Velocity, true, Duration);
}

void TFFileEditor::CvWindowChangeLevel()
{
    auto* view = dynamic_cast<TCvWindow*>(CvScore.ActiveWindow());
    if (view && FProgramModule) FProgramModule->SetToolLevel(view->FObjectLevel);
}

// Refreshes the palettes only when a visible cursor has reached a new place, since the event can
// also come without a move. Piece, part, measure, staff, voice and time are compared together, so
// a change in one of them is enough.
void TFFileEditor::CvWindowCursorChanged(bool Visible)
{
    const TCvWindow& v = FocusedView();
    const std::array<int32_t, 6> place{v.FCursorPiece, v.FCursorPart,  v.FCursorMeasure,
                                       v.FCursorStaff, v.FCursorVoice, v.FCursorTime};
    // A hidden cursor leaves the stored place as it is, so one that reappears where it was causes
    // no refresh.
    if (!Visible || place == FCursorPlace) return;
    FCursorPlace = place;
    if (!FProgramModule) return;
    FProgramModule->RefreshSelectionPalettes();
    // The navigator's mark follows the cursor.
    if (TFNavigator* navigator = FProgramModule->NavigatorPalette()) navigator->InvalidateTimeline();
}

std::string TFFileEditor::CvWindowGetRuleButton(int Button)
{
    // Buttons count from 1 and the message numbers are not in sequence: button 3 gives message 67,
    // button 4 message 65. A number outside 1 to 6 returns an empty hint.
    static constexpr int Messages[6] = {63, 64, 67, 65, 66, 75};
    if (Button < 1 || Button > 6) return {};
    return FLFileEditor->GetMessage(Messages[Button - 1]);
}

// Button 8 has a message of its own, and 1, 5, 6 and 7 borrow the caption of the matching action;
// other numbers return an empty hint. Button 6, for example, shows the caption of AAddPage, or
// "Increase page count" if that caption is empty.
std::string TFFileEditor::CvWindowGetPageButton(int Button)
{
    if (Button == 8) return FLFileEditor->GetMessage(74);
    // The main window's actions' captions; their own texts without it.
    const std::pair<int, std::pair<const char*, const char*>> actions[] = {{1, {"AGotoBegin", "Go to beginning"}},
                                                                           {5, {"AGotoEnd", "Go to end"}},
                                                                           {6, {"AAddPage", "Increase page count"}},
                                                                           {7, {"ADeletePage", "Decrease page count"}}};
    for (const auto& [number, action] : actions) {
        if (number != Button) continue;
        const std::string caption = ActionCaption(action.first);
        return caption.empty() ? action.second : caption;
    }
    return {};
}

// Steps the pressed note or rest button of the Notes palette to its neighbour, and returns whether
// it did. It acts only while the Notes sheet is the active tool sheet.
bool TFFileEditor::CvWindowMouseWheel(int Delta)
{
    if (!FProgramModule) return false;
    TFNotes* notes = FProgramModule->Notes();
    if (!notes || FProgramModule->GetActiveToolSheet() != FProgramModule->ToolSheets[TFProgramModule::tpNotes])
        return false;
    // Both lists run from the longest value to the shortest. The step below is plain index
    // arithmetic, so a new button must go in at its place by length.
    const std::vector<TECCharButton*> noteButtons = {notes->CBNote,   notes->CBNote2,  notes->CBNote4, notes->CBNote8,
                                                     notes->CBNote16, notes->CBNote32, notes->CBNote64};
    const std::vector<TECCharButton*> restButtons = {notes->CBPause,  notes->CBPause2,  notes->CBPause4,
                                                     notes->CBPause8, notes->CBPause16, notes->CBPause32,
                                                     notes->CBPause64};
    // Notes are searched before rests, and the first button found down decides.
    for (bool rests : {false, true}) {
        const std::vector<TECCharButton*>& buttons = rests ? restButtons : noteButtons;
        // With seven buttons the step wraps at both ends: down from index 6 gives (6 + 1) % 7 = 0,
        // up from index 0 gives (0 + 6) % 7 = 6. Adding count - 1 instead of subtracting 1 keeps
        // the left side of % from going negative.
        const int count = static_cast<int>(buttons.size());
        for (int i = 0; i < count; ++i) {
            if (!buttons[i] || !notes->Down(buttons[i])) continue;
            // Towards the user: the next shorter value; away: the next longer.
            TECCharButton* next = buttons[(i + (Delta < 0 ? 1 : count - 1)) % count];
            // The button is pressed first, then its click method is called; notes and rests have
            // different ones.
            SetButtonDown(next, true);
            if (rests)
                notes->ClickRestButton(next);
            else
                notes->ClickNoteButton(next);
            return true;
        }
    }
    return false;
}

void TFFileEditor::CvWindowAddState()
{
    // Switches between 0 and 1; a stored value other than 1 counts as off and becomes 1.
    if (FProgramModule) FProgramModule->SetAddState(FProgramModule->IntSetting(psAddState) == 1 ? 0 : 1);
}

// Focus and routing ----------------------------------------------------------------------

namespace {

// Returns the lyric editor inside a strip, or null if the widget is null, is no lane strip or
// holds another editor. The commands below use it to choose between lyrics and score. The pointer
// must be to a living widget, because dynamic_cast reads the object.
TCvLyricEditor* LyricOf(QWidget* Strip)
{
    auto* strip = dynamic_cast<TQtLaneStrip*>(Strip);
    return strip ? dynamic_cast<TCvLyricEditor*>(&strip->Control()) : nullptr;
}

} // namespace

// The sender is stored first, because UpdateTextStyleControls reads FFocusedControl to decide
// whose formatting to show.
void TFFileEditor::CvWindowSetFocus(QWidget* Sender)
{
    FFocusedControl = Sender;
    if (FProgramModule) FProgramModule->UpdateActionStates();
    UpdateTextStyleControls();
}

void TFFileEditor::LyricStripFocused(QWidget* Sender) { CvWindowSetFocus(Sender); }

// The focus stays where it is and only the selection has changed, so FFocusedControl is not
// touched.
void TFFileEditor::LyricStripSelected()
{
    if (FProgramModule) FProgramModule->UpdateActionStates();
    UpdateTextStyleControls();
}

// Clears the focus before anything else runs, since LyricOf would otherwise cast a pointer to a
// destroyed widget. Commands then go to the active view or the score until another control takes
// the focus.
void TFFileEditor::LyricStripDestroyed()
{
    FFocusedControl = nullptr;
    if (FProgramModule) FProgramModule->UpdateActionStates();
}

// Shows the formatting at the lyric caret, or else that of the score's selection, in the main
// window's text controls.
void TFFileEditor::UpdateTextStyleControls()
{
    if (!FProgramModule) return;
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl)) {
        uint32_t color = 0;
        uint8_t style = 0;
        std::string name;
        int size = 0;
        // Each getter's result guards its setter. When a getter returns false, that control keeps
        // what it shows and is not set to the zero or empty text the locals start with.
        if (lyric->GetCaretColor(color)) FProgramModule->SetTextColor(static_cast<int>(color));
        if (lyric->GetCaretStyle(style)) FProgramModule->SetTextFontStyle(style);
        if (lyric->GetCaretFontName(name)) FProgramModule->SetTextFontName(name);
        if (lyric->GetCaretFontSize(size)) FProgramModule->SetTextFontSize(size);
        return;
    }
    int32_t color = 0, size = 0;
    uint8_t style = 0;
    std::string name;
    if (CvScore.GetSelectionTextColor(color)) FProgramModule->SetTextColor(color);
    if (CvScore.GetSelectionTextStyle(style)) FProgramModule->SetTextFontStyle(style);
    if (CvScore.GetSelectionFontName(name)) FProgramModule->SetTextFontName(name);
    if (CvScore.GetSelectionFontSize(size)) FProgramModule->SetTextFontSize(size);
}

namespace {

// Null when no window is active or the active one is no TCvWindow, so callers have to test the
// result.
TCvWindow* ActiveView(TCvScore& Score) { return dynamic_cast<TCvWindow*>(Score.ActiveWindow()); }

} // namespace

// The focused lyric strip comes first, then the active view; with neither, nothing happens. Copy,
// paste and delete choose their target in the same way.
void TFFileEditor::CutSelection()
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->CutToClipboard();
    else if (TCvWindow* view = ActiveView(CvScore))
        view->CutToClipboard();
}

void TFFileEditor::CopySelection()
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->CopyToClipboard();
    else if (TCvWindow* view = ActiveView(CvScore))
        view->CopyToClipboard();
}

void TFFileEditor::PasteClipboard()
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->PasteFromClipboard();
    else if (TCvWindow* view = ActiveView(CvScore))
        view->PasteFromClipboard(0);
}

// Must look for its target in the same order as CopySelection, or the answer would be about a
// different selection from the one copied. The const_cast is needed only because ActiveView takes
// a non-const score.
bool TFFileEditor::CanCopy() const
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl)) return lyric->HasSelection();
    auto* view = ActiveView(const_cast<TCvScore&>(CvScore));
    return view && view->CanCopy();
}

bool TFFileEditor::CanPaste() const
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl)) return lyric->CanPaste();
    auto* view = ActiveView(const_cast<TCvScore&>(CvScore));
    return view && view->CanPaste();
}

void TFFileEditor::DeleteSelection()
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->DeleteChar(false);
    else if (TCvWindow* view = ActiveView(CvScore))
        view->DeleteAtCursor(false);
}

// Outside a lyric strip this goes to the score itself, so unlike cut and copy it needs no active
// view. The text-style setters below do the same.
void TFFileEditor::SelectAll()
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->SelectAll();
    else
        CvScore.SelectSymbols(0);
}

void TFFileEditor::SetTextFontName(const std::string& Name)
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->SetFontName(Name);
    else
        CvScore.SetTextFont(Name);
}

void TFFileEditor::SetTextFontSize(int Size)
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->SetFontSize(static_cast<uint8_t>(std::clamp(Size, 1, 255)));
    else
        CvScore.SetTextSize(static_cast<uint8_t>(std::clamp(Size, 1, 255)));
}

void TFFileEditor::SetTextFontStyle(int Style)
{
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->SetFontStyle(static_cast<uint8_t>(Style));
    else
        CvScore.SetTextStyle(static_cast<uint8_t>(Style));
}

void TFFileEditor::SetTextColor(int Color)
{
    // The lyric editor takes the colour unsigned and the score takes it signed; the cast keeps all
    // 32 bits.
    if (TCvLyricEditor* lyric = LyricOf(FFocusedControl))
        lyric->SetFontColor(static_cast<uint32_t>(Color));
    else
        CvScore.SetTextColor(Color);
}

// Tells whether keys belong to text being edited. Without an active view the answer is false, even
// with a lyric strip focused. Otherwise a focused lyric strip is enough, while a view needs both
// the keyboard focus on its host widget and a text element.
bool TFFileEditor::TakesKeys() const
{
    auto* view = ActiveView(const_cast<TCvScore&>(CvScore));
    if (!view) return false;
    if (LyricOf(FFocusedControl)) return true;
    // Finds the widget that shows the active view. If that is not the first view it must be
    // FSecondView, which may be null, hence the test below.
    const QWidget* host = view == &CvWindowHost->View() ? static_cast<QWidget*>(CvWindowHost) : FSecondView;
    return host && host->hasFocus() && view->FTextElement;
}
