#pragma once
// The document's main view cursor moved from a test unit that cannot include
// the view's header (the tree's control headers declare other key events).

class TFFileEditor;

namespace AppTest {
// Page 0, piece 0, part 0, measure 0, time 0: onto Staff and Voice.
void MoveViewCursor(TFFileEditor& Window, int Staff, int Voice);
} // namespace AppTest
