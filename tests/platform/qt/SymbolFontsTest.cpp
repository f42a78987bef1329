// The two symbol fonts of resources/fonts as the Qt backend sees them: every code
// of the glyph table exists in both, the metrics keep the table's rules, and a
// glyph sheet and a staff fragment are rendered for a person to look at.

#include "platform/SymbolFont.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SymbolFontsTestCases {

namespace {

// Qt needs a QGuiApplication for fonts and painting; one is made unless some
// other part of the test program already made it.
class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) App = std::make_unique<QGuiApplication>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    static inline int Argc = 1;
    static inline char Name[] = "test_platform_qt";
    static inline char* Argv[] = {Name, nullptr};
    std::unique_ptr<QGuiApplication> App;
};

[[maybe_unused]] testing::Environment* const GuiEnv = testing::AddGlobalTestEnvironment(new GuiEnvironment);

const QString FontsDir = QStringLiteral(CV_RESOURCES_DIR "/fonts/");

struct TGlyphEntry {
    int Code = 0;
    std::string Class;
    std::string X; // the class's horizontal rule ("exact": no side bearings)
    bool SF = false;
};

struct TGlyphTable {
    int UnitsPerEm = 0;
    int Space = 0;
    int Ascent = 0;
    int Descent = 0;
    std::vector<TGlyphEntry> Glyphs;
};

TGlyphTable LoadTable()
{
    TGlyphTable table;
    QFile file(FontsDir + "glyphs.json");
    if (!file.open(QIODevice::ReadOnly)) return table;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    table.UnitsPerEm = root["unitsPerEm"].toInt();
    table.Space = root["space"].toInt();
    table.Ascent = root["ascent"].toInt();
    table.Descent = root["descent"].toInt();
    const QJsonObject classes = root["classes"].toObject();
    for (const QJsonValue& v : root["glyphs"].toArray()) {
        const QJsonObject g = v.toObject();
        TGlyphEntry e;
        e.Code = g["code"].toInt();
        e.Class = g["class"].toString().toStdString();
        e.X = g.contains("x") ? g["x"].toString().toStdString()
                              : classes[g["class"].toString()].toObject()["x"].toString().toStdString();
        e.SF = g["sf"].toBool();
        table.Glyphs.push_back(e);
    }
    return table;
}

QString Sym(int code) { return QString::fromStdString(SymbolFont::SymbolText(code)); }

struct TLoadedFont {
    QString File;
    QString Family;
    int Id = -1;
    QRawFont Raw; // at one pixel per font unit, unhinted
};

class SymbolFonts : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Table = LoadTable();
        const std::pair<const char*, const char*> files[] = {
            {"BrevantSymbols.ttf", SymbolFont::SymbolsFamily},
            {"BrevantJassSymbols.ttf", SymbolFont::JassSymbolsFamily},
        };
        for (const auto& [file, family] : files) {
            TLoadedFont f;
            f.File = FontsDir + file;
            f.Family = family;
            f.Id = QFontDatabase::addApplicationFont(f.File);
            f.Raw = QRawFont(f.File, Table.UnitsPerEm, QFont::PreferNoHinting);
            Fonts.push_back(f);
        }
    }
    static void TearDownTestSuite()
    {
        for (const TLoadedFont& f : Fonts) QFontDatabase::removeApplicationFont(f.Id);
        Fonts.clear();
    }

    static quint32 GlyphIndex(const QRawFont& raw, int code)
    {
        const QList<quint32> indexes = raw.glyphIndexesForString(Sym(code));
        return indexes.size() == 1 ? indexes[0] : 0;
    }
    static double Advance(const QRawFont& raw, int code)
    {
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(
            {GlyphIndex(raw, code)}, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
        return advances.isEmpty() ? -1 : advances[0].x();
    }
    static QFont SymbolQFont(const QString& family, int pixelSize)
    {
        QFont font(family);
        font.setPixelSize(pixelSize);
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }

    static inline TGlyphTable Table;
    static inline std::vector<TLoadedFont> Fonts;
};

TEST_F(SymbolFonts, BothFilesRegisterUnderTheirFamilyNames)
{
    ASSERT_FALSE(Table.Glyphs.empty()) << "glyphs.json not read";
    ASSERT_EQ(Fonts.size(), 2u);
    for (const TLoadedFont& f : Fonts) {
        ASSERT_GE(f.Id, 0) << f.File.toStdString();
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(f.Id), QStringList{f.Family});
        ASSERT_TRUE(f.Raw.isValid()) << f.File.toStdString();
        EXPECT_EQ(f.Raw.familyName(), f.Family);
        EXPECT_EQ(f.Raw.unitsPerEm(), Table.UnitsPerEm);
    }
}

TEST_F(SymbolFonts, EveryCodeOfTheTableExistsInBothFonts)
{
    for (const TLoadedFont& f : Fonts) {
        const QFontMetricsF metrics(SymbolQFont(f.Family, 24));
        for (const TGlyphEntry& g : Table.Glyphs) {
            const char32_t ch = SymbolFont::SymbolChar(g.Code);
            EXPECT_TRUE(metrics.inFontUcs4(ch)) << f.Family.toStdString() << " code " << g.Code;
            EXPECT_TRUE(f.Raw.supportsCharacter(ch)) << f.Family.toStdString() << " code " << g.Code;
            EXPECT_GT(Advance(f.Raw, g.Code), 0) << f.Family.toStdString() << " code " << g.Code;
        }
        // Codes map to the private-use block only: the plain character is absent.
        EXPECT_FALSE(f.Raw.supportsCharacter(U'5'));
    }
}

TEST_F(SymbolFonts, MeasuredGlyphsHaveTheSameAdvanceInBothFonts)
{
    const QRawFont& symbols = Fonts[0].Raw;
    const QRawFont& jass = Fonts[1].Raw;
    int measured = 0;
    for (const TGlyphEntry& g : Table.Glyphs) {
        if (!g.SF) continue;
        ++measured;
        EXPECT_DOUBLE_EQ(Advance(symbols, g.Code), Advance(jass, g.Code)) << "code " << g.Code;
    }
    EXPECT_GE(measured, 15);
    // At the layout's measuring sizes too (144 pt and 112 pt at 96 dpi).
    for (int pixels : {192, 149}) {
        const QFontMetricsF a(SymbolQFont(Fonts[0].Family, pixels));
        const QFontMetricsF b(SymbolQFont(Fonts[1].Family, pixels));
        for (int code : {42, 52, 53, 64, 77})
            EXPECT_NEAR(a.horizontalAdvance(Sym(code)), b.horizontalAdvance(Sym(code)), 0.01)
                << "code " << code << " at " << pixels << " px";
    }
}

TEST_F(SymbolFonts, AscentAndDescentAreTheTablesInEveryMetric)
{
    for (const TLoadedFont& f : Fonts) {
        // At one pixel per unit the raw font reports the hhea/OS2 values.
        EXPECT_DOUBLE_EQ(f.Raw.ascent(), Table.Ascent) << f.Family.toStdString();
        EXPECT_DOUBLE_EQ(f.Raw.descent(), Table.Descent) << f.Family.toStdString();
        EXPECT_DOUBLE_EQ(f.Raw.leading(), 0) << f.Family.toStdString();
        // And the drawing size gives the same proportions (em 24 px).
        const QFontMetricsF m(SymbolQFont(f.Family, 24));
        EXPECT_NEAR(m.ascent(), 24.0 * Table.Ascent / Table.UnitsPerEm, 1.0);
        EXPECT_NEAR(m.descent(), 24.0 * Table.Descent / Table.UnitsPerEm, 1.0);
        EXPECT_NEAR(m.height(), m.ascent() + m.descent(), 0.01);
    }
}

TEST_F(SymbolFonts, NoteheadsHaveNoSideBearings)
{
    int heads = 0;
    for (const TLoadedFont& f : Fonts) {
        for (const TGlyphEntry& g : Table.Glyphs) {
            if (g.X != "exact") continue;
            ++heads;
            const QRectF ink = f.Raw.boundingRect(GlyphIndex(f.Raw, g.Code));
            const double advance = Advance(f.Raw, g.Code);
            EXPECT_NEAR(ink.left(), 0, 1) << f.Family.toStdString() << " code " << g.Code;
            EXPECT_NEAR(ink.right(), advance, 1) << f.Family.toStdString() << " code " << g.Code;
        }
    }
    EXPECT_GE(heads, 2 * 6);
}

// Vertical ink extent of a glyph relative to its baseline, in staff spaces
// (up is positive), for both fonts. Each case states where the anchor puts it.
TEST_F(SymbolFonts, GlyphsSitAtTheirAnchors)
{
    struct Case {
        int code;
        double bottomMin, bottomMax, topMin, topMax;
        const char* anchor;
    };
    const Case cases[] = {
        {53, -0.7, -0.4, 0.4, 0.7, "notehead centred on the baseline"},
        {42, -0.7, -0.4, 0.4, 0.7, "whole notehead centred on the baseline"},
        {34, -2.0, -1.0, 5.5, 6.6, "G clef: baseline on the bottom line, curl round the G line"},
        {35, -3.0, -1.5, 0.9, 1.3, "F clef: baseline on the F line, top at the top line"},
        {36, -2.2, -1.8, 1.8, 2.2, "C clef spans the staff about the middle line"},
        {39, -1.2, -0.9, 0.9, 1.2, "common time centred on the middle line"},
        {54, -3.3, -2.7, -0.1, 0.1, "flag up hangs from the stem end"},
        {55, -0.1, 0.1, 2.5, 3.1, "flag down rises from the stem end"},
        {77, -1.0, -0.5, 1.8, 2.3, "quarter rest: baseline half a space below the middle line"},
        {64, -0.8, -0.5, 1.6, 2.0, "flat: bowl on the note's line"},
        {66, -1.6, -1.4, 1.4, 1.6, "sharp centred on the note's line"},
        {140, -0.9, -0.6, 0.6, 0.9, "fermata centred on the mark's anchor"},
        {110, -1.5, -1.0, 1.0, 1.5, "dynamics: mf centred on the anchor"},
        {92, 0.25, 0.45, 0.9, 1.1, "note-side mark between 1/3 and 1 space above the baseline"},
    };
    for (const TLoadedFont& f : Fonts) {
        const double sp = Table.Space;
        for (const Case& c : cases) {
            const QRectF ink = f.Raw.boundingRect(GlyphIndex(f.Raw, c.code));
            // Qt's y runs down: bottom of the ink is -ink.bottom().
            const double bottom = -ink.bottom() / sp, top = -ink.top() / sp;
            EXPECT_TRUE(bottom >= c.bottomMin && bottom <= c.bottomMax && top >= c.topMin && top <= c.topMax)
                << f.Family.toStdString() << " code " << c.code << " (" << c.anchor << "): ink " << bottom << " .. "
                << top << " spaces";
        }
    }
}

TEST_F(SymbolFonts, BraceFillsHalfOfItsCell)
{
    for (const TLoadedFont& f : Fonts) {
        const QRectF ink = f.Raw.boundingRect(GlyphIndex(f.Raw, 33));
        const double cell = Table.Ascent + Table.Descent;
        EXPECT_NEAR(ink.height(), cell / 2, 4) << f.Family.toStdString();
        EXPECT_NEAR(ink.center().y(), 0, 4) << f.Family.toStdString();
    }
}

// Counts pixels darker than mid grey in a rectangle of the image.
int InkIn(const QImage& image, const QRect& rect)
{
    int ink = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++ink;
    return ink;
}

// Every code of both fonts with its number, at 48 px per em, one column per font.
TEST_F(SymbolFonts, GlyphSheetShowsEveryCode)
{
    const int em = 48, cellW = 150, cellH = 130, perRow = 8;
    const int rows = (static_cast<int>(Table.Glyphs.size()) + perRow - 1) / perRow;
    const int blockW = perRow * cellW + 20;
    QImage sheet(2 * blockW, rows * cellH + 30, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont label;
    label.setPixelSize(12);
    std::vector<QRect> glyphBoxes;
    for (int fi = 0; fi < 2; ++fi) {
        const QFont symbol = SymbolQFont(Fonts[fi].Family, em);
        p.setFont(label);
        p.setPen(Qt::black);
        p.drawText(QPoint(fi * blockW + 4, 16), Fonts[fi].Family);
        for (size_t i = 0; i < Table.Glyphs.size(); ++i) {
            const int code = Table.Glyphs[i].Code;
            const int x0 = fi * blockW + static_cast<int>(i % perRow) * cellW;
            const int y0 = 30 + static_cast<int>(i / perRow) * cellH;
            const int bx = x0 + 40, by = y0 + 72; // glyph origin
            p.setPen(QColor(200, 200, 255));
            for (int k = -2; k <= 2; ++k) p.drawLine(bx - 6, by + k * em / 4, bx + 90, by + k * em / 4);
            p.setPen(QColor(255, 150, 150));
            p.drawLine(bx - 8, by, bx + 96, by); // baseline
            const double advance = QFontMetricsF(symbol).horizontalAdvance(Sym(code));
            p.setPen(QColor(120, 210, 120));
            p.drawLine(QPointF(bx, y0 + 20), QPointF(bx, y0 + cellH - 6));
            p.drawLine(QPointF(bx + advance, y0 + 20), QPointF(bx + advance, y0 + cellH - 6));
            p.setPen(Qt::blue);
            p.setFont(label);
            p.drawText(QPoint(x0 + 4, y0 + 14), QString::number(code));
            p.setPen(Qt::black);
            p.setFont(symbol);
            p.drawText(QPointF(bx, by), Sym(code));
            glyphBoxes.push_back(QRect(x0 + 24, y0 + 18, cellW - 24, cellH - 18));
        }
    }
    p.end();
    const QString path = QStringLiteral(CV_TEST_OUTPUT_DIR "/symbol-fonts-sheet.png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    // Each code drew ink of its own (guide lines are light, so they do not count).
    for (size_t i = 0; i < glyphBoxes.size(); ++i)
        EXPECT_GT(InkIn(sheet, glyphBoxes[i]), 3) << Fonts[i / Table.Glyphs.size()].Family.toStdString() << " code "
                                                  << Table.Glyphs[i % Table.Glyphs.size()].Code;
}

// A staff fragment at the drawing size (18 pt at 96 dpi: em 24 px, line space
// 6 px), each sign drawn at its anchor. Saved at scale 1 and magnified 4 times.
void DrawStaffFragment(QPainter& p, const QString& family, int totalHeight)
{
    const int d = 6; // line space
    const int em = 24;
    const QFont symbol = [&] {
        QFont f(family);
        f.setPixelSize(em);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }();
    const QFontMetricsF metrics(symbol);
    auto glyph = [&](double x, double baseline, int code) {
        p.drawText(QPointF(x, baseline), Sym(code));
        return metrics.horizontalAdvance(Sym(code));
    };
    const int left = 22, right = 330;
    const int top1 = 20, top2 = 80; // top lines of the two staves
    p.setPen(QPen(Qt::black, 1));
    for (int top : {top1, top2})
        for (int k = 0; k < 5; ++k) p.drawLine(QPointF(left, top + k * d + 0.5), QPointF(right, top + k * d + 0.5));
    p.drawLine(QPointF(left + 0.5, top1), QPointF(left + 0.5, top2 + 4 * d));
    p.setFont(symbol);
    p.setBrush(Qt::NoBrush);

    // Brace: a font whose cell (ascent + descent) is twice the span, baseline
    // at the span's middle.
    {
        const double span = top2 + 4 * d - top1;
        QFont brace(family);
        const double cellPerEm = QFontMetricsF(symbol).height() / em;
        brace.setPixelSize(std::max(1, static_cast<int>(std::lround(2 * span / cellPerEm))));
        brace.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(brace);
        p.drawText(QPointF(left - 14, (top1 + top2 + 4 * d) / 2.0), Sym(33));
        p.setFont(symbol);
    }

    double x = left + 4;
    // Clefs: G on the bottom line, F on the second line from the top.
    glyph(x, top1 + 4 * d, 34);
    glyph(x, top2 + d, 35);
    x += 24;
    // Key: two sharps (F on the top line, C in the third space) and two flats
    // on the bass staff (B on the second line from the bottom, E in the third space).
    glyph(x, top1, 66);
    glyph(x + 5, top1 + 1.5 * d, 66);
    glyph(x, top2 + 3 * d, 64);
    glyph(x + 5, top2 + 1.5 * d, 64);
    x += 16;
    // Common time, on the middle line.
    glyph(x, top1 + 2 * d, 39);
    glyph(x, top2 + 2 * d, 39);
    x += 18;

    auto stemUp = [&](double hx, double centre, int headCode, int flagCode) {
        const double w = glyph(hx, centre, headCode);
        const double stemLeft = hx + w - 1, stemTop = centre - 3.5 * d;
        p.fillRect(QRectF(stemLeft, stemTop, 1, centre - stemTop), Qt::black);
        if (flagCode != 0) glyph(stemLeft, stemTop, flagCode);
        return w;
    };
    auto stemDown = [&](double hx, double centre, int headCode, int flagCode) {
        const double w = glyph(hx, centre, headCode);
        const double stemBottom = centre + 3.5 * d;
        p.fillRect(QRectF(hx, centre, 1, stemBottom - centre), Qt::black);
        if (flagCode != 0) glyph(hx, stemBottom, flagCode);
        return w;
    };
    // Treble staff: G4 quarter (second line), E4 eighth, D5 eighth stem down,
    // B4 half stem down, A4 16th, whole C5, then rests.
    stemUp(x, top1 + 3 * d, 53, 0);
    x += 18;
    stemUp(x, top1 + 4 * d, 53, 54);
    x += 22;
    stemDown(x, top1 + 1 * d, 53, 55);
    x += 18;
    stemDown(x, top1 + 2 * d, 52, 0);
    x += 18;
    stemUp(x, top1 + 2.5 * d, 53, 56);
    x += 22;
    glyph(x, top1 + 1.5 * d, 42);
    x += 20;
    const double restBaseline = top1 + 2.5 * d; // half a space below the middle line
    for (int code : {77, 78, 79, 80}) x += glyph(x, restBaseline, code) + 6;
    // Bass staff: notes and a flag down of the 32nd, and a rest.
    double bx = left + 4 + 24 + 16 + 18;
    stemUp(bx, top2 + 4 * d, 53, 58);
    bx += 22;
    stemDown(bx, top2 + 1 * d, 53, 59);
    bx += 18;
    stemUp(bx, top2 + 3.5 * d, 52, 0);
    bx += 18;
    bx += glyph(bx, top2 + 2.5 * d, 77) + 6;
    stemDown(bx, top2 + 0.5 * d, 53, 57);
    bx += 18;
    // A dynamic between the staves and a fermata above the treble staff,
    // their advances centred on the anchor.
    const double anchorX = left + 100;
    glyph(anchorX - metrics.horizontalAdvance(Sym(110)) / 2, (top1 + 4 * d + top2) / 2.0, 110);
    glyph(anchorX - metrics.horizontalAdvance(Sym(140)) / 2, top1 - d, 140);
    // Ledger-free C clef on a third, short staff below, for the middle-line anchor.
    const int top3 = top2 + 50;
    if (top3 + 4 * d < totalHeight) {
        for (int k = 0; k < 5; ++k)
            p.drawLine(QPointF(left, top3 + k * d + 0.5), QPointF(left + 120, top3 + k * d + 0.5));
        glyph(left + 4, top3 + 2 * d, 36);
        glyph(left + 30, top3 + 2 * d, 40);
        stemUp(left + 50, top3 + 2 * d, 101, 0);
        stemUp(left + 66, top3 + 2 * d, 102, 0);
        glyph(left + 84, top3 + 2 * d, 211);
    }
}

TEST_F(SymbolFonts, StaffFragmentDrawsAtTheAnchors)
{
    const int w = 340, h = 190;
    for (const TLoadedFont& f : Fonts) {
        for (int scale : {1, 4}) {
            QImage image(w * scale, h * scale, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            DrawStaffFragment(p, f.Family, h);
            p.end();
            QString name = f.Family;
            name.remove(' ');
            const QString path = QStringLiteral(CV_TEST_OUTPUT_DIR "/staff-%1-x%2.png").arg(name).arg(scale);
            ASSERT_TRUE(image.save(path)) << path.toStdString();
            if (scale == 1) {
                // The G clef reaches above and below the treble staff, the F clef stays
                // within the bass staff's upper part.
                EXPECT_GT(InkIn(image, QRect(26, 4, 16, 14)), 3) << name.toStdString();
                EXPECT_GT(InkIn(image, QRect(26, 45, 16, 8)), 3) << name.toStdString();
                EXPECT_EQ(InkIn(image, QRect(26, 62, 16, 16)), 0) << name.toStdString();
            }
        }
    }
}

} // namespace

} // namespace SymbolFontsTestCases
