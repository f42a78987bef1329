#include "platform/Exception.h"
#include "platform/ScreenCanvas.h"
#include "score/layout/PageLayouter.h"
#include "score/layout/PlacedItems.h"
#include "score/model/Column.h"
#include "score/model/Item.h"
#include "score/model/ItemKinds.h"
#include "score/model/Measure.h"
#include "score/model/Page.h"
#include "score/model/Part.h"
#include "score/model/Piece.h"
#include "score/model/Score.h"
#include "score/model/ScoreView.h"
#include "score/model/Staff.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this page index the layout stops: at most 1001 pages.
constexpr int LastPageIndex = 1000;
// Tenths of a millimetre per layout unit.
constexpr double TenthsPerUnit = 2.6458333333333333333;

template <class T> int At(const std::vector<T>& V, int Index)
{
    return Index >= 0 && Index < static_cast<int>(V.size()) ? static_cast<int>(V[Index]) : 0;
}

using CvPlaced::Separated;

} // namespace

TCvPageLayouter::TCvPageLayouter(TCvScore& Score) : FScore(Score) {}

TCvPageLayouter::~TCvPageLayouter()
{
    if (TCvItem::PlacementLog == &FPlacements) TCvItem::PlacementLog = nullptr;
}

int TCvPageLayouter::Rnd(double V)
{
    // Coordinates stay far inside the integer range, so that sums and
    // eighths of them cannot overflow.
    constexpr double Limit = 1 << 27;
    if (!std::isfinite(V)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(V, -Limit, Limit)));
}

int TCvPageLayouter::ToEighths(double Tenths) { return Rnd(Tenths * 8 * 96 / 254); }

double TCvPageLayouter::ToTenths(double Eighths) { return Eighths * 254 / 96 / 8; }

bool TCvPageLayouter::Start(int FromPage, TCvFormatPlan* Plan)
{
    FView = FScore.ActiveWindow();
    FPartView = FScore.ViewStyle() == vsPart;
    if (FScore.PieceCount() == 0 || (!FView && FPartView)) return false;
    // The formatter starts at the first measure when the page is not one of
    // the last layout, and the part view formats its whole piece: the pages
    // before such a start must be laid out again too.
    if (FromPage < 0 || FPartView || FromPage >= FScore.PageCount ||
        FromPage > static_cast<int>(FScore.PageRecords().size()))
        FromPage = 0;
    // The page objects the layout does not place (in the part view the
    // score's and the other parts', in the score view the parts') keep no
    // element of the pages it lays out again for other objects.
    const TCvPart* shown = FPartView ? FScore.ActivePart() : nullptr;
    auto forget = [](const std::vector<TCvItem*>& Items) {
        for (TCvItem* item : Items)
            if (HasFamily(item->Kind(), kfPageObject)) item->SetPlacement(nullptr);
    };
    if (FPartView) forget(FScore.ScoreItems());
    for (int p = 0; p < FScore.PieceCount(); ++p)
        for (const TCvPart* part : FScore.GetPiece(p)->Parts())
            if (part != shown) forget(part->Items());
    S = std::clamp<int>(FScore.Scale(), -10000, 10000);
    PageGeometry();
    const TCvPage& page = *FScore.Page();
    Interval = page.Tenths(TCvPage::diInterval);
    LineSpaceMM = page.Tenths(TCvPage::diLineSpace);
    LineSpace8 = Rnd(LineSpaceMM * 96 * S / 25400) * 8;
    TabLineSpace8 = Rnd(LineSpaceMM * 13 * 96 * S / 254000) * 8;
    NoteInterval = std::clamp(FScore.NoteInterval(), -0x7FFF, 0x7FFF);
    Ended = false;
    // The plan's pieces are formatted as the layout goes; the pages of the
    // last layout from FromPage on tell where it may stop.
    FPlan = Plan;
    if (FPlan) {
        RememberOldPages(FromPage);
        TCvItem::PlacementLog = &FPlacements;
    }
    FScore.PageCount = FromPage;
    MinPages = FScore.MinPageCount();
    FScore.LayoutTruncated = false;
    FCanvas = CreateScreenCanvas();
    TFont font;
    font.PixelsPerInch = 96;
    FCanvas->SetFont(font);
    return true;
}

void TCvPageLayouter::Run()
{
    while (Step()) {}
}

bool TCvPageLayouter::Step()
{
    if (FDone) return false;
    // The placements the layout changes are logged while it works, and only
    // then: other layouts may run between two steps.
    if (FPlan) TCvItem::PlacementLog = &FPlacements;
    bool more = true;
    TryFinally(
        [&] {
            more = LayOutPage();
            if (!more) {
                FDone = true;
                End();
            }
        },
        [&] {
            if (TCvItem::PlacementLog == &FPlacements) TCvItem::PlacementLog = nullptr;
        });
    return more;
}

void TCvPageLayouter::End()
{
    if (FStopped) {
        // The later pages stand as laid out before, and so do the counts
        // their layout left.
        FScore.PageCount = FOldPageCount;
        FScore.LayoutTruncated = FOldTruncated;
        for (size_t p = 0; p < FPlan->Pieces.size(); ++p)
            if (FPlan->Pieces[p].Lazy)
                FScore.GetPiece(static_cast<int>(p))->MeasureCount = FPlan->Pieces[p].OldMeasureCount;
    } else {
        // Measures the pages did not reach are formatted all the same.
        TCvPiece* const piece = FPiece;
        const int pieceIndex = FPieceIndex;
        for (size_t p = 0; FPlan && p < FPlan->Pieces.size(); ++p) {
            FPieceIndex = static_cast<int>(p);
            FPiece = FScore.GetPiece(FPieceIndex);
            while (FPlan->Pieces[p].Lazy && FPlan->Pieces[p].Next < FPlan->Pieces[p].End)
                FormatLazily(FPlan->Pieces[p].Next, false);
        }
        FPiece = piece;
        FPieceIndex = pieceIndex;
        StoreMeasureCount();
    }
    const TCvLayoutPage& last = *FScore.PageRecords()[FScore.PageCount - 1];
    FScore.LaidOutMeasures = last.AllMeasures;
    FScore.RealMeasures = last.RealMeasures;
}

void TCvPageLayouter::Finish()
{
    if (TCvItem::PlacementLog == &FPlacements) TCvItem::PlacementLog = nullptr;
    FCanvas.reset();
    FScore.PendingPage = -1;
}

bool TCvPageLayouter::LayOutPage()
{
    if (FPlan && RestStaysAsItWas()) {
        FStopped = true;
        return false;
    }
    FPage = &NeedPageRecord();
    StartPage();
    FPage->Empty = !(FPage->PendingEmpty == 0 && FPiece && (I < FPiece->MeasureCount || FScore.AutoFillPage));
    PlacePageObjects();
    if (!FPage->Empty) {
        Ended = FPiece->MeasureCount == 0;
        SystemLoop();
        VerticalJustify();
        HiddenRowGeometry();
        SystemMarks();
    } else if (FPage->PendingEmpty == 0 && FPiece && I >= FPiece->MeasureCount && !FScore.AutoFillPage &&
               NextJoinedPiece(FPieceIndex + 1) >= FScore.PieceCount()) {
        // The last piece has nothing to lay out: this empty page is the score's end.
        Ended = true;
    }
    LayoutSeparatedPieces();
    PageCoordinates();
    EndPage();
    if (Ended && FScore.PageCount >= MinPages) return false;
    if (FScore.PageCount > LastPageIndex) {
        FScore.LayoutTruncated = !Ended;
        return false;
    }
    return true;
}

void TCvPageLayouter::PageGeometry()
{
    const TCvPage& page = *FScore.Page();
    const double height = page.Tenths(TCvPage::diHeight);
    const double width = page.Tenths(TCvPage::diWidth) / (page.Book() ? 2 : 1);
    LeftMM = page.Tenths(TCvPage::diLeftMargin);
    TopMM = page.Tenths(TCvPage::diTopMargin);
    RightMM = width - page.Tenths(TCvPage::diRightMargin);
    BottomMM = height - page.Tenths(TCvPage::diBottomMargin);
    PageWidth8 = Rnd(width / TenthsPerUnit) * 8;
    PageHeight8 = Rnd(height / TenthsPerUnit) * 8;
}

TCvLayoutPage& TCvPageLayouter::NeedPageRecord()
{
    auto& records = FScore.PageRecords();
    while (static_cast<int>(records.size()) <= FScore.PageCount) records.push_back(std::make_unique<TCvLayoutPage>());
    return *records[FScore.PageCount];
}

int TCvPageLayouter::NextJoinedPiece(int K) const
{
    const int count = FScore.PieceCount();
    while (K < count && Separated(FScore.GetPiece(K))) ++K;
    return std::min(K, count);
}

bool TCvPageLayouter::PieceFinished() const
{
    // Nothing of a piece without staves can be laid out.
    bool staves = false;
    for (const TCvPart* part : LaidParts()) staves = staves || part->StaffCount() > 0;
    if (!staves) return true;
    if (I < FPiece->ColumnCount()) return false;
    for (const TCvPart* part : FPiece->Parts())
        if (I < part->MeasureCount()) return false;
    return true;
}

void TCvPageLayouter::StartPage()
{
    TCvLayoutPage& page = *FPage;
    NumberingContinues = true;
    Y = TopMM + Interval;
    page.PageIndex = static_cast<uint16_t>(FScore.PageCount);
    page.MeasureCount = 0;
    page.SystemCount = 0;
    page.RowCount = 0;
    page.PageItemCount = 0;
    const int count = FScore.PieceCount();
    int index;
    if (FScore.PageCount == 0) {
        // The part view shows the piece the driver formatted.
        const TCvPiece* shown = FPartView ? CvPlaced::PartViewPiece(FScore) : nullptr;
        index = FPartView ? (shown && !Separated(shown) ? shown->Index : count) : NextJoinedPiece(0);
        I = 0;
        page.RestartPiece = 0;
        page.FirstSystemNumber = 0;
        page.FirstMeasure = 0;
        page.FirstRowNumber = 0;
        page.PendingEmpty = FPartView ? 0 : FScore.EmptyPagesBefore();
        page.RealMeasures = 0;
        page.AllMeasures = 0;
    } else {
        const TCvLayoutPage& p = *FScore.PageRecords()[FScore.PageCount - 1];
        index = NextJoinedPiece(p.PieceIndex);
        I = p.Empty ? p.LastMeasure : p.LastMeasure + 1;
        I = std::max(I, 0);
        if (index >= count) {
            Ended = true;
        } else {
            FPiece = FScore.GetPiece(index);
            Ended = PieceFinished();
        }
        // The part view shows its piece alone: it is the last one laid out.
        const bool last = FPartView || index == count - 1;
        if (!Ended || FScore.AutoFillPage || (last && FScore.PageCount < MinPages)) {
            const int step = p.Empty ? 0 : 1;
            page.RestartPiece = static_cast<uint16_t>(index);
            page.FirstSystemNumber = static_cast<uint16_t>(p.SystemNumber + step);
            page.FirstMeasure = static_cast<uint16_t>(p.LastMeasure + step);
            page.FirstRowNumber = static_cast<uint16_t>(p.RowNumber + step);
        } else if (index < count - 1) {
            index = NextJoinedPiece(index + 1);
            I = 0;
            // A recalculation from this page formats from the piece it begins.
            page.RestartPiece = static_cast<uint16_t>(index);
            page.FirstSystemNumber = 0;
            page.FirstMeasure = 0;
            page.FirstRowNumber = 0;
        }
        page.PendingEmpty = p.PendingEmpty;
        page.RealMeasures = p.RealMeasures;
        page.AllMeasures = p.AllMeasures;
        index = NextJoinedPiece(index);
    }
    FPieceIndex = index;
    FPiece = index < count ? FScore.GetPiece(index) : nullptr;
    if (!FPiece) page.RestartPiece = static_cast<uint16_t>(page.RestartPiece + 1);
    page.PieceIndex = static_cast<uint16_t>(index);
    page.SystemNumber = page.FirstSystemNumber;
    page.RowNumber = page.FirstRowNumber;
    page.LastMeasure = page.FirstMeasure;
    page.PlacedObjects.clear();
    FPreviousStart = TSystemStart{};
    page.ItemScan = 0;
    if (FPartView) {
        // The cursor's part; in another piece the part of the same index.
        FCursorPart = FScore.ActivePart();
        if (FCursorPart && FPiece && FCursorPart->Piece() != FPiece) FCursorPart = FPiece->GetPart(FCursorPart->Index);
        if (!FPiece) FCursorPart = nullptr;
        MinPages = FCursorPart ? FCursorPart->MinPageCount() : 0;
    }
}

std::vector<TCvPart*> TCvPageLayouter::LaidParts() const
{
    if (!FPiece) return {};
    if (FPartView && !Separated(FPiece))
        return FCursorPart ? std::vector<TCvPart*>{FCursorPart} : std::vector<TCvPart*>{};
    return FPiece->Parts();
}

int TCvPageLayouter::RunningIndex(const TCvStaff& Staff) const
{
    const TCvPart* part = Staff.Part();
    const TCvPiece* piece = part->Piece();
    if (FPartView && !Separated(piece)) return Staff.Index;
    if (piece != FStaffStartsPiece) {
        FStaffStartsPiece = piece;
        FStaffStarts.clear();
        int index = 0;
        for (const TCvPart* p : piece->Parts()) {
            FStaffStarts.emplace(p, index);
            index += p->StaffCount();
        }
        FStaffStarts.emplace(nullptr, index); // a part the piece does not list: after them all
    }
    const auto at = FStaffStarts.find(part);
    return Staff.Index + (at != FStaffStarts.end() ? at->second : FStaffStarts.at(nullptr));
}

const TCvLayoutArrays& TCvPageLayouter::Arrays() const
{
    if (FPartView && FCursorPart && !Separated(FPiece)) return *FCursorPart;
    return *FPiece;
}

int TCvPageLayouter::PageBreakOf(int Measure) const
{
    if (FPartView) {
        const TCvMeasure* m = FCursorPart ? FCursorPart->GetMeasure(Measure) : nullptr;
        return m ? Bytes::GetU16(&m->Block()[TCvMeasure::TSettings::PageBreak]) : 0;
    }
    const TCvColumn* column = FPiece->GetColumn(Measure);
    return column ? column->PageBreak() : 0;
}

void TCvPageLayouter::FindBreaks()
{
    if (FBreaksPiece == FPiece) return;
    FBreaksPiece = FPiece;
    FBreaksPages = FBreaksSystems = false;
    const int columns = FPartView ? (FCursorPart ? FCursorPart->MeasureCount() : 0) : FPiece->ColumnCount();
    for (int k = 0; k < columns && !(FBreaksPages && FBreaksSystems); ++k) {
        FBreaksPages = FBreaksPages || PageBreakOf(k) != 0;
        FBreaksSystems = FBreaksSystems || SystemBreakOf(k);
    }
}

bool TCvPageLayouter::BreaksPages()
{
    FindBreaks();
    return FBreaksPages;
}

bool TCvPageLayouter::BreaksSystems()
{
    FindBreaks();
    return FBreaksSystems;
}

bool TCvPageLayouter::SystemBreakOf(int Measure) const
{
    if (FPartView) {
        const TCvMeasure* m = FCursorPart ? FCursorPart->GetMeasure(Measure) : nullptr;
        return m && m->Block()[TCvMeasure::TSettings::StaffBreak] != 0;
    }
    const TCvColumn* column = FPiece->GetColumn(Measure);
    return column && column->StaffBreak() != 0;
}

int TCvPageLayouter::LastFileMeasure() const
{
    const int columns = FPartView ? (FCursorPart ? FCursorPart->MeasureCount() : 0) : FPiece->ColumnCount();
    int last = columns - 1;
    if (!FPartView)
        for (const TCvPart* part : FPiece->Parts()) last = std::max(last, part->MeasureCount() - 1);
    return last;
}

int TCvPageLayouter::FileSystemEnd(int From) const
{
    auto ends = [&](int M) { return SystemBreakOf(M) || PageBreakOf(M) != 0; };
    if (From > 0 && !ends(From - 1)) return -1;
    const int last = LastFileMeasure();
    for (int m = From; m <= last; ++m)
        if (ends(m)) return m;
    // The piece's end closes its last system, when a break of its own came before.
    return From > 0 ? last : -1;
}

TCvMeasureLayout& TCvPageLayouter::NeedRecord(int Index)
{
    auto& records = FPiece->MeasureLayouts;
    while (static_cast<int>(records.size()) <= Index) {
        // Only a piece without staves leaves the formatter without a record.
        auto record = std::make_unique<TCvMeasureLayout>();
        record->Index = static_cast<uint16_t>(records.size());
        record->Parts.resize(FPiece->PartCount());
        for (int p = 0; p < FPiece->PartCount(); ++p) {
            record->Parts[p].Layout = record.get();
            record->Parts[p].Staves.resize(FPiece->GetPart(p)->StaffCount());
        }
        records.push_back(std::move(record));
    }
    return *records[Index];
}

// Systems ---------------------------------------------------------------------

void TCvPageLayouter::SystemLoop()
{
    for (;;) {
        SystemHeight = 0;
        for (const TCvPart* part : LaidParts()) EstimatePartHeight(*part);
        SystemHeight += (SystemGap() - Interval) * S / 100;
        // While importing, page 0 grows until the whole score fits on it;
        // the growth comes first, or a second system would end the page.
        if (FScore.PageCount == 0 && BottomMM < Y + SystemHeight && FScore.Importing) {
            TCvPage& page = *FScore.Page();
            const double height = Y + SystemHeight + page.Tenths(TCvPage::diBottomMargin);
            const double width =
                PageHeight8 ? double(PageWidth8) * height / PageHeight8 : page.Tenths(TCvPage::diWidth);
            page.PutSize(width, height);
            PageGeometry();
        }
        // The estimate holds the staves and the gaps between them: a system
        // that cannot fit even so is not tried.
        // Where the piece's breaks lay out its pages, the system the page's
        // own break closes is tried all the same: the gaps between the
        // systems may give it room. So is the piece's last system, which
        // closes the last of the piece's own pages.
        const int fileEnd = FPage->SystemCount > 0 && OwnLayout() ? FileSystemEnd(I) : -1;
        const bool closesPage = fileEnd >= 0 && (PageBreakOf(fileEnd) != 0 || fileEnd >= LastFileMeasure());
        if (FPage->SystemCount > 0 && BottomMM < Y + SystemHeight - SystemGap() * S / 100 && !closesPage) break;
        const double top = Y;
        FSystemStart.I = I;
        FSystemStart.NumberingContinues = NumberingContinues;
        FSystemStart.Y = Y;
        FSystemStart.MeasureCount = FPage->MeasureCount;
        FSystemStart.AllMeasures = FPage->AllMeasures;
        FSystemStart.RealMeasures = FPage->RealMeasures;
        FSystemStart.SystemNumber = FPage->SystemNumber;
        FSystemStart.RowNumber = FPage->RowNumber;
        FSystemStart.RowCount = FPage->RowCount;
        FSystemStart.LastMeasure = FPage->LastMeasure;
        FSystemStart.PendingEmpty = FPage->PendingEmpty;
        FSystemStart.Placed.clear();
        NeedSystemRecord();
        InitSystem();
        SystemSpacing();
        for (TCvPart* part : LaidParts()) AddStaffRows(*part);
        FSystem->LastRow = static_cast<uint16_t>(FPage->RowCount - 1);
        X = FSystem->Left;
        Saved = 0;
        RightLimit = FSystem->Right;
        SystemBreak = false;
        // Where the piece breaks its systems, a system its own breaks give
        // keeps its measures, squeezed, while they fit so; when they do not
        // it is laid again by widths.
        FileEnd = Spacing <= 100 && FSystem->FirstMeasure != NaturalFrom && BreaksSystems() ? FileSystemEnd(I) : -1;
        bool squeezed = false, again = false;
        for (;;) {
            Width = 0;
            MeasureWidth();
            LyricSpacing();
            ChordSymbolSpacing();
            const bool filler = I >= FPiece->MeasureCount;
            bool wide = X + Width >= RightLimit;
            if (wide && FSystem->MeasureCount > 0 && I <= FileEnd) {
                if (X - Saved + FSpacing[FRecord].MinWidth < RightLimit) {
                    wide = false;
                    squeezed = true;
                } else {
                    again = squeezed;
                }
            }
            if (FSystem->MeasureCount > 0 &&
                (FPage->PendingEmpty != 0 || SystemBreak || wide ||
                 (Spacing > 100 && FSystem->MeasureCount >= Spacing - 100) ||
                 // Filler measures of no width would never fill a system.
                 (filler && Width <= 0 && Spacing <= 100) || I >= 0xFFFF)) {
                Rollback();
                break;
            }
            PlaceMeasure();
            if (!FScore.AutoFillPage) {
                Ended = PieceFinished();
                if (Ended) break;
            }
        }
        if (again) {
            NaturalFrom = FSystem->FirstMeasure;
            UndoSystem();
            continue;
        }
        if (!FinishSystem()) {
            // A system of filler measures alone that does not fit ends the
            // fill: each next page would end the same way.
            Ended = PieceFinished();
            break;
        }
        Ended = PieceFinished();
        // A piece without staves is passed over: it has no systems.
        while (Ended && ContinueWithNextPiece()) Ended = PieceFinished();
        if (FPage->PendingEmpty > 0) break;
        if (!((NumberingContinues && !Ended) || FScore.AutoFillPage || !Ended)) break;
        // Filler systems that take no height would never fill the page.
        if (Ended && Y <= top) break;
    }
}

double TCvPageLayouter::SystemGap() const
{
    const double own = FScore.Page()->SystemInterval();
    return own > 0 ? own : Interval;
}

void TCvPageLayouter::EstimatePartHeight(const TCvPart& Part)
{
    const auto& offsets = Arrays().StaffOffsets;
    const double gap = (Part.StaffInterval() != 0 ? Part.StaffInterval() : Interval) * S / 100;
    for (const TCvStaff* staff : Part.Staves()) {
        const int r = FPage->RowNumber + RunningIndex(*staff) + (NumberingContinues ? 0 : 1);
        const int size = staff->Scale() ? staff->Scale() : 100;
        SystemHeight += ToTenths(At(offsets, r));
        SystemHeight += 4 * LineSpaceMM * S * size / 10000 + gap;
    }
}

void TCvPageLayouter::NeedSystemRecord()
{
    auto& systems = FPage->Systems;
    while (static_cast<int>(systems.size()) <= FPage->SystemCount)
        systems.push_back(std::make_unique<TCvLayoutSystem>());
    FSystem = systems[FPage->SystemCount].get();
    // A reused record starts as a new one would.
    auto measures = std::move(FSystem->Measures);
    auto parts = std::move(FSystem->Parts);
    *FSystem = TCvLayoutSystem{};
    FSystem->Measures = std::move(measures);
    FSystem->Parts = std::move(parts);
    if (!Separated(FPiece)) {
        if (!NumberingContinues) ++FPage->SystemNumber;
        FSystem->SystemNumber = FPage->SystemNumber;
    }
    FSystem->Flags = 0;
}

void TCvPageLayouter::InitSystem()
{
    FSystem->Page = FPage;
    FSystem->Piece = FPiece;
    FSystem->FirstMeasure = static_cast<uint16_t>(I);
    FSystem->MeasureCount = 0;
    FSystem->Measures.clear();
    FSystem->FirstRow = FPage->RowCount;
    FSystem->LastRow = FPage->RowCount;
    auto& parts = FSystem->Parts;
    for (auto& part : parts) *part = TCvLayoutSystemPart{};
    while (static_cast<int>(parts.size()) < FPiece->PartCount())
        parts.push_back(std::make_unique<TCvLayoutSystemPart>());
}

void TCvPageLayouter::SystemSpacing()
{
    const int align = FScore.Align();
    int spacing = align;
    NoteInterval = std::clamp(FScore.NoteInterval(), -0x7FFF, 0x7FFF);
    const int own = At(Arrays().MeasureAlign, FSystem->SystemNumber);
    OwnSpacing = own != 0;
    if (OwnSpacing) spacing = own;
    Stretch = (spacing & 0x80) != 0;
    spacing &= 0x7F;
    if (spacing <= 1) spacing = align;
    if (spacing >= 10 && spacing < 50) NoteInterval = (spacing - 10) * 8;
    MinGap = NoteInterval * 2 / 3;
    if (Separated(FPiece) && spacing >= 100) spacing = 50;
    Spacing = static_cast<uint8_t>(spacing);
}

TCvLayoutRow& TCvPageLayouter::NewRow()
{
    auto& rows = FPage->Rows;
    while (static_cast<int>(rows.size()) <= FPage->RowCount) rows.push_back(std::make_unique<TCvLayoutRow>());
    TCvLayoutRow& row = *rows[FPage->RowCount];
    // A reused record starts as a new one would; the renderer's fields stay.
    const int32_t painted = row.PaintedOffset;
    const uint16_t paintedSpace = row.PaintedLineSpace;
    row = TCvLayoutRow{};
    row.PaintedOffset = painted;
    row.PaintedLineSpace = paintedSpace;
    row.Page = FPage;
    row.System = FSystem;
    row.RowIndex = FPage->RowCount;
    if (!Separated(FPiece)) {
        if (!NumberingContinues) ++FPage->RowNumber;
        row.RowNumber = FPage->RowNumber;
        row.Flags = 0;
    } else {
        row.Flags = lrShown;
    }
    row.Substitute = nullptr;
    NumberingContinues = false;
    return row;
}

void TCvPageLayouter::AddStaffRows(TCvPart& Part)
{
    TCvLayoutSystemPart& sp = *FSystem->Parts[Part.Index];
    sp.Part = &Part;
    sp.System = FSystem;
    sp.FirstRow = FPage->RowCount;
    const TCvLayoutArrays& arrays = Arrays();
    for (TCvStaff* staff : Part.Staves()) {
        TCvLayoutRow& row = NewRow();
        row.SystemPart = &sp;
        row.Staff = staff;
        row.LineSpace = static_cast<uint16_t>(staff->Tablature() ? TabLineSpace8 : LineSpace8);
        row.Left = ToEighths(LeftMM) + At(arrays.SystemLeftOffsets, FSystem->SystemNumber);
        row.Right = ToEighths(RightMM) + At(arrays.SystemRightOffsets, FSystem->SystemNumber);
        FSystem->Left = row.Left;
        FSystem->Right = row.Right;
        FSystem->LastRow = FPage->RowCount;
        ++FPage->RowCount;
    }
    sp.LastRow = static_cast<uint16_t>(FPage->RowCount - 1);
}

void TCvPageLayouter::AttachMeasure()
{
    auto& measures = FSystem->Measures;
    if (static_cast<int>(measures.size()) <= FSystem->MeasureCount) measures.resize(FSystem->MeasureCount + 1, nullptr);
    measures[FSystem->MeasureCount] = FRecord;
    FRecord->System = FSystem;
    if (!Separated(FPiece)) FPage->LastMeasure = I;
    const auto& hide = Arrays().HideEmptyRows;
    for (const TCvPart* part : LaidParts()) {
        const TCvPartLayout* partRecord =
            part->Index < static_cast<int>(FRecord->Parts.size()) ? &FRecord->Parts[part->Index] : nullptr;
        for (const TCvStaff* staff : part->Staves()) {
            const int r = FSystem->FirstRow + RunningIndex(*staff);
            if (r >= FPage->RowCount) continue;
            TCvLayoutRow& row = *FPage->Rows[r];
            const bool content = partRecord && staff->Index < static_cast<int>(partRecord->Staves.size()) &&
                (partRecord->Staves[staff->Index].HasNotes & 1);
            if (row.RowNumber >= hide.size() || !(hide[row.RowNumber] & 1) || content) {
                row.Flags |= lrShown;
                FSystem->Flags |= lsShown;
            }
        }
    }
}

void TCvPageLayouter::PlaceMeasure()
{
    FRecord->PlacedWidth = static_cast<uint16_t>(std::clamp(Width, 0, 0xFFFF));
    AttachMeasure();
    MeasureNumber();
    // What the measure added is kept until the system is known to fit.
    if (FRollback.Record) FSystemStart.Placed.push_back(std::move(FRollback));
    FRollback = TRollback{};
    SlotPositions();
    ++FPage->MeasureCount;
    ++FPage->AllMeasures;
    if (I < FPiece->MeasureCount) FPage->RealMeasures = FPage->AllMeasures;
    FRecord->Left = X;
    FRecord->Right = X + Width;
    X += At(Arrays().MeasureOffsets, I);
    Saved += std::max(Width - FSpacing[FRecord].MinWidth, 0);
    const int columns = FPartView ? (FCursorPart ? FCursorPart->MeasureCount() : 0) : FPiece->ColumnCount();
    if (I < columns) {
        FPage->PendingEmpty = static_cast<int16_t>(PageBreakOf(I));
        SystemBreak = SystemBreakOf(I);
    }
    ++FSystem->MeasureCount;
    ++I;
    X += Width;
}

bool TCvPageLayouter::FinishSystem()
{
    Justify();
    NumbersClearOfKeysAndNotes();
    Spanners(true);
    PlaceSystemMarks();
    // A system past the floor goes on to the next page, also on the import's
    // working page: it grows only as the estimate of the staves asks.
    // Where the pages are the file's, a system keeps its page when the gaps
    // between the systems can give the room: taller than the file's, our
    // systems would otherwise leave the file's page for one of their own,
    // and the page the file breaks would hold what is left alone.
    // When the system that closes the file's page moves on all the same,
    // the system before it goes along, so that no page holds the file's
    // page's last system alone.
    if (FPage->SystemCount > 0 && FInkBottom > InkFloor() &&
        !(OwnLayout() && SqueezeSystemsUp(FInkBottom - InkFloor() + 2 * LineSpace8))) {
        const int last = I - 1;
        const bool along = OwnLayout() && FPage->SystemCount >= 2 && FPreviousStart.Valid &&
            (PageBreakOf(last) != 0 || last >= LastFileMeasure()) && FSystemStart.I > 0 &&
            PageBreakOf(FSystemStart.I - 1) == 0;
        UndoSystem();
        if (along) {
            --FPage->SystemCount;
            FSystem = FPage->Systems[FPage->SystemCount].get();
            FSystemStart = std::move(FPreviousStart);
            FPreviousStart = TSystemStart{};
            FSlurArches = std::move(FPreviousArches);
            for (auto k = FPreviousItems.rbegin(); k != FPreviousItems.rend(); ++k) *k->first = k->second;
            FPreviousItems.clear();
            UndoSystem();
        }
        return false;
    }
    // The system's start is kept until the next one fits, which may take
    // this one along to the next page: where the file's pages lay out the
    // score and the next system may close the file's page.
    const int fileEnd = OwnLayout() ? FileSystemEnd(I) : 0;
    const bool mayGoAlong = OwnLayout() && (fileEnd < 0 || PageBreakOf(fileEnd) != 0 || fileEnd >= LastFileMeasure());
    FPreviousStart = std::move(FSystemStart);
    FPreviousStart.Valid = mayGoAlong;
    FSystemStart = TSystemStart{};
    // What finishing it changes in place (its spanners and slurs, those
    // reaching into it) is kept as it was for the same while.
    FPreviousItems.clear();
    if (mayGoAlong) {
        FPreviousArches = FSlurArches;
        for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m) {
            TCvMeasureLayout* record = FSystem->Measures[m];
            if (!record) continue;
            for (int e = 0; e < record->CalcCount && e < static_cast<int>(record->CalcItems.size()); ++e)
                FPreviousItems.emplace_back(&record->CalcItems[e], record->CalcItems[e]);
            for (TCvCalcItem* c : record->Continuing)
                if (c) FPreviousItems.emplace_back(c, *c);
        }
    }
    Spanners(false);
    SlursClearOfNotes();
    ++FPage->SystemCount;
    return true;
}

void TCvPageLayouter::UndoSystem()
{
    for (auto k = FSystemStart.Placed.rbegin(); k != FSystemStart.Placed.rend(); ++k) {
        // The measure is spaced and placed again on the next page.
        if (k->Record) k->Record->SlotsPlaced = 0;
        Undo(*k);
    }
    FSystemStart.Placed.clear();
    for (int m = 0; m < FSystem->MeasureCount && m < static_cast<int>(FSystem->Measures.size()); ++m)
        if (FSystem->Measures[m] && FSystem->Measures[m]->System == FSystem) FSystem->Measures[m]->System = nullptr;
    FSystem->MeasureCount = 0;
    FSystem->Measures.clear();
    I = FSystemStart.I;
    NumberingContinues = FSystemStart.NumberingContinues;
    Y = FSystemStart.Y;
    FPage->MeasureCount = FSystemStart.MeasureCount;
    FPage->AllMeasures = FSystemStart.AllMeasures;
    FPage->RealMeasures = FSystemStart.RealMeasures;
    FPage->SystemNumber = FSystemStart.SystemNumber;
    FPage->RowNumber = FSystemStart.RowNumber;
    FPage->RowCount = FSystemStart.RowCount;
    FPage->LastMeasure = FSystemStart.LastMeasure;
    FPage->PendingEmpty = FSystemStart.PendingEmpty;
    // The page's last row keeps its own room below, as before the system.
    for (int r = FPage->RowCount - 1; r >= 0; --r)
        if (FPage->Rows[r]->Flags & lrShown) {
            FPage->Rows[r]->LowerBound = ToEighths(Interval) + FPage->Rows[r]->BottomLine;
            break;
        }
}

bool TCvPageLayouter::ContinueWithNextPiece()
{
    if (FPartView) return false;
    const int k = NextJoinedPiece(FPieceIndex + 1);
    if (k >= FScore.PieceCount()) return false;
    NumberingContinues = true;
    StoreMeasureCount();
    TCvPiece* next = FScore.GetPiece(k);
    next->MeasureNumberOffset = FPiece->MeasureNumberOffset + FPiece->MeasureCount;
    FPiece = next;
    FPieceIndex = k;
    I = 0;
    FPage->PieceIndex = static_cast<uint16_t>(k);
    FPage->SystemNumber = 0;
    FPage->RowNumber = 0;
    FPage->LastMeasure = -1;
    Ended = false;
    return true;
}

void TCvPageLayouter::LayoutSeparatedPieces()
{
    if (FPartView) return;
    TCvPiece* const piece = FPiece;
    const int pieceIndex = FPieceIndex;
    const int measure = I;
    for (int k = 0; k < FScore.PieceCount(); ++k) {
        TCvPiece* separated = FScore.GetPiece(k);
        if (!Separated(separated) ||
            !(separated->SeparatedPage() == 0 || separated->SeparatedPage() == FScore.PageCount + 1))
            continue;
        // On each further page the piece starts again from its formatting,
        // so that its system start and spanners are not added twice.
        if (!separated->MeasureLayouts.empty() && separated->MeasureLayouts[0]->SlotsPlaced) {
            int m = 0;
            while (m < 0xFFFF && FScore.FormatMeasure(k, m)) ++m;
        }
        FPiece = separated;
        FPieceIndex = k;
        NeedSystemRecord();
        I = 0;
        InitSystem();
        SystemSpacing();
        FSystem->Left = separated->SeparatedX();
        FSystem->TopLineY = separated->SeparatedY();
        Y = ToTenths(separated->SeparatedY());
        for (TCvPart* part : separated->Parts()) {
            TCvLayoutSystemPart& sp = *FSystem->Parts[part->Index];
            sp.Part = part;
            sp.System = FSystem;
            sp.FirstRow = FPage->RowCount;
            for (TCvStaff* staff : part->Staves()) {
                TCvLayoutRow& row = NewRow();
                row.RowNumber = static_cast<uint16_t>(RunningIndex(*staff));
                row.SystemPart = &sp;
                row.Staff = staff;
                row.Left = FSystem->Left;
                FSystem->LastRow = FPage->RowCount;
                ++FPage->RowCount;
            }
            sp.LastRow = static_cast<uint16_t>(FPage->RowCount - 1);
        }
        X = FSystem->Left;
        RightLimit = X;
        while (!PieceFinished() && I < 0xFFFF) {
            Width = 0;
            MeasureWidth();
            LyricSpacing();
            ChordSymbolSpacing();
            FRollback.Record = nullptr;
            FRecord->PlacedWidth = static_cast<uint16_t>(std::clamp(Width, 0, 0xFFFF));
            AttachMeasure();
            MeasureNumber();
            SlotPositions();
            FRecord->Left = X;
            FRecord->Right = X + Width;
            ++FSystem->MeasureCount;
            ++I;
            X += Width;
        }
        separated->MeasureCount = I;
        NumbersClearOfKeysAndNotes();
        Spanners(true);
        PlaceSystemMarks();
        const int half = Rnd(Interval * 8 * 96 / 254 / 2);
        FSystem->Top = separated->SeparatedY() - half;
        const int last = FSystem->LastRow;
        FSystem->Bottom = half + (last < FPage->RowCount ? FPage->Rows[last]->BottomLine : 0);
        FSystem->Right = X;
        for (int r = FSystem->FirstRow; r < FPage->RowCount; ++r) FPage->Rows[r]->Right = X;
        Spanners(false);
        SlursClearOfNotes();
        ++FPage->SystemCount;
    }
    FPiece = piece;
    FPieceIndex = pieceIndex;
    I = measure;
}

void TCvPageLayouter::EndPage()
{
    if (FPage->PendingEmpty > 0) --FPage->PendingEmpty;
    ++FScore.PageCount;
}

void TCvPageLayouter::StoreMeasureCount()
{
    if (FPiece) FPiece->MeasureCount = I;
}

// Rollback --------------------------------------------------------------------

void TCvPageLayouter::BeginRollback()
{
    FRollback.Record = FRecord;
    FRollback.CalcCount = FRecord->CalcCount;
    FRollback.ClefWidth = FRecord->ClefWidth;
    FRollback.KeyWidth = FRecord->KeyWidth;
    FRollback.Pointers.clear();
    FRollback.Placements.clear();
    FRollback.Tails.clear();
}

void TCvPageLayouter::Remember(TCvCalcItem*& Field)
{
    if (FRollback.Record) FRollback.Pointers.emplace_back(&Field, Field);
}

void TCvPageLayouter::RememberPlacement(TCvItem* Item)
{
    if (FRollback.Record && Item) FRollback.Placements.emplace_back(Item, Item->Placement());
}

void TCvPageLayouter::Rollback() { Undo(FRollback); }

void TCvPageLayouter::Undo(TRollback& R)
{
    TCvMeasureLayout* record = R.Record;
    if (!record) return;
    // Last change first, so that a field changed twice gets its first value.
    for (auto k = R.Placements.rbegin(); k != R.Placements.rend(); ++k) k->first->SetPlacement(k->second);
    for (auto k = R.Pointers.rbegin(); k != R.Pointers.rend(); ++k) *k->first = k->second;
    for (auto k = R.Tails.rbegin(); k != R.Tails.rend(); ++k) WidenTail(*k->System, k->Measure, k->From, -k->Width);
    record->CalcCount = R.CalcCount;
    record->ClefWidth = R.ClefWidth;
    record->KeyWidth = R.KeyWidth;
    R.Record = nullptr;
}
