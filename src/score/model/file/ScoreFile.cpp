#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/Exception.h"
#include "platform/Extended.h"
#include "platform/Stream.h"
#include "score/model/file/Chunk.h"
#include "score/model/file/FileVersion.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Lyric.h"
#include "score/model/LayoutPage.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreMessages.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t Signature = 251;
constexpr uint8_t LegacySignature1 = 245;
constexpr uint8_t LegacySignature2 = 250;
constexpr const char* HeaderText = "Brevant data file";
constexpr uint16_t SectionCount = 15;
constexpr int32_t MaxMinPageCount = 1000;
// A zoom read from a file is taken only below this; the view clamps the rest.
constexpr int32_t ZoomLimit = 1000;
// Files older than the layout defaults store smaller widths than this.
constexpr uint16_t OldDefaultWidth = 160;

enum TFileKind { fkNative, fkMidi, fkMusicXML, fkCompressedMusicXML };

TFileKind KindOfFile(const std::string& FileName)
{
    const size_t slash = FileName.find_last_of('/');
    const size_t dot = FileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fkNative;
    std::string ext = FileName.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mid" || ext == ".midi" || ext == ".rmi" || ext == ".kar") return fkMidi;
    if (ext == ".xml" || ext == ".musicxml") return fkMusicXML;
    if (ext == ".mxl") return fkCompressedMusicXML;
    return fkNative;
}

// The header after the signature byte: the text, the file version (stored in
// the score) and the section count, which is returned.
uint16_t ReadHeader(TCvScore& Score, TStream& Stream)
{
    std::string header;
    try {
        CvRoutins::ReadString(Stream, header);
    } catch (const EReadError&) {
        throw ScoreMessages::Error(ScoreMessages::smNotBrevantFile);
    }
    if (header != HeaderText) throw ScoreMessages::Error(ScoreMessages::smNotBrevantFile);
    Score.Version = Stream.ReadU16();
    return Stream.ReadU16();
}

// Section 1: the settings block, as long as it was stored. The extra data must
// match the size in the block; until section 15 has been read there is none,
// so the stored size is returned and the block's size cleared.
uint16_t ReadSettingsSection(TCvScore& Score, TStream& Stream, uint16_t Sections)
{
    using S = TCvScore::TSettings;
    std::vector<uint8_t>& settings = Score.Settings();
    uint16_t extraSize = 0;
    Bytes::PutU16(&settings[S::ExtraDataSize], 0);
    Score.ExtraData.clear();
    if (Sections >= 1) {
        const uint16_t stored = Stream.ReadU16();
        std::vector<uint8_t> block(std::min<size_t>(stored, settings.size()));
        Stream.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
        std::copy(block.begin(), block.end(), settings.begin());
        extraSize = Score.ExtraDataSize();
        Bytes::PutU16(&settings[S::ExtraDataSize], 0);
        if (Score.MinPageCount() > MaxMinPageCount) Bytes::PutI32(&settings[S::MinPageCount], 0);
        Stream.Skip(stored - static_cast<int64_t>(block.size()));
    }
    return extraSize;
}

// Sections 2 to 11: the page, the pieces, the score items, the texts and the
// drum and symbol lists.
void ReadContentSections(TCvScore& Score, TStream& Stream, uint16_t Sections)
{
    if (Sections >= 2) Score.Page()->LoadFromStream(Stream);
    if (Sections >= 3) {
        const uint16_t count = ReadListCount(Stream, ChunkEntryBytes, "Error reading pieces");
        for (unsigned i = 0; i < count; ++i) Score.AddPiece()->LoadFromStream(Stream);
    }
    if (Sections >= 4) {
        // Lyrics are not kept at score level.
        TryFinally([&] { ReadItemList(Stream, &Score, "Error reading score items"); },
                   [&] {
                       for (int i = Score.ScoreItemCount() - 1; i >= 0; --i)
                           if (TCvItem* item = Score.GetScoreItem(i); item->Kind() == ikLyric) delete item;
                   });
    }
    if (Sections >= 5) CvRoutins::ReadString(Stream, Score.Composer);
    if (Sections >= 6) CvRoutins::ReadString(Stream, Score.Poet);
    if (Sections >= 7) CvRoutins::ReadString(Stream, Score.Rights);
    if (Sections >= 8) CvRoutins::ReadStrings(Stream, Score.Description);
    // The lists are replaced, not appended to, so that they do not grow with every load.
    if (Sections >= 9) {
        Score.ClearDrumInstruments();
        Score.ReadDrumInstruments(Stream);
    }
    if (Sections >= 10) {
        Score.ClearDrumMap();
        Score.ReadDrumMap(Stream);
    }
    if (Sections >= 11) {
        Score.ClearUserSymbols();
        Score.ReadUserSymbols(Stream);
    }
}

// Sections 12 to 15: the view's zoom and tempo scale, the empty pages before
// the music and the extra data of ExtraSize bytes.
void ReadTrailingSections(TCvScore& Score, TCvScoreView* View, TStream& Stream, uint16_t Sections, uint16_t ExtraSize)
{
    using S = TCvScore::TSettings;
    // Zoom and tempo scale go through the view's limits, so that a damaged
    // file cannot make the view divide by zero.
    if (Sections >= 12) {
        const int32_t zoom = Stream.ReadI32();
        if (View && zoom < ZoomLimit) View->SetZoom(zoom);
    }
    if (Sections >= 13) {
        const int32_t tempoScale = Stream.ReadI32();
        if (View) View->SetTempoScale(tempoScale);
    }
    if (Sections >= 14) Bytes::PutI16(&Score.Settings()[S::EmptyPagesBefore], Stream.ReadI16());
    if (Sections >= 15 && ExtraSize > 0) {
        Score.ExtraData = Stream.ReadBytes(ExtraSize);
        Bytes::PutU16(&Score.Settings()[S::ExtraDataSize], ExtraSize);
    }
}

// Files older than the layout defaults get them, with the offsets cleared.
void RepairOldDefaults(TCvScore& Score)
{
    using S = TCvScore::TSettings;
    if (Score.DefaultWidth() >= OldDefaultWidth) return;
    Score.ApplyLayoutDefaults();
    std::vector<uint8_t>& settings = Score.Settings();
    Bytes::PutI16(&settings[S::OffsetAfterStart], 0);
    Bytes::PutI16(&settings[S::OffsetAfterSize], 0);
    Bytes::PutU16(&settings[S::OffsetAfterClef], 0);
    Bytes::PutU16(&settings[S::OffsetAfterTone], 0);
}

} // namespace

void TCvScore::LoadFromFile(const std::string& FileName)
{
    const TFileKind kind = KindOfFile(FileName);
    if (kind == fkCompressedMusicXML) throw ScoreMessages::Error(ScoreMessages::smCompressedMusicXML);
    // Read whole before anything changes: a file that cannot be opened leaves the score as it was.
    // The MusicXML reader reads its document whole at once itself: no copy stays through the layout.
    std::unique_ptr<TStream> stream;
    if (kind == fkMusicXML) {
        stream = std::make_unique<TFileStream>(FileName, fmOpenRead);
    } else {
        auto memory = std::make_unique<TMemoryStream>();
        memory->LoadFromFile(FileName);
        memory->SetPosition(0);
        stream = std::move(memory);
    }
    try {
        LoadFromStream(*stream, FileName);
    } catch (const EReadError&) {
        // The data end or break where the reader needs more: the file is damaged.
        throw ScoreMessages::Error<EReadError>(ScoreMessages::smDamagedFile, {FileName});
    }
}

void TCvScore::LoadFromStream(TStream& stream, const std::string& FileName)
{
    const TFileKind kind = KindOfFile(FileName);
    if (kind == fkCompressedMusicXML) throw ScoreMessages::Error(ScoreMessages::smCompressedMusicXML);

    // Set once the score has been emptied for what the file holds.
    bool cleared = false;
    auto clear = [&] {
        ClearPieces();
        ClearScoreItems();
        ClearDrumInstruments();
        cleared = true;
    };
    // Opening a file is no edit: nothing it builds can be undone.
    LockUndo(true);
    // The page the import read; the first layout may grow it while it works.
    double width = 0, height = 0;
    // A file read in part finishes as a whole one, then tells what it left out.
    std::exception_ptr partly;
    TryFinally(
        [&] {
            Bracketed(
                [&] {
                    switch (kind) {
                    case fkMidi:
                        clear();
                        Importing = true;
                        try {
                            ReadMidiFile(stream);
                        } catch (const EPartlyRead&) {
                            partly = std::current_exception();
                        }
                        break;
                    case fkMusicXML: {
                        // A document the reader refuses leaves the score as it was.
                        const std::vector<std::string> leftOut = ReadMusicXML(stream, [&] {
                            clear();
                            Importing = true;
                        });
                        if (!leftOut.empty()) {
                            std::string lines;
                            for (const std::string& line : leftOut) lines += (lines.empty() ? "" : "; ") + line;
                            partly = std::make_exception_ptr(
                                ScoreMessages::Error<EPartlyRead>(ScoreMessages::smMusicXMLStringsLeftOut, {lines}));
                        }
                        // Before the layout, whose time slots take the play offsets and lengths.
                        CalcAllEffects();
                        break;
                    }
                    default:
                        clear();
                        ReadScoreStream(stream);
                        break;
                    }
                    width = Page()->Tenths(TCvPage::diWidth);
                    height = Page()->Tenths(TCvPage::diHeight);
                },
                [&] { LayoutDone = false; });
        },
        [&] {
            // The velocities an import does not carry, from the dynamics the layout found.
            TryFinally(
                [&] {
                    if (kind == fkMusicXML && cleared) {
                        RebuildDynamics();
                        CalcAllVelocities();
                    }
                },
                [&] {
                    Importing = false;
                    LockUndo(false);
                });
        });
    if (kind != fkNative && width > 0 &&
        (Page()->Tenths(TCvPage::diWidth) != width || Page()->Tenths(TCvPage::diHeight) != height)) {
        Extended::FromDouble(width, &Page()->Block()[TCvPage::TBlock::Width]);
        Extended::FromDouble(height, &Page()->Block()[TCvPage::TBlock::Height]);
        Recalculate(0);
    }
    if (kind != fkNative) FitSystemsToPage();
    if (partly) std::rethrow_exception(partly);
}

// A system that begins a page and still reaches past the bottom margin is
// taller than any page: the imported score is made smaller until each stands
// within the margins.
void TCvScore::FitSystemsToPage()
{
    constexpr int Passes = 4, Smallest = 10;
    for (int pass = 0; pass < Passes; ++pass) {
        const double bottom =
            (Page()->Tenths(TCvPage::diHeight) - Page()->Tenths(TCvPage::diBottomMargin)) * 8 * 96 / 254;
        double factor = 1;
        const int pages = std::min<int>(PageCount, static_cast<int>(FPageRecords.size()));
        for (int p = 0; p < pages; ++p) {
            const TCvLayoutPage& page = *FPageRecords[p];
            if (page.SystemCount < 1 || page.Systems.empty()) continue;
            const TCvLayoutSystem& system = *page.Systems[0];
            if (system.FirstRow >= page.RowCount || system.LastRow >= page.RowCount) continue;
            const double top = page.Rows[system.FirstRow]->TopLine;
            const double need = page.Rows[system.LastRow]->BottomLine - top;
            if (need > 0 && top + need > bottom && bottom > top) factor = std::min(factor, (bottom - top) / need);
        }
        if (factor >= 1) return;
        const int scale = Scale();
        const int smaller = std::max(Smallest, std::min(scale - 1, static_cast<int>(scale * factor * 0.97)));
        if (smaller >= scale) return;
        Bytes::PutI32(&FSettings[TSettings::Scale], smaller);
        // The part names of the first measures take their places anew: the
        // layout keeps a name's distance from its staff in the old scale.
        for (int k = 0; k < PieceCount(); ++k)
            for (TCvPart* part : GetPiece(k)->Parts())
                if (TCvMeasure* first = part->GetMeasure(0))
                    for (TCvItem* item : first->Items())
                        if (item->Kind() == ikInstrumentName) item->PutI16(LyricBlock::OffsetX, 0);
        Recalculate(0);
    }
}

void TCvScore::SaveToFile(const std::string& FileName)
{
    // The native file whatever the name: the exports have writers of their
    // own. The whole file is made in memory first; the target is replaced
    // only by a complete file and keeps its old content on any failure.
    TMemoryStream data;
    WriteScoreStream(data);
    AtomicReplace(FileName, [&](TStream& file) { file.WriteBuffer(data.Memory(), data.GetSize()); });
}

void TCvScore::ReadScoreStream(TStream& Stream)
{
    LockUndo(true);
    TryFinally(
        [&] {
            Bracketed([&] {
                Version = 0;
                ClearPieces();
                ClearScoreItems();
                const uint8_t first = Stream.ReadU8();
                if (first == LegacySignature1 || first == LegacySignature2) {
                    ReadLegacy(Stream, first);
                    return;
                }
                if (first != Signature) throw ScoreMessages::Error(ScoreMessages::smNotBrevantFile);
                const uint16_t sections = ReadHeader(*this, Stream);
                CvEditor::TCvFileVersionScope scope(Version);
                const uint16_t extraSize = ReadSettingsSection(*this, Stream, sections);
                TCvScoreView* view = ActiveWindow();
                ReadContentSections(*this, Stream, sections);
                ReadTrailingSections(*this, view, Stream, sections, extraSize);
                RepairOldDefaults(*this);
            });
        },
        [&] {
            LockUndo(false);
            RebuildDrumLookup();
        });
}

void TCvScore::WriteScoreStream(TStream& Stream)
{
    Stream.Seek(0, soEnd);
    Version = CvEditor::CurrentFileVersion;
    TCvScoreView* view = ActiveWindow();

    Stream.WriteU8(Signature);
    CvRoutins::WriteString(Stream, HeaderText);
    Stream.WriteU16(CvEditor::CurrentFileVersion);
    Stream.WriteU16(SectionCount);

    // The minimum page count is a setting of the session, never of the file.
    std::vector<uint8_t> settings = FSettings;
    Bytes::PutI32(&settings[TSettings::MinPageCount], 0);
    Stream.WriteU16(static_cast<uint16_t>(settings.size()));
    Stream.WriteBytes(settings);

    FPage->SaveToStream(Stream);
    CvRoutins::WriteCount(Stream, FPieces.size());
    for (const TCvPiece* piece : FPieces) piece->SaveToStream(Stream);
    WriteItemList(Stream, ScoreItems());
    CvRoutins::WriteString(Stream, Composer);
    CvRoutins::WriteString(Stream, Poet);
    CvRoutins::WriteString(Stream, Rights);
    CvRoutins::WriteStrings(Stream, Description);
    WriteDrumInstruments(Stream);
    WriteDrumMap(Stream);
    WriteUserSymbols(Stream);
    Stream.WriteI32(view ? view->Zoom() : 100);
    Stream.WriteI32(view ? view->TempoScale() : 100);
    Stream.WriteI16(EmptyPagesBefore());
    // Exactly ExtraDataSize bytes, whatever the buffer holds.
    std::vector<uint8_t> extra = ExtraData;
    extra.resize(ExtraDataSize(), 0);
    Stream.WriteBytes(extra);
}
