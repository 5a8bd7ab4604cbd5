#!/usr/bin/env bash
# Every performance figure in one run, printed as one table: the host link
# against its in-process fake, a Display's work, typing, start-up against a
# bare Qt window, the decoder beside direwolf's decode_aprs, and how long a
# tracked station's move takes to reach the map under a busy feed.
#   scripts/bench.sh        (after scripts/test.sh has built build/)
# Without a display it runs itself under Xvfb and a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin

if [[ -z "${ORVANTA_BENCH_INSIDE:-}" ]]; then
  cmake --build build -j2 --target orvanta_bench_host_link orvanta_bench_display orvanta_bench_decoder \
    orvanta_startup_bench orvanta_decode_file orvanta_load_run orvanta-host orvanta orvanta-demo-map > /dev/null
  export ORVANTA_BENCH_INSIDE=1
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  home=$(mktemp -d)
  trap 'rm -rf "$runtime" "$home"' EXIT
  # No window manager for start-up: it is timed to the first map of the window.
  XDG_RUNTIME_DIR=$runtime HOME=$home XDG_CONFIG_HOME=$home/.config \
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
  exit
fi

# Real (3) or CPU (4) time of benchmark `name` in the console output `file`, in
# the unit `unit` (ms or us).
figure() {
  awk -v n="$2" -v c="$3" -v u="$4" '
    function scale(x) { return x == "ns" ? 1e-6 : x == "us" ? 1e-3 : x == "ms" ? 1 : 1000 }
    $1 == n { v = c == 3 ? $2 : $4; unit = c == 3 ? $3 : $5; v *= scale(unit); if (u == "us") v *= 1000; print v }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.1f ms", a }'; }
us() { awk -v a="$1" 'BEGIN { printf "%.2f us", a }'; }
out=$(mktemp -d)

echo "host link ..." >&2
"$bin/orvanta_bench_host_link" > "$out/link.txt" 2> /dev/null
echo "display and typing ..." >&2
# Typing runs with a small window manager, as on a desktop: it is what
# focuses a dialog the keys open.
wm=
if command -v evilwm > /dev/null; then
  evilwm -fn fixed > /dev/null 2>&1 &
  wm=$!
  sleep 0.5
fi
"$bin/orvanta_bench_display" > "$out/display.txt" 2> /dev/null
if [ -n "$wm" ]; then kill "$wm" 2> /dev/null || true; wait "$wm" 2> /dev/null || true; fi
# The same into a native window of a headless sway, where sway is installed.
scripts/wayland-session.sh "$bin/orvanta_bench_display" --benchmark_filter=Wayland > "$out/wayland.txt" 2> /dev/null || true
scripts/wayland-session.sh --kwin "$bin/orvanta_bench_display" --benchmark_filter=Wayland > "$out/kwin.txt" 2> /dev/null || true
scripts/wayland-session.sh --gnome "$bin/orvanta_bench_portal" > "$out/portal.txt" 2> /dev/null || true
echo "decoder ..." >&2
"$bin/orvanta_bench_decoder" > "$out/decoder.txt" 2> /dev/null

# The whole product under a feed's rate, on a display of its own with a window manager.
# The tracked stations move spread over each second, as stations on the air
# do, with a trace of where the time goes; then all at the same instant.
bench/load-run.sh --seconds 60 --rate 100 --stations 10000 --tracked 20 --trace > "$out/load.txt" 2> /dev/null || true
bench/load-run.sh --seconds 30 --rate 100 --stations 10000 --tracked 20 --burst > "$out/burst.txt" 2> /dev/null || true

echo "start-up ..." >&2
"$bin/orvanta-host" --feed none --no-window > /dev/null 2>&1 &
host=$!
trap 'kill "$host" 2> /dev/null || true' EXIT
sleep 1
"$bin/orvanta_startup_bench" 9 > "$out/startup.txt" 2> /dev/null
kill "$host"

echo "decoder against decode_aprs, whole processes ..." >&2
packets=$out/packets.txt
for _ in $(seq 1000); do
  cat <<'PACKETS'
G4ABC-9>APRS,WIDE1-1:!5130.00N/00007.50W>090/030/A=000328 plain
G4XYZ>APRS:/092345z5031.25N/00110.50W-fixed
G4CMP>APRS:!/5L!!<*e7>7P[compressed
G4MIC-9>513PVT,WIDE1-1:`w3Io(c>/"4{}Mic-E
G4OBJ>APRS:;REPEATER *111111z5104.50N/00118.00Wr145.600MHz
G4ITM>APRS:)FIELD!5112.00N/00105.00W;field day
G4WX>APRS:@092345z5130.00N/00010.00W_090/010g015t068
G4TP>APRS:}G4INR>APRS,TCPIP,G4TP*:=5010.00N/00150.00W-via internet
G4AMB>APRS:!4903.5 N/07201.75W-ambiguous
G4MSG>APRS::G4ABC    :a message, no position
PACKETS
done > "$packets"
# Best of five: the least disturbed run of each, less the same program on no input.
best() {
  local best=999999999
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s%N)
    (( end - start < best )) && best=$((end - start))
  done
  echo "$best"
}
ours=$(( $(best sh -c "$bin/orvanta_decode_file < $packets") - $(best sh -c "$bin/orvanta_decode_file < /dev/null") ))
if command -v decode_aprs > /dev/null; then
  theirs=$(( $(best sh -c "decode_aprs < $packets") - $(best sh -c "decode_aprs < /dev/null") ))
else
  theirs=0
fi

reload=$(figure "$out/link.txt" BM_ListReload_DBus 3 ms)
reloadFake=$(figure "$out/link.txt" BM_ListReload_Fake 3 ms)
track=$(figure "$out/link.txt" BM_TrackPass_DBus 3 ms)
trackFake=$(figure "$out/link.txt" BM_TrackPass_Fake 3 ms)
values=$(figure "$out/display.txt" BM_DisplayValues 4 us)
display=$(figure "$out/display.txt" BM_DisplayPipeline 4 us)
typing=$(figure "$out/display.txt" BM_TypeThroughX11/100 3 ms)
dialogMacro=$(figure "$out/display.txt" BM_DialogMacroThroughX11 3 ms)
vikingMacro=$(figure "$out/display.txt" BM_VikingMacroThroughX11 3 ms)
waylandTyping=$(figure "$out/wayland.txt" BM_TypeThroughWayland/100 3 ms)
waylandDialog=$(figure "$out/wayland.txt" BM_DialogMacroThroughWayland 3 ms)
kwinTyping=$(figure "$out/kwin.txt" BM_TypeThroughWayland/100 3 ms)
kwinDialog=$(figure "$out/kwin.txt" BM_DialogMacroThroughWayland 3 ms)
portalTyping=$(figure "$out/portal.txt" BM_TypeThroughPortal/100 3 ms)
decoded=$(figure "$out/decoder.txt" BM_DecodeMonitorLines 4 us)
reachedIn() { sed -n 's/.*reached the map after: \(p50 [0-9]* ms, p95 [0-9]* ms, p99 [0-9]* ms, max [0-9]* ms\).*/\1/p' "$1"; }
reached=$(reachedIn "$out/load.txt")
reachedBurst=$(reachedIn "$out/burst.txt")

echo
echo "Machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
echo
echo "| Figure | Measured | Goal |"
echo "|---|---|---|"
echo "| List reload, 32767 + 32767 lines, over the bus / in-process | $(ms "$reload") / $(ms "$reloadFake") = $(ratio "$reload" "$reloadFake") | within 2x |"
echo "| Track pass, 101 x 1001 with labels, over the bus / in-process | $(ms "$track") / $(ms "$trackFake") = $(ratio "$track" "$trackFake") | within 2x |"
echo "| Display values per station (CPU) | $(us "$values") | under 2 us |"
echo "| Whole Display without typing (CPU) | $(us "$display") | under 5 us |"
echo "| 100 characters typed and confirmed read | $(ms "$typing") | under 20 ms |"
echo "| A two-line macro whose first line opens a dialog, typed into a Qt window | $(ms "$dialogMacro") | |"
[ -n "$vikingMacro" ] && echo "| A Display of the shipped Viking macro, typed into Viking until it has handled it | $(ms "$vikingMacro") | |"
[ -n "$waylandTyping" ] && echo "| 100 characters typed into a native Wayland window (sway, wlroots route) | $(ms "$waylandTyping") | under 20 ms |"
[ -n "$waylandDialog" ] && echo "| The two-line dialog macro, native Wayland window (sway) | $(ms "$waylandDialog") | |"
[ -n "$kwinTyping" ] && echo "| 100 characters typed into a native Wayland window (KWin, KDE route) | $(ms "$kwinTyping") | under 20 ms |"
[ -n "$kwinDialog" ] && echo "| The two-line dialog macro, native Wayland window (KWin) | $(ms "$kwinDialog") | |"
[ -n "$portalTyping" ] && echo "| 100 characters typed into a native Wayland window (GNOME, RemoteDesktop portal), a Display each | $(ms "$portalTyping") | under 20 ms |"
sed -n 's/^  exec to main window mapped: \(.*\)$/| Start-up, exec to main window mapped | \1 | within 1.3x |/p' "$out/startup.txt"
sed -n 's/^  peak resident memory: \(.*\)$/| Peak resident memory at start-up | \1 | within bare + 15 MB |/p' "$out/startup.txt"
sed -n 's/^  CPU while idle (3 s, after the last run): \(.*\)$/| CPU while idle | \1 | zero |/p' "$out/startup.txt"
[ -n "$reached" ] && echo "| A tracked station's move reaching the map, 100 beacons/s, 10,000 stations, 20 tracked moving spread over each second | $reached | p95 under 50 ms, p99 under 100 ms, max 250 ms |"
[ -n "$reachedBurst" ] && echo "| The same, the 20 tracked stations moving at the same instant each second | $reachedBurst | |"
echo "| Decoder, monitor lines in process | $(awk -v a="$decoded" 'BEGIN { printf "%.0f ns a packet", a * 1000 }') | |"
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "| Decoder, 10,000 lines as whole processes, output to /dev/null, less an empty run | Orvanta %.1f ms", o / 1e6
  if (t > 0) printf ", decode_aprs %.1f ms (%.0fx)", t / 1e6, t / o
  print " | |" }'
echo
sed -n '/^where a tracked move/,$p' "$out/load.txt"
rm -rf "$out"
