// Deterministic point generator for the benchmark suite.
//
// Writes the same points twice: as POI text in the canonical line form that
// LmkText writes ("%10.5f , %10.5f , \"%s\"" with "\r\n" line ends), and as
// CSV ("lon,lat,name") for the peer tools. Every workload uses a fixed seed
// and its own small random generator, so a given workload and count gives the
// same bytes on every machine and with every standard library.
//
//   gen_points WORKLOAD COUNT OUT.asc OUT.csv
//   gen_points --tsv IN.tsv OUT.asc OUT.csv
//
// An output named "-" is not written (the largest sets need no CSV).
//
// WORKLOAD is one of uniform, clustered, ties, oneplace, cityheavy, ninelon.
// The --tsv form turns lines of "longitude<TAB>latitude<TAB>name" (real
// data, already free of control bytes) into the same two files; points out
// of range are dropped.

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lmk {
namespace {

// Coordinates are generated in the overlay's own unit, 1e-5 degree, so the
// text holds exactly the values the builder will store.
constexpr int32_t kMaxLon = 17999999;  // 179.99999: the range is exclusive
constexpr int32_t kMaxLat = 8999999;

// splitmix64: tiny, fully specified, identical everywhere.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform integer in [lo, hi]; the modulo bias is far below anything a
  // benchmark can notice and keeps the mapping portable.
  int32_t Between(int32_t lo, int32_t hi) {
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
  }
};

int32_t Clamp(int64_t v, int32_t limit) {
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return static_cast<int32_t>(v);
}

// Buffered writer that reports the first failure instead of throwing.
struct Output {
  FILE* file = nullptr;
  std::string path;
  std::string buffer;
  bool failed = false;
  bool skipped = false;

  bool Open(const std::string& p) {
    path = p;
    skipped = p == "-";
    if (skipped) return true;
    file = std::fopen(p.c_str(), "wb");
    buffer.reserve(1 << 20);
    return file != nullptr;
  }
  void Flush() {
    if (skipped) return;
    if (!buffer.empty() &&
        std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
      failed = true;
    buffer.clear();
  }
  void Put(const char* s, size_t n) {
    if (skipped) return;
    buffer.append(s, n);
    if (buffer.size() >= (1 << 20)) Flush();
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  bool Close() {
    if (skipped) return true;
    Flush();
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    return !failed;
  }
};

// Formats v * 1e-5 exactly as printf's "%.5f" does, padded on the left with
// blanks to `width` characters. Integer arithmetic keeps it exact and fast.
size_t FormatUnits(int32_t v, int width, char* out) {
  char digits[16];
  size_t n = 0;
  uint32_t a = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  uint32_t frac = a % 100000, whole = a / 100000;
  for (int i = 0; i < 5; ++i, frac /= 10) digits[n++] = static_cast<char>('0' + frac % 10);
  digits[n++] = '.';
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (v < 0) digits[n++] = '-';
  size_t len = 0;
  for (size_t pad = n; pad < static_cast<size_t>(width); ++pad) out[len++] = ' ';
  while (n > 0) out[len++] = digits[--n];
  return len;
}

struct Writers {
  Output asc;
  Output csv;
};

// One point in both files; lon/lat already formatted for each.
void EmitPoint(Writers& w, const char* lonAsc, size_t lonAscLen, const char* latAsc,
               size_t latAscLen, const char* lonCsv, size_t lonCsvLen, const char* latCsv,
               size_t latCsvLen, const char* name, size_t nameLen) {
  w.asc.Put(lonAsc, lonAscLen);
  w.asc.Put(" , ", 3);
  w.asc.Put(latAsc, latAscLen);
  w.asc.Put(" , \"", 4);
  w.asc.Put(name, nameLen);
  w.asc.Put("\"\r\n", 3);

  w.csv.Put(lonCsv, lonCsvLen);
  w.csv.Put(",", 1);
  w.csv.Put(latCsv, latCsvLen);
  w.csv.Put(",\"", 2);
  w.csv.Put(name, nameLen);  // names never hold a double quote
  w.csv.Put("\"\n", 2);
}

void EmitUnits(Writers& w, int32_t x, int32_t y, uint64_t number) {
  char lonAsc[16], latAsc[16], lonCsv[16], latCsv[16], name[32];
  size_t a = FormatUnits(x, 10, lonAsc), b = FormatUnits(y, 10, latAsc);
  size_t c = FormatUnits(x, 0, lonCsv), d = FormatUnits(y, 0, latCsv);
  int n = std::snprintf(name, sizeof name, "POI %" PRIu64, number);
  EmitPoint(w, lonAsc, a, latAsc, b, lonCsv, c, latCsv, d, name, static_cast<size_t>(n));
}

struct Centre {
  int32_t x, y, radius;
};

// A point around `c` with a bell-shaped (half the sum of four uniforms)
// offset of at most its radius, clamped into range.
void EmitAround(Writers& w, Rng& rng, const Centre& c, uint64_t number) {
  int64_t dx = 0, dy = 0;
  for (int k = 0; k < 4; ++k) {
    dx += rng.Between(-c.radius, c.radius);
    dy += rng.Between(-c.radius, c.radius);
  }
  EmitUnits(w, Clamp(c.x + dx / 2, kMaxLon), Clamp(c.y + dy / 2, kMaxLat), number);
}

bool Generate(const std::string& workload, uint64_t count, Writers& w) {
  if (workload == "uniform") {
    Rng rng{0x5EED0001};
    for (uint64_t i = 1; i <= count; ++i) {
      int32_t x = rng.Between(-kMaxLon, kMaxLon);
      int32_t y = rng.Between(-kMaxLat, kMaxLat);
      EmitUnits(w, x, y, i);
    }
  } else if (workload == "clustered") {
    // 3,000 centres of 0.01 to 2 degrees spread each; points pick a centre at
    // random and scatter around it with a bell-shaped (sum of four uniforms)
    // offset, clamped into range.
    Rng rng{0x5EED0002};
    std::vector<Centre> centres(3000);
    for (Centre& c : centres) {
      c.x = rng.Between(-17900000, 17900000);
      c.y = rng.Between(-8500000, 8500000);
      c.radius = rng.Between(1000, 200000);
    }
    for (uint64_t i = 1; i <= count; ++i) {
      const Centre& c = centres[rng.Next() % centres.size()];
      EmitAround(w, rng, c, i);
    }
  } else if (workload == "ties") {
    // 1,000 distinct longitudes, 0.36 degree apart; latitudes uniform.
    Rng rng{0x5EED0003};
    for (uint64_t i = 1; i <= count; ++i) {
      int32_t x = -18000000 + 18000 + 36000 * rng.Between(0, 999);
      int32_t y = rng.Between(-kMaxLat, kMaxLat);
      EmitUnits(w, x, y, i);
    }
  } else if (workload == "cityheavy") {
    // Nine points in ten around five cities, in the bell-shaped scatter of
    // the clustered set with half a degree of spread; the rest uniform.
    Rng rng{0x5EED0005};
    const Centre cities[5] = {{235000, 4885000, 50000},   {-7400000, 4070000, 50000},
                              {13970000, 3570000, 50000}, {-4660000, -2350000, 50000},
                              {340000, 650000, 50000}};
    for (uint64_t i = 1; i <= count; ++i) {
      if (rng.Next() % 10 == 0) {
        int32_t x = rng.Between(-kMaxLon, kMaxLon);
        int32_t y = rng.Between(-kMaxLat, kMaxLat);
        EmitUnits(w, x, y, i);
        continue;
      }
      const Centre& c = cities[rng.Next() % 5];
      EmitAround(w, rng, c, i);
    }
  } else if (workload == "ninelon") {
    // Nine distinct longitudes, 40 degrees apart (-160 ... 160); latitudes uniform.
    Rng rng{0x5EED0006};
    for (uint64_t i = 1; i <= count; ++i) {
      int32_t x = -16000000 + 4000000 * rng.Between(0, 8);
      int32_t y = rng.Between(-kMaxLat, kMaxLat);
      EmitUnits(w, x, y, i);
    }
  } else if (workload == "oneplace") {
    for (uint64_t i = 1; i <= count; ++i) EmitUnits(w, 412345, 5212345, i);
  } else {
    std::fprintf(stderr, "gen_points: unknown workload %s\n", workload.c_str());
    return false;
  }
  return true;
}

// Real data: "lon<TAB>lat<TAB>name" lines. Coordinates go through printf so
// that any number of decimals is rounded as the dumper would print it.
bool ConvertTsv(const std::string& inPath, Writers& w, uint64_t* written, uint64_t* dropped) {
  FILE* in = std::fopen(inPath.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "gen_points: cannot open %s\n", inPath.c_str());
    return false;
  }
  std::string line;
  int ch;
  bool ok = true;
  uint64_t lineNo = 0;
  while (ok) {
    line.clear();
    while ((ch = std::fgetc(in)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
    if (ch == EOF && line.empty()) break;
    ++lineNo;
    size_t t1 = line.find('\t');
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) {
      std::fprintf(stderr, "gen_points: %s:%" PRIu64 ": expected three fields\n",
                   inPath.c_str(), lineNo);
      ok = false;
      break;
    }
    std::string name = line.substr(t2 + 1);
    for (char c : name) {
      if (c == '"' || (static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) < 32)) {
        std::fprintf(stderr, "gen_points: %s:%" PRIu64 ": name holds a quote or control byte\n",
                     inPath.c_str(), lineNo);
        ok = false;
        break;
      }
    }
    if (!ok) break;
    errno = 0;
    char* end = nullptr;
    double lon = std::strtod(line.c_str(), &end);
    double lat = std::strtod(line.c_str() + t1 + 1, &end);
    if (errno != 0 || !(lon > -180 && lon < 180 && lat > -90 && lat < 90) ||
        std::fabs(lon) >= 179.999995 || std::fabs(lat) >= 89.999995) {
      ++*dropped;  // would round onto the excluded bounds
      continue;
    }
    char lonAsc[32], latAsc[32], lonCsv[32], latCsv[32];
    int a = std::snprintf(lonAsc, sizeof lonAsc, "%10.5f", lon);
    int b = std::snprintf(latAsc, sizeof latAsc, "%10.5f", lat);
    int c = std::snprintf(lonCsv, sizeof lonCsv, "%.5f", lon);
    int d = std::snprintf(latCsv, sizeof latCsv, "%.5f", lat);
    EmitPoint(w, lonAsc, static_cast<size_t>(a), latAsc, static_cast<size_t>(b), lonCsv,
              static_cast<size_t>(c), latCsv, static_cast<size_t>(d), name.data(), name.size());
    ++*written;
  }
  std::fclose(in);
  return ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: gen_points uniform|clustered|ties|oneplace|cityheavy|ninelon COUNT OUT.asc OUT.csv\n"
               "       gen_points --tsv IN.tsv OUT.asc OUT.csv\n");
  return 2;
}

int Main(int argc, char** argv) {
  if (argc != 5) return Usage();
  std::string mode = argv[1];
  Writers w;
  if (!w.asc.Open(argv[3]) || !w.csv.Open(argv[4])) {
    std::fprintf(stderr, "gen_points: cannot create %s or %s\n", argv[3], argv[4]);
    return 1;
  }
  w.csv.Put("lon,lat,name\n");
  bool ok;
  if (mode == "--tsv") {
    uint64_t written = 0, dropped = 0;
    ok = ConvertTsv(argv[2], w, &written, &dropped);
    if (ok)
      std::fprintf(stderr, "gen_points: %" PRIu64 " points, %" PRIu64 " dropped\n", written,
                   dropped);
  } else {
    char* end = nullptr;
    errno = 0;
    unsigned long long count = std::strtoull(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0') return Usage();
    ok = Generate(mode, count, w);
  }
  bool closedAsc = w.asc.Close();
  bool closedCsv = w.csv.Close();
  if (!closedAsc || !closedCsv) {
    std::fprintf(stderr, "gen_points: write failed\n");
    return 1;
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace lmk

int main(int argc, char** argv) { return lmk::Main(argc, argv); }
