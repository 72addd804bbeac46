// A heat layer for many points: the points counted into a grid of square
// cells in screen pixels, each cell coloured by the logarithm of its count,
// drawn on one canvas and redrawn after every move or zoom.
import L from "leaflet";

const CELL = 3;  // pixels a side

// From a pale yellow for a single point to a dark red for the fullest cell.
function colour(t) {
  const r = 255 - Math.round(80 * t);
  const g = Math.round(220 * (1 - t));
  const b = Math.round(60 * (1 - t));
  return [r, g, b];
}

export const DensityLayer = L.Layer.extend({
  initialize(lon, lat, options) {
    this.lon = lon;
    this.lat = lat;
    L.setOptions(this, options);
  },

  onAdd(map) {
    this.canvas = L.DomUtil.create("canvas", "density-layer leaflet-zoom-hide");
    this.getPane().appendChild(this.canvas);
    map.on("moveend zoomend resize", this.redraw, this);
    this.redraw();
  },

  onRemove(map) {
    map.off("moveend zoomend resize", this.redraw, this);
    this.canvas.remove();
  },

  redraw() {
    const map = this._map;
    if (!map) return;
    const size = map.getSize();
    const canvas = this.canvas;
    canvas.width = size.x;
    canvas.height = size.y;
    L.DomUtil.setPosition(canvas, map.containerPointToLayerPoint([0, 0]));
    const columns = Math.ceil(size.x / CELL), rows = Math.ceil(size.y / CELL);
    const counts = new Uint32Array(columns * rows);
    // Web Mercator by hand: one projection call per point would be slow.
    const zoomScale = 256 * Math.pow(2, map.getZoom());
    // A point's container pixel: its projected pixel less the projected
    // pixel of the container's top left corner.
    const corner = map.containerPointToLayerPoint([0, 0]).add(map.getPixelOrigin());
    const offsetX = corner.x, offsetY = corner.y;
    const maxLat = 85.0511287798;
    let fullest = 0;
    for (let i = 0; i < this.lon.length; i++) {
      const x = ((this.lon[i] + 180) / 360) * zoomScale - offsetX;
      const lat = Math.max(-maxLat, Math.min(maxLat, this.lat[i]));
      const s = Math.sin((lat * Math.PI) / 180);
      const y = (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * zoomScale - offsetY;
      if (x < 0 || y < 0 || x >= size.x || y >= size.y) continue;
      const cell = Math.floor(y / CELL) * columns + Math.floor(x / CELL);
      const count = ++counts[cell];
      if (count > fullest) fullest = count;
    }
    if (size.x === 0 || size.y === 0) return;
    const context = canvas.getContext("2d");
    const image = context.createImageData(size.x, size.y);
    const scale = fullest > 1 ? Math.log(fullest) : 1;
    for (let row = 0; row < rows; row++) {
      for (let column = 0; column < columns; column++) {
        const count = counts[row * columns + column];
        if (count === 0) continue;
        const [r, g, b] = colour(Math.log(count) / scale);
        for (let y = row * CELL; y < Math.min(size.y, (row + 1) * CELL); y++) {
          for (let x = column * CELL; x < Math.min(size.x, (column + 1) * CELL); x++) {
            const p = (y * size.x + x) * 4;
            image.data[p] = r;
            image.data[p + 1] = g;
            image.data[p + 2] = b;
            image.data[p + 3] = 230;
          }
        }
      }
    }
    context.putImageData(image, 0, 0);
  },
});
