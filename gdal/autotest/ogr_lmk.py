#!/usr/bin/env pytest
# -*- coding: utf-8 -*-
###############################################################################
# Project:  GDAL/OGR Test Suite
# Purpose:  Test read/write functionality for the LMK driver (LMK and LMQ
#           POI overlays).
#
# The programs of the LmkTools build (LmkBuild, LmkText) make the reference
# overlays and read them back independently of the driver; their paths come
# from LMK_BUILD_PATH and LMK_TEXT_PATH, the plugin from GDAL_DRIVER_PATH.
###############################################################################
# SPDX-License-Identifier: MIT

import contextlib
import json
import os
import re
import shutil
import struct
import subprocess

import pytest

from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()
osr.UseExceptions()

pytestmark = pytest.mark.require_driver("LMK")

# Points in POI text and as features: (longitude, latitude, name, second,
# third). No two share a longitude, so the overlay does not depend on how
# the builder orders equal ones.
POINTS = [
    (5.11032, 52.08897, "Dom Tower", None, None),
    (5.10981, 52.08937, "Tourist information", None, None),
    (5.10930, 52.08958, "Cafe De Zaak", "Zadelstraat 17", None),
    (5.11127, 52.08970, "Hotel Dom", "Domstraat 4", "+31 30 000 0000"),
    (5.12097, 52.09286, "Petrol station Biltstraat", None, None),
    (-0.12755, 51.50735, "London Charing Cross", None, None),
    (2.29448, 48.85826, "Paris Eiffel Tower", None, None),
    (-73.98513, 40.75890, "Times Square", None, "New York"),
    (151.21529, -33.85678, "Opera House", None, None),
]


###############################################################################
# Helpers


def program(variable):
    path = os.environ.get(variable)
    if not path or not os.path.isfile(path):
        pytest.fail(f"{variable} does not name the build's program (run the tests through ctest)")
    return path


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)


def lmkbuild(poi_text_path):
    """LmkBuild's overlay of a POI text file, beside it."""
    result = run([program("LMK_BUILD_PATH"), os.path.basename(poi_text_path)], os.path.dirname(poi_text_path))
    assert result.returncode == 0, result.stdout.decode(errors="replace")
    return os.path.splitext(str(poi_text_path))[0] + ".lmk"


def poi_text(points):
    lines = []
    for x, y, name, second, third in points:
        strings = [name, second or "", third or ""]
        while len(strings) > 1 and not strings[-1]:
            strings.pop()
        lines.append(f"{x:.5f}, {y:.5f}, " + ", ".join(f'"{s}"' for s in strings))
    return "\n".join(lines) + "\n"


_DUMP_LINE = re.compile(r"\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*,?(.*)")
_DUMP_STRING = re.compile(r"\s*(?:\"([^\"]*)\"|'([^']*)')\s*,?")


def lmktext(overlay_path, tmp_path, damaged=False):
    """The points of an overlay as LmkText reads them, in file order, with
    the strings decoded as LmkText writes them with --encoding=UTF-8. On a
    damaged overlay, those before the damage, whatever LmkText's status."""
    dump = os.path.join(str(tmp_path), "lmktext-dump.asc")
    result = run([program("LMK_TEXT_PATH"), "--encoding=UTF-8", str(overlay_path), dump], str(tmp_path))
    assert damaged or result.returncode == 0, result.stdout.decode(errors="replace")
    points = []
    with open(dump, "rb") as f:
        for line in f.read().decode("utf-8").splitlines():
            if not line.strip() or line.lstrip().startswith(";"):
                continue
            m = _DUMP_LINE.fullmatch(line)
            assert m, line
            rest, strings = m.group(3), []
            while rest.strip():
                s = _DUMP_STRING.match(rest)
                assert s, line
                strings.append(s.group(1) if s.group(1) is not None else s.group(2))
                rest = rest[s.end():]
            strings += [""] * (3 - len(strings))
            points.append((float(m.group(1)), float(m.group(2)), *strings))
    os.unlink(dump)
    return points


def layer_points(lyr):
    """(x, y, name, second, third) of every feature, unset strings as ""."""
    points = []
    for f in lyr:
        g = f.GetGeometryRef()
        points.append(
            (round(g.GetX(), 5), round(g.GetY(), 5), *[f[n] if f.IsFieldSet(n) else "" for n in ("name", "second", "third")])
        )
    return points


def lmq_point(record_type, x, y, name):
    body = struct.pack("<ii", x, y) + name + b"\0"
    return bytes([record_type | (len(body) >> 8) << 4, len(body) & 0xFF]) + body


@contextlib.contextmanager
def exceptions_off():
    # The bindings keep their exception modes as a stack: undone in reverse.
    osr.DontUseExceptions()
    ogr.DontUseExceptions()
    gdal.DontUseExceptions()
    try:
        yield
    finally:
        gdal.UseExceptions()
        ogr.UseExceptions()
        osr.UseExceptions()


class Messages:
    """GDAL's messages while the block runs, instead of standard error."""

    def __enter__(self):
        self.all = []
        gdal.PushErrorHandler(lambda level, number, text: self.all.append((level, text)))
        return self

    def __exit__(self, *args):
        gdal.PopErrorHandler()

    def of(self, level):
        return [text for lvl, text in self.all if lvl == level]


def create_overlay(path, features, srs_epsg=4326, fields=("name", "second", "third"), options=None, fails=False):
    """Writes `features` ((geometry WKT, {field: value}), ...) through
    CreateLayer and CreateFeature. The overlay is built at the close; when
    that is to fail, the error goes to the error handler alone, as an
    exception from a destructor could only be printed."""
    ds = gdal.GetDriverByName("LMK").Create(str(path), 0, 0, 0, gdal.GDT_Unknown)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(srs_epsg)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    lyr = ds.CreateLayer("pois", srs, ogr.wkbPoint, options=options or [])
    for name in fields:
        lyr.CreateField(ogr.FieldDefn(name, ogr.OFTString))
    for wkt, values in features:
        f = ogr.Feature(lyr.GetLayerDefn())
        for name, value in values.items():
            if value is not None:
                f[name] = value
        f.SetGeometry(ogr.CreateGeometryFromWkt(wkt))
        lyr.CreateFeature(f)
    lyr = None
    if fails:
        with exceptions_off():
            ds = None
    ds = None


def point_features(points):
    return [(f"POINT ({x} {y})", {"name": n, "second": s, "third": t}) for x, y, n, s, t in points]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


###############################################################################
# Fixtures


@pytest.fixture(scope="module")
def example_lmk(tmp_path_factory):
    """LmkBuild's overlay of the example that ships with the sources."""
    source = os.path.join(os.environ.get("LMK_SOURCE_DIR", ""), "examples", "pois.asc")
    if not os.path.isfile(source):
        pytest.fail("LMK_SOURCE_DIR does not name the source tree (run the tests through ctest)")
    d = tmp_path_factory.mktemp("example")
    shutil.copy(source, d / "pois.asc")
    return lmkbuild(d / "pois.asc")


@pytest.fixture(scope="module")
def example_points(example_lmk, tmp_path_factory):
    return lmktext(example_lmk, tmp_path_factory.mktemp("dump"))


@pytest.fixture(scope="module")
def points_lmk(tmp_path_factory):
    """LmkBuild's overlay of POINTS."""
    d = tmp_path_factory.mktemp("points")
    (d / "points.asc").write_text(poi_text(POINTS))
    return lmkbuild(d / "points.asc")


@pytest.fixture(scope="module")
def old_lmq(tmp_path_factory):
    """An LMQ overlay: a type 1 point (1e-4 degree) with a CP1252 name, a
    deleted record, a type 11 point (1e-5 degree) with a UTF-8 one."""
    path = tmp_path_factory.mktemp("lmq") / "old.lmq"
    path.write_bytes(
        lmq_point(1, 51234, 521234, "Caf\xe9".encode("cp1252"))
        + b"\x00\x03abc"
        + lmq_point(11, 51234, 5212345, "Stra\u00dfe".encode("utf-8"))
        + lmq_point(11, -1000000, -2000000, b"South west")
    )
    return path


###############################################################################
# Reading


def test_ogr_lmk_read_example(example_lmk, example_points):
    ds = gdal.OpenEx(example_lmk, gdal.OF_VECTOR)
    assert ds.GetDriver().ShortName == "LMK"
    assert ds.GetLayerCount() == 1
    lyr = ds.GetLayer(0)
    assert lyr.GetName() == "pois"
    assert lyr.GetGeomType() == ogr.wkbPoint
    assert lyr.GetSpatialRef().GetAuthorityCode(None) == "4326"
    defn = lyr.GetLayerDefn()
    assert [(defn.GetFieldDefn(i).GetName(), defn.GetFieldDefn(i).GetType()) for i in range(defn.GetFieldCount())] == [
        ("name", ogr.OFTString),
        ("second", ogr.OFTString),
        ("third", ogr.OFTString),
    ]
    assert lyr.TestCapability(ogr.OLCFastFeatureCount)
    assert lyr.TestCapability(ogr.OLCStringsAsUTF8)
    assert lyr.GetFeatureCount() == len(example_points) == 19
    assert layer_points(lyr) == example_points

    # Every record of an overlay with further strings carries them, empty or not.
    lyr.SetAttributeFilter("name = 'Dom Tower'")
    f = lyr.GetNextFeature()
    assert (f["second"], f["third"]) == ("", "")
    lyr.SetAttributeFilter("name LIKE 'Hotel%'")
    f = lyr.GetNextFeature()
    assert (f["name"], f["second"], f["third"]) == ("Hotel Dom", "Domstraat 4", "+31 30 000 0000")
    assert lyr.GetNextFeature() is None


def test_ogr_lmk_extent(example_lmk, example_points):
    ds = ogr.Open(example_lmk)
    lyr = ds.GetLayer(0)
    xs = [p[0] for p in example_points]
    ys = [p[1] for p in example_points]
    forced = lyr.GetExtent(force=True)
    assert forced == pytest.approx((min(xs), max(xs), min(ys), max(ys)), abs=1e-9)
    # Without force, the root area's box: it holds every point, give or take
    # the unit of the format.
    quick = lyr.GetExtent(force=False)
    assert quick[0] <= forced[0] and quick[1] >= forced[1] and quick[2] <= forced[2] and quick[3] >= forced[3]
    assert quick == pytest.approx(forced, abs=2e-5)


@pytest.mark.parametrize(
    "box",
    [
        (5.11, 52.088, 5.111, 52.089),  # Dom Tower, and Parking Springweg on the southern edge
        (5.0, 52.0, 5.2, 52.1),  # the Utrecht points alone
        (-1.0, 48.0, 3.0, 52.0),  # London and Paris
        (5.11032, 52.08897, 5.11032, 52.08897),  # a box of one point
        (5.11, 52.08801, 5.111, 52.089),  # Parking Springweg one unit south of it: outside
        (5.11021, 52.0, 5.12, 52.1),  # Parking Springweg one unit west of it
        (10.0, 10.0, 20.0, 20.0),  # nothing
        (-180.0, -90.0, 180.0, 90.0),  # everything
    ],
)
def test_ogr_lmk_spatial_filter(example_lmk, example_points, box):
    ds = ogr.Open(example_lmk)
    lyr = ds.GetLayer(0)
    lyr.SetSpatialFilterRect(*box)
    minx, miny, maxx, maxy = box
    # OGR's meaning: a point on the box's edge is inside.
    expected = [p for p in example_points if minx <= p[0] <= maxx and miny <= p[1] <= maxy]
    got = layer_points(lyr)
    assert sorted(got) == sorted(expected)
    assert lyr.GetFeatureCount() == len(expected)


def test_ogr_lmk_spatial_filter_names(example_lmk):
    ds = ogr.Open(example_lmk)
    lyr = ds.GetLayer(0)
    lyr.SetSpatialFilterRect(5.11, 52.088, 5.111, 52.089)
    assert [f["name"] for f in lyr] == ["Parking Springweg", "Dom Tower"]
    lyr.SetSpatialFilter(None)
    assert lyr.GetFeatureCount() == 19


def test_ogr_lmk_fid_and_get_feature(example_lmk, example_points):
    ds = ogr.Open(example_lmk)
    lyr = ds.GetLayer(0)
    features = [(f.GetFID(), f["name"]) for f in lyr]
    fids = [fid for fid, _ in features]
    # The FID is the byte offset of the point's record: increasing, inside the file.
    assert fids == sorted(set(fids))
    assert 0 < fids[0] and fids[-1] < os.path.getsize(example_lmk)
    # Read backwards, so that every call seeks.
    for fid, name in reversed(features):
        f = lyr.GetFeature(fid)
        assert (f.GetFID(), f["name"]) == (fid, name)
    # No feature at any other offset.
    for fid in (0, fids[0] + 1, fids[-1] - 1, os.path.getsize(example_lmk), -1, 1 << 40):
        assert lyr.GetFeature(fid) is None
    # Reading goes on where it was after random access.
    lyr.ResetReading()
    lyr.GetFeature(fids[-1])
    assert lyr.GetNextFeature().GetFID() == fids[0]


def test_ogr_lmk_read_lmq(old_lmq):
    ds = gdal.OpenEx(str(old_lmq), gdal.OF_VECTOR)
    lyr = ds.GetLayer(0)
    assert lyr.GetName() == "old"
    assert lyr.GetFeatureCount() == 3
    # Type 1 is in 1e-4 degree, type 11 in 1e-5; a name that is not UTF-8 is CP1252.
    assert [(p[0], p[1], p[2]) for p in layer_points(lyr)] == [
        (5.1234, 52.1234, "Caf\u00e9"),
        (0.51234, 52.12345, "Stra\u00dfe"),
        (-10.0, -20.0, "South west"),
    ]
    assert lyr.GetExtent(force=True) == pytest.approx((-10.0, 5.1234, -20.0, 52.12345))
    # LMQ points have a name alone: the further strings are unset.
    for f in lyr:
        assert not f.IsFieldSet("second") and not f.IsFieldSet("third")
    lyr.SetSpatialFilterRect(0, 50, 6, 53)
    assert [f["name"] for f in lyr] == ["Caf\u00e9", "Stra\u00dfe"]


@pytest.mark.parametrize(
    "encoding,names",
    [
        ("AUTO", ["Caf\u00e9", "Stra\u00dfe"]),
        ("CP1252", ["Caf\u00e9", "Stra\u00c3\u0178e"]),
        ("UTF-8", ["Caf\u00e9", "Stra\u00dfe"]),
        ("iso-8859-15", ["Caf\u00e9", "Stra\u00c3\u009fe"]),
    ],
)
def test_ogr_lmk_read_encoding(old_lmq, encoding, names):
    ds = gdal.OpenEx(str(old_lmq), gdal.OF_VECTOR, open_options=[f"ENCODING={encoding}"])
    assert [f["name"] for f in ds.GetLayer(0)][:2] == names


###############################################################################
# Writing


def test_ogr_lmk_write_vector_translate_an_overlay(example_lmk, example_points, tmp_path):
    # An overlay read by the driver is written back with its strings as they
    # were: the points in reading order give LmkBuild's overlay of its dump.
    out = tmp_path / "copy.lmk"
    ds = gdal.VectorTranslate(str(out), example_lmk, format="LMK")
    ds = None
    (tmp_path / "dump.asc").write_text(poi_text(example_points))
    assert read_bytes(out) == read_bytes(lmkbuild(tmp_path / "dump.asc"))
    assert lmktext(out, tmp_path) == example_points
    # The icon beside it, the fixed one as LmkBuild writes it.
    assert read_bytes(tmp_path / "copy.bmp") == read_bytes(os.path.splitext(example_lmk)[0] + ".bmp")


def test_ogr_lmk_write_vector_translate_from_geojson(tmp_path, points_lmk):
    features = [
        {
            "type": "Feature",
            "properties": {"name": n, "second": s, "third": t},
            "geometry": {"type": "Point", "coordinates": [x, y]},
        }
        for x, y, n, s, t in POINTS
    ]
    src = tmp_path / "in.geojson"
    src.write_text(json.dumps({"type": "FeatureCollection", "features": features}))
    out = tmp_path / "out.lmk"
    gdal.VectorTranslate(str(out), str(src), format="LMK", layerCreationOptions=["ICON=NO"])
    # The same points in the same order: LmkBuild's file, byte for byte.
    assert read_bytes(out) == read_bytes(points_lmk)
    assert not (tmp_path / "out.bmp").exists()


@pytest.mark.parametrize("epsg", [4326, 3857])
def test_ogr_lmk_write_create_feature(tmp_path, points_lmk, epsg):
    features = point_features(POINTS)
    if epsg != 4326:
        # The driver transforms to longitude and latitude itself.
        src, dst = osr.SpatialReference(), osr.SpatialReference()
        src.ImportFromEPSG(4326)
        dst.ImportFromEPSG(epsg)
        for s in (src, dst):
            s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        ct = osr.CoordinateTransformation(src, dst)
        features = []
        for x, y, n, s, t in POINTS:
            g = ogr.CreateGeometryFromWkt(f"POINT ({x} {y})")
            g.Transform(ct)
            features.append((g.ExportToIsoWkt(), {"name": n, "second": s, "third": t}))
    out = tmp_path / "out.lmk"
    create_overlay(out, features, srs_epsg=epsg)
    assert read_bytes(out) == read_bytes(points_lmk)
    assert lmktext(out, tmp_path) == [(x, y, n, s or "", t or "") for x, y, n, s, t in lmktext(points_lmk, tmp_path)]

    ds = ogr.Open(str(out))
    assert sorted(layer_points(ds.GetLayer(0))) == sorted((x, y, n, s or "", t or "") for x, y, n, s, t in POINTS)


def test_ogr_lmk_write_layer_creation_options(tmp_path):
    out = tmp_path / "fields.lmk"
    features = [("POINT (5.1 52.1)", {"title": "Caf\u00e9 \u0141\u00f3d\u017a", "addr": "Street 1", "name": "unused"})]
    create_overlay(
        out,
        features,
        fields=("name", "title", "addr"),
        options=["NAME_FIELD=title", "SECOND_FIELD=addr", "THIRD_FIELD=", "ENCODING=CP1252", "ICON=NO"],
    )
    # CP1252 has no \u0141 or \u017a: their base letters are stored.
    assert b"Caf\xe9 L\xf3dz\x00Street 1\x00" in read_bytes(out)
    ds = ogr.Open(str(out))
    f = ds.GetLayer(0).GetNextFeature()
    assert (f["name"], f["second"], f["third"]) == ("Caf\u00e9 L\u00f3dz", "Street 1", "")


###############################################################################
# Errors users cause


def one_line(text):
    return text and "\n" not in text.rstrip("\n")


@pytest.mark.parametrize(
    "damage,count",
    [
        ("unknown type", 0),  # the first area inside the root
        ("inner size past its area", 19),  # met by the walk over the tree
        ("cut short", 18),
    ],
)
def test_ogr_lmk_damaged_overlay(example_lmk, tmp_path, damage, count):
    data = bytearray(read_bytes(example_lmk))
    if damage == "unknown type":
        data[21] = 0x7F
    elif damage == "inner size past its area":
        data[25] = 0x7F
    else:
        del data[-3:]
    path = tmp_path / "damaged.lmk"
    path.write_bytes(bytes(data))
    expected = lmktext(path, tmp_path, damaged=True)
    assert len(expected) == count
    with Messages() as messages:
        ds = gdal.OpenEx(str(path), gdal.OF_VECTOR)
        lyr = ds.GetLayer(0)
        got = layer_points(lyr)
        assert lyr.GetFeatureCount(force=True) == count
        extent = lyr.GetExtent(force=True) if count else None
        lyr.SetSpatialFilterRect(-180, -90, 180, 90)
        assert sorted(layer_points(lyr)) == sorted(expected)
        ds = None
    # The points LmkText reads of it, those before the damage, and one
    # warning naming the record and the reason.
    assert got == expected
    if count:
        xs, ys = [p[0] for p in expected], [p[1] for p in expected]
        assert extent == pytest.approx((min(xs), max(xs), min(ys), max(ys)))
    warnings = messages.of(gdal.CE_Warning)
    assert len(warnings) == 1, messages.all
    assert one_line(warnings[0])
    assert warnings[0].startswith(f"{path}: damaged overlay: ")
    assert "(the record at offset " in warnings[0]
    assert warnings[0].endswith(f"read as LmkText reads it: {count} points") or f"{count} points, up to offset" in warnings[0]
    assert not messages.of(gdal.CE_Failure)


@pytest.mark.parametrize(
    "data",
    [
        b"\x09\x00\x00\x00\x00",  # no such record type
        b"\x01\x40\x00",  # cut short in the size field
        b"\x01\x40\x00\x00\x00\x01\x02",  # an area of 64 bytes with 7
        b"\x02\x05\x00\x00\x00",  # a point record shorter than a point
    ],
)
def test_ogr_lmk_no_overlay(tmp_path, data):
    path = tmp_path / "broken.lmk"
    path.write_bytes(data)
    with pytest.raises(RuntimeError) as e:
        gdal.OpenEx(str(path), gdal.OF_VECTOR, allowed_drivers=["LMK"])
    assert one_line(str(e.value))
    assert str(e.value).startswith(f"{path} is no LMK overlay: ")


def test_ogr_lmk_directory_is_no_overlay(tmp_path):
    path = tmp_path / "dir.lmk"
    path.mkdir()
    with pytest.raises(RuntimeError, match="is a directory, not an overlay file"):
        gdal.OpenEx(str(path), gdal.OF_VECTOR, allowed_drivers=["LMK"])


def test_ogr_lmk_unknown_encoding(old_lmq):
    with pytest.raises(RuntimeError) as e:
        gdal.OpenEx(str(old_lmq), gdal.OF_VECTOR, open_options=["ENCODING=KOI8-R"])
    assert one_line(str(e.value))
    assert "KOI8-R" in str(e.value) and "CP1252" in str(e.value)


def test_ogr_lmk_write_lmq_refused(tmp_path):
    with pytest.raises(RuntimeError) as e:
        gdal.GetDriverByName("LMK").Create(str(tmp_path / "new.lmq"), 0, 0, 0, gdal.GDT_Unknown)
    assert one_line(str(e.value))
    assert not os.listdir(tmp_path)


def test_ogr_lmk_write_skips_what_is_no_point(tmp_path):
    out = tmp_path / "some.lmk"
    features = [
        ("POINT (5.1 52.1)", {"name": "kept"}),
        ("LINESTRING (0 0,1 1)", {"name": "a line"}),
        ("POINT EMPTY", {"name": "empty"}),
        ("POINT (180 10)", {"name": "off the world"}),
        ("POLYGON ((0 0,1 0,1 1,0 0))", {"name": "a polygon"}),
        ("POINT (-5.2 -52.2)", {"name": "kept too"}),
    ]
    with Messages() as messages:
        create_overlay(out, features)
    assert [p[2] for p in lmktext(out, tmp_path)] == ["kept too", "kept"]
    warnings = messages.of(gdal.CE_Warning)
    assert warnings and all(one_line(w) for w in warnings)
    assert not messages.of(gdal.CE_Failure)
    # The close counts every skipped kind.
    summary = [w for w in warnings if "features skipped" in w]
    assert summary and sum(int(w.split(": ")[1].split()[0]) for w in summary) == 4, warnings


def test_ogr_lmk_write_nothing_keeps_the_old_overlay(points_lmk, tmp_path):
    out = tmp_path / "kept.lmk"
    shutil.copy(points_lmk, out)
    old = read_bytes(out)
    with Messages() as messages:
        create_overlay(out, [("LINESTRING (0 0,1 1)", {"name": "a line"})], options=["ICON=NO"], fails=True)
    failures = messages.of(gdal.CE_Failure)
    assert len(failures) == 1 and one_line(failures[0]) and "no overlay written" in failures[0], messages.all
    assert read_bytes(out) == old
    assert sorted(os.listdir(tmp_path)) == ["kept.lmk"]


def test_ogr_lmk_other_formats_are_not_claimed(tmp_path):
    csv = tmp_path / "pois.csv"
    csv.write_text("name,lon,lat\nDom Tower,5.11032,52.08897\n")
    geojson = tmp_path / "pois.geojson"
    geojson.write_text('{"type":"FeatureCollection","features":[]}')
    for path in (csv, geojson):
        with pytest.raises(RuntimeError):
            gdal.OpenEx(str(path), gdal.OF_VECTOR, allowed_drivers=["LMK"])
    # With the plugin loaded, GDAL's own drivers still get their files.
    assert gdal.OpenEx(str(csv), gdal.OF_VECTOR).GetDriver().ShortName == "CSV"
    assert gdal.OpenEx(str(geojson), gdal.OF_VECTOR).GetDriver().ShortName == "GeoJSON"


###############################################################################
# Lists of name fields, OpenStreetMap's other_tags


OSM_EXTRACT = """<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
  <node id="1" lat="52.09010" lon="5.11010" version="1">
    <tag k="amenity" v="cafe"/><tag k="name" v="Caf&#233; Zaak"/><tag k="name:en" v="Cafe Zaak"/>
    <tag k="addr:street" v="Zadelstraat"/>
  </node>
  <node id="2" lat="52.09020" lon="5.12020" version="1">
    <tag k="amenity" v="fuel"/><tag k="name:en" v="Fuel &quot;Zuid&quot;, Utrecht"/><tag k="ref" v="F2"/>
    <tag k="operator" v="Shell"/>
  </node>
  <node id="3" lat="52.09030" lon="5.13030" version="1">
    <tag k="amenity" v="post_box"/><tag k="ref" v="3512"/>
  </node>
  <node id="4" lat="52.09040" lon="5.14040" version="1">
    <tag k="amenity" v="bench"/>
  </node>
  <node id="5" lat="52.09050" lon="5.15050" version="1">
    <tag k="amenity" v="atm"/><tag k="name:en" v="Back\\slash =&gt; bank"/><tag k="operator" v="A, B"/>
  </node>
  <node id="6" lat="52.09060" lon="5.16060" version="1">
    <tag k="amenity" v="library"/><tag k="name" v="Bibliotheek"/><tag k="ref" v="L6"/>
    <tag k="addr:street" v="Neude"/><tag k="operator" v="City"/>
  </node>
</osm>
"""


def test_ogr_lmk_write_single_name_field_keeps_its_meaning(tmp_path):
    # One name is the field of that name: other_tags is not looked into.
    src = tmp_path / "extract.osm"
    src.write_text(OSM_EXTRACT, encoding="utf-8")
    out = tmp_path / "single.lmk"
    ds = gdal.VectorTranslate(str(out), str(src), format="LMK", layers=["points"],
                              layerCreationOptions=["NAME_FIELD=ref", "SECOND_FIELD=", "ICON=NO"])
    ds = None
    assert sorted(p[2] for p in lmktext(out, tmp_path)) == ["", "", "", "3512", "F2", "L6"]


###############################################################################
# Update mode: ogr2ogr's -append, -update and -overwrite, and edits


# The points a conversion adds, as GeoJSON.
ADDED = [
    (6.1, 53.1, "Added one", None, None),
    (-3.7, 40.4, "Added two", "Second", None),
]


def geojson_of(path, points):
    features = [
        {
            "type": "Feature",
            "properties": {"name": n, "second": s, "third": t},
            "geometry": {"type": "Point", "coordinates": [x, y]},
        }
        for x, y, n, s, t in points
    ]
    path.write_text(json.dumps({"type": "FeatureCollection", "features": features}))
    return str(path)


def lmkbuild_of(points, tmp_path, name="expected"):
    (tmp_path / f"{name}.asc").write_text(poi_text(points))
    return read_bytes(lmkbuild(tmp_path / f"{name}.asc"))


@pytest.fixture()
def overlay_copy(points_lmk, tmp_path):
    """A copy of LmkBuild's overlay of POINTS, with an icon of its own beside it."""
    path = tmp_path / "target.lmk"
    shutil.copy(points_lmk, path)
    (tmp_path / "target.bmp").write_bytes(b"not touched")
    return path


def test_ogr_lmk_append(overlay_copy, tmp_path):
    # As `ogr2ogr -append target.lmk added.geojson`: the old points in their
    # reading order, then the new ones; the same bytes as LmkBuild's overlay
    # of LmkText's dump followed by the new points.
    old = lmktext(overlay_copy, tmp_path)
    src = geojson_of(tmp_path / "added.geojson", ADDED)
    ds = gdal.VectorTranslate(str(overlay_copy), src, accessMode="append")
    ds = None
    assert read_bytes(overlay_copy) == lmkbuild_of(old + ADDED, tmp_path)
    assert read_bytes(tmp_path / "target.bmp") == b"not touched"


# Features of every kind a new overlay takes or skips.
MIXED = [
    ({"type": "MultiPoint", "coordinates": [[6.25, 52.25], [6.5, 52.5]]}, {"name": "Pair", "second": "Two"}),
    ({"type": "LineString", "coordinates": [[1, 1], [2, 2]]}, {"name": "Line"}),
    ({"type": "MultiPoint", "coordinates": []}, {"name": "Nothing"}),
    ({"type": "MultiPoint", "coordinates": [[7.5, 50.5], [200, 50.5], [7.75, 50.5]]}, {"name": "Half"}),
    ({"type": "Point", "coordinates": [8.25, 49.75, 12.5]}, {"name": "Lone", "third": "Z"}),
]


def test_ogr_lmk_append_takes_what_a_new_overlay_takes(overlay_copy, tmp_path):
    # `ogr2ogr -append` of multipoints and features without a point gives
    # the bytes of `ogr2ogr -f LMK` of the old points followed by the same
    # features, with the same counts of skipped features at the close.
    old = lmktext(overlay_copy, tmp_path)

    def geojson(path, features):
        path.write_text(
            json.dumps(
                {
                    "type": "FeatureCollection",
                    "features": [{"type": "Feature", "properties": p, "geometry": g} for g, p in features],
                }
            )
        )
        return str(path)

    def counts(messages, path):
        return [w[len(path) + 2:] for w in messages.of(gdal.CE_Warning) if w.startswith(path + ": ")]

    src = geojson(tmp_path / "mixed.geojson", MIXED)
    with Messages() as appended:
        ds = gdal.VectorTranslate(str(overlay_copy), src, accessMode="append")
        ds = None
    old_features = [
        ({"type": "Point", "coordinates": [x, y]}, {"name": n, "second": s, "third": t}) for x, y, n, s, t in old
    ]
    both = geojson(tmp_path / "both.geojson", old_features + MIXED)
    fresh = tmp_path / "fresh.lmk"
    with Messages() as written:
        ds = gdal.VectorTranslate(str(fresh), both, format="LMK", layerCreationOptions=["ICON=NO"])
        ds = None
    assert not appended.of(gdal.CE_Failure) and not written.of(gdal.CE_Failure)
    assert read_bytes(overlay_copy) == read_bytes(fresh)
    assert counts(appended, str(overlay_copy)) == counts(written, str(fresh)) == [
        "1 features skipped: not points",
        "1 features skipped: empty points",
        "1 features skipped: points outside longitude -180...180 or latitude -90...90 (both exclusive, once "
        "rounded to 1e-5 degree)",
    ]
    # The first of each kind is named, by its place among the features given.
    assert [w.split(" skipped: ")[1] for w in appended.of(gdal.CE_Warning) if w.startswith("layer ")] == [
        w.split(" skipped: ")[1] for w in written.of(gdal.CE_Warning) if w.startswith("layer ")
    ]
    assert "layer target, point 2 of the 3 of feature 4 skipped" in " ".join(appended.of(gdal.CE_Warning))


def test_ogr_lmk_update_without_append_keeps_the_overlay(overlay_copy, tmp_path):
    # An overlay holds one layer, which answers to any name so that
    # -overwrite can replace it; -update alone then meets an existing layer,
    # which ogr2ogr refuses as it does for every driver, and nothing changes.
    before = read_bytes(overlay_copy)
    src = geojson_of(tmp_path / "added.geojson", ADDED)
    with pytest.raises(RuntimeError):
        gdal.VectorTranslate(str(overlay_copy), src, accessMode="update")
    assert read_bytes(overlay_copy) == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["added.geojson", "target.bmp", "target.lmk"]


def test_ogr_lmk_overwrite(overlay_copy, tmp_path):
    # As `ogr2ogr -overwrite target.lmk added.geojson`: the new points alone.
    src = geojson_of(tmp_path / "added.geojson", ADDED)
    ds = gdal.VectorTranslate(str(overlay_copy), src, accessMode="overwrite")
    ds = None
    assert read_bytes(overlay_copy) == lmkbuild_of(ADDED, tmp_path)
    assert read_bytes(tmp_path / "target.bmp") == b"not touched"


def test_ogr_lmk_update_set_delete_create(overlay_copy, tmp_path):
    old = lmktext(overlay_copy, tmp_path)
    ds = gdal.OpenEx(str(overlay_copy), gdal.OF_VECTOR | gdal.OF_UPDATE)
    lyr = ds.GetLayer(0)
    assert lyr.TestCapability(ogr.OLCSequentialWrite)
    assert lyr.TestCapability(ogr.OLCRandomWrite)
    assert lyr.TestCapability(ogr.OLCDeleteFeature)
    fids = {f["name"]: f.GetFID() for f in lyr}
    # Moved and renamed.
    f = lyr.GetFeature(fids["Dom Tower"])
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (5.2 52.2)"))
    f["name"] = "Dom"
    f["second"] = "Domplein 21"
    assert lyr.SetFeature(f) == ogr.OGRERR_NONE
    assert lyr.DeleteFeature(fids["Tourist information"]) == ogr.OGRERR_NONE
    new = ogr.Feature(lyr.GetLayerDefn())
    new["name"] = "New point"
    new.SetGeometry(ogr.CreateGeometryFromWkt("POINT (7.5 47.5)"))
    assert lyr.CreateFeature(new) == ogr.OGRERR_NONE
    # An unknown FID is no feature to set or delete.
    with pytest.raises(RuntimeError):
        lyr.DeleteFeature(1 << 40)
    lyr = None
    ds = None
    expected = []
    for x, y, n, s, t in old:
        if n == "Tourist information":
            continue
        if n == "Dom Tower":
            x, y, n, s = 5.2, 52.2, "Dom", "Domplein 21"
        expected.append((x, y, n, s, t))
    expected.append((7.5, 47.5, "New point", "", ""))
    # Rebuilt from the points in their reading order, the deleted one left
    # out, the set one changed in its place, the created one at the end.
    assert read_bytes(overlay_copy) == lmkbuild_of(expected, tmp_path)
    assert read_bytes(tmp_path / "target.bmp") == b"not touched"


def test_ogr_lmk_update_without_change_leaves_the_file(overlay_copy):
    before = (read_bytes(overlay_copy), os.stat(overlay_copy).st_mtime_ns)
    ds = gdal.OpenEx(str(overlay_copy), gdal.OF_VECTOR | gdal.OF_UPDATE)
    lyr = ds.GetLayer(0)
    assert lyr.GetFeatureCount() == len(POINTS)
    assert len([f for f in lyr]) == len(POINTS)
    lyr = None
    ds = None
    assert (read_bytes(overlay_copy), os.stat(overlay_copy).st_mtime_ns) == before


def test_ogr_lmk_update_open_of_lmq_is_quiet(old_lmq):
    # An LMQ overlay has no update: the open logs nothing, and what it gives
    # (if anything) takes no write.
    with Messages() as messages, exceptions_off():
        ds = gdal.OpenEx(str(old_lmq), gdal.OF_VECTOR | gdal.OF_UPDATE)
        if ds is not None:
            lyr = ds.GetLayer(0)
            assert not lyr.TestCapability(ogr.OLCSequentialWrite)
            assert not lyr.TestCapability(ogr.OLCRandomWrite)
            assert not lyr.TestCapability(ogr.OLCDeleteFeature)
            lyr = None
        ds = None
    assert not messages.of(gdal.CE_Failure), messages.all


###############################################################################
# Identification by content


def test_ogr_lmk_named_driver_opens_another_extension(points_lmk, tmp_path):
    # As `ogr2ogr -f LMK pois.dat ...` and then `ogrinfo -if LMK pois.dat`.
    out = tmp_path / "pois.dat"
    create_overlay(out, point_features(POINTS), options=["ICON=NO"])
    assert read_bytes(out) == read_bytes(points_lmk)
    ds = gdal.OpenEx(str(out), gdal.OF_VECTOR, allowed_drivers=["LMK"])
    assert ds.GetDriver().ShortName == "LMK"
    assert sorted(layer_points(ds.GetLayer(0))) == sorted((x, y, n, s or "", t or "") for x, y, n, s, t in POINTS)


###############################################################################
# MultiPoint


def test_ogr_lmk_write_multipoint(tmp_path):
    src = tmp_path / "multi.geojson"
    src.write_text(
        json.dumps(
            {
                "type": "FeatureCollection",
                "features": [
                    {"type": "Feature", "properties": {"name": "Single"},
                     "geometry": {"type": "MultiPoint", "coordinates": [[5.1, 52.1]]}},
                    {"type": "Feature", "properties": {"name": "Triple", "second": "S"},
                     "geometry": {"type": "MultiPoint", "coordinates": [[6.1, 51.1], [-3.2, 40.3], [7.3, 45.2]]}},
                    {"type": "Feature", "properties": {"name": "Nothing"},
                     "geometry": {"type": "MultiPoint", "coordinates": []}},
                    {"type": "Feature", "properties": {"name": "Plain"},
                     "geometry": {"type": "Point", "coordinates": [1.5, 2.5]}},
                ],
            }
        )
    )
    out = tmp_path / "multi.lmk"
    with Messages() as messages:
        ds = gdal.VectorTranslate(str(out), str(src), format="LMK")
        ds = None
    # Each point of a MultiPoint with the feature's strings: LmkBuild's
    # overlay of the same GeoJSON, whose importer reads MultiPoints so.
    assert read_bytes(out) == read_bytes(lmkbuild(src))
    assert sorted(p[:3] for p in lmktext(out, tmp_path)) == sorted(
        [(5.1, 52.1, "Single"), (6.1, 51.1, "Triple"), (-3.2, 40.3, "Triple"), (7.3, 45.2, "Triple"), (1.5, 2.5, "Plain")]
    )
    # The empty one is skipped, with one warning and the count at the close.
    warnings = messages.of(gdal.CE_Warning)
    assert warnings and all(one_line(w) for w in warnings), warnings
    assert any("1 features skipped" in w for w in warnings), warnings
    assert not messages.of(gdal.CE_Failure)


def test_ogr_lmk_write_multipoint_z(tmp_path):
    out = tmp_path / "z.lmk"
    create_overlay(out, [("MULTIPOINT Z ((5.1 52.1 10),(6.2 51.2 20))", {"name": "Height"})], options=["ICON=NO"])
    assert sorted(p[:3] for p in lmktext(out, tmp_path)) == [(5.1, 52.1, "Height"), (6.2, 51.2, "Height")]


def test_ogr_lmk_write_name_field_list_from_osm(tmp_path):
    src = tmp_path / "extract.osm"
    src.write_text(OSM_EXTRACT, encoding="utf-8")
    out = tmp_path / "extract.lmk"
    ds = gdal.VectorTranslate(
        str(out),
        str(src),
        format="LMK",
        layers=["points"],
        layerCreationOptions=["NAME_FIELD=name,name:en,ref", "SECOND_FIELD=addr:street,operator", "ICON=NO"],
    )
    ds = None
    # For each point the first name of the list that holds a value, from the
    # fields (name, ref) or from other_tags (name:en, addr:street, operator).
    assert sorted(p[:4] for p in lmktext(out, tmp_path)) == [
        (5.1101, 52.0901, "Caf\u00e9 Zaak", "Zadelstraat"),
        (5.1202, 52.0902, 'Fuel "Zuid", Utrecht', "Shell"),
        (5.1303, 52.0903, "3512", ""),
        (5.1404, 52.0904, "", ""),
        (5.1505, 52.0905, "Back\\slash => bank", "A, B"),
        (5.1606, 52.0906, "Bibliotheek", "Neude"),
    ]
