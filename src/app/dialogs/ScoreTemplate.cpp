// Score templates (".ctf"): the wizard's list, reader and writer.

#include "dialogs/NewComposition.h"
#include "libraries/DialogServices.h"
#include "libraries/Template.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/items/Mark.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/ScoreLimits.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"
#include "score/ui/QtCvWindow.h"
#include "services/Failures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include "controls/SpeedButton.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// SaveTemplate writes Marker, Header, Version and FieldCount in this order at the start of the
// file, and ReadTemplate checks or reads them in the same order before it takes any setting.
constexpr uint8_t Marker = 252;
constexpr const char* Header = "Brevant template file";
// ReadTemplate refuses a number above this one. Equal and lower numbers pass, and the field counts
// in the file then decide how much is read.
constexpr uint16_t Version = 1027;
// Must equal the number of top-level fields SaveTemplate writes. A part list is one field however
// many parts it holds, while each margin and paper size is a field of its own.
constexpr uint16_t FieldCount = 25;
const char* const SizeEntries[] = {"2", "4", "8", "16", "32", "64"};

QString JoinLines(const std::vector<std::string>& Lines)
{
    QStringList list;
    for (const std::string& line : Lines) list << QString::fromStdString(Text::AnsiToUtf8(line));
    return list.join('\n');
}

// An empty memo yields no lines at all. Without the early return, split would give one empty
// string and a blank line would be stored. The text "A\n" yields two lines, "A" and "".
std::vector<std::string> MemoAnsiLines(const QPlainTextEdit* Memo)
{
    std::vector<std::string> lines;
    const QString text = Memo->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(Text::Utf8ToAnsi(line.toStdString()));
    return lines;
}

} // namespace

bool TFNewComposition::IsTemplateName(const std::string& Name)
{
    if (Name.find_first_not_of(" \t") == std::string::npos) return false;
    if (Name.find_first_of("/\\") != std::string::npos || Name.find("..") != std::string::npos) return false;
    // The explicit length 1 makes a string holding the zero character itself. The plain literal
    // "\0" would convert to an empty string, and the search would then find nothing.
    return Name.find_first_of(std::string("\0", 1)) == std::string::npos;
}

std::string TFNewComposition::TemplatePath(const std::string& Name)
{
    // The name is appended directly, so Template::Folder() has to end with a separator. "Waltz"
    // becomes "Waltz.ctf" in that folder.
    return Template::Folder() + ChangeFileExt(Name, ".ctf");
}

void TFNewComposition::FillTemplateList()
{
    Busy([&] {
        CBTemplates->clear();
        // Entry 0 is a message text and not a template. LoadSelectedTemplate and SaveTemplateAs
        // rely on this and take an index above 0 as a real template.
        CBTemplates->addItem(QString::fromStdString(Message(9)));
        std::error_code error;
        // With the error code argument, a folder that cannot be opened gives no entries instead of
        // an exception, so the list then holds just its first entry.
        for (const auto& entry : std::filesystem::directory_iterator(Template::Folder(), error)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".ctf") continue;
            CBTemplates->addItem(QString::fromStdString(entry.path().stem().string()));
        }
        CBTemplates->setCurrentIndex(0);
    });
}

// Reads the chosen template into the form. FBusy is raised during the read and lowered after the
// catch block, so it is balanced whether or not the read throws. Entry 0, an empty list or a file
// that has disappeared leaves everything as it was.
void TFNewComposition::LoadSelectedTemplate()
{
    if (CBTemplates->count() == 0 || CBTemplates->currentIndex() <= 0) return;
    const std::string path = TemplatePath(CBTemplates->currentText().toStdString());
    if (!std::filesystem::exists(path)) return;
    bool read = false;
    ++FBusy;
    try {
        // Has to come before LoadTemplate, because ReadTemplate starts by clearing the pieces the
        // form has shown so far.
        ForgetTree();
        LoadTemplate(path);
        read = true;
    } catch (...) {
        // A template that does not read leaves the last settings; nothing is reported.
    }
    --FBusy;
    if (!read) {
        RestoreLastSettings();
        UpdateTitleTexts();
        return;
    }
    UpdateTitleTexts();
    UpdatePartNames();
    TVParts->expandAll();
    TVPartsChange();
}

// Opens the file before BeginUpdate, so a failure to open needs no EndUpdate. From then on both
// the normal and the throwing path call EndUpdate once, and the exception goes on to the caller.
void TFNewComposition::LoadTemplate(const std::string& Path)
{
    if (!std::filesystem::exists(Path)) return;
    TFileStream file(Path, fmOpenRead);
    CvSimple.BeginUpdate();
    try {
        ReadTemplate(file);
    } catch (...) {
        CvSimple.EndUpdate();
        throw;
    }
    CvSimple.EndUpdate();
}

// Rebuilds the section and the controls from the stream. The old pieces are cleared before the
// marker is checked, so a caller that catches an exception finds a partly built score and must
// restore its own state, as LoadSelectedTemplate does.
void TFNewComposition::ReadTemplate(TStream& S)
{
    CvSimple.ClearPieces();
    TCvPiece* piece = CvSimple.AddPiece();
    Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedX], 500);
    Bytes::PutI16(&piece->Block()[TCvPiece::TSettings::SeparatedY], 700);
    TCvColumn* column = piece->AddColumn();
    TCvItem* size = NewMark(ikTimeSignature, column);
    size->PutU16(MarkBlock::Length, 4 * 256 + 4);
    NewMark(ikMeasureNumber, column)->PutU16(MarkBlock::Length, 1);

    // A count the staff cannot address, or more records than the bytes left
    // can hold (each begins with its field count), is no template.
    auto count = [&](int Limit, int RecordBytes) {
        const int n = S.ReadU16();
        if (n > Limit) throw Exception("This is not Brevant template file");
        S.RequireAvailable(int64_t{n} * RecordBytes);
        return n;
    };
    if (S.ReadU8() != Marker) throw Exception("This is not Brevant template file");
    if (CvRoutins::ReadString(S) != Header) throw Exception("This is not Brevant template file");
    if (S.ReadU16() > Version) throw Exception("Version of file is more then $0100");
    const int fields = S.ReadU16();
    std::vector<std::string> lines;
    if (fields >= 1) {
        CvRoutins::ReadStrings(S, lines);
        MTitle->setPlainText(JoinLines(lines));
    }
    if (fields >= 2) {
        CvRoutins::ReadStrings(S, lines);
        MAuthor->setPlainText(JoinLines(lines));
    }
    if (fields >= 3) {
        const int parts = count(0xFFFF, 2);
        int channel = 0;
        for (int p = 0; p < parts; ++p) {
            TCvPart* part = piece->AddPart();
            if (!part) throw Exception("This is not Brevant template file");
            TCvMeasure* measure = part->AddMeasure();
            // Parts and staves carry their own field counts, pf and sf. A record with fewer fields
            // simply ends sooner: with sf = 2 the line count and tablature keep what AddStaff gave
            // them.
            const int pf = S.ReadU16();
            if (pf >= 1) part->SetName(CvRoutins::ReadString(S));
            if (pf >= 2) part->SetBriefName(CvRoutins::ReadString(S));
            if (pf >= 3) part->SetInstrument(S.ReadU8());
            if (pf >= 4) NewMark(ikKeySignature, measure)->PutU8(MarkBlock::Value, S.ReadU8());
            if (pf >= 5) {
                const int staves = count(CvLimits::MaxStavesPerPart, 2);
                // The part's voice list is built once, after its staves.
                part->VoiceBatch([&] {
                    for (int j = 0; j < staves; ++j) {
                        TCvStaff* staff = part->AddStaff();
                        if (!staff) throw Exception("This is not Brevant template file");
                        const int sf = S.ReadU16();
                        uint8_t clef = 0;
                        if (sf >= 1) {
                            clef = S.ReadU8();
                            TCvItem* mark = NewMark(ikClef, measure);
                            mark->PutU8(MarkBlock::Value, clef);
                            // The key is the staff's index times 16, so the clef of the third
                            // staff (j = 2) gets 32.
                            mark->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(j * 16));
                        }
                        if (sf >= 2) {
                            const int voices = count(CvLimits::MaxVoicesPerStaff, 0);
                            for (int v = 0; v < voices; ++v) staff->AddVoice();
                        }
                        // The line count is stored in 16 bits but its low byte alone is used: 261
                        // would become 5.
                        if (sf >= 3) staff->SetLineCount(static_cast<uint8_t>(S.ReadU16() & 0xFF));
                        // A part with a single percussion staff moves to channel 9 as a whole.
                        // With several staves just the first voice of the percussion staff does,
                        // taking the part's instrument along, so the other staves keep the part's
                        // channel. This follows the voice field because GetVoice(0) needs a voice
                        // to return.
                        if (SectionItems::IsPercussionClef(clef)) {
                            if (staves <= 1) {
                                part->SetChannel(9);
                            } else if (TCvVoice* voice = staff->GetVoice(0)) {
                                voice->SetInstrument(part->Instrument());
                                voice->SetChannel(9);
                            }
                        }
                        if (sf >= 4) staff->SetTablature(S.ReadU8() != 0);
                    }
                });
            }
            // Removes accolades already in the measure, so those read from field 6 are the ones
            // that remain; with pf below 6 there are none. The loop walks a copy of the item list
            // because deleting items must not disturb the iteration.
            for (TCvItem* item : std::vector<TCvItem*>(measure->Items()))
                if (item->Kind() == ikAccolade) delete item;
            if (pf >= 6) {
                const int accolades = count(0xFFFF, 3);
                for (int a = 0; a < accolades; ++a) {
                    TCvItem* mark = NewMark(ikAccolade, measure);
                    mark->PutU8(MarkBlock::Value, S.ReadU8());
                    mark->PutU16(MarkBlock::Length, S.ReadU16());
                }
            }
            // Hands out channels in part order, leaving out 9: 0 to 8, then 10 to 15, and every
            // further part stays on 15. Parts already on 9 use up no number, so with a percussion
            // part in second place the first and third parts get 0 and 1.
            if (part->Channel() != 9) {
                part->SetChannel(static_cast<uint8_t>(channel));
                channel = channel == 8 ? 10 : channel >= 15 ? 15 : channel + 1;
            }
        }
    }
    // The settings fields go to their controls; the page values reach the
    // page after the metric, which comes after them in the file.
    struct TStored {
        std::optional<int> Interval, Paper, Metric;
        std::optional<int> Margins[4], Size[2];
        std::optional<bool> Portrait;
    } stored;
    auto field = [&](int K, const std::function<void()>& Read) {
        if (fields >= K) Read();
    };
    field(4, [&] { UDTempo->setValue(S.ReadI32()); });
    field(5, [&] { UDNotes->setValue(S.ReadI32()); });
    field(6, [&] {
        const int index = S.ReadI32();
        // An index the combo box does not have becomes -1, which leaves it without a selection.
        CBSize->setCurrentIndex(index >= 0 && index < CBSize->count() ? index : -1);
    });
    field(7, [&] { CBAuftakt->setChecked(S.ReadU8() == 1); });
    field(8, [&] { UDAufTaktNotes->setValue(S.ReadI32()); });
    field(9, [&] {
        const int index = S.ReadI32();
        CBAuftaktSize->setCurrentIndex(index >= 0 && index < CBAuftaktSize->count() ? index : -1);
    });
    field(10, [&] { stored.Interval = S.ReadI32(); });
    field(11, [&] {
        TBScale->setValue(S.ReadI32());
        // The score takes the slider's value and not the number from the file, since the slider
        // limits it to its own range.
        CvSimple.SetScale(TBScale->value());
    });
    field(12, [&] { DecodeSpacing(S.ReadI32(), false); });
    field(13, [&] { RestoreJoinStyle(S.ReadI32()); });
    field(14, [&] {
        CBHorzAlign->setChecked(S.ReadU8() == 1);
        CvSimple.SetHorzAlign(CBHorzAlign->isChecked());
    });
    field(15, [&] {
        CBVertAlign->setChecked(S.ReadU8() == 1);
        CvSimple.SetVertAlign(CBVertAlign->isChecked());
    });
    field(16, [&] { stored.Paper = S.ReadI32(); });
    for (int k = 0; k < 4; ++k) field(17 + k, [&] { stored.Margins[k] = S.ReadI32(); });
    for (int k = 0; k < 2; ++k) field(21 + k, [&] { stored.Size[k] = S.ReadI32(); });
    field(23, [&] { stored.Portrait = S.ReadU8() == 1; });
    field(24, [&] { stored.Metric = S.ReadI32(); });
    field(25, [&] { CBPartNames->setChecked(S.ReadU8() == 1); });

    // The unit comes first because the stored margins, sizes and interval are control positions in
    // that unit. An unknown number is brought into range: 7 becomes 2 and -1 becomes 0.
    if (stored.Metric) SetMetric(std::clamp(*stored.Metric, 0, 2));
    if (stored.Paper) SetPaperSize(*stored.Paper);
    if (stored.Portrait) {
        RBPortrait->setChecked(*stored.Portrait);
        RBLandscape->setChecked(!*stored.Portrait);
        ApplyOrientation();
    }
    TCvPage& page = *CvSimple.Page();
    // Passes the page the position read back from the control, so that page and control agree. A
    // field absent from the file changes neither.
    auto put = [&](const std::optional<int>& Value, TUpDown* UpDown, int Index) {
        if (!Value) return;
        UpDown->SetPosition(*Value);
        page.SetDimension(Index, UpDown->Position());
    };
    put(stored.Interval, UDInterval, TCvPage::diInterval);
    put(stored.Margins[0], UDLeftMargin, TCvPage::diLeftMargin);
    put(stored.Margins[1], UDTopMargin, TCvPage::diTopMargin);
    put(stored.Margins[2], UDRightMargin, TCvPage::diRightMargin);
    put(stored.Margins[3], UDBottomMargin, TCvPage::diBottomMargin);
    // Width and height are put after SetPaperSize and ApplyOrientation, so the stored numbers have
    // the last word over the paper chosen there.
    put(stored.Size[0], UDWidthPaper, TCvPage::diWidth);
    put(stored.Size[1], UDLengthPaper, TCvPage::diHeight);
    // setText emits textChanged just as typing does, so FEditUpdate is nonzero while that signal
    // is handled.
    ++FEditUpdate;
    EInterval->setText(QString::fromStdString(FormatPageValue(page.GetDimension(TCvPage::diInterval))));
    --FEditUpdate;
    ShowMargins();

    UpdateTimeSignature();
    UpdateSymbolButtons();
    // The pickup packs the number of notes above the low byte and the note size into it: three
    // notes of size 8 give 3 * 256 + 8 = 776.
    piece->SetPickup(
        static_cast<uint16_t>(SectionItems::SizeNumber(CBAuftaktSize->currentText()) + UDAufTaktNotes->value() * 256));
    ShowPaperSize();
    ApplySpacing();
    UpdateSymbolButtons();
    // Replaces the value set above when the upbeat is switched off: 4 means zero notes of size 4.
    // It therefore has to stay after the first SetPickup.
    if (!CBAuftakt->isChecked()) piece->SetPickup(4);
    UpdateControls();
}

// Writes the fields in exactly the order ReadTemplate numbers them, since the file holds no field
// names. A new field belongs at the end, with FieldCount raised and a matching read added.
void TFNewComposition::SaveTemplate(const std::string& Path)
{
    Template::SaveFile(Path, [&](TStream& S) {
        S.WriteU8(Marker);
        CvRoutins::WriteString(S, Header);
        S.WriteU16(Version);
        S.WriteU16(FieldCount);
        CvRoutins::WriteStrings(S, MemoAnsiLines(MTitle));
        CvRoutins::WriteStrings(S, MemoAnsiLines(MAuthor));
        TCvPiece* piece = Section();
        // Without a section a count of 0 is still written, because the part list is field 3 and
        // the fields after it depend on its place.
        CvRoutins::WriteCount(S, piece ? piece->PartCount() : 0);
        if (piece)
            for (TCvPart* part : piece->Parts()) {
                TCvMeasure* measure = part->GetMeasure(0);
                // The number of part fields that follow, from the name to the accolade list. It
                // must change together with them, as must the 4 at the start of each staff.
                S.WriteU16(6);
                CvRoutins::WriteString(S, part->Name());
                CvRoutins::WriteString(S, part->BriefName());
                S.WriteU8(part->Instrument());
                S.WriteU8(KeyCode(part));
                CvRoutins::WriteCount(S, part->StaffCount());
                for (TCvStaff* staff : part->Staves()) {
                    S.WriteU16(4);
                    const uint8_t clef = StaffClef(staff);
                    // A clef code of 0 is stored as 1, so a staff for which StaffClef gives 0
                    // comes back with clef 1.
                    S.WriteU8(clef == 0 ? 1 : clef);
                    S.WriteU16(static_cast<uint16_t>(staff->VoiceCount()));
                    S.WriteU16(staff->LineCount());
                    S.WriteU8(staff->Tablature() ? 1 : 0);
                }
                std::vector<TCvItem*> accolades;
                if (measure)
                    for (TCvItem* item : measure->Items())
                        if (item->Kind() == ikAccolade) accolades.push_back(item);
                // The accolades are collected first because their count precedes them in the file.
                // A part without a first measure stores 0.
                CvRoutins::WriteCount(S, accolades.size());
                for (TCvItem* a : accolades) {
                    S.WriteU8(a->GetU8(MarkBlock::Value));
                    S.WriteU16(a->GetU16(MarkBlock::Length));
                }
            }
        S.WriteI32(UDTempo->value());
        S.WriteI32(UDNotes->value());
        S.WriteI32(CBSize->currentIndex());
        S.WriteU8(CBAuftakt->isChecked() ? 1 : 0);
        S.WriteI32(UDAufTaktNotes->value());
        S.WriteI32(CBAuftaktSize->currentIndex());
        S.WriteI32(UDInterval->Position());
        S.WriteI32(TBScale->value());
        S.WriteI32(SpacingCode());
        S.WriteI32(JoinCode());
        S.WriteU8(CBHorzAlign->isChecked() ? 1 : 0);
        S.WriteU8(CBVertAlign->isChecked() ? 1 : 0);
        S.WriteI32(CBPaperSize->currentIndex());
        // These six positions are fields 17 to 22, so the order of the list is part of the file
        // format.
        for (TUpDown* u : {UDLeftMargin, UDTopMargin, UDRightMargin, UDBottomMargin, UDWidthPaper, UDLengthPaper})
            S.WriteI32(u->Position());
        S.WriteU8(RBPortrait->isChecked() ? 1 : 0);
        S.WriteI32(Metric());
        S.WriteU8(CBPartNames->isChecked() ? 1 : 0);
    });
}

void TFNewComposition::SaveTemplateAs()
{
    // Offers the selected template's name as the starting text, or an empty one when entry 0 is
    // selected. AskTemplateName may change it; when it is not set or returns false, nothing is
    // saved.
    std::string name = CBTemplates->currentIndex() > 0 ? CBTemplates->currentText().toStdString() : std::string();
    if (!AskTemplateName || !AskTemplateName(name)) return;
    // The name is a file of the Templates folder, never a path out of it.
    if (!IsTemplateName(name)) {
        Failures::Report("\"" + name + "\" cannot be the name of a template");
        return;
    }
    const std::string path = TemplatePath(name);
    auto save = [&] { return Failures::Reporting([&] { SaveTemplate(path); }); };
    // An existing file is replaced after AskReplace agrees. Its name is in the list already, so
    // the list is not filled again.
    if (std::filesystem::exists(path)) {
        std::string text = Message(8);
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
        if (AskReplace && AskReplace(Message(6), text)) save();
        return;
    }
    // A failed save leaves the list and its selection alone. After a successful one the list is
    // rebuilt, which selects entry 0, so the new name has to be selected afterwards.
    if (!save()) return;
    FillTemplateList();
    Busy([&] { CBTemplates->setCurrentIndex(CBTemplates->findText(QString::fromStdString(name))); });
}
