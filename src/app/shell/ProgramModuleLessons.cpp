// The main window's lesson services: starting a lesson, the lessons page of
// the helper, the lesson's sample document and the windows a lesson names.

#include "dialogs/SectionForm.h"
#include "help/NewsModule.h"
#include "help/ShowModule.h"
#include "help/TicherModule.h"
#include "libraries/Guitars.h"
#include "palettes/ECMusicKeyboard.h"
#include "palettes/Guitar.h"
#include "palettes/Palette.h"
#include "platform/CaseFold.h"
#include "platform/Paths.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"
#include "services/BrevantInterface.h"
#include "shell/FileEditor.h"
#include "shell/ProgramModule.h"

#include <QApplication>

#include <filesystem>

// Runs lessons from script files and supplies what they ask of the main window: windows and
// controls by name, key positions and a sample score. FLesson marks the one lesson under way:
// StartLesson sets it and LessonGone clears it, and both pass the change on to BrevantInterface.
// LessonEnded also raises the request for the lessons list, which ShowLessonsHelper takes back.
// OpenLessonScore reuses an open document with the sample's file name or builds one, then adds the
// part the mode needs.
const char* const TFProgramModule::LessonSampleFile = "BCv Corvantide sample.sfd";

namespace {

// Whether the part's first measure holds a clef mark of that clef.
bool HasFirstClef(const TCvPart* Part, uint8_t Clef)
{
    // A missing part or an empty one counts as not having the clef.
    const TCvMeasure* measure = Part ? Part->GetMeasure(0) : nullptr;
    if (!measure) return false;
    for (const TCvItem* item : measure->Items())
        if (item->Kind() == ikClef && item->GetU8(MarkBlock::Value) == Clef) return true;
    return false;
}

void SetFirstClef(TCvPart* Part, int Staff, uint8_t Clef)
{
    TCvMeasure* measure = Part ? Part->GetMeasure(0) : nullptr;
    if (!measure) return;
    // The staff is recognized by its voice key, 16 per staff: staff 0 has key 0 and staff 1 has
    // key 16. Only an existing clef mark is changed; if there is none, the part stays as it is.
    for (TCvItem* item : measure->Items())
        if (item->Kind() == ikClef && item->GetU8(MarkBlock::VoiceKey) == Staff * 16) {
            item->PutU8(MarkBlock::Value, Clef);
            return;
        }
}

// Finds an object of Root by name, letter case aside; a shown widget first.
QObject* FindNamed(QObject* Root, const QString& Name)
{
    QObject* first = nullptr;
    for (QObject* o : Root->findChildren<QObject*>()) {
        if (o->objectName().compare(Name, Qt::CaseInsensitive) != 0) continue;
        auto* w = qobject_cast<QWidget*>(o);
        // An object that isn't a widget has no visibility to judge and is taken at once; a hidden
        // widget is kept only in case no better match follows.
        if (!w || w->isVisible()) return o;
        if (!first) first = o;
    }
    return first;
}

} // namespace

void TFProgramModule::StartLesson(const std::string& Name)
{
    // One lesson at a time: a second start changes nothing.
    if (FLesson) return;
    QApplication::restoreOverrideCursor();
    unsetCursor();
    if (TFHelperModule* helper = TFHelperModule::Instance()) helper->close();
    // Puts down the tool in each of these palettes, so the lesson doesn't begin with one in hand.
    // Palettes not created yet are skipped.
    for (TPalette p : {tpNotes, tpSymbols, tpExpanded, tpTerms, tpChords, tpDesign, tpPiano, tpGuitar, tpKeyboard})
        if (TFPalette* palette = Palettes[static_cast<size_t>(p)]) palette->ResetTool();
    const std::string script = TicherModule::TeacherFolder() + Name + ".xml";
    std::error_code error;
    // FLesson is tested again after the calls above. With no script the method ends here, the
    // helper already closed and the tools reset.
    if (!std::filesystem::is_regular_file(script, error) || FLesson) return;
    // Returns to the window the user had before the helper, as noted by ActiveFormChange.
    if (FLastActiveForm) FLastActiveForm->activateWindow();
    FContinueWithoutStop = false;
    BrevantInterface::SetLessonRunning(true);
    FLesson =
        new TTicherThread(this, this, InterfaceLanguage(), script, LessonHostFactory ? LessonHostFactory() : nullptr);
}

void TFProgramModule::ShowLessonsHelper()
{
    FLessonsListRequest = false;
    BrevantInterface::SetHelperTopics({"Lessons"}, false, -1000, 0, 0, 0);
    TFHelperModule* helper = TFHelperModule::Instance();
    if (!helper) {
        helper = new TFHelperModule(this);
        BrevantInterface::SetHelperWindow(helper);
    }
    helper->show();
}

// Remembers the last active window other than the helper. When no window of the program is active,
// the earlier one is kept.
void TFProgramModule::ActiveFormChange()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != TFHelperModule::Instance()) FLastActiveForm = active;
}

void TFProgramModule::LessonEnded(TTicherThread* Lesson)
{
    FLessonsListRequest = true;
    LessonGone(Lesson);
}

void TFProgramModule::LessonGone(TTicherThread* Lesson)
{
    // A late notice from an earlier lesson must not clear the one now running. Only the pointer is
    // dropped here; nothing is freed.
    if (FLesson != Lesson) return;
    FLesson = nullptr;
    BrevantInterface::SetLessonRunning(false);
}

// Hands the name out once: the swap empties the member, so the next call returns an empty text
// until a new name is set.
std::string TFProgramModule::TakeLessonDocumentName()
{
    std::string name;
    name.swap(FLessonDocumentName);
    return name;
}

// Searches documents first, then palettes, then the other top-level windows, ignoring letter case.
// The first match wins, and null means none.
QWidget* TFProgramModule::FindFormByName(const std::string& Name)
{
    const QString name = QString::fromStdString(Name);
    auto same = [&](const QWidget* W) { return W && W->objectName().compare(name, Qt::CaseInsensitive) == 0; };
    for (TFFileEditor* editor : Editors())
        if (same(editor)) return editor;
    for (int p = 0; p < tpCount; ++p)
        if (same(PaletteForm(static_cast<TPalette>(p)))) return PaletteForm(static_cast<TPalette>(p));
    for (QWidget* form : QApplication::topLevelWidgets())
        if (same(form)) return form;
    return nullptr;
}

QObject* TFProgramModule::FindFormComponent(QWidget* Form, const std::string& Name)
{
    if (!Form) return nullptr;
    const QString name = QString::fromStdString(Name);
    // The window's own objects come first; the tab sheet is searched only when they hold no match.
    if (QObject* found = FindNamed(Form, name)) return found;
    // A document window shows its controls on its tab sheet.
    for (TFFileEditor* editor : Editors())
        if (editor == Form && editor->PClient) return FindNamed(editor->PClient, name);
    return nullptr;
}

bool TFProgramModule::MusicKeyboardPoint(QWidget* Control, int Octave, int Step, int Row, bool Black, TPoint& Point)
{
    // A null control or one of another kind gives false and leaves Point untouched.
    const auto* keyboard = dynamic_cast<TECMusicKeyboard*>(Control);
    if (!keyboard) return false;
    keyboard->GetKeyPoint(Octave, Step, Row, Black, Point);
    return true;
}

// Mode 10 makes sure of a percussion part and mode 20 of a tablature staff; any other mode only
// provides the sample document. FormName is used only when the document is built here.
void TFProgramModule::OpenLessonScore(const std::string& FormName, int Mode)
{
    TFFileEditor* editor = nullptr;
    for (TFFileEditor* e : Editors())
        if (AnsiSameText(ExtractFileName(e->FileName()), LessonSampleFile)) {
            editor = e;
            break;
        }
    // A tablature staff of the Guitar palette's guitar, else of six strings in the standard tuning.
    auto tablature = [this](TCvStaff* Staff) {
        Staff->SetTablature(true);
        const TFGuitar* palette = Guitar();
        const TCvGuitarDescription* guitar = palette ? palette->Guitar() : nullptr;
        if (guitar) {
            Staff->SetLineCount(guitar->StringCount());
            Staff->SetFretCount(guitar->FretCount());
            // Copies the palette guitar string by string, so the staff has as many lines as the
            // guitar has strings.
            for (int s = 0; s < guitar->StringCount(); ++s) Staff->SetTuning(s, guitar->GetTuning(s));
        } else {
            Staff->SetLineCount(6);
            SectionItems::SetDefaultTuning(Staff);
        }
    };
    if (!editor) {
        auto made = std::make_unique<TFFileEditor>();
        editor = made.get();
        editor->setObjectName(QString::fromStdString(FormName));
        editor->SetNewFileName(LessonSampleFile);
        LoadDrumMap(editor->CvScore);
        // The tab takes the document over; editor stays a plain pointer for the work that follows.
        AddDocumentTab(made.release());
        TCvScore& score = editor->CvScore;
        // All the building happens between BeginUpdate and EndUpdate, which must stay paired. An
        // insertion that returns null skips only the steps that depend on it.
        score.BeginUpdate();
        if (score.InsertPiece()) {
            // The inserted staff is the part's second, so its clef is looked up as staff 1.
            if (TCvStaff* staff = score.InsertStaff()) SetFirstClef(staff->Part(), 1, 2);
            if (TCvPart* drums = score.InsertPart()) {
                SetFirstClef(drums, 0, 14);
                drums->SetChannel(9);
            }
            if (TCvPart* guitar = score.InsertPart()) {
                guitar->SetInstrument(25);
                if (TCvStaff* staff = guitar->GetStaff(0)) tablature(staff);
                SetFirstClef(guitar, 0, 13);
            }
        }
        score.EndUpdate();
    }
    TCvScore& score = editor->CvScore;
    TCvWindow& view = editor->CvWindow();
    // Furnish runs inside the update and only if a part was really inserted. The new part becomes
    // the active one after the update has ended.
    auto addPart = [&](const std::function<void(TCvPart*)>& Furnish) {
        score.BeginUpdate();
        TCvPart* part = score.InsertPart();
        if (part) Furnish(part);
        score.EndUpdate();
        if (part) view.SetActivePart(part->Index);
    };
    if (Mode == 10) {
        // A drum lesson looks for a part in the percussion clef.
        for (int i = 0; i < score.PieceCount(); ++i) {
            // All pieces are searched, but only the first measure of each part. A match returns at
            // once, leaving the score and the active part as they were.
            const TCvPiece* piece = score.GetPiece(i);
            for (int p = 0; p < piece->PartCount(); ++p)
                if (HasFirstClef(piece->GetPart(p), 14)) return;
        }
        addPart([](TCvPart* Part) { SetFirstClef(Part, 0, 14); });
    } else if (Mode == 20) {
        for (int i = 0; i < score.PieceCount(); ++i) {
            const TCvPiece* piece = score.GetPiece(i);
            for (int p = 0; p < piece->PartCount(); ++p) {
                const TCvPart* part = piece->GetPart(p);
                // One tablature staff anywhere in the score is enough, whatever its clef or
                // tuning.
                for (int s = 0; s < part->StaffCount(); ++s)
                    if (part->GetStaff(s)->Tablature()) return;
            }
        }
        addPart([&](TCvPart* Part) {
            // The new part's first staff takes the same guitar setup as the sample's own guitar
            // part, so both follow the palette.
            if (TCvStaff* staff = Part->GetStaff(0)) tablature(staff);
            SetFirstClef(Part, 0, 13);
        });
    }
}
