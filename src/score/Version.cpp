/*
 * Supplies the program's version as a static string that callers must not free.
 */
#include "score/Version.h"

namespace CvVersion {
const char* Text() { return "5.0.0"; }
} // namespace CvVersion
