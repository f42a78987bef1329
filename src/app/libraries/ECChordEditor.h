#pragma once

#include "platform/Canvas.h"
#include "platform/Object.h"
#include "score/model/items/Chord.h"

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

// A chord-name token with the box the layout gives it, in client pixels.
struct TECChordToken {
    uint8_t Size = 0;  // points
    uint8_t Style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    uint8_t Anchor = 0;
    int16_t Level = 0; // StepY steps, positive downward
    std::string Text;  // bytes of the 8-bit code page, one a character
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    // The five style bytes and the text, as chord descriptions keep them.
    TCvChordRecord Record() const;
    static TECChordToken FromRecord(const TCvChordRecord& Record);
};

// Edits a chord name as a row of tokens, each with its own size and style,
// each after another token and raised or lowered in steps. The first FixCount
// tokens are not changed by typing, Delete or Backspace.
class TECChordEditor : public QWidget, public TObject {
public:
    explicit TECChordEditor(QWidget* AParent = nullptr);

    int StepY() const { return FStepY; }
    void SetStepY(int Value);
    int FixCount = 0;
    TColor Color = clWhite;
    TFont Font;

    std::vector<TECChordToken>& Tokens() { return FTokens; }
    const std::vector<TECChordToken>& Tokens() const { return FTokens; }
    // Copies the records in (and lays them out) or out.
    void SetTokens(const std::vector<TCvChordRecord>& Records);
    std::vector<TCvChordRecord> GetTokens() const;

    int CurrentIndex() const { return FCurrent; }
    int Caret() const { return FCaret; }

    void LayoutTokens();
    void ClearTokens();
    void SetCurrentIndex(int Index);
    void SetCurrentToken(int Index);
    void MoveTokenLeft();
    void MoveTokenRight();
    void MoveTokenUp();
    void MoveTokenDown();
    void AddToken();

    // The key and character handling of the control.
    void KeyDown(int Key, bool Shift, bool Ctrl);
    void TypeChar(char32_t Char);
    void PressAt(int X, int Y);

    QImage PaintImage();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool focusNextPrevChild(bool) override { return false; } // the arrows and Tab stay here

private:
    TFont TokenFont(const TECChordToken& Token) const;
    int TextWidth(const TECChordToken& Token, const std::string& Text) const;
    TECChordToken* Current();
    int Count() const { return static_cast<int>(FTokens.size()); }
    void Clamp();
    void Changed();
    // Appends an empty token after the current one, anchored to it, at its level + Step.
    void StartTokenAfterCurrent(int Step);
    void RemoveToken(int Index);

    int FStepY = 3;
    std::vector<TECChordToken> FTokens;
    int FCurrent = 0;
    int FCaret = 0;
    bool FFocused = false;
};
