// The driver's reading on damaged overlays: the fuzz seeds of the dump
// targets and a few larger overlays, each mutated many times in a fixed way,
// read through /vsimem/ as CheckReading does. Nothing may crash, hang or
// answer against itself; in the sanitizer build nothing may touch memory it
// does not own. (The libFuzzer target fuzz_gdal_read runs the same check on
// inputs of its own making.)
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gdal/read_check_test_support.h"
#include "gtest/gtest.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

class Mutator : public Random {
 public:
  explicit Mutator(std::uint64_t seed) : Random(seed) {}

  std::string Mutate(std::string bytes) {
    int edits = 1 + static_cast<int>(Below(3));
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      std::size_t at = Below(bytes.size());
      switch (Below(6)) {
        case 0:  // a byte of any value
          bytes[at] = static_cast<char>(Next());
          break;
        case 1: {  // a value that record heads hold
          static const char kValues[] = {0, 1, 2, 3, 4, 5, 20, 21, 127, static_cast<char>(0x80), static_cast<char>(0xff)};
          bytes[at] = kValues[Below(sizeof(kValues))];
          break;
        }
        case 2:  // cut short
          bytes.resize(at);
          break;
        case 3: {  // a 32-bit field one more or one less, or far off
          if (at + 4 > bytes.size()) break;
          std::uint32_t v = 0;
          for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
          static const std::uint32_t kSteps[] = {1, 0xFFFFFFFFu, 21, 0x80000000u};
          v += kSteps[Below(4)];
          bytes.replace(at, 4, lmk::test::Le32(static_cast<std::int32_t>(v)));
          break;
        }
        case 4: {  // a piece repeated
          std::size_t length = Below(std::min<std::size_t>(64, bytes.size() - at)) + 1;
          bytes.insert(at, bytes.substr(at, length));
          break;
        }
        default:  // a piece removed
          bytes.erase(at, Below(std::min<std::size_t>(32, bytes.size() - at)) + 1);
          break;
      }
    }
    return bytes;
  }

};

// In name order, so that each shard gets the same seeds everywhere.
std::vector<std::string> Seeds(const std::string& target) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(lmk::test::SourceDir() + "/fuzz/seeds/" + target)) {
    paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> seeds;
  for (const auto& path : paths) seeds.push_back(lmk::test::ReadFileBytes(path.string()));
  return seeds;
}

// Checks the seeds whose index leaves `shard` modulo `shards`, each with a
// mutator of its own, so that the shards run apart and give the same mutants.
void FuzzShard(const std::vector<std::string>& seeds, bool lmq, int mutants, std::size_t shard,
               std::size_t shards) {
  UseDriver();
  int checked = 0;
  for (std::size_t i = shard; i < seeds.size(); i += shards) {
    const std::string& seed = seeds[i];
    Mutator mutator((lmq ? 2000000 : 1000000) + i);
    for (int m = 0; m <= mutants; ++m) {
      std::string bytes = m == 0 ? seed : mutator.Mutate(seed);
      // Boxes of every size, from a few units to the whole world.
      std::int32_t size = static_cast<std::int32_t>(1) << mutator.Below(27);
      std::int32_t west = static_cast<std::int32_t>(mutator.Below(36000000)) - 18000000;
      std::int32_t south = static_cast<std::int32_t>(mutator.Below(18000000)) - 9000000;
      BoundingBox box{west + size, south + size, west, south};
      std::string problem = CheckReading(bytes, lmq, box);
      ASSERT_EQ(problem, "") << "seed " << i << ", mutant " << m;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

constexpr std::size_t kShards = 4;

class ReadFuzzShard : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReadFuzzShard, DamagedLmkOverlays) {
  std::vector<std::string> seeds = Seeds("dump_lmk");
  // Larger overlays, so that damage lands deep in the tree too.
  lmk::test::TempDir dir;
  seeds.push_back(BuildWithLmkBuild(lmk::test::PoiText(lmk::test::ClusteredPoints(600, 51, 3, 500)), dir));
  seeds.push_back(BuildWithLmkBuild(
      lmk::test::PoiText(lmk::test::UniformWorldPoints(300, 52, lmk::test::ExtraStrings::kAll)), dir));
  FuzzShard(seeds, false, 1500, GetParam(), kShards);
}

TEST_P(ReadFuzzShard, DamagedLmqOverlays) { FuzzShard(Seeds("dump_lmq"), true, 1500, GetParam(), kShards); }

INSTANTIATE_TEST_SUITE_P(ReadFuzz, ReadFuzzShard, ::testing::Range(std::size_t{0}, kShards));

}  // namespace
}  // namespace lmk::ogr::test
