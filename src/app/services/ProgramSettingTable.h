/*
 * Lists the program settings once, as rows of an X-macro, and lets each user of the list expand
 * the rows into the form it needs. In this header the rows become the TProgramSettingId
 * enumerators; ProgramSettingTable() expands the same rows into TProgramSetting records. Both
 * expansions keep the order of the rows, so an id is also the index of its record and no second
 * list has to be kept in step. A new setting therefore takes one new row with all six arguments,
 * the default that its kind does not use being filled with 0 or "".
 */
#pragma once

#include <string>
#include <vector>

// The program settings the main window keeps: name (its setter is "Set" +
// name), section, key, kind, default. Byte settings keep the low 8 bits.
// Secret settings are strings kept in the secret store under "section/key",
// never in the settings file.
// clang-format off
#define CV_PROGRAM_SETTINGS(X) \
    X(ToolsHeight, "FProgramModule", "ToolsHeight", Int, 110, "") \
    X(DefaultDuration, "FProgramModule", "DefaultDuration", Int, 128, "") \
    X(IsAttachedEditors, "FProgramModule", "IsAttachedEditors", Bool, 1, "") \
    X(TestFile, "Properties", "TestFile", Str, 0, "") \
    X(ShowHelper, "Properties", "Helper", Bool, 1, "") \
    X(News, "MainForm", "News", Bool, 1, "") \
    X(DisplayNews, "MainForm", "DisplayNews", Bool, 0, "") \
    X(NewsExists, "MainForm", "NewsExists", Bool, 0, "") \
    X(AddState, "Tools", "AddState", Int, 0, "") \
    X(Reverce, "Tools", "Reverce", Bool, 0, "") \
    X(TransportFile, "Tools", "TransportFile", Str, 0, "Default") \
    X(InstrumentFile, "Tools", "InstrumentFile", Str, 0, "Default") \
    X(ToneFile, "Tools", "ToneFile", Str, 0, "Default") \
    X(OutputDevice, "Devices", "OutputDevice", Int, 0, "") \
    X(InputDevice, "Devices", "InputDevice", Int, 0, "") \
    X(RecordQuantize, "Record", "RecordQuantize", Int, 32, "") \
    X(RecordRealTime, "Record", "RecordRealTime", Bool, 0, "") \
    X(RecordTrim, "Record", "RecordTrim", Bool, 0, "") \
    X(RecordMetronome, "Record", "RecordMetronome", Bool, 0, "") \
    X(TwoHands, "Record", "TwoHands", Bool, 1, "") \
    X(PlayRecord, "Record", "PlayRecord", Bool, 0, "") \
    X(FirstVelocity, "Record", "FirstVelocity", Byte, 127, "") \
    X(OtherVelocity, "Record", "OtherVelocity", Byte, 100, "") \
    X(FirstChannel, "Record", "FirstChannel", Byte, 9, "") \
    X(OtherChannel, "Record", "OtherChannel", Byte, 9, "") \
    X(FirstTembr, "Record", "FirstTembr", Byte, 33, "") \
    X(OtherTembr, "Record", "OtherTembr", Byte, 33, "") \
    X(MetronomeDuration, "Record", "MetrDuration", Byte, 1, "") \
    X(DefaultVelocity, "Record", "DefaultVelocity", Int, -1, "") \
    X(PlayMetronome, "Play", "PlayMetronome", Bool, 0, "") \
    X(Volume, "Play", "Volume", Int, 65535, "") \
    X(SaveBackUp, "Editor", "SaveBackUp", Bool, 1, "") \
    X(LimitBackUp, "Editor", "LimitBackUp", Bool, 1, "") \
    X(CountBackUp, "Editor", "CountBackUp", Int, 1, "") \
    X(AutoSave, "Editor", "AutoSave", Bool, 0, "") \
    X(IntervalAutosave, "Editor", "IntervalAutosave", Int, 0, "") \
    X(AutoPages, "Effects", "AutoPages", Bool, 0, "") \
    X(AutoEffect, "Effects", "AutoEffect", Bool, 1, "") \
    X(AutoVelocity, "Effects", "AutoVelocity", Bool, 1, "") \
    X(AutoFillMeasure, "Effects", "AutoFillMeasure", Int, 1, "") \
    X(AutoMeasure, "Effects", "AutoMeasure", Bool, 1, "") \
    X(InvertText, "Effects", "InvertText", Bool, 0, "") \
    X(PlayPiano, "Effects", "PlayPiano", Bool, 1, "") \
    X(PlayGuitar, "Effects", "PlayGuitar", Bool, 1, "") \
    X(PlayMouse, "Effects", "PlayMouse", Bool, 1, "") \
    X(PlayDrag, "Effects", "PlayDrag", Bool, 1, "") \
    X(PlayMIDI, "Effects", "PlayMIDI", Bool, 1, "") \
    X(ShowNoteHint, "Effects", "ShowNoteHint", Bool, 1, "") \
    X(ShowPianoNote, "Effects", "ShowPianoNote", Bool, 1, "") \
    X(EffectStaccato, "Effects", "Staccato", Int, 4, "") \
    X(EffectArpeggio, "Effects", "Arpeggio", Int, 2, "") \
    X(EffectFermata, "Effects", "Fermata", Int, 1, "") \
    X(DynamicPianoPianissimo, "Dinamics", "PianoPianissimo", Int, 44, "") \
    X(DynamicPianissimo, "Dinamics", "Pianissimo", Int, 49, "") \
    X(DynamicPiano, "Dinamics", "Piano", Int, 54, "") \
    X(DynamicMezzoPiano, "Dinamics", "MezzoPiano", Int, 59, "") \
    X(DynamicFortePiano, "Dinamics", "FortePiano", Int, 64, "") \
    X(DynamicMezzoForte, "Dinamics", "MezzoForte", Int, 69, "") \
    X(DynamicForte, "Dinamics", "Forte", Int, 74, "") \
    X(DynamicFortissimo, "Dinamics", "Fortissimo", Int, 79, "") \
    X(DynamicForteFortissimo, "Dinamics", "ForteFortissimo", Int, 84, "") \
    X(DynamicSForzato, "Dinamics", "SForzato", Int, 54, "") \
    X(DynamicExtraForzato, "Dinamics", "ExtraForzato", Int, 74, "") \
    X(DynamicForzando, "Dinamics", "Forzando", Int, 84, "") \
    X(DynamicSForzando, "Dinamics", "SForzando", Int, 94, "") \
    X(DynamicTremolo, "Dinamics", "Tremolo", Int, -20, "") \
    X(DynamicCrechendo, "Dinamics", "Crechendo", Int, 20, "") \
    X(DynamicDiminuendo, "Dinamics", "Diminuendo", Int, 20, "") \
    X(DynamicAccentus, "Dinamics", "Accentus", Int, 20, "") \
    X(DynamicBracket, "Dinamics", "Bracket", Int, -20, "") \
    X(NoteStyle, "Music", "NoteStyle", Int, 0, "") \
    X(TextFontName, "Music", "FontName", Str, 0, "Arial") \
    X(TextFontSize, "Music", "FontSize", Int, 10, "") \
    X(TextColor, "Music", "TextColor", Int, 0, "") \
    X(FlazholetName, "Music", "FlazholetName", Str, 0, "Fl.") \
    X(FrameOrientation, "Music", "FrameOrientation", Byte, 0, "") \
    X(TabulatureStyle, "Music", "TabulatureStyle", Byte, 0, "") \
    X(PublishAddress, "Mail", "PublishAddress", Str, 0, "") \
    X(SMTPServer, "Mail", "SMTPServer", Str, 0, "") \
    X(MailUserId, "Mail", "UserId", Str, 0, "") \
    X(MailPassword, "Mail", "Password", Secret, 0, "") \
    X(MailAddress, "Mail", "Address", Str, 0, "") \
    X(MailName, "Mail", "MailName", Str, 0, "") \
    X(MailPort, "Mail", "Port", Int, 25, "") \
    X(MailAuthentication, "Mail", "Authentication", Bool, 0, "") \
    X(MailSecurity, "Mail", "Security", Str, 0, "TLS")
// clang-format on

enum TProgramSettingKind { pskInt, pskBool, pskByte, pskStr, pskSecret };

// Ids count up from 0 in row order: psToolsHeight is 0, psDefaultDuration 1, psIsAttachedEditors
// 2. psCount comes after the last row and so equals the number of settings; it is no index into
// the table. A row put in the middle shifts the ids after it, so an id's number holds within one
// build only, while section and key name the value in the file.
enum TProgramSettingId {
// Takes only the first argument of a row and pastes it to the prefix: the Volume row gives
// psVolume. The comma belongs to the macro because the rows have none between them. A row named
// Count would clash with psCount and not compile.
#define CV_SETTING_ID(Name, Section, Key, Kind, IntDefault, StrDefault) ps##Name,
    // The helper macro is dropped right after this expansion, since the rows are expanded
    // elsewhere with a different one.
    CV_PROGRAM_SETTINGS(CV_SETTING_ID)
#undef CV_SETTING_ID
        psCount
};

// The table fills this struct by position from the row macro, so the order of the fields must stay
// that of the row's arguments. The texts are string literals, which live as long as the program
// and are never freed.
struct TProgramSetting {
    // The row's first argument turned into text, without the id's prefix: psEffectStaccato has the
    // name "EffectStaccato".
    const char* Name;
    // Spelled exactly as in the row, "Dinamics" included; a changed spelling would no longer match
    // values stored under the old one.
    const char* Section;
    // May differ from Name: MetronomeDuration is stored as "MetrDuration", and ShowHelper as
    // "Helper".
    const char* Key;
    // Says which of the two defaults counts: IntDefault for Int, Bool and Byte, StrDefault for
    // Str. The row gives the bare word, and the table pastes psk before it, so Byte becomes
    // pskByte.
    TProgramSettingKind Kind;
    // 0 or 1 for a Bool, and below zero for some Int rows, such as -1 for DefaultVelocity. A Byte
    // default has to lie in 0..255, as only the low 8 bits are kept: 256 would turn into 0.
    int IntDefault;
    // Empty in the rows of the number kinds and in the Secret row, so that a password has no
    // preset value.
    const char* StrDefault;
};

// The table, indexed by TProgramSettingId.
const std::vector<TProgramSetting>& ProgramSettingTable();
