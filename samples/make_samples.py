#!/usr/bin/python3
"""Writes the sample collection in samples/maps: map sheets of Europe in three scales and four grids, their
images drawn through GDAL/OGR from Natural Earth's land and countries at 1:10 million (public domain), a
graticule, each sheet's name, and a few faults a real collection holds.

Run through scripts/make-samples.sh, which fetches the data and installs what this needs; the result is
committed. Argument: the folder of the unpacked "world-atlas" package.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

from osgeo import gdal, ogr, osr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import topojson  # noqa: E402

gdal.UseExceptions()
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "maps")
ATLAS = sys.argv[1]

# Palette entries of the drawn images.
SEA, LAND, BORDER, GRATICULE, FRAME, COLLAR, GRID = 0, 1, 7, 8, 9, 10, 11
FILLS = [2, 3, 4, 5, 6]
PALETTE = {
    SEA: (166, 206, 227), LAND: (240, 236, 222), 2: (247, 231, 196), 3: (222, 238, 200),
    4: (250, 214, 204), 5: (212, 224, 242), 6: (236, 220, 240), BORDER: (150, 40, 40),
    GRATICULE: (110, 110, 135), FRAME: (30, 30, 30), COLLAR: (255, 255, 255), GRID: (150, 175, 200),
}
# Towns drawn on the sheets, at their longitude and latitude in WGS 84, and whether each is a capital (the
# only towns the sheets of a whole country show).
TOWNS = [
    ("Zürich", 8.5417, 47.3769, False), ("Bern", 7.4474, 46.9480, True), ("Geneva", 6.1432, 46.2044, False),
    ("Basel", 7.5886, 47.5596, False), ("Lausanne", 6.6323, 46.5197, False), ("Lucerne", 8.3093, 47.0502, False),
    ("St. Gallen", 9.3767, 47.4245, False), ("Lugano", 8.9511, 46.0037, False), ("Chur", 9.5320, 46.8508, False),
    ("Sion", 7.3606, 46.2331, False), ("Interlaken", 7.8632, 46.6863, False), ("Neuchâtel", 6.9293, 46.9900, False),
    ("Copenhagen", 12.5683, 55.6761, True), ("Aarhus", 10.2039, 56.1629, False), ("Odense", 10.4024, 55.4038, False),
    ("Aalborg", 9.9217, 57.0488, False), ("Esbjerg", 8.4594, 55.4765, False), ("Roskilde", 12.0878, 55.6419, False),
    ("Helsingør", 12.6136, 56.0361, False), ("Malmö", 13.0038, 55.6050, False), ("Kolding", 9.4722, 55.4904, False),
    ("Randers", 10.0366, 56.4607, False), ("Viborg", 9.4020, 56.4532, False), ("Holbæk", 11.7128, 55.7175, False),
    ("Næstved", 11.7609, 55.2299, False), ("Slagelse", 11.3546, 55.4028, False), ("Frederikshavn", 10.5366, 57.4407, False),
    ("Sønderborg", 9.7926, 54.9138, False), ("London", -0.1278, 51.5074, True), ("Oxford", -1.2577, 51.7520, False),
    ("Cambridge", 0.1218, 52.2053, False), ("Bristol", -2.5879, 51.4545, False), ("Birmingham", -1.8904, 52.4862, False),
    ("Cardiff", -3.1791, 51.4816, False), ("Southampton", -1.4044, 50.9097, False), ("Brighton", -0.1372, 50.8225, False),
    ("Norwich", 1.2974, 52.6309, False), ("Nottingham", -1.1581, 52.9548, False), ("Leicester", -1.1398, 52.6369, False),
    ("Swansea", -3.9436, 51.6214, False), ("Gloucester", -2.2382, 51.8642, False), ("Ipswich", 1.1482, 52.0567, False),
    ("Canterbury", 1.0789, 51.2802, False), ("Exeter", -3.5339, 50.7184, False), ("Aberystwyth", -4.0829, 52.4153, False),
    ("Lincoln", -0.5406, 53.2307, False), ("Peterborough", -0.2405, 52.5695, False), ("Plymouth", -4.1427, 50.3755, False),
    ("Munich", 11.5820, 48.1351, False), ("Milan", 9.1900, 45.4642, False), ("Turin", 7.6869, 45.0703, False),
    ("Innsbruck", 11.4041, 47.2692, False), ("Strasbourg", 7.7521, 48.5734, False), ("Lyon", 4.8357, 45.7640, False),
    ("Stuttgart", 9.1829, 48.7758, False), ("Paris", 2.3522, 48.8566, True), ("Berlin", 13.4050, 52.5200, True),
    ("Hamburg", 9.9937, 53.5511, False), ("Amsterdam", 4.9041, 52.3676, True), ("Brussels", 4.3517, 50.8503, True),
    ("Vienna", 16.3738, 48.2082, True), ("Prague", 14.4378, 50.0755, True), ("Rome", 12.4964, 41.9028, True),
    ("Oslo", 10.7522, 59.9139, True), ("Stockholm", 18.0686, 59.3293, True), ("Warsaw", 21.0122, 52.2297, True),
    ("Dublin", -6.2603, 53.3498, True), ("Edinburgh", -3.1883, 55.9533, True), ("Madrid", -3.7038, 40.4168, True),
    ("Bordeaux", -0.5792, 44.8378, False), ("Venice", 12.3155, 45.4408, False), ("Gothenburg", 11.9746, 57.7089, False),
]
# Only the data around the sheets is kept: projecting the whole world into each sheet's grid is slow and
# breaks far from the grid's area.
AREA = ogr.CreateGeometryFromWkt("POLYGON ((-14 40, 32 40, 32 63, -14 63, -14 40))")


def srs(definition):
    s = osr.SpatialReference()
    s.SetFromUserInput(definition)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


WGS84 = srs("EPSG:4326")


def layers():
    """The land, the countries with a fill each, and their borders, as OGR layers in WGS 84."""
    source = ogr.GetDriverByName("Memory").CreateDataSource("natural-earth")
    land = source.CreateLayer("land", WGS84, ogr.wkbMultiPolygon)
    countries = source.CreateLayer("countries", WGS84, ogr.wkbMultiPolygon)
    countries.CreateField(ogr.FieldDefn("fill", ogr.OFTInteger))
    borders = source.CreateLayer("borders", WGS84, ogr.wkbMultiLineString)

    def add(layer, geometry, fill=None):
        g = ogr.CreateGeometryFromJson(json.dumps(geometry))
        # Rings of the 1:10 million outlines touch themselves here and there, which a clip refuses.
        if not g.IsValid():
            g = g.MakeValid() or g.Buffer(0)
        if g is None or not g.Intersects(AREA):
            return
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetGeometry(g.Intersection(AREA) or g)
        if fill is not None:
            f.SetField("fill", fill)
        layer.CreateFeature(f)

    topo = json.load(open(os.path.join(ATLAS, "land-10m.json")))
    arcs = topojson.arcs_of(topo)
    for g in topojson.geometries(arcs, topo["objects"]["land"]):
        add(land, g)
    topo = json.load(open(os.path.join(ATLAS, "countries-10m.json")))
    arcs = topojson.arcs_of(topo)
    for n, country in enumerate(topo["objects"]["countries"]["geometries"]):
        for g in topojson.geometries(arcs, country):
            add(countries, g, FILLS[n % len(FILLS)])
    add(borders, {"type": "MultiLineString",
                  "coordinates": [arcs[i] for i in topojson.shared_arcs(topo, "countries")]})
    return source


def graticule(step):
    """Lines of latitude and longitude every step degrees over the area, in short segments so that they
    bend as they should in a grid."""
    source = ogr.GetDriverByName("Memory").CreateDataSource("graticule")
    layer = source.CreateLayer("graticule", WGS84, ogr.wkbLineString)
    lines = []
    lon = -14.0
    while lon <= 32:
        lines.append([(lon, 40 + i * 0.05) for i in range(int(23 / 0.05) + 1)])
        lon += step
    lat = 40.0
    while lat <= 63:
        lines.append([(-14 + i * 0.05, lat) for i in range(int(46 / 0.05) + 1)])
        lat += step
    for points in lines:
        g = ogr.Geometry(ogr.wkbLineString)
        for x, y in points:
            g.AddPoint_2D(x, y)
        f = ogr.Feature(layer.GetLayerDefn())
        f.SetGeometry(g)
        layer.CreateFeature(f)
    return source


class Grid:
    """A grid of the map viewer's format: how the calibration file names it and where GDAL finds it."""

    def __init__(self, projection, datum, plane, lonlat, zone=""):
        self.projection = projection
        self.datum = datum
        self.plane = srs(plane)
        self.lonlat = srs(lonlat)
        self.zone = zone
        self.to_lonlat = osr.CoordinateTransformation(self.plane, self.lonlat)

    def is_lonlat(self):
        return self.projection == "Latitude/Longitude"


LATLONG = Grid("Latitude/Longitude", "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84", "EPSG:4326", "EPSG:4326")
UTM32 = Grid("(UTM) Universal Transverse Mercator", "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84", "EPSG:32632", "EPSG:4326", "32")
BNG = Grid("(BNG) British National Grid", "Ord Srvy Grt Britn,WGS 84,   0.0000,   0.0000,WGS 84",
           "EPSG:27700", "EPSG:4277")
SWISS = Grid("(SUI) Swiss Grid", "CH-1903,WGS 84,   0.0000,   0.0000,WGS 84", "EPSG:21781", "EPSG:4149")


class Sheet:
    """One map sheet: an image of width x height pixels whose pixel (0, 0) lies at origin in its grid,
    size plane units to the pixel, turned by angle degrees; a collar of white pixels round the map."""

    def __init__(self, rel, name, grid, origin, size, width, height, step, angle=0.0, collar=0, lines=0,
                 capitals_only=False):
        self.rel, self.name, self.grid, self.lines = rel, name, grid, lines
        self.capitals_only = capitals_only
        self.width, self.height, self.step, self.collar = width, height, step, collar
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        self.transform = (origin[0], size * c, size * s, origin[1], size * s, -size * c)
        self.size = size

    def plane(self, px, py):
        t = self.transform
        return t[0] + px * t[1] + py * t[2], t[3] + px * t[4] + py * t[5]

    def pixel(self, lon, lat):
        """The pixel of a place given in WGS 84."""
        x, y, _ = osr.CoordinateTransformation(WGS84, self.grid.plane).TransformPoint(lon, lat)
        t = gdal.InvGeoTransform(self.transform)
        return t[0] + x * t[1] + y * t[2], t[3] + x * t[4] + y * t[5]

    def lonlat(self, px, py):
        x, y, _ = self.grid.to_lonlat.TransformPoint(*self.plane(px, py))
        return x, y

    def metres_per_pixel(self):
        if not self.grid.is_lonlat():
            return self.size
        lon, lat = self.lonlat(self.width / 2, self.height / 2)
        return self.size * 111320 * math.cos(math.radians(lat))


def grid_lines(sheet):
    """The sheet's own grid: lines every sheet.lines units of its plane."""
    corners = [sheet.plane(px, py) for px in (0, sheet.width) for py in (0, sheet.height)]
    low = [min(c[i] for c in corners) for i in (0, 1)]
    high = [max(c[i] for c in corners) for i in (0, 1)]
    source = ogr.GetDriverByName("Memory").CreateDataSource("grid")
    layer = source.CreateLayer("grid", sheet.grid.plane, ogr.wkbLineString)
    step = sheet.lines
    for axis in (0, 1):
        v = math.ceil(low[axis] / step) * step
        while v <= high[axis]:
            g = ogr.Geometry(ogr.wkbLineString)
            if axis == 0:
                g.AddPoint_2D(v, low[1])
                g.AddPoint_2D(v, high[1])
            else:
                g.AddPoint_2D(low[0], v)
                g.AddPoint_2D(high[0], v)
            f = ogr.Feature(layer.GetLayerDefn())
            f.SetGeometry(g)
            layer.CreateFeature(f)
            v += step
    return source


def town_marks(sheet):
    """ImageMagick's drawing of the towns on the sheet: a dot and the name, along the parallel. The dots
    come first: a turned name leaves its turn to the drawings after it."""
    k = sheet.collar
    dots, names = [], []
    for name, lon, lat, capital in TOWNS:
        if sheet.capitals_only and not capital:
            continue
        x, y = sheet.pixel(lon, lat)
        if not (k + 4 <= x <= sheet.width - k - 4 and k + 4 <= y <= sheet.height - k - 4):
            continue
        ex, ey = sheet.pixel(lon + 0.01, lat)
        angle = math.degrees(math.atan2(ey - y, ex - x))
        dots += ["-draw", "circle %.1f,%.1f %.1f,%.1f" % (x, y, x + 2.5, y)]
        names += ["-annotate", "%.1fx%.1f+%.1f+%.1f" % (angle, angle, x + 5, y - 4), name]
    return ["-font", "DejaVu-Sans", "-pointsize", "11", "-fill", "black", "-stroke", "none"] + dots + names


def draw(sheet, data, path):
    raster = gdal.GetDriverByName("MEM").Create("", sheet.width, sheet.height, 1, gdal.GDT_Byte)
    raster.SetGeoTransform(sheet.transform)
    raster.SetProjection(sheet.grid.plane.ExportToWkt())
    band = raster.GetRasterBand(1)
    band.Fill(SEA)
    gdal.RasterizeLayer(raster, [1], data.GetLayerByName("land"), burn_values=[LAND])
    gdal.RasterizeLayer(raster, [1], data.GetLayerByName("countries"), options=["ATTRIBUTE=fill"])
    if sheet.lines:
        own = grid_lines(sheet)
        gdal.RasterizeLayer(raster, [1], own.GetLayer(0), burn_values=[GRID])
    lines = graticule(sheet.step)
    gdal.RasterizeLayer(raster, [1], lines.GetLayer(0), burn_values=[GRATICULE])
    gdal.RasterizeLayer(raster, [1], data.GetLayerByName("borders"), burn_values=[BORDER],
                        options=["ALL_TOUCHED=TRUE"])
    pixels = band.ReadAsArray()
    k = sheet.collar
    if k:
        pixels[:k, :] = pixels[-k:, :] = COLLAR
        pixels[:, :k] = pixels[:, -k:] = COLLAR
        pixels[k - 1, k - 1:-k + 1] = pixels[-k, k - 1:-k + 1] = FRAME
        pixels[k - 1:-k + 1, k - 1] = pixels[k - 1:-k + 1, -k] = FRAME
    else:
        pixels[0, :] = pixels[-1, :] = pixels[:, 0] = pixels[:, -1] = FRAME
    band.WriteArray(pixels)
    table = gdal.ColorTable()
    for index, rgb in PALETTE.items():
        table.SetColorEntry(index, rgb)
    band.SetColorTable(table)
    with tempfile.TemporaryDirectory() as scratch:
        plain = os.path.join(scratch, "plain.png")
        gdal.GetDriverByName("PNG").CreateCopy(plain, raster, options=["ZLEVEL=9"])
        # The sheet's name in its collar, or in a white box in its corner.
        label = town_marks(sheet) + ["-font", "DejaVu-Sans-Bold", "-pointsize", "13", "-fill", "black"]
        if k:
            label += ["-annotate", "+%d+%d" % (k, k - 7), sheet.name]
        else:
            label += ["-undercolor", "white", "-annotate", "+6+18", " %s " % sheet.name]
        subprocess.run(["convert", plain] + label + ["-colors", "24", "-strip", "PNG8:" + path], check=True)


def point_line(n, sheet, px, py):
    if sheet.grid.is_lonlat():
        lon, lat = sheet.lonlat(px, py)

        def dm(v):
            return int(abs(v)), (abs(v) - int(abs(v))) * 60

        (ad, am), (od, om) = dm(lat), dm(lon)
        return ("Point%02d,xy,%5d,%5d,in, deg,%4d,%8.4f,%s,%4d,%8.4f,%s, grid,   ,           ,           ,N"
                % (n, px, py, ad, am, "N" if lat >= 0 else "S", od, om, "E" if lon >= 0 else "W"))
    x, y = sheet.plane(px, py)
    return ("Point%02d,xy,%5d,%5d,in, deg,    ,        ,N,    ,        ,E, grid,%4s,%11.1f,%12.1f,N"
            % (n, px, py, sheet.grid.zone, x, y))


def calibration(sheet, image_line, datum=None, mm0="Yes"):
    w, h, k = sheet.width, sheet.height, sheet.collar
    # Calibration points at the map's corners, inside the collar, and one in its middle.
    points = [(k, k), (w - 1 - k, k), (w - 1 - k, h - 1 - k), (k, h - 1 - k), (w // 2, h // 2)]
    border = [(k, k), (w - k, k), (w - k, h - k), (k, h - k)]
    lines = [
        "OziExplorer Map Data File Version 2.2",
        sheet.name,
        image_line,
        "1 ,Map Code,",
        datum or sheet.grid.datum,
        "Reserved 1",
        "Reserved 2",
        "Magnetic Variation,,,E",
        "Map Projection,%s,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No" % sheet.grid.projection,
    ]
    for i in range(30):
        if i < len(points):
            lines.append(point_line(i + 1, sheet, *points[i]))
        else:
            lines.append("Point%02d,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,"
                         "           ,           ,N" % (i + 1))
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
        lon, lat = sheet.lonlat(x, y)
        lines.append("MMPLL,%2d,%11.6f,%11.6f" % (i, lon, lat))
    lines += [
        "MM1B,%.6f" % sheet.metres_per_pixel(),
        "MOP,Map Open Position,0,0",
        "IWH,Map Image Width/Height,%d,%d" % (w, h),
    ]
    return lines


def write_map(rel, lines, eol="\r\n"):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write((eol.join(lines) + eol).encode("latin-1"))


def image_of(sheet):
    return os.path.splitext(os.path.basename(sheet.rel))[0] + ".png"


def make(sheet, data, image_line=None, draw_image=True, eol="\r\n", **fields):
    image = image_of(sheet)
    if draw_image:
        os.makedirs(os.path.dirname(os.path.join(HERE, sheet.rel)), exist_ok=True)
        draw(sheet, data, os.path.join(HERE, os.path.dirname(sheet.rel), image))
    write_map(sheet.rel, calibration(sheet, image_line or image, **fields), eol)


def os_letters(e, n):
    """The Ordnance Survey's two letters of the 100 km square holding easting e, northing n."""
    e100, n100 = int(e // 100000), int(n // 100000)
    first = (19 - n100) - (19 - n100) % 5 + (e100 + 10) // 5
    second = ((19 - n100) * 5) % 25 + e100 % 5
    letters = "ABCDEFGHJKLMNOPQRSTUVWXYZ"
    return letters[first] + letters[second]


def main():
    if os.path.isdir(HERE):
        shutil.rmtree(HERE)
    data = layers()

    # Europe at about 1:10 million, two sheets that overlap over Germany and the Alps.
    for rel, name, lon in (("europe/europe-west.map", "Europe west", -12.0),
                           ("europe/europe-east.map", "Europe east", 6.0)):
        make(Sheet(rel, name, LATLONG, (lon, 62.0), 0.04, 600, 500, 5, capitals_only=True), data)

    # Denmark in UTM zone 32: 100 km sheets at 250 m to the pixel, and Zealand in 50 km sheets at 100 m.
    for row, north in enumerate((6400000, 6300000, 6200000, 6100000)):
        for col, east in enumerate((420000, 520000, 620000)):
            code = "ABC"[col] + str(row + 1)
            make(Sheet("denmark/dk-%s.map" % code.lower(), "Denmark %s" % code, UTM32, (east, north), 250,
                       400, 400, 1, lines=20000), data)
    for row, north in enumerate((6200000, 6150000)):
        for col, east in enumerate((620000, 670000)):
            code = "%d%d" % (row + 1, col + 1)
            sheet = Sheet("denmark/zealand/zealand-%s.map" % code, "Zealand %s" % code, UTM32, (east, north),
                          100, 500, 500, 0.5, lines=10000)
            # A sheet whose image went missing when the collection was last copied.
            make(sheet, data, draw_image=code != "22")
    # A sheet turned by 20 degrees, as scanned at an angle, over the Sound.
    make(Sheet("denmark/zealand/sound-turned.map", "The Sound 1:100 000, turned", UTM32, (680000, 6210000), 100, 450,
               450, 0.5, angle=-20, lines=10000), data)
    # The same sheet kept twice, in two folders: the file names collide.
    os.makedirs(os.path.join(HERE, "denmark/zealand/old"), exist_ok=True)
    for suffix in (".map", ".png"):
        shutil.copy(os.path.join(HERE, "denmark/dk-c3" + suffix),
                    os.path.join(HERE, "denmark/zealand/old/dk-c3" + suffix))

    # Switzerland in its own grid, 100 x 75 km sheets at 200 m to the pixel, with a collar: the image of
    # the sheets of the east names a folder of the Windows machine they were made on.
    collar = 24
    for row, north in enumerate((300000, 225000, 150000)):
        for col, east in enumerate((480000, 580000, 680000, 780000)):
            code = "%d%d" % (row + 1, col + 1)
            sheet = Sheet("alps/ch-%s.map" % code, "Switzerland %s" % code, SWISS,
                          (east - collar * 200, north + collar * 200), 200, 500 + 2 * collar, 375 + 2 * collar,
                          0.5, collar=collar, lines=20000)
            windows = "C:\\OziExplorer\\Maps\\Switzerland\\" + image_of(sheet) if col >= 2 else None
            make(sheet, data, image_line=windows, eol="\n" if row == 2 else "\r\n")
    # The Alps in latitude and longitude at about 1:2 million, over the Swiss sheets.
    for col, lon in enumerate((5.5, 9.0)):
        make(Sheet("alps/alps-%d.map" % (col + 1), "Alps %d" % (col + 1), LATLONG, (lon, 48.2), 0.008, 500,
                   350, 1), data)

    # Southern Britain in the British National Grid, one 100 km square to a sheet at 250 m to the pixel.
    for north in (300000, 200000, 100000):
        for east in (200000, 300000, 400000, 500000):
            if (east, north) == (200000, 300000):
                continue
            letters = os_letters(east, north)
            make(Sheet("britain/%s.map" % letters.lower(), "Great Britain %s" % letters, BNG,
                       (east, north + 100000), 250, 400, 400, 1, lines=20000), data)
    # A sheet surveyed in a datum no program knows.
    make(Sheet("britain/old/su-1850.map", "SU, survey of 1850", BNG, (400000, 200000), 250, 400, 400, 1, lines=20000),
         data,
         datum="Ordnance Survey 1850,WGS 84,   0.0000,   0.0000,WGS 84")


main()
