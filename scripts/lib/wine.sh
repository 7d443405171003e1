# Shell functions for Wine prefixes and the X display of a run. Source this file.
#
# Every prefix made here is cut off from the host before anything runs in it:
# a new prefix links the user's folders to the host's home and maps drive Z:
# to the host's root, and the uninstaller walks desktops and deletes by pattern.

qx_wine_lib_dir() { dirname "$(realpath "$(command -v wineserver)")"; }

# Environment for Wine commands on prefix $1, with $2 as an empty home folder.
qx_wine_env() {
  export WINEPREFIX="$1"
  export HOME="$2"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR \
        XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR XDG_VIDEOS_DIR XDG_RUNTIME_DIR
  # Keep every request of the programs on loopback.
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
}

# Replaces the prefix's links to the host with plain folders and removes every
# drive that points outside the prefix.
qx_cut_off_prefix() {
  local prefix="$1" link target
  find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm -f "$link"
    mkdir -p "$link"
  done
  for link in "$prefix"/dosdevices/*; do
    [ -L "$link" ] || continue
    case "$(basename "$link")" in
      c:) continue ;;
    esac
    target=$(readlink "$link")
    case "$target" in
      ../drive_c) ;;
      *) rm -f "$link" ;;
    esac
  done
}

# Fails loudly when the prefix can still reach the host's files.
qx_check_cut_off() {
  local prefix="$1"
  if [ -e "$prefix/dosdevices/z:" ] || [ -L "$prefix/dosdevices/z:" ]; then
    echo "prefix $prefix still maps Z:" >&2; return 1
  fi
  if [ -n "$(find "$prefix/drive_c/users" -type l -print -quit)" ]; then
    echo "prefix $prefix still links user folders to the host" >&2; return 1
  fi
}

# Creates a fresh prefix at $1 (home folder $2), cut off from the host, with
# settings for tests: unmanaged windows (no window manager runs under Xvfb).
qx_make_prefix() {
  local prefix="$1" home="$2"
  rm -rf "$prefix"
  mkdir -p "$home"
  (
    qx_wine_env "$prefix" "$home"
    unset DISPLAY
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
    qx_cut_off_prefix "$prefix"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d Y /f >/dev/null 2>&1 </dev/null
    wineserver -w
    qx_check_cut_off "$prefix"
  )
}

# Copies template prefix $1 to $2. The large system folders are never written
# to, so they are hard-linked; everything else is a real copy.
qx_clone_prefix() {
  local template="$1" prefix="$2" big
  rm -rf "$prefix"
  mkdir -p "$prefix/drive_c/windows"
  # With the extended attributes, where Wine keeps the DOS attributes (hidden, system).
  (cd "$template" && tar --xattrs --exclude=./drive_c/windows -cf - .) | (cd "$prefix" && tar --xattrs -xf -)
  for big in "$template"/drive_c/windows/*; do
    case "$(basename "$big")" in
      system32|syswow64|winsxs) cp -al "$big" "$prefix/drive_c/windows/" ;;
      *) cp -a "$big" "$prefix/drive_c/windows/" ;;
    esac
  done
  qx_check_cut_off "$prefix"
}

# Starts a server for the prefix that stays up between programs, with the
# standard streams of its system processes detached (they would otherwise hold
# the caller's pipes open).
qx_start_server() {
  wineserver -p </dev/null >/dev/null 2>&1
  # A program that touches the desktop starts the desktop process now, apart
  # from the caller's process group and streams (setsid, /dev/null):
  # otherwise the first windowed test starts it, and the test runner waits
  # for it and may end it.
  setsid wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
}

qx_stop_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Starts Xvfb on a free display; sets QX_XVFB_PID and DISPLAY.
qx_start_xvfb() {
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    QX_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        # The socket may belong to another server that won the race for $n.
        sleep 0.3
        kill -0 "$QX_XVFB_PID" 2>/dev/null || break
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$QX_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$QX_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start Xvfb" >&2
  return 1
}

qx_stop_xvfb() {
  if [ -n "${QX_XVFB_PID:-}" ]; then
    kill "$QX_XVFB_PID" 2>/dev/null || true
    wait "$QX_XVFB_PID" 2>/dev/null || true
    QX_XVFB_PID=
  fi
}
