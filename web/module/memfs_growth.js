// Linked after the runtime's own code (--post-js), inside the module's
// scope. The in-memory file system grows a file that is being written by an
// eighth of its size once it is past 1 MB: an overlay of 40 MB written in
// small pieces is then copied about thirty times over. Doubling (by half
// again past 64 MB, where memory starts to count) copies it about twice.
MEMFS.expandFileStorage = function (node, newCapacity) {
  var prevCapacity = node.contents ? node.contents.length : 0;
  if (prevCapacity >= newCapacity) return;
  var factor = prevCapacity < 64 * 1024 * 1024 ? 2 : 1.5;
  newCapacity = Math.max(newCapacity, Math.floor(prevCapacity * factor), 256);
  var oldContents = node.contents;
  node.contents = new Uint8Array(newCapacity);
  if (node.usedBytes > 0) node.contents.set(oldContents.subarray(0, node.usedBytes), 0);
};
