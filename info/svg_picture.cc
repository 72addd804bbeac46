/*
 * Draws an overlay's prepared layers as one SVG document held in a string. Coordinates are map
 * pixels from the frame, shifted by fixed left and top margins; the legend and the degree labels
 * lie outside the map's clip. The legend is laid out first, in a buffer of its own, because its
 * height sets the height of the document. The rest is appended in painting order, since SVG lets
 * later elements cover earlier ones. Points become either one path of dots or an embedded palette
 * PNG, and whether the layers are dense also decides if the box outlines go under or over them.
 */
#include "info/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "info/base64.h"
#include "info/png_image.h"
#include "info/xml_text.h"

namespace lmk {

namespace {

constexpr int kLeft = 76;    // room for the latitude labels
constexpr int kTop = 58;     // title and subtitle
constexpr int kRight = 24;
constexpr int kBelow = 26;   // longitude labels
constexpr int kLegendRow = 22;
// Keeps room for title and legend when the map itself is narrow; the map is not stretched to fill
// it.
constexpr int kMinWidth = 600;
constexpr double kMinGridSpacing = 70;  // pixels between graticule lines

const char kBackground[] = "#ffffff";
const char kMapColor[] = "#f3f6f9";
const char kAreaFill[] = "#2a6fb0";
// The shading of one box. Nested boxes grow darker; however many levels are
// drawn, the deepest stays light enough to show what lies beneath.
double AreaOpacity(int levels) { return std::clamp(0.45 / std::max(levels, 1), 0.03, 0.10); }
const char kDotColor[] = "#c62828";
// Outline colours of the tree levels, from the root down.
const char* const kDepthColors[] = {"#1f4e79", "#2e7d32", "#ef6c00", "#6a1b9a",
                                    "#00838f", "#ad1457", "#827717", "#4e342e"};

// Colours of the density raster, from the thinnest to the densest pixel.
const PaletteColor kRamp[] = {{255, 224, 130, 255}, {253, 141, 60, 255}, {227, 26, 28, 255},
                              {128, 0, 38, 255}};

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f", v);
  std::string s(text);
  if (s == "-0.0") s = "0.0";
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Opacities and the like: two decimals.
std::string Fraction(double v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", v);
  return text;
}

// 12,345,678: counts are read, not parsed, in a picture.
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  // A comma goes before a digit when the digits left, itself included, are a multiple of three: in
  // 12345678 that is at i = 2 (six left) and i = 5 (three left).
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Only exactly 1 takes the singular, so zero reads "0 points".
std::string Count(std::uint64_t n, const char* one, const char* many) {
  return Grouped(n) + " " + (n == 1 ? one : many);
}

// The graticule step: the smallest of 1, 2, 5 times a power of ten (and
// 15, 30, 45 degrees) whose lines lie at least kMinGridSpacing pixels apart.
double GraticuleStep(const PictureFrame& f, int* decimals) {
  // The axis with fewer pixels per degree decides, so the spacing holds on both. The frame must
  // have east > west and north > south. At 70 pixels per degree `least` is 1, and the step becomes
  // 1 degree.
  double pixelsPerDegree = std::min(f.mapWidth / (f.east - f.west), f.mapHeight / (f.north - f.south));
  double least = kMinGridSpacing / pixelsPerDegree;
  // Tries 0.00001 up to 5 degrees in rising order, so the first step that fits is the smallest. A
  // step of 0.02 comes from exponent -2 and gets two decimals, just enough to write its multiples.
  for (int exponent = -5; exponent <= 0; ++exponent) {
    for (double m : {1.0, 2.0, 5.0}) {
      double step = m * std::pow(10.0, exponent);
      if (step >= least) {
        *decimals = std::max(0, -exponent);
        return step;
      }
    }
  }
  *decimals = 0;
  for (double step : {10.0, 15.0, 30.0, 45.0, 90.0}) {
    if (step >= least) return step;
  }
  // Frames far wider than the world (only a file with wild boxes makes one).
  return 90 * std::ceil(least / 90);
}

// The letter carries the sign: -12.5 with one decimal and 'E', 'W' gives 12.5°W. Zero is tested on
// the rounded text, so a value that rounds to 0 gets no letter.
std::string DegreeLabel(double value, int decimals, char positive, char negative) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, std::fabs(value));
  std::string s(text);
  bool zero = s.find_first_not_of("0.") == std::string::npos;
  s += "\xC2\xB0";  // degree sign
  if (!zero) s += value > 0 ? positive : negative;
  return s;
}

// Four stops make three segments. For t = 0.5, pos is 1.5: halfway between stops 1 and 2, which
// gives (240, 84, 44). The cap at segment 2 lets t = 1 reach the last stop without reading past
// the ramp.
PaletteColor RampColor(double t) {
  double pos = std::clamp(t, 0.0, 1.0) * 3;
  int i = std::min(2, static_cast<int>(pos));
  double f = pos - i;
  auto mix = [f](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
  };
  const PaletteColor& a = kRamp[i];
  const PaletteColor& b = kRamp[i + 1];
  return PaletteColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), 255};
}

std::string Hex(const PaletteColor& c) {
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Palette index 0 is transparent; 1 to 255 climb the ramp by the logarithm
// of the count, so that both sparse and crowded regions show.
std::string DensityPng(const PictureLayers& layers) {
  const PictureFrame& f = layers.frame();
  std::vector<PaletteColor> palette(256);
  palette[0] = PaletteColor{255, 255, 255, 0};
  // Spreads 1 to 255 over the whole ramp: index 1 gets t = 0 and index 255 gets t = 1.
  for (int i = 1; i < 256; ++i) palette[i] = RampColor((i - 1) / 254.0);
  // At least log 2, so that the division below never has a zero divisor.
  double top = std::log(static_cast<double>(std::max<std::uint32_t>(layers.densest(), 2)));
  std::vector<std::uint8_t> pixels(layers.density().size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::uint32_t n = layers.density()[i];
    // The pixel keeps index 0 from the vector's initialisation and stays transparent.
    if (n == 0) continue;
    // With a densest count of 100, a pixel of 10 points gets t = 0.5 and index 128, and a single
    // point gets index 1, which is still visible. When no pixel holds more than one point, all
    // occupied ones take the densest colour.
    double t = layers.densest() <= 1 ? 1.0 : std::log(static_cast<double>(n)) / top;
    pixels[i] = static_cast<std::uint8_t>(1 + std::lround(254 * std::clamp(t, 0.0, 1.0)));
  }
  return EncodePalettePng(f.mapWidth, f.mapHeight, pixels, palette);
}

// Collects markup in call order. Text is escaped here, but attributes are written as given, so
// they must already be well-formed XML.
class Svg {
 public:
  void Text(double x, double y, std::string_view attributes, std::string_view text) {
    out_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"";
    if (!attributes.empty()) {
      out_ += ' ';
      out_ += attributes;
    }
    out_ += '>';
    AppendXmlText(text, &out_);
    out_ += "</text>\n";
  }
  void Rect(double x, double y, double w, double h, std::string_view attributes) {
    out_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
            Num(h) + "\" " + std::string(attributes) + "/>\n";
  }
  // For elements without a helper; what is appended here falls in order between the results of
  // Text and Rect.
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// The graticule's lines (inside the map's clip) or its labels (around the map).
void Graticule(const PictureFrame& f, bool labels, Svg* svg) {
  int decimals = 0;
  double step = GraticuleStep(f, &decimals);
  std::string& out = svg->out();
  out += labels ? "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#44505c\">\n"
                : "<g stroke=\"#9aa7b4\" stroke-width=\"0.6\" stroke-dasharray=\"3 3\">\n";
  // k counts whole multiples of the step, starting with the first at or east of the west edge:
  // west 12.3 and step 0.5 start at k = 25, which is 12.5 degrees. Multiplying anew for each line
  // keeps rounding errors from adding up.
  for (double k = std::ceil(f.west / step); k * step <= f.east; ++k) {
    double x = kLeft + f.X(k * step);
    if (labels) {
      svg->Text(x, kTop + f.mapHeight + 15, "text-anchor=\"middle\"", DegreeLabel(k * step, decimals, 'E', 'W'));
    } else {
      out += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(x) + "\" y2=\"" +
             Num(kTop + f.mapHeight) + "\"/>\n";
    }
  }
  for (double k = std::ceil(f.south / step); k * step <= f.north; ++k) {
    double y = kTop + f.Y(k * step);
    if (labels) {
      // The 4 pixels lower the baseline so that the label is centred on its line.
      svg->Text(kLeft - 6, y + 4, "text-anchor=\"end\"", DegreeLabel(k * step, decimals, 'N', 'S'));
    } else {
      out += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kLeft + f.mapWidth) +
             "\" y2=\"" + Num(y) + "\"/>\n";
    }
  }
  out += "</g>\n";
}

// The boxes of the drawn levels, root first: their shading (`outline`
// false) or their outlines.
void Areas(const PictureLayers& layers, bool outline, Svg* svg) {
  const PictureFrame& f = layers.frame();
  int drawn = layers.drawnDepth();
  std::string& out = svg->out();
  // One group per level, found by going through all areas each time, so the root is painted first
  // whatever the order of the list.
  for (int depth = 1; depth <= drawn; ++depth) {
    if (outline) {
      // Outlines thin out with depth, from 2.2 at depth 1 to 0.6 at depth 5 and below. The colours
      // repeat after eight levels.
      out += "<g fill=\"none\" stroke=\"" + std::string(kDepthColors[(depth - 1) % 8]) + "\" stroke-width=\"" +
             Num(std::max(0.6, 2.6 - 0.4 * depth)) + "\" stroke-opacity=\"0.85\">\n";
    } else {
      out += "<g fill=\"" + std::string(kAreaFill) + "\" fill-opacity=\"" + Fraction(AreaOpacity(drawn)) + "\">\n";
    }
    for (const PictureArea& a : layers.areas()) {
      if (a.depth != depth) continue;
      // Boxes far outside the map are cut to just beyond it.
      auto x = [&](std::int64_t v) { return std::clamp(f.X(static_cast<double>(v) * 1e-5), -10.0, f.mapWidth + 10.0); };
      // The margin of 10 pixels is wider than any outline, so the edge of a cut box stays hidden
      // by the clip.
      auto y = [&](std::int64_t v) { return std::clamp(f.Y(static_cast<double>(v) * 1e-5), -10.0, f.mapHeight + 10.0); };
      double x0 = x(a.box.west), x1 = x(a.box.east), y0 = y(a.box.north), y1 = y(a.box.south);
      // A box whose edges are reversed gets size zero, because SVG does not allow a negative width
      // or height.
      svg->Rect(kLeft + x0, kTop + y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0), "");
    }
    out += "</g>\n";
  }
}

void Points(const PictureLayers& layers, Svg* svg) {
  const PictureFrame& f = layers.frame();
  std::string& out = svg->out();
  if (layers.dense()) {
    out += "<image x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(f.mapWidth) +
           "\" height=\"" + Num(f.mapHeight) +
           "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" "
           "xlink:href=\"data:image/png;base64,";
    out += Base64(DensityPng(layers));
    out += "\"/>\n";
    return;
  }
  if (layers.dots().empty()) return;
  // Each dot is a subpath of length zero whose round caps draw a disc.
  double size = layers.pointCount() <= 1000 ? 5 : layers.pointCount() <= 10000 ? 3 : 2;
  out += "<path fill=\"none\" stroke=\"" + std::string(kDotColor) + "\" stroke-width=\"" + Num(size) +
         "\" stroke-linecap=\"round\" d=\"";
  const std::vector<float>& dots = layers.dots();
  // The list is flat, x then y for each dot, relative to the map's corner; its length must be
  // even.
  for (std::size_t i = 0; i < dots.size(); i += 2) {
    out += 'M';
    out += Num(kLeft + dots[i]);
    out += ' ';
    out += Num(kTop + dots[i + 1]);
    out += "h0";
  }
  out += "\"/>\n";
}

// Legend entries flow in rows below the map; returns the height used.
int Legend(const PictureLayers& layers, int width, int top, Svg* svg) {
  std::string& out = svg->out();
  int x = 12, y = top + 14;
  // Reserves w pixels and returns where they start, moving to a new row when they would pass the
  // right margin. At width 600 a point entry of 120 and three depth entries of 150 end at 582, and
  // a fourth wraps. An entry at the start of a row is placed even if too wide. The call may change
  // y, so it must come before y is used.
  auto advance = [&](int w) {
    if (x + w > width - 8 && x > 12) {
      x = 12;
      y += kLegendRow;
    }
    int at = x;
    x += w;
    return at;
  };
  out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\">\n";
  if (layers.dense()) {
    int at = advance(300);
    for (int i = 0; i < 5; ++i) {
      svg->Rect(at + 14 * i, y - 10, 14, 12, "fill=\"" + Hex(RampColor(i / 4.0)) + "\"");
    }
    svg->Text(at + 76, y, "", "points per pixel, 1 to " + Grouped(layers.densest()));
  } else if (layers.pointCount() > 0) {
    int at = advance(120);
    out += "<circle cx=\"" + Num(at + 6) + "\" cy=\"" + Num(y - 4) + "\" r=\"3\" fill=\"" + kDotColor + "\"/>\n";
    svg->Text(at + 16, y, "", Count(layers.pointCount(), "point", "points"));
  }
  int drawn = layers.drawnDepth();
  const std::vector<std::uint64_t>& levels = layers.areasPerDepth();
  for (int depth = 1; depth <= drawn; ++depth) {
    int at = advance(150);
    // Opacity times depth imitates the shadings that lie on one another in the map: with three
    // levels the swatches have 0.10, 0.20 and 0.30.
    svg->Rect(at, y - 10, 12, 12,
              "fill=\"" + std::string(kAreaFill) + "\" fill-opacity=\"" + Fraction(AreaOpacity(drawn) * depth) +
                  "\" stroke=\"" + kDepthColors[(depth - 1) % 8] + "\"");
    svg->Text(at + 18, y, "",
              "depth " + std::to_string(depth) + ": " + Count(levels[static_cast<std::size_t>(depth - 1)], "area", "areas"));
  }
  // Deeper levels that the map leaves out are summed in one entry, so the legend still accounts
  // for their areas.
  if (static_cast<std::size_t>(drawn) < levels.size()) {
    std::uint64_t rest = 0;
    for (std::size_t i = static_cast<std::size_t>(drawn); i < levels.size(); ++i) rest += levels[i];
    int at = advance(260);
    svg->Text(at, y, "fill=\"#666\"",
              "depths " + std::to_string(drawn + 1) + " to " + std::to_string(levels.size()) + " not drawn: " +
                  Count(rest, "area", "areas"));
  }
  out += "</g>\n";
  // From `top` to 10 pixels below the last baseline: 24 for one row, 46 for two.
  return y - top + 10;
}

}  // namespace

std::string SvgPicture(const PictureLayers& layers, const PictureCaption& caption) {
  const PictureFrame& f = layers.frame();
  int width = std::max(kMinWidth, kLeft + f.mapWidth + kRight);
  Svg svg;
  // The legend's height is known only once it is laid out: lay it out apart.
  Svg legend;
  // Needs the final width, which decides where rows wrap, and the final top, since the entries
  // carry absolute positions and are appended unchanged later.
  int legendHeight = Legend(layers, width, kTop + f.mapHeight + kBelow, &legend);
  int height = kTop + f.mapHeight + kBelow + legendHeight + 6;

  std::string title = caption.fileName + ": " + Count(caption.points, "point", "points");
  if (caption.kind == "LMK") {
    title += " in " + Count(caption.areas, "area", "areas") + ", tree depth " + std::to_string(caption.depth);
  } else {
    title += ", " + caption.kind + " overlay";
  }
  if (!caption.complete) title += " (file not read whole)";

  std::string& out = svg.out();
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
         "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) + "\">\n";
  out += "<title>";
  // Escaped here because it bypasses Svg::Text; `title` itself stays raw, or the heading below
  // would be escaped twice.
  AppendXmlText(title, &out);
  out += "</title>\n";
  // Where the map lies, for scripts that place things on the picture: its
  // pixel rectangle and the degrees at its edges.
  char frame[400];
  std::snprintf(frame, sizeof(frame),
                "<metadata><lmk:map xmlns:lmk=\"urn:lmktools:lmkinfo\" x=\"%d\" y=\"%d\" width=\"%d\" "
                "height=\"%d\" west=\"%.9f\" south=\"%.9f\" east=\"%.9f\" north=\"%.9f\"/></metadata>\n",
                kLeft, kTop, f.mapWidth, f.mapHeight, f.west, f.south, f.east, f.north);
  out += frame;
  svg.Rect(0, 0, width, height, "fill=\"" + std::string(kBackground) + "\"");
  svg.Text(12, 22, "font-family=\"sans-serif\" font-size=\"16\" font-weight=\"bold\" fill=\"#111\"", title);
  std::string detail = caption.kind + " overlay";
  // A negative size means that it is not known and is left out.
  if (caption.fileSize >= 0) detail += " of " + Count(static_cast<std::uint64_t>(caption.fileSize), "byte", "bytes");
  if (caption.hasRoot) {
    const UnitBox& b = caption.rootBox;
    // Five decimals show the stored units exactly: 1234567 becomes 12.34567°E.
    detail += "; root box " + DegreeLabel(b.west * 1e-5, 5, 'E', 'W') + " to " + DegreeLabel(b.east * 1e-5, 5, 'E', 'W') +
              ", " + DegreeLabel(b.south * 1e-5, 5, 'N', 'S') + " to " + DegreeLabel(b.north * 1e-5, 5, 'N', 'S');
  }
  svg.Text(12, 42, "font-family=\"sans-serif\" font-size=\"12\" fill=\"#555\"", detail);

  out += "<defs><clipPath id=\"map\"><rect x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" +
         Num(f.mapWidth) + "\" height=\"" + Num(f.mapHeight) + "\"/></clipPath></defs>\n";
  svg.Rect(kLeft, kTop, f.mapWidth, f.mapHeight, "fill=\"" + std::string(kMapColor) + "\"");
  out += "<g clip-path=\"url(#map)\">\n";
  Graticule(f, false, &svg);
  Areas(layers, false, &svg);
  // Dots go over the outlines; a raster, which covers whole regions, under them.
  if (!layers.dense()) Areas(layers, true, &svg);
  Points(layers, &svg);
  if (layers.dense()) Areas(layers, true, &svg);
  out += "</g>\n";
  // Labels lie outside the map rectangle, so they must come after the clipped group is closed.
  Graticule(f, true, &svg);
  svg.Rect(kLeft, kTop, f.mapWidth, f.mapHeight, "fill=\"none\" stroke=\"#5b6770\" stroke-width=\"1\"");
  out += legend.out();
  out += "</svg>\n";
  return out;
}

}  // namespace lmk
