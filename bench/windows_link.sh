#!/usr/bin/env bash
# The Windows build's link under Wine against the Linux build, in the same run, both talking to
# halvex-sim with its line pacing on (a real line's timing). Run by hand after tools/build-windows
# and tools/build:
#   bench/windows_link.sh [ROUNDS]
# 1. One MeasurementData exchange (request sent to reply read, from the wire log of
#    `halvexctl watch`): median in ms under Wine and on Linux, and their ratio.
# 2. The whole archive read (`halvexctl archive read`, first to last archive exchange in the wire
#    log): ms under Wine and on Linux, each against the two-way wire time of its exchanges, and
#    Wine against Linux. The best of ROUNDS (default 3): a busy machine only ever adds time.
# 3. The records store (bench_store, parts 1 and 3, built for both): a complete 902-record read
#    stored (new, and already held) and one day of readings read back from READINGS rows (default
#    2592000, a month at one a second), best runs under Wine and on Linux and their ratio; and the
#    read stored under Wine against 2 % of the wire time the paced read of part 2 took there.
#   bench/windows_link.sh [ROUNDS [READINGS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HALVEX_WINDOWS_BUILD:-$top/build-windows}
linux_build=${HALVEX_BUILD:-$top/build}
rounds=${1:-3}
readings=${2:-2592000}
cmake --build "$build" --target bench_store >/dev/null
cmake --build "$linux_build" --target bench_store >/dev/null
for f in "$build/dist/halvexctl.exe" "$linux_build/src/ctl/halvexctl" "$linux_build/sim/halvex-sim" \
  "$build/bench/bench_store.exe" "$linux_build/bench/bench_store"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f: run tools/build-windows and tools/build" >&2; exit 1; }
done
work=$(mktemp -d)
# shellcheck source=../tools/windows-env.sh
. "$top/tools/windows-env.sh"
trap 'jobs -p | xargs -r kill 2>/dev/null; windows_env_stop; rm -rf "$work"' EXIT
windows_env_start
sim_as_com 7 --archive-records 902 --no-noise
mkdir -p "$work/xdg/halvex/ports"
ln -s "$(readlink "$WINEPREFIX/dosdevices/com7")" "$work/xdg/halvex/ports/COM7"
windows() { (cd "$work" && wine "$dist/halvexctl.exe" --port 7 --wire-log "$1" "${@:2}" >/dev/null); }
linux() { (cd "$work" && XDG_DATA_HOME=$work/xdg "$linux_build/src/ctl/halvexctl" --port 7 --wire-log "$1" "${@:2}" >/dev/null); }

# The wire log's time of day in ms; each exchange is a ">" line and the "<" line after it.
exchanges='
  function ms(t,  p) { split(t, p, ":"); return (p[1] * 3600 + p[2] * 60 + p[3]) * 1000 }
  $3 == ">" { sent = ms($2); request = $0; sub(/^[^>]*> /, "", request); out = NF - 3 }
  $3 == "<" && sent { print request "\t" sent "\t" ms($2) "\t" out "\t" (NF - 3); sent = 0 }'
# Median time of the exchanges whose request is the most frequent one (the measurement read).
median_exchange() {
  awk "$exchanges" "$1" | awk -F'\t' '{ n[$1]++; d[$1, n[$1]] = $3 - $2 }
    END { for (k in n) if (n[k] > best) { best = n[k]; key = k }
          for (i = 1; i <= best; i++) print d[key, i] }' | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
# First to last exchange of the most frequent request (the archive entry), and its wire time:
# every byte both ways at 115200 baud, 10 bits a byte.
archive_span() {
  awk "$exchanges" "$1" | awk -F'\t' '{ n[$1]++; first[$1] = first[$1] ? first[$1] : $2; last[$1] = $3;
      bytes[$1] += $4 + $5 }
    END { for (k in n) if (n[k] > best) { best = n[k]; key = k }
          printf "%d %.0f\n", last[key] - first[key], bytes[key] * 10 / 115.2 }'
}

best() { sort -n | head -1; }
for r in $(seq "$rounds"); do
  windows "$work/w-watch-$r.log" watch --count 10
  linux "$work/l-watch-$r.log" watch --count 10
  windows "$work/w-archive-$r.log" archive read --csv "w-$r.csv"
  linux "$work/l-archive-$r.log" archive read --csv "l-$r.csv"
  echo "round $r: exchange $(median_exchange "$work/w-watch-$r.log") ms Wine," \
    "$(median_exchange "$work/l-watch-$r.log") ms Linux; archive (span, wire)" \
    "$(archive_span "$work/w-archive-$r.log") Wine, $(archive_span "$work/l-archive-$r.log") Linux"
done
we=$(for r in $(seq "$rounds"); do median_exchange "$work/w-watch-$r.log"; done | best)
le=$(for r in $(seq "$rounds"); do median_exchange "$work/l-watch-$r.log"; done | best)
read -r wa wire < <(for r in $(seq "$rounds"); do archive_span "$work/w-archive-$r.log"; done | sort -n | head -1)
read -r la lwire < <(for r in $(seq "$rounds"); do archive_span "$work/l-archive-$r.log"; done | sort -n | head -1)
awk -v we="$we" -v le="$le" -v wa="$wa" -v la="$la" -v wire="$wire" -v lwire="$lwire" 'BEGIN {
  printf "MeasurementData exchange: Wine %d ms, Linux %d ms, ratio %.2f\n", we, le, we / le
  printf "archive read: Wine %d ms (wire %d ms, ratio %.3f), Linux %d ms (wire %d ms, ratio %.3f), Wine/Linux %.3f\n",
         wa, wire, wa / wire, la, lwire, la / lwire, wa / la }'

# 3. The records store's own costs: the same benchmark built for both, in the same run.
# Wine passes no QT_* variable: the prefix's environment shows it the SQL drivers beside the programs.
wine reg add 'HKCU\Environment' /v QT_PLUGIN_PATH /d "$(winepath -w "$dist")" /f >/dev/null 2>&1
(cd "$work" && wine "$build/bench/bench_store.exe" "$readings" 13) | tr -d '\r' >"$work/store-wine.txt"
"$linux_build/bench/bench_store" "$readings" 13 >"$work/store-linux.txt"
# best MS of the line matching PATTERN
best_of() { grep -- "$2" "$1" | head -1 | sed 's/.*best \([0-9.]*\) ms.*/\1/'; }
for what in "stored, new:" "stored, held:" "read back"; do
  w=$(best_of "$work/store-wine.txt" "$what")
  l=$(best_of "$work/store-linux.txt" "$what")
  awk -v w="$w" -v l="$l" -v what="$what" 'BEGIN {
    printf "store, %s Wine %.2f ms, Linux %.2f ms, ratio %.2f\n", what, w, l, w / l }'
done
awk -v s="$(best_of "$work/store-wine.txt" "stored, new:")" -v wire="$wa" 'BEGIN {
  printf "a complete read stored under Wine: %.2f ms, %.2f %% of the paced read (%d ms; 2 %% allowed)\n",
         s, s / wire * 100, wire }'
