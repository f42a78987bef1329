#pragma once

#include <string>

// Case-insensitive comparison of UTF-8 text, as names of sections, keys and
// list entries are compared. Folds ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic capitals to small letters; other characters compare as they are.

char32_t FoldCase(char32_t c);
// < 0, 0, > 0 by folded code points.
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
// Lower-case and upper-case forms under the same folding (ASCII/Latin/Greek/Cyrillic).
std::string AnsiLowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);
