/*
 * Converts by explicit length, so embedded zero characters are kept.
 */
#include "platform/qt/QtStrings.h"

std::string FromQString(const QString& s)
{
    QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}
