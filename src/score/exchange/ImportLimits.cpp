/*
 * Brings an imported score within CvRoutins::MaxStoredLength, the limit for texts and lists alike.
 * FitToStore walks from the score through pieces, columns, parts and measures, and hands each item
 * list to FitItems, which descends into items that own lists themselves. Texts, line lists and
 * chord records that are too long are shortened silently, but an item list that is too long raises
 * an error. CheckPartMeasures stands apart: it needs two counts and no score. The import format
 * only picks the wording of the errors.
 */
#include "score/exchange/ImportLimits.h"

#include "platform/Exception.h"
#include "score/model/Column.h"
#include "score/model/items/Chord.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/PageMark.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"

#include <functional>
#include <utility>
#include <vector>

namespace CvExchange {

namespace {

// Wide measures each line in UTF-16 units instead of bytes; the number of lines has the same limit
// either way.
void CutLines(std::vector<std::string>& Lines, bool Wide)
{
    if (Lines.size() > CvRoutins::MaxStoredLength) Lines.resize(CvRoutins::MaxStoredLength);
    for (std::string& line : Lines) {
        if (Wide)
            CutStoredWideText(line);
        else
            CutStoredText(line);
    }
}

// The term is read-only here, so a shortened copy goes to Set. That copy dies on return, so Set
// must not keep the pointer. A null term or one that fits leaves the item untouched.
void CutTerm(const TCvTermRecord* Term, const std::function<void(const TCvTermRecord*)>& Set)
{
    if (!Term || Term->Data.size() <= CvRoutins::MaxStoredLength) return;
    TCvTermRecord cut = *Term;
    CutStoredText(cut.Data);
    Set(&cut);
}

// The count is checked before any item of this list is touched, but lists visited earlier are
// already cut when the error is raised.
void FitItems(TCvItemListOwner& Owner, TImportFormat File)
{
    if (Owner.Items().size() > CvRoutins::MaxStoredLength)
        throw ScoreMessages::Error(File == ifMidi ? ScoreMessages::smMidiTooManyItems
                                                  : ScoreMessages::smMusicXMLTooManyItems);
    for (TCvItem* item : Owner.Items()) {
        if (auto* lyric = dynamic_cast<TCvLyric*>(item)) {
            CutLines(lyric->Lines(), true);
            std::string text = lyric->Text();
            CutStoredText(text);
            lyric->SetText(text);
            CutTerm(lyric->Term(), [&](const TCvTermRecord* T) { lyric->SetTerm(T); });
        } else if (auto* text = dynamic_cast<TCvText*>(item)) {
            CutLines(text->Lines(), true);
            std::string font = text->FontName();
            CutStoredText(font);
            text->SetFontName(font);
        } else if (auto* mark = dynamic_cast<TCvMark*>(item)) {
            std::string s = mark->Text();
            CutStoredText(s);
            mark->SetText(s);
            s = mark->PassList();
            CutStoredText(s);
            mark->SetPassList(s);
            CutTerm(mark->Term(), [&](const TCvTermRecord* T) { mark->SetTerm(T); });
        } else if (auto* page = dynamic_cast<TCvPageMark*>(item)) {
            std::string s = page->Text();
            CutStoredText(s);
            page->SetText(s);
        } else if (auto* chord = dynamic_cast<TCvChord*>(item)) {
            if (chord->Records().size() > CvRoutins::MaxStoredLength)
                chord->Records().resize(CvRoutins::MaxStoredLength);
            for (TCvChordRecord& record : chord->Records()) CutStoredText(record.Text);
            std::string s = chord->Text();
            CutStoredText(s);
            chord->SetText(s);
        }
        // Kept outside the chain above, so that an item whose texts were just cut is still
        // descended into when it owns a list.
        if (auto* owner = dynamic_cast<TCvItemListOwner*>(item)) FitItems(*owner, File);
    }
}

} // namespace

// A product equal to the limit still passes. The error carries both counts and the limit.
void CheckPartMeasures(int64_t Parts, int64_t Measures, TImportFormat File)
{
    if (Parts * Measures <= MaxPartMeasures) return;
    throw ScoreMessages::Error(File == ifMidi ? ScoreMessages::smMidiTooLarge : ScoreMessages::smMusicXMLTooLarge,
                               {std::to_string(Parts), std::to_string(Measures), std::to_string(MaxPartMeasures)});
}

void CutStoredText(std::string& Bytes)
{
    if (Bytes.size() > CvRoutins::MaxStoredLength) Bytes.resize(CvRoutins::MaxStoredLength);
}

void CutStoredWideText(std::string& Utf8)
{
    // Every UTF-8 sequence is one UTF-16 unit, but four-byte ones (two units):
    // a text of no more bytes than that needs no look.
    if (Utf8.size() <= CvRoutins::MaxStoredLength) return;
    // Counts UTF-16 units while i steps from one sequence start to the next.
    size_t units = 0;
    for (size_t i = 0; i < Utf8.size();) {
        const auto lead = static_cast<unsigned char>(Utf8[i]);
        // A stray continuation byte (0x80 to 0xBF) counts as one byte and one unit, so the loop
        // moves on even in malformed text.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const size_t need = length == 4 ? 2 : 1;
        // Cuts before the sequence that would overflow, so none is split. With one unit left, a
        // four-byte character needs two and is dropped whole, leaving the text one unit short of
        // the limit.
        if (units + need > CvRoutins::MaxStoredLength) {
            Utf8.resize(i);
            return;
        }
        units += need;
        i += length;
    }
}

void FitToStore(TCvScore& Score, TImportFormat File)
{
    CutStoredText(Score.Composer);
    CutStoredText(Score.Poet);
    CutStoredText(Score.Rights);
    // Description lines are limited in bytes, unlike those of lyrics and texts.
    CutLines(Score.Description, false);
    FitItems(Score, File);
    for (int p = 0; p < Score.PieceCount(); ++p) {
        TCvPiece* piece = Score.GetPiece(p);
        std::string name = piece->Name();
        CutStoredText(name);
        // A name that already fits never goes through SetName; the part names below are treated
        // likewise.
        if (name != piece->Name()) piece->SetName(name);
        for (TCvColumn* column : piece->Columns()) FitItems(*column, File);
        for (TCvPart* part : piece->Parts()) {
            // Pairs of getter and setter let one loop cut all three texts of the part.
            for (auto [get, set] :
                 {std::pair{&TCvPart::Name, &TCvPart::SetName}, std::pair{&TCvPart::BriefName, &TCvPart::SetBriefName},
                  std::pair{&TCvPart::VSTName, &TCvPart::SetVSTName}}) {
                std::string s = (part->*get)();
                CutStoredText(s);
                if (s != (part->*get)()) (part->*set)(s);
            }
            FitItems(*part, File);
            for (int m = 0; m < part->MeasureCount(); ++m) FitItems(*part->GetMeasure(m), File);
        }
    }
}

} // namespace CvExchange
