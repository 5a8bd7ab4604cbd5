#!/usr/bin/env bash
# Fuzzes the parsers that read outside input, with clang's libFuzzer and the
# address and undefined-behaviour sanitizers. Not part of the test command:
#   scripts/fuzz.sh [aprs|core|files] [seconds]     (default: all three, 120 s each)
# Needs clang (apt-get install clang). Crashes are left in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build/fuzz
mkdir -p "$out"
seconds=${2:-120}
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

command -v clang++ > /dev/null || { echo "fuzz: clang++ is missing (apt-get install clang)" >&2; exit 1; }

build_aprs() {
  clang++ "${flags[@]}" -I stationhost -I src fuzz/aprs_fuzz.cpp \
    stationhost/aprs/AprsDecoder.cpp stationhost/aprs/Kiss.cpp stationhost/aprs/Agw.cpp stationhost/aprs/AprsIsLines.cpp \
    src/geo/Nmea.cpp src/common/Numbers.cpp -o "$out/aprs_fuzz"
  # Seeds: the demo feed, one packet a file.
  mkdir -p "$out/aprs_corpus"
  grep -v '^#' samples/demo-feed.txt | nl -ba -w1 -s' ' | while read -r n packet; do
    printf '%s' "$packet" > "$out/aprs_corpus/demo$n"
  done
  # Formats the demo feed lacks: raw GPS, extra precision, locators, Mic-E.
  printf '%s' 'G4GPS>GPS:$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A' > "$out/aprs_corpus/rmc"
  printf '%s' 'G4GPS>GPS:$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47' > "$out/aprs_corpus/gga"
  printf '%s' 'G4ABC>APRS:!5130.00N/00007.50W>.../012!w5X!' > "$out/aprs_corpus/dao"
  printf '%s' 'G2LOC>APRS:>DO21/-hello' > "$out/aprs_corpus/square"
  # An AGW engine's raw frame: a 36-byte header ('K', 21 bytes of data), the port byte, then AX.25.
  printf 'K\0\0\0K\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\025\0\0\0\0\0\0\0\0\202\240\244\246@@`\216h\202\204\206@s\003\360!' > "$out/aprs_corpus/agw"
  printf '%s' 'DL1ABC-AL>513PVT,WIDE1-1:`w3Io(c>/"4{}!W47!' > "$out/aprs_corpus/mice"
  printf '%s' 'G4ABC>APRS:TheNet X1J4 (BBS)!5130.00N/00007.50W>' > "$out/aprs_corpus/x1j4"
}

build_core() {
  clang++ "${flags[@]}" -I src fuzz/core_fuzz.cpp src/common/*.cpp src/platform/posix/FileReplace.cpp src/geo/*.cpp \
    src/stations/StationLine.cpp src/settings/PinFile.cpp src/mapmacro/MapCatalogue.cpp \
    src/mapmacro/KeyNotation.cpp src/mapmacro/MacroRunner.cpp src/mapmacro/DebugWindow.cpp -o "$out/core_fuzz"
  mkdir -p "$out/core_corpus"
  printf ' G4ABC-9*   />         51.30.00N  000.07.50W     12.3   45      13/12 01:09:52' > "$out/core_corpus/station"
  printf ' G4ABC      /-                IO91LG            30.5   36      13/12 01:09:52' > "$out/core_corpus/locator"
  printf '%%vg{TAB}+(abc)~{LEFT 3}' > "$out/core_corpus/macro"
}

build_files() {
  clang++ "${flags[@]}" -I src fuzz/files_fuzz.cpp src/common/*.cpp src/platform/posix/FileReplace.cpp src/settings/*.cpp src/tracking/*.cpp \
    src/stations/StationLine.cpp src/geo/*.cpp -o "$out/files_fuzz"
  mkdir -p "$out/files_corpus"
  cp samples/demo/orvanta.ini "$out/files_corpus/ini"
  cp samples/demo/orvanta.sta "$out/files_corpus/sta"
  printf 'G4ABC, "A,B"\r\n  M0XYZ  \nG4ABC\n' > "$out/files_corpus/hand-edited"
}

# Longer inputs than any packet or line: the limits themselves (4096-byte
# APRS-IS lines, 65536-character file lines) are inside what is tried.
max_len() {
  case $1 in
    files) echo 70000 ;;
    *) echo 8192 ;;
  esac
}

# The file reader is slow (two files written per input): long inputs from the
# start rather than after a slow climb from short ones.
extra() {
  case $1 in
    files) echo -len_control=0 ;;
  esac
}

for target in ${1:-aprs core files}; do
  "build_$target"
  echo "fuzz: $target for $seconds s"
  (cd "$out" && "./${target}_fuzz" -max_total_time="$seconds" -max_len="$(max_len "$target")" $(extra "$target") "${target}_corpus")
done
