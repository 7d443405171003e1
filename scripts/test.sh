#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests under Wine.
#   scripts/test.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/lib/build.sh"
qx_build
export QX_RUN_DIR="$build/run"

cleanup() {
  local prefix
  for prefix in "$QX_RUN_DIR"/template "$QX_RUN_DIR"/unit-* "$QX_RUN_DIR"/rigged-* "$QX_RUN_DIR"/scenario-*; do
    [ -d "$prefix" ] || continue
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  qx_stop_xvfb
  rm -rf "$QX_RUN_DIR"
}
trap cleanup EXIT

# A disposable prefix for this run, made before anything runs in it.
rm -rf "$QX_RUN_DIR"
mkdir -p "$QX_RUN_DIR"
qx_make_prefix "$QX_RUN_DIR/template" "$QX_RUN_DIR/home"
qx_start_xvfb

cd "$build"
ctest --output-on-failure -j2 --timeout 600 "$@"
