/*
 * Keeps map labels from overlapping and orders them by distance from a point. Each claimed box is
 * filed under every grid cell it touches, so a new box is compared only with those sharing a cell.
 */
#include "map/LabelSpace.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvanta::host {

template <typename F>
void LabelSpace::forCells(const LabelBox& box, F&& f) const {
  const long long x0 = static_cast<long long>(std::floor(box.left / kCell));
  const long long x1 = static_cast<long long>(std::floor((box.left + box.width) / kCell));
  const long long y0 = static_cast<long long>(std::floor(box.top / kCell));
  const long long y1 = static_cast<long long>(std::floor((box.top + box.height) / kCell));
  for (long long y = y0; y <= y1; ++y) {
    // The row fills the upper 32 bits and the column the lower; the mask stops a negative column
    // from flipping the row's bits. A box at left 60 with width 10 touches columns 0 and 1.
    for (long long x = x0; x <= x1; ++x) f((y << 32) ^ (x & 0xffffffffLL));
  }
}

bool LabelSpace::claim(const LabelBox& box) {
  bool free = true;
  forCells(box, [&](long long cell) {
    // forCells cannot be stopped early, so the remaining cells are skipped here.
    if (!free) return;
    const auto it = cells_.find(cell);
    if (it == cells_.end()) return;
    for (const std::size_t i : it->second) {
      if (boxes_[i].overlaps(box)) {
        free = false;
        return;
      }
    }
  });
  if (!free) return false;
  const std::size_t index = boxes_.size();
  boxes_.push_back(box);
  forCells(box, [&](long long cell) { cells_[cell].push_back(index); });
  return true;
}

std::vector<std::size_t> nearestFirst(const std::vector<std::pair<double, double>>& points, double x, double y) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto distance = [&](std::size_t i) {
    const double dx = points[i].first - x;
    const double dy = points[i].second - y;
    return dx * dx + dy * dy;
  };
  // Equal distances keep their given order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
  return order;
}

}  // namespace orvanta::host
