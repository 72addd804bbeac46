// What the picture of an overlay shows, gathered while its records are
// walked: the frame (which degrees the map covers and at what scale), the
// area boxes level by level, and the points, as single dots while they are
// few and as a count per pixel once they are many.
#ifndef LMK_INFO_PICTURE_LAYERS_H_
#define LMK_INFO_PICTURE_LAYERS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "info/unit_box.h"

namespace lmk {

// Above this many points the picture shows their density instead of dots.
constexpr std::size_t kMaxDots = 50000;
// At most this many area boxes are drawn, whole levels of the tree at a
// time from the root down, so that the boxes stay legible.
constexpr std::size_t kMaxAreaBoxes = 2000;

struct PictureFrame {
  // The degrees shown; east and north are the right and top edges of the map.
  double west = -180, south = -90, east = 180, north = 90;
  int mapWidth = 960;   // pixels
  int mapHeight = 480;
  double X(double longitude) const { return (longitude - west) * mapWidth / (east - west); }
  double Y(double latitude) const { return (north - latitude) * mapHeight / (north - south); }
};

// A frame around `extent` (units of 1e-5 degree) with a margin, its width
// and height in the ratio of distances at its middle latitude. Without an
// extent: the whole world.
PictureFrame FrameAround(const UnitBox* extent);

struct PictureArea {
  int depth = 0;  // the root is 1
  UnitBox box;
};

class PictureLayers {
 public:
  explicit PictureLayers(const PictureFrame& frame) : frame_(frame) {}

  void Area(int depth, const UnitBox& box);
  // A point in units of 1e-5 degree.
  void Point(std::int64_t x, std::int64_t y);

  const PictureFrame& frame() const { return frame_; }
  std::uint64_t pointCount() const { return points_; }
  // Dots in map pixels, x and y in turn; empty once `dense()`.
  const std::vector<float>& dots() const { return dots_; }
  bool dense() const { return !density_.empty(); }
  // Points per map pixel, row by row from the top.
  const std::vector<std::uint32_t>& density() const { return density_; }
  std::uint32_t densest() const { return densest_; }
  // Areas counted per level; areasPerDepth()[d - 1] for depth d.
  const std::vector<std::uint64_t>& areasPerDepth() const { return areasPerDepth_; }
  // The deepest level down to which every box is drawn (0: none).
  int drawnDepth() const;
  // The boxes of the levels down to drawnDepth(), and perhaps a few more.
  const std::vector<PictureArea>& areas() const { return areas_; }

 private:
  void Count(double px, double py);

  PictureFrame frame_;
  std::uint64_t points_ = 0;
  std::vector<float> dots_;
  std::vector<std::uint32_t> density_;
  std::uint32_t densest_ = 0;
  std::vector<std::uint64_t> areasPerDepth_;
  std::vector<PictureArea> areas_;
};

}  // namespace lmk

#endif  // LMK_INFO_PICTURE_LAYERS_H_
