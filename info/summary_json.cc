/*
 * Turns a finished summary, a check result and single points into JSON through the caller's
 * writer. The summary and check writers add members to an object the caller has already opened and
 * must close, while the box and point writers emit a complete object and so need a key, or a place
 * in an array, first. Figures that do not apply or are not known are written as null, so their
 * keys stay present. Coordinates go through the same degree formatting as the plain text output.
 */
#include "info/summary_json.h"

#include "info/summary_text.h"
#include "lmk/encoding.h"
#include "lmk/lmq_check.h"

namespace lmk {

namespace {

void Count(const char* key, std::uint64_t n, JsonWriter* json) {
  json->Key(key);
  json->Int(static_cast<std::int64_t>(n));
}

}  // namespace

void WriteBoxJson(std::int64_t west, std::int64_t south, std::int64_t east, std::int64_t north, JsonWriter* json) {
  json->BeginObject();
  json->Key("west");
  // The number is passed as ready text made by integer arithmetic, so all five decimals are exact:
  // 512345 units become 5.12345, with no rounding through a double.
  json->Number(DegreesText(west));
  json->Key("south");
  json->Number(DegreesText(south));
  json->Key("east");
  json->Number(DegreesText(east));
  json->Key("north");
  json->Number(DegreesText(north));
  json->EndObject();
}

void WriteSummaryJson(const std::string& file, const OverlaySummary& s, JsonWriter* json) {
  json->Key("file");
  json->String(file);
  json->Key("kind");
  json->String(s.lmq ? "LMQ" : "LMK");
  json->Key("fileSize");
  // A negative size means that it is not known; 0 is a real size, that of an empty file.
  if (s.fileSize >= 0) {
    json->Int(s.fileSize);
  } else {
    json->Null();
  }
  json->Key("complete");
  // False as soon as the summary carries an error; the figures below then cover only what was read
  // before it.
  json->Bool(!s.error);
  json->Key("error");
  if (s.error) {
    json->BeginObject();
    json->Key("offset");
    json->Int(s.error.offset);
    json->Key("kind");
    json->String(ErrorKindName(s.error.kind));
    json->Key("text");
    json->String(s.error.reason);
    json->EndObject();
  } else {
    json->Null();
  }
  json->Key("records");
  json->BeginObject();
  Count("total", s.records(), json);
  if (s.lmq) {
    // The keys carry the record type number of the file, not the number in the field name:
    // point5Records counts type 11 and point4Records type 1.
    Count("point11", s.point5Records, json);
    Count("point1", s.point4Records, json);
    Count("deleted", s.deletedRecords, json);
    Count("other", s.otherRecords, json);
  } else {
    Count("area", s.areaRecords, json);
    Count("point", s.pointRecords, json);
    Count("extendedPoint", s.extendedRecords, json);
    Count("deleted", s.deletedRecords, json);
  }
  json->EndObject();
  Count("points", s.points, json);
  // The tree's figures exist in LMK overlays only.
  auto tree = [&](const char* key, std::uint64_t n) {
    json->Key(key);
    if (s.lmq) {
      json->Null();
    } else {
      json->Int(static_cast<std::int64_t>(n));
    }
  };
  // For LMQ these four keys are still written, with null rather than 0, so that a reader can tell
  // "no tree" from an empty one.
  tree("areas", s.areaRecords);
  tree("depth", static_cast<std::uint64_t>(s.depth));
  tree("leaves", s.leaves);
  tree("largestLeaf", s.largestLeaf);
  json->Key("pointTypes");
  json->BeginArray();
  if (s.lmq) {
    // Only types that occur are listed, so a file without points gives an empty array.
    if (s.point5Records > 0) json->Int(11);
    if (s.point4Records > 0) json->Int(1);
  } else {
    if (s.pointRecords > 0) json->Int(2);
    if (s.extendedRecords > 0) json->Int(3);
  }
  json->EndArray();
  json->Key("rootBox");
  if (s.hasRoot) {
    WriteBoxJson(s.rootBox.west, s.rootBox.south, s.rootBox.east, s.rootBox.north, json);
  } else {
    json->Null();
  }
  json->Key("pointBounds");
  // The bounds mean something only once a point has been counted, so the point count decides here
  // and not the values of the box.
  if (s.points > 0) {
    WriteBoxJson(s.pointBounds.west, s.pointBounds.south, s.pointBounds.east, s.pointBounds.north, json);
  } else {
    json->Null();
  }
  Count("deletedRecords", s.deletedRecords, json);
  Count("deletedBytes", s.deletedBytes, json);
}

void WriteCheckJson(const CheckResult& check, bool lmq, JsonWriter* json) {
  json->Key("check");
  json->BeginObject();
  json->Key("verdict");
  // The last case covers every remaining verdict and depends on the kind: "import" for LMQ,
  // "shape" for LMK.
  json->String(check.verdict == Verdict::kSound    ? "sound"
               : check.verdict == Verdict::kFormat ? "format"
                                                   : lmq ? "import" : "shape");
  json->Key("status");
  json->Int(VerdictStatus(check.verdict));
  // This counts the faults held in the report; when faultCountCapped is true, it is a lower bound.
  Count("faultCount", check.report.faults.size(), json);
  json->Key("faultCountCapped");
  json->Bool(check.capped());
  json->Key("error");
  if (check.report.error) {
    json->BeginObject();
    json->Key("offset");
    json->Int(check.report.error.offset);
    json->Key("text");
    json->String(check.report.error.reason);
    json->EndObject();
  } else {
    json->Null();
  }
  json->Key("faults");
  json->BeginArray();
  for (const Fault& f : check.report.faults) {
    json->BeginObject();
    json->Key("offset");
    json->Int(f.offset);
    json->Key("rule");
    json->Int(f.rule);
    json->Key("level");
    json->String(RuleLevel(f.rule, lmq));
    json->Key("text");
    json->String(f.text);
    json->EndObject();
  }
  json->EndArray();
  json->EndObject();
}

namespace {

// A stored string as UTF-8 read in `encoding`; the writer's own rule then
// keeps valid UTF-8 as it is.
std::string ReadStored(std::string_view stored, const TextEncoding& encoding) {
  return encoding.utf8 ? DecodeUtf8(stored).bytes : DecodeCodePage(stored, encoding.page);
}

}  // namespace

void WritePointJson(std::int64_t x, std::int64_t y, std::string_view name, std::string_view second,
                    std::string_view third, JsonWriter* json, const std::optional<TextEncoding>& encoding) {
  // These strings own the decoded text that the views are pointed at below, so they must live
  // until the last String call; inside the if block they would be gone too early. Without an
  // encoding they stay empty and the stored bytes go to the writer as they are.
  std::string read[3];
  if (encoding) {
    read[0] = ReadStored(name, *encoding);
    read[1] = ReadStored(second, *encoding);
    read[2] = ReadStored(third, *encoding);
    name = read[0];
    second = read[1];
    third = read[2];
  }
  json->BeginObject();
  json->Key("longitude");
  json->Number(DegreesText(x));
  json->Key("latitude");
  json->Number(DegreesText(y));
  json->Key("name");
  json->String(name);
  json->Key("second");
  json->String(second);
  json->Key("third");
  json->String(third);
  json->EndObject();
}

}  // namespace lmk
