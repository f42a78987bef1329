// Older score layouts read through generated files of every version threshold.
#include "LegacyWriter.h"

#include "score/model/Column.h"
#include "score/model/Drums.h"
#include "score/model/Item.h"
#include "score/model/items/Chord.h"
#include "score/model/items/ItemRoutines.h"
#include "score/model/items/Lyric.h"
#include "score/model/items/Mark.h"
#include "score/model/items/Note.h"
#include "score/model/items/Pause.h"
#include "score/model/items/Text.h"
#include "score/model/items/Vorschlag.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/Staff.h"
#include "score/render/Window.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace LegacyFile;

namespace {

// File versions at which some field changes its size, unit or presence, with neighbours such as
// 847 and 848 to show both sides. Tests that loop over them write the same music in each layout
// and expect the same items, apart from differences stated per version.
const uint16_t Thresholds[] = {640, 816, 847, 848, 850, 851, 852, 853, 864, 880};

// The first byte of the file is the layout number. ReadLegacy gets it as an argument and reads on
// from the second byte, hence position 1. The bytes must not be empty.
void Load(TCvScore& score, const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    stream.SetPosition(1);
    score.ReadLegacy(stream, bytes[0]);
}

// The smallest file with music: one part with one staff. An empty list gives a staff without
// measure records, which tests use when only rows, graphics or columns matter. Tests needing more
// parts copy Parts[0] after editing it.
TFile OnePart(uint16_t version, std::vector<TMeasure> measures, uint8_t layout = 245)
{
    TFile f;
    f.Version = version;
    f.Layout = layout;
    TPart p;
    TStaff st;
    st.Measures = std::move(measures);
    p.Staves.push_back(st);
    f.Parts.push_back(p);
    return f;
}

// The items of one kind in a measure's or a column's list.
template <class TOwner> std::vector<TCvItem*> OfKind(const TOwner* owner, uint8_t kind)
{
    // The pointers are borrowed from the owner and keep its order, so tests can rely on index 0
    // being the first item of the kind.
    std::vector<TCvItem*> out;
    for (TCvItem* item : owner->Items())
        if (item->Kind() == kind) out.push_back(item);
    return out;
}

// What the reader makes of one kind of item in a measure's or a column's list:
// how many items of Kind stand there (AnyCount: at least one) and, when
// given, what they must hold.
constexpr int AnyCount = -1;
struct TKindRow {
    const char* Name;
    uint8_t Kind;
    int Count;
    // May be null when the number of items is all that matters.
    std::function<void(const std::vector<TCvItem*>& items)> Check;
};

template <class TOwner> void CheckKinds(const TOwner* owner, const std::vector<TKindRow>& rows)
{
    for (const TKindRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::vector<TCvItem*> items = OfKind(owner, row.Kind);
        const int count = static_cast<int>(items.size());
        if (row.Count == AnyCount)
            EXPECT_GT(count, 0);
        else
            EXPECT_EQ(count, row.Count);
        // Check indexes into the items, so it runs only when their number is as expected. A wrong
        // count is then reported once and does not lead to an access past the end. A row with
        // Count 0 has no items to check.
        if (count > 0 && (row.Count == AnyCount || count == row.Count) && row.Check) row.Check(items);
    }
}

// Legacy files give one piece here, so index 0 stands for all of the music.
TCvMeasure* Measure(TCvScore& s, int part, int index) { return s.GetPiece(0)->GetPart(part)->GetMeasure(index); }

// Turns a staff step into the stored vertical offset. 15.875 * 96 / 254 is 6, so a step adds 3
// before the final factor 8. Y(17, 15.875) is 8 * (51 + 6) = 456 and Y(17, 0) is 8 * 51 = 408.
// Rounding comes before the factor, so each result is a multiple of 8.
int Y(double step, double base) { return 8 * static_cast<int>(std::nearbyint((step * 15.875 / 2 + base) * 96 / 254)); }

} // namespace

// Header ----------------------------------------------------------------------

TEST(LegacyHeaderTest, FieldsReachTheScorePieceAndFirstColumn)
{
    TFile f = OnePart(880, {TMeasure{}});
    f.Tempo = 5;
    f.AutoJoin = 3;
    f.AutoJoin2 = 5;
    f.Align = 2;
    f.AlignV = 0x107;
    f.FirstNumber = 4;
    f.Pickup = 0x0208;
    f.Drums = true;
    f.Interval = 150;
    TCvScore score;
    Load(score, Write(f));
    EXPECT_EQ(score.Page()->Tenths(TCvPage::diWidth), 2100);
    EXPECT_EQ(score.Page()->Tenths(TCvPage::diInterval), 150);
    ASSERT_EQ(score.DrumInstruments.Count(), 1);
    EXPECT_EQ(score.DrumInstruments.Strings(0), "Snare");
    auto* drum = static_cast<const TCvDrumInstrument*>(score.DrumInstruments.Objects(0));
    EXPECT_EQ(drum->StemOffsetDown(), 0x0101);
    EXPECT_EQ(drum->HeadChar(), 'o');
    EXPECT_EQ(drum->HeadSize(), 100);
    EXPECT_EQ(drum->HeadFont, score.SymbolFont);
    EXPECT_EQ(score.DrumMap.size(), 1u);
    EXPECT_EQ(score.StemLength(), 24);
    EXPECT_EQ(score.Composer, "Composer");
    EXPECT_EQ(score.Description, std::vector<std::string>{"Line one"});
    EXPECT_EQ(score.Rights, "Rights");
    EXPECT_EQ(score.AutoJoin(), 6); // 3 turns beaming off, then 5 + 1
    // The stored 0x107 has the bytes 1 and 7; the expected 107 is 1 * 100 + 7, and the vertical
    // value is the 1 alone.
    EXPECT_EQ(score.Align(), 107);
    EXPECT_EQ(score.VertAlign(), 1);
    EXPECT_EQ(score.HorzAlign(), 2);
    ASSERT_EQ(score.PieceCount(), 1);
    TCvPiece* piece = score.GetPiece(0);
    // The stored tempo value 5 is doubled on the way in.
    EXPECT_EQ(piece->Tempo(), 10);
    EXPECT_EQ(piece->Pickup(), 0x0208);
    auto numbers = OfKind(piece->GetColumn(0), 27);
    ASSERT_EQ(numbers.size(), 1u);
    // The first number 4 becomes a mark of kind 27 in the first column holding one more, 5.
    EXPECT_EQ(numbers[0]->GetU16(MarkBlock::Length), 5);
}

TEST(LegacyHeaderTest, PageValuesPastTheEleventhAreIgnored)
{
    struct Case {
        int count;
        uint16_t rule;
        // With 11 values the rule's visibility and the interval are both taken from the file. With
        // 40 the further values are passed over. With 8 neither is reached, so the rule stays
        // visible although the file says 0, and the interval keeps its default.
        bool visible;
        bool interval; // the eleventh value is read
    } cases[] = {{11, 0, false, true}, {11, 1, true, true}, {40, 0, false, true}, {8, 0, true, false}};
    // Taken from a fresh score, so the case without an interval follows the default if that ever
    // changes.
    const double defaultInterval = TCvScore().Page()->Tenths(TCvPage::diInterval);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TMeasure m;
        m.Notes.push_back(TNote{});
        TFile f = OnePart(880, {m});
        f.PageValues = c.count;
        f.RuleVisible = c.rule;
        f.Interval = 150;
        TCvScore score;
        TCvWindow window;
        // The rule belongs to the window, so the window has to be attached before the file is
        // read.
        window.SetScore(&score);
        Load(score, Write(f));
        EXPECT_EQ(window.Rule().Visible(), c.visible);
        EXPECT_EQ(score.Page()->Tenths(TCvPage::diInterval), c.interval ? 150 : defaultInterval);
        EXPECT_EQ(score.Composer, "Composer"); // the header reads on after the values
        EXPECT_EQ(OfKind(Measure(score, 0, 0), ikNote).size(), 1u);
        // Ends the link while score and window both still exist.
        window.SetScore(nullptr);
    }
}

TEST(LegacyHeaderTest, DrumListsAreReplacedNotAppended)
{
    TFile f = OnePart(880, {TMeasure{}});
    f.Drums = true;
    const TBytes bytes = Write(f);
    TCvScore score;
    for (int round = 0; round < 2; ++round) {
        TMemoryStream stream(bytes);
        // ReadScoreStream reads the layout byte itself, so the stream starts at 0 here, unlike in
        // Load. The same score is read into twice; if the lists were appended to, both counts
        // would be 2.
        stream.SetPosition(0);
        score.ReadScoreStream(stream);
    }
    EXPECT_EQ(score.DrumInstruments.Count(), 1);
    EXPECT_EQ(score.DrumMap.size(), 1u);
}

TEST(LegacyHeaderTest, ExtremeNumbersKeepTheirStoredLowBits)
{
    // 32-bit values at their limits: what is kept are the low bits of the
    // stored arithmetic, and nothing on the way overflows.
    const int32_t big = 0x40000001; // times 8: low 16 bits 8
    struct TCase {
        const char* Name;
        std::function<void(TFile&)> Edit;
        std::function<void(TCvScore&)> Check;
    };
    // The stored values get one added or are multiplied by 8, and the low bits are kept. INT32_MAX
    // + 1 is 0x80000000, whose low 16 and low 8 bits are 0. The channel's 0xFF is the low byte of
    // INT32_MIN less one, 0x7FFFFFFF.
    const TCase cases[] = {
        {"first measure number", [](TFile& f) { f.FirstNumber = INT32_MAX; },
         [](TCvScore& s) { EXPECT_EQ(OfKind(s.GetPiece(0)->GetColumn(0), 27)[0]->GetU16(MarkBlock::Length), 0); }},
        {"beam groups", [](TFile& f) { f.AutoJoin2 = INT32_MAX; }, [](TCvScore& s) { EXPECT_EQ(s.AutoJoin(), 0); }},
        {"staff channel", [](TFile& f) { f.Parts[0].Staves[0].Channel = INT32_MIN; },
         [](TCvScore& s) { EXPECT_EQ(s.GetPiece(0)->GetPart(0)->Channel(), 0xFF); }},
        {"piece rows",
         [&](TFile& f) {
             // In a file of one part the rows go to the piece and the right offset changes its
             // sign, so 8 becomes -8.
             f.Parts[0].Rows = {TRow{big, big, 0, 0, 0, 0, {big}}};
         },
         [](TCvScore& s) {
             TCvPiece* piece = s.GetPiece(0);
             EXPECT_EQ(piece->SystemLeftOffsets, std::vector<int16_t>{8});
             EXPECT_EQ(piece->SystemRightOffsets, std::vector<int16_t>{-8});
             EXPECT_EQ(piece->StaffOffsets, std::vector<int16_t>{8});
         }},
        {"part rows",
         [&](TFile& f) {
             // The row must be set before the part is copied, so that both parts carry it. With
             // two parts the rows go to each part, and the right offset keeps its sign.
             f.Parts[0].Rows = {TRow{big, big, 0, 0, 0, 0, {big}}};
             f.Parts.push_back(f.Parts[0]);
         },
         [](TCvScore& s) {
             TCvPart* part = s.GetPiece(0)->GetPart(0);
             EXPECT_EQ(part->SystemLeftOffsets, std::vector<int16_t>{8});
             EXPECT_EQ(part->SystemRightOffsets, std::vector<int16_t>{8});
             EXPECT_EQ(part->StaffOffsets, std::vector<int16_t>{8});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFile f = OnePart(880, {TMeasure{}});
        c.Edit(f);
        TCvScore score;
        Load(score, Write(f));
        c.Check(score);
    }
}

// Loading recalculates at its end, and the handler raises there. The exception must reach the
// caller, yet the update count must be back at 0, or the score would stay locked in an update. The
// piece that was read remains.
TEST(LegacyHeaderTest, TheBracketEndsAlsoWhenItsRecalculationRaises)
{
    TCvScore score;
    score.OnRecalculate = [](TObject*) { throw std::runtime_error("handler"); };
    EXPECT_THROW(Load(score, Write(OnePart(880, {TMeasure{}}))), std::runtime_error);
    EXPECT_EQ(score.UpdateCount, 0);
    EXPECT_EQ(score.PieceCount(), 1);
}

// The high byte of the time word counts the beats and the low byte is the beat unit, so 0x0608 is
// 6/8. Files with 29 header fields have no style field of their own: there 0x0101 and 0x0102 stand
// for 4/4 in style 1 and 2/4 in style 2. From 30 fields on the style is stored separately, and
// 0x0101 is an ordinary 1/1. A word without beats, 0x0004, falls back to 4/4, as does a header too
// short to hold a time.
TEST(LegacyHeaderTest, TimeSignatureWordAndStyle)
{
    struct Case {
        int fields;
        uint16_t word;
        uint8_t style30;
        uint16_t expectWord;
        uint8_t expectStyle;
        uint16_t autoJoin; // field 22 (fields < 22 leave the default)
    } cases[] = {
        {29, 0x0101, 0, 0x0404, 1, 2}, {29, 0x0102, 0, 0x0204, 2, 2}, {30, 0x0101, 2, 0x0101, 2, 2},
        {33, 0x0608, 0, 0x0608, 0, 2}, {33, 0x0004, 0, 0x0404, 0, 2}, // no time: 4/4
        {8, 0, 0, 0x0404, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TFile f = OnePart(880, {TMeasure{}});
        f.HeaderFields = c.fields;
        f.Time = c.word;
        f.TimeStyle = c.style30;
        TCvScore score;
        // Read before loading, since a header of fewer than 22 fields must leave the score's own
        // value untouched.
        const uint8_t autoJoinBefore = score.AutoJoin();
        ASSERT_NO_THROW(Load(score, Write(f))) << c.fields;
        auto time = OfKind(score.GetPiece(0)->GetColumn(0), 4);
        ASSERT_EQ(time.size(), 1u);
        EXPECT_EQ(time[0]->GetU16(MarkBlock::Length), c.expectWord);
        EXPECT_EQ(time[0]->GetU8(MarkBlock::Value), c.expectStyle);
        if (c.fields < 22) {
            EXPECT_EQ(score.AutoJoin(), autoJoinBefore);
        }
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 1);
    }
}

TEST(LegacyHeaderTest, LayoutTwoFiftyHasNoSignatureNorRests)
{
    TMeasure m;
    m.Notes.push_back(TNote{});
    m.Rests.push_back(TRest{});
    TFile f = OnePart(768, {m}, 250);
    TCvScore score;
    Load(score, Write(f));
    TCvMeasure* measure = Measure(score, 0, 0);
    ASSERT_EQ(OfKind(measure, ikNote).size(), 1u);
    // The length is checked besides the count, because a read that starts at the wrong byte could
    // still produce a note, but hardly one of 128 ticks.
    EXPECT_EQ(OfKind(measure, ikNote)[0]->GetU16(NoteBlock::Length), 128);
}

// Parts and staves -------------------------------------------------------------

TEST(LegacyPartTest, FileWithoutPartsGetsOneWithoutAView)
{
    // No part is added, so the file has a header and nothing more. The reader has to supply a part
    // with a staff, a voice and a measure holding a clef, kind 2, and a key signature, so that the
    // score can be edited.
    TFile f;
    TCvScore score;
    Load(score, Write(f));
    TCvPiece* piece = score.GetPiece(0);
    ASSERT_EQ(piece->PartCount(), 1);
    TCvPart* part = piece->GetPart(0);
    ASSERT_EQ(part->StaffCount(), 1);
    EXPECT_EQ(part->GetStaff(0)->VoiceCount(), 1);
    ASSERT_EQ(part->MeasureCount(), 1);
    EXPECT_EQ(OfKind(part->GetMeasure(0), 2).size(), 1u);
    EXPECT_EQ(OfKind(part->GetMeasure(0), ikKeySignature).size(), 1u);
}

TEST(LegacyPartTest, MusicIsKeptWithAndWithoutAView)
{
    for (bool view : {false, true}) {
        SCOPED_TRACE(view);
        TMeasure m;
        m.Notes.push_back(TNote{});
        TFile f = OnePart(880, {m});
        // The second part is a copy of the first, note included; only its name differs, which
        // tells the two apart after loading.
        f.Parts.push_back(f.Parts[0]);
        f.Parts[1].Name = "Second";
        TCvScore score;
        TCvWindow window;
        if (view) {
            window.SetScore(&score);
            // A position outside the new music, left as if from an earlier score. Loading must set
            // the cursor back to the start, or it would point at a measure that does not exist.
            window.FCursorMeasure = 7;
        }
        Load(score, Write(f));
        ASSERT_EQ(score.GetPiece(0)->PartCount(), 2);
        EXPECT_EQ(score.GetPiece(0)->GetPart(1)->Name(), "Second");
        for (int p = 0; p < 2; ++p) EXPECT_EQ(OfKind(Measure(score, p, 0), ikNote).size(), 1u);
        if (view) {
            EXPECT_EQ(window.FCursorPart, 0);
            EXPECT_EQ(window.FCursorMeasure, 0);
            window.SetScore(nullptr);
        }
    }
}

TEST(LegacyPartTest, SinglePartStavesSplitByGroups)
{
    struct Case {
        int staves;
        std::vector<uint16_t> groups;
        // Groups that divide the staves give the parts: 2 and 2, or 1 and 2. Four staves with no
        // groups, or with one group of all four, become four parts of one staff. Two staves with
        // no groups stay together as one part.
        std::vector<int> partStaves;
    } cases[] = {
        {4, {2, 2}, {2, 2}}, {4, {}, {1, 1, 1, 1}}, {4, {4}, {1, 1, 1, 1}}, {2, {}, {2}}, {3, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staves);
        TFile f = OnePart(880, {});
        f.Parts[0].Groups = c.groups;
        f.Parts[0].Brace = 2;
        f.Parts[0].Staves.assign(static_cast<size_t>(c.staves), TStaff{});
        // Each staff gets its own instrument number, so the number a part ends up with shows which
        // staff it came from.
        for (int i = 0; i < c.staves; ++i) f.Parts[0].Staves[static_cast<size_t>(i)].Instrument = 10 + i;
        TCvScore score;
        Load(score, Write(f));
        TCvPiece* piece = score.GetPiece(0);
        ASSERT_EQ(piece->PartCount(), static_cast<int>(c.partStaves.size()));
        int staff = 0;
        for (int p = 0; p < piece->PartCount(); ++p) {
            TCvPart* part = piece->GetPart(p);
            EXPECT_EQ(part->StaffCount(), c.partStaves[static_cast<size_t>(p)]);
            // Counts the staves up to and including this part. For the groups 1 and 2 it is 1 and
            // then 3, so the expected instruments are 10 and 12.
            staff += part->StaffCount();
            // A part takes the instrument of its last staff; its braces one per added staff.
            EXPECT_EQ(part->Instrument(), 10 + staff - 1);
            auto braces = OfKind(part->GetMeasure(0), 1);
            EXPECT_EQ(braces.size(), static_cast<size_t>(part->StaffCount() - 1));
            for (TCvItem* b : braces) EXPECT_EQ(b->GetU8(MarkBlock::Value), 2);
            // An empty staff gets a clef in the first measure.
            EXPECT_EQ(OfKind(part->GetMeasure(0), 2).size(), static_cast<size_t>(part->StaffCount()));
        }
    }
}

TEST(LegacyPartTest, WrongTagsSkipOneByte)
{
    TFile f = OnePart(880, {});
    TMeasure bad;
    bad.BadTag = true;
    TMeasure good;
    good.Notes.push_back(TNote{});
    f.Parts[0].Staves[0].Measures = {bad, good};
    TPart skipped;
    skipped.BadTag = true;
    // With the bad part in front, the real one moves to index 1, which is the one copied in the
    // next statement. The bad record thus stands before two good ones, and both must still be
    // found.
    f.Parts.insert(f.Parts.begin(), skipped);
    f.Parts.push_back(f.Parts[1]);
    TCvScore score;
    Load(score, Write(f));
    TCvPiece* piece = score.GetPiece(0);
    // A part with a wrong tag is appended with a staff and no music; the next reads on.
    ASSERT_EQ(piece->PartCount(), 3);
    EXPECT_EQ(piece->GetPart(0)->StaffCount(), 1);
    EXPECT_EQ(piece->GetPart(0)->GetMeasure(0)->ItemCount(), 0);
    for (int p = 1; p < 3; ++p) {
        // A measure record with a wrong tag still takes its place in the count, so the note stands
        // in measure 1 and measure 0 holds no note.
        EXPECT_EQ(OfKind(piece->GetPart(p)->GetMeasure(1), ikNote).size(), 1u);
        EXPECT_TRUE(OfKind(piece->GetPart(p)->GetMeasure(0), ikNote).empty());
    }
}

TEST(LegacyPartTest, RecordLengthsShortOfTheirHeadStillMoveOn)
{
    // Part, staff and measure records that claim a length of 0 and break off:
    // each may be read once, not once more for every record still counted.
    TSink s;
    // The bytes are written one by one because the records here contradict themselves. The start
    // is the layout byte, the signature and version 880, followed by counts and tagged records:
    // 251 for a part, 252 for a staff and 253 for a measure.
    s.U8(245);
    s.Str("sig");
    s.U16(880);
    s.U16(0); // no header fields
    s.U16(3); // parts
    s.U8(251);
    s.I32(0);
    s.U16(0); // part fields
    s.U16(2); // staves
    s.U8(252);
    s.I32(0);
    s.U16(0);   // staff fields
    // A hundred measures are promised and the data ends within the first. The part must come out
    // with one measure, not with one for each record counted.
    s.U16(100); // measures
    s.U8(253);
    s.U16(0);
    TCvScore score;
    Load(score, s.Data);
    TCvPiece* piece = score.GetPiece(0);
    // All three counted parts exist although the data ends inside the first.
    ASSERT_EQ(piece->PartCount(), 3);
    EXPECT_EQ(piece->GetPart(0)->MeasureCount(), 1);
    int staves = 0;
    for (int p = 0; p < piece->PartCount(); ++p) staves += piece->GetPart(p)->StaffCount();
    EXPECT_LE(staves, 4);
}

TEST(LegacyPartTest, CountsBeyondTheFileMakeNoMoreThanItsBytes)
{
    // Every record takes at least its tag byte: a count that promises more
    // records than the file holds makes at most one object per byte left.
    for (bool manyParts : {false, true}) {
        SCOPED_TRACE(manyParts);
        TSink s;
        s.U8(245);
        s.Str("sig");
        s.U16(880);
        s.U16(0); // no header fields
        s.U16(manyParts ? 65535 : 2);
        s.U8(251);
        // The part claims 1000 bytes, far more than follow, so neither this length nor the counts
        // can be relied on to end the loops.
        s.I32(1000);
        s.U16(0);                             // part fields
        s.U16(65535);                         // staves
        for (int i = 0; i < 20; ++i) s.U8(0); // staff records that end at their tags
        TCvScore score;
        // Both outcomes are accepted, a normal return or a read error. What matters is how many
        // objects were made by then, and the score is still there to be counted.
        try {
            Load(score, s.Data);
        } catch (const EReadError&) {
            // the file ends early
        }
        TCvPiece* piece = score.GetPiece(0);
        int staves = 0;
        for (int p = 0; p < piece->PartCount(); ++p) staves += piece->GetPart(p)->StaffCount();
        // 21 is the one whole part record plus the 20 bytes after it. The factor 2 is there
        // because a part comes with a staff of its own.
        EXPECT_LE(piece->PartCount() + staves, 2 * 21);
    }
}

TEST(LegacyPartTest, SystemRowsBecomeLayoutAdjustments)
{
    for (uint16_t version : {600, 852, 853}) {
        for (int parts : {1, 2}) {
            // Puts both loop values into one number: 8532 is version 853 with two parts.
            SCOPED_TRACE(version * 10 + parts);
            TFile f = OnePart(version, {});
            TRow row;
            row.Left = 3;
            row.Right = 5;
            row.OwnSpacing = 1;
            row.Mode = 2;
            row.Count = 4;
            row.StaffOffsets = {0, 6, 0};
            f.Parts[0].Rows = {row, row};
            f.Parts[0].RowSize = 21; // larger rows keep their first 17 bytes
            // The second staff gives each part two, which the indexes of the staff offsets below
            // depend on. It has to be added before the part is copied.
            f.Parts[0].Staves.push_back(TStaff{});
            for (int p = 1; p < parts; ++p) f.Parts.push_back(f.Parts[0]);
            TCvScore score;
            Load(score, Write(f));
            TCvPiece* piece = score.GetPiece(0);
            TCvPart* part = piece->GetPart(0);
            // The same rows end up in two places: on the piece when the file has one part, on each
            // part when it has several. The references let one set of checks serve both.
            const auto& left = parts == 1 ? piece->SystemLeftOffsets : part->SystemLeftOffsets;
            const auto& right = parts == 1 ? piece->SystemRightOffsets : part->SystemRightOffsets;
            const auto& align = parts == 1 ? piece->MeasureAlign : part->MeasureAlign;
            const auto& staff = parts == 1 ? piece->StaffOffsets : part->StaffOffsets;
            // Offsets grow by the factor 8 on reading: 3 becomes 24.
            EXPECT_EQ(left, (std::vector<int16_t>{24, 24}));
            // The right offset 5 becomes -40 on the piece but 40 on a part; the sign depends on
            // where the row goes.
            EXPECT_EQ(right,
                      (std::vector<int16_t>{static_cast<int16_t>(parts == 1 ? -40 : 40),
                                            static_cast<int16_t>(parts == 1 ? -40 : 40)}));
            // The measure alignment is taken over from version 853 on. Under 852 and 600 the same
            // row leaves 0, one entry for each row all the same.
            EXPECT_EQ(align,
                      (std::vector<uint8_t>{static_cast<uint8_t>(version >= 853 ? 104 : 0),
                                            static_cast<uint8_t>(version >= 853 ? 104 : 0)}));
            // Two staves per part: entries 1 and 3 (row 1 starts at 2).
            EXPECT_EQ(staff, (std::vector<int16_t>{0, 48, 0, 48}));
        }
    }
}

TEST(LegacyPartTest, GraphicObjectsGetKindsAndOwners)
{
    TFile f = OnePart(880, {});
    // The tag characters follow the kinds in order: text gives 200, '>' 201, '?' 202, '@' and 'A'
    // the rectangles 203 and 204, and 'B' to 'D' the arcs 205 to 207. 'Z' stands for nothing known
    // and leaves no item.
    f.Parts[0].Graphics = {LegacyFile::Text(10, 20, 1, "Times", {"Caf\xe9"}),
                           Shape('>', 1010, 1020, 5, 6),
                           Shape('?', 1001, 1002, 1003, 1004),
                           Shape('@', 1000, 1000, 2, 3),
                           Shape('A', 1000, 1000, 2, 3),
                           Shape('B', 1000, 1000, 2, 3),
                           Shape('C', 1000, 1000, 2, 3),
                           Shape('D', 1000, 1000, 2, 3, 5),
                           Shape('Z', 0, 0, 0, 0)};
    f.Parts.push_back(f.Parts[0]);
    TCvScore score;
    Load(score, Write(f));
    // Rectangles belong to the score; the rest to the part in a file of several parts.
    std::vector<uint8_t> scoreKinds, partKinds;
    for (TCvItem* item : score.ScoreItems()) scoreKinds.push_back(item->Kind());
    for (TCvItem* item : score.GetPiece(0)->GetPart(1)->Items()) partKinds.push_back(item->Kind());
    // Both parts carry the two rectangles, and the score collects them in part order, which gives
    // the pair twice.
    EXPECT_EQ(scoreKinds, (std::vector<uint8_t>{203, 204, 203, 204}));
    EXPECT_EQ(partKinds, (std::vector<uint8_t>{200, 201, 202, 205, 206, 207}));
    TCvPart* part = score.GetPiece(0)->GetPart(1);
    auto* text = static_cast<TCvText*>(part->GetItem(0));
    // Text positions are stored without the base of 1000 that shapes have: 10 * 8 is 80. The page
    // goes from 1 to 2.
    EXPECT_EQ(text->GetU16(TextBlock::X), 80);
    EXPECT_EQ(text->GetU16(TextBlock::Page), 2);
    EXPECT_EQ(text->GetU8(TextBlock::FontSize), 12);
    EXPECT_EQ(text->GetU16(TextBlock::Angle), 45);
    EXPECT_EQ(text->FontName(), "Times");
    // Text in the file has one byte per character: 0xE9 becomes the two UTF-8 bytes 0xC3 0xA9.
    EXPECT_EQ(text->Lines(), std::vector<std::string>{"Caf\xc3\xa9"});
    EXPECT_EQ(part->GetItem(1)->GetU16(0), 80); // 1010 * 8 - 8000
    EXPECT_EQ(part->GetItem(2)->GetU16(6), 32); // 1004 * 8 - 8000
    EXPECT_EQ(part->GetItem(5)->GetU16(0), 0);  // short record: bytes past it read as 0
    EXPECT_EQ(part->GetItem(5)->GetU16(6), 0);
    // For this field the zeros read past the short record come out as -1000, which is 64536 as a
    // 16-bit word.
    EXPECT_EQ(part->GetItem(5)->GetU16(8), static_cast<uint16_t>(-1000));
}

// Measure records ----------------------------------------------------------------

TEST(LegacyMeasureTest, NoteFieldsAtEveryThreshold)
{
    // The writer stores times in the units of each version and the reader turns them back, so the
    // expected ticks are the same for all ten versions.
    for (uint16_t v : Thresholds) {
        SCOPED_TRACE(v);
        TNote n;
        n.Step = 4;
        n.Octave = 5;
        n.Position = 256;
        n.Length = 128;
        n.Sounding = 96;
        n.PlayLength = 64;
        n.Velocity = 0;
        n.StemDown = true;
        n.Tremolo = 3;
        n.HeadStyle = 2;
        n.Effects.push_back(Effect(v, 2, 5, 8, 16, 90));
        TMeasure m;
        m.Notes.push_back(n);
        TFile f = OnePart(v, {m});
        const TBytes bytes = Write(f);
        TCvScore score;
        Load(score, bytes);
        TCvMeasure* measure = Measure(score, 0, 0);
        auto notes = OfKind(measure, ikNote);
        ASSERT_EQ(notes.size(), 1u);
        TCvItem* note = notes[0];
        // Octave in the high four bits, step in the low four: octave 5 and step 4 give 0x54.
        EXPECT_EQ(note->GetU8(NoteBlock::Pitch), 0x54);
        EXPECT_EQ(note->GetU16(NoteBlock::Position), 256);
        EXPECT_EQ(note->GetU16(NoteBlock::Length), 128);
        EXPECT_EQ(note->GetU16(NoteBlock::Duration), 96);
        EXPECT_EQ(note->GetU16(NoteBlock::PlayLength), 64);
        // A stored velocity of 0 comes out as 64, so such a note is not silent.
        EXPECT_EQ(note->GetU8(NoteBlock::Velocity), 64);
        EXPECT_EQ(note->GetU8(NoteBlock::Flags), nfStemDown);
        EXPECT_EQ(note->GetU8(NoteBlock::HeadStyle), 6);
        // The record sets no stem length; 24 is also what the score itself holds as its stem
        // length after loading.
        EXPECT_EQ(note->GetU8(NoteBlock::StemLength), 24);
        // The tremolo is a number inside the note record but becomes a mark of its own in the
        // measure, tied to the note by the shared position 256.
        auto tremolo = OfKind(measure, 143);
        ASSERT_EQ(tremolo.size(), 1u);
        EXPECT_EQ(tremolo[0]->GetU16(MarkBlock::Length), 3);
        EXPECT_EQ(tremolo[0]->GetU16(MarkBlock::Position), 256);
        auto* owner = static_cast<TCvNote*>(note);
        // Files older than 816 have no effects on a note, so 640 is the one version in the list
        // that expects none.
        ASSERT_EQ(owner->ItemCount(), v >= 816 ? 1 : 0);
        if (v >= 816) {
            EXPECT_EQ(owner->GetItem(0)->Kind(), 22);
            // Packed like a pitch: the 5 in the high four bits and the 2 in the low four.
            EXPECT_EQ(owner->GetItem(0)->GetU8(0), 0x52);
            EXPECT_EQ(owner->GetItem(0)->GetU16(4), 16);
            EXPECT_EQ(owner->GetItem(0)->GetU8(6), 90);
        }
    }
}

TEST(LegacyMeasureTest, QuarterNoteStoredInVersionUnits)
{
    // 847 keeps half the resolution: 128 ticks are 16; 850 stores 32.
    EXPECT_EQ(Units(847, 128), 16);
    EXPECT_EQ(Units(850, 128), 32);
    for (uint16_t v : {847, 850}) {
        TNote n;
        TMeasure m;
        m.Notes.push_back(n);
        const TBytes bytes = Write(OnePart(v, {m}));
        TCvScore score;
        Load(score, bytes);
        // Both ways lead back to 128: 16 units of 8 ticks under 847, and 32 units of 4 ticks under
        // 850.
        EXPECT_EQ(OfKind(Measure(score, 0, 0), ikNote)[0]->GetU16(NoteBlock::Length), 128);
    }
}

TEST(LegacyMeasureTest, SignsClefKeyAndOneTimeMarkPerStaffRecord)
{
    TMeasure first;
    first.Key = 33;
    first.Time = 0x0608;
    first.Notes.push_back(TNote{});
    TMeasure second;
    second.Clef = 4;
    second.ClefPosition = 128;
    second.Time = 0x0304;
    TNote n;
    n.Position = 128;
    second.Notes = {TNote{}, n};
    TFile f = OnePart(880, {first, second});
    // The order of this copy and the next statement matters: the second part is copied while the
    // first has one staff, and the first gets its second staff afterwards. That makes two staves
    // and one, three staff records in all.
    f.Parts.push_back(f.Parts[0]);
    f.Parts[0].Staves.push_back(f.Parts[0].Staves[0]);
    TCvScore score;
    Load(score, Write(f));
    TCvPiece* piece = score.GetPiece(0);
    // Three staff records (two staves of the first part, one of the second).
    auto time = OfKind(piece->GetColumn(1), 4);
    ASSERT_EQ(time.size(), 3u);
    for (const TCvItem* mark : time) EXPECT_EQ(mark->GetU16(MarkBlock::Length), 0x0304);
    // The header's mark keeps its word beside those of the records.
    time = OfKind(piece->GetColumn(0), 4);
    // Four marks: one from the header, first in the list and still 4/4, and three from the staff
    // records with 6/8. None of them replaces another.
    ASSERT_EQ(time.size(), 4u);
    EXPECT_EQ(time[0]->GetU16(MarkBlock::Length), 0x0404);
    for (size_t i = 1; i < time.size(); ++i) EXPECT_EQ(time[i]->GetU16(MarkBlock::Length), 0x0608);
    TCvMeasure* m0 = Measure(score, 0, 0);
    // The key signature stands first, from the first staff only.
    EXPECT_EQ(m0->GetItem(0)->Kind(), ikKeySignature);
    EXPECT_EQ(m0->GetItem(0)->GetU8(MarkBlock::Value), 3);
    // Both staves of the part carry key 33, yet one signature stands in the measure, since a key
    // applies to the whole part.
    EXPECT_EQ(OfKind(m0, ikKeySignature).size(), 1u);
    // The first measure gets a clef for each staff; the second one where the block says.
    EXPECT_EQ(OfKind(m0, 2).size(), 2u);
    TCvMeasure* m1 = Measure(score, 0, 1);
    auto clefs = OfKind(m1, 2);
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_EQ(clefs[0]->GetU8(MarkBlock::Value), 4);
    // The staff index is in the high four bits of the voice key, so 16 is staff 1 with voice 0.
    EXPECT_EQ(clefs[1]->GetU8(MarkBlock::VoiceKey), 16);
    // The second staff's clef of position 128 goes before the notes there.
    int clef = -1, note = -1;
    for (int i = 0; i < m1->ItemCount(); ++i) {
        TCvItem* item = m1->GetItem(i);
        if (item == clefs[1]) clef = i;
        if (item->Kind() == ikNote && item->GetU16(NoteBlock::Position) == 128 && note < 0) note = i;
    }
    // The clef is not at the very start either: the items that come earlier in the measure stay in
    // front of it.
    EXPECT_GT(clef, 1);
    EXPECT_LT(clef, note);
}

TEST(LegacyMeasureTest, VoicesAreAddedUpToTheIndex)
{
    TNote n;
    n.Voice = 3;
    TNote high;
    high.Voice = 40;
    TNote first;
    TMeasure m;
    m.Notes = {first, n, high};
    m.Rests.push_back(TRest{128, 128, 192, 0, {101}});
    TCvScore score;
    Load(score, Write(OnePart(880, {m})));
    TCvStaff* staff = score.GetPiece(0)->GetPart(0)->GetStaff(0);
    // Voice index 40 is cut to the highest, 15, so the staff ends up with voices 0 to 15. A note
    // with voice 3 alone would have made four.
    EXPECT_EQ(staff->VoiceCount(), 16);
    auto notes = OfKind(Measure(score, 0, 0), ikNote);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2]->GetU8(NoteBlock::VoiceKey), 15);
    TCvItem* dotted = nullptr;
    // Voices are filled up with rests, so several stand in the measure. The one from the file is
    // known by its position, 128, in voice 0.
    for (TCvItem* rest : OfKind(Measure(score, 0, 0), ikPause))
        if (rest->GetU16(PauseBlock::Position) == 128 && rest->GetU8(PauseBlock::VoiceKey) == 0) dotted = rest;
    ASSERT_NE(dotted, nullptr);
    EXPECT_EQ(dotted->GetI16(PauseBlock::Offset), -96);
    // The code 101 in the rest record becomes an item on the rest, as it does on a note.
    EXPECT_EQ(static_cast<TCvPause*>(dotted)->ItemCount(), 1);
}

TEST(LegacyMeasureTest, TiesAndSlurs)
{
    for (uint16_t v : {847, 880}) {
        SCOPED_TRACE(v);
        TNote last;
        last.Position = 384;
        TNote gapped;
        gapped.Position = 0;
        TMeasure m0;
        // The last note starts at 384 and lasts 128 ticks, which takes it right up to the end of
        // the 4/4 measure at 512. The note on the first beat of the next measure follows without a
        // gap, and that makes the tie possible.
        m0.Notes = {gapped, last};
        TNote tied;
        tied.Attached.push_back(Slur(151, 0, 0, 1));
        TNote later;
        later.Position = 256;
        later.Attached.push_back(Slur(152, 0, 1, 0, 2, 255));
        TNote outOfRange;
        outOfRange.Position = 384;
        // Each of the three has one number that points at nothing: 5 in the first, 9 in the
        // others. They must be dropped without raising, and no note may gain an item from them.
        outOfRange.Attached = {Slur(151, 5, 0, 0), Slur(151, 0, 9, 0), Slur(151, 0, 0, 9)};
        TMeasure m1;
        m1.Notes = {tied, later, outOfRange};
        TCvScore score;
        Load(score, Write(OnePart(v, {m0, m1})));
        auto n0 = OfKind(Measure(score, 0, 0), ikNote);
        auto n1 = OfKind(Measure(score, 0, 1), ikNote);
        ASSERT_EQ(n0.size(), 2u);
        ASSERT_EQ(n1.size(), 3u);
        // The file keeps a connection on the note where it ends; the score keeps it on the note
        // where it starts. So the item is looked for on the last note of the first measure.
        auto* from = static_cast<TCvNote*>(n0[1]);
        ASSERT_EQ(from->ItemCount(), 1);
        EXPECT_EQ(from->GetItem(0)->GetU8(3), 0x10);
        // The distance to the end note: from 384 to 512 is 128 ticks, across the barline.
        EXPECT_EQ(from->GetItem(0)->GetU16(0), 128);
        // The same pitch a gap later in the same measure is a slur, not a tie.
        auto* start = static_cast<TCvNote*>(n1[0]);
        ASSERT_EQ(start->ItemCount(), 1);
        TCvItem* slur = start->GetItem(0);
        EXPECT_EQ(slur->GetU8(3), 0x01);
        EXPECT_EQ(slur->GetU16(0), 256);
        // 45 - 28 is 17 steps, and with the base of 15.875 this is 8 * 57 = 456.
        EXPECT_EQ(slur->GetU16(10), Y(45 - 4 * 7, 15.875));
        // Offsets are stored in eighths: 2 * 8 is 16, while 255 stands for no shift, since 255 * 8
        // - 2040 is 0.
        EXPECT_EQ(slur->GetI16(4), 16);
        EXPECT_EQ(slur->GetI16(8), 0);
        EXPECT_EQ(static_cast<TCvNote*>(n1[2])->ItemCount(), 0);
    }
}

TEST(LegacyMeasureTest, SlurAcrossManyLongMeasures)
{
    // 255/1 measures of 130560 ticks: the span from the first measure to one
    // 16449 measures later passes 2^31 and keeps its low 16 bits.
    const int later = 16449;
    TFile f = OnePart(880, {});
    // 255 beats of a whole note: with 128 ticks to the quarter this is 255 * 512 = 130560 ticks,
    // the longest measure the high byte allows for this unit.
    f.Time = 0xFF01;
    std::vector<TMeasure>& measures = f.Parts[0].Staves[0].Measures;
    TMeasure first;
    first.Notes.push_back(TNote{});
    measures.push_back(first);
    TMeasure skipped;
    // Records with a wrong tag fill the distance at one measure each, which keeps the file small
    // while the last measure still lands at index 16449.
    skipped.BadTag = true;
    measures.insert(measures.end(), later - 1, skipped);
    TNote end;
    end.Step = 2;
    end.Attached.push_back(Slur(151, 0, 0, 0));
    TMeasure last;
    last.Notes.push_back(end);
    measures.push_back(last);
    TCvScore score;
    Load(score, Write(f));
    auto notes = OfKind(Measure(score, 0, 0), ikNote);
    ASSERT_EQ(notes.size(), 1u);
    auto* from = static_cast<TCvNote*>(notes[0]);
    ASSERT_EQ(from->ItemCount(), 1);
    // 16449 * 130560 is 2147581440, of which the low 16 bits are 32256. The product is taken in 64
    // bits because it would overflow an int.
    EXPECT_EQ(from->GetItem(0)->GetU16(0), static_cast<uint16_t>(uint64_t{later} * 130560));
}

TEST(LegacyMeasureTest, AttachedSignsAndGraceGroups)
{
    // The grace group's layout differs between these two versions; the writer is given the
    // version, and the result must be the same.
    for (uint16_t v : {863, 864}) {
        SCOPED_TRACE(v);
        TNote n;
        n.Attached = {Attach(101),
                      Attach(102),
                      Attach(105),
                      Attach(116),
                      Attach(125),
                      Attach(128),
                      Attach(199),
                      Attach(153),
                      Attach(108, 1),
                      Attach(119),
                      Grace(v, 0xE0, 32, {{1, 5, 0, 70, 107}, {2, 5, 32, 71, 0}})};
        // Six bytes behind the record of code 153, so that a reader taking the wrong length would
        // misread the signs that follow it.
        n.Attached[7].Tail = {1, 0, 2, 0, 3, 0};
        TMeasure m;
        m.Notes.push_back(n);
        TCvScore score;
        Load(score, Write(OnePart(v, {m})));
        TCvMeasure* measure = Measure(score, 0, 0);
        auto* note = static_cast<TCvNote*>(OfKind(measure, ikNote)[0]);
        std::vector<std::pair<int, int>> attached;
        for (TCvItem* item : note->Items()) attached.emplace_back(item->Kind(), item->GetU8(0));
        // Code 199 gives a mark of no kind: dropped.
        EXPECT_EQ(attached, (std::vector<std::pair<int, int>>{{45, 0}, {45, 0}, {50, 2}, {50, 6}, {70, 1}, {72, 0}}));
        // The first two marks agree in kind and in byte 0; this length is what keeps codes 101 and
        // 102 apart.
        EXPECT_EQ(note->GetItem(1)->GetU16(MarkBlock::Length), 1);
        CheckKinds(measure,
                   {
                       {"accent beside the note", 142, 1,
                        [](const std::vector<TCvItem*>& items) {
                            EXPECT_EQ(items[0]->GetU8(MarkBlock::Flags), 0x10);
                            // Seventeen steps give 456, and the offset of 1 stored with the sign
                            // adds 8, so 464.
                            EXPECT_EQ(items[0]->GetU16(MarkBlock::OffsetY), Y(45 - 28, 15.875) + 8);
                        }},
                       {"hook beside the note", 149, 1,
                        [](const std::vector<TCvItem*>& items) {
                            EXPECT_EQ(items[0]->GetU8(0), 1);
                            EXPECT_EQ(items[0]->GetU16(MarkBlock::OffsetY), Y(45 - 28, 0));
                        }},
                       {"grace group with its notes and their signs", ikGraceGroup, 1,
                        [](const std::vector<TCvItem*>& items) {
                            auto* group = static_cast<TCvVorschlag*>(items[0]);
                            EXPECT_EQ(group->GetU8(GraceBlock::Flags), 0x11);
                            ASSERT_EQ(group->NoteCount(), 2);
                            auto* grace = static_cast<TCvNote*>(group->GetNote(0));
                            // Octave 5 and step 1, packed as in ordinary notes.
                            EXPECT_EQ(grace->GetU8(NoteBlock::Pitch), 0x51);
                            EXPECT_EQ(grace->GetU16(NoteBlock::Length), 32);
                            EXPECT_EQ(grace->GetU8(NoteBlock::Beam), 0x11);
                            EXPECT_EQ(grace->GetU8(NoteBlock::Velocity), 70);
                            // Positions inside the group count from its start: the second grace
                            // note begins where the first, 32 ticks long, ends.
                            EXPECT_EQ(group->GetNote(1)->GetU16(NoteBlock::Position), 32);
                            ASSERT_EQ(grace->ItemCount(), 2);
                            EXPECT_EQ(grace->GetItem(0)->Kind(), ikAccidental);
                            EXPECT_EQ(grace->GetItem(0)->GetU8(0), 4);
                            EXPECT_EQ(grace->GetItem(1)->Kind(), 30);
                            EXPECT_EQ(grace->GetItem(1)->GetU8(3), 0x01);
                        }},
                   });
    }
}

TEST(LegacyMeasureTest, TripletSlotsAndFit)
{
    for (uint16_t v : {847, 850, 851, 852, 880}) {
        SCOPED_TRACE(v);
        TMeasure m;
        // Three notes of 40 ticks at uneven starts, which do not fit the slots of a triplet. From
        // 851 on the reader has to move them into place.
        for (int start : {0, 48, 88}) {
            TNote n;
            n.Position = start;
            n.Length = 40;
            n.StemDown = true;
            m.Notes.push_back(n);
        }
        m.Others.push_back(Tuplet(v, 0, 3, 0, 64, 5));
        m.Others.push_back(Tuplet(v, 256, 0, 0, 64)); // no notes: dropped
        TCvScore score;
        Load(score, Write(OnePart(v, {m})));
        TCvMeasure* measure = Measure(score, 0, 0);
        auto tuplets = OfKind(measure, ikTuplet);
        ASSERT_EQ(tuplets.size(), 1u);
        auto* t = static_cast<TCvMark*>(tuplets[0]);
        EXPECT_EQ(t->GetU8(0), 3);
        EXPECT_EQ(t->GetU16(MarkBlock::Length), 64);
        EXPECT_EQ(t->GetU16(MarkBlock::OffsetY), 5);
        // Files before 851 give slots twice as long, so 43, 42 and 43 become 86, 84 and 86.
        const int k = v < 851 ? 2 : 1;
        // Three slots share 128 ticks. The borders 42.67 and 85.33 round to 43 and 85, so the
        // slots are 43, 42 and 43 and add up to 128 without a rest.
        EXPECT_EQ(t->Table(),
                  (std::vector<uint16_t>{static_cast<uint16_t>(43 * k), static_cast<uint16_t>(42 * k),
                                         static_cast<uint16_t>(43 * k)}));
        EXPECT_EQ(t->GetU8(MarkBlock::Flags), 0x10); // stem-down notes of one voice
        if (v >= 851) {
            auto notes = OfKind(measure, ikNote);
            // The notes take the slot borders as their positions: 48 goes to 43 and 88 goes to 85,
            // which is 43 + 42.
            EXPECT_EQ(notes[1]->GetU16(NoteBlock::Position), 43);
            EXPECT_EQ(notes[1]->GetU16(NoteBlock::Duration), 42);
            EXPECT_EQ(notes[2]->GetU16(NoteBlock::Position), 85);
            EXPECT_EQ(notes[2]->GetU8(NoteBlock::Beam) & 0x07, 0);
        }
    }
}

TEST(LegacyMeasureTest, OtherItemsAtEveryThreshold)
{
    for (uint16_t v : Thresholds) {
        SCOPED_TRACE(v);
        TMeasure m;
        // One record of each other sort, placed in one measure, so that a record read with the
        // wrong length also spoils those behind it. The last two have codes written out by hand.
        m.Others = {Lyric(v, 128, 2, 3, "Arial", {"la", "l\xe0"}),
                    Chord(v, 128, 130, "C7", "Chords"),
                    Mark(v, 162, 128, 2, 1, 4),
                    Mark(v, 131, 128, 3, 1, 4),
                    Mark(v, 10, 0, 1, 0, 0),
                    Clef(v, 256, 7),
                    Bend(v, 128, 1001, 990, 1003, 1007),
                    TRecord{{228, 1, 2, 3}, {}},
                    TRecord{{200}, {1, 0, 2, '=', 0, 0, 0, 0, 0}}};
        m.RawItems = {Item28(v, 28, 64, 32, 1, 5), Item28(v, 29, 64, 32, 1, 5)};
        TCvScore score;
        Load(score, Write(OnePart(v, {m})));
        const int pos = 128;
        const std::vector<TKindRow> rows = {
            {"lyric", 33, 1,
             [&](const std::vector<TCvItem*>& items) {
                 auto* lyric = static_cast<TCvLyric*>(items[0]);
                 EXPECT_EQ(lyric->GetU16(LyricBlock::Position), pos);
                 EXPECT_EQ(lyric->GetU8(LyricBlock::FontSize), 10);
                 EXPECT_EQ(lyric->GetU8(LyricBlock::Byte3), 3);
                 // 46 - 21 - 2 is 23 steps, 8 * 69 = 552. The 3 is the same number that Byte3
                 // holds.
                 EXPECT_EQ(lyric->GetU16(LyricBlock::OffsetY), static_cast<uint16_t>(Y(46 - 3 * 7 - 2, 0)));
                 EXPECT_EQ(lyric->GetU32(LyricBlock::Color), 0x332211u);
                 EXPECT_EQ(lyric->GetU16(LyricBlock::Rotation), 7);
                 EXPECT_EQ(lyric->Text(), "Arial");
                 // 0xE0 in the file becomes the UTF-8 bytes 0xC3 0xA0; the font name needs no such
                 // change.
                 EXPECT_EQ(lyric->Lines(), (std::vector<std::string>{"la", "l\xc3\xa0"}));
             }},
            {"chord symbol, its text from version 816, its settings word from 880", 31, 1,
             [&](const std::vector<TCvItem*>& items) {
                 auto* chord = static_cast<TCvChord*>(items[0]);
                 EXPECT_EQ(chord->GetU16(ChordBlock::Position), pos);
                 // 130 * 8 - 2040 is -1000, and the added 384 gives -616, so the level is read as
                 // a signed word.
                 EXPECT_EQ(chord->GetI16(ChordBlock::Level), 130 * 8 - 2040 + 8 * 48);
                 EXPECT_EQ(chord->GetU8(ChordBlock::Color), 0x44);
                 ASSERT_EQ(chord->Records().size(), 1u);
                 EXPECT_EQ(chord->Records()[0].Text, "C7");
                 EXPECT_EQ(chord->Records()[0].Settings[0], 1);
                 // The record layout grew at 880; older files leave this setting at 0, though the
                 // first setting is read in all versions.
                 EXPECT_EQ(chord->Records()[0].Settings[4], v >= 880 ? 5 : 0);
                 EXPECT_EQ(chord->Text(), v >= 816 ? "Chords" : "");
             }},
            {"dynamic of code 162, its length doubled before 848", 110, 1,
             [&](const std::vector<TCvItem*>& items) {
                 EXPECT_EQ(items[0]->GetU8(0), 2);
                 EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), v < 848 ? 16 : 8);
                 EXPECT_EQ(items[0]->GetU16(MarkBlock::OffsetY), static_cast<uint16_t>(Y(46 - 4 * 7 - 1, 0)));
             }},
            {"wave of code 131, its length in ticks from 852", 111, 1,
             [&](const std::vector<TCvItem*>& items) {
                 // The stored 3 counts units of 8 ticks before 848, giving 24, and units of 4 up
                 // to 851, giving 12. From 852 on it is a number of ticks and stays 3.
                 EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), v >= 852 ? 3 : v < 848 ? 24 : 12);
             }},
            {"an unknown code", 112, 1, nullptr},
            {"the record's clef beside the first measure's", 2, 2,
             [&](const std::vector<TCvItem*>& items) {
                 // The clef supplied for the first measure comes first, so the one from the file
                 // is at index 1.
                 EXPECT_EQ(items[1]->GetU8(0), 7);
                 EXPECT_EQ(items[1]->GetU16(MarkBlock::Position), 256);
             }},
            {"bend, its position not doubled", 119, 1,
             [&](const std::vector<TCvItem*>& items) {
                 // Before 848 the writer halves times, and the bend's position is not doubled back
                 // on reading: 128 arrives as 64.
                 EXPECT_EQ(items[0]->GetU16(2), v < 848 ? pos / 2 : pos);
                 // The coordinates have a base of 1000 and the factor 8: 1001 gives 8, and 990,
                 // counted downwards, gives 80. The other two are distances, 1003 - 1001 = 2 for
                 // 16 and 1007 - 1003 = 4 for 32.
                 EXPECT_EQ(items[0]->GetU16(4), 8);
                 EXPECT_EQ(items[0]->GetU16(10), 80);
                 EXPECT_EQ(items[0]->GetU16(6), 16);
                 EXPECT_EQ(items[0]->GetU16(8), 32);
             }},
            {"item 28", 28, 1,
             [&](const std::vector<TCvItem*>& items) {
                 EXPECT_EQ(items[0]->GetU16(MarkBlock::Position), 64);
                 EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), 32);
                 EXPECT_EQ(items[0]->GetU8(MarkBlock::VoiceKey), 1);
                 EXPECT_EQ(items[0]->GetU8(MarkBlock::Flags), 5);
             }},
            {"item 29 is dropped", 29, 0, nullptr},
            {"the kindless mark of record 228 is dropped", 0, 0, nullptr},
        };
        CheckKinds(Measure(score, 0, 0), rows);
    }
}

// Column records ------------------------------------------------------------------

TEST(LegacyColumnTest, ColumnMarksAndTempoCodes)
{
    // The tempo value is a note length in the file's units and turns into a code. 32 is code 1
    // under 849 but code 2 under 852, and 847 reaches code 2 with 16. A value that is no known
    // length, such as 100, is kept as it is.
    struct Case {
        uint16_t version;
        int value;
        uint8_t code;
        int position;
    } cases[] = {{849, 32, 1, 64}, {852, 32, 2, 64}, {847, 16, 2, 64}, {852, 100, 100, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TMeasure m0, m1;
        m1.Time = 0x0304;
        TFile f = OnePart(c.version, {m0, m1});
        // The first list belongs to column 0 and the second to column 1. Records repeated within a
        // list test whether the second one is dropped or kept.
        f.Parts[0].Columns = {
            {{'G', 1, 255}, {'G', 3, 3}, {'L', 2}, {'P', 7, 1}, {'U'}, {'U'}, {'W', 2, 3, 0}, {'X', 4}, {'3'}},
            {{'Q'},
             {'V'},
             {'V'},
             Tempo(c.version, 64, 90, c.value, 3),
             Tempo(c.version, 64, 60, 8),
             Tempo(c.version, 128, 0, 8)},
        };
        // The second part repeats the column records, but a column is shared by the parts. The
        // counts below are therefore those of one part, not twice as many.
        f.Parts.push_back(f.Parts[0]);
        TCvScore score;
        Load(score, Write(f));
        TCvPiece* piece = score.GetPiece(0);
        // This trace and the one for column 1 share a scope, so a failure in column 1 shows both
        // lines.
        SCOPED_TRACE("column 0");
        CheckKinds(piece->GetColumn(0),
                   {
                       {"segno", 150, 1,
                        [](const std::vector<TCvItem*>& items) {
                            // 255 stands for no shift: 255 * 8 - 2040 is 0.
                            EXPECT_EQ(items[0]->GetI16(MarkBlock::OffsetX), 255 * 8 - 2040);
                            EXPECT_EQ(items[0]->GetI16(MarkBlock::OffsetY), 8);
                        }},
                       {"record L", 155, 1, nullptr},
                       {"two records U", 28, 2, nullptr},
                       {"volta", ikVolta, 2,
                        [](const std::vector<TCvItem*>& items) {
                            // The numbers 2 and 3 of the record W become the value byte and the
                            // length.
                            EXPECT_EQ(items[0]->GetU8(0), 2);
                            EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), 3);
                            EXPECT_EQ(items[0]->GetI16(MarkBlock::OffsetY), -192);
                        }},
                       {"multi-measure rest", 42, AnyCount,
                        [](const std::vector<TCvItem*>& items) { EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), 4); }},
                   });
        SCOPED_TRACE("column 1");
        CheckKinds(
            piece->GetColumn(1),
            {
                {"barline at the length of measure 1", 158, 1,
                 [](const std::vector<TCvItem*>& items) { EXPECT_EQ(items[0]->GetU16(MarkBlock::Position), 384); }},
                {"record V", 156, 1, nullptr},
                {"the one tempo mark kept, its code by version", 6, 1,
                 [&](const std::vector<TCvItem*>& items) {
                     EXPECT_EQ(items[0]->GetU16(MarkBlock::Position), c.position);
                     // Of the three tempo records the first one stays. The second has the same
                     // position 64, and the third has a tempo of 0.
                     EXPECT_EQ(items[0]->GetU16(MarkBlock::Length), 90);
                     EXPECT_EQ(items[0]->GetU8(0), c.code);
                     // The 3 given with the record times 8, less 384, is -360.
                     EXPECT_EQ(items[0]->GetI16(MarkBlock::OffsetY), 24 - 384);
                     // A horizontal offset comes with files from 852 on: 130 * 8 - 2048 is -8.
                     // Older versions leave it at 0.
                     EXPECT_EQ(items[0]->GetI16(MarkBlock::OffsetX), c.version >= 852 ? 130 * 8 - 2048 : 0);
                 }},
            });
    }
}

TEST(LegacyMeasureTest, EndOfMeasureFillsTheVoiceWithRests)
{
    TMeasure m;
    m.Notes.push_back(TNote{});
    // A 3/4 measure has 384 ticks, and the one note covers 128 of them, so the rests have to
    // supply the other 256.
    m.Time = 0x0304;
    TCvScore score;
    Load(score, Write(OnePart(880, {m})));
    int covered = 0;
    for (TCvItem* item : Measure(score, 0, 0)->Items()) {
        if (item->Kind() == ikNote) covered += item->GetU16(NoteBlock::Duration);
        // Only the rests of voice 0 count, the note's own voice; rests of another voice would make
        // the sum too large. A sum of 384 means that the voice has neither a gap nor an overlap in
        // its total length.
        if (item->Kind() == ikPause && item->GetU8(PauseBlock::VoiceKey) == 0)
            covered += item->GetU16(PauseBlock::Duration);
    }
    EXPECT_EQ(covered, 384);
}
