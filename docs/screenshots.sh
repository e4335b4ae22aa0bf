#!/usr/bin/env bash
# Makes the README's screenshots: each docs/NAME.shot gesture script is run against the demo's
# window by qximageview-shot (no X server needed) and written to docs/NAME.png.
# Usage: docs/screenshots.sh [BUILD-DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
tool="$build/tools/qximageview-shot"
if [[ ! -x "$tool" ]]; then
  cmake --build "$build" --target qximageview-shot
fi
for script in "$root"/docs/*.shot; do
  out="${script%.shot}.png"
  "$tool" --form demo "$script" "$out"
  echo "wrote ${out#"$root"/}"
done
