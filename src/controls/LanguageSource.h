#pragma once

#include "controls/LanguageFile.h"

#include <string>
#include <vector>

// The readable source of a language file, UTF-8 text, one line per item:
//
//   # a comment
//   [FAboutModule]                          a form record
//   BBClose.Caption = "Close"               a text
//   CBStyle.Items = {                       a text list, one line per item
//       "Normal"
//       "Bold"
//   }
//   LTitle.Font = font("Arial", 0, 10)      a font: name, character set, size in points
//   message 0 = "Save the changes?"         the form's messages, numbered from 0 in order
//
// Texts are in double quotes with the escapes \" \\ \n \r \t, and must be
// representable in the language's code page (LanguageCodePage), in which the
// language file holds them. Raises Exception "name:line: what" for the first fault.
std::vector<TLanguageForm> ParseLanguageSource(const std::string& text, const std::string& sourceName,
                                               int codePage = 1252);
