# Precompiled headers: the standard, Qt and GoogleTest headers most sources of
# a target include, parsed once per target instead of once per source.
option(CV_PCH "Precompile the headers each target's sources share" OFF)

set(CV_PCH_STD <algorithm> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory> <set> <sstream>
               <string> <unordered_map> <vector>)
set(CV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QEvent> <QImage> <QKeyEvent> <QLabel> <QLayout> <QLineEdit>
              <QMouseEvent> <QPainter> <QPushButton> <QSpinBox> <QString> <QTimer> <QWidget>)
set(CV_PCH_TEST <gtest/gtest.h>)

# cv_apply_pch(target [QT] [TEST]): the standard headers, plus Qt's and
# GoogleTest's where asked.
function(cv_apply_pch target)
  if(NOT CV_PCH OR NOT TARGET ${target})
    return()
  endif()
  set(headers ${CV_PCH_STD})
  if("QT" IN_LIST ARGN)
    list(APPEND headers ${CV_PCH_QT})
  endif()
  if("TEST" IN_LIST ARGN)
    list(APPEND headers ${CV_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Applied once every folder of the build has made its targets.
function(cv_apply_pch_all)
  # The platform's Qt backends and their tests go without the widgets.
  foreach(t IN ITEMS cvplatform cvplatform_midi cvplatform_net cvplatform_qt cvscore)
    cv_apply_pch(${t})
  endforeach()
  foreach(t IN ITEMS cvscore_ui cvcontrols cvapp)
    cv_apply_pch(${t} QT)
  endforeach()
  foreach(t IN ITEMS test_platform test_platform_midi test_platform_net test_platform_qt test_score)
    cv_apply_pch(${t} TEST)
  endforeach()
  foreach(t IN ITEMS test_score_qt test_score_ui test_app test_controls)
    cv_apply_pch(${t} QT TEST)
  endforeach()
endfunction()
