/*
 * Packs bytes into a zlib stream: a two-byte header, one deflate block with the fixed Huffman
 * codes, and an Adler-32 checksum. A single pass looks for repeats at just two distances, one byte
 * back and one row back, which suits raster images and needs no search tables. Codes go through a
 * bit buffer that must be flushed before the checksum is appended.
 */
#include "info/zlib_stream.h"

#include <cstdint>

namespace lmk {

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// A length is a base plus extra bits: 20 is base 19 at index 12, so symbol 269 with the value 1 in
// two bits.
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                             33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Fewer than eight bits wait in acc_ between calls. The output string is borrowed and must outlive
// the writer.
class BitWriter {
 public:
  explicit BitWriter(std::string* out) : out_(out) {}
  // The low `count` bits of `value`, least significant first.
  void Bits(std::uint32_t value, int count) {
    // `value` must have no bits set above `count`, or they would spill into what follows.
    acc_ |= static_cast<std::uint64_t>(value) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_->push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  // A Huffman code, which deflate stores most significant bit first.
  void Code(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  void End() {
    // Fills the last byte with zero bits; without this its pending bits would be lost.
    if (used_ > 0) Bits(0, 8 - used_);
  }

 private:
  std::string* out_;
  std::uint64_t acc_ = 0;
  int used_ = 0;
};

// The fixed literal/length code of `symbol` (0 to 287).
void LiteralLength(BitWriter* bits, int symbol) {
  if (symbol < 144) {
    bits->Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits->Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits->Code(symbol - 256, 7);
  } else {
    bits->Code(0xC0 + symbol - 280, 8);
  }
}

// Needs a length of 3 to 258 and a distance of 1 to 32768; smaller values would run the searches
// below index 0.
void Match(BitWriter* bits, std::size_t length, std::size_t distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  LiteralLength(bits, 257 + l);
  bits->Bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  bits->Code(static_cast<std::uint32_t>(d), 5);
  bits->Bits(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

std::size_t MatchLength(std::string_view data, std::size_t pos, std::size_t distance) {
  // Distance 0 would match every byte with itself, and one beyond `pos` would read before the
  // data.
  if (distance == 0 || distance > pos || distance > kWindow) return 0;
  // Source and target may overlap: in "aaaa" at position 1, distance 1 matches three bytes.
  std::size_t n = 0;
  std::size_t limit = data.size() - pos < kMaxMatch ? data.size() - pos : kMaxMatch;
  while (n < limit && data[pos + n] == data[pos + n - distance]) ++n;
  return n;
}

std::uint32_t Adler32(std::string_view data) {
  std::uint32_t a = 1, b = 0;
  for (char c : data) {
    // Reducing at each byte keeps both sums below 65521, so nothing overflows.
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

}  // namespace

std::string ZlibCompress(std::string_view data, std::size_t rowLength) {
  std::string out;
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // no dictionary, check bits
  BitWriter bits(&out);
  bits.Bits(1, 1);  // the final block
  bits.Bits(1, 2);  // fixed Huffman codes
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t run = MatchLength(data, pos, 1);
    // A row length of zero or above the window gives no match, which leaves runs and literals.
    std::size_t above = MatchLength(data, pos, rowLength);
    std::size_t length = run >= above ? run : above;
    if (length >= kMinMatch) {
      // On a tie distance 1 wins, as it needs no extra bits.
      Match(&bits, length, run >= above ? 1 : rowLength);
      pos += length;
    } else {
      LiteralLength(&bits, static_cast<unsigned char>(data[pos]));
      ++pos;
    }
  }
  LiteralLength(&bits, 256);  // end of block
  bits.End();
  std::uint32_t check = Adler32(data);
  // The checksum is stored highest byte first, unlike the bits of the block.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((check >> shift) & 0xFF));
  return out;
}

}  // namespace lmk
