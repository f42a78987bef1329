/*
 * Turns fret positions on a drawn fretboard into chord notes for the active score, and shows notes
 * from the score or from MIDI on the board. A board value is 0 for a silent string, 1 for the open
 * string and v for fret v - 1, so a string sounds at its open pitch plus v - 1. GuitarKind selects
 * the description that supplies strings, frets and tuning. Suppress is raised while the code
 * itself changes the board, because GGuitarFretChanged would otherwise enter those changes as
 * notes.
 */
#include "palettes/Guitar.h"

#include "controls/ECCharButton.h"
#include "libraries/DialogServices.h"
#include "libraries/ECGuitar.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/GuitarName.h"
#include "palettes/NoteChoosers.h"
#include "palettes/PaletteEntry.h"
#include "palettes/PaletteViews.h"
#include "platform/Midi.h"
#include "platform/SymbolFont.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "services/BrevantInterface.h"
#include "services/Failures.h"
#include "services/ProgramServices.h"
#include "services/ProgramSettings.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <exception>

TFGuitar* FGuitar = nullptr;

namespace {

constexpr const char* GuitarSection = "Guitar";
constexpr int GuitarBtn = 26;
constexpr int ButtonColumn = 40;
// The most records ChordRecords hands to the score in one entry.
constexpr size_t MaxRecords = 24;

// Open pitches by kind index without a description, top string first; the
// first six values of a row are used.
const uint8_t DefaultTunings[2][7] = {{76, 71, 67, 62, 57, 52, 0}, {76, 72, 68, 64, 60, 56, 52}};
// Indexed by pitch modulo 12, with C at 0.
const char* const PitchNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};

QImage PlayPicture()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    p.setBrush(QColor(0, 128, 0));
    p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(16, 10), QPointF(6, 16)}));
    return image;
}

} // namespace

// The first palette made registers itself and lends its list to the dialogs. LoadGuitars comes
// before LoadSettings, whose ApplyGuitar looks up the stored kind in the list. ArrangeControls
// needs the children from BuildForm.
TFGuitar::TFGuitar(QWidget* AParent) : TFPalette("FGuitar", GuitarSection, "", AParent)
{
    setWindowTitle("Guitar");
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(700, 110);
    if (!FGuitar) {
        FGuitar = this;
        DialogServices::SetGuitars(&Guitars);
    }
    BuildForm();
    ReadBounds();
    try {
        LoadGuitars();
    } catch (const std::exception&) {
        // An unreadable list leaves the palette with no guitars.
    }
    LoadSettings();
    PreviewKeys();
    TranslateTexts();
    FLoading = false;
    ArrangeControls();
}

TFGuitar::~TFGuitar()
{
    if (FNames) FNames->close();
    // A palette that never registered must not withdraw the list of the one that did. The pointers
    // are cleared before the users are told, and the list is destroyed after this body.
    if (FGuitar != this) return;
    FGuitar = nullptr;
    DialogServices::SetGuitars(nullptr);
    // The library's users let go of its guitars before they are freed.
    Guitars::Notice().Tell();
}

void TFGuitar::BuildForm()
{
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    PClient->setGeometry(0, 0, width(), height());
    PClient->installEventFilter(this);

    GGuitar = new TECGuitar(PClient);
    GGuitar->setObjectName("GGuitar");
    GGuitar->setFocusPolicy(Qt::StrongFocus);
    GGuitar->SetDirection(gdLeftTop);
    GGuitar->SetFretCount(24);
    GGuitar->SetStringCount(6);
    GGuitar->OnFretChanged = [this](TObject*, int, int, int) { GGuitarFretChanged(); };
    GGuitar->OnGetNoteName = [this](TObject*, int F, int S) { return NoteName(F, S); };

    CBGuitarKind = NewButton(PClient, "CBGuitarKind", "Guitar kind", 0);
    CBGuitarKind->resize(ButtonColumn - 2, GuitarBtn);
    CBGuitarKind->SetDropWidth(12);
    CBGuitarKind->SetCustomDraw(true);
    CBGuitarKind->OnDrawCharButton = [this](TObject*, TCanvas& Canvas, TRect R) { PaintKindButton(Canvas, R); };
    CBGuitarKind->SetOnClick([this](TObject*) { CBGuitarKindClick(); });
    CBGuitarKind->OnButtonClick = [this](TObject*) { ShowGuitarNames(); };

    CBGuitarDuration = NewButton(PClient, "CBGuitarDuration", "Duration <+,->", 0);
    CBGuitarDuration->resize(ButtonColumn - 2, GuitarBtn);
    CBGuitarDuration->SetDropWidth(12);
    TFont symbols;
    symbols.Name = SymbolFont::SymbolsFamily;
    symbols.SetSize(16);
    CBGuitarDuration->SetParentFont(false);
    CBGuitarDuration->SetFont(symbols);
    CBGuitarDuration->SetOnClick([this](TObject*) { CBGuitarDurationClick(); });
    CBGuitarDuration->OnButtonClick = [this](TObject*) { ShowDurations(); };

    CBPlay = NewButton(PClient, "CBPlay", "Play", 0);
    CBPlay->resize(ButtonColumn - 2, GuitarBtn);
    CBPlay->SetGlyph(PlayPicture());
    CBPlay->SetOnClick([this](TObject*) { CBPlayClick(); });
}

void TFGuitar::LoadGuitars()
{
    // Before the double colon the name means the scope with the library functions; as an argument
    // it means this palette's member list.
    Guitars::ReplaceList(Guitars, Guitars::LoadGuitarList(Guitars::ListFileName()));
    // During construction the stored kind is not read yet, so LoadSettings applies the guitar
    // instead.
    if (!FLoading) ApplyGuitar();
}

void TFGuitar::SaveGuitars() const
{
    Failures::Reporting([this] { Guitars::SaveGuitarList(Guitars::ListFileName(), Guitars); });
}

// Stored values are checked before use: a duration outside 8 to 512 becomes 64, a negative kind
// becomes 0, and an unknown direction leaves the board's own. A kind past the end of the list is
// kept, and Guitar then gives null.
void TFGuitar::LoadSettings()
{
    TIniFile* ini = ProgramSettings();
    GuitarKind = std::max(0, ini->ReadInteger(GuitarSection, "GuitarKind", 0));
    const int duration = ini->ReadInteger(GuitarSection, "GuitarDuration", 64);
    GuitarDuration = duration >= 8 && duration <= 512 ? duration : 64;
    const int direction = ini->ReadInteger(GuitarSection, "GuitarDirection", GGuitar->Direction());
    if (direction >= gdLeftTop && direction <= gdRightBottom)
        GGuitar->SetDirection(static_cast<TECGuitarDirection>(direction));
    SetDuration(GuitarDuration, false);
    ApplyGuitar();
}

// Kinds and tunings ---------------------------------------------------------------------------

TCvGuitarDescription* TFGuitar::Guitar() const
{
    return GuitarKind >= 0 && GuitarKind < static_cast<int>(Guitars.size())
        ? Guitars[static_cast<size_t>(GuitarKind)].get()
        : nullptr;
}

int TFGuitar::StringCount() const
{
    const TCvGuitarDescription* g = Guitar();
    return g ? g->StringCount() : 6;
}

int TFGuitar::OpenPitch(int I, int Row) const
{
    if (const TCvGuitarDescription* g = Guitar()) return g->GetTuning(g->StringCount() - 1 - I);
    // Kinds past the table's two rows take the first.
    const int row = Row == 1 ? 1 : 0;
    return I >= 0 && I < 6 ? DefaultTunings[row][I] : 0;
}

int TFGuitar::SecondOpenPitch(int I) const
{
    const TCvGuitarDescription* g = Guitar();
    return g ? g->GetSecondTuning(g->StringCount() - 1 - I) : 0;
}

// F is zero-based and leaves out the open string, hence the + 1: over an open pitch of 76, F = 0
// gives 77, and 77 % 12 = 5 is "F".
std::string TFGuitar::NoteName(int F, int S) const
{
    const int pitch = OpenPitch(S, GuitarKind) + F + 1;
    // The remainder of a negative number is negative in C++; adding 12 and reducing again keeps
    // the index within 0 to 11.
    return PitchNames[((pitch % 12) + 12) % 12];
}

// Makes one record per string, and a second set when the guitar has a second pair. A silent or
// unusable string still gives a record, with Key 0. On a string open at 76, board value 4 gives
// key 79.
std::vector<TCvChordNote> TFGuitar::ChordRecords() const
{
    const int count = GGuitar->StringCount();
    const TCvGuitarDescription* g = Guitar();
    std::vector<TCvChordNote> records;
    auto block = [&](bool Second) {
        for (int i = 0; i < count; ++i) {
            TCvChordNote n;
            const int v = GGuitar->GetFret(i);
            const int open = Second ? SecondOpenPitch(i) : OpenPitch(i, 0);
            // A string sounding outside the keys a note can be entered at
            // enters nothing, so that what sounds is what is entered.
            if (v >= 1 && open + v - 1 >= CvRoutins::LowestEntryKey && open + v - 1 <= CvRoutins::HighestEntryKey) {
                n.Key = static_cast<int16_t>(open + v - 1);
                // The record numbers strings from the opposite end to the board: on six strings,
                // the top one gets 5.
                n.String = static_cast<uint8_t>(count - 1 - i);
                n.Fret = static_cast<uint8_t>(v);
            }
            records.push_back(n);
        }
    };
    block(false);
    if (g && g->SecondPair()) block(true);
    // Of several records of one pitch the first stays.
    std::vector<TCvChordNote> kept;
    for (const TCvChordNote& n : records) {
        // Key 0 marks an empty record and is exempt, otherwise silent strings would count as
        // duplicates of one another.
        if (n.Key != 0 && std::any_of(kept.begin(), kept.end(), [&](const TCvChordNote& k) { return k.Key == n.Key; }))
            continue;
        kept.push_back(n);
    }
    // Doubled strings can give twice the room the entry takes: the empty
    // records go first, then the surplus.
    if (kept.size() > MaxRecords)
        kept.erase(std::remove_if(kept.begin(), kept.end(), [](const TCvChordNote& n) { return n.Key == 0; }),
                   kept.end());
    // Cuts from the end, so the first set of strings wins over the second pair. For example, 14
    // doubled strings give up to 28 records, of which 24 can stay.
    if (kept.size() > MaxRecords) kept.resize(MaxRecords);
    return kept;
}

// The protocol ------------------------------------------------------------------------------

void TFGuitar::ActivateTool()
{
    if (FLoading) return;
    if (ProgramServices()) ProgramServices()->SetToolCursor("");
    if (TCvScore* score = ActiveScore()) PaletteViews::SetInsertKind(*score, 0);
    GGuitar->setFocus(Qt::OtherFocusReason);
}

// SetFret is called only for strings that sound. Callers raise Suppress first, so that clearing
// the board does not enter anything.
void TFGuitar::ClearStrings()
{
    for (int i = 0; i < GGuitar->StringCount(); ++i)
        if (GGuitar->GetFret(i) != 0) GGuitar->SetFret(i, 0);
}

// The kind and duration are set without writing them, so the stored settings stay as they were.
void TFGuitar::ResetDefaults()
{
    Suppress = true;
    GuitarKind = 0;
    GGuitar->SetDirection(gdLeftTop);
    SetDuration(64, false);
    ApplyGuitar();
    ClearStrings();
    Suppress = false;
}

// Gives way while text is edited in the score, so that typed characters do not change the
// duration. The duration keys also work with no editor open; the cursor keys need Ctrl and an
// editor.
void TFGuitar::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    TDocumentServices* editor = ActiveEditor();
    if (editor && PaletteViews::ActiveEditsText(editor->DocumentScore())) return;
    const bool keypad = Shift & Qt::KeypadModifier;
    if (Key == Qt::Key_Plus && keypad) {
        // Doubling wraps from 512 to 8. Halving wraps as soon as the result is below 9, so 16 is
        // followed by 512.
        SetDuration(GuitarDuration >= 512 ? 8 : GuitarDuration * 2, true);
        return;
    }
    if (Key == Qt::Key_Minus && keypad) {
        const int half = GuitarDuration / 2;
        SetDuration(half < 9 ? 512 : half, true);
        return;
    }
    if (!(Shift & Qt::ControlModifier) || !editor) return;
    switch (Key) {
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The six keys are consumed when they moved the cursor of a view without the focus.
        if (PaletteViews::ViewEditKey(editor->DocumentScore(), Key)) TakeKey();
        break;
    default: break;
    }
}

// Entry ----------------------------------------------------------------------------------------

void TFGuitar::GGuitarFretChanged()
{
    if (Suppress) return;
    TDocumentServices* editor = ActiveEditor();
    if (!editor) return;
    editor->ApplyTextStyle();
    TCvScore& score = editor->DocumentScore();
    const std::vector<TCvChordNote> records = ChordRecords();
    const bool entered = PaletteEntry::Run(score, false, [&] {
        score.InsertChordNotes(static_cast<int>(records.size()), records.data(), true, GuitarDuration);
    });
    if (!entered || !ProgramServices() || !ProgramServices()->BoolSetting(psPlayGuitar)) return;
    // Empty records are dropped here because the positions below depend on how many notes really
    // sound.
    std::vector<int> pitches;
    for (const TCvChordNote& n : records)
        if (n.Key != 0) pitches.push_back(n.Key);
    for (size_t i = 0; i < pitches.size(); ++i) {
        // Tells the player where a note stands in the chord: 3 for a single note, otherwise 0 for
        // the first, 1 for those between and 2 for the last. Four pitches give 0, 1, 1, 2.
        const int position = pitches.size() == 1 ? 3 : i == 0 ? 0 : i + 1 == pitches.size() ? 2 : 1;
        editor->PlayCursorNote(pitches[i], GuitarDuration, position);
    }
}

// Plays the board as it stands without entering anything. The timbre is sent before the notes, as
// a MIDI program change acts on the notes that follow it.
void TFGuitar::CBPlayClick()
{
    TProgramServices* services = ProgramServices();
    if (!ActiveEditor() || !services) return;
    if (!services->OpenMidiOutput()) return;
    TMidiOutput* output = services->MidiOutputDevice();
    if (!output) return;
    const TCvGuitarDescription* g = Guitar();
    output->SendShort(0xC0, static_cast<uint8_t>((g ? g->Timbre() : 24) & 0x7F), 0);
    const int shift = g ? g->TransposeShift() : 0;
    bool first = true;
    // Keys outside the MIDI range of 0 to 127 are left out, as tuning plus transposition can pass
    // it. The flag first stays true until a note has really been played, so skipped keys do not
    // use it up.
    auto sound = [&](int Key) {
        if (Key < 0 || Key > 127) return;
        services->PlayPreviewNote(0, Key, 64, first, GuitarDuration);
        first = false;
    };
    for (int i = 0; i < GGuitar->StringCount(); ++i) {
        const int v = GGuitar->GetFret(i);
        if (v < 1) continue;
        sound(OpenPitch(i, 0) + v - 1 + shift);
        if (g && g->SecondPair()) sound(SecondOpenPitch(i) + v - 1 + shift);
    }
}

// Showing notes ------------------------------------------------------------------------------

int TFGuitar::StringFor(int Key, const std::vector<bool>& Used) const
{
    const TCvGuitarDescription* g = Guitar();
    if (!g) return -1;
    for (int i = 0; i < GGuitar->StringCount(); ++i) {
        if (i < static_cast<int>(Used.size()) && Used[static_cast<size_t>(i)]) continue;
        const int open = OpenPitch(i, 0);
        if (open <= Key && Key < open + g->FretCount()) return i;
    }
    return -1;
}

// A quick test against the range from the lowest open string, tuning 0, up to the top string's
// frets. It does not promise that StringFor finds a place, so the callers still check for -1.
bool TFGuitar::InSpan(int Key) const
{
    const TCvGuitarDescription* g = Guitar();
    if (!g || g->StringCount() == 0) return false;
    return Key >= g->GetTuning(0) && Key <= g->GetTuning(g->StringCount() - 1) + g->FretCount();
}

void TFGuitar::ShowSelection()
{
    TDocumentServices* editor = ActiveEditor();
    if (!editor || !Guitar()) return;
    const auto notes = PaletteViews::CursorNotes(editor->DocumentScore(), false);
    Suppress = true;
    ClearStrings();
    const int count = GGuitar->StringCount();
    // Marks the strings already taken, so that two notes at the cursor do not land on the same
    // string.
    std::vector<bool> used(static_cast<size_t>(count), false);
    for (const PaletteViews::TCursorNote& n : notes) {
        if (!InSpan(n.Key)) continue;
        const int s = StringFor(n.Key, used);
        if (s >= 0) {
            GGuitar->SetFret(s, n.Key - OpenPitch(s, 0) + 1);
            used[static_cast<size_t>(s)] = true;
        } else if (count > 0 && GGuitar->GetFret(count - 1) != 0) {
            GGuitar->SetFret(count - 1, 0);
        }
    }
    Suppress = false;
}

void TFGuitar::ShowMidiNote(uint8_t Status, uint8_t Key)
{
    if (!Guitar() || !InSpan(Key)) return;
    // The low four bits of a MIDI status hold the channel, so masking them off accepts note on
    // (0x90) and note off (0x80) from any channel.
    const int kind = Status & 0xF0;
    if (kind != 0x90 && kind != 0x80) return;
    // No strings are marked as used, so a note off finds the same string as its note on, as long
    // as the guitar has not changed in between.
    const int s = StringFor(Key, {});
    const int count = GGuitar->StringCount();
    Suppress = true;
    if (kind == 0x90) {
        const int value = s >= 0 ? Key - OpenPitch(s, 0) + 1 : 0;
        const int target = s >= 0 ? s : count - 1;
        if (target >= 0 && GGuitar->GetFret(target) != value) GGuitar->SetFret(target, value);
    } else if (s >= 0 && GGuitar->GetFret(s) != 0) {
        GGuitar->SetFret(s, 0);
    }
    Suppress = false;
}

// Kind and duration ----------------------------------------------------------------------------

void TFGuitar::ApplyGuitar()
{
    const TCvGuitarDescription* g = Guitar();
    GGuitar->SetStringCount(g ? g->StringCount() : 6);
    GGuitar->SetFretCount(g ? g->FretCount() : 24);
    CBGuitarKind->update();
}

// Leaves the settings alone; the click and popup handlers write the kind themselves.
void TFGuitar::SetGuitarKind(int Kind)
{
    GuitarKind = std::max(0, Kind);
    Suppress = true;
    ApplyGuitar();
    Suppress = false;
}

void TFGuitar::CBGuitarKindClick()
{
    if (Guitars.empty()) return;
    // Steps through the list and returns to the first guitar after the last.
    SetGuitarKind(GuitarKind + 1 >= static_cast<int>(Guitars.size()) ? 0 : GuitarKind + 1);
    ProgramSettings()->WriteInteger(GuitarSection, "GuitarKind", GuitarKind);
}

TFGuitarName* TFGuitar::ShowGuitarNames()
{
    if (FNames) FNames->close();
    FNames = new TFGuitarName(window());
    BrevantInterface::PlacePopupUnder(CBGuitarKind, FNames);
    FNames->SetGuitar(GuitarKind);
    FNames->SetDisplayStyle(GGuitar->Direction());
    // Attached after the starting kind and direction are set, so setting them cannot come back as
    // a choice by the user.
    FNames->OnGuitar = [this](TObject*, int Index, int Style) { GuitarNameChosen(Index, Style); };
    FNames->show();
    return FNames;
}

// An out of range Style or a negative Index leaves the present value, and both settings are then
// written from the current state.
void TFGuitar::GuitarNameChosen(int Index, int Style)
{
    if (Style >= gdLeftTop && Style <= gdRightBottom) GGuitar->SetDirection(static_cast<TECGuitarDirection>(Style));
    if (Index >= 0) SetGuitarKind(Index);
    ProgramSettings()->WriteInteger(GuitarSection, "GuitarKind", GuitarKind);
    ProgramSettings()->WriteInteger(GuitarSection, "GuitarDirection", GGuitar->Direction());
}

// Keeps the value and the button's glyph in step, so changes should go through here. Write is true
// for the keypad keys and the popup, and false where a value is loaded, reset or stepped by
// clicking the button.
void TFGuitar::SetDuration(int Ticks, bool Write)
{
    GuitarDuration = Ticks;
    const ProgramModule::TDurationGlyph glyph = ProgramModule::DurationGlyph(Ticks);
    CBGuitarDuration->SetByte(glyph.Byte);
    CBGuitarDuration->SetPosX(glyph.X);
    CBGuitarDuration->SetPosY(glyph.Y);
    if (Write) ProgramSettings()->WriteInteger(GuitarSection, "GuitarDuration", Ticks);
}

void TFGuitar::CBGuitarDurationClick()
{
    const int half = GuitarDuration / 2;
    SetDuration(half < 9 ? 512 : half, false);
}

void TFGuitar::ShowDurations()
{
    auto* popup = new TFDuration(window());
    BrevantInterface::PlacePopupUnder(CBGuitarDuration, popup);
    popup->SetDuration(GuitarDuration);
    popup->OnChoose = [this](TObject*, int Ticks) { SetDuration(Ticks, true); };
    popup->show();
}

// Faces and layout ----------------------------------------------------------------------------

void TFGuitar::PaintKindButton(TCanvas& Canvas, const TRect& R) { PaintKindButton(Canvas, R, Guitar()); }

// Draws the strings as evenly spaced lines with their number over them. At a height of 26, six
// strings get a spacing of 22 / 6 = 3 and start at (26 - 15) / 2 = 5, so the lines lie at 5, 8 and
// so on to 20. A second pair adds a line one pixel below.
void TFGuitar::PaintKindButton(TCanvas& Canvas, const TRect& R, const TCvGuitarDescription* g)
{
    const int strings = g ? g->StringCount() : 6;
    const bool doubled = g && g->SecondPair();
    const int saved = Canvas.SaveDC();
    // At least 1, as it divides the height below even for a guitar without strings.
    const int lines = std::max(1, strings);
    const int height = R.Bottom - R.Top;
    const int spacing = std::max(2, (height - 4) / lines);
    const int top = R.Top + (height - spacing * (lines - 1)) / 2;
    Canvas.SetPen({clGray, 1, psSolid});
    for (int i = 0; i < strings; ++i) {
        const int y = top + i * spacing;
        Canvas.MoveTo(R.Left + 4, y);
        Canvas.LineTo(R.Right - 4, y);
        if (doubled) {
            Canvas.MoveTo(R.Left + 4, y + 1);
            Canvas.LineTo(R.Right - 4, y + 1);
        }
    }
    Canvas.SetBrushStyle(bsClear);
    const std::string text = std::to_string(strings);
    const TSize extent = Canvas.TextExtent(text);
    Canvas.TextOut(R.Left + (R.Right - R.Left - extent.cx) / 2, R.Top + (height - extent.cy) / 2, text);
    Canvas.RestoreDC(saved);
}

// Docked, the board takes the width less the button column, and the buttons stack at its right at
// heights 0, 25 and 50. Floating, they form a row at x 0, 37 and 74 with the board underneath. The
// one pixel overlaps let neighbouring borders coincide.
void TFGuitar::ArrangeControls()
{
    const int w = PClient->width(), h = PClient->height();
    if (Docked()) {
        const int board = std::max(0, w - ButtonColumn);
        GGuitar->setGeometry(0, 0, board, h);
        CBGuitarKind->move(board + 1, 0);
        CBGuitarDuration->move(board + 1, GuitarBtn - 1);
        CBPlay->move(board + 1, 2 * (GuitarBtn - 1));
    } else {
        CBGuitarKind->move(0, 0);
        CBGuitarDuration->move(CBGuitarKind->width() - 1, 0);
        CBPlay->move(CBGuitarKind->width() + CBGuitarDuration->width() - 2, 0);
        GGuitar->setGeometry(0, GuitarBtn, w, std::max(0, h - GuitarBtn));
    }
}

bool TFGuitar::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PClient && Event->type() == QEvent::Resize) ArrangeControls();
    return TFPalette::eventFilter(Watched, Event);
}
