#pragma once

// Makes the screen canvas of the engine measure with the Qt font backend (the
// registered application fonts, GDI-like metrics). Needs a QGuiApplication.
void InstallQtScreenCanvas();
