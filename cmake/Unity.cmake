# Sources kept out of the unity batches: each declares a helper, constant or
# alias under a name that a neighbour in its batch also uses, or includes a
# header that cannot stand beside another (two key-event aliases).
set(CV_UNITY_SKIP
  src/app/dialogs/ExportWave.cpp
  src/app/dialogs/FrameDialogs.cpp
  src/app/dialogs/InstrumentDialogs.cpp
  src/app/dialogs/MarkDialogs.cpp
  src/app/dialogs/PropertyDialogs.cpp
  src/app/dialogs/SectionForm.cpp
  src/app/dialogs/ToneDialogs.cpp
  src/app/dialogs/TransportDialogs.cpp
  src/app/dialogs/VSTDialogs.cpp
  src/app/help/ShowModule.cpp
  src/app/palettes/ChooseTembr.cpp
  src/app/palettes/Design.cpp
  src/app/palettes/DesignChoosers.cpp
  src/app/palettes/Expanded.cpp
  src/app/palettes/Intervals.cpp
  src/app/palettes/Keyboard.cpp
  src/app/palettes/Notes.cpp
  src/app/palettes/PlayViews.cpp
  src/app/palettes/Recording.cpp
  src/app/palettes/Terms.cpp
  src/controls/ECMenuItem.cpp
  src/platform/IniFile.cpp
  src/platform/Mail.cpp
  src/platform/qt/midi/Lv2Host.cpp
  src/platform/qt/net/CurlSmtp.cpp
  src/score/edit/NotesPaste.cpp
  src/score/edit/SelectionStems.cpp
  src/score/exchange/MidiFileWriter.cpp
  src/score/exchange/MidiNotePlacement.cpp
  src/score/exchange/MidiScoreBuilder.cpp
  src/score/exchange/MusicXMLReaderNotes.cpp
  src/score/exchange/MusicXMLTokenizer.cpp
  src/score/exchange/MusicXMLValues.cpp
  src/score/exchange/MusicXMLWriterNotes.cpp
  src/score/input/WindowHandleFeedback.cpp
  src/score/input/WindowSelectionMove.cpp
  src/score/input/WindowText.cpp
  src/score/layout/MarkMetrics.cpp
  src/score/layout/RowPlacement.cpp
  src/score/model/MeasureBeams.cpp
  src/score/model/MeasureTime.cpp
  src/score/render/PaintNoteMarks.cpp
  src/score/render/PaintRepeats.cpp
  src/score/render/PaintSigns.cpp
  src/score/ui/ImportMIDI.cpp
  src/score/ui/PlayBackEditor.cpp
  tests/score/edit/ColumnMarksTest.cpp
  tests/score/edit/SelectionPitchTest.cpp
  tests/score/exchange/MidiWriterTest.cpp
  tests/score/exchange/MusicXMLReaderNotationTest.cpp
  tests/score/exchange/MusicXMLReaderTest.cpp
  tests/score/exchange/MusicXMLWriterTest.cpp
  tests/score/input/WindowHandleFeedbackTest.cpp
  tests/score/input/WindowHandlesTest.cpp
  tests/score/input/WindowSelectionMoveTest.cpp
  tests/score/layout/EffectsTest.cpp
  tests/score/layout/PageCoordinatesTest.cpp
  tests/score/model/LegacyRoundTripTest.cpp
  tests/score/model/MeasureTest.cpp
  tests/score/model/MeasureTimeTest.cpp
  tests/score/model/MeasureVoicePropertyTest.cpp
  tests/score/model/ScoreFileFuzzTest.cpp
  tests/score/qt/ScorePicturesQtTest.cpp
  tests/score/render/GlyphPainterTest.cpp
  tests/score/render/HeadPainterTest.cpp
  tests/score/render/MarkPainterTest.cpp
  tests/score/render/RepeatPainterTest.cpp
  tests/score/render/SignPainterTest.cpp
  tests/score/render/TempoMarkPainterTest.cpp
  tests/score/render/WindowPaintTest.cpp
  tests/score/ui/ImportMIDITest.cpp
  tests/score/ui/LanePicturesTest.cpp
  tests/score/ui/TermSettingsTest.cpp
)

# Applied once every folder of the build has made its targets.
function(cv_apply_unity_skip)
  if(NOT CV_UNITY)
    return()
  endif()
  set(files)
  foreach(f IN LISTS CV_UNITY_SKIP)
    list(APPEND files "${PROJECT_SOURCE_DIR}/${f}")
  endforeach()
  set_source_files_properties(${files}
    DIRECTORY "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/app" "${PROJECT_SOURCE_DIR}/src/controls"
              "${PROJECT_SOURCE_DIR}/src/webcontrol" "${PROJECT_SOURCE_DIR}/tests"
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
