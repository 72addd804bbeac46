/*
 * Takes OGR features one by one and fills EditedPoint records from them, by two routes. For new
 * points, TakeFeature numbers the feature, collects its usable point members and notes whether it
 * is a multipoint; MakePoints must follow for that same feature, as it relies on this state and on
 * pointers into its geometry. For an existing point, ChangePoint merges a feature into it and
 * gives a reason instead of counting a skip. Both routes read the string places that ChooseSources
 * fills, and both feed the changed-string counter. The free functions at the end turn the final
 * counters into warnings.
 */
#include "gdal/feature_points.h"

#include <utility>

#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal/other_tags.h"
#include "lib/build/category_entry.h"
#include "lmk/overlay_builder.h"

namespace lmk::ogr {

namespace {

// Each text is a plural phrase that ReportSkipped puts after "features skipped: ". kCount is no
// reason of its own and falls through to the empty string.
const char* SkipReason(SkipKind kind) {
  switch (kind) {
    case SkipKind::kNotPoint: return "not points";
    case SkipKind::kEmptyPoint: return "empty points";
    case SkipKind::kOutOfRange:
      return "points outside longitude -180...180 or latitude -90...90 (both exclusive, once rounded to 1e-5 degree)";
    case SkipKind::kNotTransformed: return "points that could not be transformed to longitude and latitude";
    case SkipKind::kTooLong: return "points whose strings are too long for an overlay record";
    case SkipKind::kCount: break;
  }
  return "";
}

const char kTooLongDetail[] = "its strings are too long for an overlay record (1,024 bytes with the coordinates)";

// The points of a geometry, Z and M left out; none, with the kind and the
// reason, when it has none an overlay can take.
struct Members {
  // Borrowed from the geometry, so they are valid only while the feature keeps that geometry
  // unchanged.
  std::vector<const OGRPoint*> points;
  // kCount stands for "nothing wrong". MembersOf leaves it so just when `points` holds at least
  // one point, which lets callers use points[0] after testing it.
  SkipKind skip = SkipKind::kCount;
  std::string detail;
};

// Sorts a geometry into usable points or a skip kind. wkbFlatten removes the Z and M variants from
// the type first, so a 3D point takes the same branch as a flat one. Collections, lines and the
// like are refused whole, even if they contain points.
Members MembersOf(const OGRGeometry* geometry) {
  Members members;
  if (geometry == nullptr) {
    members.skip = SkipKind::kNotPoint;
    members.detail = "it has no geometry";
    return members;
  }
  const OGRwkbGeometryType flat = wkbFlatten(geometry->getGeometryType());
  if (flat == wkbPoint) {
    if (geometry->IsEmpty()) {
      members.skip = SkipKind::kEmptyPoint;
      members.detail = "the point is empty";
    } else {
      members.points.push_back(geometry->toPoint());
    }
  } else if (flat == wkbMultiPoint) {
    for (const OGRPoint* point : *geometry->toMultiPoint()) {
      // Empty members vanish here, before any numbering. Of three members with the second one
      // empty, the third is later called "point 2 of the 2".
      if (!point->IsEmpty()) members.points.push_back(point);
    }
    if (members.points.empty()) {
      members.skip = SkipKind::kEmptyPoint;
      members.detail = "the multipoint is empty";
    }
  } else {
    members.skip = SkipKind::kNotPoint;
    members.detail = std::string("its geometry is a ") + OGRGeometryTypeToName(geometry->getGeometryType()) +
                     ", not a point";
  }
  return members;
}

// CPLSPrintf returns a pointer into a buffer that later calls reuse; returning a std::string
// copies the text out in time.
std::string OutOfRange(double x, double y) {
  return CPLSPrintf("longitude %.10g, latitude %.10g is out of range", x, y);
}

// `x`, `y` in degrees as units, as the POI text importer rounds; false when
// either is out of range.
bool ToUnits(double x, double y, EditedPoint* point) {
  // Both axes are converted before either is stored, so a good longitude with a bad latitude
  // leaves `point` untouched.
  Result<std::int32_t> ux = DegreesToUnits(x, Axis::kLongitude);
  if (!ux.ok()) return false;
  Result<std::int32_t> uy = DegreesToUnits(y, Axis::kLatitude);
  if (!uy.ok()) return false;
  point->x = *ux;
  point->y = *uy;
  return true;
}

// The length test works on the recoded bytes, not on the UTF-8 text, because the record holds the
// former.
bool Fits(const FeatureStrings& strings) { return EntryFits(strings[0], strings[1], strings[2]); }

}  // namespace

FeaturePoints::FeaturePoints(std::string layer, StringFieldNames fields, StringRecoder recoder)
    : layer_(std::move(layer)), fields_(std::move(fields)), recoder_(std::move(recoder)) {}

bool FeaturePoints::ChooseSources(const OGRFeatureDefn& defn) {
  // The definition is recognised by its address alone. Fields added to the same definition go
  // unnoticed here, which is why ForgetSources has to be called after such a change.
  if (chosenFor_ == &defn) return true;
  std::string problem;
  if (!ChooseStringSources(defn, fields_, &sources_, &problem)) {
    CPLError(CE_Failure, CPLE_IllegalArg, "%s", problem.c_str());
    return false;
  }
  // Set only after success, so a field list that finds nothing is not remembered as chosen.
  chosenFor_ = &defn;
  return true;
}

// TakeFeature raises the counter before anything else, so the first feature is "feature 1" and
// skipped features use up a number too.
std::string FeaturePoints::Subject() const {
  return CPLSPrintf("feature %lld", static_cast<long long>(featuresSeen_));
}

// Counts by point where a multipoint is concerned: three members out of range add three to
// kOutOfRange, while an empty multipoint adds one to kEmptyPoint.
void FeaturePoints::Skip(SkipKind kind, const char* detail, int member, int members) {
  std::int64_t& count = skipped_[static_cast<int>(kind)];
  // The old value is compared, so the first skip of each kind warns and later ones of that kind
  // only count.
  if (count++ == 0) {
    std::string what = members > 0 ? CPLSPrintf("point %d of the %d of %s", member, members, Subject().c_str())
                                   : Subject();
    CPLError(CE_Warning, CPLE_AppDefined,
             "layer %s, %s skipped: %s. Later features of this kind are skipped "
             "without a message and counted at the end.",
             layer_.c_str(), what.c_str(), detail);
  }
}

std::string FeaturePoints::Recoded(const char* text, const std::string& subject) {
  bool lost = false;
  std::string bytes = recoder_.FromUtf8(text, &lost);
  // The counter moves only when `lost` is set, because && stops before the increment otherwise. It
  // counts strings, not characters: two lost letters in one name add one.
  if (lost && changedStrings_++ == 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "layer %s, %s: characters that %s cannot hold are changed in \"%s\" (a letter to its base letter, anything else to \"?\"). "
             "Further such strings are counted at the end.",
             layer_.c_str(), subject.c_str(), recoder_.encoding().c_str(), text);
  }
  return bytes;
}

// Each string ends in one of three ways: a non-empty text was found and replaces the old one; a
// place was set but gave nothing, which empties the string; or no place was set, which keeps the
// old bytes. For new points `old` is three empty strings, so the last two come to the same.
FeatureStrings FeaturePoints::StringsOf(const OGRFeature& feature, const FeatureStrings& old,
                                        const std::string& subject) {
  FeatureStrings result;
  std::optional<std::vector<OtherTag>> tags;  // parsed once a place needs them
  for (int which = 0; which < 3; ++which) {
    std::optional<std::string> text;  // UTF-8
    bool given = false;               // a place of the string is set, if only to null or ""
    for (const StringSource& source : sources_.strings[which]) {
      if (source.field >= 0) {
        // An unset field says nothing about the string, whereas a null or empty one counts as
        // given. Both let the search go on to the next place.
        if (!feature.IsFieldSet(source.field)) continue;
        given = true;
        if (!feature.IsFieldNull(source.field) && *feature.GetFieldAsString(source.field) != '\0') {
          text = feature.GetFieldAsString(source.field);
          break;
        }
        continue;
      }
      const bool tagsSet = sources_.otherTags >= 0 && feature.IsFieldSet(sources_.otherTags);
      // A tags field that is set counts as given even if it lacks the key. Changing a point with
      // other_tags that no longer hold its key therefore clears the string, unless another place
      // has a text.
      given = given || tagsSet;
      if (!tags.has_value()) {
        // Filled even when there is nothing to parse, so that the empty list is kept and the other
        // tag places do not come back here.
        tags.emplace();
        if (tagsSet && !feature.IsFieldNull(sources_.otherTags)) {
          // A broken text still gives the tags before the fault.
          (void)ParseOtherTags(feature.GetFieldAsString(sources_.otherTags), &*tags);
        }
      }
      std::string_view value = OtherTagValue(*tags, source.tag);
      if (!value.empty()) {
        text = std::string(value);
        break;
      }
    }
    const std::string& before = old[static_cast<std::size_t>(which)];
    std::string& after = result[static_cast<std::size_t>(which)];
    if (!text.has_value() && !given) {
      after = before;
      continue;
    }
    if (!text.has_value()) text.emplace();
    // A string given back as it reads keeps its bytes: it is not recoded.
    after = recoder_.ToUtf8(before) == *text ? before : Recoded(text->c_str(), subject);
  }
  return result;
}

// The feature is counted before its geometry is judged, so that the number in a warning matches
// its position in the input.
bool FeaturePoints::TakeFeature(const OGRFeature& feature, std::vector<const OGRPoint*>* points) {
  ++featuresSeen_;
  Members members = MembersOf(feature.GetGeometryRef());
  if (members.skip != SkipKind::kCount) {
    Skip(members.skip, members.detail.c_str());
    return false;
  }
  // The geometry cannot be null here: MembersOf reports that as a skip, and the function has
  // returned.
  multi_ = wkbFlatten(feature.GetGeometryRef()->getGeometryType()) == wkbMultiPoint;
  *points = std::move(members.points);
  return true;
}

// `strings` lives across the loop so that all members share one set. Recoding them per member
// would count the same lost characters once for each point.
bool FeaturePoints::MakePoints(const OGRFeature& feature, const std::vector<const OGRPoint*>& points,
                               const std::function<bool(EditedPoint&)>& add) {
  std::optional<FeatureStrings> strings;
  // Zero marks a plain point feature and makes Skip leave out "point n of the m". A multipoint
  // with one member still gets "point 1 of the 1".
  const int members = multi_ ? static_cast<int>(points.size()) : 0;
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    EditedPoint point;
    if (!MakePoint(feature, *points[static_cast<std::size_t>(i)], multi_ ? i + 1 : 0, members, &strings, &point)) {
      continue;
    }
    // A member that cannot be used is passed over and the rest go on, but a failing `add` ends the
    // feature; points added before it are not taken back here.
    if (!add(point)) return false;
  }
  return true;
}

bool FeaturePoints::MakePoint(const OGRFeature& feature, const OGRPoint& source, int member, int members,
                              std::optional<FeatureStrings>* strings, EditedPoint* point) {
  double x = source.getX(), y = source.getY();
  // Transforms `x` and `y` in place, and has to come before the range test, as projected metres
  // would nearly always fail as degrees.
  if (transform_ && !transform_->Transform(1, &x, &y)) {
    Skip(SkipKind::kNotTransformed, "the point could not be transformed to longitude and latitude", member,
         members);
    return false;
  }
  // Taken from the feature once it has a point that gets this far, so that
  // only the strings of such features count as changed by the encoding.
  if (!strings->has_value()) strings->emplace(StringsOf(feature, FeatureStrings{}, Subject()));
  if (!ToUnits(x, y, point)) {
    Skip(SkipKind::kOutOfRange, OutOfRange(x, y).c_str(), member, members);
    return false;
  }
  // All members carry the same strings, so strings that are too long skip and count every member
  // that is in range.
  if (!Fits(**strings)) {
    Skip(SkipKind::kTooLong, kTooLongDetail, member, members);
    return false;
  }
  point->name = (**strings)[0];
  point->second = (**strings)[1];
  point->third = (**strings)[2];
  return true;
}

// Leaves the skip counters and featuresSeen_ alone, as the caller gets the reason in `refusal`. A
// lost character still counts in changedStrings_, even if the feature is then refused for its
// length.
bool FeaturePoints::ChangePoint(const OGRFeature& feature, const std::string& subject, EditedPoint* point,
                                std::string* refusal) {
  // All changes go into a copy that is assigned back at the very end, so each early return leaves
  // the caller's point whole.
  EditedPoint result = *point;
  // A feature without a geometry keeps the point where it was.
  if (const OGRGeometry* geometry = feature.GetGeometryRef()) {
    Members members = MembersOf(geometry);
    if (members.skip != SkipKind::kCount) {
      *refusal = members.detail;
      return false;
    }
    // A multipoint is accepted if one non-empty member remains, since the point then stays a
    // single one.
    if (members.points.size() > 1) {
      *refusal = CPLSPrintf("its geometry is a multipoint of %d points, and a feature here is one point",
                            static_cast<int>(members.points.size()));
      return false;
    }
    double x = members.points[0]->getX(), y = members.points[0]->getY();
    if (transform_ && !transform_->Transform(1, &x, &y)) {
      *refusal = "the point could not be transformed to longitude and latitude";
      return false;
    }
    if (!ToUnits(x, y, &result)) {
      *refusal = OutOfRange(x, y);
      return false;
    }
  }
  // The old strings are passed as overlay bytes, so that StringsOf can keep those that are left
  // out or come back unchanged.
  FeatureStrings strings = StringsOf(feature, {point->name, point->second, point->third}, subject);
  if (!Fits(strings)) {
    *refusal = kTooLongDetail;
    return false;
  }
  result.name = std::move(strings[0]);
  result.second = std::move(strings[1]);
  result.third = std::move(strings[2]);
  *point = std::move(result);
  return true;
}

// Runs through the kinds in the order of the enum, with kCount as the bound, so a kind added
// before kCount is reported too. Kinds with a zero count stay silent.
void ReportSkipped(const std::string& path, const SkipCounts& skipped) {
  for (int i = 0; i < static_cast<int>(SkipKind::kCount); ++i) {
    if (skipped[static_cast<std::size_t>(i)] > 0) {
      CPLError(CE_Warning, CPLE_AppDefined, "%s: %lld features skipped: %s", path.c_str(),
               static_cast<long long>(skipped[static_cast<std::size_t>(i)]), SkipReason(static_cast<SkipKind>(i)));
    }
  }
}

void ReportChangedStrings(const std::string& path, std::int64_t changed, const StringRecoder& recoder) {
  if (changed > 0) {
    CPLError(CE_Warning, CPLE_AppDefined, "%s: %lld strings had characters changed that %s cannot hold",
             path.c_str(), static_cast<long long>(changed), recoder.encoding().c_str());
  }
}

}  // namespace lmk::ogr
