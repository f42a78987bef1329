#!/usr/bin/env bash
# The layering check must fail on an engine file that includes a Qt header,
# and pass when the same include sits in a backend folder.
set -u
check=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/score/model" "$tmp/src/platform/qt" "$tmp/src/score/ui"
echo '#include <QPainter>' > "$tmp/src/platform/qt/Ok.cpp"
echo '#include <QWidget>' > "$tmp/src/score/ui/Ok.cpp"
"$check" "$tmp" >/dev/null || { echo "check failed on a clean tree"; exit 1; }
for inc in '#include <QString>' '# include <QtCore/qglobal.h>' '#include <alsa/asoundlib.h>' \
           '#include <fluidsynth.h>' '#include <curl/curl.h>' '#include "RtMidi.h"' \
           '#include <rtmidi/RtMidi.h>' '#include <sys/asoundlib.h>' '#include <qstring.h>' \
           '#include <qt6/QtCore/QString>'; do
  echo "$inc" > "$tmp/src/score/model/Bad.cpp"
  if "$check" "$tmp" >/dev/null; then echo "check missed: $inc"; exit 1; fi
done
echo "layering check ok"
