#!/usr/bin/env bash
# The layering check must pass a tree whose engine folders include only from
# below, and fail, naming the file, on each include that goes up or sideways.
set -u
check=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for d in model layout render exchange edit play input ui; do mkdir -p "$tmp/src/score/$d"; done
mkdir -p "$tmp/src/platform/qt" "$tmp/src/score/model/items"
printf '#include "score/model/Score.h"\n#include "Local.h"\n' > "$tmp/src/score/model/items/Ok.cpp"
printf '#include "score/model/Score.h"\n' > "$tmp/src/score/layout/Ok.cpp"
printf '#include "score/layout/Page.h"\n#include "score/render/Paint.h"\n' > "$tmp/src/score/render/Ok.cpp"
printf '#include "score/layout/Page.h"\n' > "$tmp/src/score/exchange/Ok.cpp"
printf '#include "score/render/Window.h"\n#include "score/exchange/Reader.h"\n' > "$tmp/src/score/edit/Ok.cpp"
printf '#include "score/render/Window.h"\n' > "$tmp/src/score/play/Ok.cpp"
printf '#include "score/edit/Frame.h"\n#include "score/play/Player.h"\n' > "$tmp/src/score/input/Ok.cpp"
printf '#include "score/input/Keys.h"\n#include <QWidget>\n' > "$tmp/src/score/ui/Ok.cpp"
printf '#include "platform/Canvas.h"\n' > "$tmp/src/platform/qt/Ok.cpp"
for d in services libraries palettes help dialogs shell; do mkdir -p "$tmp/src/app/$d"; done
printf '#include "services/Routins.h"\n#include "controls/Action.h"\n' > "$tmp/src/app/libraries/Ok.cpp"
printf '#include "libraries/Chord.h"\n#include "score/model/Score.h"\n' > "$tmp/src/app/palettes/Ok.cpp"
printf '#include "services/ProgramServices.h"\n' > "$tmp/src/app/help/Ok.cpp"
printf '#include "palettes/Notes.h"\n#include "help/XMLHelp.h"\n' > "$tmp/src/app/dialogs/Ok.cpp"
printf '#include "dialogs/NewPart.h"\n#include "services/FormPlace.h"\n' > "$tmp/src/app/shell/Ok.cpp"
"$check" "$tmp" >/dev/null || { echo "check failed on a clean tree:"; "$check" "$tmp"; exit 1; }

# file | its text: each one alone must make the check fail.
while IFS='|' read -r file text; do
  mkdir -p "$(dirname "$tmp/$file")"
  printf '%s\n' "$text" > "$tmp/$file"
  out=$("$check" "$tmp") && { echo "check missed: $file: $text"; exit 1; }
  grep -qF "$file" <<<"$out" || { echo "check did not name $file: $out"; exit 1; }
  rm "$tmp/$file"
done <<'EOF'
src/score/model/Bad.cpp|#include "score/layout/MeasureLayout.h"
src/score/model/items/Bad.cpp|#include "score/edit/UndoStep.h"
src/score/layout/Bad.h|#include "score/edit/EditFrame.h"
src/score/render/Bad.cpp|#include "score/play/PlayThread.h"
src/score/render/Bad.cpp|#include "score/exchange/Reader.h"
src/score/exchange/Bad.cpp|#include "score/render/Window.h"
src/score/edit/Bad.cpp|  #  include "score/input/SelPiece.h"
src/score/edit/Bad.cpp|#include "score/play/Player.h"
src/score/play/Bad.cpp|#include "score/edit/Frame.h"
src/score/input/Bad.cpp|#include "score/ui/QtCvWindow.h"
src/score/layout/Bad.cpp|#include "../input/Keys.h"
src/score/extra/Bad.cpp|#include "score/model/Score.h"
src/platform/qt/Bad.cpp|#include "score/render/Window.h"
src/app/services/Bad.cpp|#include "shell/ProgramModule.h"
src/app/libraries/Bad.cpp|#include "dialogs/ToneDialogs.h"
src/app/palettes/Bad.h|#include "dialogs/Choosers.h"
src/app/palettes/Bad.cpp|#include "help/XMLHelp.h"
src/app/dialogs/Bad.cpp|#include "shell/FileEditor.h"
src/app/extra/Bad.cpp|#include "services/Routins.h"
EOF

# A function or member function a lower folder declares and a higher (or a
# sideways) folder defines is a call upward that no include shows; defined in
# its own folder or below it, it passes.
printf 'namespace Glyphs {\nvoid DrawStyle(int Style);\n}\nclass TFChooser {\npublic:\n    void Show();\n};\n' \
  > "$tmp/src/app/palettes/Glyphs.h"
printf 'namespace Glyphs {\nvoid DrawStyle(int Style) { (void)Style; }\n}\nvoid TFChooser::Show() {}\n' \
  > "$tmp/src/app/palettes/Glyphs.cpp"
"$check" "$tmp" >/dev/null || { echo "check failed on functions defined where declared:"; "$check" "$tmp"; exit 1; }
rm "$tmp/src/app/palettes/Glyphs.cpp"
while IFS='|' read -r file text; do
  printf '%b\n' "$text" > "$tmp/$file"
  out=$("$check" "$tmp") && { echo "check missed: $file: $text"; exit 1; }
  grep -qF "$file" <<<"$out" || { echo "check did not name $file: $out"; exit 1; }
  rm "$tmp/$file"
done <<'EOF'
src/app/shell/Glyphs.cpp|namespace Glyphs {\nvoid DrawStyle(int Style)\n{\n}\n} // namespace Glyphs
src/app/dialogs/Glyphs.cpp|void Glyphs::DrawStyle(int Style) {}
src/app/help/Glyphs.cpp|void TFChooser::Show()\n{\n}
EOF
echo "folder order check ok"
