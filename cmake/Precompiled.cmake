# Precompiled headers: the standard, Qt and GoogleTest headers that most files
# of a target include, parsed once per target instead of once per file.
# cv_precompile(TARGET [QT] [TEST])
function(cv_precompile target)
  cmake_parse_arguments(P "QT;TEST" "" "" ${ARGN})
  if(CV_NO_PCH)
    return()
  endif()
  set(headers <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
              <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string>
              <unordered_map> <utility> <vector>)
  if(P_QT)
    list(APPEND headers <QApplication> <QCheckBox> <QComboBox> <QDialog> <QEvent> <QGuiApplication>
                        <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent>
                        <QPainter> <QPlainTextEdit> <QPointer> <QPushButton> <QRadioButton>
                        <QScreen> <QSlider> <QSpinBox> <QTimer> <QTreeWidget> <QVBoxLayout> <QWidget>)
  endif()
  if(P_TEST)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
