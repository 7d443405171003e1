#!/usr/bin/env bash
# Installs the simulated Zenqo suite into a fresh Wine prefix, lists its
# traces, runs the uninstaller (unattended unless --attended is given), lists
# what is left, and saves screenshots of the three dialogs under build/.
#   scripts/demo.sh [--attended]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
attended=0
[ "${1:-}" = "--attended" ] && attended=1

"$root/scripts/setup.sh"
build="${QX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qxcliun qx_test_files >/dev/null

. "$root/scripts/lib/wine.sh"
demo="$build/demo"
prefix="$demo/prefix"
locker_pid=""
cleanup() {
  [ -n "$locker_pid" ] && kill "$locker_pid" 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  qx_stop_xvfb
  rm -rf "$prefix"
}
trap cleanup EXIT

echo "== making a fresh Wine prefix, cut off from the host"
rm -rf "$demo"
mkdir -p "$demo"
qx_make_prefix "$prefix" "$demo/home"
qx_start_xvfb
qx_wine_env "$prefix" "$demo/home"
mkdir -p "$prefix/drive_c/qxtest"
cp "$build/qxcliun.exe" "$build"/tests/bin/*.exe "$build"/tests/bin/*.dll "$prefix/drive_c/qxtest/"
find "$build/tests/bin" -maxdepth 1 -name '*.msi' -exec cp -t "$prefix/drive_c/qxtest/" {} +
qx_start_server
cd "$prefix/drive_c/qxtest"
tool() { wine "C:\\qxtest\\$1" "${@:2}" </dev/null; }

snap() {  # name: a snapshot of the whole machine, kept under build/demo/
  tool rigtool.exe snapshot "C:\\qxtest\\snapshot-$1.txt" >/dev/null
}
snap before
echo "== installing the simulated suite"
tool rigtool.exe install
snap installed
echo "== the suite's traces before the uninstall"
tool rigtool.exe inventory

# A program of the suite that is still running holds one of its files, so
# that the uninstaller must leave it for the next start.
in_use=$(tool rigtool.exe in-use-file | tr -d '\r')
if [ -n "$in_use" ]; then
  echo "== a running program holds $in_use"
  wine "C:\\qxtest\\filelocker.exe" "$in_use" QxDemoLocked 600 </dev/null >/dev/null 2>&1 &
  locker_pid=$!
  sleep 1
fi

shot() {  # dialog name, file
  local rect x y w h
  rect=$(tool qxdriver.exe wait "$1" 30000 | tr -d '\r') || { echo "no $1 dialog" >&2; return 1; }
  read -r x y w h <<<"$rect"
  sleep 0.3
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
  echo "   screenshot: ${2#$root/}"
}

echo "== the confirmation question of an attended start (answered \"No\")"
wine "C:\\Program Files (x86)\\Zenqo\\qxcliun.exe" </dev/null >/dev/null 2>&1 &
shot message "$build/demo-message.png"
tool qxdriver.exe press message 2

if [ $attended -eq 1 ]; then
  echo "== running the uninstaller as a user would: \"Yes\", then \"Uninstall\""
  wine "C:\\Program Files (x86)\\Zenqo\\qxcliun.exe" </dev/null >/dev/null 2>&1 &
  tool qxdriver.exe wait message 30000 >/dev/null
  tool qxdriver.exe press message 1
  tool qxdriver.exe wait main 30000 >/dev/null
  tool qxdriver.exe press main 1008
else
  echo "== running the uninstaller unattended, as another suite program starts it (v_meet)"
  QXCLIUN_LOG='C:\qxtest\removal.log' wine "C:\\Program Files (x86)\\Zenqo\\qxcliun.exe" v_meet </dev/null >/dev/null 2>&1 &
fi
tool qxdriver.exe wait main 30000 >/dev/null
tool qxdriver.exe wait-enabled main 1004 120000
shot main "$build/demo-main.png"
tool qxdriver.exe press main 1004
if tool qxdriver.exe wait restart 10000 >/dev/null; then
  shot restart "$build/demo-restart.png"
  echo "== the restart prompt: \"Restart Later\""
  tool qxdriver.exe press restart 2
else
  echo "== nothing waits for a restart: no restart prompt"
fi
sleep 2

echo "== what is left after the uninstall"
tool rigtool.exe inventory
snap run
[ -n "$locker_pid" ] && kill "$locker_pid" 2>/dev/null || true
locker_pid=""
echo "== the restart: the system deletes what was left for it"
wineboot -r </dev/null >/dev/null 2>&1
sleep 1
snap restart
echo "== the machine before the installation, after it, after the run and after the restart"
tool rigtool.exe compare 'C:\qxtest\snapshot-before.txt' 'C:\qxtest\snapshot-installed.txt' \
  'C:\qxtest\snapshot-run.txt' 'C:\qxtest\snapshot-restart.txt' 'C:\qxtest\removal.log' \
  'C:\qxtest\comparison.txt' || true
for f in snapshot-before.txt snapshot-installed.txt snapshot-run.txt snapshot-restart.txt removal.log comparison.txt; do
  [ -f "$prefix/drive_c/qxtest/$f" ] && cp "$prefix/drive_c/qxtest/$f" "$build/demo-$f"
done
sed -n '4,$p' "$build/demo-comparison.txt"
echo "== kept for a reader: build/demo-comparison.txt, build/demo-removal.log, build/demo-snapshot-*.txt"
