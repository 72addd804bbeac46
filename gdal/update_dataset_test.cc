// An overlay opened for update through GDAL's API: changes read back at
// once, the overlay built again at close as LmkBuild builds the edited
// points, nothing touched without a change, -overwrite's delete and create,
// and the files that open for update but take no change.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "gdal/ogr_test_support.h"
#include "gtest/gtest.h"
#include "ogr_geometry.h"
#include "tests/support/point_generators.h"
#include "tests/support/test_support.h"

namespace lmk::ogr::test {
namespace {

using lmk::test::TempDir;
using lmk::test::TestPoint;
using FeaturePtr = std::unique_ptr<OGRFeature, void (*)(OGRFeature*)>;

// The deleter hands the feature back to GDAL's own DestroyFeature. A null feature is fine here:
// unique_ptr runs no deleter on null, so a lookup that finds nothing can be wrapped too.
FeaturePtr Own(OGRFeature* feature) { return FeaturePtr(feature, OGRFeature::DestroyFeature); }

// The caller owns the dataset and closes it by destroying it, which is when pending changes are
// written. Naming the LMK driver keeps other drivers from being tried. GDAL wants both lists to
// end in a null pointer, so without options the list still holds that one entry; its other
// pointers borrow from `options`, which outlives the call.
GDALDataset* OpenForUpdate(const std::string& path, const std::vector<std::string>& options = {}) {
  UseDriver();
  const char* drivers[] = {"LMK", nullptr};
  std::vector<const char*> list;
  for (const std::string& o : options) list.push_back(o.c_str());
  list.push_back(nullptr);
  return GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, list.data());
}

// SetGeometry copies the point, so the local one may go out of scope.
void SetPoint(OGRFeature* feature, double x, double y) {
  OGRPoint point(x, y);
  feature->SetGeometry(&point);
}

// A new feature of `layer` at x, y with up to three strings.
OGRErr Add(OGRLayer* layer, double x, double y, const char* name, const char* second = nullptr,
           GIntBig* fid = nullptr) {
  // The feature is made from the layer's own definition, in which field 0 is the name and field 1
  // the second string. A null `second` leaves that field unset rather than empty.
  FeaturePtr feature = Own(new OGRFeature(layer->GetLayerDefn()));
  SetPoint(feature.get(), x, y);
  feature->SetField(0, name);
  if (second) feature->SetField(1, second);
  OGRErr e = layer->CreateFeature(feature.get());
  // CreateFeature puts the FID it gave on the feature, so it can be read only after that call.
  if (fid) *fid = feature->GetFID();
  return e;
}

// Enough to tell an untouched file from one written again with the same bytes: a file put in place
// by a rename has another inode, and one written in place has another modification time.
struct FileState {
  std::string bytes;
  ino_t inode = 0;
  timespec mtime{};
};

// When stat fails, the inode and time keep their zero defaults, so a missing file differs from one
// that is there.
FileState StateOf(const std::string& path) {
  FileState state;
  state.bytes = lmk::test::ReadFileBytes(path);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    state.inode = st.st_ino;
    state.mtime = st.st_mtim;
  }
  return state;
}

// The time is compared by its seconds and its nanoseconds, because timespec has no equality
// operator.
bool Same(const FileState& a, const FileState& b) {
  return a.bytes == b.bytes && a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// Makes one edit of each sort and compares the file after the close, byte by byte, with what
// LmkBuild makes of the same points edited in a plain list.
TEST(UpdateDataset, EditsReadBackAtOnceAndCloseWithLmkBuildsOverlayOfTheEditedPoints) {
  TempDir dir;
  std::vector<TestPoint> points = lmk::test::ClusteredPoints(400, 51, 4, 20000, lmk::test::ExtraStrings::kSome);
  // CP1252 bytes, in a point that stays and in one whose name changes:
  // neither is recoded.
  points[3].name = "Caf\xe9";
  // The literal is split because a hex escape takes every hex digit that follows: "\xfcd" in one
  // piece would be a single escape that is too large for a char.
  points[5].second = "S\xfc" "d";
  std::string bytes = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  ASSERT_FALSE(bytes.empty());
  std::vector<TestPoint> dump = DumpWithLmkText(bytes, dir);
  std::string path = dir / "edit.lmk";
  lmk::test::WriteFileBytes(path, bytes);
  // The point is found by its string, not by the index 5 it had in the input, since the dump lists
  // points in the overlay's order.
  auto renamed = std::find_if(dump.begin(), dump.end(), [](const TestPoint& p) { return p.second == "S\xfc" "d"; });
  ASSERT_NE(renamed, dump.end());
  std::size_t renamedAt = static_cast<std::size_t>(renamed - dump.begin());
  // Keeps the three edits on three different points: if the renamed point sits at 10, the moved
  // one is 11, and if it sits at 30, the deleted one is 31.
  const std::size_t moved = renamedAt == 10 ? 11 : 10, deleted = renamedAt == 30 ? 31 : 30;

  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
    ASSERT_NE(dataset, nullptr) << messages.Of(CE_Failure);
    OGRLayer* layer = dataset->GetLayer(0);
    std::vector<LayerPoint> read = ReadPoints(layer);
    // From here one index stands for the same point in `read` and in `dump`, which holds because
    // the layer reads in the dump's order.
    ASSERT_EQ(read.size(), dump.size());

    FeaturePtr move = Own(layer->GetFeature(read[moved].fid));
    SetPoint(move.get(), 7.25, 50.5);
    ASSERT_EQ(layer->SetFeature(move.get()), OGRERR_NONE);
    FeaturePtr rename = Own(layer->GetFeature(read[renamedAt].fid));
    rename->SetField(0, "Neu");
    ASSERT_EQ(layer->SetFeature(rename.get()), OGRERR_NONE);
    ASSERT_EQ(layer->DeleteFeature(read[deleted].fid), OGRERR_NONE);
    // A second delete of the same FID reports a feature that does not exist, not a failure, and
    // adds no error message; the count of failures after the close relies on that.
    EXPECT_EQ(layer->DeleteFeature(read[deleted].fid), OGRERR_NON_EXISTING_FEATURE);
    GIntBig first = -1, second = -1;
    ASSERT_EQ(Add(layer, 8.5, 49.25, "A\xc3\xb1" "adido", "zwei", &first), OGRERR_NONE);
    ASSERT_EQ(Add(layer, -3.125, 40.0, "Solo", nullptr, &second), OGRERR_NONE);
    EXPECT_NE(first, second);
    // An added point that is deleted again must not reach the file. Its place among the added
    // points stays as an empty entry, which Rebuild skips. The next line reuses `second` for the
    // FID of the point that replaces it.
    ASSERT_EQ(layer->DeleteFeature(second), OGRERR_NONE);
    ASSERT_EQ(Add(layer, -3.5, 40.5, "Solo", nullptr, &second), OGRERR_NONE);

    // The layer shows the changes before anything is written.
    EXPECT_EQ(layer->GetFeature(read[deleted].fid), nullptr);
    FeaturePtr again = Own(layer->GetFeature(read[moved].fid));
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(again->GetGeometryRef()->toPoint()->getX(), 7.25);
    FeaturePtr added = Own(layer->GetFeature(first));
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->GetFieldAsString(0), "A\xc3\xb1" "adido");
    // One point of the file is gone and two added ones remain, since the first "Solo" was deleted:
    // minus 1 plus 2 gives one more than the dump.
    EXPECT_EQ(layer->GetFeatureCount(TRUE), static_cast<GIntBig>(dump.size()) + 1);
    layer->ResetReading();
    std::vector<LayerPoint> now = ReadPoints(layer);
    ASSERT_EQ(now.size(), dump.size() + 1);
    // Dereferences the result of the search without a check, so it may be asked only for FIDs that
    // the layer still shows.
    auto byFid = [&](GIntBig fid) {
      return *std::find_if(now.begin(), now.end(), [&](const LayerPoint& p) { return p.fid == fid; });
    };
    EXPECT_EQ(byFid(read[renamedAt].fid).name, "Neu");
    EXPECT_EQ(byFid(read[renamedAt].fid).second, "S\xc3\xbc" "d");  // read as CP1252, as before
    // Added points are read after the file's own, in the order they were created, which is also
    // the order in which Rebuild writes them.
    EXPECT_EQ(now[now.size() - 2].fid, first);
    EXPECT_EQ(now.back().fid, second);
    // With every edit made, the file still holds its old bytes: the changes live in memory until
    // the dataset closes at the end of this block.
    EXPECT_EQ(lmk::test::ReadFileBytes(path), bytes);
  }
  // Checked after the block because the close does the writing, and a failure there can be
  // reported only as a message: a destructor returns nothing.
  EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);

  std::vector<TestPoint> expected = dump;
  // TestPoint counts in hundred-thousandths of a degree, so longitude 7.25 is 725000 and latitude
  // 50.5 is 5050000.
  expected[moved].x = 725000;
  expected[moved].y = 5050000;
  expected[renamedAt].name = "Neu";
  // Comes after the assignments by index, because erasing moves every later point down by one.
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(deleted));
  expected.push_back({850000, 4925000, "A\xc3\xb1" "adido", "zwei", ""});
  expected.push_back({-350000, 4050000, "Solo", "", ""});
  std::string built = BuildWithLmkBuild(lmk::test::PoiText(expected), dir);
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == built);
  // The icon is left as it was: there was none.
  EXPECT_FALSE(lmk::test::FileExists(dir / "edit.bmp"));
}

// Follows one dataset through a flush, a reading of the new file by another dataset, and a further
// change. The layer has to keep its FIDs over the first step and change them after the second.
TEST(UpdateDataset, AFlushWritesTheChangesAndTheLayerMovesToTheNewFileOnceItIsReadElsewhere) {
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  std::string path = dir / "flush.lmk";
  lmk::test::WriteFileBytes(path, bytes);
  std::vector<TestPoint> dump = DumpWithLmkText(bytes, dir);
  ASSERT_GT(dump.size(), 3u);
  Messages messages;
  std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
  ASSERT_NE(dataset, nullptr);
  OGRLayer* layer = dataset->GetLayer(0);
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  std::vector<LayerPoint> read = ReadPoints(layer);
  ASSERT_EQ(layer->DeleteFeature(read[0].fid), OGRERR_NONE);
  // SyncToDisk reaches the dataset through the callback set in Open and runs Write(false), which
  // builds the file again and starts to watch for readings of it.
  ASSERT_EQ(layer->SyncToDisk(), OGRERR_NONE);
  dump.erase(dump.begin());
  std::string once = BuildWithLmkBuild(lmk::test::PoiText(dump), dir);
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == once);
  // The FIDs stay those the layer gave (a commit of several steps goes on
  // with them) until another reading of the new file gives its own; from
  // then on the layer reads the new file too, with the definition its
  // caller holds.
  layer->ResetReading();
  std::vector<LayerPoint> kept = ReadPoints(layer);
  // Only the deleted first point is missing; the others keep the FIDs they had before the flush,
  // although the file beneath is a new one.
  EXPECT_EQ(kept, std::vector<LayerPoint>(read.begin() + 1, read.end()));
  std::vector<LayerPoint> fresh;
  {
    // Opening and reading the new file through a second dataset is what lets CatchUp move the
    // first layer over to it.
    std::unique_ptr<GDALDataset> other(OpenOverlay(path));
    ASSERT_NE(other, nullptr);
    fresh = ReadPoints(other->GetLayer(0));
  }
  // A precondition of the next check: if the new file gave the same FIDs as the old one, equality
  // with `fresh` would not show that the layer had moved.
  ASSERT_NE(fresh, kept);
  layer->ResetReading();
  EXPECT_EQ(ReadPoints(layer), fresh);
  // The definition must be the same object, not an equal one, since callers keep the pointer over
  // the move to the new file.
  EXPECT_EQ(layer->GetLayerDefn(), defn);
  EXPECT_TRUE(layer->TestCapability(OLCFastFeatureCount));
  // Further changes start from the new file.
  FeaturePtr rename = Own(layer->GetFeature(fresh[1].fid));
  ASSERT_NE(rename, nullptr);
  rename->SetField(0, "Again");
  ASSERT_EQ(layer->SetFeature(rename.get()), OGRERR_NONE);
  // Closes the dataset and writes the rename; `layer` and `defn` must not be used after this.
  dataset.reset();
  // The deleted point was already erased from the dump, so index 1 is the same point here as in
  // `fresh`.
  dump[1].name = "Again";
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == BuildWithLmkBuild(lmk::test::PoiText(dump), dir));
  // Warnings count as well: CatchUp reports a new file it cannot read again with a warning only,
  // and the layer would go on showing the old one.
  EXPECT_TRUE(messages.all().empty()) << messages.Of(CE_Failure) << messages.Of(CE_Warning);
}

// Runs through reads, filters and edits without effect, then a flush and the close. The edits'
// version must not move, since a version other than the written one is what makes Write build the
// file again.
TEST(UpdateDataset, WithoutAChangeTheFileIsNotTouched) {
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  ASSERT_FALSE(bytes.empty());
  std::string path = dir / "same.lmk";
  lmk::test::WriteFileBytes(path, bytes);
  FileState before = StateOf(path);
  // The names in the directory are compared at the end as well, so a temporary file left behind
  // would show.
  std::vector<std::string> names = lmk::test::ListNames(dir.path());
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
    ASSERT_NE(dataset, nullptr);
    OGRLayer* layer = dataset->GetLayer(0);
    std::vector<LayerPoint> read = ReadPoints(layer);
    ASSERT_GT(read.size(), 3u);
    layer->SetSpatialFilterRect(5.0, 52.0, 5.2, 52.2);
    (void)layer->GetFeatureCount(TRUE);
    layer->SetSpatialFilter(nullptr);
    // A feature given back as it reads, one refused and a delete of no
    // point change nothing.
    FeaturePtr same = Own(layer->GetFeature(read[1].fid));
    // Accepted, yet no change: the layer has to notice that the feature equals the point it
    // already shows.
    EXPECT_EQ(layer->SetFeature(same.get()), OGRERR_NONE);
    FeaturePtr line = Own(layer->GetFeature(read[2].fid));
    OGRLineString segment;
    segment.addPoint(1, 2);
    segment.addPoint(3, 4);
    line->SetGeometry(&segment);
    EXPECT_EQ(layer->SetFeature(line.get()), OGRERR_FAILURE);
    EXPECT_NE(messages.Of(CE_Failure).find("its geometry is a Line String, not a point"), std::string::npos)
        << messages.Of(CE_Failure);
    // One above a point's FID names no point here: the FIDs of points read from a file do not
    // follow one another without gaps.
    EXPECT_EQ(layer->DeleteFeature(read[0].fid + 1), OGRERR_NON_EXISTING_FEATURE);
    EXPECT_TRUE(layer->TestCapability(OLCFastFeatureCount));
    // Asks for a write with nothing to write. Write returns early because the edits' version is
    // still the written one, and the close then does the same.
    dataset->FlushCache();
  }
  EXPECT_TRUE(Same(StateOf(path), before));
  EXPECT_EQ(lmk::test::ListNames(dir.path()), names);
}

// Filters, count and extent must go by the changed positions, also where the file's own data still
// has a point on the other side of the box.
TEST(UpdateDataset, ASpatialFilterSeesPointsWhereTheChangesPutThem) {
  TempDir dir;
  // Four points in the box (0..1, 0..1), four outside it.
  std::vector<TestPoint> points;
  // These lie at longitudes 0.2, 0.3, 0.4 and 0.5 and latitude 0.5, which is the lower edge of the
  // filter set below; the next four start at 5.0, 5.0.
  for (int i = 0; i < 4; ++i) points.push_back({20000 + 10000 * i, 50000, "in" + std::to_string(i), "", ""});
  for (int i = 0; i < 4; ++i) points.push_back({500000 + 10000 * i, 500000, "out" + std::to_string(i), "", ""});
  std::string bytes = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  ASSERT_FALSE(bytes.empty());
  MemoryFile file("filter.lmk", bytes);
  std::unique_ptr<GDALDataset> dataset(OpenForUpdate(file.path()));
  ASSERT_NE(dataset, nullptr);
  OGRLayer* layer = dataset->GetLayer(0);
  std::vector<LayerPoint> read = ReadPoints(layer);
  ASSERT_EQ(read.size(), 8u);
  // Looks names up in the reading made before any change, so an edited or deleted point is still
  // found by its first name. An unknown name gives -1.
  auto fidOf = [&](const std::string& name) -> GIntBig {
    for (const LayerPoint& p : read) {
      if (p.name == name) return p.fid;
    }
    return -1;
  };
  auto move = [&](const std::string& name, double x, double y) {
    FeaturePtr f = Own(layer->GetFeature(fidOf(name)));
    SetPoint(f.get(), x, y);
    return layer->SetFeature(f.get());
  };
  ASSERT_EQ(move("in0", 3.0, 3.0), OGRERR_NONE);   // out of the box
  ASSERT_EQ(move("out1", 0.5, 0.5), OGRERR_NONE);  // into it
  ASSERT_EQ(layer->DeleteFeature(fidOf("in1")), OGRERR_NONE);
  ASSERT_EQ(Add(layer, 0.25, 0.75, "new in"), OGRERR_NONE);
  ASSERT_EQ(Add(layer, 6.0, 4.0, "new out"), OGRERR_NONE);
  // On its edge counts as inside, as everywhere in OGR.
  layer->SetSpatialFilterRect(0.0, 0.5, 1.0, 1.0);
  std::set<std::string> names;
  for (const LayerPoint& p : ReadPoints(layer)) names.insert(p.name);
  // in0 was moved out and in1 deleted; in2 and in3 count because they lie on the edge at latitude
  // 0.5.
  EXPECT_EQ(names, (std::set<std::string>{"in2", "in3", "out1", "new in"}));
  EXPECT_EQ(layer->GetFeatureCount(TRUE), 4);
  // Works together with the spatial filter: "new out" matches the pattern too, but at 6, 4 it lies
  // outside the box.
  layer->SetAttributeFilter("name LIKE 'new%'");
  names.clear();
  for (const LayerPoint& p : ReadPoints(layer)) names.insert(p.name);
  EXPECT_EQ(names, (std::set<std::string>{"new in"}));
  layer->SetAttributeFilter(nullptr);
  layer->SetSpatialFilter(nullptr);
  // Eight points, one deleted and two added: 8 - 1 + 2 = 9.
  EXPECT_EQ(layer->GetFeatureCount(TRUE), 9);
  OGREnvelope extent;
  ASSERT_EQ(layer->GetExtent(&extent, TRUE), OGRERR_NONE);
  EXPECT_DOUBLE_EQ(extent.MaxX, 6.0);
  // The file's westernmost points no longer count: in0 at 0.2 has moved to 3.0 and in1 at 0.3 is
  // deleted, which leaves "new in" at 0.25. The eastern end, 6.0, comes from "new out".
  EXPECT_DOUBLE_EQ(extent.MinX, 0.25);
}

// The path of ogr2ogr -overwrite: delete the layer, create one, close. The old file has to stay
// whole up to the close, and for good when no new layer follows the delete.
TEST(UpdateDataset, DeletingTheLayerAndCreatingOneReplacesTheOverlayAtClose) {
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  std::string path = dir / "replace.lmk";
  lmk::test::WriteFileBytes(path, bytes);
  std::vector<TestPoint> fresh = {{510000, 5210000, "one", "", ""}, {520000, 5220000, "two", "2nd", ""}};
  std::string expected = BuildWithLmkBuild(lmk::test::PoiText(fresh), dir);
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
    ASSERT_NE(dataset, nullptr);
    EXPECT_TRUE(dataset->TestCapability(ODsCDeleteLayer));
    EXPECT_FALSE(dataset->TestCapability(ODsCCreateLayer));
    // While the overlay has its layer, a second one is refused.
    EXPECT_EQ(dataset->CreateLayer("more", nullptr, wkbPoint), nullptr);
    EXPECT_NE(messages.Of(CE_Failure).find("an overlay holds one layer"), std::string::npos);
    // Any name finds the one layer.
    EXPECT_EQ(dataset->GetLayerByName("whatever"), dataset->GetLayer(0));
    // Only marks the layer as deleted. The count is then 0 until CreateLayer makes the replacement
    // dataset, which answers for the layers from there on.
    ASSERT_EQ(dataset->DeleteLayer(0), OGRERR_NONE);
    EXPECT_EQ(dataset->GetLayerCount(), 0);
    EXPECT_TRUE(dataset->TestCapability(ODsCCreateLayer));
    OGRLayer* layer = dataset->CreateLayer("fresh", nullptr, wkbPoint);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(dataset->GetLayerCount(), 1);
    // A new layer starts without these fields, and Add sets them by index, so name has to be
    // created before second.
    for (const char* field : {"name", "second"}) {
      OGRFieldDefn definition(field, OFTString);
      ASSERT_EQ(layer->CreateField(&definition), OGRERR_NONE);
    }
    for (const TestPoint& p : fresh) {
      ASSERT_EQ(Add(layer, p.x / 100000.0, p.y / 100000.0, p.name.c_str(), p.second.empty() ? nullptr : p.second.c_str()),
                OGRERR_NONE);
    }
    EXPECT_EQ(lmk::test::ReadFileBytes(path), bytes);  // whole until the new one is
  }
  // The one failure is the refused layer "more". The block has ended, so an error in writing the
  // new overlay would be counted here too.
  EXPECT_EQ(messages.Count(CE_Failure), 1) << messages.Of(CE_Failure);
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == expected);

  // Deleted and nothing made: the overlay stays.
  lmk::test::WriteFileBytes(path, bytes);
  Messages second;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
    ASSERT_EQ(dataset->DeleteLayer(0), OGRERR_NONE);
  }
  // The message comes from the close: Write lets a flush after a delete pass, since a new layer
  // may still be created.
  EXPECT_EQ(second.Of(CE_Failure), path + ": its layer was deleted and no new one made: the overlay is left as it was");
  EXPECT_EQ(lmk::test::ReadFileBytes(path), bytes);
}

// Two overlays that open and can be edited but cannot be built again. Both the sync and the close
// must fail with a reason and leave the file as it was.
TEST(UpdateDataset, ABuildThatFailsAtCloseLeavesTheOverlayWhole) {
  TempDir dir;
  std::string bytes = ExampleOverlay(dir);
  std::string path = dir / "fail.lmk";
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Without its last three bytes the overlay ends inside a record. It still opens and yields
  // points, but reading it to the end fails, and Rebuild then stops rather than lose the rest.
  std::string cut = bytes.substr(0, bytes.size() - 3);
  const Case cases[] = {
      {"every point deleted", bytes, "no point is left, and an overlay needs one"},
      {"a damaged overlay", cut, "the overlay cannot be read whole ("},
  };
  for (const Case& c : cases) {
    lmk::test::WriteFileBytes(path, c.bytes);
    FileState before = StateOf(path);
    Messages messages;
    {
      std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
      ASSERT_NE(dataset, nullptr) << c.what;
      OGRLayer* layer = dataset->GetLayer(0);
      std::vector<LayerPoint> read = ReadPoints(layer);
      ASSERT_FALSE(read.empty());
      if (c.bytes == bytes) {
        for (const LayerPoint& p : read) ASSERT_EQ(layer->DeleteFeature(p.fid), OGRERR_NONE);
        EXPECT_EQ(layer->GetFeatureCount(TRUE), 0);
      } else {
        // One change is needed: without any, Write returns before it tries to build, and nothing
        // would fail.
        ASSERT_EQ(layer->DeleteFeature(read[0].fid), OGRERR_NONE);
      }
      // A sync (QGIS's commit) fails as the close does.
      EXPECT_EQ(layer->SyncToDisk(), OGRERR_FAILURE);
    }
    // One failure from the sync and one from the close. The written version moves on only after a
    // build that worked, so the close tries the same changes again.
    EXPECT_EQ(messages.Count(CE_Failure), 2) << c.what << "\n" << messages.Of(CE_Failure);
    for (const auto& m : messages.all()) {
      if (m.level != CE_Failure) continue;
      EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
      EXPECT_NE(m.text.find(c.message), std::string::npos) << c.what << "\n" << m.text;
      EXPECT_NE(m.text.find("the overlay is left as it was and the changes are not written"), std::string::npos);
    }
    EXPECT_TRUE(Same(StateOf(path), before)) << c.what;
  }
}

TEST(UpdateDataset, OpenOptionsSayHowTheStringsOfChangedPointsAreWritten) {
  TempDir dir;
  std::vector<TestPoint> points = {{100000, 200000, "Caf\xe9", "", ""}, {110000, 210000, "plain", "", ""}};
  std::string bytes = BuildWithLmkBuild(lmk::test::PoiText(points), dir);
  std::string path = dir / "enc.lmk";
  lmk::test::WriteFileBytes(path, bytes);
  Messages lost;
  {
    // CP1252 governs both the decoding of the file's strings and the encoding of new ones, while
    // NAME_FIELD makes the feature's third field the source of the point's name.
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path, {"ENCODING=CP1252", "NAME_FIELD=third"}));
    ASSERT_NE(dataset, nullptr);
    OGRLayer* layer = dataset->GetLayer(0);
    std::vector<LayerPoint> read = ReadPoints(layer);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Caf\xc3\xa9");
    FeaturePtr feature = Own(new OGRFeature(layer->GetLayerDefn()));
    SetPoint(feature.get(), 1.5, 2.5);
    feature->SetField(0, "ignored");
    // The letter e is a hex digit, hence the split literal. The two characters before it take two
    // bytes each in UTF-8 and one each in CP1252, FC and DF, as the expected point below shows.
    feature->SetField(2, "Gr\xc3\xbc\xc3\x9f" "e");
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
    FeaturePtr back = Own(layer->GetFeature(feature->GetFID()));
    // What was given in field 2 comes back in field 0: NAME_FIELD says where a name is taken from,
    // not where it is shown.
    EXPECT_STREQ(back->GetFieldAsString(0), "Gr\xc3\xbc\xc3\x9f" "e");
    // Characters CP1252 lacks: one warning, and a count at the end.
    for (double x : {1.75, 2.0}) {
      FeaturePtr han = Own(new OGRFeature(layer->GetLayerDefn()));
      SetPoint(han.get(), x, 2.5);
      han->SetField(2, "\xe4\xb8\xad");
      ASSERT_EQ(layer->CreateFeature(han.get()), OGRERR_NONE);
    }
    EXPECT_EQ(lost.Count(CE_Warning), 1) << lost.Of(CE_Warning);
  }
  // Two points lost a character, but only the first was reported at once. The second warning comes
  // with the close and gives the count of 2.
  EXPECT_EQ(lost.Count(CE_Warning), 2);
  EXPECT_NE(lost.Of(CE_Warning).find(path + ": 2 strings had characters changed that CP1252 cannot hold"),
            std::string::npos)
      << lost.Of(CE_Warning);
  points.push_back({150000, 250000, "Gr\xfc\xdf" "e", "", ""});
  // A character that CP1252 cannot hold is written as a question mark, so the point is kept.
  points.push_back({175000, 250000, "?", "", ""});
  points.push_back({200000, 250000, "?", "", ""});
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == BuildWithLmkBuild(lmk::test::PoiText(points), dir));
  // An unknown character set is refused in one line, as when reading; the
  // file still opens (ogr2ogr -append would take a file it cannot open for
  // missing and write a new one over it), and refuses every change.
  std::string built = lmk::test::ReadFileBytes(path);
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path, {"ENCODING=EBCDIC"}));
    ASSERT_NE(dataset, nullptr);
    EXPECT_EQ(messages.Count(CE_Failure), 1);
    EXPECT_NE(messages.Of(CE_Failure).find("ENCODING=EBCDIC is no character set of an overlay"), std::string::npos);
    // Open fell back to AUTO for reading and handed its refusal to the layer, which therefore
    // offers no writing.
    EXPECT_FALSE(dataset->GetLayer(0)->TestCapability(OLCSequentialWrite));
    EXPECT_EQ(Add(dataset->GetLayer(0), 1, 2, "x"), OGRERR_FAILURE);
    EXPECT_EQ(messages.Count(CE_Failure), 2);
  }
  // The close writes nothing, because Write returns early for a layer that is not writable.
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == built);
}

// A new feature of `layer` of the geometry given as WKT (none for null),
// with these strings.
OGRErr AddWkt(OGRLayer* layer, const char* wkt, const std::vector<const char*>& strings, GIntBig* fid) {
  FeaturePtr feature = Own(new OGRFeature(layer->GetLayerDefn()));
  if (wkt != nullptr) {
    OGRGeometry* geometry = nullptr;
    // WKT that cannot be parsed gives an error of its own and leaves `fid` as it was.
    if (OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry) != OGRERR_NONE) return OGRERR_CORRUPT_DATA;
    // Passes ownership of the geometry to the feature, so it is not freed here.
    feature->SetGeometryDirectly(geometry);
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // A null entry leaves the field unset, whereas "" sets it to an empty text; the cases below
    // use both.
    if (strings[i]) feature->SetField(static_cast<int>(i), strings[i]);
  }
  OGRErr e = layer->CreateFeature(feature.get());
  *fid = feature->GetFID();
  return e;
}

// Writes the example overlay to `path`; LmkText's dump of it (none when
// it could not be made).
std::vector<TestPoint> ExampleAt(const std::string& path, const TempDir& dir) {
  std::string bytes = ExampleOverlay(dir);
  if (bytes.empty()) return {};
  lmk::test::WriteFileBytes(path, bytes);
  return DumpWithLmkText(bytes, dir);
}

// Features that cannot become points are skipped with a warning and still return success, so that
// a long copy goes on. The points that were taken must equal a build of the same list.
TEST(UpdateDataset, CreateFeatureTakesWhatANewOverlayTakes) {
  TempDir dir;
  const std::string path = dir / "create.lmk";
  std::vector<TestPoint> dump = ExampleAt(path, dir);
  ASSERT_FALSE(dump.empty());
  const std::string tooLong(1100, 'x');
  struct Case {
    const char* wkt;
    std::vector<const char*> strings;  // name, second, third
    std::vector<TestPoint> added;      // in the order of their FIDs
  };
  // The order matters: the warnings checked below number the features from 1 as they are created,
  // so the line string is feature 2 and the text that is too long feature 7.
  const Case cases[] = {
      {"MULTIPOINT ((1 10), (2 20))", {"pair", "two"}, {{100000, 1000000, "pair", "two", ""}, {200000, 2000000, "pair", "two", ""}}},
      {"LINESTRING (0 0, 1 1)", {"line"}, {}},
      {"MULTIPOINT ((3 1), (200 1), (3.5 1))", {"range"}, {{300000, 100000, "range", "", ""}, {350000, 100000, "range", "", ""}}},
      {"MULTIPOINT EMPTY", {"none"}, {}},
      {"POINT EMPTY", {"none"}, {}},
      {nullptr, {"no geometry"}, {}},
      {"POINT (4 1)", {tooLong.c_str()}, {}},
      // The name comes from the first of its fields that gives a text.
      {"POINT Z (5 1 9)", {"", nullptr, "from third"}, {{500000, 100000, "from third", "", ""}}},
      {"MULTIPOINT ZM ((6 1 2 3))", {"named"}, {{600000, 100000, "named", "", ""}}},
  };
  Messages messages;
  std::vector<TestPoint> expected = dump;
  {
    // The fields are tried in this order: "pair" has no third string and so takes its name from
    // the name field, while "from third" is found at once.
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path, {"NAME_FIELD=third,name"}));
    ASSERT_NE(dataset, nullptr) << messages.Of(CE_Failure);
    OGRLayer* layer = dataset->GetLayer(0);
    for (const Case& c : cases) {
      const char* what = c.wkt ? c.wkt : "no geometry";
      // Starts at a value other than OGRNullFID, so that a null FID after the call must come from
      // the call.
      GIntBig fid = 0;
      ASSERT_EQ(AddWkt(layer, c.wkt, c.strings, &fid), OGRERR_NONE) << what;
      if (c.added.empty()) {
        EXPECT_EQ(fid, OGRNullFID) << what;
        continue;
      }
      // One FID for each point, the feature's the first; the points of a
      // multipoint follow one another.
      ASSERT_NE(fid, OGRNullFID) << what;
      // FIDs run on over the points taken, not those given: of the three in the "range" case the
      // middle one is skipped, and 3 and 3.5 get `fid` and `fid` + 1.
      for (std::size_t i = 0; i < c.added.size(); ++i) {
        FeaturePtr back = Own(layer->GetFeature(fid + static_cast<GIntBig>(i)));
        ASSERT_NE(back, nullptr) << what << " " << i;
        EXPECT_DOUBLE_EQ(back->GetGeometryRef()->toPoint()->getX(), c.added[i].x / 100000.0) << what;
        EXPECT_STREQ(back->GetFieldAsString(0), c.added[i].name.c_str()) << what;
        expected.push_back(c.added[i]);
      }
    }
    EXPECT_EQ(layer->GetFeatureCount(TRUE), static_cast<GIntBig>(expected.size()));
    // One warning for each reason, at its first feature: not a point (2), out of range (3), empty
    // (4), too long (7). Features 5 and 6 repeat a reason and are only counted.
    EXPECT_EQ(messages.Count(CE_Warning), 4) << messages.Of(CE_Warning);
  }
  EXPECT_EQ(messages.Count(CE_Failure), 0) << messages.Of(CE_Failure);
  // Taken after the close, which adds a line with the total for each reason: two not points (the
  // line string and the missing geometry), two empty, one out of range and one too long.
  const std::string warnings = messages.Of(CE_Warning);
  for (const std::string& line :
       {std::string("layer create, feature 2 skipped: its geometry is a Line String, not a point."),
        std::string("layer create, point 2 of the 3 of feature 3 skipped: longitude 200, latitude 1 is out of range."),
        std::string("layer create, feature 4 skipped: the multipoint is empty."),
        std::string("layer create, feature 7 skipped: its strings are too long for an overlay record"),
        path + ": 2 features skipped: not points", path + ": 2 features skipped: empty points",
        path + ": 1 features skipped: points outside longitude",
        path + ": 1 features skipped: points whose strings are too long"}) {
    EXPECT_NE(warnings.find(line), std::string::npos) << line << "\n" << warnings;
  }
  for (const auto& m : messages.all()) EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == BuildWithLmkBuild(lmk::test::PoiText(expected), dir));
}

// All cases change the same point in turn, so a refused one must leave it where the last accepted
// one put it.
TEST(UpdateDataset, SetFeatureTakesAPointOrAMultipointOfOne) {
  TempDir dir;
  const std::string path = dir / "set.lmk";
  std::vector<TestPoint> dump = ExampleAt(path, dir);
  ASSERT_FALSE(dump.empty());
  struct Case {
    const char* wkt;
    const char* refusal;  // null: taken
    std::int32_t x, y;    // where the point is after the call
  };
  // The refused cases expect 750000, 5025000, the position set by the second case, so moving a
  // case means changing these numbers. Longitude 180 itself is already out of range.
  const Case cases[] = {
      {"MULTIPOINT ((7.25 50.5))", nullptr, 725000, 5050000},
      {"MULTIPOINT Z ((7.5 50.25 3))", nullptr, 750000, 5025000},
      {"MULTIPOINT ((1 1), (2 2))", "its geometry is a multipoint of 2 points, and a feature here is one point",
       750000, 5025000},
      {"MULTIPOINT EMPTY", "the multipoint is empty", 750000, 5025000},
      {"POINT EMPTY", "the point is empty", 750000, 5025000},
      {"POLYGON ((0 0, 1 0, 1 1, 0 0))", "its geometry is a Polygon, not a point", 750000, 5025000},
      {"POINT (180 1)", "longitude 180, latitude 1 is out of range", 750000, 5025000},
      {"POINT (8 49)", nullptr, 800000, 4900000},
  };
  Messages messages;
  GIntBig fid = 0;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(path));
    ASSERT_NE(dataset, nullptr) << messages.Of(CE_Failure);
    OGRLayer* layer = dataset->GetLayer(0);
    std::vector<LayerPoint> read = ReadPoints(layer);
    ASSERT_EQ(read.size(), dump.size());
    fid = read[1].fid;
    for (const Case& c : cases) {
      FeaturePtr feature = Own(layer->GetFeature(fid));
      ASSERT_NE(feature, nullptr);
      OGRGeometry* geometry = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &geometry), OGRERR_NONE) << c.wkt;
      feature->SetGeometryDirectly(geometry);
      feature->SetField(0, "renamed");
      // Taken before the call, so that a refusal can be checked to give exactly one message, which
      // is then the last in the list.
      int failures = messages.Count(CE_Failure);
      OGRErr e = layer->SetFeature(feature.get());
      FeaturePtr back = Own(layer->GetFeature(fid));
      ASSERT_NE(back, nullptr) << c.wkt;
      if (c.refusal == nullptr) {
        EXPECT_EQ(e, OGRERR_NONE) << c.wkt << "\n" << messages.Of(CE_Failure);
        EXPECT_STREQ(back->GetFieldAsString(0), "renamed") << c.wkt;
      } else {
        EXPECT_EQ(e, OGRERR_FAILURE) << c.wkt;
        ASSERT_EQ(messages.Count(CE_Failure), failures + 1) << c.wkt;
        EXPECT_NE(messages.all().back().text.find(c.refusal), std::string::npos)
            << c.wkt << "\n" << messages.all().back().text;
      }
      EXPECT_DOUBLE_EQ(back->GetGeometryRef()->toPoint()->getX(), c.x / 100000.0) << c.wkt;
      EXPECT_DOUBLE_EQ(back->GetGeometryRef()->toPoint()->getY(), c.y / 100000.0) << c.wkt;
      EXPECT_EQ(layer->GetFeatureCount(TRUE), static_cast<GIntBig>(dump.size())) << c.wkt;
    }
  }
  for (const auto& m : messages.all()) EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
  std::vector<TestPoint> expected = dump;
  // Only the last accepted position, 8 and 49, reaches the file; the earlier ones were replaced in
  // memory.
  expected[1].x = 800000;
  expected[1].y = 4900000;
  expected[1].name = "renamed";
  EXPECT_TRUE(lmk::test::ReadFileBytes(path) == BuildWithLmkBuild(lmk::test::PoiText(expected), dir));
}

// The bytes of a file of GDAL's virtual file systems.
std::string VsiBytes(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file, so callers
  // check that the first reading is not empty.
  std::string bytes;
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  for (std::size_t got; (got = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  (void)VSIFCloseL(file);
  return bytes;
}

// A virtual file system that cannot write: the file opens as a read-only
// file does.
std::string ZippedOverlay(const std::string& bytes) {
  // Writing through /vsizip/ creates the archive in memory with this one entry. If that fails the
  // path is returned all the same, and the test stops at its check that the file has bytes.
  std::string path = "/vsizip//vsimem/lmk_test/zipped.zip/in.lmk";
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  if (file) {
    (void)VSIFWriteL(bytes.data(), 1, bytes.size(), file);
    (void)VSIFCloseL(file);
  }
  return path;
}

TEST(UpdateDataset, LmqAndReadOnlyFilesOpenWithoutAnErrorAndRefuseEveryChange) {
  TempDir dir;
  std::string lmk = ExampleOverlay(dir);
  // The explicit length of 5 keeps the zero byte that ends the name; built from the bare literal,
  // the string would stop before it.
  std::string lmq = std::string("\x01\x0d", 2) + lmk::test::Le32(51234) + lmk::test::Le32(521234) +
                    std::string("Caf\xe9\0", 5);
  MemoryFile lmqFile("old.lmq", lmq);
  MemoryFile zip("zipped.zip");
  struct Case {
    std::string path;
    std::string reason;
    // What GDAL itself says when it opens the file (before the driver).
    std::string gdalSays;
  };
  const Case cases[] = {
      {lmqFile.path(), "LMQ is a legacy format that can be read but not changed", ""},
      {ZippedOverlay(lmk), "the file is read-only (no permission to write it)",
       "Read-write random access not supported for /vsizip"},
  };
  for (const Case& c : cases) {
    UseDriver();
    std::string before = VsiBytes(c.path);
    ASSERT_FALSE(before.empty()) << c.path;
    std::unique_ptr<GDALDataset> dataset;
    {
      // Collects the messages of the opening apart, so that GDAL's own complaint about the archive
      // is not counted among the four refusals below.
      Messages opening;
      dataset.reset(OpenForUpdate(c.path));
      ASSERT_NE(dataset, nullptr) << c.path;
      EXPECT_EQ(opening.all().size(), c.gdalSays.empty() ? 0u : 1u);
      EXPECT_EQ(opening.Of(CE_Failure), c.gdalSays);
      EXPECT_EQ(opening.Count(CE_Warning), 0) << opening.Of(CE_Warning);
    }
    Messages messages;
    {
      OGRLayer* layer = dataset->GetLayer(0);
      for (const char* capability : {OLCSequentialWrite, OLCRandomWrite, OLCDeleteFeature}) {
        EXPECT_FALSE(layer->TestCapability(capability)) << capability;
      }
      EXPECT_FALSE(dataset->TestCapability(ODsCCreateLayer));
      EXPECT_FALSE(dataset->TestCapability(ODsCDeleteLayer));
      std::vector<LayerPoint> read = ReadPoints(layer);
      ASSERT_FALSE(read.empty());
      EXPECT_EQ(Add(layer, 1, 2, "x"), OGRERR_FAILURE);
      FeaturePtr feature = Own(layer->GetFeature(read[0].fid));
      // The feature is unchanged, which a writable layer would accept; here the refusal comes
      // whatever the feature holds.
      EXPECT_EQ(layer->SetFeature(feature.get()), OGRERR_FAILURE);
      EXPECT_EQ(layer->DeleteFeature(read[0].fid), OGRERR_FAILURE);
      EXPECT_EQ(dataset->DeleteLayer(0), OGRERR_FAILURE);
      EXPECT_EQ(messages.Count(CE_Failure), 4);
      for (const auto& m : messages.all()) {
        EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
        EXPECT_NE(m.text.find(c.reason), std::string::npos) << m.text;
      }
      // Closes inside the block, so that the second count of failures shows the close added none.
      dataset.reset();
    }
    EXPECT_EQ(messages.Count(CE_Failure), 4);
    EXPECT_EQ(VsiBytes(c.path), before);
  }
}

// Opening must give a dataset even for a file that is no overlay, and that dataset must offer
// nothing that could replace the file.
TEST(UpdateDataset, AFileOfTheNameThatIsNoOverlayOpensWithoutALayerAndStays) {
  // ogr2ogr -append and -overwrite take a file they cannot open for missing
  // and write a new one over it.
  MemoryFile junk("junk.lmk", "this is no overlay at all, just text");
  Messages messages;
  {
    std::unique_ptr<GDALDataset> dataset(OpenForUpdate(junk.path()));
    ASSERT_NE(dataset, nullptr);
    EXPECT_NE(messages.Of(CE_Failure).find("is no LMK overlay"), std::string::npos) << messages.Of(CE_Failure);
    EXPECT_EQ(dataset->GetLayerCount(), 0);
    EXPECT_EQ(dataset->GetLayerByName("junk"), nullptr);
    EXPECT_FALSE(dataset->TestCapability(ODsCCreateLayer));
    EXPECT_EQ(dataset->DeleteLayer(0), OGRERR_FAILURE);
    // The layer counts as writable, so the refusal rests on the dataset's mark that the file could
    // not be read; without it a replacement could be written over the file.
    EXPECT_EQ(dataset->CreateLayer("points", nullptr, wkbPoint), nullptr);
    EXPECT_NE(messages.Of(CE_Failure).find("cannot be read as an overlay (see above), so it is left as it is"),
              std::string::npos);
  }
  EXPECT_EQ(junk.Bytes(), "this is no overlay at all, just text");
}

}  // namespace
}  // namespace lmk::ogr::test
