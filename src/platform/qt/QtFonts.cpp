/*
 * Measures text in whole pixels by the rules of GDI, using the font files' own tables. A font
 * record is first resolved to an available family, then to that face's raw measures in font units,
 * and from these Make builds a realized font with its pixel size, metrics and Qt fonts. Layout
 * adds glyphs and advances character by character, and text width is the sum of those advances.
 * Each stage keeps its results, so repeated measuring mostly ends in lookups; the caches with a
 * limit are emptied whole when full, which ends references handed out from them earlier.
 */
#include "platform/qt/QtFonts.h"

#include "platform/Paths.h"
#include "platform/qt/QtStrings.h"
#include "platform/SymbolFont.h"
#include "platform/Text.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

const char* const LiberationDir = "/usr/share/fonts/truetype/liberation2";
constexpr int MaxEm = 16384; // larger fonts are drawn at this size
constexpr size_t MaxCachedFonts = 512;
constexpr size_t MaxCachedGlyphs = 4096; // characters remembered per font

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// Font tables store numbers with the high byte first. A read past the end gives 0, so a missing
// table yields zero here, which Tables then replaces by a fallback.
int BigU16(const QByteArray& t, int offset)
{
    if (offset + 2 > t.size()) return 0;
    return (static_cast<uint8_t>(t[offset]) << 8) | static_cast<uint8_t>(t[offset + 1]);
}

// The same 16 bits read as signed: 0xFF38 is -200.
int BigI16(const QByteArray& t, int offset) { return static_cast<int16_t>(BigU16(t, offset)); }

} // namespace

QStringList RegisterApplicationFonts()
{
    static QStringList families;
    static bool done = false;
    if (done) return families;
    done = true;
    // The program's own fonts from its resources (an install's, or the source
    // tree's), and the Liberation faces unless the system has them already:
    // reading a face costs more of the start-up than the rest of the fonts.
    QStringList folders{ToQString(Paths::ResourcesDir() + "fonts")};
    const QStringList liberation{"Liberation Sans", "Liberation Serif", "Liberation Mono"};
    // The installed families by name: hasFamily would resolve each through the system's aliases.
    const QStringList installed = QFontDatabase::families();
    // All three families must be installed; if even one is missing, the whole Liberation folder is
    // loaded.
    if (std::all_of(liberation.begin(), liberation.end(), [&](const QString& f) { return installed.contains(f); }))
        families << liberation;
    else
        folders << QString::fromLatin1(LiberationDir);
    for (const QString& folder : folders) {
        QDir dir(folder);
        const QStringList files =
            dir.entryList({"*.ttf", "*.otf", "*.TTF", "*.OTF"}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            // A file Qt cannot load gives -1 and is passed over, so one bad font does not stop the
            // rest.
            if (id < 0) continue;
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(family)) families << family;
        }
    }
    return families;
}

TQtFontMetrics& TQtFontMetrics::Instance()
{
    // Never destroyed: the fonts it holds must not outlive the application's font database.
    static TQtFontMetrics* metrics = new TQtFontMetrics;
    return *metrics;
}

QString TQtFontMetrics::FamilyFor(const std::string& face)
{
    // The program's fonts must be registered before hasFamily is asked, or a family that only they
    // supply would be replaced by Liberation Sans.
    RegisterApplicationFonts();
    QString family = ToQString(SubstituteFontFace(face));
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) return family;
    return QStringLiteral("Liberation Sans");
}

const QString& TQtFontMetrics::Family(const std::string& face)
{
    auto it = FFamilies.find(face);
    if (it != FFamilies.end()) return it->second;
    if (FFamilies.size() >= MaxCachedFonts) FFamilies.clear();
    return FFamilies.emplace(face, FamilyFor(face)).first->second;
}

// Reads a face's measures in font units, independent of any text size, so one entry serves every
// height. Only family, bold and italic make the key.
const TQtFontMetrics::TFaceTables& TQtFontMetrics::Tables(const QString& family, bool bold, bool italic)
{
    auto key = std::make_tuple(family, bold, italic);
    auto it = FFaces.find(key);
    if (it != FFaces.end()) return it->second;

    QFont f(family);
    // The size matters only to the fallbacks below, which turn pixels at 100 per em back into
    // units: with 2048 units per em, an ascent of 90 pixels becomes 90 * 20.48, rounded to 1843.
    f.setPixelSize(100);
    f.setBold(bold);
    f.setItalic(italic);
    QRawFont raw = QRawFont::fromFont(f);
    TFaceTables t;
    QByteArray head = raw.fontTable("head");
    QByteArray hhea = raw.fontTable("hhea");
    QByteArray os2 = raw.fontTable("OS/2");
    t.UnitsPerEm = BigU16(head, 18);
    if (t.UnitsPerEm <= 0) t.UnitsPerEm = std::max(1, static_cast<int>(raw.unitsPerEm()));
    if (hhea.size() >= 12) {
        t.HheaAscender = BigI16(hhea, 4);
        t.HheaDescender = BigI16(hhea, 6);
        t.LineGap = BigI16(hhea, 8);
        t.MaxAdvance = BigU16(hhea, 10);
    } else {
        double scale = t.UnitsPerEm / 100.0;
        t.HheaAscender = Round(raw.ascent() * scale);
        // Qt reports the descent as a positive distance, while the table's descender is negative
        // below the baseline, hence the sign change.
        t.HheaDescender = -Round(raw.descent() * scale);
        t.MaxAdvance = Round(raw.maxCharWidth() * scale);
    }
    // The last field read starts at byte 76 and takes two bytes, so a shorter table is not used at
    // all.
    if (os2.size() >= 78) {
        t.AvgCharWidth = BigI16(os2, 2);
        t.WinAscent = BigU16(os2, 74);
        t.WinDescent = BigU16(os2, 76);
    } else {
        t.AvgCharWidth = Round(raw.averageCharWidth() * t.UnitsPerEm / 100.0);
        t.WinAscent = t.HheaAscender;
        t.WinDescent = -t.HheaDescender;
    }
    // Make divides by this sum for positive heights, so it must not be zero.
    if (t.WinAscent + t.WinDescent <= 0) {
        t.WinAscent = t.UnitsPerEm * 4 / 5;
        t.WinDescent = t.UnitsPerEm / 5;
    }
    return FFaces.emplace(key, t).first->second;
}

const TQtRealizedFont& TQtFontMetrics::Realize(const TFont& font)
{
    // Runs of text usually ask for the same font again, so the last one is compared first, the
    // cheap numbers before the name, without building a key.
    if (FLast && std::get<1>(FLastKey) == font.Height && std::get<2>(FLastKey) == font.Style &&
        std::get<3>(FLastKey) == font.Quality && std::get<4>(FLastKey) == font.Width &&
        std::get<0>(FLastKey) == font.Name)
        return *FLast;
    TKey key{font.Name, font.Height, font.Style, font.Quality, font.Width};
    auto it = FFonts.find(key);
    if (it == FFonts.end()) {
        if (FFonts.size() >= MaxCachedFonts) FFonts.clear();
        it = FFonts.emplace(key, Make(font)).first;
    }
    // FLast is set again on every path that may have emptied the cache, so it does not keep
    // pointing at a removed entry.
    FLastKey = std::move(key);
    FLast = &it->second;
    return *FLast;
}

TQtRealizedFont TQtFontMetrics::Make(const TFont& font)
{
    const QString family = Family(font.Name);
    bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
    const TFaceTables& t = Tables(family, bold, italic);

    // With 2048 units per em and a cell of 1854 + 434 units, height 20 gives 20 * 2048 / 2288, an
    // em of about 18, while -20 gives 20. INT32_MIN is caught first because its negation does not
    // fit an int.
    TQtRealizedFont r;
    // A negative height is the em; a positive one the cell (ascent + descent).
    if (font.Height < 0)
        r.Em = font.Height == INT32_MIN ? MaxEm : -font.Height;
    else if (font.Height > 0)
        r.Em = MulDiv(font.Height, t.UnitsPerEm, t.WinAscent + t.WinDescent);
    else
        r.Em = 12;
    r.Em = std::clamp(r.Em, 1, MaxEm);

    // A face of the record's size and style; a music symbol face never borrows
    // a sign it lacks from another installed font (icon fonts fill the same
    // private-use codes).
    const bool symbols = family == SymbolFont::SymbolsFamily || family == SymbolFont::JassSymbolsFamily;
    auto face = [&](const QString& Family, bool NoMerging) {
        QFont f(Family);
        f.setPixelSize(r.Em);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(font.Style & fsUnderline);
        f.setStrikeOut(font.Style & fsStrikeOut);
        // Layout measures each character by itself, so spacing that depends on neighbours has to
        // stay off; unhinted outlines likewise keep shapes in proportion across sizes.
        f.setKerning(false);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(
            QFont::StyleStrategy((font.Quality == fqNonAntialiased ? QFont::NoAntialias : QFont::PreferAntialias) |
                                 (NoMerging ? QFont::NoFontMerging : 0)));
        return f;
    };
    r.Font = face(family, symbols);
    r.Raw = QRawFont::fromFont(r.Font);
    r.Symbols = symbols;
    // Only music faces need a second font, for the letters Layout does not find in them.
    if (symbols) r.TextFont = face(FamilyFor("Arial"), false);

    double scale = static_cast<double>(r.Em) / t.UnitsPerEm;
    TTextMetric& m = r.Metric;
    m.Ascent = Round(t.WinAscent * scale);
    m.Descent = Round(t.WinDescent * scale);
    // The height is the sum of the rounded parts, so the three always agree. At em 18 the face
    // above gives 16.29 and 3.81, so 16 + 4 = 20, with an internal leading of 2.
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - r.Em);
    int hheaHeight = t.HheaAscender - t.HheaDescender;
    // The line gap counts only as far as the cell does not already cover it: a gap of 67 units
    // with a cell 100 units taller than ascender to descender gives -33, cut to 0.
    m.ExternalLeading = std::max(0, Round((t.LineGap - ((t.WinAscent + t.WinDescent) - hheaHeight)) * scale));
    m.AveCharWidth = std::max(1, Round(t.AvgCharWidth * scale));
    m.MaxCharWidth = std::max(1, Round(t.MaxAdvance * scale));
    // A given average width stretches the glyphs and their advances to it, as GDI does.
    if (font.Width > 0 && t.AvgCharWidth > 0) {
        // If the natural average width is 10 pixels and the record asks for 15, XScale is 1.5 and
        // widens every advance in Layout.
        r.XScale = font.Width / (t.AvgCharWidth * scale);
        m.AveCharWidth = font.Width;
        m.MaxCharWidth = std::max(1, Round(t.MaxAdvance * scale * r.XScale));
    }
    QFontMetricsF fm(r.Font);
    r.UnderlinePos = std::max(1, Round(fm.underlinePos()));
    r.StrikeOutPos = std::max(1, Round(fm.strikeOutPos()));
    r.LineWidth = std::max(1, Round(fm.lineWidth()));
    return r;
}

// Glyphs are remembered in the realized font, so a character is looked up and measured once per
// font until its cache is emptied. The result has one entry per code point, in text order.
std::vector<TQtGlyph> TQtFontMetrics::Layout(const TFont& font, const std::string& utf8)
{
    const TQtRealizedFont& r = Realize(font);
    std::u32string points = Text::Utf8ToUtf32(utf8);
    std::vector<TQtGlyph> glyphs;
    glyphs.reserve(points.size());
    for (char32_t cp : points) {
        auto known = r.Glyphs.find(cp);
        if (known != r.Glyphs.end()) {
            glyphs.push_back(known->second);
            continue;
        }
        TQtGlyph g;
        g.Chars = QString::fromUcs4(&cp, 1);
        quint32 index = 0;
        // On the way in this is the room in index, on the way out the number of glyphs. A
        // character beyond the basic plane is two QChars but still one glyph; any failure leaves
        // glyph 0, the missing one.
        int count = 1;
        if (r.Raw.isValid() &&
            r.Raw.glyphIndexesForChars(g.Chars.constData(), static_cast<int>(g.Chars.size()), &index, &count) &&
            count == 1)
            g.Glyph = index;
        // A music face keeps its own private-use signs (a missing one stays
        // missing); letters it lacks come from the text face, as a text box shows them.
        g.Text = g.Glyph == 0 && r.Symbols && !(cp >= 0xE000 && cp <= 0xF8FF);
        if (g.Glyph != 0) {
            QVector<QPointF> adv = r.Raw.advancesForGlyphIndexes(QVector<quint32>{g.Glyph}, QRawFont::UseDesignMetrics);
            // Each advance is rounded on its own, so widths add up in whole pixels: three glyphs
            // of 5.4 take 15, not 16.
            g.Advance = adv.isEmpty() ? 0 : Round(adv[0].x() * r.XScale);
        } else if (g.Text) {
            g.Advance = Round(QFontMetricsF(r.TextFont).horizontalAdvance(g.Chars) * r.XScale);
        } else {
            g.Advance = Round(QFontMetricsF(r.Font).horizontalAdvance(g.Chars) * r.XScale);
        }
        // Emptying the cache does not disturb the result, which holds copies.
        if (r.Glyphs.size() >= MaxCachedGlyphs) r.Glyphs.clear();
        r.Glyphs.emplace(cp, g);
        glyphs.push_back(g);
    }
    return glyphs;
}

int TQtFontMetrics::Width(const std::vector<TQtGlyph>& glyphs)
{
    int width = 0;
    for (const TQtGlyph& g : glyphs) width += g.Advance;
    return width;
}

TTextMetric TQtFontMetrics::GetTextMetrics(const TFont& font) { return Realize(font).Metric; }

// Uses the same layout that supplies the glyphs, so the measured width equals the sum of their
// advances.
int TQtFontMetrics::TextWidth(const TFont& font, const std::string& utf8) { return Width(Layout(font, utf8)); }
