#!/usr/bin/env python3
"""Writes samples/demo-feed.txt: made-up stations moving around southern England.

Callsigns start with "Q", a prefix no country uses, so none of them is a real
station. Run it again after changing the routes below.
"""
import math
import pathlib

# name, symbol table and code, route as (lat, lon) corners, speed in knots, altitude in feet
MOBILES = [
    ("QG4VAN-9", "/", ">", [(50.909, -1.404), (50.990, -1.360), (51.062, -1.318)], 38, 120),
    ("QM0BUS-7", "/", "U", [(50.800, -1.090), (50.836, -0.780), (50.851, -0.640)], 24, 40),
    ("QG7WLK-7", "/", "[", [(51.069, -1.795), (51.080, -1.780), (51.095, -1.770)], 3, 180),
    ("QM1AIR-11", "/", "'", [(51.150, -1.570), (51.300, -1.200), (51.470, -0.450)], 95, 3500),
]
FIXED = [
    ("QG3HUB", "/", "#", 51.0543, -1.3092, "Digi on the downs"),
    ("QG8WX", "/", "_", 50.7800, -1.6500, "Weather by the sea"),
    ("QM5QTH", "/", "-", 51.2770, -1.0870, "Home station"),
]
STEPS = 24


def lat_text(lat):
    hemi = "N" if lat >= 0 else "S"
    lat = abs(lat)
    d = int(lat)
    m = (lat - d) * 60
    return f"{d:02d}{m:05.2f}{hemi}"


def lon_text(lon):
    hemi = "E" if lon >= 0 else "W"
    lon = abs(lon)
    d = int(lon)
    m = (lon - d) * 60
    return f"{d:03d}{m:05.2f}{hemi}"


def course(a, b):
    y = math.sin(math.radians(b[1] - a[1])) * math.cos(math.radians(b[0]))
    x = math.cos(math.radians(a[0])) * math.sin(math.radians(b[0])) - math.sin(math.radians(a[0])) * math.cos(
        math.radians(b[0])) * math.cos(math.radians(b[1] - a[1]))
    c = round(math.degrees(math.atan2(y, x))) % 360
    return c or 360


def along(route, t):
    legs = len(route) - 1
    pos = t * legs
    i = min(int(pos), legs - 1)
    f = pos - i
    a, b = route[i], route[i + 1]
    return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f), course(a, b)


lines = ["# Orvanta demo feed: made-up stations (Q prefixes are never issued) around southern England."]
for name, table, code, lat, lon, comment in FIXED:
    lines.append(f"{name}>APRS,WIDE2-1:!{lat_text(lat)}{table}{lon_text(lon)}{code}{comment}")
lines.append("QG3HUB>APRS:;REPEATER *111111z5104.50N/00118.00Wr145.600MHz T088")
lines.append("QM5QTH>APRS:)FIELDDAY!5112.00N/00105.00W;Club field day")
lines.append("QG2LOC>APRS:>IO91LG/-Known only by locator")
for step in range(STEPS + 1):
    t = step / STEPS
    for name, table, code, route, speed, alt in MOBILES:
        (lat, lon), cse = along(route, t)
        lines.append(f"{name}>APRS,WIDE1-1,WIDE2-1:={lat_text(lat)}{table}{lon_text(lon)}{code}"
                     f"{cse:03d}/{speed:03d}/A={alt:06d} demo")
    if step == 6:
        lines.append("QBROKEN>APRS:!this is not a position")
    if step == 12:
        lines.append("QG3HUB>APRS:;REPEATER _111111z5104.50N/00118.00Wr")

path = pathlib.Path(__file__).resolve().parent.parent / "samples" / "demo-feed.txt"
path.write_text("\n".join(lines) + "\n")
print(f"{path}: {len(lines) - 1} packets")
