// Writes a deep LMK overlay for timing LmkInfo --check: one chain of nested
// areas with every point in the leaf at its bottom.
//
//   gen_deep LEVELS POINTS OUT.lmk
//
// The chain starts at a root box of 2^20 units a side and takes, at every
// level, the exact half or quarter that holds the point (300000, 200000), as
// LmkBuild cuts them. The boxes shrink to one unit after about 40 levels and
// stay there: a one-unit box is its own half and its own quarter. A tree can
// only be that deep with faults, since a quarter may be divided only while
// the node it was cut from has half sides of 2 or more; every quarter that
// is divided below that depth is one shape fault (rule 17), about
// LEVELS / 2 in all. Nothing else is at fault, so a check walks every point
// at the full depth. LEVELS is rounded up to an odd number, so that the leaf
// is a latitude quarter. Points are 14-byte records with empty names.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Box {
  int64_t east, north, west, south;
};

constexpr int32_t kX = 300000;
constexpr int32_t kY = 200000;

void Le32(std::string& out, int64_t v) {
  uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

bool ParseCount(const char* s, int64_t* out) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < 1 || v > 100000000) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t levels = 0, points = 0;
  if (argc != 4 || !ParseCount(argv[1], &levels) || !ParseCount(argv[2], &points)) {
    std::fprintf(stderr, "usage: gen_deep LEVELS POINTS OUT.lmk\n");
    return 2;
  }
  if (levels % 2 == 0) ++levels;

  // The boxes from the root down; the node each half is cut from is the
  // root or the quarter above it.
  std::vector<Box> boxes;
  Box node{kX - 1000 + (1 << 20), kY - 1000 + (1 << 20), kX - 1000, kY - 1000};
  boxes.push_back(node);
  while (static_cast<int64_t>(boxes.size()) < levels) {
    const int64_t e = (node.east - node.west + 1) / 2;
    const int64_t h = (node.north - node.south + 1) / 2;
    const int64_t west = kX >= node.west + e ? node.west + e : node.west;
    const Box half{west + e, node.north, west, node.south};
    boxes.push_back(half);
    const int64_t south = kY >= node.south + h ? node.south + h : node.south;
    const Box quarter{std::min(half.east, node.east), std::min(south + h, node.north), west, south};
    boxes.push_back(quarter);
    node = quarter;
  }

  const int64_t pointBytes = 14;
  const int64_t total = 21 * levels + pointBytes * points;
  if (total > INT32_MAX) {
    std::fprintf(stderr, "gen_deep: %lld bytes is beyond what an area's size holds\n",
                 static_cast<long long>(total));
    return 2;
  }
  FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen_deep: cannot create %s\n", argv[3]);
    return 1;
  }
  std::string out;
  for (int64_t i = 0; i < levels; ++i) {
    const Box& b = boxes[static_cast<size_t>(i)];
    out.push_back('\1');
    Le32(out, total - 21 * i);
    Le32(out, b.east);
    Le32(out, b.north);
    Le32(out, b.west);
    Le32(out, b.south);
  }
  std::string point;
  point.push_back('\2');
  Le32(point, pointBytes);
  Le32(point, kX);
  Le32(point, kY);
  point.push_back('\0');
  bool failed = false;
  for (int64_t i = 0; i < points && !failed; ++i) {
    out += point;
    if (out.size() >= (1 << 20)) {
      failed = std::fwrite(out.data(), 1, out.size(), file) != out.size();
      out.clear();
    }
  }
  if (!failed) failed = std::fwrite(out.data(), 1, out.size(), file) != out.size();
  if (std::fclose(file) != 0) failed = true;
  if (failed) {
    std::fprintf(stderr, "gen_deep: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
