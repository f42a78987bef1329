/*
 * Edits a chord name held as a flat list of text runs, where a later run starts at the right edge
 * of an earlier one and sits some steps above or below the base line. Keys, characters and mouse
 * presses change the list, the current index or the caret. Edits of text, anchor or level go
 * through Changed, which lays out the boxes again before the repaint, because painting and hit
 * testing take their positions from the stored boxes. Replacing the list leaves the index and
 * caret alone, so they can lie past its end; Current then gives null.
 */
#include "libraries/ECChordEditor.h"

#include "platform/qt/QtCanvas.h"
#include "platform/Text.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TCvChordRecord TECChordToken::Record() const
{
    TCvChordRecord record;
    record.Settings[ChordRecordSettings::FontSize] = Size;
    record.Settings[ChordRecordSettings::FontStyle] = Style;
    record.SetAnchor(Anchor);
    record.SetLevel(Level);
    record.Text = Text;
    return record;
}

// The box stays zero here, so LayoutTokens has to run before the token is painted or hit.
TECChordToken TECChordToken::FromRecord(const TCvChordRecord& Record)
{
    TECChordToken token;
    token.Size = Record.Settings[ChordRecordSettings::FontSize];
    token.Style = Record.Settings[ChordRecordSettings::FontStyle];
    token.Anchor = Record.Anchor();
    token.Level = Record.Level();
    token.Text = Record.Text;
    return token;
}

TECChordEditor::TECChordEditor(QWidget* AParent) : QWidget(AParent)
{
    // Qt then skips clearing the background; PaintImage fills the whole client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// Levels count in these steps, so the boxes must be rebuilt: level 2 lies 6 pixels down with a
// step of 3 and 10 with a step of 5.
void TECChordEditor::SetStepY(int Value)
{
    FStepY = Value;
    LayoutTokens();
    update();
}

void TECChordEditor::SetTokens(const std::vector<TCvChordRecord>& Records)
{
    FTokens.clear();
    for (const TCvChordRecord& record : Records) FTokens.push_back(TECChordToken::FromRecord(record));
    LayoutTokens();
    update();
}

std::vector<TCvChordRecord> TECChordEditor::GetTokens() const
{
    std::vector<TCvChordRecord> records;
    for (const TECChordToken& token : FTokens) records.push_back(token.Record());
    return records;
}

TFont TECChordEditor::TokenFont(const TECChordToken& Token) const
{
    TFont font = Font;
    font.SetSize(Token.Size);
    font.Style = Token.Style;
    return font;
}

// Measures on a one-pixel image, since a canvas needs something to draw on. The parameter Text
// does not hide the namespace in Text::AnsiToUtf8, as lookup before "::" skips variables.
int TECChordEditor::TextWidth(const TECChordToken& Token, const std::string& Text) const
{
    QImage probe(1, 1, QImage::Format_RGB32);
    TQtCanvas canvas(&probe);
    canvas.SetFont(TokenFont(Token));
    return canvas.TextWidth(Text::AnsiToUtf8(Text));
}

// Places the tokens in list order, so an anchor's Right is known before a token that follows it
// needs it. Vertically the baseline offset grows until the highest token touches 0.
void TECChordEditor::LayoutTokens()
{
    QImage probe(1, 1, QImage::Format_RGB32);
    TQtCanvas canvas(&probe);
    int x = 0, offset = 0;
    for (size_t i = 0; i < FTokens.size(); ++i) {
        TECChordToken& token = FTokens[i];
        canvas.SetFont(TokenFont(token));
        // An anchor that is not an earlier token is ignored, and x runs on from the token before.
        // The first token thus starts at 0 whatever its anchor.
        if (token.Anchor < i) x = FTokens[token.Anchor].Right;
        token.Left = x;
        x += canvas.TextWidth(Text::AnsiToUtf8(token.Text));
        token.Right = x;
        // Measured on a fixed letter, so an empty token still has a height for its caret.
        const int h = canvas.TextHeight("A");
        const int v = token.Level * FStepY + offset - h;
        // This token would stick out above the top: lower the baseline and the tokens already
        // placed. With a step of 3 and height 12, a first token at level 0 gets offset 12 and box
        // 0 to 12; a second at level -2 gives v = -6, so the offset becomes 18, the first moves to
        // 6 to 18 and the second takes 0 to 12.
        if (v < 0) {
            offset -= v;
            for (size_t k = 0; k < i; ++k) {
                FTokens[k].Top -= v;
                FTokens[k].Bottom -= v;
            }
        }
        token.Bottom = token.Level * FStepY + offset;
        token.Top = token.Bottom - h;
    }
}

void TECChordEditor::ClearTokens()
{
    FTokens.clear();
    update();
}

void TECChordEditor::SetCurrentIndex(int Index)
{
    FCurrent = Index;
    update();
}

void TECChordEditor::SetCurrentToken(int Index)
{
    if (Index == FCurrent) return;
    FCurrent = Index;
    update();
}

TECChordToken* TECChordEditor::Current()
{
    return FCurrent >= 0 && FCurrent < Count() ? &FTokens[static_cast<size_t>(FCurrent)] : nullptr;
}

void TECChordEditor::Changed()
{
    LayoutTokens();
    update();
}

void TECChordEditor::MoveTokenLeft()
{
    TECChordToken* token = Current();
    // Anchor is an unsigned byte, so going below 0 would wrap to 255.
    if (!token || token->Anchor == 0) return;
    --token->Anchor;
    Changed();
}

void TECChordEditor::MoveTokenRight()
{
    TECChordToken* token = Current();
    // A token may only follow an earlier one: token 3 can be anchored to token 2 at most. For
    // token 0 the limit is -1, so it is refused at once.
    if (!token || token->Anchor >= FCurrent - 1) return;
    ++token->Anchor;
    Changed();
}

void TECChordEditor::MoveTokenUp()
{
    if (TECChordToken* token = Current()) {
        --token->Level;
        Changed();
    }
}

void TECChordEditor::MoveTokenDown()
{
    if (TECChordToken* token = Current()) {
        ++token->Level;
        Changed();
    }
}

void TECChordEditor::StartTokenAfterCurrent(int Step)
{
    // The new token goes at the end and becomes current, so that the token that
    // followed the current one keeps its place.
    const TECChordToken* previous = Current();
    // Read the previous level before push_back, which may move the vector's storage and leave the
    // pointer dangling.
    TECChordToken token;
    token.Size = static_cast<uint8_t>(Font.Size());
    token.Anchor = static_cast<uint8_t>(std::clamp(FCurrent, 0, 255));
    token.Level = static_cast<int16_t>((previous ? previous->Level : 0) + Step);
    FTokens.push_back(token);
    FCurrent = Count() - 1;
    FCaret = 0;
    Changed();
}

void TECChordEditor::AddToken()
{
    if (FTokens.empty()) return;
    StartTokenAfterCurrent(0);
}

// Neither lays out nor moves the current index; the caller does what is needed and then calls
// Changed.
void TECChordEditor::RemoveToken(int Index)
{
    if (Index >= 0 && Index < Count()) FTokens.erase(FTokens.begin() + Index);
}

// An empty list gives -1, so KeyDown returns on an empty list before it calls this.
void TECChordEditor::Clamp()
{
    if (FCurrent >= Count()) FCurrent = Count() - 1;
}

void TECChordEditor::KeyDown(int Key, bool Shift, bool Ctrl)
{
    const int n = Count();
    // Looks up the current token at each call, so it follows a change of FCurrent made just
    // before.
    auto length = [&]() { return Current() ? static_cast<int>(Current()->Text.size()) : 0; };
    switch (Key) {
    case Qt::Key_Left:
        if (n == 0) return;
        if (Shift)
            MoveTokenLeft();
        else if (!Ctrl && FCaret > 0) {
            --FCaret;
            update();
        } else if (FCurrent > 0) {
            // An index past the end may come down to 0, and then there is no token further left to
            // enter.
            Clamp();
            if (FCurrent <= 0) break;
            // An empty token disappears when the caret leaves it to the left. Removing it before
            // the index steps back keeps the index on the token before it.
            if (Current()->Text.empty()) RemoveToken(FCurrent);
            --FCurrent;
            FCaret = Ctrl ? 0 : length();
            Changed();
        }
        break;
    case Qt::Key_Right:
        if (n == 0) return;
        if (Shift) {
            MoveTokenRight();
            break;
        }
        Clamp();
        // One byte is one character here, so a caret step is one byte. With Ctrl the rest of the
        // token is skipped, and on the last token nothing moves.
        if (!Ctrl && FCaret < length())
            ++FCaret;
        else if (FCurrent < n - 1) {
            ++FCurrent;
            FCaret = 0;
        }
        update();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (n == 0) return;
        const bool up = Key == Qt::Key_Up;
        if (Ctrl && Current() && !Current()->Text.empty())
            StartTokenAfterCurrent(up ? -1 : 1);
        else if (Shift) // Ctrl on an empty token: as without Ctrl
            up ? MoveTokenUp() : MoveTokenDown();
        else if (up && FCurrent < n - 1) {
            // Up without a modifier goes to the next token in the list and Down to the previous
            // one, whatever their levels on screen.
            ++FCurrent;
            FCaret = length();
            update();
        } else if (!up && FCurrent > 0) {
            --FCurrent;
            FCaret = 0;
            update();
        }
        break;
    }
    case Qt::Key_Home:
        if (n == 0) return;
        if (!Ctrl)
            FCaret = 0;
        else if (FCurrent > 0 || FCaret > 0)
            FCurrent = 0, FCaret = 0;
        update();
        break;
    case Qt::Key_End:
        if (n == 0) return;
        Clamp();
        if (Ctrl && (FCurrent < n - 1 || FCaret < length())) FCurrent = n - 1;
        FCaret = length();
        update();
        break;
    case Qt::Key_Insert: AddToken(); break;
    case Qt::Key_Delete: {
        // With FixCount at 0 or more this also turns away a negative index.
        if (FCurrent < FixCount) break;
        TECChordToken* token = Current();
        if (token && FCaret < length()) {
            token->Text.erase(static_cast<size_t>(std::max(FCaret, 0)), 1);
            // At the end of the text the deletion reaches into the next token: its first character
            // goes, or the whole token if it is empty. The caret stays where it is.
            Changed();
        } else if (FCurrent < n - 1) {
            TECChordToken& next = FTokens[static_cast<size_t>(FCurrent + 1)];
            if (next.Text.empty())
                RemoveToken(FCurrent + 1);
            else
                next.Text.erase(0, 1);
            Changed();
        }
        break;
    }
    case Qt::Key_Backspace: {
        if (FCurrent < FixCount) break;
        TECChordToken* token = Current();
        if (FCaret > 0 && token) {
            FCaret = std::min(FCaret, length());
            token->Text.erase(static_cast<size_t>(FCaret - 1), 1);
            --FCaret;
            // At the start of a token the deletion reaches into the previous one, which must not
            // be a fixed one: with FixCount 1, token 1 cannot eat into token 0. The last test
            // allows an index one past the end, whose previous token still exists.
            Changed();
        } else if (FCaret == 0 && FCurrent > FixCount && FCurrent - 1 < n) {
            // Removing the later token leaves the index of the previous one valid, so it can be
            // used right after.
            if (token && token->Text.empty()) RemoveToken(FCurrent);
            --FCurrent;
            std::string& text = FTokens[static_cast<size_t>(FCurrent)].Text;
            if (!text.empty()) text.pop_back();
            FCaret = static_cast<int>(text.size());
            Changed();
        }
        break;
    }
    default: break;
    }
}

void TECChordEditor::TypeChar(char32_t Char)
{
    // Control characters such as Return and Tab arrive as text too and are dropped here.
    if (Char < 32 || FCurrent < FixCount) return;
    std::u32string one(1, Char);
    const std::string ansi = Text::Utf8ToAnsi(Text::Utf32ToUtf8(one));
    if (ansi.empty()) return;
    // The first character typed into an empty editor gets here, with index 0 and no tokens, and
    // creates the token that receives it.
    if (FCurrent >= Count()) {
        TECChordToken token;
        token.Size = static_cast<uint8_t>(Font.Size());
        FTokens.push_back(token);
        FCurrent = Count() - 1;
        FCaret = 0;
    }
    if (FCurrent < 0) return;
    std::string& text = FTokens[static_cast<size_t>(FCurrent)].Text;
    // A caret past the end (the token changed under it) types at the end.
    FCaret = std::clamp(FCaret, 0, static_cast<int>(text.size()));
    text.insert(static_cast<size_t>(FCaret), ansi);
    FCaret += static_cast<int>(ansi.size());
    Changed();
}

// The search goes on after a hit, so where boxes overlap the last token wins, which is also the
// one painted on top. An empty token has no width and cannot be hit. A press outside the boxes
// keeps the index and caret.
void TECChordEditor::PressAt(int X, int Y)
{
    for (int i = 0; i < Count(); ++i) {
        const TECChordToken& token = FTokens[static_cast<size_t>(i)];
        if (X < token.Left || X >= token.Right || Y < token.Top || Y >= token.Bottom) continue;
        FCurrent = i;
        int x = token.Left;
        FCaret = static_cast<int>(token.Text.size());
        for (size_t k = 0; k < token.Text.size(); ++k) {
            // The caret goes before the first character whose right edge lies beyond X. With Left
            // 10 and two characters 8 wide, X = 20 passes the edge at 18 and stops at 26, giving
            // caret 1.
            x += TextWidth(token, token.Text.substr(k, 1));
            if (x > X) {
                FCaret = static_cast<int>(k);
                break;
            }
        }
    }
    update();
}

QImage TECChordEditor::PaintImage()
{
    // A QImage of zero width or height is null and cannot be painted on, hence at least one pixel.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    TQtCanvas canvas(&image);
    canvas.SetBrushStyle(bsSolid);
    canvas.SetBrushColor(Color);
    canvas.FillRect({0, 0, width(), height()});
    canvas.SetBrushStyle(bsClear);
    for (int i = 0; i < Count(); ++i) {
        const TECChordToken& token = FTokens[static_cast<size_t>(i)];
        TFont font = TokenFont(token);
        font.Color = i == FCurrent ? clRed : Font.Color;
        canvas.SetFont(font);
        canvas.TextOut(token.Left, token.Top, Text::AnsiToUtf8(token.Text));
    }
    if (FFocused) {
        canvas.SetPenColor(clBlack);
        canvas.SetPenWidth(2);
        // Without a current token, as in an empty editor, a short caret stands at the left edge.
        int x = 1, top = 0, bottom = 12;
        if (FCurrent >= 0 && FCurrent < Count()) {
            const TECChordToken& token = FTokens[static_cast<size_t>(FCurrent)];
            const size_t chars = std::min(static_cast<size_t>(std::max(FCaret, 0)), token.Text.size());
            x = token.Left + TextWidth(token, token.Text.substr(0, chars)) + 1;
            top = token.Top;
            bottom = token.Bottom;
        }
        canvas.MoveTo(x, top);
        canvas.LineTo(x, bottom);
    }
    return image;
}

void TECChordEditor::paintEvent(QPaintEvent*)
{
    const QImage image = PaintImage();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TECChordEditor::mousePressEvent(QMouseEvent* Event)
{
    QWidget::mousePressEvent(Event);
    setFocus();
    const QPoint p = Event->position().toPoint();
    PressAt(p.x(), p.y());
}

void TECChordEditor::keyPressEvent(QKeyEvent* Event)
{
    const bool shift = Event->modifiers() & Qt::ShiftModifier, ctrl = Event->modifiers() & Qt::ControlModifier;
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: KeyDown(Event->key(), shift, ctrl); return;
    default: break;
    }
    // A character comes with Shift alone: Ctrl, Alt and Meta make commands, not text.
    const bool command = Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = Event->text();
    if (!text.isEmpty() && !command) {
        // One key press can deliver several characters, and toUcs4 joins surrogate pairs into one.
        // Return also ends here: TypeChar ignores it, but the key is not passed on to the parent.
        for (char32_t c : text.toUcs4()) TypeChar(c);
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TECChordEditor::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    FFocused = true;
    update();
}

void TECChordEditor::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    FFocused = false;
    update();
}
