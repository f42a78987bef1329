/*
 * Shows one row of controls for each term of the chosen kind and writes edits straight into the
 * terms. The constructor makes the frame, the scroll area and a hidden pattern track; showing the
 * dialog calls BuildRows, which discards the old rows and makes new ones from the list, so Mode
 * must be set before that. The controls' handlers find their row by its index in FRows and change
 * the term it points to. Closing goes through done, which saves the list first.
 */
#include "score/ui/TermSettings.h"

#include "controls/DockDrag.h"
#include "controls/ECEditor.h"
#include "controls/ECFormLanguage.h"
#include "controls/ECImageTrack.h"
#include "score/ui/EventProperties.h"
#include "score/ui/FormSkin.h"
#include "score/ui/SettingsPopup.h"
#include "score/ui/TermList.h"

#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int RowTrackHeight = 19;

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

} // namespace

TFTermSettings::TFTermSettings(TECTermList* Terms, QWidget* AParent, TIniFile* Settings)
    : QDialog(AParent),
      FTerms(Terms),
      FSettings(Settings)
{
    setObjectName("FTermSettings");
    setWindowTitle("Expressions");
    // A dock drag takes it onto a notebook that accepts it.
    SetDragKind(this, dkDock);
    FSkin = ScoreUi::ApplyFormSkin(this, ScoreUi::skNormal);
    QWidget* client = ScoreUi::FormClient(this, FSkin);
    ScoreUi::SetClientSize(this, FSkin, 340, 300);
    FLTerms = new TECFormLanguage(this);
    FLTerms->setObjectName("FLTerms");
    // The row texts are set by code from the message table, so they must be fetched again after
    // each translation.
    FLTerms->OnTranslated = [this] { ShowMessages(); };

    // The template of every row's track; never shown.
    ITPattern = NewSettingsTrack(client, false, -100, 100);
    ITPattern->setObjectName("ITPattern");
    ITPattern->hide();

    SBTermSettings = new QScrollArea(client);
    SBTermSettings->setObjectName("SBTermSettings");
    SBTermSettings->setFrameShape(QFrame::NoFrame);
    // The area keeps the size BuildRows gives it, and the view scrolls when the rows need more
    // height than it has.
    SBTermSettings->setWidgetResizable(false);
    SBTermSettings->setGeometry(0, 0, 340, 300);
    FArea = new QWidget;
    FArea->resize(330, 20);
    // The scroll area takes ownership of FArea, which is why it was made without a parent.
    SBTermSettings->setWidget(FArea);

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // Designed in English: the chosen language's texts go on at once and follow a change.
    FLTerms->SetLanguage("ENU");
}

void TFTermSettings::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    // The pointer is null until the constructor has made the scroll area.
    if (SBTermSettings) SBTermSettings->resize(SBTermSettings->parentWidget()->size());
}

void TFTermSettings::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Building on every show picks up terms and a Mode that changed while the dialog was hidden.
    BuildRows();
}

void TFTermSettings::keyPressEvent(QKeyEvent* Event)
{
    // Docked on a page, Esc belongs to the window that holds the page.
    if (Event->key() == Qt::Key_Escape && !isWindow()) {
        // An ignored key event travels on to the parent widget, whereas the base class would
        // reject the dialog and hide it within its page.
        Event->ignore();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TFTermSettings::done(int Result)
{
    // Accepting and rejecting, Esc included, both end here, so edits are kept on either way out;
    // there is no undo.
    SaveTerms();
    QDialog::done(Result);
}

void TFTermSettings::SaveTerms()
{
    if (FTerms) FTerms->SaveTerms();
}

void TFTermSettings::BuildRows()
{
    for (TRow& row : FRows) {
        for (QWidget* w : {static_cast<QWidget*>(row.Caption), static_cast<QWidget*>(row.ValueLabel),
                           static_cast<QWidget*>(row.Check), static_cast<QWidget*>(row.Track),
                           static_cast<QWidget*>(row.Editor), static_cast<QWidget*>(row.RepeatLabel)})
            delete w;
        for (QWidget* tick : row.Ticks) delete tick;
    }
    FRows.clear();
    if (!FTerms) return;

    int count = 0;
    for (int n = 0; n < FTerms->Count(); ++n)
        if (FTerms->Items(n).Kind == Mode) ++count;
    // Counting first lets the vector get its room once, so rows do not move while they are being
    // added.
    FRows.reserve(static_cast<size_t>(count));

    int y = 10;
    for (int n = 0; n < FTerms->Count(); ++n) {
        TECTermDescription& term = FTerms->Items(n);
        if (term.Kind != Mode) continue;
        FRows.emplace_back();
        TRow& row = FRows.back();
        // Handlers capture this index and look the row up when they run, so they do not depend on
        // the row's address.
        const size_t at = FRows.size() - 1;
        // The row points into the list, so the term has to live until the rows are next built.
        row.Term = &term;
        row.Index = n;
        row.Caption = new QLabel(Text(term.Text), FArea);
        row.Caption->move(0, y + 1);
        row.Caption->adjustSize();
        row.Caption->setMaximumWidth(96);

        if (Mode == 4) {
            row.Check = new QCheckBox(FArea);
            row.Check->setGeometry(132, y, 16, 17);
            row.Check->setChecked(term.Value1 != 0);
            row.RepeatLabel = new QLabel(FArea);
            // The label shares its place with the editor made after it, which lies on top. With
            // the box ticked the editor covers the label; unticked, the label shows.
            row.RepeatLabel->move(156, y + 1);
            row.Editor = new TECEditor(FArea);
            row.Editor->setObjectName(QString("Value%1").arg(n));
            row.Editor->setGeometry(156, y - 1, 170, 19);
            row.Editor->SetEditStyle(ECEditor::esDropDown);
            row.Editor->SetEditType(ECEditor::etString);
            std::vector<std::string> others;
            // Terms of every kind are offered, but none with this term's own text, so a repeat
            // cannot be picked to repeat itself.
            for (int k = 0; k < FTerms->Count(); ++k)
                if (FTerms->Items(k).Text != term.Text) others.push_back(FTerms->Items(k).Text);
            row.Editor->SetDropDownList(others);
            row.Editor->setText(Text(term.Data));
            row.Editor->setVisible(row.Check->isChecked());
        } else if (Mode == 3) {
            row.Check = new QCheckBox(FArea);
            row.Check->setGeometry(132, y, 80, 17);
            row.Check->setChecked(term.Value1 != 0);
            row.Editor = new TECEditor(FArea);
            row.Editor->setObjectName(QString("Value%1").arg(n));
            row.Editor->setGeometry(156, y - 1, 170, 19);
            row.Editor->SetEditStyle(ECEditor::esEllipsis);
            row.Editor->SetEditType(ECEditor::etString);
            row.Editor->setText(Text(term.Data));
            row.Editor->OnEditButtonClick = [this, at](TObject*) { EditorButtonClick(FRows[at]); };
        } else {
            row.ValueLabel = new QLabel(FArea);
            row.ValueLabel->setObjectName(QString("LValue%1").arg(n));
            row.ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
            row.ValueLabel->setGeometry(120 - 30, y + 1, 30, 16);
            // The first mark stands 6 pixels inside the track's left edge, the track's left
            // offset: 156 + 6 = 162 for dynamics, 136 + 6 = 142 otherwise.
            const int ticks1[] = {162, 241, 314}, ticks2[] = {142, 232, 322};
            for (int x : Mode == 1 ? ticks1 : ticks2) {
                auto* tick = new QFrame(FArea);
                tick->setGeometry(x, y - 10, 1, 6);
                tick->setStyleSheet("background-color: black");
                row.Ticks.push_back(tick);
            }
            const bool relative = Mode == 1 && term.Value1 != 0;
            // Tempo runs from -100 to 100, a relative dynamic from -63 to 63 and an absolute one
            // from 0 to 127.
            const int min = Mode == 2 ? -100 : relative ? -63 : 0;
            const int max = Mode == 2 ? 100 : relative ? 63 : 127;
            row.Track = NewSettingsTrack(FArea, false, min, max);
            row.Track->setObjectName(QString("Value%1").arg(n));
            for (auto picture : {&TECImageTrack::FirstTrackPicture, &TECImageTrack::CenterTrackPicture,
                                 &TECImageTrack::LastTrackPicture, &TECImageTrack::ButtonPicture})
                (row.Track->*picture)().Assign((ITPattern->*picture)());
            row.Track->SetBottomOffset(0);
            if (Mode == 1)
                row.Track->setGeometry(156, y, 170, RowTrackHeight);
            else
                row.Track->setGeometry(136, y, 192, RowTrackHeight);
            // The position is set before OnChange is hooked up, so building a row does not write
            // to its term. The label then reads the track, not the term, and so agrees with the
            // thumb.
            row.Track->SetPosition(term.Value2);
            row.ValueLabel->setText(QString::number(row.Track->Position()));
            row.Track->setToolTip(QString::number(row.Track->Position()));
            row.Track->OnChange = [this, at](TObject*) { TrackChange(FRows[at]); };
            if (Mode == 1) {
                row.Check = new QCheckBox(FArea);
                row.Check->setGeometry(132, y, 80, 17);
                row.Check->setChecked(relative);
                // The box reaches from 132 to 212 and the track starts at 156, so the box must lie
                // underneath or it would take the mouse from the track's left part.
                row.Check->lower();
            }
        }
        // The clicked signal comes from the user only; setChecked does not send it, so filling in
        // a row never runs CheckClick.
        if (row.Check) connect(row.Check, &QCheckBox::clicked, this, [this, at](bool) { CheckClick(FRows[at]); });
        if (row.Editor)
            connect(row.Editor, &QLineEdit::textChanged, this,
                    [this, at](const QString& Value) { FRows[at].Term->Data = Value.toStdString(); });
        // Children made after the area was shown start hidden.
        for (QWidget* w : {static_cast<QWidget*>(row.Caption), static_cast<QWidget*>(row.ValueLabel),
                           static_cast<QWidget*>(row.Check), static_cast<QWidget*>(row.Track),
                           static_cast<QWidget*>(row.RepeatLabel)})
            if (w) w->show();
        for (QWidget* tick : row.Ticks) tick->show();
        // The editor is left out of the loop above because a repeat row shows it only while its
        // box is ticked.
        if (row.Editor) row.Editor->setVisible(Mode != 4 || row.Check->isChecked());
        y += 20;
    }
    // Three rows end at y = 70; an empty list still keeps a height of 20.
    FArea->resize(330, std::max(y, 20));
    ShowMessages();
}

void TFTermSettings::ShowMessages()
{
    for (TRow& row : FRows) {
        // Message 2 is for repeats, 1 for MIDI events and 0 for the other modes; 3 is the repeat
        // label.
        if (row.Check) row.Check->setToolTip(Text(FLTerms->GetMessage(Mode == 4 ? 2 : Mode == 3 ? 1 : 0)));
        if (row.RepeatLabel) {
            row.RepeatLabel->setText(Text(FLTerms->GetMessage(3)));
            row.RepeatLabel->adjustSize();
        }
    }
}

void TFTermSettings::TrackChange(TRow& Row)
{
    const int position = Row.Track->Position();
    Row.Term->Value2 = position;
    if (Row.ValueLabel) Row.ValueLabel->setText(QString::number(position));
    // The hint follows the thumb at once.
    Row.Track->setToolTip(QString::number(position));
    // A change made while the track is not on screen must not pop up a hint at the mouse.
    if (Row.Track->isVisible()) QToolTip::showText(QCursor::pos(), QString::number(position), Row.Track);
}

void TFTermSettings::CheckClick(TRow& Row)
{
    const bool ticked = Row.Check->isChecked();
    Row.Term->Value1 = ticked ? 1 : 0;
    if (Mode == 4 && Row.Editor) Row.Editor->setVisible(ticked);
    if (Mode == 1 && Row.Track) {
        // Min and max in the order that keeps the range valid at each step.
        if (ticked) {
            Row.Track->SetMin(-63);
            Row.Track->SetMax(63);
        } else {
            Row.Track->SetMax(127);
            Row.Track->SetMin(0);
        }
        // The value is read back because a position such as 100 does not fit -63 to 63, and the
        // term must hold what the track shows.
        Row.Term->Value2 = Row.Track->Position();
        Row.ValueLabel->setText(QString::number(Row.Track->Position()));
    }
}

void TFTermSettings::EditorButtonClick(TRow& Row)
{
    TFEventProperties dialog(this, FSettings);
    // The hook runs before the event text is set, so whatever it prepares is in place when the
    // text arrives.
    if (OnEventDialog) OnEventDialog(dialog);
    dialog.SetEventText(Row.Editor->text().toStdString());
    // Setting the editor's text sends textChanged, whose handler stores it in the term; a
    // cancelled dialog leaves both as they were.
    if (dialog.exec() == QDialog::Accepted) Row.Editor->setText(Text(dialog.EventText()));
}
