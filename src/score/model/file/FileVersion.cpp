#include "score/model/file/FileVersion.h"

namespace CvEditor {

namespace {

// The model is used from the user-interface thread only.
uint16_t GReadingVersion = CurrentFileVersion;

} // namespace

uint16_t ReadingFileVersion() { return GReadingVersion; }

TCvFileVersionScope::TCvFileVersionScope(uint16_t Version) : FSaved(GReadingVersion) { GReadingVersion = Version; }

TCvFileVersionScope::~TCvFileVersionScope() { GReadingVersion = FSaved; }

} // namespace CvEditor
