/*
 * Shortens a text to a pixel width by adding up character widths, starting from that of the dots
 * so that room for them is kept.
 */
#include "controls/TextFit.h"

#include "platform/qt/QtStrings.h"

#include <QString>

std::string FitText(TCanvas& Canvas, const std::string& Text, int Limit)
{
    if (Canvas.TextWidth(Text) <= Limit) return Text;
    int sum = Canvas.TextWidth("..");
    const QString text = ToQString(Text);
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is measured and cut as one character.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        sum += Canvas.TextWidth(FromQString(text.mid(i, n)));
        if (sum > Limit) return FromQString(text.left(i)) + "..";
        i += n;
    }
    return Text;
}
