// LmkBuild end to end on large LMQ inputs whose points the fuzzer places:
// each three input bytes move, repeat or throw the next points, so that few
// bytes give clusters, long runs of equal coordinates and points next to the
// 32-bit limits, the inputs that drive the area tree deepest.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "fuzz/build_check.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Coordinates where arithmetic goes wrong first, the limits of the format
// among them (those within 3 units of them are left out by the import).
const std::int32_t kEdges[] = {kMin,          kMin + 1,   kMin + 2,   kMin + 3,   kMin + 4,
                               kMax,          kMax - 1,   kMax - 2,   kMax - 3,   kMax - 4,
                               0,             1,          -1,         2,          -2,
                               1 << 30,       -(1 << 30), 17999999,   -17999999,  8999999,
                               -8999999,      kMax / 2,   kMin / 2,   kMax / 2 + 1, kMin / 2 - 1};

std::string Le32(std::int32_t v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
          static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

void AddPoint(std::string* lmq, std::int32_t x, std::int32_t y, unsigned nameByte) {
  std::string name = nameByte < 200 ? std::string() : std::string(nameByte - 199, 'a' + nameByte % 26);
  std::size_t body = 8 + name.size() + 1;
  lmq->push_back(static_cast<char>(11 | ((body >> 8) << 4)));
  lmq->push_back(static_cast<char>(body & 0xFF));
  *lmq += Le32(x) + Le32(y) + name;
  lmq->push_back('\0');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lmk::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string lmq;
  std::int64_t x = 0, y = 0;
  std::size_t points = 0;
  for (std::size_t i = 0; i + 3 <= size && points < 20000; i += 3) {
    unsigned op = data[i] & 3, a = data[i + 1], b = data[i + 2], n = data[i] >> 2;
    switch (op) {
      case 0:  // a step away, n + 1 times
        for (unsigned k = 0; k <= n; ++k, ++points) {
          x += static_cast<int>(a) - 128;
          y += static_cast<int>(b) - 128;
          x = std::min<std::int64_t>(std::max<std::int64_t>(x, kMin), kMax);
          y = std::min<std::int64_t>(std::max<std::int64_t>(y, kMin), kMax);
          AddPoint(&lmq, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), a ^ b);
        }
        break;
      case 1:  // an edge value on each axis
        x = kEdges[a % std::size(kEdges)];
        y = kEdges[b % std::size(kEdges)];
        AddPoint(&lmq, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), n);
        ++points;
        break;
      case 2:  // the same place, (n + 1) * 4 times
        for (unsigned k = 0; k < (n + 1) * 4; ++k, ++points) {
          AddPoint(&lmq, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), a);
        }
        break;
      default:  // a jump anywhere
        x = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 | n);
        y = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) << 24 | static_cast<std::uint32_t>(a) << 8 | n);
        AddPoint(&lmq, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), b);
        ++points;
        break;
    }
  }
  lmk::fuzz::CheckBuild(lmq, true);
  return 0;
}
