#pragma once

#include "platform/Clipboard.h"

class TCvScoreView;

// The application's clipboard object: moves the chunk streams of score views to
// and from the clipboard in the three private formats "CvNotes", "CvMeasres"
// and "CvSection". What the streams hold is the views' business.
class TCvNotesClipboard : public TClipboard {
public:
    void CopyNotes(TCvScoreView* View);
    void CopyMeasures(TCvScoreView* View);
    void CopySection(TCvScoreView* View);
    // Nothing happens when the clipboard does not hold the format.
    void PasteNotes(TCvScoreView* View);
    void PasteSection(TCvScoreView* View);
};

namespace CvEditor {

// The numbers of the three formats (registered on first use).
unsigned NotesFormat();
unsigned MeasuresFormat();
unsigned SectionFormat();

// Start-up of the editor: registers the formats and installs a
// TCvNotesClipboard as the application's clipboard object; Finalize puts the
// previous object back.
void Initialize();
void Finalize();

} // namespace CvEditor

namespace CvRoutins {

// Whether the clipboard holds "CvNotes", and "CvSection".
bool HasNotesFormat();
bool HasSectionFormat();

} // namespace CvRoutins
