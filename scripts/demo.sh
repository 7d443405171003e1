#!/usr/bin/env bash
# The whole suite against one run: a fresh Wine prefix (cut off from the
# host), the complete simulated suite with its canaries, the agent's and the
# meeting client's files held by running programs, one run of the uninstaller
# unattended (v_meet) with the removal log on, the simulated restart, and the
# comparison of four snapshots of the whole machine with the reason for every
# leftover. On the way it shows every dialog and saves a screenshot of each:
#   build/demo-usage.png     the usage box of "/?"
#   build/demo-message.png   the confirmation question of an attended start
#   build/demo-busy.png      the refusal while a meeting is in progress
#   build/demo-cancel.png    the question after "Cancel" in the middle ("No" resumes)
#   build/demo-main.png      the main page at its end
#   build/demo-restart.png   the restart prompt
# and keeps build/demo-comparison.txt, build/demo-removal.log and the snapshots.
#   scripts/demo.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

. "$root/scripts/lib/build.sh"
qx_build qxcliun qx_test_files >/dev/null
demo="$build/demo"
prefix="$demo/prefix"
helpers=()
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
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
uninstaller='C:\Program Files (x86)\Zenqo\qxcliun.exe'

snap() {  # name: a snapshot of the whole machine
  tool rigtool.exe snapshot "C:\\qxtest\\snapshot-$1.txt" >/dev/null
}
shot() {  # dialog name, file
  local rect x y w h
  rect=$(tool qxdriver.exe wait "$1" 30000 | tr -d '\r') || { echo "no $1 dialog" >&2; return 1; }
  read -r x y w h <<<"$rect"
  sleep 0.3
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
  echo "   screenshot: ${2#$root/}"
}
background() {  # a helper program that runs until the demo ends it
  wine "C:\\qxtest\\$1" "${@:2}" </dev/null >/dev/null 2>&1 &
  helpers+=($!)
}

snap before
echo "== installing the complete simulated suite, with other owners' canaries beside it"
tool rigtool.exe install
snap installed
tool rigtool.exe inventory >"$build/demo-inventory-installed.txt"
tail -n 1 "$build/demo-inventory-installed.txt"

echo "== running programs of the suite hold the meeting client's and the agent's files"
in_use=$(tool rigtool.exe in-use-file | tr -d '\r')
for held in "$in_use" 'C:\Program Files (x86)\Zenqo\319\RaPanel.exe'; do
  [ -n "$held" ] || continue
  background filelocker.exe "$held" "QxDemoLocked${#helpers[@]}" 900
  echo "   $held"
done
sleep 1

echo "== \"/?\" shows the usage box and removes nothing"
wine "$uninstaller" '/?' </dev/null >/dev/null 2>&1 &
shot usage "$build/demo-usage.png"
tool qxdriver.exe press usage 1
sleep 1

echo "== an attended start asks first (answered \"No\")"
wine "$uninstaller" </dev/null >/dev/null 2>&1 &
shot message "$build/demo-message.png"
tool qxdriver.exe press message 2
sleep 1

echo "== a meeting is in progress when the suite starts the uninstaller unattended (v_meet)"
background busywindow.exe window - 09334AB1-AE2F-11d5-B672-00500411925B QxDemoMeeting 900
meeting_pid=${helpers[-1]}
sleep 1
QXCLIUN_LOG='C:\qxtest\removal.log' wine "$uninstaller" v_meet </dev/null >/dev/null 2>&1 &
shot message "$build/demo-busy.png"
echo "   \"$(tool qxdriver.exe text message 1016 | tr -d '\r')\""
tool qxdriver.exe press message 1
echo "== the meeting ends; \"Uninstall\" again"
kill "$meeting_pid" 2>/dev/null || true
sleep 2
tool qxdriver.exe press main 1008

echo "== \"Cancel\" in the middle of the removal, then \"No\": the removal resumes"
cancelled=0
for _ in $(seq 1 200); do
  value=$(tool qxdriver.exe progress 2>/dev/null | tr -d '\r' || echo 0)
  if [ "${value:-0}" -ge 40 ] 2>/dev/null && [ "${value:-0}" -lt 100 ]; then
    tool qxdriver.exe press main 1007
    if shot message "$build/demo-cancel.png"; then
      tool qxdriver.exe press message 2
      cancelled=1
    fi
    break
  fi
  [ "${value:-0}" -ge 100 ] 2>/dev/null && break
done
[ $cancelled -eq 1 ] || echo "   (the removal ended before \"Cancel\" could be pressed)"

tool qxdriver.exe wait-enabled main 1004 180000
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
snap run

echo "== the restart: the programs that held files are gone, the system deletes what was left for it"
for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
helpers=()
wineboot -r </dev/null >/dev/null 2>&1
sleep 1
snap restart
tool rigtool.exe inventory >"$build/demo-inventory-restart.txt"

echo "== the machine before the installation, after it, after the run and after the restart"
tool rigtool.exe compare 'C:\qxtest\snapshot-before.txt' 'C:\qxtest\snapshot-installed.txt' \
  'C:\qxtest\snapshot-run.txt' 'C:\qxtest\snapshot-restart.txt' 'C:\qxtest\removal.log' \
  'C:\qxtest\comparison.txt' >/dev/null || true
for f in snapshot-before.txt snapshot-installed.txt snapshot-run.txt snapshot-restart.txt removal.log comparison.txt; do
  [ -f "$prefix/drive_c/qxtest/$f" ] && cp "$prefix/drive_c/qxtest/$f" "$build/demo-$f"
done
cat "$build/demo-comparison.txt"
echo "== the removal log's header and summary"
grep '^# ' "$build/demo-removal.log" || true
echo "== kept for a reader: build/demo-comparison.txt, build/demo-removal.log, build/demo-snapshot-*.txt,"
echo "   build/demo-inventory-*.txt and the screenshots build/demo-*.png"
