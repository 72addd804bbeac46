#!/usr/bin/env pytest
# -*- coding: utf-8 -*-
###############################################################################
# Project:  GDAL/OGR Test Suite
# Purpose:  Test the LMK driver as GIS tools use it: fiona, geopandas and
#           QGIS (headless, through PyQGIS).
#
# The parts that need osgeo alone are in ogr_lmk.py, whose helpers this file
# shares. QGIS finds the plugin through GDAL_DRIVER_PATH as GDAL does.
###############################################################################
# SPDX-License-Identifier: MIT

import os
import shutil

import fiona
import geopandas as gpd
import pytest
import qgis.core as qgis_core

from osgeo import gdal

# The fixtures too: pytest finds them among the module's names.
from ogr_lmk import POINTS, Messages, example_lmk, example_points, lmkbuild, lmq_point, lmktext, points_lmk, poi_text, read_bytes  # noqa: F401

gdal.UseExceptions()

pytestmark = pytest.mark.require_driver("LMK")

# The documented line: fiona lists the drivers it lets through.
fiona.supported_drivers["LMK"] = "rw"

# The box around the Dom Tower of the example; Parking Springweg lies on its
# southern edge, which is inside.
DOM_BOX = (5.11, 52.088, 5.111, 52.089)
DOM_NAMES = ["Parking Springweg", "Dom Tower"]


###############################################################################
# Fixtures


@pytest.fixture(scope="module")
def old_lmq(tmp_path_factory):
    path = tmp_path_factory.mktemp("lmq") / "old.lmq"
    path.write_bytes(
        lmq_point(1, 51234, 521234, "Caf\xe9".encode("cp1252"))
        + lmq_point(11, 51234, 5212345, b"Second")
        + lmq_point(11, -1000000, -2000000, b"South west")
    )
    return path


@pytest.fixture(scope="module")
def qgis_app():
    """QGIS without a display, as a script or a processing job runs it.
    It is left to the end of the process: layers that a failed test's
    traceback keeps alive would outlive exitQgis() and crash the exit."""
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    app = qgis_core.QgsApplication([], False)
    app.initQgis()
    return app


def unset_as_empty(points):
    return [(x, y, n, s or "", t or "") for x, y, n, s, t in points]


###############################################################################
# fiona and geopandas


def test_fiona_reads_an_overlay(example_lmk, example_points):
    with fiona.open(example_lmk) as src:
        assert src.driver == "LMK"
        assert src.schema["geometry"] == "Point"
        assert list(src.schema["properties"]) == ["name", "second", "third"]
        assert src.crs_wkt and "4326" in src.crs_wkt
        assert len(src) == len(example_points)
        got = [
            (round(f["geometry"]["coordinates"][0], 5), round(f["geometry"]["coordinates"][1], 5), f["properties"]["name"])
            for f in src
        ]
        assert got == [p[:3] for p in example_points]
        assert [f["properties"]["name"] for f in src.filter(bbox=DOM_BOX)] == DOM_NAMES


def test_geopandas_reads_and_filters_an_overlay(example_lmk, example_points):
    gdf = gpd.read_file(example_lmk)
    assert len(gdf) == len(example_points)
    assert gdf.crs.to_epsg() == 4326
    assert list(gdf.columns) == ["name", "second", "third", "geometry"]
    assert [(round(g.x, 5), round(g.y, 5)) for g in gdf.geometry] == [p[:2] for p in example_points]
    # Through the driver's spatial filter, and by geopandas on the whole frame.
    boxed = gpd.read_file(example_lmk, bbox=DOM_BOX)
    assert list(boxed["name"]) == DOM_NAMES
    minx, miny, maxx, maxy = DOM_BOX
    assert list(gdf.cx[minx:maxx, miny:maxy]["name"]) == DOM_NAMES
    wide = (-1.0, 48.0, 3.0, 52.0)
    assert sorted(gpd.read_file(example_lmk, bbox=wide)["name"]) == sorted(gdf.cx[-1.0:3.0, 48.0:52.0]["name"]) == [
        "London Charing Cross",
        "Paris Eiffel Tower",
    ]


def test_geopandas_writes_an_overlay(points_lmk, tmp_path):
    from shapely.geometry import Point

    gdf = gpd.GeoDataFrame(
        {"name": [p[2] for p in POINTS], "second": [p[3] for p in POINTS], "third": [p[4] for p in POINTS]},
        geometry=[Point(p[0], p[1]) for p in POINTS],
        crs="EPSG:4326",
    )
    out = tmp_path / "frame.lmk"
    gdf.to_file(out, driver="LMK")
    # The same points in the same order: LmkBuild's overlay, byte for byte.
    assert read_bytes(out) == read_bytes(points_lmk)
    back = gpd.read_file(out)
    assert sorted(zip(back.geometry.x.round(5), back.geometry.y.round(5), back["name"], back["second"], back["third"])) == sorted(
        unset_as_empty(POINTS)
    )


def test_geopandas_writes_another_crs(points_lmk, tmp_path):
    from shapely.geometry import Point

    gdf = gpd.GeoDataFrame(
        {"name": [p[2] for p in POINTS], "second": [p[3] for p in POINTS], "third": [p[4] for p in POINTS]},
        geometry=[Point(p[0], p[1]) for p in POINTS],
        crs="EPSG:4326",
    ).to_crs("EPSG:3857")
    out = tmp_path / "mercator.lmk"
    gdf.to_file(out, driver="LMK")
    # The driver takes the points back to longitude and latitude itself.
    assert read_bytes(out) == read_bytes(points_lmk)


###############################################################################
# QGIS


def qgis_layer(path):
    lyr = qgis_core.QgsVectorLayer(str(path), os.path.splitext(os.path.basename(str(path)))[0], "ogr")
    assert lyr.isValid(), path
    return lyr


def qgis_points(lyr, request=None):
    points = []
    for f in lyr.getFeatures(request or qgis_core.QgsFeatureRequest()):
        p = f.geometry().asPoint()
        points.append((round(p.x(), 5), round(p.y(), 5), *[f[n] or "" for n in ("name", "second", "third")]))
    return points


def test_qgis_opens_an_lmk_layer(qgis_app, example_lmk, example_points):
    lyr = qgis_layer(example_lmk)
    assert lyr.dataProvider().storageType() == "LMK"
    assert lyr.geometryType() == qgis_core.QgsWkbTypes.PointGeometry
    assert lyr.crs().authid() == "EPSG:4326"
    assert [f.name() for f in lyr.fields()] == ["name", "second", "third"]
    assert lyr.featureCount() == len(example_points)
    xs, ys = [p[0] for p in example_points], [p[1] for p in example_points]
    e = lyr.extent()
    assert (e.xMinimum(), e.xMaximum(), e.yMinimum(), e.yMaximum()) == pytest.approx(
        (min(xs), max(xs), min(ys), max(ys)), abs=2e-5
    )
    assert qgis_points(lyr) == example_points
    request = qgis_core.QgsFeatureRequest().setFilterRect(qgis_core.QgsRectangle(*DOM_BOX))
    assert [p[2] for p in qgis_points(lyr, request)] == DOM_NAMES


def test_qgis_opens_an_lmq_layer(qgis_app, old_lmq):
    lyr = qgis_layer(old_lmq)
    assert lyr.featureCount() == 3
    e = lyr.extent()
    assert (e.xMinimum(), e.xMaximum(), e.yMinimum(), e.yMaximum()) == pytest.approx((-10.0, 5.1234, -20.0, 52.12345))
    assert qgis_points(lyr) == [
        (5.1234, 52.1234, "Caf\u00e9", "", ""),
        (0.51234, 52.12345, "Second", "", ""),
        (-10.0, -20.0, "South west", "", ""),
    ]
    request = qgis_core.QgsFeatureRequest().setFilterRect(qgis_core.QgsRectangle(0, 50, 6, 53))
    assert [p[2] for p in qgis_points(lyr, request)] == ["Caf\u00e9", "Second"]


def test_qgis_renders_an_overlay(qgis_app, points_lmk, tmp_path):
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor

    lyr = qgis_layer(points_lmk)
    symbol = qgis_core.QgsMarkerSymbol.createSimple(
        {"name": "square", "color": "255,0,0", "outline_style": "no", "size": "3", "size_unit": "Pixel"}
    )
    lyr.setRenderer(qgis_core.QgsSingleSymbolRenderer(symbol))
    settings = qgis_core.QgsMapSettings()
    settings.setLayers([lyr])
    settings.setDestinationCrs(lyr.crs())
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setOutputSize(QSize(720, 360))
    settings.setExtent(qgis_core.QgsRectangle(-180, -90, 180, 90))
    job = qgis_core.QgsMapRendererParallelJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage()
    png = tmp_path / "overlay.png"
    assert image.save(str(png), "PNG") and png.stat().st_size > 0

    def colour(x, y):
        return QColor(image.pixel(int(x), int(y))).name()

    to_pixel = settings.mapToPixel()
    for x, y, name, *_ in POINTS:
        p = to_pixel.transform(x, y)
        assert colour(p.x(), p.y()) == "#ff0000", name
    # Far from every point (the South Atlantic, the North Pole): background.
    for x, y in ((-20.0, -40.0), (0.0, 85.0), (100.0, 0.0)):
        p = to_pixel.transform(x, y)
        assert colour(p.x(), p.y()) == "#ffffff", (x, y)


@pytest.mark.parametrize("source", ["memory", "GeoJSON"])
def test_qgis_writes_lmkbuilds_overlay(qgis_app, points_lmk, tmp_path, source):
    memory = qgis_core.QgsVectorLayer(
        "Point?crs=EPSG:4326&field=name:string&field=second:string&field=third:string", "pois", "memory"
    )
    features = []
    for x, y, name, second, third in POINTS:
        f = qgis_core.QgsFeature(memory.fields())
        f.setAttributes([name, second, third])
        f.setGeometry(qgis_core.QgsGeometry.fromPointXY(qgis_core.QgsPointXY(x, y)))
        features.append(f)
    assert memory.dataProvider().addFeatures(features)[0]
    layer = memory
    if source == "GeoJSON":
        # QGIS's own GeoJSON of the points, opened again as a layer.
        options = qgis_core.QgsVectorFileWriter.SaveVectorOptions()
        options.driverName = "GeoJSON"
        result = qgis_core.QgsVectorFileWriter.writeAsVectorFormatV3(
            memory, str(tmp_path / "pois.geojson"), qgis_core.QgsProject.instance().transformContext(), options
        )
        assert result[0] == qgis_core.QgsVectorFileWriter.NoError, result
        layer = qgis_layer(tmp_path / "pois.geojson")

    options = qgis_core.QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = "LMK"
    out = tmp_path / "saved.lmk"
    result = qgis_core.QgsVectorFileWriter.writeAsVectorFormatV3(
        layer, str(out), qgis_core.QgsProject.instance().transformContext(), options
    )
    assert result[0] == qgis_core.QgsVectorFileWriter.NoError, result
    assert read_bytes(out) == read_bytes(points_lmk)
    # The icon beside it, as LmkBuild writes it.
    assert read_bytes(tmp_path / "saved.bmp") == read_bytes(os.path.splitext(points_lmk)[0] + ".bmp")
    assert sorted(qgis_points(qgis_layer(out))) == sorted(unset_as_empty(POINTS))


def test_qgis_write_error_is_one_line(qgis_app, tmp_path):
    memory = qgis_core.QgsVectorLayer("Point?crs=EPSG:4326&field=name:string", "pois", "memory")
    options = qgis_core.QgsVectorFileWriter.SaveVectorOptions()
    options.driverName = "LMK"
    out = tmp_path / "refused.lmq"
    result = qgis_core.QgsVectorFileWriter.writeAsVectorFormatV3(
        memory, str(out), qgis_core.QgsProject.instance().transformContext(), options
    )
    assert result[0] != qgis_core.QgsVectorFileWriter.NoError
    assert "lmq" in result[1].lower() and "\n" not in result[1].strip(), result
    assert not out.exists()


###############################################################################
# Opening quietly


@pytest.mark.parametrize("which", ["lmk", "lmq"])
def test_qgis_opens_quietly(qgis_app, example_lmk, old_lmq, capfd, tmp_path, which):
    # QGIS tries an update open first; neither that nor the read-only open
    # that follows may log an error. A file QGIS has not seen yet, as QGIS
    # keeps what it opened.
    path = tmp_path / f"fresh.{which}"
    shutil.copy(example_lmk if which == "lmk" else old_lmq, path)
    log = []

    def keep(message, tag, level):
        log.append((tag, int(level), message))

    qgis_core.QgsApplication.messageLog().messageReceived.connect(keep)
    try:
        capfd.readouterr()
        # GDAL's own messages too: with osgeo's exceptions on, they would
        # not reach standard error.
        with Messages() as messages:
            lyr = qgis_layer(path)
            assert lyr.featureCount() > 0
            assert len(list(lyr.getFeatures())) == lyr.featureCount()
            qgis_app.processEvents()
        captured = capfd.readouterr()
    finally:
        qgis_core.QgsApplication.messageLog().messageReceived.disconnect(keep)
    assert not [m for m in messages.all if m[0] >= gdal.CE_Failure], messages.all
    assert not [entry for entry in log if "ERROR" in entry[2] or entry[1] >= int(qgis_core.Qgis.Critical)], log
    assert "ERROR" not in captured.err and "ERROR" not in captured.out, captured


###############################################################################
# QGIS's edit buffer


def test_qgis_edit_buffer_is_written_back(qgis_app, points_lmk, tmp_path):
    path = tmp_path / "edited.lmk"
    shutil.copy(points_lmk, path)
    (tmp_path / "edited.bmp").write_bytes(b"not touched")
    old = lmktext(path, tmp_path)
    lyr = qgis_layer(path)
    caps = lyr.dataProvider().capabilities()
    for cap in ("AddFeatures", "DeleteFeatures", "ChangeAttributeValues", "ChangeGeometries"):
        assert caps & getattr(qgis_core.QgsVectorDataProvider, cap), cap
    ids = {f["name"]: f.id() for f in lyr.getFeatures()}
    name_index = lyr.fields().indexOf("name")
    assert lyr.startEditing()
    assert lyr.changeGeometry(ids["Dom Tower"], qgis_core.QgsGeometry.fromPointXY(qgis_core.QgsPointXY(5.2, 52.2)))
    assert lyr.changeAttributeValue(ids["Hotel Dom"], name_index, "Hotel Dom Utrecht")
    assert lyr.deleteFeature(ids["Tourist information"])
    added = qgis_core.QgsFeature(lyr.fields())
    added.setAttributes(["Added in QGIS", None, None])
    added.setGeometry(qgis_core.QgsGeometry.fromPointXY(qgis_core.QgsPointXY(7.5, 47.5)))
    assert lyr.addFeature(added)
    assert lyr.commitChanges(), lyr.commitErrors()
    del lyr
    qgis_app.processEvents()
    expected = []
    for x, y, n, s, t in old:
        if n == "Tourist information":
            continue
        if n == "Dom Tower":
            x, y = 5.2, 52.2
        if n == "Hotel Dom":
            n = "Hotel Dom Utrecht"
        expected.append((x, y, n, s, t))
    expected.append((7.5, 47.5, "Added in QGIS", "", ""))
    # The overlay rebuilt from its points in their reading order, with the
    # edits in their places and the added point at the end.
    (tmp_path / "expected.asc").write_text(poi_text(expected))
    assert read_bytes(path) == read_bytes(lmkbuild(tmp_path / "expected.asc"))
    assert read_bytes(tmp_path / "edited.bmp") == b"not touched"
    assert sorted(qgis_points(qgis_layer(path))) == sorted(expected)
