#pragma once

#include "platform/Colors.h"
#include "platform/Cursors.h"
#include "platform/Geometry.h"
#include "platform/Keys.h"
#include "platform/Object.h"
#include "platform/Printer.h"
#include "platform/ScrollBar.h"
#include "score/model/ScoreView.h"
#include "score/model/SelPiece.h"
#include "score/render/PlayState.h"
#include "score/render/Rule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TCanvas;
class TCvItem;
class TCvMeasure;
class TCvNote;
class TCvPart;
class TCvPiece;
class TCvScore;
class TCvPlayThread;
class TCvRecordThread;
class TCvStaff;
class TCvVoice;
class TCvTimelinePanel;
class TCvWindowHost;
struct TCvLayoutPage;
struct TCvLayoutRow;
struct TCvLayoutSystem;
struct TCvMeasureLayout;
class TMemoryStream;
class TStream;
struct PageDrawContext;

// A short MIDI message sent by playback: status byte, two data bytes, the VST
// plug-in handle (0 = the MIDI output) and whether the keyboard shows it.
using TECOnPlayShortEvent =
    std::function<void(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2, int AVST, bool AShow)>;
// A system-exclusive message sent by playback.
using TECOnPlayLongEvent = std::function<void(TObject* Sender, const void* TheSysex, uint16_t msgLength, int AVST)>;
// A single note sounded.
using TECOnPlayNoteEvent = std::function<void(TObject* Sender, uint8_t AChannel, uint8_t ATembr, uint8_t APitch,
                                              uint16_t ADuration, uint8_t AVelocity, int AVST)>;
using TCvItemClickEvent = std::function<void(TObject* Sender, PCvCalcItem Item)>;
using TOnCursorChangedEvent = std::function<void(TObject* Sender, bool Visible)>;
// The hint text of a ruler marker or page button.
using TOnGetButtonHintEvent = std::function<std::string(TObject* Sender, int AButton)>;

enum TCvCursorType : uint8_t { ctStaff, ctPiece };
enum TCvWindowStyle : uint8_t { wsNormal, wsPreview, wsPrint, wsView, wsExport, wsRealTime };
enum TCvDataStyle : uint8_t { dsAll, dsActiveVoice };
// Picture export formats, numbered as the export file types.
enum TCvPictureFormat : uint8_t { pfBmp, pfGif, pfJpeg, pfWmf };

// One layout page's rectangle in view pixels at the current zoom, relative to
// the top-left corner of the page area before scrolling.
struct TCvPageRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TCvPageRect&, const TCvPageRect&) = default;
};

// The score view: shows one score as pages and is where the user edits it.
// Platform-neutral; it reaches its window through a TCvWindowHost, and its
// score reaches it through TCvScoreView.
class TCvWindow : public TObject, public TCvScoreView {
public:
    TCvWindow();
    ~TCvWindow() override;

    // The window that shows the view; nil while it has none.
    TCvWindowHost* Host() const { return FHost; }
    void SetHost(TCvWindowHost* Host);

    // Published properties. Each setter does nothing when given the stored
    // value (SetRule excepted).
    void SetScore(TCvScore* Value);
    // Copies the settings into the view's own rulers.
    void SetRule(const TCvRule& Value);
    TCvRule& Rule() { return FRule; }
    const TCvRule& Rule() const { return FRule; }
    void SetRuleVisible(bool Visible) override { FRule.SetVisible(Visible); }

    // Zoom in percent (25..975) and playback tempo scale in percent (at least 10).
    static constexpr int MinZoom = 25, MaxZoom = 975, MinTempoScale = 10;
    int32_t Zoom() const override { return FZoom; }
    void SetZoom(int32_t Value) override;
    int32_t TempoScale() const override { return FTempoScale; }
    void SetTempoScale(int32_t Value) override;
    // Pages, or book sheets, per row (at least 1).
    int32_t PagePerHorz() const { return FPagePerHorz; }
    void SetPagePerHorz(int32_t Value);
    // Top of the vertical scroll bar in client pixels.
    int32_t VertOffset() const { return FVertOffset; }
    void SetVertOffset(int32_t Value);
    // Left of the page-button strip in client pixels.
    int32_t ButtonsOffset() const { return FButtonsOffset; }
    void SetButtonsOffset(int32_t Value);
    TCvCursorType CursorType() const { return FCursorType; }
    void SetCursorType(TCvCursorType Value);
    TColor CursorColor() const { return FCursorColor; }
    void SetCursorColor(TColor Value);
    TCvDataStyle DataStyle() const { return FDataStyle; }
    void SetDataStyle(TCvDataStyle Value);
    // What the view is used for; read and written directly.
    TCvWindowStyle FStyle = wsNormal;
    TCvWindowStyle Style() const { return FStyle; }
    // Told of each placed element or page object just before the page
    // renderer draws it, and of nil once a measure's or the objects' drawing
    // is over: checks over drawn pages tell what ink belongs to what.
    std::function<void(const TCvCalcItem* Element)> FPaintWatch;

    // Note names inside note heads; stores and repaints the pages.
    void SetShowNoteNames(bool Value);
    bool FShowNoteNames = false;
    // Arms an element kind for the next click (0 = none).
    void SetInsertKind(uint8_t Kind);
    uint8_t FInsertKind = 0;
    // Level of the armed tool object, eighths below the staff top.
    void SetObjectLevel(int32_t Level);
    // The cursor index over the pages: 5 shows the screen's tool cursor slot,
    // 0 the normal pointer. Setting it shows the pointer at once.
    int ToolCursor() const { return FToolCursor; }
    void SetToolCursor(int Index);
    int FToolCursor = 0;
    // While set, the pointer's time snaps only to the cursor voice's events.
    bool VoiceSnap() const { return FNoteEntryArmed; }
    void SetVoiceSnap(bool Value) { FNoteEntryArmed = Value; }
    // While set, the note tool shows the pitch under the pointer as a hint.
    bool ShowPitchHint() const { return FShowInsertHint; }
    void SetShowPitchHint(bool Value) { FShowInsertHint = Value; }

    // Page geometry.
    void BuildPageRects() override;
    void ArrangePages();
    void RefreshPageStrip();
    TRect GetPageSize() const;
    TRect GetClientArea() const;
    TRect GetPageArea() const;
    // Scroll bars.
    void UpdateScrollBars() override;
    void ZoomScrollBars(bool FireEvent);
    void ScrollBarScroll(TScrollBar& Sender, TScrollCode ScrollCode, int& ScrollPos);
    TScrollBar& HorzScrollBar() { return FHorzScrollBar; }
    TScrollBar& VertScrollBar() { return FVertScrollBar; }
    const TScrollBar& HorzScrollBar() const { return FHorzScrollBar; }
    const TScrollBar& VertScrollBar() const { return FVertScrollBar; }
    void ZoomToPageWidth();
    void ZoomToPageHeight();

    // Repaint requests; inside the score's update bracket they are only
    // recorded, and the score's outermost EndUpdate carries them out.
    void InvalidatePages() override;
    void InvalidateRules() override;
    void RepaintInvalid() override;
    void InvalidateAddState() override;

    // Layout units (and eighths of them) to screen pixels and back.
    int ScreenToModel(int X) const;
    int ModelToScreen(int X) const;
    int ScreenToModel8(int X) const;
    int Model8ToScreen(int X) const;
    // A box in eighths relative to the page, as pixels relative to the page's
    // origin; the update rectangle is widened by 32 eighths on each side.
    TRect ElementToScreenRect(PCvCalcItem Element, const TRect& R) const;
    TRect ElementUpdateRect(PCvCalcItem Element, const TRect& R) const;

    // Where the cursor stands in the layout; 0 when anything is missing.
    int CursorRowIndex() const;
    int CursorStaffSlot() const override;
    void ClearPointerRow() override { FPointerRow = nullptr; }
    int CursorSystemIndex() const override;

    // Selection records.
    TCvSelPiece* FindSelPiece(const TObject* Owner) const;
    TCvItem* SelectedOleObject() const;

    // Painting: the one entry through which the host has the view drawn, the
    // part R of the client area on the canvas of the window's image.
    void Paint(TCanvas& Canvas, const TRect& R);
    // Renders one page with its top-left corner at the canvas's origin; the
    // scales are percent and include the device resolution.
    void PaintPage(int PageIndex, TCanvas& Canvas, int ScaleX, int ScaleY, int OriginX, int OriginY);
    void PaintPageBackground(TCanvas& Canvas);

    // Printing on the current printer: the dialog's range, each page on its
    // own sheet, the whole run repeated for each copy.
    void Print(const TPrintDialog& Dialog);
    void PrintPageSheets(int PageIndex);
    // One picture of page FirstPage at Zoom pixels per inch (PixelFormat 0:
    // 8 bits, a greyscale JPEG; 1: 32 bits). Its size: ExportSize.
    void ExportPage(TStream& Stream, uint8_t Format, int FirstPage, int LastPage, int PixelFormat, uint8_t Quality,
                    bool DoublePage);
    TSize ExportSize() const;
    // The selection rectangle of the cursor's page onto the clipboard as a bitmap.
    void CopySelectionPicture();

    // Window events, as the host reports them.
    void WMSize();
    void WMSetFocus();
    void WMKillFocus();
    void CMMouseEnter();
    void CMMouseLeave();
    void CMEnabledChanged(bool Enabled);

    // One timer step; nothing while the score is inside an update bracket.
    void TimerTick() override;
    // Hides or shows the navigator time line's cursor mark.
    void DrawTimelineCursor(bool Show) override;
    // Playback and recording (score/play). Play, Record and Stop are called
    // from the window thread only.
    void Play();
    void Record();
    // Ends playback, or else recording, and waits for the thread.
    void Stop();
    // Tempo in quarter notes per minute in force at the cursor.
    double TempoAtCursor() const;
    // Play position and duration in milliseconds, at tempo scale 100.
    double GetPlayTime();
    double GetPlayDuration();
    void SetPlayTime(double Time);
    // Moves the cursor to the play or record position; the window timer calls it.
    void FollowPlayPosition();
    // Runs a playback the host paces up to the time Until (Pacer's clock);
    // false when none runs or it has ended.
    bool PumpPlayback(double Until);
    // The play thread has ended: fires OnStopPlay.
    virtual void PlaybackStopped();
    void SetPlayMetronome(bool Value);
    void SetRecordRealTime(bool Value);
    void SetRecordTrim(bool Value);
    void SetRecordMetronome(bool Value);
    void SetPlayRecord(bool Value);
    bool IsRecordCountIn();
    int GetRecordTicks();
    int GetRecordTime();
    int GetRecordMeasure();
    void AdvanceRecordPosition();
    TRecordFlags LockRecordFlags(std::unique_lock<std::mutex>& Lock) override;
    // Queues a call for the window thread (the threads never touch the view's
    // window themselves) and tells the host; ProcessPosted runs what waits.
    void PostToWindow(std::function<void()> Call);
    void ProcessPosted();

    // Cursor moves (input/WindowCursorMoves.cpp). Extend grows the selection
    // with the move; without it the selection is cleared first.
    void CursorLeft(bool Extend);
    void CursorRight(bool Extend);
    void CursorUp();
    void CursorDown();
    void CursorLineStart(bool Extend);
    void CursorLineEnd(bool Extend);
    void CursorScoreStart(bool Extend);
    void CursorScoreEnd(bool Extend);
    void GotoBegin();
    void GotoEnd();
    // Moves Duration ticks on from (Measure, Time), -1 standing for the
    // cursor's; AppendMeasures gives the cursor's part the measures it lacks.
    void AdvanceCursor(int Duration, int Measure, int Time, bool AppendMeasures);
    // The cursor to the nearest event of any voice within 1000 ticks.
    void SnapCursorToNote();
    // The highest or lowest note at the cursor, in the selection first; with
    // Before also a note that ends there. Nil when none.
    TCvNote* FindCursorNote(bool Before, bool Highest) const;

    // Cursor, selection and feedback services of view input.
    void ClearSelection() override;
    void ShowCursor(bool Visible) override;
    void PaintCursor(TCanvas* Canvas, bool Visible);
    void ScrollToCursor(int Page, bool Flag) override;
    void ValidateCursor(bool MoveToPage, int Reserved) override;
    void DoActiveChanged(TObject* Obj) override;
    void AddToSelection(TCvScoreView* View, PCvCalcItem Element) override;
    const std::vector<std::unique_ptr<TCvSelPiece>>& SelectionList() const override { return FSelection; }
    std::vector<std::unique_ptr<TCvSelPiece>>& SelectionList() override { return FSelection; }
    void DrawDragFeedback(bool Flag);
    void DrawMoveFeedback(bool Flag);

    // The cursor (input/WindowCursor.cpp). Setters do nothing when given the
    // cursor's present values; they hide the cursor around the change.
    void SetActivePage(int Page);
    void SetActivePart(int Part);
    void SetActiveMeasure(int Measure);
    void SetCursorTime(int Time);
    // Stores Step kept so that Step plus the clef offset at the cursor lies in 37..89.
    void SetCursorStep(int Step);
    void SetFret(uint8_t Fret);
    void SetCursor(int Page, int Piece, int Part, int Measure, int Staff, int Voice, int Time, int Step);
    void SetCursorPieceMeasure(int Piece, int Measure, int Time, bool Snap);
    void SetCursorMeasure(int Measure, int Time, bool Snap);
    // Moves the cursor to the pointer fields (or the caret to the point in text entry).
    void SetCursorAtPointer(TPoint Point);
    void RestartCursorBlink();
    // The position of the cursor measure's event nearest to Time; 0 when none.
    int NearestNoteTime(int Time) const;
    // The objects at the cursor's indexes; nil when an index is out of range.
    TCvPiece* CursorPiece() const;
    TCvPart* CursorPart() const;
    TCvStaff* CursorStaff() const;
    TCvVoice* CursorVoice() const;
    TCvMeasure* CursorMeasure() const;
    TCvLayoutSystem* CursorSystem() const;
    // The cursor's line: x and the y range in client pixels before scrolling
    // and rulers, the voice shift b and the tick's y; false when it cannot be placed.
    struct TCursorShape {
        int X = 0, Y1 = 0, Y2 = 0, B = 0, TickY = 0;
        bool Tick = false;
    };
    bool CursorShape(TCursorShape& Shape);

    // Queries at the cursor (input/WindowQueries.cpp); none changes the view
    // or the score. The alteration in semitones in force for a diatonic step
    // (0 = C .. 6 = B) at the cursor: the key, then earlier notes of the staff.
    int AccidentalAtCursor(uint8_t Step) const;
    int PartTransposition() const;
    // The cursor piece's tempo word; 60 without one.
    int PieceTempo() const;
    // A note at the cursor: MIDI key, diatonic step, octave and the accidental
    // code of its alteration (50 flat, 52 sharp).
    struct TCvCursorNote {
        int16_t Key = 0;
        uint8_t Step = 0;
        uint8_t Reserved[2] = {};
        uint8_t Octave = 0;
        uint8_t Accidental = 0;
    };
    static constexpr int CursorNoteRoom = 8;
    // Fills the records with the cursor voice's notes at the cursor time, in
    // list order, at most Capacity; Key and Step of the others become 0.
    void GetCursorNotes(TCvCursorNote* Notes, int Capacity) const;
    template <int N> void GetCursorNotes(TCvCursorNote (&Notes)[N]) const { GetCursorNotes(Notes, N); }
    // The chord data of the first chord symbol or guitar frame of the cursor
    // staff's first voice at the cursor time, the item's own buffer; Data is
    // left alone when there is none.
    void CursorChordSymbol(const uint8_t*& Data) const;
    void CursorFrameChord(const uint8_t*& Data) const;
    // The first guitar frame there: its counts, start fret, fret-row flags and
    // string records (as many as the caller's arrays hold); false when none.
    static constexpr int FrameRoom = 24;
    bool ReadCursorFrame(uint8_t (&FretFlags)[FrameRoom], uint8_t& StartFret, uint8_t& UsedFretCount,
                         uint8_t& FretCount, uint8_t& StringCount,
                         std::array<uint8_t, 3> (&StringMarks)[FrameRoom]) const;

    // Bookmarks: ten cursor positions, each with its marker on the left ruler
    // (client x; client y plus the vertical scroll position).
    struct TCvBookmark {
        bool Set = false;
        uint16_t Page = 0, Piece = 0, Part = 0, Staff = 0, Voice = 0, Measure = 0, Time = 0;
        TRect Marker;
    };
    static constexpr int BookmarkCount = 10;
    std::array<TCvBookmark, BookmarkCount> FBookmarks{};
    bool IsBookmarkSet(uint16_t N) const override;
    void SetBookmark(uint16_t N) override;
    void GotoBookmark(uint16_t N) override;
    // Places the marker of a set bookmark; clears the bookmark when its place
    // is no longer in the score.
    void UpdateBookmarkMarker(uint16_t N);

    // Drags (input/WindowTimer.cpp): the rubber band between FDragStart and a
    // point, drawn in XOR (drawing it again erases it).
    TRect GetBandRect(int X, int Y) const;
    void DrawRubberBand(int X, int Y, bool Show);
    // Auto-scroll step per timer tick while a drag is near an edge, in pixels.
    int32_t FAutoScrollX = 0, FAutoScrollY = 0;
    TPoint FDragStart, FDragPoint;
    bool FBandActive = false;

    // Mouse drags of objects, handles and the selection. The drawing object
    // being created (0 none; 30 slur, tie or slide in FSlurStyle, 202..207
    // design objects), the handle grabbed and its element, what a handle drag
    // would change (written by its feedback), and whether the drag feedback
    // is on the window.
    static constexpr int HandleSize = 6;
    int32_t FDragKind = 0;
    uint8_t FSlurStyle = 0; // 0 above, 1 below, 8 slide
    int32_t FDragHandle = 0;
    PCvCalcItem FDragElement = nullptr;
    TCvPart* FDragTargetPart = nullptr;
    TCvStaff* FDragTargetStaff = nullptr;
    int32_t FDragTargetValue = 0;
    bool FDragFeedbackShown = false;
    // A press hit an element and armed a move of the selection, which waits
    // for the pointer to pass the threshold; Ctrl with one element selected
    // re-anchors instead. The notes palette arms note entry.
    bool FItemPressed = false;
    bool FMoveArmed = false;
    bool FMoveWaiting = false;
    bool FReanchorMove = false;
    bool FNoteEntryArmed = false;
    // The anchor the move feedback chose last: a measure record and the tick
    // from its start. Kept from drag to drag.
    TCvMeasureLayout* FAnchorMeasureRec = nullptr;
    int32_t FAnchorTime = 0;
    // The pointer shape over the window; the host shows it.
    TCursor PointerShape() const { return FPointerShape; }
    void SetPointerShape(TCursor Value);
    TCursor FPointerShape = crDefault;
    // Insert marker: the step last shown (diatonic steps, 0 = middle C) and
    // whether the note tool shows the note-name hint.
    int32_t FInsertStep = 0;
    bool FShowInsertHint = true;

    // Applying a selection move (input/WindowSelectionMove.cpp): every
    // selected element shifted by DX, DY client pixels, notes to another pitch
    // or string, page objects across pages, one element re-anchored while
    // FReanchorMove is set; one undo step, then the recalculation.
    void ApplySelectionMove(int32_t DX, int32_t DY);
    // Handles and drag kinds (input/WindowHandles.cpp). BeginObjectDrag starts
    // dragging out a drawing object of kind AKind from (X, Y); HitTestHandle
    // gives the code of the first handle of the selection under a client point
    // (0 none) and keeps its element in FDragElement; SetHandleCursor shows
    // the pointer shape of a handle code; SlurDragStart is the client point a
    // slur (Style 0 above, 1 below) or slide (8) drag starts from at a note.
    void BeginObjectDrag(uint8_t AKind, int X, int Y);
    int HitTestHandle(TPoint P);
    void SetHandleCursor(int Code);
    TPoint SlurDragStart(PCvCalcItem Note, uint8_t Style) const;
    // Selecting by click and by rectangle (input/WindowClicks.cpp): P and R in
    // client pixels; PointNearLine takes a view point and the line's page.
    bool SelectAtPoint(TPoint P, bool Select, bool Exclusive, bool Alt);
    bool SelectInRect(const TRect& R, bool Exclusive);
    bool EditTextAtPoint(TPoint P);
    // Pages both laid out and placed in the view, which the hit tests walk.
    int WalkedPageCount() const;
    bool PointNearLine(const TCvItem& Line, TPoint P, int PageIndex) const;

    // Mouse gestures (input/WindowMouse.cpp): X, Y client pixels; Shift holds
    // the modifiers, the buttons and ssDouble. The ruler marker (1..6) and
    // the visible page button (1..8) under a client point, 0 for none.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMove(TShiftState Shift, int X, int Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The view of a viewer score only views: cursor moves, paging, panning
    // and the first five page buttons.
    bool IsViewer() const;
    void ViewerMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerMouseMove(TShiftState Shift, int X, int Y);
    void ViewerMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    void ViewerKeyDown(uint16_t& Key, TShiftState Shift);
    int RuleMarkerAt(int X, int Y) const;
    int PageButtonAt(int X, int Y) const;
    // Steps both gestures share: panning the page with the pointer (the hand
    // at P; a view of wsView also puts its cursor there), the release of the
    // pressed page button, and the click reported to the item or score.
    void StartPan(TPoint P, bool Armed);
    void PanTo(TPoint P);
    void ReleasePageButton();
    void ReportClick();
    // A slur, tie or slide (FSlurStyle) from the pressed note to the release point.
    void AddSlurFromDrag(int X, int Y);
    // Release steps: the band's selection, a ruler marker's change by D eighths, the drawn object.
    void FinishBand(int X, int Y, bool Exclusive);
    void ApplyRuleDrag(int Kind, int D);
    void CreateDraggedObject();
    TViewMouseEvent OnMouseDown, OnMouseUp;
    TViewMouseMoveEvent OnMouseMove;
    // Shown over the page area: the hand while panning, an armed tool's cursor.
    TCursor FPageCursor = crDefault;
    // Pen and fill of the drawing object a drag creates, set by whoever arms it.
    uint8_t FLineWidth = 1, FLineStyle = 0, FPointStyles = 0, FBrushStyle = 1;
    int32_t FLineColor = 0, FBrushColor = 0xFFFFFF;

    // Drag feedback (input/WindowDragFeedback.cpp, WindowInsertMarker.cpp).
    // Figures go onto the window in XOR: on the canvas of a Paint under way,
    // else through the host, which then shows the client rectangle Changed.
    void DrawOnWindow(const TRect& Changed, const std::function<void(TCanvas&)>& Draw);
    TCanvas* FPaintCanvas = nullptr;
    // The outline of the drawing object being created, and the arch of a slur
    // dragged out from the cursor's note to the pointer.
    void DrawObjectOutline(TCanvas& Canvas);
    void DrawSlurArch(TCanvas& Canvas);
    // The marker of the armed insert kind at the pointer; it stores the
    // pointer's step, shows the note name and previews a dragged note.
    void DrawInsertMarker(TCanvas& Canvas);
    // The note name of FInsertStep (the fret on tablature) as the view's hint.
    void ShowInsertHint(TPoint P, bool OnTablature);
    // Diatonic steps from middle C the marker reports.
    static constexpr int MinInsertStep = -23, MaxInsertStep = 29;
    // Handle-drag feedback (input/WindowHandleFeedback.cpp). Show stores the
    // drag in the grabbed element (state and offsets, the snapped targets),
    // repainting its old and new shape; every call XOR-draws the overlays of
    // a staff-group barline and of a dragged slur start, so that the next
    // call erases them.
    void DrawHandleFeedback(TCanvas& Canvas, bool Show);
    // Handle edits (input/WindowHandleEdit.cpp): writes the reshaping of
    // FDragElement by handle FDragHandle, dragged DX, DY client pixels, into
    // the score as one undo step, then recalculates from the element's page.
    void ApplyHandleEdit(int32_t DX, int32_t DY);

    // Text entry (input/WindowText.cpp): enters it on Element (texts and
    // lyric-class items only) or leaves it with nil; the element re-measured
    // locally, Rotate giving the turned text's bounding box.
    void SetTextElement(PCvCalcItem Element) override;
    void LeaveTextEntry() override;
    void MeasureTextElement(PCvCalcItem Element, bool Rotate, bool Remeasure);
    // The element being edited, found again through its item after a recalculation.
    PCvCalcItem CurrentTextElement();
    PCvCalcItem TextElement() override { return CurrentTextElement(); }
    // Caret keys; Shift extends the text selection, Ctrl steps by words.
    void CaretHome(bool Shift);
    void CaretEnd(bool Shift);
    void CaretLeft(bool Shift, bool Ctrl);
    void CaretRight(bool Shift, bool Ctrl);
    void CaretUp(bool Shift);
    void CaretDown(bool Shift);
    // Store, and when changed repaint the element and fire OnPasteChanged.
    void SetTextSelStart(int Line, int Char);
    void SetTextSelEnd(int Line, int Char);
    void SetTextSelection(int StartLine, int StartChar, int EndChar, int EndLine);
    bool HasTextSelection() const;
    // Text entry: a text selection exists; otherwise the view has a selection.
    bool CanCopy() const;
    // The selected lines joined by CR LF; empty unless CanCopy.
    std::string GetSelectedText() const;
    // Opens a text-edit step (kind 100 typing, 101 deleting, 102 pasting)
    // unless one is open for the present run of typing.
    void BeginTextUndo(uint8_t Kind, const std::string& Caption);
    // The caret's line in client pixels before scrolling; false without lines.
    bool CaretShape(TCursorShape& S);
    void ScrollToCaret();
    // Text entry: the caret to the client point when it lies in the element's
    // update rectangle; a held press grows the selection.
    void PlaceCaretAtPointer(TPoint P);
    // Editing the text in text entry: a typed character (one UTF-16 unit; a
    // space or hyphen in a lyric syllable moves on to the next note's lyric
    // unless Ctrl is held), Backspace, Delete, Enter, and pasted text
    // (ByteCount / 2 UTF-16 units; CR, CR LF and LF break lines).
    void TextInputChar(char16_t Character, bool Ctrl);
    void TextBackspace();
    void TextDeleteChar();
    void TextNewLine();
    void InsertText(const char16_t* Text, int32_t ByteCount);
    // Deletes the selected text; true when there was some to delete.
    bool DeleteTextSelection();
    // Sets the scroll positions, both as one scroll when both change.
    void ScrollTo(int H, int V);

    // Keyboard and wheel (input/WindowKeys.cpp). KeyDown runs the key table
    // and fires OnKeyDown for keys it has no row for; KeyUp fires OnKeyUp.
    void KeyDown(uint16_t& Key, TShiftState Shift);
    void KeyUp(uint16_t& Key, TShiftState Shift);
    // A typed character (one UTF-16 unit): OnKeyPress, then text entry.
    void WMChar(uint16_t Char, bool Ctrl);
    // True when the turn was handled.
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    // A turn as a device reports it: a turn that steps (pages, zoom, fret,
    // pitch step) acts once per whole notch gathered, a plain scroll at once.
    bool WheelTurn(TShiftState Shift, int WheelDelta, TPoint MousePos);
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseWheelEvent OnMouseWheel;
    TWheelNotches FWheelNotches;

    // The score position under a point (input/WindowPointer.cpp). With a
    // tool armed, a point beside the staves takes the nearest staff; beside
    // none, FPointerOffStaves is set and the pointer fields stay.
    void PositionAtPoint(TPoint P, bool VoiceOnly);
    // A pointer beside its staff and above it moves to the staff above it in
    // the system (words and dynamics under a staff belong to it); false when
    // there is none.
    bool MovePointerToStaffAbove();
    // A pointer beside its staff and below it moves to the staff below it in
    // the system (a text over a staff belongs to it); false when there is none.
    bool MovePointerToStaffBelow();
    // Shows Text as the view's hint at the last pointer point.
    void ShowPointerHint(const std::string& Text);
    // Staff steps the clef in force shifts a staff position by; -1 stands for the cursor's value.
    int ClefOffset(int Part, int Staff, int Measure, int Time) const override;
    TPoint ClientToView(TPoint P) const;
    TRect ClientRectToView(const TRect& R) const;
    TPoint PositionPoint(int Piece, int Part, int Staff, int Measure, int Time, int Line, int Element) const;
    TPoint PagePoint(int Page) const;
    // Right edge (client x) of the page chooser button.
    int PageCaptionButtonRight() const;
    // Client pixels and 1/8 layout units of a page (an invalid page counts as origin 0, 0).
    TRect ClientRectToModel(const TRect& R, int PageIndex) const;
    TPoint ClientToModel(TPoint P, int PageIndex) const;
    TRect ElementToClientRect(PCvCalcItem Element, const TRect& R, int PageIndex) const;
    TPoint ElementPointToClient(PCvCalcItem Element, TPoint P, int PageIndex) const;
    int ModelXToClient(int X, int PageIndex) const;
    TPoint CursorPageOffset(TPoint P) const;

    // Deleting (input/WindowDelete.cpp). DeleteAtCursor: in text entry the
    // character at the caret, else the selection, else the cursor voice's notes at the cursor
    // (Backspace first steps left). DeleteSelection removes every selected
    // item in one undo step, repairs what depended on them and empties the
    // selection; true when anything was deletable.
    void DeleteAtCursor(bool Backspace);
    bool DeleteSelection();

    // The selection (input/WindowSelection.cpp).
    bool AddToSelection(PCvCalcItem Element);
    void RemoveFromSelection(PCvCalcItem Element);
    bool IsSelected(PCvCalcItem Element) const;
    void MarkSelectionForRelayout() override;
    void ReselectFromPage(int FromPage) override;
    void SetHasSelection(bool Value);
    bool SelectionHasKind(int Low, int High) const override;
    // The page an element stands on; -1 when none.
    int ElementPage(PCvCalcItem E) const override;
    bool SelectionHasDesignObject() const;
    bool SelectionHasChord() const;
    // Playback keeps to the selection: two or more counted adds that made a
    // time range.
    bool PlaysSelection() const;
    // The number of music items with an element selected (page objects and
    // barlines not counted).
    int SelectedMusicItems() const;
    void SelectAll(uint8_t Scope) override;
    // Selects what SelectAll(Scope) would, within measures FirstMeasure to
    // LastMeasure of the cursor's piece (all measures: of every piece).
    void SelectItems(uint8_t Scope, int FirstMeasure, int LastMeasure);
    // Count measures from the cursor's, of every part or of the cursor's
    // part, selected and copied to the clipboard as notes.
    void CopyMeasures(int Count, bool ActivePartOnly);
    void SelectPageObjects(bool AllPages) override;
    std::vector<PCvCalcItem>& SelectedObjects() override { return FSelectedObjects; }
    // The selected page objects stacked behind the others of their page (and
    // the music), or in front of them; one undo step.
    void SendSelectionToBack();
    void BringSelectionToFront();
    void ExtendSelectionToCursor(uint8_t Direction, uint16_t OldMeasure, uint16_t OldTime);
    void SendProgramChange(uint8_t Channel);
    void ScrollBarMouseDown(TObject* Sender);
    // Rulers, page buttons and the insert/overwrite indicator.
    void UpdateRuleMarkers() override;
    void ArrangePageButtons();
    void UpdatePageButtons() override;
    void ComputeRuleMarkers();
    void PaintRules(TCanvas& Canvas, const TRect& R);
    void PaintRulesNow(const TRect& R);
    void DrawRuleMarker(TCanvas& Canvas, int X, int Y, bool Ghost, int Shape);
    void DrawRuleDragGuide(int X, int Y, bool DrawNew);
    void PaintPageButtons(TCanvas& Canvas);
    // The navigator time line on a panel, and a click on it at panel x.
    void PaintTimeline(TCvTimelinePanel& Panel);
    void TimelineClick(int X);

    // OnPlayShort, while the view plays.
    void PlayShortWhilePlaying(TObject* Sender, uint8_t MidiMessage, uint8_t Data1, uint8_t Data2, int AVST,
                               bool AShow) override;

    // Clipboard streams that the notes clipboard moves: the selection ("CvNotes")
    // and the cursor's piece ("CvSection").
    void WriteNotesClipboard(TMemoryStream& Stream);
    void WriteSectionClipboard(TMemoryStream& Stream);
    void ReadNotesClipboard(TMemoryStream& Stream);
    void ReadSectionClipboard(TMemoryStream& Stream);
    // Clipboard commands (edit/WindowClipboard.cpp); none does anything in
    // wsPreview. Copying puts the selected text in text entry, else the
    // selection as a notes block; each copy replaces the clipboard's content.
    void CopyToClipboard();
    void CopyMeasuresToClipboard();
    void CopySectionToClipboard();
    // Copies, then deletes the selected text or the selection.
    void CutToClipboard();
    // Mode 0 pastes as copied, 1 to the cursor's staff, 2 to the cursor's
    // staff and voice; the whole paste is one undo step.
    void PasteFromClipboard(uint8_t Mode);
    // Appends the clipboard's piece at the end of the score.
    void PasteSectionFromClipboard();
    bool CanPaste() const;
    bool CanPasteSection() const;
    // The selection rectangle on the cursor's page is not empty.
    bool HasSelectionRect() const;
    // The mode of the paste that runs; 0 outside a paste.
    uint8_t FPasteMode = 0;
    // Text entry: the clipboard's text in place of the text selection.
    void PasteText();

    // Published events.
    TNotifyEvent OnScoreClick;
    TCvItemClickEvent OnItemClick;
    TNotifyEvent OnActiveChanged;
    TNotifyEvent OnSelectedChanged;
    TNotifyEvent OnChoosePage;
    TECOnPlayShortEvent OnPlayShort;
    TECOnPlayLongEvent OnPlayLong;
    TECOnPlayNoteEvent OnPlayNote;
    TNotifyEvent OnStopPlay;
    TNotifyEvent OnZoomChanged;
    TNotifyEvent OnPasteChanged;
    TOnCursorChangedEvent OnCursorChanged;
    TOnGetButtonHintEvent OnGetRuleButton;
    TOnGetButtonHintEvent OnGetPageButton;
    TNotifyEvent OnSetFocus;
    TNotifyEvent OnAddState;
    TNotifyEvent OnChangeLevel;

    bool FFocused = false;
    // Nesting count of cursor hiding; 9999 until the cursor was first hidden.
    int32_t FCursorShowCount = 9999;
    bool FMouseInside = false;

    // Page geometry: rows of the arrangement, rectangles in use (the array
    // only grows), the screen resolution taken at creation.
    int32_t FPageRows = 1;
    int32_t FPageCount = 0;
    std::vector<TCvPageRect> FPageRects;
    // A ruler or page repaint was asked for while the score was inside an update.
    bool FRulesInvalid = false;
    bool FPagesInvalid = false;
    // What the host asked to paint while the score was inside an edit or an
    // update: painted when it ends (RepaintInvalid).
    TRect FDeferredPaint{};
    int32_t FPixelsPerInch;

    // Text entry: the placement being edited (nil outside text entry) and its
    // item; the caret and the text selection are TCvScoreView's. FTextUndoOpen:
    // a text-edit undo step is open for the present run of typing;
    // FTextModified: the text changed since text entry began on it.
    PCvCalcItem FTextElement = nullptr;
    TCvItem* FTextItem = nullptr;
    bool FTextUndoOpen = false;
    bool FTextModified = false;
    // A press that began inside the edited element is held.
    bool FPressTracking = false;

    // The selection rectangle on the cursor's page, layout units; empty when
    // FSelLeft = FSelRight or FSelTop = FSelBottom.
    int32_t FSelLeft = 0, FSelTop = 0, FSelRight = 0, FSelBottom = 0;

    // Set by view input while the mouse pans the pages or builds a selection:
    // scrolling then leaves the repaint to later.
    bool FBatchScroll = false;
    // The last pointer point in client pixels.
    TPoint FPointerPoint;

    // Selection: per piece, and the placed elements of selected page-level objects.
    std::vector<std::unique_ptr<TCvSelPiece>> FSelection;
    std::vector<PCvCalcItem> FSelectedObjects;
    // Selected staff-group barlines of pages a recalculation lays out anew:
    // their elements are found again in the new layout (they have no item to mark).
    struct TBarlinePlace {
        int Piece, Measure;
        const TCvStaff* Staff;
    };
    std::vector<TBarlinePlace> FBarlinesToReselect;
    void ReselectBarlines();

    // Ruler markers: the one being dragged (0 none), client x before
    // horizontal scrolling, client y before vertical scrolling, and the level
    // of the armed tool object.
    int32_t FRuleDrag = 0;
    int32_t FRuleSystemLeft = 0, FRuleSystemRight = 0, FRuleMeasureOffset = 0, FRuleNoteOffset = 0;
    int32_t FRuleStaffTop = 0;
    int32_t FObjectLevel = -140;

    // Page buttons: [0] the page label, [1] first, [2] previous, [3] choose,
    // [4] next, [5] last, [6] plus, [7] minus; enabling by button number.
    TRect FPageButtonRects[8] = {};
    bool FPageButtonEnabled[9] = {};
    int32_t FPressedPageButton = 0;
    TRect FAddStateRect;

    // Playback and recording. The record lock lives as long as the view, so
    // that a reader that has just seen FRecording set can always take it.
    TCvPlayState FPlay;
    // Deletes a play or record thread in the play folder, where its class is complete.
    struct TThreadDelete {
        void operator()(TCvPlayThread* Thread) const;
        void operator()(TCvRecordThread* Thread) const;
    };
    std::unique_ptr<TCvPlayThread, TThreadDelete> FPlayThread;
    std::atomic<bool> FRecording{false};
    std::mutex FRecordLock;
    std::unique_ptr<TCvRecordThread, TThreadDelete> FRecordThread;
    double FRecordDue = 0;
    double FRecordTickPeriod = 0;
    int32_t FRecordMeasure = 0;
    int32_t FRecordTime = 0;
    bool FRecordRealTime = false;
    bool FRecordTrim = false;
    bool FRecordMetronome = false;
    bool FPlayMetronome = false;
    bool FPlayRecord = false;
    bool FCountIn = false;
    uint8_t FClickFirstVelocity = 127, FClickOtherVelocity = 100;
    uint8_t FClickFirstChannel = 9, FClickOtherChannel = 9;
    uint8_t FClickFirstKey = 33, FClickOtherKey = 33;
    int32_t FRecordTicks = 0;
    bool FLoopPlay = false;
    // Set while the destructor runs: the end of playback leaves the cursor alone.
    bool FDestroying = false;

    // Cursor: the row a mouse press placed it on, the tick of the last blink
    // toggle.
    // The view's hint text (the fret chosen for tablature entry).
    std::string FHint;
    TCvLayoutRow* FCursorRow = nullptr;
    uint32_t FCursorBlinkTick = 0;
    // What PositionAtPoint found under the pointer; kept from call to call.
    uint16_t FPointerPage = 0, FPointerPiece = 0, FPointerPart = 0, FPointerStaff = 0, FPointerMeasure = 0;
    uint16_t FPointerStep = 0, FPointerString = 0, FPointerTime = 0;
    int16_t FPointerRowOffset = 0;
    TCvLayoutRow* FPointerRow = nullptr;
    TCvMeasureLayout* FPointerMeasureRec = nullptr;
    int32_t FPointerSystemY = 0, FPointerPartY = 0, FPointerStaffY = 0;
    // The last point with a tool armed stood beside no staff, or beside (not
    // on) the staff FPointerRow.
    bool FPointerOffStaves = false, FPointerBesideStaff = false;
    // Selection bookkeeping: the element added last, whether anything was
    // added since the last clear, the batch flag that holds back
    // OnSelectedChanged, the count of adds of notes, rests, slashes and page
    // objects, and the range of the notes, rests and slashes: the start's
    // piece, measure and tick and the end's measure and tick, measures
    // compared by index whatever their piece. A start measure of 10000 or
    // more and an end measure below 0 mean none.
    PCvCalcItem FLastSelected = nullptr;
    bool FHasSelection = false;
    bool FSelectBatch = false;
    int32_t FSelCount = 0;
    int32_t FSelStartPiece = 10000, FSelStartMeasure = 10000, FSelStartTime = 10000;
    int32_t FSelEndMeasure = -1, FSelEndTime = 0;

private:
    // The pointer fields of FPointerRow at view point (X, Y), the page FPointerPage's.
    void PointerFromRow(int X, int Y, bool VoiceOnly);
    // The pitch step, string and vertical offsets of the pointer at height Yp
    // of Page, measured from Row; the clef at Tick of the pointer's measure
    // bounds the step.
    void PointerHeightsFromRow(const TCvLayoutPage& Page, const TCvLayoutRow& Row, int Yp, int Tick);
    bool MovePointerToNeighbourStaff(bool Above);
    void FinishCursorMove(bool PageMayChange);
    void DeleteCursorNotes(bool& Changed);
    bool StepToPreviousMeasure();
    bool StepToNextMeasure();
    void CursorByEvent(bool Extend, bool Forward);
    int RecordField(const int32_t& Field);
    bool CursorRowPlace(int& Row, int& Left) const;
    void MoveToRow(const TCvLayoutRow& Row, bool Upward, int OldLeft, int OldTime);
    struct TPaintState;

    int ClientWidth() const;
    int ClientHeight() const;
    void Invalidate(const TRect& R, bool Erase);
    // Book sheets take the place of single pages in this style.
    bool BookSheets() const;
    // The bar's OnChange: the host shows the change.
    void BarChanged(TScrollBar& Bar);
    void SetBarRange(TScrollBar& Bar, int Max, int Extent);

    void PaintPages(TCanvas& Canvas, const TRect& A);
    void PaintVisiblePage(int Index);
    void PaintSpreadBackground(int Index, bool OuterSide);
    void TrackRight(int Right);
    void FillPageContext(PageDrawContext& C, int PageIndex, TCanvas& Canvas, int ScaleX, int ScaleY, int OriginX,
                         int OriginY);
    void PaintPageObjects(PageDrawContext& C, bool Behind);
    void PaintStaffLines(PageDrawContext& C);
    void DrawBarline(PageDrawContext& C, TColor Color);
    // Whole-measure rests on the staves of C's measure that hold nothing in time.
    void PaintEmptyStaffRests(PageDrawContext& C);
    bool CountCursor(bool Visible);
    void DrawCursor(TCanvas& Canvas, bool Visible);
    // Client offset of a page's pixels: page origin plus rulers less scrolling.
    TPoint PageClientOrigin(int PageIndex) const;
    void InvalidateElement(PCvCalcItem E, int PageIndex, int Grow);
    void InvalidateTextElement();
    void LimitCaret(const std::vector<std::string>& Lines);
    void MoveCaret(bool Shift, bool TowardStart, const std::function<bool(const std::vector<std::string>&)>& Move);
    // The frame of a text edit: nothing unless an editable item is in text
    // entry; the cursor hidden and the caret limited while Change runs on the
    // lines; on every path scrolled to the caret and the cursor shown again.
    void EditText(const std::function<void(std::vector<std::string>&)>& Change);
    // After a change of the lines: re-measured, OnChanged, the selection
    // collapsed at the caret, the text marked modified.
    void TextEdited();
    void CollapseTextSelection();
    // Lyric entry moving on to the next note's syllable, or back to the previous one's.
    // PreviousSyllable is false when the cursor found none to enter.
    void NextSyllable(char32_t Character);
    bool PreviousSyllable();
    // The cursor one event on or back while the element stays in text entry.
    void MoveCursorInTextEntry(bool Forward);
    // The high half of a surrogate pair typed before its low half.
    char16_t FHighSurrogate = 0;
    void PlaceLyricRect(PCvCalcItem Element, TRect& R) const;
    bool AddElementTo(std::vector<PCvCalcItem>& List, PCvCalcItem E, int PageIndex, int Grow);
    // One counted add of a note, rest or slash at (Measure, Position) with its end.
    void WidenSelRange(int Piece, int Measure, int Position, int End);
    void RecountSelection();
    // What the time line shows as the playing time, milliseconds.
    double TimelineDuration() const;

    TCvWindowHost* FHost = nullptr;
    bool FTruncationShown = false; // the page-limit cut of the layout was reported
    TPrinterCaps FPrintCaps;       // read once per print job
    TCvRule FRule{this};
    int32_t FZoom = 100;
    int32_t FTempoScale = 100;
    int32_t FButtonsOffset = 0;
    int32_t FVertOffset = 0;
    TCvDataStyle FDataStyle = dsAll;
    TScrollBar FHorzScrollBar{sbHorizontal};
    TScrollBar FVertScrollBar{sbVertical};
    int32_t FPagePerHorz = 1;
    TCvCursorType FCursorType = ctStaff;
    TColor FCursorColor = clYellow;
    TPaintState* FPaint = nullptr; // while Paint composes the pages
    std::mutex FPostLock;
    std::vector<std::function<void()>> FPosted;
};

namespace CvEditor {

// Centre of a scroll-bar arrow of a view (Which 0: left or up, 1: right or
// down); other values of Which leave Point as it is.
void ScrollButtonPoint(const TCvWindow& View, bool Horizontal, int Which, TPoint& Point);
// Client point of ruler marker 1..6 of a view; (0, 0) for another number.
void RuleMarkerPoint(const TCvWindow& View, int Marker, TPoint& Point);
// The selection record of a view for Owner (a piece); nil when it has none.
TCvSelPiece* FindWindowSelPiece(const TCvWindow& View, const TObject* Owner);

} // namespace CvEditor
