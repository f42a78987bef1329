/*
 * Packs colours into one signed integer that holds either an RGB value or a reference to an entry
 * in the system colour table. The sign tells them apart: system colours are negative, and
 * ColorToRGB looks up just those. Resolve a colour before taking its components.
 */
#pragma once

#include <cstdint>

// Colours are Windows colour values: 0x00BBGGRR, red in the low byte. System
// colours carry 0x80000000 and the index of the Windows system colour.
using TColor = int32_t;

// RGB(166, 202, 240) is 0xF0CAA6, the value of clSkyBlue.
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }
// The cast keeps the low byte. On an unresolved system colour that is its index: clWindow would
// give 5.
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>(c >> 16); }

constexpr TColor clBlack = 0x000000;
// Written blue first, so 0x000080 is a dark red and 0x800000 a dark blue.
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
// Same value as clSilver, as clDkGray is the same as clGray; code cannot tell the two names apart,
// and a switch cannot list both.
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// This value and clDefault lie above 0xFFFFFF, so RGB never produces them. They are positive, so
// ColorToRGB returns them unchanged, and drawing code has to handle them before it splits a colour
// into components.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Combined as unsigned, because 0x80000000 does not fit a positive int32_t; the cast then makes
// the result negative.
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }

// Each index is a position in the SysColors table, so the two must keep the same order.
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
// Index 25 has no name here, but the table keeps an entry for it so that the later ones stay in
// place.
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// One more than the highest index, 30. It sizes the table and bounds the index checks, so a colour
// added at the end must raise it.
constexpr int kSystemColorCount = 31;

// The RGB value of a system colour index (0 for an unknown index), and its
// replacement, for a backend that takes the desktop's palette.
TColor GetSysColor(int index);
// Keeps the low 24 bits only, so a stored entry is never itself a system colour and one lookup
// resolves it. An unknown index is ignored.
void SetSysColor(int index, TColor rgb);

// System colours resolved to their RGB value; other values unchanged.
TColor ColorToRGB(TColor color);
