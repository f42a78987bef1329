#!/usr/bin/env bash
# Fails when the engine or the portable platform layer includes a window-system,
# MIDI, synthesizer or HTTP header. Usage: check-layering.sh [SOURCE_ROOT]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
pattern='^\s*#\s*include\s*(<Q[A-Za-z/]+(\.h)?>|<q[a-z0-9_]*\.h>|[<"](qt[a-z0-9]*/[^">]*|alsa/[^">]*|sys/asoundlib\.h|fluidsynth[^">]*|curl/[^">]*|rtmidi/[^">]*|RtMidi[^">]*)[">])'
bad=$(find src/score src/platform -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
        -not -path 'src/score/ui/*' -not -path 'src/platform/qt/*' -not -path 'src/platform/web/*' 2>/dev/null \
      | sort | xargs -r grep -nHE "$pattern")
if [ -n "$bad" ]; then
  echo "Engine files include platform headers (allowed only in src/score/ui and src/platform/qt|web):"
  echo "$bad"
  exit 1
fi
echo "layering ok"
