# Sources kept out of the unity batches: each declares a helper, constant or
# alias under a name that another source of its target also uses. The list is
# found by compiling each target's sources as one translation unit
# (scripts/check-unity.py), so it holds whatever the batches are. Paths.cpp
# stands alone for its own definition of the resource folder.
set(CV_UNITY_SKIP
  src/platform/Paths.cpp
)

# Sources that clash with a source of an earlier layer but not with each
# other: each layer is cut into batches of its own (scripts/check-unity.py
# --plan sorts them).
set(CV_UNITY_LAYER1
  src/app/dialogs/ExportWave.cpp
  src/app/dialogs/GuitarList.cpp
  src/app/dialogs/MarkDialogs.cpp
  src/app/dialogs/MeasureProperties.cpp
  src/app/dialogs/NewComposition.cpp
  src/app/dialogs/SectionForm.cpp
  src/app/dialogs/ValueDialogs.cpp
  src/app/help/HelpMarkup.cpp
  src/app/help/NewsModule.cpp
  src/app/help/TicherModule.cpp
  src/app/help/TicherPoints.cpp
  src/app/libraries/ChordDescription.cpp
  src/app/palettes/ChordsScore.cpp
  src/app/palettes/DrumStyles.cpp
  src/app/palettes/Intervals.cpp
  src/app/palettes/PaletteEntry.cpp
  src/app/palettes/PlayViews.cpp
  src/app/palettes/Term.cpp
  src/app/palettes/TreePictures.cpp
  src/app/services/BrevantInterface.cpp
  src/app/services/Failures.cpp
  src/app/services/FileIdentity.cpp
  src/app/services/FormPlace.cpp
  src/app/services/MessageBlock.cpp
  src/app/services/MidiDeviceTest.cpp
  src/app/services/ProgramSettings.cpp
  src/app/services/Routins.cpp
  src/app/services/ShippedDefaults.cpp
  src/app/shell/AboutModule.cpp
  src/app/shell/CommandLine.cpp
  src/app/shell/FileEditor.cpp
  src/app/shell/FileEditorEvents.cpp
  src/app/shell/FileEditorExport.cpp
  src/app/shell/FileEditorInsert.cpp
  src/app/shell/FileEditorInsertDesign.cpp
  src/app/shell/FileEditorStripCommands.cpp
  src/app/shell/FileEditorStrips.cpp
  src/app/shell/Plugins.cpp
  src/app/shell/ProgramModule.cpp
  src/app/shell/ProgramModuleDocking.cpp
  src/app/shell/ProgramModuleHelper.cpp
  src/app/shell/ProgramModuleLessons.cpp
  src/app/shell/ProgramModuleLibraries.cpp
  src/app/shell/ProgramModuleNews.cpp
  src/app/shell/ProgramModulePalettes.cpp
  src/app/shell/ProgramModulePlugins.cpp
  src/app/shell/ProgramModuleRouting.cpp
  src/app/shell/ProgramModuleSettings.cpp
  src/app/shell/ProgramModuleTerms.cpp
  src/app/shell/ProgramModuleTextStyle.cpp
  src/app/shell/ProgramModuleTimer.cpp
  src/app/shell/ProgramModuleTools.cpp
  src/app/shell/ProjectTree.cpp
  src/app/shell/StartModule.cpp
  src/app/shell/StyleButtons.cpp
  src/controls/ECImageTrack.cpp
  src/controls/ECPropertyView.cpp
  src/platform/FormatSettings.cpp
  src/platform/ScreenCanvas.cpp
  src/score/edit/KeySignatures.cpp
  src/score/edit/NotesPaste.cpp
  src/score/edit/RecordedEntry.cpp
  src/score/edit/SelectionAttributes.cpp
  src/score/edit/StructureEdits.cpp
  src/score/edit/WindowClipboard.cpp
  src/score/exchange/MidiFileReader.cpp
  src/score/exchange/MusicXMLReaderNotes.cpp
  src/score/exchange/MusicXMLValues.cpp
  src/score/input/WindowHandleFeedback.cpp
  src/score/input/WindowSelectionMove.cpp
  src/score/layout/ColumnItems.cpp
  src/score/layout/Effects.cpp
  src/score/layout/NoteMetrics.cpp
  src/score/layout/RowPlacement.cpp
  src/score/model/items/GraphicFile.cpp
  src/score/render/ObjectPainter.cpp
  src/score/ui/ImportMIDI.cpp
  src/score/ui/PlayBackEditor.cpp
  src/score/ui/TermSettings.cpp
)
set(CV_UNITY_LAYER2
  src/app/dialogs/FrameDialogs.cpp
  src/app/dialogs/InstrumentDialogs.cpp
  src/app/dialogs/ModifyPopups.cpp
  src/app/help/RssReader.cpp
  src/app/palettes/UserFrame.cpp
  src/app/shell/FileEditorPanels.cpp
  src/app/shell/FileEditorSave.cpp
  src/app/shell/ProgramModuleFiles.cpp
  src/controls/ECMenuItem.cpp
  src/controls/ECStringGrid.cpp
  src/platform/IniFile.cpp
  src/score/edit/SelectionPitch.cpp
  src/score/edit/SelectionStems.cpp
  src/score/exchange/MidiFileWriter.cpp
  src/score/exchange/MusicXMLWriterNotes.cpp
  src/score/input/WindowCursorMoves.cpp
  src/score/input/WindowDrawingOrder.cpp
  src/score/ui/TermList.cpp
)
set(CV_UNITY_LAYER3
  src/app/dialogs/PreviewModule.cpp
  src/app/dialogs/PropertyDialogs.cpp
  src/app/dialogs/SymbolDialogs.cpp
  src/app/palettes/Chords.cpp
  src/app/palettes/ECMusicKeyboard.cpp
  src/controls/PropInplaceEditor.cpp
  src/platform/Mail.cpp
  src/score/exchange/MidiNotePlacement.cpp
  src/score/input/WindowDelete.cpp
  src/score/layout/PageCoordinates.cpp
  src/score/layout/PlayOrder.cpp
  src/score/model/MeasureBeams.cpp
  src/score/model/MeasureTime.cpp
  src/score/play/RecordInput.cpp
)

# The test programs compile their sources one at a time (tests/CMakeLists.txt).
set(CV_UNITY_TARGETS cvplatform cvplatform_qt cvplatform_midi cvplatform_net cvplatform_secret cvlanguagefile cvscore
                     cvscore_ui cvcontrols cvapp cvwebcontrol)

# Batches of CMAKE_UNITY_BUILD_BATCH_SIZE sources, cut from each layer of the
# target in source order; the skipped sources compile one at a time.
function(cv_group_unity_batches target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(layer0)
  set(layer1)
  set(layer2)
  set(layer3)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.(cpp|cxx)$")
      continue()
    endif()
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${dir}")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
    if(rel IN_LIST CV_UNITY_SKIP)
      continue()
    elseif(rel IN_LIST CV_UNITY_LAYER1)
      list(APPEND layer1 "${abs}")
    elseif(rel IN_LIST CV_UNITY_LAYER2)
      list(APPEND layer2 "${abs}")
    elseif(rel IN_LIST CV_UNITY_LAYER3)
      list(APPEND layer3 "${abs}")
    else()
      list(APPEND layer0 "${abs}")
    endif()
  endforeach()
  foreach(n RANGE 3)
    set(i 0)
    foreach(abs IN LISTS layer${n})
      math(EXPR batch "${i} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      set_source_files_properties("${abs}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "l${n}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Applied once every folder of the build has made its targets.
function(cv_apply_unity_skip)
  if(NOT CV_UNITY)
    return()
  endif()
  # A source without a group (CV_UNITY_SKIP) compiles alone.
  foreach(t IN LISTS CV_UNITY_TARGETS)
    if(TARGET ${t})
      cv_group_unity_batches(${t})
    endif()
  endforeach()
endfunction()
