/*
 * Runs the common half of a dialog that lays out parts, staves and voices while a small sample
 * score shows the result. The layout lives in the model inside CvSimple: controls write to it, and
 * its add, delete and change callbacks keep the TVParts tree in step. Tree nodes and model objects
 * point at each other with raw pointers, so both sides must be cleared together. Selecting a node
 * moves the score cursor and refills the panel. BuildCommon has to create the widgets and
 * callbacks before RebuildSample makes a piece, and code that changes controls itself runs under
 * Busy so that their handlers do not write back.
 */
#include "dialogs/SectionForm.h"
#include "dialogs/InstrumentDialogs.h"

#include "controls/ECFormLanguage.h"
#include "dialogs/ChooseInstruments.h"
#include "libraries/DialogServices.h"
#include "libraries/Guitars.h"
#include "libraries/Instruments.h"
#include "libraries/Tones.h"
#include "libraries/Transports.h"
#include "palettes/ButtonGlyphs.h"
#include "palettes/Choosers.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/ScoreLimits.h"
#include "score/model/Staff.h"
#include "score/model/TimbreNames.h"
#include "score/model/Voice.h"
#include "score/ui/MidiNames.h"
#include "score/ui/QtCvWindow.h"
#include "services/BrevantInterface.h"
#include "services/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Each tree node stores its model object as a void* under NodeData and the object's type under
// NodeKind. The kind must be checked before the pointer is cast back.
constexpr int NodeData = Qt::UserRole;
constexpr int NodeKind = Qt::UserRole + 1;
// The kinds start at 1 because a node without a kind reads as 0, which then matches none of them.
enum { nkPart = 1, nkStaff, nkVoice };

// The model keeps its tree node as a plain void*, so this cast is the one place that gives the
// pointer its Qt type back.
QTreeWidgetItem* Node(void* TreeNode) { return static_cast<QTreeWidgetItem*>(TreeNode); }

// Forgets the tree nodes of every part, staff and voice of the piece.
void ForgetNodes(TCvPiece* Piece)
{
    if (!Piece) return;
    for (TCvPart* part : Piece->Parts()) {
        part->TreeNode = nullptr;
        for (TCvStaff* staff : part->Staves()) {
            staff->TreeNode = nullptr;
            for (TCvVoice* voice : staff->Voices()) voice->TreeNode = nullptr;
        }
    }
}

// Deleting a staff's tree item also deletes the voice items below it, so the pointers of the
// voices have to be cleared along with the staff's own.
void ForgetStaffNodes(TCvStaff* Staff)
{
    Staff->TreeNode = nullptr;
    for (TCvVoice* voice : Staff->Voices()) voice->TreeNode = nullptr;
}

// Part names are held in the model as ANSI text and shown as UTF-8. The name fields do the reverse
// conversion when the user types.
std::string Utf8(const std::string& Ansi) { return Text::AnsiToUtf8(Ansi); }

} // namespace

// ---- TFSectionForm ----

namespace SectionItems {
// Text that is not a number gives 4. That covers a combo box with no current item, whose text is
// empty after a findText that found nothing. It reads note sizes as well as staff line counts.
int SizeNumber(const QString& Text)
{
    bool ok = false;
    const int n = Text.toInt(&ok);
    return ok ? n : 4;
}

// Gives the sample score its fixed page and editing settings. The constructor calls it once,
// before there is a piece, so nothing in here may depend on one.
void DesignSample(TCvScore& Score)
{
    TCvPage& page = *Score.Page();
    page.SetMetrix(rmMM);
    page.SetPaperSize(A5);
    page.SetOrientation(poPortrait);
    // One loop sets the margins, so the dimension indexes from diLeftMargin to diBottomMargin have
    // to stay consecutive.
    for (int i = TCvPage::diLeftMargin; i <= TCvPage::diBottomMargin; ++i) page.SetDimension(i, 10);
    page.SetDimension(TCvPage::diInterval, 12);
    page.SetDimension(TCvPage::diLineSpace, 1.5875);
    page.SetBook(false);
    Score.SetScale(100);
    Score.SetAutoJoin(2);
    Score.SetAlign(11);
    Score.SetNoteInterval(0);
    Score.SetStemLength(20);
    Score.AddState = asOverwrite;
    Score.AutoFillMeasure = fmFirst;
    Score.AutoVelocity = true;
    Score.SetNoteNames("CDEFGAB");
    Score.SetFlazholetName("FL.");
    Score.SetInsertName("Insert");
    Score.SetOverwriteName("Overwrite");
    Score.SetFrameOrientation(foTop);
    Score.SetTabulatureStyle(tsSpecial);
}

void DesignSampleView(TCvWindow& View)
{
    View.SetRuleVisible(false);
    View.SetZoom(50);
    View.SetCursorColor(clYellow);
    View.FStyle = wsView;
    View.SetDataStyle(dsAll);
}

// The Owner, a measure or a column, keeps the new item; callers use the returned pointer to fill
// in the remaining fields and do not free it. The style index has to fit in one byte.
TCvItem* NewMark(uint8_t Kind, TCvItemOwner* Owner)
{
    TCvItem* mark = CvEditor::CreateItem(Kind, Owner);
    mark->PutU8(MarkBlock::FontIndex, static_cast<uint8_t>(DialogServices::NoteStyle()));
    return mark;
}

void SetDefaultTuning(TCvStaff* Staff)
{
    static const uint8_t tuning[6] = {52, 57, 62, 67, 71, 76};
    for (int s = 0; s < 6; ++s) Staff->SetTuning(s, tuning[s]);
}

bool IsPercussionClef(int Clef) { return Clef == 14 || Clef == 15; }

// Moves a staff with a percussion clef to channel 9, the MIDI percussion channel counted from
// zero. When the staff is the part's only one, the whole part moves. With two or more staves just
// the voices of this staff do, so the other staves keep their sound. Other clefs leave the
// channels as they are.
void SetPercussionChannel(TCvStaff* Staff, uint8_t Clef)
{
    if (!IsPercussionClef(Clef)) return;
    TCvPart* part = Staff->Part();
    if (part->StaffCount() < 2) {
        part->SetChannel(9);
    } else {
        for (TCvVoice* voice : Staff->Voices()) {
            voice->SetInstrument(0);
            voice->SetChannel(9);
        }
    }
}

// Switches the staff and the line count box together and returns the clef code that suits the new
// state. The caller still has to apply that clef and the line count: see CBTabClick. Turning
// tablature on replaces the staff's tuning with the default one.
uint8_t SetTablature(TCvStaff* Staff, bool On, QComboBox* LineCount)
{
    Staff->SetTablature(On);
    LineCount->setCurrentIndex(LineCount->findText(On ? "6" : "5"));
    if (On) SetDefaultTuning(Staff);
    return On ? 13 : 1;
}

// Does nothing without a selected staff or a guitar library, or for an index outside the library.
// Otherwise it sets the line count first and then one tuning value per string.
void TuneToGuitar(TCvStaff* Staff, int Index, QComboBox* LineCount)
{
    const auto* guitars = DialogServices::Guitars();
    if (!Staff || !guitars || Index < 0 || Index >= static_cast<int>(guitars->size())) return;
    const TCvGuitarDescription& guitar = *(*guitars)[static_cast<size_t>(Index)];
    const int listed = LineCount->findText(QString::number(guitar.StringCount()));
    // A string count that the box does not list, such as 8, falls back to 5 lines. The staff then
    // takes its count from the box, so the two agree.
    LineCount->setCurrentIndex(listed >= 0 ? listed : LineCount->findText("5"));
    Staff->SetLineCount(static_cast<uint8_t>(SizeNumber(LineCount->currentText())));
    for (int s = 0; s < guitar.StringCount(); ++s) Staff->SetTuning(s, guitar.GetTuning(s));
}

// Packs the four bytes of each entry into one number, first byte lowest. The entry {1, 2, 0, 0}
// becomes 1 + 2 * 256 = 513. The bytes are widened before the shift because a byte of 128 or more
// shifted by 24 would not fit in a signed int.
std::vector<uint32_t> TransportSteps(const std::vector<TCvTransportEntry>& Entries)
{
    std::vector<uint32_t> steps;
    for (const TCvTransportEntry& e : Entries)
        steps.push_back(static_cast<uint32_t>(e[0]) | static_cast<uint32_t>(e[1]) << 8 |
                        static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[3]) << 24);
    return steps;
}

// Undoes TransportSteps and looks the result up in the library: 513 splits into {1, 2, 0, 0}
// again. Both functions must keep the same byte order, or a stored transposition would no longer
// be matched to its library entry.
int TransportIndex(const std::vector<uint32_t>& Steps)
{
    std::vector<TCvTransportEntry> entries;
    for (uint32_t step : Steps)
        entries.push_back({static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8),
                           static_cast<uint8_t>(step >> 16), static_cast<uint8_t>(step >> 24)});
    return DialogServices::Transports().IndexOfOffsets(static_cast<uint16_t>(entries.size()),
                                                       entries.empty() ? nullptr : entries.data());
}

// Adds the staves of one instrument to a part that has none yet. The clef for staff j is keyed j *
// 16, which matches the staff's index only if the staves are added in order to an empty part.
void AddInstrumentStaves(TCvPart* Part, TCvMeasure* Measure, const TCvInstrumentDescription& D)
{
    const auto* guitars = DialogServices::Guitars();
    for (int j = 0; j < std::min<int>(D.StaffCount(), CvLimits::MaxStavesPerPart); ++j) {
        TCvStaff* staff = Part->AddStaff();
        // A staff that could not be added is skipped before its clef is made, so no clef is left
        // pointing at a staff that does not exist.
        if (!staff) continue;
        TCvItem* clef = NewMark(ikClef, Measure);
        clef->PutU8(MarkBlock::Value, D.GetClef(j));
        clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(j * 16));
        TCvVoice* voice = staff->AddVoice();
        if (IsPercussionClef(D.GetClef(j))) {
            // A single percussion staff puts the whole part on channel 9, which ApplyInstruments
            // later reads as a sign not to number the part. With more staves just this voice
            // changes, and it takes the instrument's own timbre.
            if (D.StaffCount() < 2) {
                Part->SetChannel(9);
            } else if (voice) {
                voice->SetInstrument(D.Timbre());
                voice->SetChannel(9);
            }
        }
        staff->SetLineCount(D.LineCount());
        staff->SetTablature(D.Tablature());
        if (D.Tablature()) {
            // A tablature staff needs a tuning. The first guitar of the library provides it, and
            // the default tuning stands in when the library is missing or empty.
            if (guitars && !guitars->empty()) {
                const TCvGuitarDescription& g = *guitars->front();
                for (int s = 0; s < g.StringCount(); ++s) staff->SetTuning(s, g.GetTuning(s));
            } else {
                SetDefaultTuning(staff);
            }
        }
    }
}
} // namespace SectionItems

// Sets up the skin, the language and the sample score. The widgets are not made here but in
// BuildCommon, which is why some members test TVParts or CvWindow for null.
TFSectionForm::TFSectionForm(const char* FormName, QWidget* AParent) : QDialog(AParent)
{
    setObjectName(FormName);
    FDesigner = BrevantInterface::ApplyFormSkin(this, BrevantInterface::skNormal);
    FLanguage = new TECFormLanguage(this);
    FLanguage->setObjectName(QString("FL") + FormName);
    FLanguage->SetLanguage("ENU");

    SectionItems::DesignSample(CvSimple);
}

TFSectionForm::~TFSectionForm()
{
    // The flag makes the tree and delete handlers return early while the form is being torn down.
    // The score and view callbacks capture this, so they are cleared before the object goes away.
    FDestroying = true;
    CvSimple.OnAddItem = nullptr;
    CvSimple.OnDeleteItem = nullptr;
    CvSimple.OnItemChanged = nullptr;
    // The window exists only once BuildCommon has run. Its view is taken off the score so that it
    // keeps no pointer to it.
    if (CvWindow) {
        CvWindow->View().OnActiveChanged = nullptr;
        CvWindow->View().SetScore(nullptr);
    }
    ForgetNodes(Section());
}

std::string TFSectionForm::Message(int Index) const { return FLanguage->GetMessage(Index); }

// The form works on piece 0 alone. The result can be null while no piece has been built, so
// callers test it.
TCvPiece* TFSectionForm::Section() const { return CvSimple.GetPiece(0); }

// Creates the common widgets row by row and connects them. Row is passed by reference and is left
// on the next free row, so the caller can go on adding rows below. The connections come last, so
// the values set while building do not trigger handlers that need a piece.
void TFSectionForm::BuildCommon(QWidget* Data, QGridLayout* Grid, int& Row)
{
    auto label = [&](const char* Name, const QString& Caption) {
        auto* l = new QLabel(Caption, Data);
        l->setObjectName(Name);
        return l;
    };
    auto check = [&](const char* Name, const QString& Caption) {
        auto* c = new QCheckBox(Caption, Data);
        c->setObjectName(Name);
        return c;
    };
    auto spin = [&](const char* Name, int Min, int Max) {
        auto* s = new QSpinBox(Data);
        s->setObjectName(Name);
        s->setRange(Min, Max);
        return s;
    };
    auto combo = [&](const char* Name, const QStringList& Items) {
        auto* c = new QComboBox(Data);
        c->setObjectName(Name);
        c->addItems(Items);
        return c;
    };
    auto button = [&](const char* Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, Data);
        b->setObjectName(Name);
        return b;
    };

    Grid->addWidget(label("LTempo", "Tempo"), Row, 0);
    UDTempo = spin("UDTempo", 1, 512);
    UDTempo->setValue(60);
    Grid->addWidget(UDTempo, Row++, 1);

    CBTimeSignature = check("CBTimeSignature", "Time Signature");
    CBTimeSignature->setChecked(true);
    Grid->addWidget(CBTimeSignature, Row++, 0, 1, 4);
    LNotesCount = label("LNotesCount", "Note count");
    UDNotes = spin("UDNotes", 1, 128);
    LSize = label("LSize", "Size");
    CBSize = combo("CBSize", {"2", "4", "8", "16", "32", "64"});
    CBSymbol1 = new QToolButton(Data);
    CBSymbol1->setObjectName("CBSymbol1");
    CBSymbol2 = new QToolButton(Data);
    CBSymbol2->setObjectName("CBSymbol2");
    // The glyphs are taken from the font's private use area at 0xF000 plus their number: 39 gives
    // U+F027 and 40 gives U+F028. They make sense only in this font.
    QFont symbols("Brevant Symbols");
    symbols.setPixelSize(20);
    for (auto [b, glyph] : {std::pair{CBSymbol1, 39}, std::pair{CBSymbol2, 40}}) {
        b->setCheckable(true);
        b->setFont(symbols);
        b->setText(QString(QChar(0xF000 + glyph)));
        b->setFixedSize(28, 28);
    }
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(LNotesCount);
    timeRow->addWidget(UDNotes);
    timeRow->addWidget(LSize);
    timeRow->addWidget(CBSize);
    timeRow->addWidget(CBSymbol1);
    timeRow->addWidget(CBSymbol2);
    Grid->addLayout(timeRow, Row++, 0, 1, 4);

    CBAuftakt = check("CBAuftakt", "Upbeat");
    Grid->addWidget(CBAuftakt, Row++, 0, 1, 4);
    LAuftaktCount = label("LAuftaktCount", "Note count");
    UDAufTaktNotes = spin("UDAufTaktNotes", 0, 128);
    LAuftaktSize = label("LAuftaktSize", "Size");
    CBAuftaktSize = combo("CBAuftaktSize", {"2", "4", "8", "16", "32", "64", "128"});
    CBAuftaktSize->setCurrentIndex(1);
    auto* upbeatRow = new QHBoxLayout;
    upbeatRow->addWidget(LAuftaktCount);
    upbeatRow->addWidget(UDAufTaktNotes);
    upbeatRow->addWidget(LAuftaktSize);
    upbeatRow->addWidget(CBAuftaktSize);
    upbeatRow->addStretch();
    Grid->addLayout(upbeatRow, Row++, 0, 1, 4);

    CBPartNames = check("CBPartNames", "Add part names");
    Grid->addWidget(CBPartNames, Row++, 0, 1, 4);

    TVParts = new QTreeWidget(Data);
    TVParts->setObjectName("TVParts");
    TVParts->setHeaderHidden(true);
    TVParts->setMinimumHeight(120);
    Grid->addWidget(TVParts, Row++, 0, 1, 4);
    SBAdd = button("SBAdd", "Add");
    SBDelete = button("SBDelete", "Delete");
    SBInstrumentList = button("SBInstrumentList", "Orchestral instruments");
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(SBAdd);
    listRow->addWidget(SBDelete);
    listRow->addWidget(SBInstrumentList);
    Grid->addLayout(listRow, Row++, 0, 1, 4);

    // The part panel.
    LName = label("LName", "Name/Br.");
    EName = new QLineEdit(Data);
    EName->setObjectName("EName");
    EBrief = new QLineEdit(Data);
    EBrief->setObjectName("EBrief");
    EBrief->setMaximumWidth(70);
    Grid->addWidget(LName, Row, 0);
    Grid->addWidget(EName, Row, 1, 1, 2);
    Grid->addWidget(EBrief, Row++, 3);
    LInstrument = label("LInstrument", "Timbre");
    EInstrument = new QLineEdit(Data);
    EInstrument->setObjectName("EInstrument");
    EInstrument->setReadOnly(true);
    SBInstrument = button("SBInstrument", "...");
    SBInstrument->setMaximumWidth(28);
    Grid->addWidget(LInstrument, Row, 0);
    Grid->addWidget(EInstrument, Row, 1, 1, 2);
    Grid->addWidget(SBInstrument, Row++, 3);
    LTransport = label("LTransport", "Transposition");
    CBTransport = combo("CBTransport", {});
    Grid->addWidget(LTransport, Row, 0);
    Grid->addWidget(CBTransport, Row++, 1, 1, 3);
    LTone = label("LTone", "Tone");
    // The key, accolade and clef buttons draw their value, as the palettes do.
    auto glyph = [&](const char* Name, TGlyphButton::TKind Kind) {
        auto* b = new TGlyphButton(Kind, Data);
        b->setObjectName(Name);
        b->setMinimumHeight(Kind == TGlyphButton::gkAccolade  ? 30
                                : Kind == TGlyphButton::gkKey ? TGlyphButton::KeyHeight
                                                              : 36);
        return b;
    };
    CBTone = glyph("CBTone", TGlyphButton::gkKey);
    LAccolade = label("LAccolade", "Accolade");
    CBAccolade = glyph("CBAccolade", TGlyphButton::gkAccolade);
    CBChooseAccolade = button("CBChooseAccolade", "v");
    CBIncAccolade = button("CBIncAccolade", "+");
    CBDecAccolade = button("CBDecAccolade", "-");
    for (QPushButton* b : {CBChooseAccolade, CBIncAccolade, CBDecAccolade}) b->setMaximumWidth(24);
    CBIncAccolade->setToolTip("Size increase");
    CBDecAccolade->setToolTip("Size decrease");
    Grid->addWidget(LTone, Row, 0);
    Grid->addWidget(CBTone, Row++, 1, 1, 3);
    auto* accoladeRow = new QHBoxLayout;
    accoladeRow->addWidget(CBAccolade);
    accoladeRow->addWidget(CBChooseAccolade);
    accoladeRow->addWidget(CBIncAccolade);
    accoladeRow->addWidget(CBDecAccolade);
    Grid->addWidget(LAccolade, Row, 0);
    Grid->addLayout(accoladeRow, Row++, 1, 1, 3);
    // The staff panel.
    LClef = label("LClef", "Clef");
    CBClef = glyph("CBClef", TGlyphButton::gkClef);
    Grid->addWidget(LClef, Row, 0);
    Grid->addWidget(CBClef, Row++, 1, 1, 3);
    LLineCount = label("LLineCount", "Line count");
    CBLineCount = combo("CBLineCount", {"0", "1", "2", "3", "4", "5", "6", "7", "12"});
    Grid->addWidget(LLineCount, Row, 0);
    Grid->addWidget(CBLineCount, Row++, 1);
    CBTab = check("CBTab", "Tablature");
    BBGuitars = button("BBGuitars", "Guitars");
    Grid->addWidget(CBTab, Row, 0, 1, 2);
    Grid->addWidget(BBGuitars, Row++, 2, 1, 2);
    // This empty row takes up the spare height and keeps the rows above together at the top.
    Grid->setRowStretch(Row++, 1);

    // The view shows the same CvSimple that the controls edit, so a change in the model needs no
    // copying to become visible, just a Relayout.
    CvWindow = new TQtCvWindow(Client());
    CvWindow->setObjectName("CvWindow");
    TCvWindow& view = CvWindow->View();
    SectionItems::DesignSampleView(view);
    view.SetScore(&CvSimple);
    view.OnActiveChanged = [this](TObject*) { CvWindowActiveChanged(); };

    // These callbacks build the tree. They have to be in place before RebuildSample adds the first
    // piece, otherwise its parts, staves and voices would get no nodes.
    CvSimple.OnAddItem = [this](TObject* S, TObject* O) { CvSimpleAddItem(S, O); };
    CvSimple.OnDeleteItem = [this](TObject* S, TObject* O) { CvSimpleDeleteItem(S, O); };
    CvSimple.OnItemChanged = [this](TObject* S, TObject* O) { CvSimpleItemChanged(S, O); };

    // Handlers.
    connect(UDTempo, &QSpinBox::valueChanged, this, [this](int V) {
        if (TCvPiece* piece = Section()) piece->SetTempo(static_cast<int16_t>(V));
    });
    // The clicked signal comes from the user and not from setChecked, so BuildSample can set this
    // box without running the handler. The check boxes below rely on the same thing.
    connect(CBTimeSignature, &QCheckBox::clicked, this, [this] {
        UpdateTimeSignature();
        UpdateSymbolButtons();
        UpdateControls();
    });
    // Unlike clicked, valueChanged is also emitted when code sets the value. The busy test keeps
    // ShowTimeSignature from writing half-updated values back while a sample is being built.
    connect(UDNotes, &QSpinBox::valueChanged, this, [this] {
        if (IsBusy()) return;
        UpdateTimeSignature();
        UpdateSymbolButtons();
    });
    connect(CBSize, &QComboBox::currentIndexChanged, this, [this] {
        if (IsBusy()) return;
        UpdateTimeSignature();
        UpdateSymbolButtons();
    });
    // Pressing one symbol releases the other, so at most one is down. Pressing the active one
    // again releases it and leaves plain numbers, symbol 0.
    connect(CBSymbol1, &QToolButton::clicked, this, [this] {
        if (CBSymbol1->isChecked()) CBSymbol2->setChecked(false);
        UpdateTimeSignature();
    });
    connect(CBSymbol2, &QToolButton::clicked, this, [this] {
        if (CBSymbol2->isChecked()) CBSymbol1->setChecked(false);
        UpdateTimeSignature();
    });
    // The upbeat is one number: the note count in the high byte and the note size in the low byte.
    // Three eighths are 3 * 256 + 8 = 776. Switched off, it is stored as 4, which is a count of
    // zero over a size of 4.
    connect(CBAuftakt, &QCheckBox::clicked, this, [this] {
        if (TCvPiece* piece = Section())
            piece->SetPickup(CBAuftakt->isChecked()
                                 ? static_cast<uint16_t>(SectionItems::SizeNumber(CBAuftaktSize->currentText()) +
                                                         UDAufTaktNotes->value() * 256)
                                 : 4);
        UpdateControls();
    });
    connect(UDAufTaktNotes, &QSpinBox::valueChanged, this, [this] { UpdateAuftakt(); });
    connect(CBAuftaktSize, &QComboBox::currentIndexChanged, this, [this] { UpdateAuftakt(); });
    connect(CBPartNames, &QCheckBox::clicked, this, [this] { UpdatePartNames(); });
    // Follows keyboard and mouse selection as well as SelectNode. TVPartsChange returns at once
    // while the form is busy, so code that rebuilds the tree calls it afterwards.
    connect(TVParts, &QTreeWidget::currentItemChanged, this, [this] { TVPartsChange(); });
    // TVPartsChange fills this field under Busy, so showing another part's name does not store it
    // again. The handler acts on real edits and on the name that TimbreChosen sets.
    connect(EName, &QLineEdit::textChanged, this, [this](const QString& T) {
        if (IsBusy()) return;
        if (TCvPart* part = SelectedPart()) {
            part->SetName(Text::Utf8ToAnsi(T.toStdString()));
            if (CBPartNames->isChecked()) UpdatePartNames();
        }
    });
    connect(EBrief, &QLineEdit::textChanged, this, [this](const QString& T) {
        if (IsBusy()) return;
        if (TCvPart* part = SelectedPart()) {
            part->SetBriefName(Text::Utf8ToAnsi(T.toStdString()));
            if (CBPartNames->isChecked()) UpdatePartNames();
        }
    });
    // The activated signal is sent for a choice by the user but not for setCurrentIndex. Code that
    // sets the line count box therefore has to call LineCountChosen itself, or set the staff
    // directly.
    connect(CBTransport, &QComboBox::activated, this, [this] { TransportChosen(); });
    connect(CBLineCount, &QComboBox::activated, this, [this] { LineCountChosen(); });
    connect(CBTab, &QCheckBox::clicked, this, [this] { CBTabClick(); });
    connect(SBAdd, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(SBDelete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(SBInstrumentList, &QPushButton::clicked, this, [this] { SBInstrumentListClick(); });
    connect(CBAccolade, &QPushButton::clicked, this, [this] { CBAccoladeClick(); });
    connect(CBIncAccolade, &QPushButton::clicked, this, [this] { ChangeAccoladeSpan(1); });
    connect(CBDecAccolade, &QPushButton::clicked, this, [this] { ChangeAccoladeSpan(-1); });
    // The chooser gets the present value to show, and its callback looks the selection up again
    // instead of keeping the part pointer from here.
    connect(CBChooseAccolade, &QPushButton::clicked, this, [this] {
        TCvPart* part = SelectedPart();
        if (!part) return;
        Choosers::ShowAccolades(this, CBChooseAccolade, GetAccolade(part),
                                [this](uint8_t Style) { AccoladeChosen(Style); });
    });
    connect(CBTone, &QPushButton::clicked, this, [this] {
        TCvPart* part = SelectedPart();
        if (!part) return;
        Choosers::ShowKeys(this, CBTone, KeyCode(part), [this](uint8_t Code, bool Minor) { ToneChosen(Code, Minor); });
    });
    connect(CBClef, &QPushButton::clicked, this, [this] {
        TCvStaff* staff = SelectedStaff();
        if (!staff) return;
        Choosers::ShowClefs(this, CBClef, StaffClef(staff), [this](uint8_t Code) { ClefChosen(Code); });
    });
    connect(BBGuitars, &QPushButton::clicked, this, [this] {
        if (!SelectedStaff()) return;
        Choosers::ShowGuitars(this, BBGuitars, [this](int Index) { GuitarChosen(Index); });
    });
    // The chooser changes program and bank in place. The bank goes through it as unsigned 16 bits
    // and is turned back afterwards, so -1 goes in as 65535 and returns as -1.
    connect(SBInstrument, &QPushButton::clicked, this, [this] {
        TCvPart* part = SelectedPart();
        if (!part) return;
        uint8_t program = part->Instrument();
        auto bank = static_cast<uint16_t>(part->Bank());
        if (Choosers::ChooseTimbre(this, program, bank)) TimbreChosen(program, static_cast<int16_t>(bank));
    });
}

void TFSectionForm::PlacePopup(QWidget* Button, QWidget* Popup) { BrevantInterface::PlacePopupUnder(Button, Popup); }

// Entry 0 stands for no transposition, so library entry i is found at box index i + 1.
// TVPartsChange adds that 1 and TransportChosen takes it off again.
void TFSectionForm::FillTransports()
{
    CBTransport->clear();
    CBTransport->addItem(QString::fromStdString(Message(NoTransportMessage())));
    TCvTransports& library = DialogServices::Transports();
    for (int i = 0; i < library.Count(); ++i) CBTransport->addItem(QString::fromStdString(Utf8(library.Get(i)->Name)));
    CBTransport->setCurrentIndex(0);
}

// The model's pointers are cleared first, while the nodes they point to still exist; clear() then
// deletes those nodes. Call this before dropping the parts of the piece, since the model has to be
// there to be walked.
void TFSectionForm::ForgetTree()
{
    ForgetNodes(Section());
    TVParts->clear();
}

void TFSectionForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// ---- Items ----

TCvItem* TFSectionForm::NewMark(uint8_t Kind, TCvItemOwner* Owner) { return SectionItems::NewMark(Kind, Owner); }

// Returns the key code from the part's first measure. No part and no key signature both give 0, so
// the result does not tell a missing mark from code 0.
uint8_t TFSectionForm::KeyCode(const TCvPart* Part)
{
    const TCvItem* key = Part ? FirstOfKind(Part->GetMeasure(0), ikKeySignature) : nullptr;
    return key ? key->GetU8(MarkBlock::Value) : 0;
}

// The clefs of all staves lie together in the part's first measure. The high four bits of VoiceKey
// name the staff: the clef of staff 2 has 32, and 32 / 16 = 2.
TCvItem* TFSectionForm::ClefMark(const TCvStaff* Staff) const
{
    const TCvMeasure* measure = Staff && Staff->Part() ? Staff->Part()->GetMeasure(0) : nullptr;
    if (!measure) return nullptr;
    for (TCvItem* item : measure->Items())
        if (item->Kind() == ikClef && item->GetU8(MarkBlock::VoiceKey) / 16 == Staff->Index) return item;
    return nullptr;
}

// Finds the clef the same way as ClefMark, but returns its code, with 0 for a null staff, a
// missing measure or a missing clef. UpdateControls relies on this when no staff is selected.
uint8_t TFSectionForm::StaffClef(const TCvStaff* Staff)
{
    const TCvMeasure* measure = Staff && Staff->Part() ? Staff->Part()->GetMeasure(0) : nullptr;
    if (!measure) return 0;
    for (const TCvItem* item : measure->Items())
        if (item->Kind() == ikClef && item->GetU8(MarkBlock::VoiceKey) / 16 == Staff->Index)
            return item->GetU8(MarkBlock::Value);
    return 0;
}

// Call this after changing marks. Writing a value into an item's block does not by itself move or
// repaint anything.
void TFSectionForm::Relayout()
{
    CvSimple.Recalculate(0);
    CvSimple.InvalidateWindows();
}

// Adds the piece's first column, which the time signature and the measure numbers hang on. The
// column is needed even with the time signature off, because UpdateTimeSignature puts a mark into
// it later.
void TFSectionForm::BuildColumn(TCvPiece* Piece, uint16_t Word, uint8_t Symbol, bool TimeSignature)
{
    TCvColumn* column = Piece->AddColumn();
    if (!column) return;
    if (TimeSignature) {
        TCvItem* size = NewMark(ikTimeSignature, column);
        size->PutU16(MarkBlock::Length, Word);
        size->PutU8(MarkBlock::Flags, Symbol);
    }
}

// Splits the packed time signature: 1028 is 4 * 256 + 4, so it shows 4 notes of size 4. It must
// run under Busy, since setting the count and the size emits signals that would otherwise write
// the mark back.
void TFSectionForm::ShowTimeSignature(uint16_t Word, uint8_t Symbol)
{
    UDNotes->setValue(Word >> 8);
    CBSize->setCurrentIndex(CBSize->findText(QString::number(Word & 0xFF)));
    CBSymbol1->setChecked(Symbol == 1);
    CBSymbol2->setChecked(Symbol == 2);
}

// Builds part 0 from the settings, with the key names that SaveLayout writes: "LineCount01"
// belongs to staff 1 of part 0. Without a settings file each read gives its default, which makes
// one staff with one voice and five lines.
void TFSectionForm::BuildFirstPart(TCvPiece* Piece, TIniFile* Ini, const std::string& S)
{
    auto read = [&](const std::string& Key, int Default) { return Ini ? Ini->ReadInteger(S, Key, Default) : Default; };
    // A value outside its range (a settings file edited by hand) reads as the default.
    auto bounded = [&](const std::string& Key, int Default, int Low, int High) {
        const int value = read(Key, Default);
        return value < Low || value > High ? Default : value;
    };
    TCvPart* part = Piece->AddPart();
    if (!part) return;
    TCvMeasure* measure = part->AddMeasure();
    NewMark(ikKeySignature, measure)
        ->PutU8(MarkBlock::Value,
                static_cast<uint8_t>(bounded("Tone0", 0, 0, std::min(255, 19 + DialogServices::Tones().Count()))));
    // Counts are clamped to the nearest limit, whereas codes go back to their default: a stored
    // staff count of 40 gives 10, but a stored line count of 40 gives 5.
    const int staves = std::clamp(read("StaffCount0", 1), 1, 10);
    for (int j = 0; j < staves; ++j) {
        const std::string k = "0" + std::to_string(j);
        // A percussion clef needs its part's percussion channel and instrument,
        // which the settings do not keep: the restored part, an ordinary one,
        // gets its own clef instead.
        const int saved = bounded("Clef" + k, 1, 1, 15);
        TCvItem* clef = NewMark(ikClef, measure);
        // The clef is made even before its staff exists; the link between them is the key j * 16,
        // not a pointer.
        clef->PutU8(MarkBlock::Value, static_cast<uint8_t>(SectionItems::IsPercussionClef(saved) ? 1 : saved));
        clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(j * 16));
        TCvStaff* staff = part->AddStaff();
        if (!staff) continue;
        const int voices = std::clamp(read("VoiceCount" + k, 1), 1, CvLimits::MaxVoicesPerStaff);
        for (int v = 0; v < voices; ++v) staff->AddVoice();
        staff->SetLineCount(static_cast<uint8_t>(bounded("LineCount" + k, 5, 0, 12)));
        staff->SetTablature(read("Tab" + k, 0) != 0);
    }
    // Staves joined in one part are shown with an accolade. AddSelected and DeleteSelected keep
    // the same rule as staves come and go.
    if (part->StaffCount() > 1) NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, 0);
}

// Writes the layout of every part, keyed by part index and then staff index, so staff 1 of part 0
// is "VoiceCount01". BuildFirstPart reads back the entries of part 0.
void TFSectionForm::SaveLayout(TIniFile& Ini, const std::string& S) const
{
    TCvPiece* piece = Section();
    if (!piece) return;
    Ini.WriteInteger(S, "Tempo", piece->Tempo());
    Ini.WriteInteger(S, "Auftakt", piece->Pickup());
    Ini.WriteBool(S, "AufTaktUse", CBAuftakt->isChecked());
    Ini.WriteBool(S, "SizeUse", CBTimeSignature->isChecked());
    // With the time signature switched off there is no mark in the column. Size and SizeStyle are
    // then not written, and what the settings already held for them stays.
    if (TCvColumn* column = piece->GetColumn(0))
        for (TCvItem* item : column->Items())
            if (item->Kind() == ikTimeSignature) {
                Ini.WriteInteger(S, "Size", item->GetU16(MarkBlock::Length));
                Ini.WriteInteger(S, "SizeStyle", item->GetU8(MarkBlock::Flags));
            }
    Ini.WriteInteger(S, "PartCount", piece->PartCount());
    for (TCvPart* part : piece->Parts()) {
        const std::string i = std::to_string(part->Index);
        Ini.WriteInteger(S, "StaffCount" + i, part->StaffCount());
        for (TCvStaff* staff : part->Staves()) {
            const std::string k = i + std::to_string(staff->Index);
            Ini.WriteInteger(S, "VoiceCount" + k, staff->VoiceCount());
            Ini.WriteInteger(S, "LineCount" + k, staff->LineCount());
            Ini.WriteInteger(S, "Tab" + k, staff->Tablature() ? 1 : 0);
        }
        if (TCvMeasure* measure = part->GetMeasure(0))
            for (TCvItem* item : measure->Items()) {
                // A clef's staff number comes from its key and not from its place in the measure:
                // a key of 16 is saved as staff 1.
                if (item->Kind() == ikClef)
                    Ini.WriteInteger(S, "Clef" + i + std::to_string(item->GetU8(MarkBlock::VoiceKey) / 16),
                                     item->GetU8(MarkBlock::Value));
                else if (item->Kind() == ikKeySignature)
                    Ini.WriteInteger(S, "Tone" + i, item->GetU8(MarkBlock::Value));
            }
    }
}

// Starts from the present position and size, so values that the saved text does not replace stay
// as they are. Size set to false restores the position alone.
void TFSectionForm::RestoreBounds(bool Size)
{
    TIniFile* ini = ProgramSettings();
    if (!ini) return;
    TBounds b{x(), y(), width(), height()};
    ApplyBoundsText(ini->ReadString(SettingsSection(), "Bounds", ""), b);
    // A window lying wholly past the left or top edge is brought back to 0. With a width of 800, a
    // left of -900 becomes 0, while -700 leaves 100 pixels showing and is kept.
    if (b.Left < -b.Width) b.Left = 0;
    if (b.Top < -b.Height) b.Top = 0;
    move(b.Left, b.Top);
    if (Size && b.Width > 0 && b.Height > 0) resize(b.Width, b.Height);
}

void TFSectionForm::SaveBounds() const
{
    if (TIniFile* ini = ProgramSettings())
        ini->WriteString(SettingsSection(), "Bounds", BoundsToText({x(), y(), width(), height()}));
}

// Replaces the sample with one new piece and lets Fill put in the columns and parts. Tempo and
// upbeat go back to 60 and none, in the model and in the controls alike. Fill runs while the form
// is busy and the score is in an update, so it must not count on handlers that return when busy.
void TFSectionForm::RebuildSample(const std::function<void(TCvPiece*)>& Fill)
{
    CvSimple.BeginUpdate();
    try {
        Busy([&] {
            // The tree has to be emptied before the pieces go. CvSimpleDeleteItem does nothing
            // while busy, so it would not remove the nodes of deleted parts.
            ForgetTree();
            CvSimple.ClearPieces();
            TCvPiece* piece = CvSimple.AddPiece();
            Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedX], 500);
            Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedY], 700);
            piece->SetTempo(60);
            UDTempo->setValue(60);
            CBAuftakt->setChecked(false);
            // The value 4 means an upbeat of zero notes of size 4, the same as the two controls
            // are set to below.
            piece->SetPickup(4);
            UDAufTaktNotes->setValue(0);
            CBAuftaktSize->setCurrentIndex(CBAuftaktSize->findText("4"));
            Fill(piece);
        });
    } catch (...) {
        // BeginUpdate and EndUpdate must balance even if Fill throws, or the score would remain in
        // its update state.
        CvSimple.EndUpdate();
        throw;
    }
    CvSimple.EndUpdate();
    // These steps wait until Busy has ended, because UpdatePartNames and TVPartsChange return at
    // once while it lasts.
    UpdatePartNames();
    TVParts->expandAll();
    TVPartsChange();
}

// The numbers sit in column 0, so BuildColumn has to come first; without that column nothing is
// added.
void TFSectionForm::AddMeasureNumbers(TCvPiece* Piece)
{
    if (TCvColumn* column = Piece->GetColumn(0)) {
        TCvItem* numbers = NewMark(ikMeasureNumber, column);
        numbers->PutU16(MarkBlock::Length, 1);
        numbers->PutU8(MarkBlock::Flags, static_cast<uint8_t>(DialogServices::NumberStyle()));
    }
}

// Restores the saved time signature and first part into a new sample. WhileBusy runs last, with
// the part already in place and handlers still held back, so the caller can set its own controls
// there.
void TFSectionForm::BuildSample(const std::function<void()>& WhileBusy)
{
    TIniFile* ini = ProgramSettings();
    const std::string s = SettingsSection();
    auto read = [&](const char* Key, int Default) { return ini ? ini->ReadInteger(s, Key, Default) : Default; };
    RebuildSample([&](TCvPiece* piece) {
        const bool sizeUse = ini ? ini->ReadBool(s, "SizeUse", true) : true;
        CBTimeSignature->setChecked(sizeUse);
        // The default 1028 is 4 * 256 + 4, that is 4/4.
        int word = read("Size", 1028);
        const int symbol = read("SizeStyle", 0);
        // Count and size are repaired separately, each keeping the other byte. A stored 25 over 3
        // first becomes 4 over 3, since 25 is above 20, and then 4 over 4, since 3 is not one of
        // the accepted sizes.
        if ((word >> 8 & 0xFF) == 0 || (word >> 8 & 0xFF) > 20) word = (4 << 8) | (word & 0xFF);
        if (const int d = word & 0xFF; d != 2 && d != 4 && d != 8 && d != 16) word = (word & 0xFF00) | 4;
        ShowTimeSignature(static_cast<uint16_t>(word), static_cast<uint8_t>(symbol));
        BuildColumn(piece, static_cast<uint16_t>(word), static_cast<uint8_t>(symbol), sizeUse);
        // The handlers that normally do this return while busy, so it has to be called directly
        // after the values are shown.
        UpdateSymbolButtons();
        AddMeasureNumbers(piece);
        BuildFirstPart(piece, ini, s);
        WhileBusy();
    });
}

// ---- Time signature and upbeat ----

void TFSectionForm::UpdateTimeSignature()
{
    // Brings the mark in column 0 in line with the controls: it is created, changed or deleted as
    // needed. An unchanged mark and one that is absent and not wanted both return early and save a
    // relayout.
    TCvPiece* piece = Section();
    TCvColumn* column = piece ? piece->GetColumn(0) : nullptr;
    if (!column) return;
    TCvItem* mark = FirstOfKind(column, ikTimeSignature);
    const bool on = CBTimeSignature->isChecked();
    // Same packing as the upbeat: 3 notes of size 8 give 3 * 256 + 8 = 776.
    const auto word = static_cast<uint16_t>(SectionItems::SizeNumber(CBSize->currentText()) + UDNotes->value() * 256);
    const uint8_t symbol = CBSymbol1->isChecked() ? 1 : CBSymbol2->isChecked() ? 2 : 0;
    if (mark && on) {
        if (mark->GetU16(MarkBlock::Length) == word && mark->GetU8(MarkBlock::Flags) == symbol) return;
    } else if (mark) {
        delete mark;
        Relayout();
        return;
    } else if (on) {
        mark = NewMark(ikTimeSignature, column);
    } else {
        return;
    }
    mark->PutU16(MarkBlock::Length, word);
    mark->PutU8(MarkBlock::Flags, symbol);
    Relayout();
}

void TFSectionForm::UpdateSymbolButtons()
{
    const bool on = CBTimeSignature->isChecked();
    const int notes = UDNotes->value();
    const bool quarter = CBSize->currentText() == "4";
    CBSymbol1->setEnabled(on && notes == 4 && quarter);
    CBSymbol2->setEnabled(on && (notes == 4 || notes == 2) && quarter);
}

void TFSectionForm::UpdateAuftakt()
{
    // RebuildSample sets the upbeat controls and the model itself, so the signals it causes are
    // ignored here.
    if (IsBusy()) return;
    if (TCvPiece* piece = Section())
        piece->SetPickup(static_cast<uint16_t>(SectionItems::SizeNumber(CBAuftaktSize->currentText()) +
                                               UDAufTaktNotes->value() * 256));
}

void TFSectionForm::UpdateControls()
{
    const bool size = CBTimeSignature->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LNotesCount, UDNotes, LSize, CBSize, CBSymbol1, CBSymbol2})
        w->setEnabled(size);
    const bool upbeat = CBAuftakt->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LAuftaktCount, UDAufTaktNotes, LAuftaktSize, CBAuftaktSize})
        w->setEnabled(upbeat);
    // The staff controls show for a selected staff and the part controls for a selected part. With
    // a voice or nothing selected both groups are hidden.
    const bool staff = SelectedStaff() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{CBClef, LClef, LLineCount, CBLineCount, CBTab, BBGuitars})
        w->setVisible(staff);
    const bool part = SelectedPart() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{CBTone, LTone, LAccolade, CBAccolade, CBChooseAccolade,
                                                      CBIncAccolade, CBDecAccolade, EInstrument, LInstrument,
                                                      SBInstrument, EName, LName, EBrief, LTransport, CBTransport})
        w->setVisible(part);
    BBGuitars->setEnabled(CBTab->isChecked());
    // Add stops where a part or staff can hold no more.
    const TCvStaff* full = SelectedStaff();
    const TCvVoice* voice = SelectedVoice();
    SBAdd->setEnabled(!(full && full->Part()->StaffCount() >= CvLimits::MaxStavesPerPart) &&
                      !(voice && voice->Staff()->VoiceCount() >= CvLimits::MaxVoicesPerStaff));
    PaintButtons();
}

// ---- Tree ----

TCvPart* TFSectionForm::SelectedPart() const
{
    // Returns null unless the current node is a part. The kind is tested before the cast because
    // staff and voice nodes keep their pointers in the same role. At most one of SelectedPart,
    // SelectedStaff and SelectedVoice is therefore not null.
    QTreeWidgetItem* node = TVParts ? TVParts->currentItem() : nullptr;
    if (!node || node->data(0, NodeKind).toInt() != nkPart) return nullptr;
    return static_cast<TCvPart*>(node->data(0, NodeData).value<void*>());
}

TCvStaff* TFSectionForm::SelectedStaff() const
{
    QTreeWidgetItem* node = TVParts ? TVParts->currentItem() : nullptr;
    if (!node || node->data(0, NodeKind).toInt() != nkStaff) return nullptr;
    return static_cast<TCvStaff*>(node->data(0, NodeData).value<void*>());
}

TCvVoice* TFSectionForm::SelectedVoice() const
{
    QTreeWidgetItem* node = TVParts ? TVParts->currentItem() : nullptr;
    if (!node || node->data(0, NodeKind).toInt() != nkVoice) return nullptr;
    return static_cast<TCvVoice*>(node->data(0, NodeData).value<void*>());
}

// Outside Busy this also runs TVPartsChange through the tree's signal, so the panel and the cursor
// follow. A null node leaves the selection alone.
void TFSectionForm::SelectNode(void* TreeNode)
{
    if (!TreeNode) return;
    TVParts->setCurrentItem(Node(TreeNode));
}

// Object has to be converted to void* from the exact type that the Selected methods cast back to,
// and Kind has to match it. Without a Parent the node becomes a top-level one.
QTreeWidgetItem* TFSectionForm::NewNode(QTreeWidgetItem* Parent, void* Object, const QString& Caption, int Kind)
{
    auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TVParts);
    node->setText(0, Caption);
    node->setData(0, NodeData, QVariant::fromValue(Object));
    node->setData(0, NodeKind, Kind);
    // The pictures of the program's tree: part, staff, voice.
    node->setIcon(0,
                  QIcon(QPixmap::fromImage(ProgramModule::TreePicture(Kind == nkPart        ? 24
                                                                          : Kind == nkStaff ? 25
                                                                                            : 34))));
    return node;
}

QString TFSectionForm::PartCaption(const TCvPart* Part) const
{
    return QString::fromStdString(Utf8(Part->Name()) + "(" + MidiNames::Program(Part->Instrument()) + ")");
}

QString TFSectionForm::VoiceCaption(const TCvVoice* Voice) const
{
    return QString::fromStdString(Message(VoiceCaptionMessage()) + std::to_string(Voice->Number + 1));
}

// Makes the node for an item just added to the score. Each level hangs under its owner's node, so
// an owner without one means the new item gets none either. The cast pointer is handed on instead
// of Sender, because the node must hold the address of the derived type.
void TFSectionForm::CvSimpleAddItem(TObject* Sender, TObject* Owner)
{
    if (auto* part = dynamic_cast<TCvPart*>(Sender)) {
        part->TreeNode = NewNode(nullptr, part, PartCaption(part), nkPart);
    } else if (auto* staff = dynamic_cast<TCvStaff*>(Sender)) {
        if (!staff->Part() || !staff->Part()->TreeNode) return;
        staff->TreeNode =
            NewNode(Node(staff->Part()->TreeNode), staff,
                    QString::fromStdString(Message(StaffCaptionMessage()) + std::to_string(staff->Index + 1)), nkStaff);
    } else if (auto* voice = dynamic_cast<TCvVoice*>(Sender)) {
        // A voice reported together with an Owner gets no node.
        if (Owner || !voice->Staff() || !voice->Staff()->TreeNode) return;
        voice->TreeNode = NewNode(Node(voice->Staff()->TreeNode), voice, VoiceCaption(voice), nkVoice);
    } else {
        return;
    }
    // The first node becomes current as soon as there is one, so the panel has something to show.
    if (!TVParts->currentItem() && TVParts->topLevelItemCount() > 0) TVParts->setCurrentItem(TVParts->topLevelItem(0));
}

// Removes the node of an item that is being deleted from the score. The model's pointers are
// cleared before the node is deleted, and Busy holds TVPartsChange back while the selection moves,
// so DeleteSelected calls it at the end.
void TFSectionForm::CvSimpleDeleteItem(TObject* Sender, TObject*)
{
    if (FDestroying || IsBusy()) return;
    Busy([&] {
        QTreeWidgetItem* node = nullptr;
        if (auto* part = dynamic_cast<TCvPart*>(Sender)) {
            node = Node(part->TreeNode);
            // Deleting the part's node takes its staff and voice nodes with it, so their pointers
            // must be cleared here too.
            for (TCvStaff* staff : part->Staves()) ForgetStaffNodes(staff);
            part->TreeNode = nullptr;
            delete node;
            return;
        }
        if (auto* staff = dynamic_cast<TCvStaff*>(Sender)) {
            node = Node(staff->TreeNode);
            ForgetStaffNodes(staff);
        } else if (auto* voice = dynamic_cast<TCvVoice*>(Sender)) {
            node = Node(voice->TreeNode);
            voice->TreeNode = nullptr;
        }
        if (!node) return;
        // A neighbour is selected before the node goes: the one before it, or for the first child
        // the one after it. Deleting child 2 selects child 1, and deleting child 0 of three also
        // selects child 1, which then becomes the first.
        if (QTreeWidgetItem* parent = node->parent()) {
            const int at = parent->indexOfChild(node);
            if (at > 0)
                TVParts->setCurrentItem(parent->child(at - 1));
            else if (parent->childCount() > 1)
                TVParts->setCurrentItem(parent->child(1));
        }
        delete node;
    });
}

void TFSectionForm::CvSimpleItemChanged(TObject* Sender, TObject*)
{
    // A part's node is made when the part is added, before its name and timbre are set, so the
    // caption has to be rebuilt when they arrive. Items without a node are passed over.
    if (auto* part = dynamic_cast<TCvPart*>(Sender)) {
        if (part->TreeNode) Node(part->TreeNode)->setText(0, PartCaption(part));
    } else if (auto* voice = dynamic_cast<TCvVoice*>(Sender)) {
        if (voice->TreeNode) Node(voice->TreeNode)->setText(0, VoiceCaption(voice));
    }
}

void TFSectionForm::CvWindowActiveChanged()
{
    if (IsBusy()) return;
    Busy([&] {
        if (TCvPart* part = CvSimple.ActivePart()) SelectNode(part->TreeNode);
    });
}

// Changes part, staff and voice and hands the view its own page, measure, time and step back, so
// those stay where they were.
void TFSectionForm::MoveCursor(int Part, int Staff, int Voice)
{
    TCvWindow& v = CvWindow->View();
    v.SetCursor(v.FCursorPage, 0, Part, v.FCursorMeasure, Staff, Voice, v.FCursorTime, v.FCursorStep);
}

void TFSectionForm::TVPartsChange()
{
    // Fills the panel from the selected node and puts the score cursor on it. Busy is needed
    // because setText and the cursor move would otherwise call the handlers that write names back
    // and select nodes.
    if (FDestroying || IsBusy()) return;
    Busy([&] {
        if (TCvPart* part = SelectedPart()) {
            MoveCursor(part->Index, 0, 0);
            EName->setText(QString::fromStdString(Utf8(part->Name())));
            EBrief->setText(QString::fromStdString(Utf8(part->BriefName())));
            EInstrument->setText(QString::fromStdString(MidiNames::Program(part->Instrument())));
            const int index = SectionItems::TransportIndex(part->Transport);
            // Shifts the library index by one for the entry that means no transposition. Not found
            // is -1 and lands on entry 0, as does an index beyond the end of the box.
            CBTransport->setCurrentIndex(index >= 0 && index + 1 < CBTransport->count() ? index + 1 : 0);
            SBAdd->setToolTip(QString::fromStdString(Message(0)));
            SBDelete->setToolTip(QString::fromStdString(Message(1)));
        } else if (TCvStaff* staff = SelectedStaff()) {
            CBLineCount->setCurrentIndex(CBLineCount->findText(QString::number(staff->LineCount())));
            CBTab->setChecked(staff->Tablature());
            MoveCursor(staff->Part()->Index, staff->Index, 0);
            SBAdd->setToolTip(QString::fromStdString(Message(2)));
            SBDelete->setToolTip(QString::fromStdString(Message(3)));
        } else if (TCvVoice* voice = SelectedVoice()) {
            TCvStaff* staff = voice->Staff();
            MoveCursor(staff->Part()->Index, staff->Index, voice->Index);
            SBAdd->setToolTip(QString::fromStdString(Message(4)));
            SBDelete->setToolTip(QString::fromStdString(Message(5)));
        }
    });
    UpdateControls();
}

// Adds a sibling of the selected node. The insert calls take no target, so the selection reaches
// the score through the cursor that TVPartsChange has set. The new item is looked up as the last
// of its owner.
void TFSectionForm::AddSelected()
{
    TCvPiece* piece = Section();
    if (!piece) return;
    void* select = nullptr;
    Busy([&] {
        if (SelectedPart()) {
            CvSimple.InsertPart();
            if (TCvPart* last = piece->GetPart(piece->PartCount() - 1)) select = last->TreeNode;
        } else if (TCvStaff* staff = SelectedStaff()) {
            TCvPart* part = staff->Part();
            CvSimple.InsertStaff();
            TCvMeasure* measure = part->GetMeasure(0);
            // A second staff gives the part an accolade of style 0, unless it already has one.
            if (measure && !FirstOfKind(measure, ikAccolade)) {
                NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, 0);
                Relayout();
            }
            if (TCvStaff* last = part->GetStaff(part->StaffCount() - 1)) select = last->TreeNode;
        } else if (TCvVoice* voice = SelectedVoice()) {
            TCvStaff* staff = voice->Staff();
            CvSimple.InsertVoice();
            if (TCvVoice* last = staff->GetVoice(staff->VoiceCount() - 1)) select = last->TreeNode;
        }
    });
    // The selection waits until Busy is over so that TVPartsChange runs for the new node and moves
    // the cursor to it.
    if (select) SelectNode(select);
    UpdateControls();
}

void TFSectionForm::DeleteSelected()
{
    TCvPiece* piece = Section();
    if (!piece) return;
    if (SelectedPart()) {
        // The last part, the last staff of a part and the last voice of a staff are kept, so the
        // cursor and the panel have something to stand on.
        if (piece->PartCount() > 1) CvSimple.DeletePart();
    } else if (TCvStaff* staff = SelectedStaff()) {
        TCvPart* part = staff->Part();
        if (part->StaffCount() > 1) {
            CvSimple.DeleteStaff();
            // A part that is down to one staff loses its accolade. Deleting a null pointer is
            // allowed, so a part without one needs no test.
            if (part->StaffCount() == 1) {
                delete FirstOfKind(part->GetMeasure(0), ikAccolade);
                Relayout();
            }
        }
    } else if (TCvVoice* voice = SelectedVoice()) {
        if (voice->Staff()->VoiceCount() > 1) CvSimple.DeleteVoice();
    }
    // The panel follows the node that is now selected.
    TVPartsChange();
}

// ---- Part names ----

void TFSectionForm::UpdatePartNames()
{
    // Writes each part's full and brief name into its first measure, or removes them when the box
    // is off. It does nothing while busy, so callers that rebuild the sample have to call it once
    // Busy has ended.
    if (IsBusy()) return;
    TCvPiece* piece = Section();
    if (!piece) return;
    const bool on = CBPartNames->isChecked();
    auto setText = [](TCvItem* Item, const std::string& Text) {
        auto* lyric = static_cast<TCvLyric*>(Item);
        lyric->Lines() = {Text};
        // The offset is cleared because the alignment below takes the smallest value of each line;
        // one left over from an earlier call could hold the names too far out.
        lyric->PutI16(LyricBlock::OffsetX, 0);
        lyric->PutI16(18, 0);
    };
    CvSimple.Bracketed([&] {
        for (TCvPart* part : piece->Parts()) {
            TCvMeasure* measure = part->GetMeasure(0);
            if (!measure) continue;
            const std::string timbre = CvTypes::TimbreName(part->Instrument());
            // Missing names fall back step by step. The full name uses the timbre's name, and the
            // brief one uses the full name before the timbre. A part named "Violin" without a
            // brief name shows "Violin" on both lines.
            const std::string full = part->Name().empty() ? timbre : Utf8(part->Name());
            const std::string brief = !part->BriefName().empty() ? Utf8(part->BriefName())
                : !part->Name().empty()                          ? Utf8(part->Name())
                                                                 : timbre;
            int found = 0;
            for (int i = measure->ItemCount() - 1; i >= 0; --i) {
                TCvItem* item = measure->GetItem(i);
                if (!item || item->Kind() != ikInstrumentName) continue;
                if (!on) {
                    delete item;
                    continue;
                }
                item->PutU8(LyricBlock::Byte3, found == 0 ? 0 : 1);
                setText(item, found == 0 ? full : brief);
                ++found;
            }
            if (on && found < 2)
                for (int line = 0; line < 2; ++line) {
                    auto* lyric = static_cast<TCvLyric*>(CvEditor::CreateItem(ikInstrumentName, measure));
                    lyric->PutU8(LyricBlock::Byte3, static_cast<uint8_t>(line));
                    lyric->PutU8(LyricBlock::FontSize, 10);
                    lyric->SetText("Arial");
                    setText(lyric, line == 0 ? full : brief);
                }
        }
        Relayout();
    });
    // One column per line: every name of a line takes the line's smallest offset.
    int smallest[2] = {0, 0};
    for (TCvPart* part : piece->Parts())
        if (TCvMeasure* measure = part->GetMeasure(0))
            for (TCvItem* item : measure->Items())
                if (item->Kind() == ikInstrumentName) {
                    const int line = item->GetU8(LyricBlock::Byte3) == 0 ? 0 : 1;
                    smallest[line] = std::min<int>(smallest[line], item->GetI16(LyricBlock::OffsetX));
                }
    for (TCvPart* part : piece->Parts())
        if (TCvMeasure* measure = part->GetMeasure(0))
            for (TCvItem* item : measure->Items())
                if (item->Kind() == ikInstrumentName)
                    item->PutI16(LyricBlock::OffsetX,
                                 static_cast<int16_t>(smallest[item->GetU8(LyricBlock::Byte3) == 0 ? 0 : 1]));
    CvSimple.ApplyStaffLeftOffset(on ? 0 : 160, -1, nullptr, true);
}

// ---- Accolades ----

uint8_t TFSectionForm::GetAccolade(const TCvPart* Part) const
{
    // The value 255 means that there is no accolade. The last mark in the measure is the one read,
    // and SetAccolade and ChangeAccoladeSpan change that same one.
    const TCvItem* mark = Part ? LastOfKind(Part->GetMeasure(0), ikAccolade) : nullptr;
    return mark ? mark->GetU8(MarkBlock::Value) : 255;
}

// Style 255 removes the mark, and another style changes it or creates it. Cases that change
// nothing return before the relayout.
void TFSectionForm::SetAccolade(uint8_t Style)
{
    TCvPart* part = SelectedPart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    TCvItem* mark = LastOfKind(measure, ikAccolade);
    if (mark && Style == 255) {
        delete mark;
    } else if (mark) {
        if (mark->GetU8(MarkBlock::Value) == Style) return;
        mark->PutU8(MarkBlock::Value, Style);
    } else if (Style != 255) {
        NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, Style);
    } else {
        return;
    }
    Relayout();
}

void TFSectionForm::CBAccoladeClick()
{
    TCvPart* part = SelectedPart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    const uint8_t style = GetAccolade(part);
    // The new mark repeats the present style. The value 255 stands for no mark and must not be
    // stored as a style, so 0 takes its place.
    NewMark(ikAccolade, measure)->PutU8(MarkBlock::Value, style == 255 ? 0 : style);
    Relayout();
    PaintButtons();
}

void TFSectionForm::AccoladeChosen(uint8_t Style)
{
    TCvPart* part = SelectedPart();
    if (!part) return;
    SetAccolade(Style);
    PaintButtons();
    // The value is read back from the score, so the settings hold what the part has now, with 255
    // after a removal.
    if (TIniFile* ini = ProgramSettings()) ini->WriteInteger(SettingsSection(), "Accolade", GetAccolade(part));
}

// The span in Length counts the parts covered beyond the mark's own. With 4 parts and the mark on
// part 1 the limit is 4 - 1 = 3, so the span may reach 2 and cover parts 1 to 3. A step past that
// limit is ignored.
void TFSectionForm::ChangeAccoladeSpan(int Delta)
{
    TCvPart* part = SelectedPart();
    TCvItem* mark = part ? LastOfKind(part->GetMeasure(0), ikAccolade) : nullptr;
    if (!mark) return;
    const int span = mark->GetU16(MarkBlock::Length);
    int next = span;
    if (span + Delta >= 0 && span + Delta < part->Piece()->PartCount() - part->Index)
        next = span + Delta;
    else if (span + Delta < 0 && span != 0)
        next = 0;
    if (next == span) return;
    mark->PutU16(MarkBlock::Length, static_cast<uint16_t>(next));
    Relayout();
}

// ---- Part and staff properties ----

void TFSectionForm::ToneChosen(uint8_t Code, bool Minor)
{
    // Creates the key signature when the measure has none and keeps minor as a flag beside the
    // code. Relayout updates the score, and PaintButtons the button's face and hint.
    TCvPart* part = SelectedPart();
    TCvMeasure* measure = part ? part->GetMeasure(0) : nullptr;
    if (!measure) return;
    TCvItem* key = FirstOfKind(measure, ikKeySignature);
    if (!key) key = NewMark(ikKeySignature, measure);
    key->PutU8(MarkBlock::Value, Code);
    key->PutU8(MarkBlock::Flags, Minor ? 1 : 0);
    Relayout();
    PaintButtons();
}

// Also called by CBTabClick with the clef that goes with tablature. A staff without a clef mark is
// not given one, but the channel rule for percussion clefs is still applied.
void TFSectionForm::ClefChosen(uint8_t Code)
{
    TCvStaff* staff = SelectedStaff();
    if (!staff) return;
    if (TCvItem* clef = ClefMark(staff)) clef->PutU8(MarkBlock::Value, Code);
    SectionItems::SetPercussionChannel(staff, Code);
    Relayout();
    PaintButtons();
}

void TFSectionForm::CBTabClick()
{
    TCvStaff* staff = SelectedStaff();
    if (!staff) return;
    // SetTablature runs first: it changes the staff and sets the line count box, and its return
    // value is the clef to apply. Setting the box from code sends no activated signal, so
    // LineCountChosen has to copy the count to the staff.
    ClefChosen(SectionItems::SetTablature(staff, CBTab->isChecked(), CBLineCount));
    LineCountChosen();
    UpdateControls();
}

// The selected staff may be null by the time the chooser answers; TuneToGuitar tests for that.
void TFSectionForm::GuitarChosen(int Index) { SectionItems::TuneToGuitar(SelectedStaff(), Index, CBLineCount); }

// The program is stored before the names are updated, because a part without a name shows its
// timbre's name.
void TFSectionForm::TimbreChosen(uint8_t Program, int16_t Bank)
{
    TCvPart* part = SelectedPart();
    if (!part) return;
    part->SetInstrument(Program);
    part->SetBank(Bank);
    EInstrument->setText(QString::fromStdString(MidiNames::Program(Program)));
    // Filling the empty field triggers its textChanged handler, which stores the name in the part,
    // so nothing more is needed here.
    if (EName->text().isEmpty()) EName->setText(QString::fromStdString(CvTypes::TimbreName(Program)));
    if (CBPartNames->isChecked()) UpdatePartNames();
}

void TFSectionForm::LineCountChosen()
{
    if (TCvStaff* staff = SelectedStaff())
        staff->SetLineCount(static_cast<uint8_t>(SectionItems::SizeNumber(CBLineCount->currentText())));
}

void TFSectionForm::TransportChosen()
{
    TCvPart* part = SelectedPart();
    if (!part) return;
    // Takes off the 1 that FillTransports puts in front. Entry 0 asks for index -1, and a null
    // description clears the part's transposition.
    const TCvTransportDescription* d = DialogServices::Transports().Get(CBTransport->currentIndex() - 1);
    if (!d) {
        part->SetTransport(0, nullptr);
        return;
    }
    const std::vector<uint32_t> steps = SectionItems::TransportSteps(d->Entries());
    part->SetTransport(static_cast<int>(steps.size()), steps.empty() ? nullptr : steps.data());
}

// ---- Orchestral instruments ----

void TFSectionForm::ApplyInstruments(const std::vector<const TCvInstrumentDescription*>& Chosen, bool Groups)
{
    // Replaces the parts of the piece with the chosen instruments, in their order. The time
    // signature column and other settings of the piece stay, since only the parts are cleared.
    TCvPiece* piece = Section();
    if (!piece) return;
    TVParts->setUpdatesEnabled(false);
    CvSimple.BeginUpdate();
    // The busy count is raised by hand here, so both the normal and the throwing path must lower
    // it again. Left raised, it would block the handlers for good.
    ++FBusy;
    try {
        ForgetTree();
        piece->ClearParts();
        std::string group;
        int channel = 0;
        TCvItem* lastAccolade = nullptr;
        for (const TCvInstrumentDescription* d : Chosen) {
            if (!d) continue;
            TCvPart* part = piece->AddPart();
            if (!part) continue;
            TCvMeasure* measure = part->AddMeasure();
            auto accolade = [&] {
                // An instrument of no accolade style (255) gets none.
                if (d->AccoladeStyle() == 255) return;
                lastAccolade = NewMark(ikAccolade, measure);
                lastAccolade->PutU8(MarkBlock::Value, d->AccoladeStyle());
            };
            if (!Groups) {
                // Without grouping each instrument gets an accolade of its own. With grouping,
                // mode 2 shares one among neighbours of the same group and mode 1 always gets its
                // own.
                accolade();
            } else if (d->AccoladeMode() == 2 && d->Group != group) {
                accolade();
                group = d->Group;
            } else if (d->AccoladeMode() == 2) {
                // The first instrument of a group made the accolade, and each later one stretches
                // it by one part. Three instruments of one group end with a span of 2. The pointer
                // is null when no accolade has been made so far.
                if (lastAccolade)
                    lastAccolade->PutU16(MarkBlock::Length,
                                         static_cast<uint16_t>(lastAccolade->GetU16(MarkBlock::Length) + 1));
            } else if (d->AccoladeMode() == 1) {
                accolade();
            }
            part->SetName(d->Name);
            part->SetBriefName(d->Abbreviation);
            part->SetInstrument(d->Timbre());
            part->SetBank(static_cast<int16_t>(d->Bank()));
            const std::vector<uint32_t> steps = SectionItems::TransportSteps(d->Transposition());
            part->SetTransport(static_cast<int>(steps.size()), steps.empty() ? nullptr : steps.data());
            // The staves come before the channel is handed out because this call may put the part
            // on channel 9, which the next test depends on.
            SectionItems::AddInstrumentStaves(part, measure, *d);
            if (part->Channel() != 9) {
                part->SetChannel(static_cast<uint8_t>(channel));
                // Numbering skips 9 and stops at 15. The first nine parts get 0 to 8, the next six
                // get 10 to 15, and further ones share 15. Parts on channel 9 use up no number.
                channel = channel == 8 ? 10 : channel >= 15 ? 15 : channel + 1;
            }
        }
        // Runs while the form is still busy and the score is in its update, with the new parts
        // complete.
        InstrumentsApplied();
    } catch (...) {
        --FBusy;
        CvSimple.EndUpdate();
        TVParts->setUpdatesEnabled(true);
        throw;
    }
    // The counter goes down first, because UpdatePartNames and TVPartsChange below would return
    // without doing anything while the form is busy.
    --FBusy;
    CvSimple.EndUpdate();
    UpdatePartNames();
    TVParts->setUpdatesEnabled(true);
    TVParts->expandAll();
    TVPartsChange();
}

void TFSectionForm::SBInstrumentListClick()
{
    TFChooseInstruments chooser;
    // The chosen descriptions are pointers obtained from the chooser, which stays alive on the
    // stack until ApplyInstruments has finished with them.
    chooser.SetPiece(Section());
    if (chooser.exec() != QDialog::Accepted) return;
    ApplyInstruments(chooser.ChosenInstruments(), chooser.CBGroup->isChecked());
}

// ---- Button faces ----

void TFSectionForm::PaintButtons()
{
    // The glyphs show the values; the hints name them.
    static const char* accolades[] = {"Brace", "Bracket", "Square bracket"};
    // Shows the values of the selected part and staff on the buttons. It also works with neither
    // selected: the accolade is then 255, and the key and clef are 0.
    TCvPart* part = SelectedPart();
    const uint8_t accolade = GetAccolade(part);
    const TCvItem* key = part ? FirstOfKind(part->GetMeasure(0), ikKeySignature) : nullptr;
    const bool minor = key && key->GetU8(MarkBlock::Flags) != 0;
    const int clef = StaffClef(SelectedStaff());
    // Styles from 3 up have no name in the table, so they are shown like a missing accolade, with
    // 255 and an empty hint. The test also keeps the index within the table's three entries.
    if (auto* b = dynamic_cast<TGlyphButton*>(CBAccolade)) b->SetValue(accolade < 3 ? accolade : 255);
    if (auto* b = dynamic_cast<TGlyphButton*>(CBTone)) {
        b->SetValue(KeyCode(part));
        b->SetMinor(minor);
    }
    if (auto* b = dynamic_cast<TGlyphButton*>(CBClef)) b->SetValue(clef);
    CBAccolade->setToolTip(accolade < 3 ? accolades[accolade] : "");
    CBTone->setToolTip(QString::fromStdString(Choosers::KeyName(KeyCode(part), minor)));
    CBClef->setToolTip(QString::fromStdString(Choosers::ClefName(clef)));
}
