#pragma once

#include "platform/Canvas.h"

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// Registers the program's fonts with the application's font database: every
// .ttf and .otf file of the resources fonts folder, and the Liberation faces
// that stand in for the Windows text fonts where the system lacks them. Returns
// the families of both; later calls do nothing and return the same list. Needs
// a QGuiApplication.
QStringList RegisterApplicationFonts();

// One character of a measured text.
struct TQtGlyph {
    quint32 Glyph = 0; // 0: the face has no glyph; the character is drawn through Font (or TextFont)
    bool Text = false; // drawn through TextFont: a letter a music symbol face lacks
    QString Chars;
    int Advance = 0;
};

// A logical font realised as GDI would at 96 pixels per inch: the em in whole
// pixels, metrics from the face's Windows tables, integer advances.
struct TQtRealizedFont {
    QFont Font; // pixel size = the em; used for characters the face lacks
    // Of a music symbol face: the text face, same em and style, that draws the
    // letters (anything outside the private-use signs) the symbol face lacks.
    QFont TextFont;
    bool Symbols = false;
    QRawFont Raw;
    int Em = 0;
    TTextMetric Metric;
    int UnderlinePos = 0; // below the baseline
    int StrikeOutPos = 0; // above the baseline
    int LineWidth = 1;
    // The horizontal scale of a font given an average character width (1: none).
    double XScale = 1;
    // The characters measured so far.
    mutable std::unordered_map<char32_t, TQtGlyph> Glyphs;
};

// Text metrics of the Qt backend; the same whatever device a canvas draws on.
class TQtFontMetrics : public TFontMetricsProvider {
public:
    static TQtFontMetrics& Instance();

    const TQtRealizedFont& Realize(const TFont& font);
    std::vector<TQtGlyph> Layout(const TFont& font, const std::string& utf8);
    // The width of the glyphs Layout gives.
    static int Width(const std::vector<TQtGlyph>& glyphs);

    TTextMetric GetTextMetrics(const TFont& font) override;
    int TextWidth(const TFont& font, const std::string& utf8) override;

    // The family a face name is drawn with: the substitute of a Windows face,
    // the name itself when installed, else Liberation Sans.
    static QString FamilyFor(const std::string& face);

private:
    struct TFaceTables {
        int UnitsPerEm = 2048;
        int WinAscent = 0, WinDescent = 0;
        int HheaAscender = 0, HheaDescender = 0, LineGap = 0;
        int AvgCharWidth = 0, MaxAdvance = 0;
    };
    const TFaceTables& Tables(const QString& family, bool bold, bool italic);
    // FamilyFor, asked once per face: the font database asks the system's
    // font configuration every time.
    const QString& Family(const std::string& face);
    TQtRealizedFont Make(const TFont& font);

    using TKey = std::tuple<std::string, int, TFontStyles, int, int>;
    std::map<TKey, TQtRealizedFont> FFonts;
    // The font realised last, the one asked for again as a text is measured and drawn.
    TKey FLastKey;
    const TQtRealizedFont* FLast = nullptr;
    std::map<std::tuple<QString, bool, bool>, TFaceTables> FFaces;
    std::unordered_map<std::string, QString> FFamilies;
};
