#pragma once

// Room on the map for labels: a label is drawn only where no label drawn
// before it lies, so that zoomed out the names do not pile into blobs and a
// track's height labels do not run into one another. What is left out comes
// back as the user zooms in and the labels move apart.

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace orvanta::host {

struct LabelBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool overlaps(const LabelBox& other) const {
    return left < other.left + other.width && other.left < left + width && top < other.top + other.height &&
           other.top < top + height;
  }
};

class LabelSpace {
 public:
  // Takes the room of `box` when it is free; false when another label has it.
  bool claim(const LabelBox& box);
  void clear() { cells_.clear(), boxes_.clear(); }

 private:
  // Boxes by the grid cells they touch, so a claim looks at its neighbours only.
  static constexpr double kCell = 64;
  template <typename F>
  void forCells(const LabelBox& box, F&& f) const;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
  std::vector<LabelBox> boxes_;
};

// The order in which labels at `points` claim their room: nearest to
// (x, y) first, so the names around where the user looks are the ones kept.
std::vector<std::size_t> nearestFirst(const std::vector<std::pair<double, double>>& points, double x, double y);

}  // namespace orvanta::host
