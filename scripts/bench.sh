#!/usr/bin/env bash
# The removal benchmark: generates installations of growing size in fresh Wine
# prefixes, removes each with the uninstaller (unattended, removal log on) and,
# in a copy of the same prefix, with a plain remover that deletes the same
# files, folders and keys, and reports time per stage, prescribed waits, peak
# memory, what was left behind, the ratio to the plain remover and the growth
# of each stage with size.
#   scripts/bench.sh [--runs N] [SCALE...]     default: 3 runs of scales 1 10 50
# Scale s means 1000*s files in the suite's folders, 100*s file values in the
# install records, 10*s other vendors' Installer products (and s of the suite's
# own, sharing their components), 200*s keys below the suite's vendor key and
# 200*s files that a program holds open during the removal, so that stage 10
# hands them to the system for the restart. Each run removes a fresh copy of the same generated
# installation with both removers; the report gives the medians of the runs.
# Results: build/bench/report.md, report.tsv, bench.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
if [ "${1:-}" = "--runs" ]; then
  runs="${2:?--runs needs a number}"
  shift 2
fi
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 10 50)

. "$root/scripts/lib/build.sh"
qx_build qxcliun qx_test_files >/dev/null
out="$build/bench"
work="$out/work"
cleanup() {
  local p
  for p in "$work"/*; do
    [ -d "$p" ] && WINEPREFIX="$p" wineserver -k 2>/dev/null || true
  done
  qx_stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$out"
mkdir -p "$work"
qx_make_prefix "$work/template" "$work/home"
qx_start_xvfb

stage_files() {  # prefix
  mkdir -p "$1/drive_c/qxtest"
  cp "$build/qxcliun.exe" "$build"/tests/bin/*.exe "$build"/tests/bin/*.dll "$1/drive_c/qxtest/"
}
in_prefix() {  # prefix command...
  local prefix="$1"; shift
  ( qx_wine_env "$prefix" "$work/home"; cd "$prefix/drive_c/qxtest"; "$@" )
}
tool() { wine "C:\\qxtest\\$1" "${@:2}" </dev/null; }

generate() {  # files values products keys held
  qx_start_server
  tool rigtool.exe install uninstaller >/dev/null
  tool benchgen.exe generate "$@"
  qx_stop_server
}
# The held files stay open from before a removal until after its check.
hold_files() {
  rm -f held.txt
  tool benchgen.exe hold > held.txt &
  holder=$!
  local i
  for i in $(seq 1 600); do
    grep -q holding held.txt 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the held files could not be opened" >&2
  return 1
}
release_files() {
  tool benchgen.exe release >/dev/null || true
  wait "$holder"
}
# The uninstaller, unattended, with the removal log on; "Finish", then "Restart Later".
remove_with_uninstaller() {
  qx_start_server
  hold_files
  local start end program
  start=$(date +%s%N)
  QXCLIUN_LOG='C:\qxtest\removal.log' wine 'C:\Program Files (x86)\Zenqo\qxcliun.exe' v_meet </dev/null >/dev/null 2>&1 &
  program=$!
  tool qxdriver.exe wait main 60000 >/dev/null
  tool qxdriver.exe wait-enabled main 1004 3600000 >/dev/null
  end=$(date +%s%N)
  tool qxdriver.exe press main 1004 >/dev/null
  if tool qxdriver.exe wait restart 5000 >/dev/null 2>&1; then tool qxdriver.exe press restart 2 >/dev/null; fi
  wait "$program"
  echo $(( (end - start) / 1000000 )) > wall-ms.txt
  tool benchgen.exe check | tr -d '\r' > check.txt
  release_files
  qx_stop_server
}
remove_with_baseline() {
  qx_start_server
  hold_files
  tool baselineremover.exe | tr -d '\r' > baseline.txt
  release_files
  qx_stop_server
}

for s in "${scales[@]}"; do
  files=$((1000 * s)); values=$((100 * s)); products=$((10 * s)); keys=$((200 * s)); held=$((200 * s))
  echo "== scale $s: $files files, $values record values, $products products, $keys keys, $held held files"
  g="$work/scale$s-generated"; a="$work/scale$s"; b="$work/scale$s-baseline"
  qx_clone_prefix "$work/template" "$g"
  stage_files "$g"
  in_prefix "$g" generate $files $values $products $keys $held
  for r in $(seq 1 "$runs"); do
    # Both removals start from copies made the same way and written to disk:
    # under Wine a file just made with CREATE_ALWAYS costs about twice as much
    # to delete as a copied one, and only one side would pay it. The side
    # that goes first alternates between runs.
    qx_clone_prefix "$g" "$a"
    qx_clone_prefix "$g" "$b"
    sync
    for side in $([ $((r % 2)) = 1 ] && echo uninstaller baseline || echo baseline uninstaller); do
      if [ "$side" = uninstaller ]; then
        in_prefix "$a" remove_with_uninstaller
        cp "$a/drive_c/qxtest/removal.log" "$out/removal-scale$s-run$r.log"
        cp "$a/drive_c/qxtest/check.txt" "$out/check-scale$s-run$r.txt"
        cp "$a/drive_c/qxtest/wall-ms.txt" "$out/wall-scale$s-run$r.txt"
        echo "run $r: $(head -1 "$out/check-scale$s-run$r.txt")"
      else
        in_prefix "$b" remove_with_baseline
        cp "$b/drive_c/qxtest/baseline.txt" "$out/baseline-scale$s-run$r.txt"
        echo "run $r: $(cat "$out/baseline-scale$s-run$r.txt")"
      fi
      sync
    done
    rm -rf "$a" "$b"
  done
  rm -rf "$g"
done

python3 "$root/scripts/lib/bench-report.py" "$out" "$runs" "${scales[@]}"
echo "== report: ${out#$root/}/report.md"
cat "$out/report.md"
