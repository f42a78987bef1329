#pragma once

#include "platform/Clipboard.h"

class TMemoryStream;

// The application's clipboard object: moves the chunk streams of score views to
// and from the clipboard in the three private formats "CvNotes", "CvMeasres"
// and "CvSection". What the streams hold is the views' business.
class TCvNotesClipboard : public TClipboard {
public:
    void CopyNotes(const TMemoryStream& Stream);
    // The measures format carries no data.
    void CopyMeasures();
    void CopySection(const TMemoryStream& Stream);
    // The clipboard's data of the format in Stream, at its start; false, and
    // Stream untouched, when the clipboard does not hold the format.
    bool ReadNotes(TMemoryStream& Stream);
    bool ReadSection(TMemoryStream& Stream);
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
