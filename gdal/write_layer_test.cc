// Features as the write layer turns them into points: multipoints, and
// strings from lists of fields and OSM tags.
#include "gdal/write_layer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"

namespace lmk::ogr::test {
namespace {

struct Written {
  std::vector<LayerPoint> points;
  std::string warnings;
  std::string failures;
};

// Writes the features that `add` makes into an overlay with these layer
// creation options, and reads its points back.
Written Write(const std::vector<std::string>& fields, const std::vector<std::string>& options,
              const std::function<void(OGRLayer*)>& add) {
  UseDriver();
  Written written;
  MemoryFile out("layer.lmk");
  Messages messages;
  {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("LMK");
    std::unique_ptr<GDALDataset> dataset(driver->Create(out.path().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) return written;
    std::vector<const char*> list;
    for (const std::string& o : options) list.push_back(o.c_str());
    list.push_back(nullptr);
    OGRLayer* layer = dataset->CreateLayer("points", nullptr, wkbUnknown, const_cast<char**>(list.data()));
    if (!layer) return written;
    for (const std::string& f : fields) {
      OGRFieldDefn definition(f.c_str(), OFTString);
      if (layer->CreateField(&definition) != OGRERR_NONE) return written;
    }
    add(layer);
  }
  written.warnings = messages.Of(CE_Warning);
  written.failures = messages.Of(CE_Failure);
  if (!out.Exists()) return written;
  MemoryFile read("layer-read.lmk", out.Bytes());
  std::unique_ptr<GDALDataset> dataset(OpenOverlay(read.path()));
  if (dataset) written.points = ReadPoints(dataset->GetLayer(0));
  return written;
}

// Adds a feature of the geometry given as WKT, with these strings.
OGRErr Add(OGRLayer* layer, const char* wkt, const std::vector<const char*>& strings) {
  OGRFeature feature(layer->GetLayerDefn());
  OGRGeometry* geometry = nullptr;
  if (OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry) != OGRERR_NONE) return OGRERR_CORRUPT_DATA;
  feature.SetGeometryDirectly(geometry);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i]) feature.SetField(static_cast<int>(i), strings[i]);
  }
  return layer->CreateFeature(&feature);
}

// Points as "x y name/second" in units of 1e-5 degree, by longitude (the
// overlay's order is the tree's).
std::vector<std::string> Show(std::vector<LayerPoint> points) {
  std::sort(points.begin(), points.end(), [](const LayerPoint& a, const LayerPoint& b) { return a.x < b.x; });
  std::vector<std::string> out;
  for (const LayerPoint& p : points) {
    out.push_back(std::to_string(p.x) + " " + std::to_string(p.y) + " " + p.name + "/" + p.second);
  }
  return out;
}

TEST(WriteLayer, AMultipointGivesEachOfItsPointsTheFeaturesStrings) {
  Written w = Write({"name", "second"}, {}, [](OGRLayer* layer) {
    EXPECT_EQ(Add(layer, "MULTIPOINT ((1 10))", {"one", "a"}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "MULTIPOINT ((2 20), (3 30), (4 40))", {"three", "b"}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "MULTIPOINT EMPTY", {"empty", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "MULTIPOINT Z ((5 50 100), (6 60 200))", {"z", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "MULTIPOINT M ((7 70 1))", {"m", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "MULTIPOINT ZM ((8 80 1 2))", {"zm", ""}), OGRERR_NONE);
    // One point out of range: the others stay.
    EXPECT_EQ(Add(layer, "MULTIPOINT ((9 1), (200 1), (9.5 1))", {"range", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "POINT Z (10 1 5)", {"point", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "POINT EMPTY", {"empty point", ""}), OGRERR_NONE);
    EXPECT_EQ(Add(layer, "LINESTRING (0 0, 1 1)", {"line", ""}), OGRERR_NONE);
  });
  EXPECT_EQ(w.failures, "");
  EXPECT_EQ(Show(w.points), (std::vector<std::string>{
                                "100000 1000000 one/a", "200000 2000000 three/b", "300000 3000000 three/b",
                                "400000 4000000 three/b", "500000 5000000 z/", "600000 6000000 z/",
                                "700000 7000000 m/", "800000 8000000 zm/", "900000 100000 range/",
                                "950000 100000 range/", "1000000 100000 point/"}));
  EXPECT_NE(w.warnings.find("layer points, feature 3 skipped: the multipoint is empty."), std::string::npos)
      << w.warnings;
  EXPECT_NE(w.warnings.find("layer points, point 2 of the 3 of feature 7 skipped: longitude 200, latitude 1 is out of range"),
            std::string::npos)
      << w.warnings;
  EXPECT_NE(w.warnings.find("layer.lmk: 2 features skipped: empty points"), std::string::npos) << w.warnings;
  EXPECT_NE(w.warnings.find("layer.lmk: 1 features skipped: not points"), std::string::npos) << w.warnings;
}

TEST(WriteLayer, TheFirstNonEmptyOfAListGivesTheString) {
  const std::vector<std::string> fields = {"name", "ref", "amenity", "other_tags"};
  Written w = Write(fields, {"NAME_FIELD=name,name:en,ref", "SECOND_FIELD=amenity,cuisine", "THIRD_FIELD=name:de"},
                    [](OGRLayer* layer) {
                      const char* tags = R"("name:en"=>"Dom, \"Tower\"","cuisine"=>"italian","name:de"=>"Domturm")";
                      EXPECT_EQ(Add(layer, "POINT (1 1)", {"Domtoren", "R1", "attraction", tags}), OGRERR_NONE);
                      EXPECT_EQ(Add(layer, "POINT (2 1)", {nullptr, "R2", nullptr, tags}), OGRERR_NONE);
                      EXPECT_EQ(Add(layer, "POINT (3 1)", {"", "R3", "", R"("name:en"=>"")"}), OGRERR_NONE);
                      EXPECT_EQ(Add(layer, "POINT (4 1)", {nullptr, nullptr, nullptr, nullptr}), OGRERR_NONE);
                      // A broken tag text gives the tags before the fault.
                      EXPECT_EQ(Add(layer, "POINT (5 1)", {nullptr, "R5", nullptr, R"("name:en"=>"Early","x"=>)"}),
                                OGRERR_NONE);
                    });
  EXPECT_EQ(w.failures, "");
  ASSERT_EQ(w.points.size(), 5u);
  EXPECT_EQ(Show(w.points), (std::vector<std::string>{"100000 100000 Domtoren/attraction",
                                                      "200000 100000 Dom, \"Tower\"/italian",
                                                      "300000 100000 R3/", "400000 100000 /", "500000 100000 Early/"}));
  for (const LayerPoint& p : w.points) EXPECT_EQ(p.third, p.x <= 200000 ? "Domturm" : "") << p.x;
}

TEST(WriteLayer, AListThatFindsNothingFailsWithTheLayersFields) {
  Written w = Write({"name", "ref"}, {"NAME_FIELD=name:en,nom"}, [](OGRLayer* layer) {
    EXPECT_NE(Add(layer, "POINT (1 1)", {"a", "b"}), OGRERR_NONE);
  });
  EXPECT_NE(w.failures.find("NAME_FIELD=name:en,nom: the layer has none of these fields (its fields: name, ref)"),
            std::string::npos)
      << w.failures;
  EXPECT_TRUE(w.points.empty());
}

}  // namespace
}  // namespace lmk::ogr::test
