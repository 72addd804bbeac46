// The map: Natural Earth's land outline as a GeoJSON layer (no tile
// server), the points as circle markers on one canvas up to MARKER_LIMIT and
// as a density grid above it, a click that shows the nearest point's
// strings, and a box drawn with the mouse.
import L from "leaflet";
import { feature } from "topojson-client";
import land from "world-atlas/land-110m.json";
import { DensityLayer } from "./density_layer.js";
import { pointString } from "./point_strings.js";

export const MARKER_LIMIT = 20000;
const CLICK_RADIUS = 8;  // pixels

// Natural Earth's rings that cross the date line jump from 180 to -180 and
// would be drawn as bands across the world; each ring is made continuous,
// its points past the jump moved by 360 degrees.
function continuous(geometry) {
  const ring = (points) => {
    let shift = 0;
    return points.map(([lon, lat], k) => {
      if (k > 0) {
        const step = lon - points[k - 1][0];
        if (step > 180) shift -= 360;
        else if (step < -180) shift += 360;
      }
      return [lon + shift, lat];
    });
  };
  const polygons = geometry.type === "Polygon" ? [geometry.coordinates] : geometry.coordinates;
  return { type: "MultiPolygon", coordinates: polygons.map((polygon) => polygon.map(ring)) };
}

function escapeHtml(s) {
  return s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

export class MapView {
  constructor(element) {
    this.map = L.map(element, { worldCopyJump: false, minZoom: 1, maxBounds: [[-90, -360], [90, 360]] });
    this.map.setView([20, 0], 2);
    const outline = feature(land, land.objects.land);
    const geometries = outline.features ? outline.features.map((f) => f.geometry) : [outline.geometry];
    L.geoJSON(geometries.map(continuous), {
      // No outline: the rings that close along the date line and the poles would show as lines.
      style: { stroke: false, fillColor: "#e8e4d8", fillOpacity: 1 },
      interactive: false,
    }).addTo(this.map);
    // The points above the land, whichever layer was added first.
    this.map.createPane("points").style.zIndex = 450;
    this.renderer = L.canvas({ padding: 0.2, pane: "points" });
    this.layer = null;
    this.visible = true;
    this.points = null;
    this.boxLayer = null;
    this.map.on("click", (event) => this.showNearest(event));
    // The map's box changes with the views beside it; Leaflet must know, or
    // it clips the land and the points to the size it had.
    new ResizeObserver(() => this.map.invalidateSize({ pan: false })).observe(element);
  }

  // points: {count, lon, lat, strings, offsets} (see point_strings.js);
  // null clears the map.
  setPoints(points) {
    if (this.layer) this.layer.remove();
    this.layer = null;
    this.points = points;
    if (!points || points.count === 0) return;
    if (points.count <= MARKER_LIMIT) {
      const markers = [];
      for (let i = 0; i < points.count; i++) {
        markers.push(L.circleMarker([points.lat[i], points.lon[i]], {
          renderer: this.renderer, radius: 4, weight: 1, color: "#7a1010", fillColor: "#e0402a",
          fillOpacity: 0.9, interactive: false,
        }));
      }
      this.layer = L.layerGroup(markers);
    } else {
      this.layer = new DensityLayer(points.lon, points.lat, { pane: "points" });
    }
    // The view first: a layer on the map redraws on every move and zoom,
    // and a density layer's drawing goes over every point.
    this.fit();
    if (this.visible) this.layer.addTo(this.map);
  }

  fit() {
    this.map.invalidateSize({ pan: false });
    const p = this.points;
    let west = Infinity, south = Infinity, east = -Infinity, north = -Infinity;
    for (let i = 0; i < p.count; i++) {
      west = Math.min(west, p.lon[i]); east = Math.max(east, p.lon[i]);
      south = Math.min(south, p.lat[i]); north = Math.max(north, p.lat[i]);
    }
    if (east - west < 0.01 && north - south < 0.01) this.map.setView([south, west], 12);
    else this.map.fitBounds([[south, west], [north, east]], { padding: [20, 20], maxZoom: 14 });
  }

  setVisible(visible) {
    this.visible = visible;
    if (!this.layer) return;
    if (visible) this.layer.addTo(this.map);
    else this.layer.remove();
  }

  showNearest(event) {
    const p = this.points;
    if (!p || !this.visible || this.drawing) return;
    const click = event.containerPoint;
    let best = -1, bestDistance = CLICK_RADIUS * CLICK_RADIUS;
    const bounds = this.map.getBounds().pad(0.1);
    for (let i = 0; i < p.count; i++) {
      if (!bounds.contains([p.lat[i], p.lon[i]])) continue;
      const q = this.map.latLngToContainerPoint([p.lat[i], p.lon[i]]);
      const d = (q.x - click.x) ** 2 + (q.y - click.y) ** 2;
      if (d <= bestDistance) { best = i; bestDistance = d; }
    }
    if (best < 0) return;
    const lines = [0, 1, 2].map((field) => pointString(p, best, field)).filter((s) => s !== "");
    L.popup()
      .setLatLng([p.lat[best], p.lon[best]])
      .setContent(`<div class="point-popup">${lines.map((s) => `<div>${escapeHtml(s)}</div>`).join("")}` +
                  `<div class="coords">${p.lon[best].toFixed(5)}, ${p.lat[best].toFixed(5)}</div></div>`)
      .openOn(this.map);
  }

  // Lets the user drag a box; calls done([west, south, east, north]).
  drawBox(done) {
    const map = this.map;
    // An open popup would take the press that starts the box.
    map.closePopup();
    this.drawing = true;
    map.dragging.disable();
    map.getContainer().classList.add("drawing");
    let start = null, rectangle = null;
    const down = (e) => { start = e.latlng; rectangle = L.rectangle([start, start], { weight: 1 }).addTo(map); };
    const move = (e) => { if (start) rectangle.setBounds([start, e.latlng]); };
    const up = (e) => {
      if (!start) return;
      const b = L.latLngBounds(start, e.latlng);
      rectangle.remove();
      finish();
      done([b.getWest(), b.getSouth(), b.getEast(), b.getNorth()]);
    };
    const finish = () => {
      map.off("mousedown", down).off("mousemove", move).off("mouseup", up);
      map.dragging.enable();
      map.getContainer().classList.remove("drawing");
      setTimeout(() => { this.drawing = false; }, 0);
    };
    map.on("mousedown", down).on("mousemove", move).on("mouseup", up);
    this.cancelDraw = () => { if (rectangle) rectangle.remove(); finish(); };
  }

  showBox(box, zoom = false) {
    if (this.boxLayer) this.boxLayer.remove();
    this.boxLayer = box ? L.rectangle([[box[1], box[0]], [box[3], box[2]]], { weight: 2, fill: false, color: "#1f5fbf" }).addTo(this.map) : null;
    if (box && zoom) this.map.fitBounds(this.boxLayer.getBounds(), { padding: [20, 20], animate: false });
  }

  // The pixel of a place in the document, for checks of what is drawn.
  pixelOf(lon, lat) {
    const q = this.map.latLngToContainerPoint([lat, lon]);
    const r = this.map.getContainer().getBoundingClientRect();
    return { x: Math.round(q.x + r.left + window.scrollX), y: Math.round(q.y + r.top + window.scrollY) };
  }
}
