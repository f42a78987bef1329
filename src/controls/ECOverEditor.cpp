/*
 * Builds the small button pictures of the popup editors from grids of characters and supplies the
 * shared behaviour of the editor kinds. Glyph and popup window are both made on first request and
 * then kept. Values travel through the popup, so reading or setting one has no real effect until
 * GetPopup has run.
 */
#include "controls/ECOverEditor.h"

#include <map>

namespace {

// '.' transparent (light grey: the lower-left pixel, which the transparency rule
// takes as the transparent colour, is always one), '#' black, 'o' dark grey, 'r' red, 'w' white, 'b' navy.
const std::map<std::string, std::vector<const char*>>& Pictures()
{
    // Built once, on the first call. The rows of a picture must have equal length, because
    // PopupPicture takes the width from the first row and reads the others up to it.
    static const std::map<std::string, std::vector<const char*>> pictures = {
        {"CALENDARIMAGE",
         {"..............", ".############.", ".#rrrrrrrrrr#.", ".############.", ".#ww#ww#ww#w#.", ".############.",
          ".#ww#ww#ww#w#.", ".############.", ".#ww#ww#bb#w#.", ".############.", ".#ww#ww#ww#w#.", ".############."}},
        {"TIMEIMAGE",
         {"....######....", "..##wwwwww##..", ".#www#wwwwww#.", ".#www#wwwwww#.", "#wwww#wwwwwww#", "#wwww#wwwwwww#",
          "#wwww######ww#", "#wwwwwwwwwwww#", ".#wwwwwwwwww#.", ".#wwwwwwwwww#.", "..##wwwwww##..", "....######...."}},
        {"CALCIMAGE",
         {"..##########..", "..#oooooooo#..", "..#owwwwwwo#..", "..#oooooooo#..", "..#w#w#w#w.#..", "..#oooooooo#..",
          "..#w#w#w#w.#..", "..#oooooooo#..", "..#w#w#w#w.#..", "..#oooooooo#..", "..#w#w#w#w.#..", "..##########.."}},
        {"PREV2", {"...#...#", "..##..##", ".###.###", ".###.###", "..##..##", "...#...#"}},
        {"PREV1", {".....#..", "....##..", "...###..", "...###..", "....##..", ".....#.."}},
        {"NEXT1", {"..#.....", "..##....", "..###...", "..###...", "..##....", "..#....."}},
        {"NEXT2", {".#...#..", ".##..##.", ".###.###", ".###.###", ".##..##.", ".#...#.."}},
    };
    return pictures;
}

} // namespace

QImage PopupPicture(const std::string& Name)
{
    const auto it = Pictures().find(Name);
    // An unknown name gives a null image. TECOverKind::GetGlyph then finds its glyph still null
    // and looks it up again on the next call.
    if (it == Pictures().end()) return QImage();
    const auto& rows = it->second;
    QImage image(static_cast<int>(std::string(rows[0]).size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The dot, like any character without a case below, keeps this light grey.
            QRgb c = qRgb(192, 192, 192);
            switch (rows[static_cast<size_t>(y)][x]) {
            case '#': c = qRgb(0, 0, 0); break;
            case 'o': c = qRgb(128, 128, 128); break;
            case 'r': c = qRgb(192, 0, 0); break;
            case 'w': c = qRgb(255, 255, 255); break;
            case 'b': c = qRgb(0, 0, 128); break;
            default: break;
            }
            image.setPixel(x, y, c);
        }
    return image;
}

TECOverEditor::TECOverEditor(QWidget* AOwner) : TComponent(AOwner) {}

bool TECOverEditor::IsValidChar(QChar Key)
{
    // An empty set accepts everything. Otherwise the range is tested first, since bitset::test
    // throws for an index of 256 or more.
    return FValidChars.none() || (Key.unicode() < 256 && FValidChars.test(Key.unicode()));
}

TEcPopupWindow* TECOverEditor::GetPopup(QObject*) { return nullptr; }

const QImage& TECOverKind::GetGlyph()
{
    if (FGlyph.isNull()) FGlyph = PopupPicture(FGlyphName);
    return FGlyph;
}

// Without a popup the value is an empty text, not an empty variant as in the base class.
TVariant TECOverKind::GetValue() { return FPopup ? FPopup->GetValue() : TVariant(""); }

void TECOverKind::SetValue(const TVariant& V)
{
    if (FPopup) FPopup->SetValue(V);
}

// Matches the popup and its direct children; a widget nested deeper gives false.
bool TECOverKind::IsPopupComponent(QObject* C) { return C && FPopup && (C == FPopup || C->parent() == FPopup); }

TEcPopupWindow* TECOverKind::GetPopup(QObject*)
{
    // FPopup is a QPointer and turns null when the window is destroyed, so the next call creates
    // and binds a new one.
    if (!FPopup) {
        FPopup = CreatePopup();
        BindPopup();
    }
    return FPopup;
}
