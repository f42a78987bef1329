#pragma once

#include "platform/Bitmap.h"

// Installs the desktop's bitmap canvases and picture reader (Qt) and the GIF
// (giflib) and JPEG (libjpeg) encoders.
void InstallQtPictures();
