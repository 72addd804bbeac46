// The points of an overlay in a table of pages, filtered by a search of
// their strings and by the indices a box query gave. Only one page of rows
// is ever in the document, so that 171k points stay quick.
import { pointMatches, pointString, NAME, SECOND, THIRD } from "./point_strings.js";

export const PAGE_ROWS = 100;

export class PointsTable {
  constructor({ body, info, pageInfo, prev, next }) {
    Object.assign(this, { body, info, pageInfo, prev, next });
    this.points = null;
    this.selection = null;
    this.page = 0;
    prev.addEventListener("click", () => this.show(this.page - 1));
    next.addEventListener("click", () => this.show(this.page + 1));
  }

  setPoints(points) {
    this.points = points;
    this.boxIndices = null;
    this.search = "";
    this.filter();
  }

  setBox(indices) {
    this.boxIndices = indices;
    this.filter();
  }

  setSearch(text) {
    this.search = text.trim().toLowerCase();
    this.filter();
  }

  filter() {
    const p = this.points;
    if (!p) return;
    const candidates = this.boxIndices ?? null;
    const n = candidates ? candidates.length : p.count;
    const term = this.search;
    if (!term && !candidates) {
      this.selection = null;
    } else {
      const selected = [];
      for (let k = 0; k < n; k++) {
        const i = candidates ? candidates[k] : k;
        if (!term || pointMatches(p, i, term)) {
          selected.push(i);
        }
      }
      this.selection = selected;
    }
    const shown = this.size();
    this.info.textContent = this.selection
      ? `${shown.toLocaleString("en")} of ${p.count.toLocaleString("en")} points match`
      : `${p.count.toLocaleString("en")} points`;
    this.show(0);
  }

  size() {
    return this.selection ? this.selection.length : this.points.count;
  }

  show(page) {
    const p = this.points;
    const pages = Math.max(1, Math.ceil(this.size() / PAGE_ROWS));
    this.page = Math.max(0, Math.min(pages - 1, page));
    const rows = [];
    const first = this.page * PAGE_ROWS, last = Math.min(this.size(), first + PAGE_ROWS);
    for (let k = first; k < last; k++) {
      const i = this.selection ? this.selection[k] : k;
      const tr = document.createElement("tr");
      for (const value of [String(i + 1), p.lon[i].toFixed(5), p.lat[i].toFixed(5), pointString(p, i, NAME),
                         pointString(p, i, SECOND), pointString(p, i, THIRD)]) {
        const td = document.createElement("td");
        td.textContent = value;
        tr.appendChild(td);
      }
      rows.push(tr);
    }
    this.body.replaceChildren(...rows);
    this.pageInfo.textContent = `Page ${this.page + 1} of ${pages}`;
    this.prev.disabled = this.page === 0;
    this.next.disabled = this.page >= pages - 1;
  }
}
