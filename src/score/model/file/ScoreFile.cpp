#include "platform/AtomicFile.h"
#include "score/model/file/FileVersion.h"
#include "score/model/Item.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/Page.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr uint8_t Signature = 251;
constexpr uint8_t LegacySignature1 = 245;
constexpr uint8_t LegacySignature2 = 250;
constexpr const char* HeaderText = "Brevant data file";
constexpr uint16_t SectionCount = 15;
constexpr unsigned MaxListCount = 10000;
constexpr int32_t MaxMinPageCount = 1000;
// A zoom read from a file is taken only below this; the view clamps the rest.
constexpr int32_t ZoomLimit = 1000;
// Files older than the layout defaults store smaller widths than this.
constexpr uint16_t OldDefaultWidth = 160;
constexpr uint8_t LyricLineKind = 33;
constexpr const char* NotBrevantFile = "This is not Brevant file";

enum TFileKind { fkNative, fkMidi, fkMusicXML };

TFileKind KindOfFile(const std::string& FileName)
{
    const size_t slash = FileName.find_last_of('/');
    const size_t dot = FileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fkNative;
    std::string ext = FileName.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mid" || ext == ".midi" || ext == ".rmi" || ext == ".kar") return fkMidi;
    if (ext == ".xml") return fkMusicXML;
    return fkNative;
}

void SkipBytes(TStream& Stream, int64_t Count)
{
    if (Count < 0 || Count > Stream.Remaining()) throw EReadError("Stream read error");
    Stream.Seek(Count, soCurrent);
}

} // namespace

void TCvScore::LoadFromFile(const std::string& FileName)
{
    // Read whole before anything changes: a file that cannot be opened leaves the score as it was.
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    stream.SetPosition(0);

    const TFileKind kind = KindOfFile(FileName);
    TryFinally(
        [&] {
            Bracketed(
                [&] {
                    ClearPieces();
                    ClearScoreItems();
                    ClearDrumInstruments();
                    switch (kind) {
                    case fkMidi:
                        Importing = true;
                        ReadMidiFile(stream);
                        break;
                    case fkMusicXML:
                        Importing = true;
                        ReadMusicXML(stream);
                        break;
                    case fkNative: ReadScoreStream(stream); break;
                    }
                },
                [&] { LayoutDone = false; });
        },
        [&] { Importing = false; });
}

void TCvScore::SaveToFile(const std::string& FileName)
{
    // The whole file is made in memory first; the target is replaced only by a
    // complete file and keeps its old content on any failure.
    TMemoryStream data;
    WriteScoreStream(data);
    AtomicReplace(FileName, [&](TStream& file) { file.WriteBuffer(data.Memory(), data.GetSize()); });
}

void TCvScore::ReadScoreStream(TStream& Stream)
{
    BeginUpdate();
    Version = 0;
    try {
        ClearPieces();
        ClearScoreItems();

        const uint8_t first = Stream.ReadU8();
        if (first != Signature) {
            if (first != LegacySignature1 && first != LegacySignature2) throw Exception(NotBrevantFile);
            ReadLegacy(Stream, first);
        } else {
            std::string header;
            try {
                CvRoutins::ReadString(Stream, header);
            } catch (const EReadError&) {
                throw Exception(NotBrevantFile);
            }
            if (header != HeaderText) throw Exception(NotBrevantFile);
            Version = Stream.ReadU16();
            CvEditor::TCvFileVersionScope scope(Version);
            const uint16_t sections = Stream.ReadU16();

            // Section 1: the settings block, as long as it was stored.
            // The extra data must match the size in the block; until section 15
            // has been read there is none.
            uint16_t extraSize = 0;
            Bytes::PutU16(&FSettings[TSettings::ExtraDataSize], 0);
            ExtraData.clear();
            if (sections >= 1) {
                const uint16_t stored = Stream.ReadU16();
                std::vector<uint8_t> block(std::min<size_t>(stored, FSettings.size()));
                Stream.ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
                std::copy(block.begin(), block.end(), FSettings.begin());
                extraSize = ExtraDataSize();
                Bytes::PutU16(&FSettings[TSettings::ExtraDataSize], 0);
                if (MinPageCount() > MaxMinPageCount) Bytes::PutI32(&FSettings[TSettings::MinPageCount], 0);
                SkipBytes(Stream, stored - static_cast<int64_t>(block.size()));
            }

            TCvScoreView* view = ActiveWindow();
            if (sections >= 2) FPage->LoadFromStream(Stream);
            if (sections >= 3) {
                const uint16_t count = Stream.ReadU16();
                if (count > MaxListCount) throw Exception("Error reading pieces");
                for (unsigned i = 0; i < count; ++i) AddPiece()->LoadFromStream(Stream);
            }
            if (sections >= 4) {
                const uint16_t count = Stream.ReadU16();
                if (count > MaxListCount) throw Exception("Error reading score items");
                for (unsigned i = 0; i < count; ++i) {
                    const uint8_t kind = Stream.ReadU8();
                    TCvItem* item = CvEditor::CreateItem(kind, this);
                    if (!item) {
                        SkipBytes(Stream, Stream.ReadI32()); // by the length of its chunk
                        continue;
                    }
                    const bool kept = IndexOfItem(item) >= 0;
                    try {
                        item->LoadFromStream(Stream);
                    } catch (...) {
                        if (!kept) delete item;
                        throw;
                    }
                    // Lyrics are not kept at score level.
                    if (!kept || kind == LyricLineKind) delete item;
                }
            }
            if (sections >= 5) CvRoutins::ReadString(Stream, Composer);
            if (sections >= 6) CvRoutins::ReadString(Stream, Poet);
            if (sections >= 7) CvRoutins::ReadString(Stream, Rights);
            if (sections >= 8) CvRoutins::ReadStrings(Stream, Description);
            // The lists are replaced, not appended to, so that they do not grow with every load.
            if (sections >= 9) {
                ClearDrumInstruments();
                ReadDrumInstruments(Stream);
            }
            if (sections >= 10) {
                ClearDrumMap();
                ReadDrumMap(Stream);
            }
            if (sections >= 11) {
                ClearUserSymbols();
                ReadUserSymbols(Stream);
            }
            // Zoom and tempo scale go through the view's limits, so that a damaged
            // file cannot make the view divide by zero.
            if (sections >= 12) {
                const int32_t zoom = Stream.ReadI32();
                if (view && zoom < ZoomLimit) view->SetZoom(zoom);
            }
            if (sections >= 13) {
                const int32_t tempoScale = Stream.ReadI32();
                if (view) view->SetTempoScale(tempoScale);
            }
            if (sections >= 14) Bytes::PutI16(&FSettings[TSettings::EmptyPagesBefore], Stream.ReadI16());
            if (sections >= 15 && extraSize > 0) {
                if (extraSize > Stream.Remaining()) throw EReadError("Stream read error");
                std::vector<uint8_t> extra(extraSize);
                Stream.ReadBuffer(extra.data(), extraSize);
                ExtraData = std::move(extra);
                Bytes::PutU16(&FSettings[TSettings::ExtraDataSize], extraSize);
            }
            if (DefaultWidth() < OldDefaultWidth) {
                Bytes::PutI16(&FSettings[TSettings::UnreadWord], 192);
                Bytes::PutU16(&FSettings[TSettings::DefaultWidth], 448);
                Bytes::PutI16(&FSettings[TSettings::DefaultStartDole], 128);
                Bytes::PutI16(&FSettings[TSettings::MinContentWidth], 256);
                Bytes::PutU16(&FSettings[TSettings::DefaultEndDole], 64);
                Bytes::PutI16(&FSettings[TSettings::OffsetAfterStart], 0);
                Bytes::PutI16(&FSettings[TSettings::OffsetAfterSize], 0);
                Bytes::PutU16(&FSettings[TSettings::OffsetAfterClef], 0);
                Bytes::PutU16(&FSettings[TSettings::OffsetAfterTone], 0);
            }
        }
    } catch (...) {
        EndUpdate();
        RebuildDrumLookup();
        throw;
    }
    EndUpdate();
    RebuildDrumLookup();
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
