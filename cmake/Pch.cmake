# Precompiled headers: the standard and Qt headers most sources of a library
# include, and GoogleTest's for the tests, parsed once per target instead of
# once per source.
option(CV_PCH "Precompile the headers each target's sources share" OFF)

set(CV_PCH_STD <algorithm> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory> <set> <sstream>
               <string> <unordered_map> <vector>)
set(CV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QEvent> <QImage> <QKeyEvent> <QLabel> <QLayout> <QLineEdit>
              <QMouseEvent> <QPainter> <QPushButton> <QSpinBox> <QString> <QTimer> <QWidget>)
set(CV_PCH_TEST <gtest/gtest.h>)

# cv_apply_pch(target [QT]): the standard headers, plus Qt's where asked.
function(cv_apply_pch target)
  if(NOT CV_PCH OR NOT TARGET ${target})
    return()
  endif()
  set(headers ${CV_PCH_STD})
  if("QT" IN_LIST ARGN)
    list(APPEND headers ${CV_PCH_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# cv_reaches_gtest(file depth out): whether a file includes GoogleTest's
# header, itself or through the headers of the tests it includes.
function(cv_reaches_gtest file depth out)
  file(STRINGS "${file}" lines REGEX "^#include [<\"]")
  set(found OFF)
  get_filename_component(here "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include <g(test|mock)/g(test|mock)\\.h>")
      set(found ON)
      break()
    endif()
    if(depth GREATER 0 AND line MATCHES "^#include \"([^\"]+\\.h)\"")
      set(name "${CMAKE_MATCH_1}")
      foreach(base IN ITEMS "${here}" "${PROJECT_SOURCE_DIR}/tests")
        get_filename_component(header "${base}/${name}" ABSOLUTE)
        if(header MATCHES "^${PROJECT_SOURCE_DIR}/tests/" AND EXISTS "${header}")
          math(EXPR next "${depth} - 1")
          cv_reaches_gtest("${header}" ${next} found)
          break()
        endif()
      endforeach()
      if(found)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# cv_apply_test_pch(target): GoogleTest's header, for the test sources that
# include it, themselves or through a header of the tests. The test sources
# compile one at a time so that the build finds one that lacks an include;
# what is precompiled for them must then be what each includes anyway, and
# not Qt's headers or the standard library's.
function(cv_apply_test_pch target)
  if(NOT CV_PCH OR NOT TARGET ${target})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${CV_PCH_TEST})
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(s IN LISTS sources)
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${dir}")
    set(reaches OFF)
    if(abs MATCHES "\\.cpp$" AND EXISTS "${abs}") # not generated (resources)
      cv_reaches_gtest("${abs}" 4 reaches)
    endif()
    if(NOT reaches)
      set_source_files_properties("${abs}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# Applied once every folder of the build has made its targets.
function(cv_apply_pch_all)
  # The platform's Qt backends go without the widgets.
  foreach(t IN ITEMS cvplatform cvplatform_midi cvplatform_net cvplatform_qt cvscore)
    cv_apply_pch(${t})
  endforeach()
  foreach(t IN ITEMS cvscore_ui cvcontrols cvapp)
    cv_apply_pch(${t} QT)
  endforeach()
  foreach(t IN ITEMS test_platform test_platform_midi test_platform_net test_platform_qt test_platform_secret test_score
                    test_score_qt test_score_ui test_app test_controls test_webcontrol)
    cv_apply_test_pch(${t})
  endforeach()
endfunction()
