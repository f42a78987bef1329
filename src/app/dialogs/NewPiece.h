#pragma once

#include "dialogs/SectionForm.h"

// "New Section": composes a new section in the sample score, which the "Add
// section" command then copies into the document's score.
class TFNewPiece : public TFSectionForm {
public:
    explicit TFNewPiece(QWidget* AParent = nullptr);

    // Builds the sample section from the layout of the last section.
    void BuildSection();
    // Target := the sample's section.
    void GetPiece(TCvPiece* Target) const;

    std::string SettingsSection() const override { return "FNewPiece"; }

protected:
    int StaffCaptionMessage() const override { return 9; }
    int VoiceCaptionMessage() const override { return 10; }
    int NoTransportMessage() const override { return 7; }
};

// The "Add section" command on a document's score: the dialog, and on OK one
// new section after the last with the sample's content, in one undo step.
// False when the dialog was cancelled.
bool AddSectionFromDialog(TCvScore& Score, QWidget* Parent = nullptr);
// The command's work once the dialog closed with OK.
TCvPiece* InsertSectionFrom(TCvScore& Score, const TFNewPiece& Dialog);
