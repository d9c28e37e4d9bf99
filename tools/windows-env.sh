# Sourced by the Windows tools: a fresh Wine prefix on an Xvfb display in $work, and helpers to run
# the Windows build there and the Linux simulator behind its COM ports. Expects top, build (the
# Windows build folder) and work set; the caller's EXIT trap calls windows_env_stop.
dist=$build/dist
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No dialogs offering to install Wine's .NET and HTML engines: nothing here uses them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export LC_ALL=C.UTF-8
xvfb_pid=

windows_env_start() {
  wineboot -i >/dev/null 2>&1
  # Xvfb picks a free display number and tells it on the descriptor.
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 30 number <&"$displayfd" || { echo "Xvfb did not start" >&2; return 1; }
  exec {displayfd}>&-
  export DISPLAY=:$number
  # The programs find their DLLs beside them; the tests built elsewhere find them through this.
  WINEPATH=$(winepath -w "$dist")
  export WINEPATH
}

windows_env_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}

# sim_as_com N [OPTIONS...]: halvex-sim on a pseudo-terminal that Wine opens as COMN (its link
# is the prefix's dosdevices/comN); waits for its ready line. Sets sim_pid.
sim_as_com() {
  local n=$1
  shift
  rm -f "$WINEPREFIX/dosdevices/com$n"
  "$linux_build/sim/halvex-sim" --link "$WINEPREFIX/dosdevices/com$n" "$@" >"$work/sim$n.out" 2>&1 &
  sim_pid=$!
  wait_for 30 lines_at_least 1 "$work/sim$n.out" '^ready' || {
    echo "halvex-sim on COM$n did not start: $(cat "$work/sim$n.out")" >&2
    return 1
  }
}

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# lines_at_least N FILE [PATTERN]: FILE has at least N lines (matching PATTERN).
lines_at_least() {
  local k
  k=$(grep -c -- "${3:-}" "$2" 2>/dev/null) || true
  [ "${k:-0}" -ge "$1" ]
}

# ended PID: the process has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }
