// Unbeamed stems with three or more flags reach further, so that the head
// keeps a sixteenth's clear stem below its innermost flag; beamed stems keep
// the stem length, their innermost beam clear of the head (a 128th's group
// is painted with four beams, as a 64th's): the clear stem measured in the
// ink of a page painted with the real fonts.

#include "PagePictures.h"
#include "score/layout/PlacedItems.h"
#include "score/model/CalcItem.h"
#include "score/model/items/Note.h"
#include "score/model/LayoutPage.h"
#include "score/model/MeasureLayout.h"
#include "score/model/Page.h"

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace StemLengthsQtTestCases {

namespace {

struct TDuration {
    const char* Type;
    int Divisions; // 64 to a quarter
    int Beams;     // as painted: at most four
};
constexpr TDuration Durations[] = {{"eighth", 32, 1}, {"16th", 16, 2}, {"32nd", 8, 3}, {"64th", 4, 4}, {"128th", 2, 4}};
constexpr size_t SixtyFourth = 3;

// The kinds of stem each measure shows, left to right: an unbeamed note with
// its stem up, one with its stem down, then a group of four up and one down.
enum TKind { kUp, kDown, kBeamedUp, kBeamedDown, kKinds };
constexpr const char* KindNames[kKinds] = {"unbeamed up", "unbeamed down", "beamed up", "beamed down"};
constexpr int Measure = 384; // divisions of 6/4

// Up stems stand on G5 and down stems on D4, so that their stems and what
// they carry lie outside the staff, clear of its lines.
std::string Note(const TDuration& D, bool Up, const std::string& Beams)
{
    return std::string("<note><pitch><step>") + (Up ? "G" : "D") + "</step><octave>" + (Up ? "5" : "4") +
        "</octave></pitch><duration>" + std::to_string(D.Divisions) + "</duration><voice>1</voice><type>" + D.Type +
        "</type><stem>" + (Up ? "up" : "down") + "</stem>" + Beams + "</note>";
}

std::string Rests(int Divisions)
{
    static constexpr struct {
        int Divisions;
        const char* Type;
    } Lengths[] = {{256, "whole"}, {128, "half"}, {64, "quarter"}, {32, "eighth"},
                   {16, "16th"},   {8, "32nd"},   {4, "64th"},     {2, "128th"}};
    std::string xml;
    for (const auto& l : Lengths)
        while (Divisions >= l.Divisions) {
            xml += "<note><rest/><duration>" + std::to_string(l.Divisions) + "</duration><voice>1</voice><type>" +
                l.Type + "</type></note>";
            Divisions -= l.Divisions;
        }
    return xml;
}

std::string Group(const TDuration& D, bool Up)
{
    std::string xml;
    for (int k = 0; k < 4; ++k) {
        std::string beams;
        for (int b = 1; b <= D.Beams; ++b)
            beams += "<beam number=\"" + std::to_string(b) + "\">" +
                (k == 0       ? "begin"
                     : k == 3 ? "end"
                              : "continue") +
                "</beam>";
        xml += Note(D, Up, beams);
    }
    return xml;
}

// From the head's end of a stem away from the head, along column X: the
// pixels to the first ink past the ink the walk starts in (a down stem's
// head lies on the column); -1 when none within Limit.
int ClearStem(const QImage& Image, int X, int Y, int Step, int Limit)
{
    auto ink = [&](int y) { return y >= 0 && y < Image.height() && qGray(Image.pixel(X, y)) < 128; };
    int y = Y;
    while (ink(y) && std::abs(y - Y) < Limit) y += Step;
    const int from = Y;
    while (!ink(y) && std::abs(y - Y) < Limit) y += Step;
    return ink(y) ? std::abs(y - from) : -1;
}

// From a beamed stem's free end at End towards its head's middle at Y, along
// column X: past the group's Beams bands of ink, the pixels from the
// innermost one to Y; 0 or less when it reaches the head's middle.
int ClearBelowBeams(const QImage& Image, int X, int End, int Y, int Beams)
{
    const int step = Y > End ? 1 : -1;
    auto ink = [&](int y) { return y >= 0 && y < Image.height() && qGray(Image.pixel(X, y)) < 128; };
    int y = End;
    for (int b = 0; b < Beams; ++b) {
        while (!ink(y) && (Y - y) * step > 0) y += step;
        while (ink(y) && (Y - y) * step > 0) y += step;
    }
    return (Y - y) * step;
}

} // namespace

// A stem length, in line spaces, per duration for each kind of stem, and the
// clear stem between the head's middle and the innermost beam or flag.
// Unbeamed: three or more flags lengthen the stem and the clear stem does
// not shrink. Beamed: every stem of a level group keeps the stem length, and
// the innermost of its painted beams stays clear of the head.
TEST(StemLengths, InnermostBeamsAndFlagsKeepTheirDistanceFromTheHead)
{
    std::string measures;
    for (size_t m = 0; m < std::size(Durations); ++m) {
        const TDuration& d = Durations[m];
        std::string xml = "<measure number=\"" + std::to_string(m + 1) + "\">";
        if (m == 0)
            xml += "<attributes><divisions>64</divisions><time><beats>6</beats><beat-type>4</beat-type></time>"
                   "<clef><sign>G</sign><line>2</line></clef></attributes>";
        xml += Note(d, true, "") + Note(d, false, "") + Group(d, true) + Group(d, false) +
            Rests(Measure - 10 * d.Divisions);
        measures += xml + "</measure>";
    }
    const std::string path = std::string(CV_TEST_OUTPUT_DIR) + "/stem-lengths.xml";
    std::ofstream(path, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1"><part-list>)"
        << R"(<score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1">)" << measures
        << "</part></score-partwise>";
    TCvScore score;
    score.LoadFromFile(path);
    ASSERT_GE(score.PageCount, 1);

    constexpr int Zoom = 400;
    const std::vector<QImage> pages = PaintPageImages(score, "stem-lengths", Zoom);
    ASSERT_FALSE(pages.empty());
    const QImage& image = pages.front();
    TCvWindow view;
    const int z = Zoom * view.FPixelsPerInch / 96;
    auto device = [&](int Eighths) { return static_cast<int>(static_cast<int64_t>(Eighths) * z / 100 / 8); };
    const int space = CvPlaced::LineDistance(score.Page()->Tenths(TCvPage::diLineSpace), score.Scale(), 100, 10);
    ASSERT_GT(space, 0);

    // The stems of each measure by their place from the left.
    std::vector<std::vector<const TCvCalcItem*>> stems;
    const TCvLayoutPage& page = *score.PageRecords()[0];
    for (int k = 0; k < page.SystemCount; ++k)
        for (const TCvMeasureLayout* m : page.Systems[k]->Measures) {
            std::vector<const TCvCalcItem*> row;
            for (int e = 0; e < m->CalcCount; ++e)
                if (m->CalcItems[e].Role == prStem && m->CalcItems[e].Item) row.push_back(&m->CalcItems[e]);
            std::sort(row.begin(), row.end(),
                      [](const TCvCalcItem* a, const TCvCalcItem* b) { return a->Box.Left < b->Box.Left; });
            stems.push_back(row);
        }
    ASSERT_EQ(stems.size(), std::size(Durations));

    // kind x duration: stem length in spaces and clear stem in pixels.
    double lengths[kKinds][std::size(Durations)] = {};
    int clear[kKinds][std::size(Durations)] = {};
    for (size_t m = 0; m < std::size(Durations); ++m) {
        ASSERT_EQ(stems[m].size(), 10u) << "measure " << m + 1;
        // The first stem of each group: the beam runs right of it.
        const size_t at[kKinds] = {0, 1, 2, 6};
        for (int kind = 0; kind < kKinds; ++kind) {
            const TCvCalcItem& stem = *stems[m][at[kind]];
            const bool down = (stem.Item->GetU8(NoteBlock::Flags) & nfStemDown) != 0;
            ASSERT_EQ(down, kind == kDown || kind == kBeamedDown) << KindNames[kind] << " " << Durations[m].Type;
            ASSERT_EQ(static_cast<const TCvNote*>(stem.Item)->BeamGroup != 0, kind >= kBeamedUp);
            lengths[kind][m] = double(stem.Box.Bottom - stem.Box.Top) / space;
            // Just right of the stem's ink, where flags and beams leave it.
            const int x = down ? device(stem.Box.Left) + 4 : device(stem.Box.Right) + 2;
            const int head = device(down ? stem.Box.Top : stem.Box.Bottom);
            clear[kind][m] = kind >= kBeamedUp
                ? ClearBelowBeams(image, x, device(down ? stem.Box.Bottom : stem.Box.Top), head, Durations[m].Beams)
                : ClearStem(image, x, head, down ? 1 : -1, device(12 * space));
        }
    }
    std::printf("stem length in spaces / clear stem in pixels at %d%%\n%-14s", Zoom, "");
    for (const TDuration& d : Durations) std::printf("%14s", d.Type);
    std::printf("\n");
    for (int kind = 0; kind < kKinds; ++kind) {
        std::printf("%-14s", KindNames[kind]);
        for (size_t m = 0; m < std::size(Durations); ++m) std::printf("%8.2f / %3d", lengths[kind][m], clear[kind][m]);
        std::printf("\n");
    }
    for (int kind = 0; kind < kKinds; ++kind) {
        SCOPED_TRACE(KindNames[kind]);
        for (size_t m = 0; m < std::size(Durations); ++m) EXPECT_GT(clear[kind][m], 0) << Durations[m].Type;
        // An eighth's and a sixteenth's stem stand alike.
        EXPECT_NEAR(lengths[kind][1], lengths[kind][0], 0.01);
        if (kind >= kBeamedUp) {
            for (size_t m = 2; m < std::size(Durations); ++m)
                EXPECT_NEAR(lengths[kind][m], lengths[kind][0], 0.01) << Durations[m].Type;
            // Past four beams the innermost painted beam keeps a 64th's
            // distance from the head (a pixel at full size aside).
            for (size_t m = SixtyFourth + 1; m < std::size(Durations); ++m)
                EXPECT_NEAR(clear[kind][m], clear[kind][SixtyFourth], device(8)) << Durations[m].Type;
            continue;
        }
        // Each further flag lengthens it, and the clear stem below the
        // innermost one stays (a pixel of rounding aside).
        for (size_t m = 2; m < std::size(Durations); ++m) {
            EXPECT_GT(lengths[kind][m], lengths[kind][m - 1]) << Durations[m].Type;
            EXPECT_GE(clear[kind][m], clear[kind][m - 1] - 1) << Durations[m].Type;
            EXPECT_GE(clear[kind][m], clear[kind][1] - 1) << Durations[m].Type;
        }
    }
}

} // namespace StemLengthsQtTestCases
