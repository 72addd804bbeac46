#include "info/picture_layers.h"

#include <algorithm>
#include <cmath>

namespace lmk {

namespace {

constexpr double kUnit = 1e-5;  // degrees per unit
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxMapWidth = 960;
constexpr int kMaxMapHeight = 720;

}  // namespace

PictureFrame FrameAround(const UnitBox* extent) {
  PictureFrame frame;
  if (extent == nullptr) return frame;
  double west = static_cast<double>(extent->west) * kUnit;
  double east = static_cast<double>(extent->east) * kUnit;
  double south = static_cast<double>(extent->south) * kUnit;
  double north = static_cast<double>(extent->north) * kUnit;
  // A margin of a twentieth on every side, and at least a few units, so
  // that a single place still has room around it.
  double width = std::max(east - west, 4 * kUnit), height = std::max(north - south, 4 * kUnit);
  double middleX = (west + east) / 2, middleY = (south + north) / 2;
  width *= 1.1;
  height *= 1.1;
  // One degree of longitude is cos(latitude) as long as one of latitude.
  double squeeze = std::clamp(std::cos(std::clamp(middleY, -80.0, 80.0) * kPi / 180), 0.15, 1.0);
  // A map neither much wider than three times its height nor taller than
  // twice its width: a thin overlay gets room on both sides.
  width = std::max(width, height / 2 / squeeze);
  height = std::max(height, width * squeeze / 3);
  double scale = std::min(kMaxMapWidth / (width * squeeze), kMaxMapHeight / height);  // pixels per degree
  frame.mapWidth = std::max(1, static_cast<int>(std::lround(width * squeeze * scale)));
  frame.mapHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
  frame.west = middleX - width / 2;
  frame.east = middleX + width / 2;
  frame.south = middleY - height / 2;
  frame.north = middleY + height / 2;
  return frame;
}

void PictureLayers::Area(int depth, const UnitBox& box) {
  if (depth < 1) return;
  std::size_t level = static_cast<std::size_t>(depth);
  if (areasPerDepth_.size() < level) areasPerDepth_.resize(level, 0);
  // A level with more boxes than are ever drawn need not keep them.
  if (++areasPerDepth_[level - 1] <= kMaxAreaBoxes) areas_.push_back(PictureArea{depth, box});
}

void PictureLayers::Point(std::int64_t x, std::int64_t y) {
  ++points_;
  double px = frame_.X(static_cast<double>(x) * kUnit);
  double py = frame_.Y(static_cast<double>(y) * kUnit);
  if (!dense()) {
    if (points_ <= kMaxDots) {
      dots_.push_back(static_cast<float>(px));
      dots_.push_back(static_cast<float>(py));
      return;
    }
    // Too many for dots: from now on every pixel counts its points.
    density_.assign(static_cast<std::size_t>(frame_.mapWidth) * static_cast<std::size_t>(frame_.mapHeight), 0);
    for (std::size_t i = 0; i < dots_.size(); i += 2) Count(dots_[i], dots_[i + 1]);
    dots_.clear();
    dots_.shrink_to_fit();
  }
  Count(px, py);
}

void PictureLayers::Count(double px, double py) {
  if (!(px >= 0 && py >= 0 && px < frame_.mapWidth && py < frame_.mapHeight)) return;
  std::size_t i = static_cast<std::size_t>(py) * static_cast<std::size_t>(frame_.mapWidth) +
                  static_cast<std::size_t>(px);
  if (density_[i] < UINT32_MAX) ++density_[i];
  densest_ = std::max(densest_, density_[i]);
}

int PictureLayers::drawnDepth() const {
  std::uint64_t boxes = 0;
  int depth = 0;
  for (std::uint64_t n : areasPerDepth_) {
    boxes += n;
    if (boxes > kMaxAreaBoxes) break;
    ++depth;
  }
  return depth;
}

}  // namespace lmk
