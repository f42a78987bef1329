/*
 * Lets callers reach SetCursor through a merely forward-declared editor type.
 */
#include "ViewCursor.h"

#include "score/render/Window.h"
#include "shell/FileEditor.h"

void AppTest::MoveViewCursor(TFFileEditor& Window, int Staff, int Voice)
{
    Window.CvWindow().SetCursor(0, 0, 0, 0, Staff, Voice, 0, 60);
}
