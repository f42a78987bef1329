#pragma once

#include <QString>

#include <string>

// The boundary between the engine's UTF-8 strings and Qt's.
inline QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQString(const QString& s);
