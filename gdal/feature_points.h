// How an OGR feature becomes points of an overlay, for every layer that
// takes features: the write layer of a new overlay and the layer of one
// opened for update, so that both take the same features in the same way.
//
// A point gives one point, a multipoint one for each of its points (empty
// ones left out), all with the feature's strings; Z and M are dropped. The
// coordinates are transformed to longitude and latitude where the layer's
// CRS asks for it and rounded to 1e-5 degree as the POI text importer
// rounds. Each string is the first non-empty text of its places (fields,
// or keys of OSM's other_tags), in the overlay's encoding. What cannot
// become a point is skipped and counted: the first of each kind gets a
// warning, the counts come at the end (ReportSkipped).
#ifndef LMK_GDAL_FEATURE_POINTS_H_
#define LMK_GDAL_FEATURE_POINTS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gdal/point_edits.h"
#include "gdal/string_fields.h"
#include "gdal/string_recoder.h"
#include "ogr_feature.h"
#include "ogr_geometry.h"
#include "ogr_spatialref.h"

namespace lmk::ogr {

// Why a feature, or a point of a multipoint, gave no point.
enum class SkipKind { kNotPoint, kEmptyPoint, kOutOfRange, kNotTransformed, kTooLong, kCount };

using SkipCounts = std::array<std::int64_t, static_cast<int>(SkipKind::kCount)>;

// The name, second and third string of a point, as the overlay's bytes.
using FeatureStrings = std::array<std::string, 3>;

class FeaturePoints {
 public:
  // `layer` names the layer in the warnings ("layer <name>, feature 3
  // skipped: ...").
  FeaturePoints(std::string layer, StringFieldNames fields, StringRecoder recoder);

  // Points are transformed by `transform` (not owned; null: none) before
  // they are rounded.
  void SetTransform(OGRCoordinateTransformation* transform) { transform_ = transform; }
  // The layer's fields changed: the places of the strings are chosen again.
  void ForgetSources() { chosenFor_ = nullptr; }
  // Chooses where the strings of features of `defn` come from, unless that
  // was done for it; false, after a CPLError, when a field list finds
  // nothing.
  bool ChooseSources(const OGRFeatureDefn& defn);

  // The next feature given to the layer: the points of its geometry, Z and
  // M left out. False, the feature counted as skipped, when it has none.
  bool TakeFeature(const OGRFeature& feature, std::vector<const OGRPoint*>* points);
  // Gives each of `points` (TakeFeature's, of `feature`) that can be a
  // point of an overlay to `add`, with the feature's strings; the others
  // are skipped and counted. `add` returns false after a failure that ends
  // the feature; false then.
  bool MakePoints(const OGRFeature& feature, const std::vector<const OGRPoint*>& points,
                  const std::function<bool(EditedPoint&)>& add);

  // `feature` changes the one point `point` (its FID's): what the feature
  // leaves out (its geometry, a string none of whose places is set) stays
  // as it was, and a string given back as it reads keeps its bytes. False,
  // `point` as it was, with `refusal` saying why the feature cannot be
  // that point. `subject` names the feature in warnings.
  bool ChangePoint(const OGRFeature& feature, const std::string& subject, EditedPoint* point,
                   std::string* refusal);

  // Features taken so far; the last one is "feature <count>" in messages.
  std::int64_t featuresSeen() const { return featuresSeen_; }
  const SkipCounts& skipped() const { return skipped_; }
  // Strings that lost characters to the encoding.
  std::int64_t changedStrings() const { return changedStrings_; }
  const StringRecoder& recoder() const { return recoder_; }

 private:
  // Point `member` (from 1; 0 for a point feature) of the `members` of the
  // feature last taken, into `point`, with the feature's strings (taken
  // into `strings` at the first point that needs them). False, the point
  // counted as skipped, when it cannot be one of an overlay.
  bool MakePoint(const OGRFeature& feature, const OGRPoint& source, int member, int members,
                 std::optional<FeatureStrings>* strings, EditedPoint* point);
  void Skip(SkipKind kind, const char* detail, int member = 0, int members = 0);
  // The strings of `feature` over `old`, as ChangePoint describes.
  FeatureStrings StringsOf(const OGRFeature& feature, const FeatureStrings& old, const std::string& subject);
  // `text` (UTF-8) in the overlay's encoding, noting characters it lost.
  std::string Recoded(const char* text, const std::string& subject);
  // The current feature's subject in warnings.
  std::string Subject() const;

  std::string layer_;
  StringFieldNames fields_;
  StringRecoder recoder_;
  OGRCoordinateTransformation* transform_ = nullptr;
  const OGRFeatureDefn* chosenFor_ = nullptr;
  StringSources sources_;
  SkipCounts skipped_{};
  std::int64_t featuresSeen_ = 0;
  bool multi_ = false;  // the feature last taken is a multipoint
  std::int64_t changedStrings_ = 0;
};

// At close: one warning per kind of skipped feature with its count.
void ReportSkipped(const std::string& path, const SkipCounts& skipped);
// At close: one warning for the strings that lost characters to `recoder`'s
// encoding, when there were any.
void ReportChangedStrings(const std::string& path, std::int64_t changed, const StringRecoder& recoder);

}  // namespace lmk::ogr

#endif  // LMK_GDAL_FEATURE_POINTS_H_
