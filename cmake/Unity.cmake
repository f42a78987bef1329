# Sources kept out of the unity batches: each declares a helper, constant or
# alias under a name that another source of its target also uses. The list is
# found by compiling each target's sources as one translation unit
# (scripts/check-unity.py), so it holds whatever the batches are.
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
  src/controls/ECImageTrack.cpp
  src/controls/ECMenuItem.cpp
  src/controls/ECPropertyView.cpp
  src/controls/ECStringGrid.cpp
  src/controls/PropInplaceEditor.cpp
  src/platform/FormatSettings.cpp
  src/platform/IniFile.cpp
  src/platform/Mail.cpp
  src/platform/Paths.cpp
  src/platform/ScreenCanvas.cpp
  src/platform/qt/midi/Lv2Host.cpp
  src/platform/qt/net/CurlSmtp.cpp
  src/score/edit/KeySignatures.cpp
  src/score/edit/NotesPaste.cpp
  src/score/edit/RecordedEntry.cpp
  src/score/edit/SelectionAttributes.cpp
  src/score/edit/SelectionPitch.cpp
  src/score/edit/SelectionStems.cpp
  src/score/edit/StructureEdits.cpp
  src/score/edit/WindowClipboard.cpp
  src/score/exchange/MidiFileReader.cpp
  src/score/exchange/MidiFileWriter.cpp
  src/score/exchange/MidiNotePlacement.cpp
  src/score/exchange/MidiScoreBuilder.cpp
  src/score/exchange/MusicXMLReaderNotes.cpp
  src/score/exchange/MusicXMLTokenizer.cpp
  src/score/exchange/MusicXMLValues.cpp
  src/score/exchange/MusicXMLWriterNotes.cpp
  src/score/input/WindowCursorMoves.cpp
  src/score/input/WindowDelete.cpp
  src/score/input/WindowDrawingOrder.cpp
  src/score/input/WindowHandleFeedback.cpp
  src/score/input/WindowQueries.cpp
  src/score/input/WindowSelection.cpp
  src/score/input/WindowSelectionMove.cpp
  src/score/input/WindowText.cpp
  src/score/layout/ColumnItems.cpp
  src/score/layout/Effects.cpp
  src/score/layout/MarkMetrics.cpp
  src/score/layout/NoteMetrics.cpp
  src/score/layout/PageCoordinates.cpp
  src/score/layout/PlayOrder.cpp
  src/score/layout/RowPlacement.cpp
  src/score/layout/SystemStarts.cpp
  src/score/model/MeasureBeams.cpp
  src/score/model/MeasureTime.cpp
  src/score/model/file/LegacyMeasureReader.cpp
  src/score/model/items/GraphicFile.cpp
  src/score/play/RecordInput.cpp
  src/score/play/WindowPlay.cpp
  src/score/render/ObjectPainter.cpp
  src/score/render/PaintGlyphMarks.cpp
  src/score/render/PaintNoteMarks.cpp
  src/score/render/PaintRepeats.cpp
  src/score/render/PaintSigns.cpp
  src/score/render/PaintTempoMarks.cpp
  src/score/render/PaintTexts.cpp
  src/score/render/WindowGeometry.cpp
  src/score/ui/ImportMIDI.cpp
  src/score/ui/PlayBackEditor.cpp
  tests/controls/ECMenuWindowTest.cpp
  tests/controls/ECPropertyViewTest.cpp
  tests/controls/ECStringGridTest.cpp
  tests/controls/EcCalendarTest.cpp
  tests/score/edit/ColumnMarksTest.cpp
  tests/score/edit/KeySignaturesTest.cpp
  tests/score/edit/SelectionAttributesTest.cpp
  tests/score/edit/SelectionPitchTest.cpp
  tests/score/edit/StructureEditsTest.cpp
  tests/score/edit/SwingPairsTest.cpp
  tests/score/exchange/MidiFuzzTest.cpp
  tests/score/exchange/MidiPlacementRecordTest.cpp
  tests/score/exchange/MidiReaderTest.cpp
  tests/score/exchange/MidiScoreBuildTest.cpp
  tests/score/exchange/MidiWriterTest.cpp
  tests/score/exchange/MusicXMLReaderAttributesTest.cpp
  tests/score/exchange/MusicXMLReaderNotationTest.cpp
  tests/score/exchange/MusicXMLReaderTest.cpp
  tests/score/exchange/MusicXMLTokenizerTest.cpp
  tests/score/exchange/MusicXMLWriterTest.cpp
  tests/score/input/WindowHandleFeedbackTest.cpp
  tests/score/input/WindowHandlesTest.cpp
  tests/score/input/WindowMoveFeedbackTest.cpp
  tests/score/input/WindowSelectionMoveTest.cpp
  tests/score/layout/DynamicsTest.cpp
  tests/score/layout/EffectsTest.cpp
  tests/score/layout/MarkMetricsTest.cpp
  tests/score/layout/NoteMetricsTest.cpp
  tests/score/layout/PageCoordinatesTest.cpp
  tests/score/layout/PlayOrderTest.cpp
  tests/score/model/ChordFrameTest.cpp
  tests/score/model/ElementOwnerTest.cpp
  tests/score/model/ElementRoundTripTest.cpp
  tests/score/model/ElementSkewTest.cpp
  tests/score/model/GraphicObjectTest.cpp
  tests/score/model/ItemFuzzTest.cpp
  tests/score/model/LegacyReaderTest.cpp
  tests/score/model/LegacyRoundTripTest.cpp
  tests/score/model/MarkTest.cpp
  tests/score/model/MeasureBeamsTest.cpp
  tests/score/model/MeasureTest.cpp
  tests/score/model/MeasureTimeTest.cpp
  tests/score/model/MeasureVoicePropertyTest.cpp
  tests/score/model/NoteTest.cpp
  tests/score/model/PageTest.cpp
  tests/score/model/PartTest.cpp
  tests/score/model/PieceFuzzTest.cpp
  tests/score/model/PieceTest.cpp
  tests/score/model/ScoreFileFuzzTest.cpp
  tests/score/model/ScoreFileTest.cpp
  tests/score/model/ScoreSettingsTest.cpp
  tests/score/model/ScoreTest.cpp
  tests/score/model/StaffVoiceTest.cpp
  tests/score/play/PlayerTest.cpp
  tests/score/qt/ScorePicturesQtTest.cpp
  tests/score/qt/ScoreViewQtTest.cpp
  tests/score/qt/TextPicturesQtTest.cpp
  tests/score/render/FramePainterTest.cpp
  tests/score/render/GlyphPainterTest.cpp
  tests/score/render/HeadPainterTest.cpp
  tests/score/render/MarkPainterTest.cpp
  tests/score/render/PageRendererTest.cpp
  tests/score/render/PainterFrameTest.cpp
  tests/score/render/RepeatPainterTest.cpp
  tests/score/render/SignPainterTest.cpp
  tests/score/render/TempoMarkPainterTest.cpp
  tests/score/render/TextPainterTest.cpp
  tests/score/render/WindowGeometryTest.cpp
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
  # Targets that see both the controls' and the platform's key-event aliases
  # and window-state names (which cannot share a translation unit) compile a
  # source at a time.
  foreach(t IN ITEMS cvapp cvscore_ui corvantide5 test_app test_score_ui)
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()
