// Older score files: header, parts, staves, graphic objects.
#include "score/model/file/LegacyReader.h"

#include "platform/Bytes.h"
#include "platform/Extended.h"
#include "platform/Text.h"
#include "score/model/Column.h"
#include "score/model/Drums.h"
#include "score/model/file/FileVersion.h"
#include "score/model/items/Arc.h"
#include "score/model/items/Image.h"
#include "score/model/items/ItemFactory.h"
#include "score/model/items/Line.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Rectangle.h"
#include "score/model/items/Text.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Routins.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"
#include "score/model/Voice.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A part record opens with this byte and a staff record with the next one; ReadPart and ReadStaff
// return at once on any other value.
constexpr uint8_t PartTag = 251;
constexpr uint8_t StaffTag = 252;
constexpr int HeaderFields = 33;
constexpr int PartFields = 12;
constexpr int StaffFields = 9;
constexpr int PageValues = 11;
constexpr size_t RowBytes = 17;
// The stored arrays hold at most this many entries.
constexpr size_t MaxArray = 0xFFFF;

// Maps 0 to 1 and 3 to 0, and every other value to 2. Header field 33 can still replace the
// result.
uint8_t AutoJoinOf(uint8_t B) { return B == 0 ? 1 : B == 3 ? 0 : 2; }

} // namespace

// Records --------------------------------------------------------------------

TCvLegacyRecord TCvLegacyRecord::Read8(TStream& Stream) { return TCvLegacyRecord(Stream.ReadBytes(Stream.ReadU8())); }

// Differs from Read8 only in its two-byte length prefix. Graphic objects use this form, drum
// records the one-byte form.
TCvLegacyRecord TCvLegacyRecord::Read16(TStream& Stream) { return TCvLegacyRecord(Stream.ReadBytes(Stream.ReadU16())); }

// Score entry point ------------------------------------------------------------

void TCvScore::ReadLegacy(TStream& Stream, uint8_t FirstByte)
{
    // One recalculation when the whole file is in.
    Bracketed([&] { TCvLegacyReader(*this, Stream, FirstByte).Read(); });
}

// Reader ---------------------------------------------------------------------

TCvLegacyReader::TCvLegacyReader(TCvScore& Score, TStream& Stream, uint8_t Layout)
    : FScore(Score),
      FStream(Stream),
      FLayout(Layout)
{
}

// The order follows the data: version first, because later layouts depend on it, then the page's
// spacing, the header with its measure length, and last the parts, which use all of these.
void TCvLegacyReader::Read()
{
    // Only this layout byte is followed by a string and a version word. The string is read just to
    // get past it; with other layouts FVersion keeps the value it already had.
    if (FLayout == 245) {
        CvRoutins::ReadString(FStream);
        FVersion = FStream.ReadU16();
    }
    FScore.Version = FVersion;
    CvEditor::TCvFileVersionScope scope(FVersion);
    Bytes::PutI32(&FScore.Settings()[TCvScore::TSettings::StemLength], 24);
    // The page's spacing places the vertical offsets of the old records.
    const double lineSpace = FScore.Page()->Tenths(TCvPage::diLineSpace);
    // A spacing that is not finite, not positive or far too large leaves the reader's own default
    // in place, as Y multiplies every staff step by it. The interval below may also be zero.
    if (std::isfinite(lineSpace) && lineSpace > 0 && lineSpace < 10000) FLineSpace = lineSpace;
    const double interval = FScore.Page()->Tenths(TCvPage::diInterval);
    if (std::isfinite(interval) && interval >= 0 && interval < 10000) FInterval = interval;

    FPiece = FScore.AddPiece();
    if (!FPiece || FPiece->Score() != &FScore || FPiece->IndexInScore() < 0) {
        // Lists locked: the piece did not enter the score.
        delete FPiece;
        // Nothing of the header has been read yet, and none of the code below can work without a
        // piece.
        return;
    }
    // The second function does the closing work even if reading throws, so a file that ends too
    // soon still leaves its parts unlocked and with a staff and a measure.
    TryFinally(
        [&] {
            ReadHeader(FStream.ReadU16());
            FPartCount = FStream.ReadU16();
            // Must be set before the first part is read. With exactly one part in the file, its
            // staves may be spread over several new parts, and channel, instrument, volume and pan
            // come from the staff records.
            FSinglePart = FPartCount == 1;
            for (int i = 0; i < FPartCount; ++i) {
                // The part is made before its record is looked at, so a record that is skipped
                // still counts as a part, which EnsurePart then completes.
                StartPart();
                ReadPart();
            }
        },
        [&] {
            // Each part numbers its voices once, when the file is in.
            for (TCvPart* part : FPiece->Parts())
                if (part->VoiceListLocked) {
                    // Undoes the lock set by StartPart, which kept the numbering from being redone
                    // while staves and voices were still coming in.
                    part->VoiceListLocked = false;
                    part->RebuildVoiceList(false);
                }
            // Runs after the unlocking, so the voices it adds meet open lists.
            EnsurePart();
        });
    FScore.Changed();
}

void TCvLegacyReader::StartPart()
{
    // From here on FPart is the part that staves, measures and fields go to, until the next call.
    // Both Read and NewPart come through here, so parts split off from a single record are locked
    // in the same way.
    FPart = FPiece->AddPart();
    FPart->VoiceListLocked = true;
    if (TCvScoreView* w = FScore.ActiveWindow()) w->FCursorPart = FPart->Index;
}

// A piece without parts gets one, as a new part of the editor has: a channel,
// a first measure with clef and key signature, and a first staff.
void TCvLegacyReader::EnsurePart()
{
    // Takes back the cursor moves that StartPart made for each part.
    if (TCvScoreView* w = FScore.ActiveWindow()) w->FCursorPart = 0;
    // A part whose record was skipped or broke off early still gets a staff
    // and a first measure, as every part has.
    for (TCvPart* part : FPiece->Parts()) {
        // The staff is handed to the voice and the part to the staff in their constructors; no
        // pointer is kept here.
        if (part->StaffCount() == 0) new TCvVoice(new TCvStaff(part));
        part->NeedMeasure(0);
    }
    // What follows is only for a piece with no part at all, for instance when the stored part
    // count is zero or the header broke off.
    if (FPiece->PartCount() > 0) return;
    // Asked before the new part exists, so that the part's own channel cannot influence the
    // answer. It is used only if it is above zero and the part came with channel 0.
    const int channel = FPiece->FindFreeChannel();
    TCvPart* part = FPiece->AddPart();
    if (part->Channel() == 0 && channel > 0) part->SetChannel(static_cast<uint8_t>(channel));
    FScore.DoItemChanged(part, nullptr);
    if (TCvMeasure* measure = part->NeedMeasure(0)) {
        if (TCvItem* clef = CvEditor::CreateItem(ikClef, measure)) clef->PutU8(MarkBlock::Value, 1);
        CvEditor::CreateItem(ikKeySignature, measure);
    }
    new TCvVoice(new TCvStaff(part));
}

// Header ---------------------------------------------------------------------

void TCvLegacyReader::ReadHeader(int FieldCount)
{
    auto& settings = FScore.Settings();
    using S = TCvScore::TSettings;
    TCvScoreView* view = FScore.ActiveWindow();
    // Fields have no tags: the number alone tells what a field is, and a file with a smaller count
    // simply stops early. Settings of the fields it lacks stay as they were.
    const int n = std::min(FieldCount, HeaderFields);
    int firstNumber = 0;
    // No field states its length, so each case must read exactly its own bytes, even where the
    // value is dropped. One byte too many or too few would shift everything after it.
    for (int field = 1; field <= n; ++field) {
        switch (field) {
        case 1:
        case 2:
        case 3:
        case 4:
            // The stored cursor is read and dropped; the view starts at zero in all four values.
            FStream.ReadI32();
            if (view) {
                int32_t* cursor[] = {&view->FCursorPage, &view->FCursorPart, &view->FCursorMeasure, &view->FCursorTime};
                *cursor[field - 1] = 0;
            }
            break;
        case 5: FStream.ReadU16(); break;
        case 6: {
            // The upper bound is the largest value the 16-bit tempo setting can hold.
            const int32_t tempo = std::clamp<int32_t>(FStream.ReadI32(), 10, 32767);
            Bytes::PutI16(&FPiece->Block()[TCvPiece::TSettings::Tempo], static_cast<int16_t>(tempo));
            break;
        }
        // Only the low byte is kept. The tenth value of the page list in field 10 writes the same
        // setting later and so wins.
        case 7: FScore.Page()->Block()[TCvPage::TBlock::Metrix] = static_cast<uint8_t>(FStream.ReadU16()); break;
        case 8: {
            const int32_t zoom = FStream.ReadI32();
            if (view) view->SetZoom(zoom);
            break;
        }
        case 9: {
            // The high byte is the numerator and the low byte the denominator, so 0x0304 is 3/4.
            uint16_t word = FStream.ReadU16();
            uint8_t style = 0;
            // Files with fewer than 30 fields have no style field and put the style into the word:
            // 0x0101 becomes 4/4 with style 1, 0x0102 becomes 2/4 with style 2. With 30 fields or
            // more, 0x0101 is a plain 1/1. The test needs the stored count, not the limited one.
            if (FieldCount < 30) {
                if (word == 0x0101) {
                    word = 0x0404;
                    style = 1;
                } else if (word == 0x0102) {
                    word = 0x0204;
                    style = 2;
                }
            }
            const int num = word >> 8, den = word & 0xFF;
            // A zero denominator would divide by zero below, and a zero numerator would give a
            // measure without length.
            if (num == 0 || den == 0) {
                // No measure of no time: keep 4/4.
                word = 0x0404;
                style = 0;
            }
            FTimeWord = word;
            FTimeStyle = style;
            // Multiplying before dividing loses nothing to rounding until the end: 3/4 gives three
            // quarters of WholeNote. Field 13 here and field 7 of the parts use this length to
            // know how many bytes to skip.
            FMeasureLength = (word >> 8) * WholeNote / (word & 0xFF);
            // The lower bound keeps a beat from becoming zero when the denominator is larger than
            // WholeNote.
            FBeat = std::max(1, WholeNote / (word & 0xFF));
            break;
        }
        case 10: ReadPageValues(); break;
        case 11: FStream.ReadU8(); break;
        case 12: Bytes::PutU16(&FPiece->Block()[TCvPiece::TSettings::Pickup], FStream.ReadU16()); break;
        case 13: {
            const int64_t count = FStream.ReadU16();
            // Each entry takes an eighth of the measure length in two-byte words; with a length of
            // 384 that would be 96 bytes. Field 9 has already set the length by now, and the
            // 64-bit count keeps the product from overflowing.
            FStream.Skip(count * (FMeasureLength / 8) * 2);
            break;
        }
        case 14: settings[S::VertAlign] = FStream.ReadU8(); break;
        case 15: settings[S::HorzAlign] = FStream.ReadU8(); break;
        case 16: CvRoutins::ReadString(FStream, FScore.Composer); break;
        case 17: CvRoutins::ReadStrings(FStream, FScore.Description); break;
        case 18: settings[S::PrintEmptyMeasures] = FStream.ReadU8(); break;
        case 19: settings[S::PrintMeasureNumbers] = FStream.ReadU8(); break;
        case 20: Bytes::PutI32(&settings[S::Scale], FStream.ReadI32()); break;
        case 21: settings[S::PrintEmptyLines] = FStream.ReadU8(); break;
        case 22: settings[S::AutoJoin] = AutoJoinOf(FStream.ReadU8()); break;
        // Kept aside, because the mark that carries it is made only after all fields are read.
        case 23: firstNumber = FStream.ReadI32(); break;
        case 24: FStream.ReadU8(); break;
        case 25:
            // The file's lists replace the score's, as in the current layout.
            FScore.ClearDrumInstruments();
            ReadDrumInstruments();
            break;
        case 26: {
            const uint8_t b = FStream.ReadU8();
            // The setting packs mode and count into one byte: 0 becomes 10, 1 becomes 50 and 2
            // becomes 101. Fields 27 and 28 refine it and therefore depend on this one; other
            // values leave the setting alone.
            if (b <= 2) settings[S::Align] = b == 0 ? 10 : b == 1 ? 50 : 101;
            break;
        }
        case 27:
            // Zero turns 10 into 12; the other modes are not touched.
            if (FStream.ReadU8() == 0 && settings[S::Align] == 10) settings[S::Align] = 12;
            break;
        case 28: {
            const uint32_t v = FStream.ReadU32();
            // Only the mode with a count takes the number: 3 gives 103. ApplySystemRows builds the
            // same codes for single rows.
            if (settings[S::Align] == 101) settings[S::Align] = static_cast<uint8_t>(100 + (v & 0xFF));
            break;
        }
        case 29:
            FScore.ClearDrumMap();
            FScore.ReadDrumMap(FStream);
            break;
        // Replaces the style from field 9, which can only be 0 in a file that has this field.
        case 30: FTimeStyle = FStream.ReadU8(); break;
        case 31: CvRoutins::ReadString(FStream, FScore.Rights); break;
        case 32: {
            const int32_t scale = FStream.ReadI32();
            if (view) view->SetTempoScale(std::max(scale, 10));
            break;
        }
        case 33: {
            const int32_t b = FStream.ReadI32();
            // Values up to 2 leave the result of field 22 standing; 3 is stored as 4. The sum is
            // made in 64 bits so that the largest input cannot overflow.
            if (b > 2) settings[S::AutoJoin] = static_cast<uint8_t>(int64_t{b} + 1);
            break;
        }
        }
    }
    FFirstNumber = firstNumber;

    // The marks wait until here because the style may come from field 30 and the first number from
    // field 23. They are made even if the header had neither, with the values the reader holds.
    TCvColumn* column = Column(0);
    if (!column) return;
    if (TCvMark* time = AddColumnMark(column, 4, 0, false)) {
        time->PutU16(MarkBlock::Length, FTimeWord);
        time->PutU8(MarkBlock::Value, FTimeStyle);
    }
    // The number is stored one higher than in the file, so 0 is written as 1.
    if (TCvMark* number = AddColumnMark(column, 27, 0, false))
        number->PutU16(MarkBlock::Length, static_cast<uint16_t>(int64_t{firstNumber} + 1));
}

void TCvLegacyReader::ReadPageValues()
{
    // Values past the eleventh have no meaning and take no bytes.
    const int count = std::min<int>(FStream.ReadU16(), PageValues);
    TCvPage* page = FScore.Page();
    auto& block = page->Block();
    // Lengths in tenths of a millimetre, by their place in the list.
    const size_t lengths[] = {TCvPage::TBlock::Width,      TCvPage::TBlock::Height,      TCvPage::TBlock::TopMargin,
                              TCvPage::TBlock::LeftMargin, TCvPage::TBlock::RightMargin, TCvPage::TBlock::BottomMargin};
    // The place in the list decides the size of a value: 1 to 6 and 11 are extended floating-point
    // numbers, 7 to 10 are two-byte words.
    for (int i = 1; i <= count; ++i) {
        if (i <= 6 || i == 11) {
            uint8_t bytes[Extended::kSize];
            FStream.ReadBuffer(bytes, sizeof bytes);
            const double value = Extended::ToDouble(bytes);
            // A bad length leaves the page's own value in place. Its bytes are already read, so
            // the next value still starts at the right spot.
            if (!std::isfinite(value) || value < 0 || value > TCvPage::MaxDimension) continue;
            Extended::FromDouble(value, &block[i == 11 ? TCvPage::TBlock::Interval : lengths[i - 1]]);
            // The staves read later are placed with this interval, so the reader's copy from
            // before the header has to follow the page.
            if (i == 11) FInterval = value;
        } else {
            const uint8_t b = static_cast<uint8_t>(FStream.ReadU16());
            if (i == 7)
                block[TCvPage::TBlock::Orientation] = b;
            else if (i == 8)
                block[TCvPage::TBlock::PaperSize] = b;
            else if (i == 9) {
                if (TCvScoreView* view = FScore.ActiveWindow()) view->SetRuleVisible(b != 0);
            } else if (i == 10)
                block[TCvPage::TBlock::Metrix] = b;
        }
    }
}

void TCvLegacyReader::ReadDrumInstruments()
{
    const int count = FStream.ReadU16();
    for (int i = 0; i < count; ++i) {
        const TCvLegacyRecord old = TCvLegacyRecord::Read8(FStream);
        const std::string name = CvRoutins::ReadString(FStream);
        // Owned here until the list has taken it, so that a read that throws halfway through an
        // instrument does not leak it.
        auto drum = std::make_unique<TCvDrumInstrument>();
        Bytes::PutU16(&drum->Data[TCvDrumInstrument::StemOffsetDownAt], old.U16(0));
        Bytes::PutU16(&drum->Data[TCvDrumInstrument::StemOffsetUpAt], old.U16(4));
        drum->Data[TCvDrumInstrument::StyleFlagsAt] = old.U8(8);
        // Head size and font are not taken from the record: each instrument starts with 100 and
        // the score's symbol font.
        drum->Data[TCvDrumInstrument::HeadSizeAt] = 100;
        drum->HeadFont = FScore.SymbolFont;
        const int k = FStream.ReadU16();
        for (int j = 0; j < k; ++j) {
            const TCvLegacyRecord sub = TCvLegacyRecord::Read8(FStream);
            // Only a sub-record marked '=' is followed by strings, and these must be read to stay
            // in step. The size test comes first because a record may be empty.
            if (sub.Size() > 0 && sub.U8(0) == '=') {
                std::string last = CvRoutins::ReadString(FStream);
                const int more = FStream.ReadU16();
                // Each string replaces the one before, so the last one stays and its first byte
                // becomes the head character. If it is empty, the character is left as it was.
                for (int m = 0; m < more; ++m) last = CvRoutins::ReadString(FStream);
                if (!last.empty())
                    Bytes::PutU16(&drum->Data[TCvDrumInstrument::HeadCharAt], static_cast<uint8_t>(last[0]));
            }
        }
        FScore.DrumInstruments.AddObject(name, drum.get());
        // Let go only after AddObject has returned; releasing earlier would lose the object if the
        // call threw.
        drum.release();
    }
}

// Parts ----------------------------------------------------------------------

void TCvLegacyReader::ReadPart()
{
    // Taken before the tag, since the stored length is added to this position to find the end of
    // the record.
    const int64_t start = FStream.GetPosition();
    if (FStream.ReadU8() != PartTag) return;
    const int64_t length = FStream.ReadI32();
    const int64_t headEnd = FStream.GetPosition();
    // These belong to one part record. Without the reset, a part lacking some fields would take
    // over the brace, groups or rows of the part before it.
    FBraceStyle = 0;
    FGroups.clear();
    FGroup = 0;
    FGrouped = 0;
    FOrigin = 0;
    FRows.clear();
    FNotes.clear();
    try {
        ReadPartFields(FStream.ReadU16());
        FPart->NeedMeasure(0);
        FStaffCount = FStream.ReadU16();
        for (int i = 0; i < FStaffCount; ++i) {
            // Only the staves of a file with a single part are divided. NewPart changes FPart, so
            // the staff made below goes to the new part.
            if (FSinglePart && StartsNewPart(i)) NewPart();
            FStaff = new TCvStaff(FPart);
            new TCvVoice(FStaff);
            // Taken from the staff and not from the loop, because the staves of one record can end
            // up in several parts.
            FStaffIndex = FStaff->Index;
            FNotes[FStaff];
            ReadStaff();
            if (FSinglePart) {
                FScore.DoItemChanged(FPart, nullptr);
                if (FPart->StaffCount() > 1) AddBrace(FPart);
            }
        }
        if (!FSinglePart && FPart->StaffCount() > 1) AddBrace(FPart);
        FNotes.clear();
        const int columns = FStream.ReadU16();
        for (int c = 0; c < columns; ++c) ReadColumnRecords(c);
        const int objects = FStream.ReadU16();
        for (int g = 0; g < objects; ++g) ReadGraphicObject();
        // Comes last because the place of a staff offset depends on the number of staves, which
        // was not known when the rows were read. If the record breaks off earlier, the rows are
        // not applied.
        ApplySystemRows();
    } catch (const std::exception&) {
        FNotes.clear();
        // A length that does not reach past the record's own head would read
        // the same bytes again for every part still counted.
        FStream.SetPosition(std::max(start + length, headEnd));
    }
    // The pointer serves only while this record is read.
    FStaff = nullptr;
}

void TCvLegacyReader::ReadPartFields(int FieldCount)
{
    const int n = std::min(FieldCount, PartFields);
    for (int field = 1; field <= n; ++field) {
        switch (field) {
        case 1: FPart->Block()[TCvPart::TSettings::Instrument] = static_cast<uint8_t>(FStream.ReadI32()); break;
        case 2: FPart->SetName(CvRoutins::ReadString(FStream)); break;
        case 3: FPart->Block()[TCvPart::TSettings::Channel] = static_cast<uint8_t>(FStream.ReadI32()); break;
        case 4: FPart->Block()[TCvPart::TSettings::Mute] = FStream.ReadU8(); break;
        case 5: FStream.ReadI32(); break;
        // The rows precede the staves in the file, so they are only collected here and applied at
        // the end of ReadPart.
        case 6: ReadSystemRows(); break;
        case 7: {
            const int count = FStream.ReadU16();
            for (int i = 0; i < count; ++i) {
                FStream.ReadU16();
                // Three layouts: above 640 an entry has an extra byte and its own word count, at
                // exactly 640 only the count, and below 640 its length is the header's measure
                // length. All of it is skipped.
                if (FVersion > 640) FStream.ReadU8();
                if (FVersion >= 640)
                    FStream.Skip(int64_t{FStream.ReadU16()} * 2);
                else
                    FStream.Skip(int64_t{FMeasureLength} * 2);
            }
            break;
        }
        case 8: FBraceStyle = FStream.ReadU8(); break;
        case 9: {
            const int count = FStream.ReadU16();
            // Each entry is a number of staves; StartsNewPart uses them to divide a single part.
            for (int i = 0; i < count; ++i) FGroups.push_back(FStream.ReadU16() & 0xFF);
            break;
        }
        case 10: FStream.ReadU8(); break;
        case 11: FPart->Block()[TCvPart::TSettings::Volume] = static_cast<uint8_t>(FStream.ReadI32()); break;
        case 12: FPart->Block()[TCvPart::TSettings::Pan] = static_cast<uint8_t>(FStream.ReadI32()); break;
        }
    }
}

void TCvLegacyReader::ReadSystemRows()
{
    // From 853 on, one size byte ahead of the rows holds for all of them, so rows of another
    // length can still be read. From 640 to 852 a row is three integers, and before 640 three
    // staff offsets come ahead of those.
    const int count = FStream.ReadU16();
    size_t rowSize = 0;
    if (FVersion >= 853) rowSize = FStream.ReadU8();
    for (int r = 0; r < count; ++r) {
        TRow row;
        if (FVersion >= 853) {
            std::vector<uint8_t> bytes(rowSize);
            if (rowSize) FStream.ReadBuffer(bytes.data(), static_cast<int64_t>(rowSize));
            // Bytes beyond the row's own 17 are skipped.
            bytes.resize(std::min(rowSize, RowBytes));
            const TCvLegacyRecord rec(std::move(bytes));
            row.Left = static_cast<int32_t>(rec.U32(0));
            row.Right = static_cast<int32_t>(rec.U32(4));
            row.OwnSpacing = rec.U8(12);
            row.Even = rec.U8(13);
            row.Mode = rec.U8(14);
            row.Count = rec.U8(15);
        } else if (FVersion >= 640) {
            row.Left = FStream.ReadI32();
            row.Right = FStream.ReadI32();
            FStream.ReadI32();
        } else {
            for (int j = 0; j < 3; ++j) row.StaffOffsets.push_back(FStream.ReadI32());
            row.Left = FStream.ReadI32();
            row.Right = FStream.ReadI32();
            FStream.ReadI32();
        }
        if (FVersion >= 640) {
            const int k = FStream.ReadU16();
            // The count can ask for up to 65535 offsets; checking that the bytes exist comes
            // before the vector grows.
            FStream.RequireAvailable(int64_t{k} * 4);
            for (int j = 0; j < k; ++j) row.StaffOffsets.push_back(FStream.ReadI32());
        }
        FRows.push_back(std::move(row));
    }
}

void TCvLegacyReader::ApplySystemRows()
{
    if (FRows.empty()) return;
    // With a single part in the file the rows go to the piece, as its staves may now lie in
    // several parts. Otherwise each part keeps its own.
    const bool piece = FSinglePart;
    std::vector<int16_t> left, right, offsets;
    std::vector<uint8_t> align;
    const size_t staves = static_cast<size_t>(FPart->StaffCount());
    for (size_t r = 0; r < FRows.size(); ++r) {
        const TRow& row = FRows[r];
        // The stored words keep the low bits of values of any size.
        left.push_back(static_cast<int16_t>(int64_t{row.Left} * 8));
        // The piece counts the right offset in the opposite direction: 5 becomes -40 there and 40
        // in a part.
        right.push_back(static_cast<int16_t>(int64_t{row.Right} * (piece ? -8 : 8)));
        // Zero stands for a row without its own spacing. It is still pushed, so that the entry
        // number stays the row number.
        uint8_t a = 0;
        if (row.OwnSpacing) {
            switch (row.Mode) {
            case 0: a = row.Even ? 10 : 12; break;
            case 1: a = 50; break;
            case 2: a = static_cast<uint8_t>(row.Count + 100); break;
            }
        }
        align.push_back(a);
        for (size_t j = 0; j < row.StaffOffsets.size(); ++j) {
            // Zeros are not written, so the array grows only as far as the last offset that
            // matters, with gaps filled by zero. If all are zero it stays empty and the stored
            // offsets are not replaced.
            if (row.StaffOffsets[j] == 0) continue;
            // Offsets lie row after row with one entry per staff: with two staves, row 3 and staff
            // 1 give entry 7.
            const size_t entry = staves * r + j;
            if (entry >= MaxArray) continue;
            if (offsets.size() <= entry) offsets.resize(entry + 1, 0);
            offsets[entry] = static_cast<int16_t>(int64_t{row.StaffOffsets[j]} * 8);
        }
    }
    if (piece) {
        FPiece->SystemLeftOffsets = left;
        FPiece->SystemRightOffsets = right;
        FPiece->MeasureAlign = align;
        if (!offsets.empty()) FPiece->StaffOffsets = offsets;
    } else {
        FPart->SystemLeftOffsets = left;
        FPart->SystemRightOffsets = right;
        FPart->MeasureAlign = align;
        if (!offsets.empty()) FPart->StaffOffsets = offsets;
    }
}

bool TCvLegacyReader::StartsNewPart(int I) const
{
    // FGrouped is the number of staves in the groups already finished. With groups 2 and 1, staff
    // 2 starts a part since 2 >= 2 + 0, and staff 3 the next since 3 >= 1 + 2.
    if (FGroup < FGroups.size() && I >= FGroups[FGroup] + FGrouped) return true;
    // A first group that covers all staves divides nothing, so with more than two staves each gets
    // a part of its own.
    if (!FGroups.empty() && FGroups[0] >= FStaffCount && FStaffCount > 2 && I > 0) return true;
    // The same holds without groups. One or two staves stay together in one part, where two get a
    // brace.
    return FGroups.empty() && FStaffCount > 2 && I > 0;
}

void TCvLegacyReader::NewPart()
{
    // Keeps FGrouped equal to the sum of the groups before FGroup. The test is needed because
    // staves also start parts when there are no groups or none are left.
    if (FGroup < FGroups.size()) {
        FGrouped += FGroups[FGroup];
        ++FGroup;
    }
    StartPart();
    FPart->NeedMeasure(0);
}

void TCvLegacyReader::AddBrace(TCvPart* Part)
{
    TCvMeasure* first = Part->NeedMeasure(0);
    if (!first) return;
    // The style comes from part field 8 and is 0 if the part did not have it.
    if (TCvItem* brace = CvEditor::CreateItem(ikAccolade, first)) brace->PutU8(MarkBlock::Value, FBraceStyle);
}

// Staves ---------------------------------------------------------------------

void TCvLegacyReader::ReadStaff()
{
    // Framed like a part record but with its own catch, so a damaged staff loses only its
    // remaining content and the part goes on with the next one.
    const int64_t start = FStream.GetPosition();
    if (FStream.ReadU8() != StaffTag) return;
    const int64_t length = FStream.ReadI32();
    const int64_t headEnd = FStream.GetPosition();
    try {
        const int n = std::min<int>(FStream.ReadU16(), StaffFields);
        auto& part = FPart->Block();
        using P = TCvPart::TSettings;
        for (int field = 1; field <= n; ++field) {
            switch (field) {
            case 1: FStaff->Block()[TCvStaff::TSettings::LineCount] = static_cast<uint8_t>(FStream.ReadU16()); break;
            case 2:
                // A set flag overrides the line count of field 1 with five lines; a clear one
                // leaves it.
                if (FStream.ReadU8()) FStaff->Block()[TCvStaff::TSettings::LineCount] = 5;
                break;
            case 3: {
                const int32_t v = FStream.ReadI32();
                // In a file with several parts the part's own fields hold and the staff's value is
                // only read past. In a single part with more than one staff, the last staff read
                // decides. Values outside 0 to 128 become 0.
                if (FSinglePart) part[P::Instrument] = v >= 0 && v <= 128 ? static_cast<uint8_t>(v) : 0;
                break;
            }
            case 4: CvRoutins::ReadString(FStream); break;
            case 5: {
                const int32_t v = FStream.ReadI32();
                // Staves count channels from 1 and the part from 0, so 1 is stored as 0. The
                // subtraction is done in 64 bits so that the smallest input cannot overflow.
                if (FSinglePart) part[P::Channel] = static_cast<uint8_t>(int64_t{v} - 1);
                break;
            }
            case 6: FStaff->Block()[TCvStaff::TSettings::Mute] = FStream.ReadU8(); break;
            case 7: FStream.ReadU8(); break;
            case 8: {
                const int32_t v = FStream.ReadI32();
                if (FSinglePart) part[P::Volume] = static_cast<uint8_t>(v);
                break;
            }
            case 9: {
                const int32_t v = FStream.ReadI32();
                if (FSinglePart) part[P::Pan] = static_cast<uint8_t>(v);
                break;
            }
            }
        }
        const int measures = FStream.ReadU16();
        // A staff without measures would have no clef, so one is put into the part's first
        // measure. Its voice key is the staff index times 16, so staff 2 gets 32, which ties the
        // clef to this staff.
        if (measures == 0) {
            if (TCvMeasure* first = FPart->NeedMeasure(0))
                if (TCvItem* clef = CvEditor::CreateItem(ikClef, first)) {
                    clef->PutU8(MarkBlock::Value, 1);
                    clef->PutU8(MarkBlock::VoiceKey, static_cast<uint8_t>(FStaffIndex * 16));
                }
        }
        for (int m = 0; m < measures; ++m) ReadMeasure(m);
    } catch (const std::exception&) {
        // The tag and length take five bytes. For a record at 100 with a stored length of 3,
        // reading goes on at 105 and not at 103, so it never moves back into the head.
        FStream.SetPosition(std::max(start + length, headEnd));
    }
    // Moves down by the four spaces of a five-line staff and the gap to the next one. This also
    // happens after a staff that broke off, so the staves below keep their places.
    FOrigin += 4 * FLineSpace + FInterval;
}

// Graphic objects ------------------------------------------------------------

void TCvLegacyReader::ReadGraphicObject()
{
    // The record is read whole before its code is looked at. Texts and images have more data
    // behind it, which their cases must read in file order.
    const TCvLegacyRecord r = TCvLegacyRecord::Read16(FStream);
    if (r.Size() == 0) return;
    // With a single part in the file the objects belong to the score, otherwise to the part being
    // read.
    TCvItemOwner* owner = FSinglePart ? static_cast<TCvItemOwner*>(&FScore) : static_cast<TCvItemOwner*>(FPart);
    // Stored positions are shifted by 1000 so that they can be negative: 1000 becomes 0, and 990
    // becomes -80, kept as the 16-bit word 65456. Widths and heights have no shift and use scaled.
    auto coord = [&](size_t at) { return static_cast<uint16_t>(r.U16(at) * 8 - 8000); };
    auto scaled = [&](size_t at) { return static_cast<uint16_t>(r.U16(at) * 8); };
    auto copy = [&](TCvItem* item, size_t to, size_t from, size_t count) {
        for (size_t i = 0; i < count; ++i) item->PutU8(to + i, r.U8(from + i));
    };
    const uint8_t code = r.U8(0);
    switch (code) {
    case '=': {
        const std::string font = CvRoutins::ReadString(FStream);
        std::vector<std::string> lines;
        CvRoutins::ReadStrings(FStream, lines);
        auto* text = static_cast<TCvText*>(CvEditor::CreateItem(ikText, owner));
        text->PutU16(TextBlock::X, scaled(2));
        text->PutU16(TextBlock::Y, scaled(4));
        // Bit 0x08 means that the object has no page of its own, and the item's page is then left
        // as created. Otherwise pages count from 0 in the file and from 1 in the item. The other
        // kinds follow the same rule with their own byte positions.
        if (!(r.U8(9) & 0x08)) text->PutU16(TextBlock::Page, static_cast<uint16_t>(r.U8(6) + 1));
        text->PutU8(10, r.U8(9));
        text->PutU8(11, r.U8(7));
        text->PutU8(12, r.U8(8));
        copy(text, 16, 12, 4);
        // Shorter records have no angle, and the text keeps the one it was created with.
        if (r.Size() > 16) text->PutU16(TextBlock::Angle, r.U16(16));
        text->SetFontName(font);
        for (const std::string& line : lines) text->Lines().push_back(Text::AnsiToUtf8(line));
        break;
    }
    case '>': {
        const uint16_t one = FStream.ReadU16();
        const uint16_t kind = FStream.ReadU16();
        const int32_t size = FStream.ReadI32();
        (void)one;
        // Read before the image is made, so a file that ends inside the data adds no empty image.
        std::vector<uint8_t> data = FStream.ReadBytes(size);
        auto* image = static_cast<TCvImage*>(CvEditor::CreateItem(ikImage, owner));
        image->PutU16(ImageBlock::X, coord(2));
        image->PutU16(ImageBlock::Y, coord(4));
        image->PutU16(ImageBlock::Width, scaled(6));
        image->PutU16(ImageBlock::Height, scaled(8));
        if (!(r.U8(11) & 0x08)) image->PutU16(ImageBlock::Page, static_cast<uint16_t>(r.U8(10) + 1));
        image->PutU8(ImageBlock::Flags, r.U8(11));
        // With an unknown kind the image keeps its place and size but gets no graphic; its data
        // has been read past either way.
        if (kind >= gcBitmap && kind <= gcMetafile)
            image->SetGraphic(static_cast<TCvGraphicClass>(kind), std::move(data));
        break;
    }
    case '?': {
        TCvItem* line = CvEditor::CreateItem(ikLine, owner);
        // The two end points move from bytes 2 to 9 of the record to bytes 0 to 7 of the item.
        for (size_t i = 0; i < 4; ++i) line->PutU16(2 * i, coord(2 + 2 * i));
        if (!(r.U8(18) & 0x08)) line->PutU16(LineBlock::Page, static_cast<uint16_t>(r.U8(19) + 1));
        line->PutU8(10, r.U8(17));
        line->PutU8(11, r.U8(10));
        copy(line, 12, 12, 4);
        line->PutU8(16, r.U8(16));
        break;
    }
    case '@':
    case 'A': {
        // Rectangles belong to the score whatever the file's parts.
        TCvItem* rect = CvEditor::CreateItem(code == '@' ? 203 : 204, &FScore);
        rect->PutU16(RectangleBlock::X, coord(2));
        rect->PutU16(RectangleBlock::Y, coord(4));
        rect->PutU16(RectangleBlock::Width, scaled(6));
        rect->PutU16(RectangleBlock::Height, scaled(8));
        if (!(r.U8(25) & 0x08)) rect->PutU16(RectangleBlock::Page, static_cast<uint16_t>(r.U8(26) + 1));
        rect->PutU8(11, r.U8(10));
        copy(rect, 12, 12, 4);
        rect->PutU8(16, r.U8(16));
        copy(rect, 20, 20, 4);
        rect->PutU8(24, r.U8(24));
        break;
    }
    case 'B':
    case 'C':
    case 'D': {
        // The three codes follow one another like the item kinds: 'B' gives 205, 'C' 206 and 'D'
        // 207.
        TCvItem* arc = CvEditor::CreateItem(static_cast<uint8_t>(205 + (code - 'B')), owner);
        arc->PutU16(ArcBlock::X, coord(2));
        arc->PutU16(ArcBlock::Y, coord(4));
        arc->PutU16(ArcBlock::Width, scaled(6));
        arc->PutU16(ArcBlock::Height, scaled(8));
        // These four words carry the shift of 1000 but are not multiplied by 8, so coord does not
        // fit them.
        for (size_t i = 0; i < 4; ++i) arc->PutU16(8 + 2 * i, static_cast<uint16_t>(r.U16(10 + 2 * i) - 1000));
        if (!(r.U8(33) & 0x08)) arc->PutU16(ArcBlock::Page, static_cast<uint16_t>(r.U8(34) + 1));
        arc->PutU8(19, r.U8(18));
        copy(arc, 20, 20, 4);
        arc->PutU8(24, r.U8(24));
        copy(arc, 28, 28, 4);
        arc->PutU8(32, r.U8(32));
        break;
    }
    // An unknown code makes no item; its record has already been read.
    default: break;
    }
}

// Shared helpers -------------------------------------------------------------

TCvColumn* TCvLegacyReader::Column(int Index) { return FPiece->NeedColumn(Index); }

TCvMark* TCvLegacyReader::AddColumnMark(TCvColumn* Column, uint8_t Kind, int Position, bool UnlessPresent)
{
    // On request, a mark of the same kind at the same position prevents a second one. Callers must
    // expect null both then and when no item could be made.
    if (UnlessPresent)
        for (TCvItem* item : Column->Items())
            if (item->Kind() == Kind && item->GetU16(MarkBlock::Position) == static_cast<uint16_t>(Position))
                return nullptr;
    auto* mark = static_cast<TCvMark*>(CvEditor::CreateItem(Kind, Column));
    if (mark) mark->PutU16(MarkBlock::Position, static_cast<uint16_t>(Position));
    return mark;
}

int TCvLegacyReader::Nearest(double V)
{
    if (!std::isfinite(V)) return 0;
    // The bounds keep the conversion to int defined and leave room for Y to multiply by 8. Halves
    // follow the current rounding mode, by default to the even number, so 2.5 gives 2.
    return static_cast<int>(std::nearbyint(std::clamp(V, -1e8, 1e8)));
}

int TCvLegacyReader::Y(double Step, double Base) const
{
    // Step counts half line spaces and Base is in tenths of a millimetre, of which 254 make an
    // inch; the result is in eighths of a 96-per-inch pixel. Rounding comes before the factor 8,
    // so results are whole pixels: step 2 with a line space of 20 and base 0 gives 7.56, then 8,
    // then 64.
    return 8 * Nearest((Step * FLineSpace / 2 + Base) * 96 / 254);
}
