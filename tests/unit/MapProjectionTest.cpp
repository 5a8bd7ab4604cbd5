#include "map/LabelSpace.h"
#include "map/AprsSymbols.h"
#include "map/MapProjection.h"
#include "map/Tiles.h"
#include "map/WorldLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <fstream>
#include <iterator>
#include <string>

namespace orvanta::host {
namespace {

TEST(MapProjection, PositionsComeBackFromTheirPixelsAtEveryZoom) {
  const double latitudes[] = {0.0, 51.5, -33.87, 85.05, -85.05, 60.0};
  const double longitudes[] = {-180.0, -0.125, 151.21, 179.999, 0.0};
  for (const double zoom : {1.0, 5.5, 10.0, 19.0}) {
    for (const double latitude : latitudes) {
      for (const double longitude : longitudes) {
        const GeoPoint back = positionOfWorldPixel(worldPixel({latitude, longitude}, zoom), zoom);
        EXPECT_NEAR(back.latitude, latitude, 1e-9) << zoom << " " << latitude << " " << longitude;
        EXPECT_NEAR(back.longitude, longitude, 1e-9) << zoom << " " << latitude << " " << longitude;
      }
    }
  }
}

TEST(MapProjection, TheWorldIsSquareAndTilesNumberAsSlippyMapsDo) {
  const PixelPoint middle = worldPixel({0, 0}, 1);
  EXPECT_DOUBLE_EQ(middle.x, 256);
  EXPECT_NEAR(middle.y, 256, 1e-9);
  // The corners of Mercator's square.
  EXPECT_NEAR(worldPixel({kMaxMercatorLatitude, -180}, 3).y, 0, 1e-6);
  EXPECT_NEAR(worldPixel({-kMaxMercatorLatitude, 180}, 3).y, worldSize(3), 1e-6);
  // Beyond it a latitude is held at the edge, not run off to infinity.
  EXPECT_NEAR(worldPixel({90, 0}, 3).y, 0, 1e-6);
  // Central London at zoom 10 is tile 511/340 (tile.openstreetmap.org/10/511/340.png).
  const PixelPoint london = worldPixel({51.5074, -0.1278}, 10);
  EXPECT_EQ(static_cast<int>(london.x / kTileSize), 511);
  EXPECT_EQ(static_cast<int>(london.y / kTileSize), 340);
}

TEST(MapProjection, TheViewKeepsWhatIsUnderThePointerWhileZooming) {
  Viewport view({51.0, -1.3}, 9, 800, 600);
  const PixelPoint centre = view.toScreen(view.centre());
  EXPECT_NEAR(centre.x, 400, 1e-9);
  EXPECT_NEAR(centre.y, 300, 1e-9);

  const PixelPoint pointer{620, 130};
  const GeoPoint under = view.toPosition(pointer);
  for (const double steps : {0.5, 1.0, -2.0, 3.25}) {
    view.zoomAbout(steps, pointer);
    const PixelPoint now = view.toScreen(under);
    EXPECT_NEAR(now.x, pointer.x, 1e-6) << steps;
    EXPECT_NEAR(now.y, pointer.y, 1e-6) << steps;
  }

  // Dragging moves the map with the pointer.
  const GeoPoint before = view.toPosition({100, 100});
  view.panBy({40, -25});
  const PixelPoint moved = view.toScreen(before);
  EXPECT_NEAR(moved.x, 140, 1e-6);
  EXPECT_NEAR(moved.y, 75, 1e-6);

  // Zoom and centre stay inside the map.
  view.zoomAbout(100, pointer);
  EXPECT_EQ(view.zoom(), kMaxZoom);
  view.centreOn({89.9, 200});
  EXPECT_EQ(view.centre().latitude, kMaxMercatorLatitude);
  EXPECT_EQ(view.centre().longitude, 180);
}

TEST(MapProjection, ScaleBarsAreRoundDistancesThatFit) {
  struct Case {
    double metresPerPixel, maxPixels, metres;
  } cases[] = {
      {1.0, 150, 100},                              // 150 m fit: 100 m
      {10.0, 150, 1000},                            // 1500 m: 1 km
      {30.0, 150, 2000},                            // 4500 m: 2 km
      {0.3, 150, 20},                               // 45 m: 20 m
      {1000.0, 120, 100000}, {700.0, 150, 100000},  // 105 km: 100 km
      {400.0, 150, 50000},                          // 60 km: 50 km
  };
  for (const Case& c : cases) {
    const ScaleBar bar = scaleBarFor(c.metresPerPixel, c.maxPixels);
    EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.metresPerPixel;
    EXPECT_NEAR(bar.pixels, c.metres / c.metresPerPixel, 1e-9);
    EXPECT_LE(bar.pixels, c.maxPixels);
  }
  // Slippy maps' ground resolution: 305.75 m a pixel at zoom 9 on the equator,
  // less by the cosine of the latitude.
  EXPECT_NEAR(Viewport({0.0, 10.0}, 9, 800, 600).metresPerPixel(), 305.75, 0.01);
  EXPECT_NEAR(Viewport({51.0, -1.3}, 9, 800, 600).metresPerPixel(), 305.75 * std::cos(51.0 * 3.14159265358979 / 180.0),
              0.01);
}

// The land and coastlines shipped for the offline map: read whole, both kinds,
// and the British Isles where they belong.
TEST(WorldLines, TheShippedWorldReadsWhole) {
  std::ifstream in(ORVANTA_SAMPLES "/world-lines.bin", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto read = readWorldLines(bytes);
  ASSERT_TRUE(std::holds_alternative<std::vector<WorldLine>>(read)) << std::get<std::string>(read);
  const auto& lines = std::get<std::vector<WorldLine>>(read);
  EXPECT_GT(lines.size(), 3000u);
  bool greatBritain = false;
  for (const auto& line : lines) {
    if (line.kind == WorldLine::Kind::Coast && line.west < -5.5 && line.east > 1.5 && line.south < 50.1 &&
        line.north > 58.5 && line.north < 59) {
      greatBritain = true;
    }
  }
  EXPECT_TRUE(greatBritain);

  // A damaged file is refused with a reason, never read past its end.
  for (const std::size_t cut : {std::size_t{3}, std::size_t{9}, bytes.size() / 2}) {
    const auto damaged = readWorldLines(std::string_view(bytes).substr(0, cut));
    EXPECT_TRUE(std::holds_alternative<std::string>(damaged)) << cut;
  }
}

TEST(Tiles, TheTilesCoverTheViewNearestFirst) {
  // At a whole zoom the tiles sit at whole pixels; the centre's tile comes first.
  const Viewport view({51.5074, -0.1278}, 10, 800, 600);
  const auto tiles = tilesCovering(view);
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles.front().key, (TileKey{10, 511, 340}));
  EXPECT_DOUBLE_EQ(tiles.front().size, 256);
  // Every screen pixel is under one tile.
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{799.0, 599.0}, std::pair{400.0, 300.0}}) {
    const auto under = std::count_if(tiles.begin(), tiles.end(), [&](const PlacedTile& t) {
      return x >= t.left && x < t.left + t.size && y >= t.top && y < t.top + t.size;
    });
    EXPECT_EQ(under, 1) << x << "," << y;
  }

  // Between whole zooms the nearest whole zoom's tiles are drawn scaled.
  const auto between = tilesCovering(Viewport({51.5, -0.1}, 10.4, 800, 600));
  EXPECT_EQ(between.front().key.z, 10);
  EXPECT_NEAR(between.front().size, 256 * std::exp2(0.4), 1e-9);

  // Near the date line the columns go round the world; at the top the rows stop.
  const auto edge = tilesCovering(Viewport({85.0, 179.9}, 2, 800, 600));
  for (const auto& t : edge) {
    EXPECT_GE(t.key.x, 0);
    EXPECT_LT(t.key.x, 4);
    EXPECT_GE(t.key.y, 0);
    EXPECT_LT(t.key.y, 4);
  }
  EXPECT_TRUE(std::any_of(edge.begin(), edge.end(), [](const PlacedTile& t) { return t.key.x == 0; }));
}

TEST(Tiles, AddressesComeFromTheTemplateOnly) {
  EXPECT_EQ(tileAddress("https://tile.openstreetmap.org/{z}/{x}/{y}.png", {10, 511, 340}),
            "https://tile.openstreetmap.org/10/511/340.png");
  EXPECT_EQ(tileAddress("http://127.0.0.1:8080/t?x={x}&y={y}&z={z}", {1, 0, 1}), "http://127.0.0.1:8080/t?x=0&y=1&z=1");
  EXPECT_EQ(tileAddress("file:///tmp/{z}/{x}/{y}.png", {1, 0, 1}), "");
  EXPECT_EQ(tileAddress("https://example.org/{z}/{x}.png", {1, 0, 1}), "");
}

TEST(AprsSymbols, CommonSymbolsHaveIconsAndOverlaysKeepTheirCharacter) {
  struct Case {
    char table, code;
    bool isObject;
    std::string_view icon;
    char overlay;
  } cases[] = {
      {'/', '>', false, "car", 0},     {'/', '-', false, "house", 0},   {'/', '#', false, "digi", 0},
      {'\\', '#', false, "digi", 0},   {'S', '#', false, "digi", 'S'},  {'I', '&', false, "gateway", 'I'},
      {'/', '_', false, "weather", 0}, {'/', 'O', false, "balloon", 0}, {'/', '\'', false, "aircraft", 0},
      {'/', ';', true, "object", 0},   {'/', ';', false, "", 0},        {'\\', 'O', false, "", 0},
      {'a', '>', false, "", 0},  // not a table byte: no icon, the fallback shows the code
  };
  for (const Case& c : cases) {
    const SymbolLook look = symbolLook(c.table, c.code, c.isObject);
    EXPECT_EQ(look.icon, c.icon) << c.table << c.code;
    EXPECT_EQ(look.overlay, c.overlay) << c.table << c.code;
  }
}

}  // namespace
}  // namespace orvanta::host

namespace orvanta::host {
namespace {

// Zoomed out, names piled into blobs and a track's height labels ran into
// one another ("1212121212"): a label takes room only where none lies yet.
TEST(LabelSpace, ALabelIsDrawnOnlyWhereNoneLiesYet) {
  LabelSpace space;
  EXPECT_TRUE(space.claim({0, 0, 30, 10}));
  EXPECT_FALSE(space.claim({29, 9, 30, 10}));  // one pixel over
  EXPECT_TRUE(space.claim({30, 0, 30, 10}));   // edge to edge
  EXPECT_TRUE(space.claim({-200, 500, 30, 10}));
  EXPECT_FALSE(space.claim({-190, 505, 5, 2}));  // inside, across a cell
  EXPECT_FALSE(space.claim({-500, -500, 1000, 1000}));
  space.clear();
  EXPECT_TRUE(space.claim({29, 9, 30, 10}));

  // Labels along a track 12 px apart, each 30 px wide: every third is kept.
  LabelSpace track;
  int kept = 0;
  for (int i = 0; i < 30; ++i) kept += track.claim({12.0 * i, 100, 30, 10}) ? 1 : 0;
  EXPECT_EQ(kept, 10);
}

TEST(LabelSpace, NamesNearestTheMiddleComeFirst) {
  const std::vector<std::pair<double, double>> points = {{0, 0}, {100, 100}, {90, 95}, {100, 100}};
  EXPECT_EQ(nearestFirst(points, 100, 100), (std::vector<std::size_t>{1, 3, 2, 0}));
}

}  // namespace
}  // namespace orvanta::host
