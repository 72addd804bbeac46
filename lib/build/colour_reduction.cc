/*
 * Maps an icon's pixels to a palette of at most kIconColours entries and one palette index per
 * pixel. ReduceColours first counts the distinct colours: if they fit, each stays as it is; if
 * not, one list of colours is cut step by step into boxes, each a range of that list, and the
 * colours of a box share its mean. Measure must run again whenever a box's range changes, since
 * the choice of the next cut reads its results. The palette is numbered last, in pixel order.
 */
#include "lib/build/colour_reduction.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "lmk/icon.h"

LMK_BEGIN_NAMESPACE

namespace {

struct Colour {
  std::uint32_t rgb;
  std::uint64_t weight;  // its pixels
};

int ChannelOf(std::uint32_t rgb, int channel) { return static_cast<int>(rgb >> (16 - 8 * channel) & 0xff); }

// A box of colours, as the range [begin, end) of the one colour list.
struct Box {
  std::size_t begin, end;
  int widest = 0;  // channel of the largest range (0 red, 1 green, 2 blue)
  int range = 0;
  std::uint32_t lowest = 0;  // lowest colour value, which tells equal boxes apart
};

void Measure(const std::vector<Colour>& colours, Box* box) {
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  box->lowest = 0xffffffff;
  for (std::size_t i = box->begin; i < box->end; ++i) {
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], ChannelOf(colours[i].rgb, c));
      high[c] = std::max(high[c], ChannelOf(colours[i].rgb, c));
    }
    box->lowest = std::min(box->lowest, colours[i].rgb);
  }
  box->widest = 0;
  box->range = high[0] - low[0];
  for (int c = 1; c < 3; ++c) {
    // Only a strictly larger range wins, so on a tie red goes before green and green before blue:
    // ranges 40, 40, 10 give channel 0.
    if (high[c] - low[c] > box->range) box->widest = c, box->range = high[c] - low[c];
  }
}

}  // namespace

IndexedIcon ReduceColours(const IconPixels& pixels) {
  IndexedIcon icon;
  // Each distinct colour with its pixels, and the order of first appearance.
  std::map<std::uint32_t, std::uint64_t> weights;
  std::vector<std::uint32_t> firstSeen;
  for (std::uint32_t rgb : pixels.rgb) {
    if (weights[rgb]++ == 0) firstSeen.push_back(rgb);
  }
  icon.colours = static_cast<int>(firstSeen.size());
  std::map<std::uint32_t, std::uint32_t> toColour;  // each colour's palette colour
  if (icon.colours <= kIconColours) {
    for (std::uint32_t rgb : firstSeen) toColour[rgb] = rgb;
  } else {
    std::vector<Colour> colours;
    for (const auto& [rgb, weight] : weights) colours.push_back({rgb, weight});
    std::vector<Box> boxes(1, Box{0, colours.size()});
    Measure(colours, &boxes[0]);
    while (boxes.size() < static_cast<std::size_t>(kIconColours)) {
      Box* split = nullptr;
      for (Box& b : boxes) {
        if (b.end - b.begin < 2) continue;
        // No two boxes share a colour, so `lowest` settles each tie and the choice does not hang
        // on the order of the boxes.
        if (split == nullptr || b.range > split->range || (b.range == split->range && b.lowest < split->lowest)) {
          split = &b;
        }
      }
      if (split == nullptr) break;  // cannot happen with more than 16 colours
      const int channel = split->widest;
      std::sort(colours.begin() + static_cast<std::ptrdiff_t>(split->begin),
                colours.begin() + static_cast<std::ptrdiff_t>(split->end), [channel](const Colour& a, const Colour& b) {
                  int ca = ChannelOf(a.rgb, channel), cb = ChannelOf(b.rgb, channel);
                  // The colours are distinct, so the second key leaves no ties and the order does
                  // not depend on how std::sort treats them.
                  return ca != cb ? ca < cb : a.rgb < b.rgb;
                });
      std::uint64_t total = 0;
      for (std::size_t i = split->begin; i < split->end; ++i) total += colours[i].weight;
      std::size_t cut = split->begin;
      std::uint64_t sum = 0;
      // Takes colours until they hold half the box's pixels, but leaves one for the upper box:
      // weights 1, 1, 6 are cut after the second, though 2 * 2 < 8.
      do {
        sum += colours[cut++].weight;
      } while (2 * sum < total && cut < split->end - 1);
      Box upper{cut, split->end};
      split->end = cut;
      Measure(colours, split);
      Measure(colours, &upper);
      // This may move the boxes in memory and leave `split` dangling, so it comes after the last
      // use of `split`.
      boxes.push_back(upper);
    }
    for (const Box& b : boxes) {
      std::uint64_t total = 0, sums[3] = {0, 0, 0};
      for (std::size_t i = b.begin; i < b.end; ++i) {
        total += colours[i].weight;
        for (int c = 0; c < 3; ++c)
          sums[c] += colours[i].weight * static_cast<std::uint64_t>(ChannelOf(colours[i].rgb, c));
      }
      std::uint32_t mean = 0;
      // Rounds to nearest, halves up, in whole numbers: a sum of 3 over 2 pixels gives (6 + 2) / 4
      // = 2.
      for (int c = 0; c < 3; ++c) mean = mean << 8 | static_cast<std::uint32_t>((2 * sums[c] + total) / (2 * total));
      for (std::size_t i = b.begin; i < b.end; ++i) toColour[colours[i].rgb] = mean;
    }
  }
  // The palette in order of first appearance of the colours it stands for;
  // two boxes of one mean share an entry.
  std::map<std::uint32_t, std::uint8_t> indexOf;
  for (std::size_t p = 0; p < pixels.rgb.size(); ++p) {
    std::uint32_t colour = toColour[pixels.rgb[p]];
    // The palette's size before the push is the place a new colour then takes.
    auto [it, added] = indexOf.try_emplace(colour, static_cast<std::uint8_t>(icon.palette.size()));
    if (added) icon.palette.push_back(colour);
    icon.index[p] = it->second;
  }
  return icon;
}

LMK_END_NAMESPACE
