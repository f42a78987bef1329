#pragma once

namespace CvVersion {
// The program's version as shown to the user ("5.0.0").
const char* Text();
} // namespace CvVersion
