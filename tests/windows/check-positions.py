#!/usr/bin/env python3
"""Checks the positions the demo map was sent against the feed.

  check-positions.py FEED MAP-LOG [--every] [--unordered] CALLSIGN...

Each "goto LAT LON CALLSIGN" line of the demo map's log must be a position
the feed gave that station, as the demo macro writes it (decimal degrees
rounded to four places, trailing zeros left out), and each station's lines must come in
the feed's order. With --every, each station's last position must be among
them (the add-on followed it to the end); else one line at least. With
--unordered the order is not checked: a host started again may know a
station's later position before its replay begins anew.
"""
import re
import sys

POSITION = re.compile(r"^([A-Z0-9-]+)>[^:]*:[=!](\d{2})(\d{2}\.\d{2})([NS]).(\d{3})(\d{2}\.\d{2})([EW])")


def degrees_text(value):
    text = f"{abs(round(value, 4)):.4f}".rstrip("0").rstrip(".")
    if "." not in text:
        text += ".0000"
    return ("-" if round(value, 4) < 0 else "") + text


def main():
    args = sys.argv[1:]
    every = "--every" in args
    unordered = "--unordered" in args
    args = [a for a in args if a not in ("--every", "--unordered")]
    feed, log, calls = args[0], args[1], set(args[2:])
    expected = []
    for line in open(feed, encoding="utf-8"):
        match = POSITION.match(line)
        if not match or match.group(1) not in calls:
            continue
        call, lat_d, lat_m, ns, lon_d, lon_m, ew = match.groups()
        lat = (int(lat_d) + float(lat_m) / 60) * (1 if ns == "N" else -1)
        lon = (int(lon_d) + float(lon_m) / 60) * (1 if ew == "E" else -1)
        expected.append(f"goto {degrees_text(lat)} {degrees_text(lon)} {call}")
    sent = [l.strip() for l in open(log, encoding="utf-8", errors="replace") if l.startswith("goto ")]
    problems = []
    at = {}
    for line in sent:
        if line not in expected:
            problems.append(f"not a position of the feed: {line!r}")
            continue
        # Each station's after its one before, in the feed's order (a
        # position may repeat: the add-on shows where a station is when it
        # starts tracking it).
        call = line.rsplit(" ", 1)[1]
        own = [e for e in expected if e.endswith(" " + call)]
        found = next((i for i in range(at.get(call, 0), len(own)) if own[i] == line), None)
        if found is None and not unordered:
            problems.append(f"out of the feed's order: {line!r}")
        else:
            at[call] = found
    if not sent:
        problems.append("the demo map was sent no position")
    if every:
        for call in sorted(calls):
            last = [e for e in expected if e.endswith(" " + call)][-1:]
            if last and last[0] not in sent:
                problems.append(f"{call}'s last position {last[0]!r} was not sent")
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"check-positions: {len(sent)} positions sent, {len(expected)} in the feed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
