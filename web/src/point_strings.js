// The strings of a point table as the worker sends them: one buffer of
// UTF-8, each string ended by a zero byte, and where each starts (three a
// point: name, second, third; then the buffer's size). Strings are decoded
// only when shown or searched, so a table of a million points costs the
// page no string per point until a search needs them.
const decoder = new TextDecoder("utf-8");
const CHUNK = 4096;  // points decoded at once for a search

export const NAME = 0, SECOND = 1, THIRD = 2;

// String `field` of point `i`.
export function pointString(points, i, field) {
  const k = 3 * i + field;
  return decoder.decode(points.strings.subarray(points.offsets[k], points.offsets[k + 1] - 1));
}

// The lower-cased strings of the points of one chunk, three a point, made
// by one decoding of the chunk's bytes and kept for the next search.
const lowered = new WeakMap();
function loweredChunk(points, c) {
  let chunks = lowered.get(points);
  if (!chunks) lowered.set(points, (chunks = []));
  if (!chunks[c]) {
    const first = c * CHUNK, last = Math.min(points.count, first + CHUNK);
    const bytes = points.strings.subarray(points.offsets[3 * first], points.offsets[3 * last] - 1);
    chunks[c] = decoder.decode(bytes).toLowerCase().split("\0");
  }
  return chunks[c];
}

// Whether any string of point `i` holds `term` (lower case) ignoring case.
export function pointMatches(points, i, term) {
  const strings = loweredChunk(points, Math.floor(i / CHUNK));
  const k = 3 * (i % CHUNK);
  return strings[k].includes(term) || strings[k + 1].includes(term) || strings[k + 2].includes(term);
}
