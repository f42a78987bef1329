#pragma once

#include "platform/Bitmap.h"

// Installs the desktop's bitmap canvases (Qt) and the GIF (giflib) and JPEG
// (libjpeg) encoders.
void InstallQtPictures();
