# The start of every script that builds: the machine set up, the build folder
# configured and built, and the Wine functions (wine.sh) at hand. Source this
# file with root set to the project folder, then call qx_build.
#
# qx_build [TARGET...] builds the targets (everything without one) into $build
# (QX_BUILD_DIR, build/ by default) with QX_BUILD_JOBS parallel jobs (all
# cores by default).
qx_build() {
  "$root/scripts/setup.sh"
  build="${QX_BUILD_DIR:-$root/build}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
  local targets=() target
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$build" -j"${QX_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}

. "$root/scripts/lib/wine.sh"
