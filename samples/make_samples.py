#!/usr/bin/env python3
"""Writes the small sample collection in samples/maps: calibration files and tiny PNG images.

Run from anywhere; it rewrites samples/maps next to this script.
"""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "maps")


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def calibration(name, image, w, h, lat, lon, border, mm0="Yes", scale="12.500000"):
    """A calibration file for a w x h image whose top-left corner lies at lat/lon (one hundredth
    of a degree per image)."""
    lines = [
        "OziExplorer Map Data File Version 2.2",
        name,
        image,
        "1 ,Map Code,",
        "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
        "Reserved 1",
        "Reserved 2",
        "Magnetic Variation,,,E",
        "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No",
    ]
    corners = [(0, 0, lat, lon), (w - 1, h - 1, lat - 0.01, lon + 0.01)]
    for i in range(30):
        if i < len(corners):
            x, y, la, lo = corners[i]
            lines.append("Point%02d,xy,%5d,%5d,in, deg,%4d,%8.4f,N,%4d,%8.4f,E, grid,   ,           ,           ,N"
                         % (i + 1, x, y, int(la), (la % 1) * 60, int(lo), (lo % 1) * 60))
        else:
            lines.append("Point%02d,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,           ,           ,N"
                         % (i + 1))
    lines += [
        "Projection Setup,,,,,,,,,,",
        "Map Feature = MF ; Map Comment = MC     These follow if they exist",
        "Track File = TF      These follow if they exist",
        "Moving Map Parameters = MM?    These follow if they exist",
        "MM0," + mm0,
        "MMPNUM,%d" % len(border),
    ]
    for i, (x, y) in enumerate(border, 1):
        lines.append("MMPXY,%d,%d,%d" % (i, x, y))
    for i, (x, y) in enumerate(border, 1):
        lines.append("MMPLL,%d,%11.6f,%11.6f" % (i, lon + 0.01 * x / w, lat - 0.01 * y / h))
    lines += [
        "MM1B," + scale,
        "MOP,Map Open Position,0,0",
        "IWH,Map Image Width/Height,%d,%d" % (w, h),
    ]
    return lines


def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_map(rel, lines, eol):
    write(rel, eol.join(lines).encode("ascii") + eol.encode("ascii"))


def corners(w, h):
    return [(0, 0), (w, 0), (w, h), (0, h)]


# A correct map, image beside it, default borders, CR LF as OziExplorer writes them.
write("alps/alps-north.png", png(4, 3, (90, 140, 60)))
write_map("alps/alps-north.map",
          calibration("Alps north", "alps-north.png", 4, 3, 47.0, 11.0, corners(4, 3)), "\r\n")

# Line 3 names a Windows folder that does not exist here; the image lies beside the map file.
# The border is an inner one (not the default), and the file has LF line ends.
write("alps/alps-south.png", png(4, 3, (120, 160, 80)))
write_map("alps/alps-south.map",
          calibration("Alps south", "C:\\OziMaps\\Alps\\alps-south.png", 4, 3, 46.99, 11.0,
                      [(1, 0), (4, 0), (4, 3), (1, 2)]), "\n")

# The image is missing everywhere; the map is not correct.
write_map("coast/coast-1.map",
          calibration("Coast 1", "D:\\Charts\\coast-1.png", 6, 4, 54.0, 10.0, corners(6, 4), mm0="No"), "\r\n")

# A nested folder: a correct map without a moving-map border.
write("coast/harbour/harbour.png", png(2, 2, (60, 90, 160)))
write_map("coast/harbour/harbour.map",
          calibration("Harbour", "harbour.png", 2, 2, 54.01, 10.01, [], scale="1.250000"), "\r\n")
