/*
 * Draws an overlay as SVG by walking its records a second time: the summary's extent sets the
 * frame, a visitor passes each area and point to the layers, and the layers go with a caption into
 * SvgPicture. The caption's figures come from the first walk, so the summary must belong to the
 * same source.
 */
#include "info/overlay_picture.h"

#include "info/picture_layers.h"
#include "info/svg_picture.h"

namespace lmk {

namespace {

class LayerVisitor final : public OverlayVisitor {
 public:
  explicit LayerVisitor(PictureLayers* layers) : layers_(layers) {}
  void Area(int level, const BoundingBox& b) override {
    layers_->Area(level, UnitBox{b.west, b.south, b.east, b.north});
  }
  void Point(std::int64_t x, std::int64_t y) override { layers_->Point(x, y); }

 private:
  PictureLayers* layers_;
};

}  // namespace

std::string DrawOverlay(ByteSource* source, const OverlaySummary& summary, const std::string& fileName,
                        Error* error) {
  UnitBox extent;
  bool any = OverlayExtent(summary, &extent);
  PictureLayers layers(FrameAround(any ? &extent : nullptr));
  LayerVisitor visitor(&layers);
  // The same reading as the summary's, with the same records.
  OverlaySummary again = WalkOverlay(source, summary.lmq, summary.mode, &visitor);
  // A fault of the same kind at the same offset as the summary's is expected: the records before
  // it are still drawn, and the caption is marked incomplete.
  if (again.error && (!summary.error || again.error.offset != summary.error.offset ||
                      again.error.kind != summary.error.kind)) {
    *error = again.error;
    return std::string();
  }
  PictureCaption caption;
  caption.fileName = fileName;
  caption.kind = summary.lmq ? "LMQ" : "LMK";
  caption.fileSize = summary.fileSize;
  caption.hasRoot = summary.hasRoot;
  const BoundingBox& root = summary.rootBox;
  caption.rootBox = UnitBox{root.west, root.south, root.east, root.north};
  caption.points = summary.points;
  caption.areas = summary.areaRecords;
  caption.depth = summary.depth;
  caption.complete = !summary.error;
  return SvgPicture(layers, caption);
}

}  // namespace lmk
