#pragma once

// The main window's controls as plain models. Widgets mirror them and forward
// the user's actions; every rule stays in the core. Each model says when it
// changed, so a widget can follow changes made from host events as well.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvanta {

class Observable {
 public:
  std::function<void()> changed;

 protected:
  void notify() const {
    if (changed) changed();
  }
};

// A list box: lines, one selected index (-1 for none) and a hidden flag.
class ListControl : public Observable {
 public:
  std::int16_t count() const { return static_cast<std::int16_t>(lines_.size()); }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& line(std::int16_t index) const { return lines_[static_cast<std::size_t>(index)]; }
  std::int16_t selectedIndex() const { return selected_; }
  // The selected line; the empty text when nothing is selected.
  std::string selectedText() const {
    return selected_ >= 0 ? lines_[static_cast<std::size_t>(selected_)] : std::string();
  }
  bool visible() const { return visible_; }

  void clear() {
    lines_.clear();
    selected_ = -1;
    notifyIfShown();
  }
  void addItem(std::string line) {
    lines_.push_back(std::move(line));
    notifyIfShown();
  }
  void select(std::int16_t index) {
    selected_ = index >= 0 && index < count() ? index : std::int16_t{-1};
    // A new selection is not new content: widgets need not rebuild the lines.
    if (visible_) notify();
  }
  void setVisible(bool visible) {
    visible_ = visible;
    notify();
  }
  // Changes of the lines (not of the selection), for widgets that rebuild on change.
  std::uint64_t revision() const { return revision_; }

 private:
  // While hidden the list changes without being drawn; showing it draws once.
  void notifyIfShown() {
    ++revision_;
    if (visible_) notify();
  }

  std::vector<std::string> lines_;
  std::int16_t selected_ = -1;
  bool visible_ = true;
  std::uint64_t revision_ = 0;
};

// A drop-down choice. `onSelect` runs on every selection, from code or from
// the user, even of the index already selected.
class ChoiceControl : public Observable {
 public:
  std::function<void()> onSelect;
  // A sorted choice keeps its entries in alphabetical order, letter case aside.
  bool sorted = false;

  std::int16_t count() const { return static_cast<std::int16_t>(entries_.size()); }
  const std::vector<std::string>& entries() const { return entries_; }
  std::int16_t selectedIndex() const { return selected_; }
  // The text field: the selected entry, or what was typed or set.
  const std::string& text() const { return text_; }

  void clear() {
    entries_.clear();
    selected_ = -1;
    text_.clear();
    notify();
  }
  void addItem(std::string entry) {
    auto at = entries_.end();
    if (sorted) {
      at = std::upper_bound(entries_.begin(), entries_.end(), entry, [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
      });
    }
    entries_.insert(at, std::move(entry));
    notify();
  }
  // Any index outside the entries selects nothing (-1).
  void select(std::int16_t index) {
    selected_ = index >= 0 && index < count() ? index : std::int16_t{-1};
    text_ = selected_ >= 0 ? entries_[static_cast<std::size_t>(selected_)] : std::string();
    notify();
    if (onSelect) onSelect();
  }
  void setText(std::string text) {
    text_ = std::move(text);
    notify();
  }

 private:
  std::vector<std::string> entries_;
  std::int16_t selected_ = -1;
  std::string text_;
};

// A menu command's check mark and enabled state.
class MenuItem : public Observable {
 public:
  MenuItem() = default;
  explicit MenuItem(bool checked, bool enabled = true) : checked_(checked), enabled_(enabled) {}
  bool checked() const { return checked_; }
  bool enabled() const { return enabled_; }
  void setChecked(bool checked) {
    checked_ = checked;
    notify();
  }
  void setEnabled(bool enabled) {
    enabled_ = enabled;
    notify();
  }

 private:
  bool checked_ = false;
  bool enabled_ = true;
};

// A label or caption text.
class TextControl : public Observable {
 public:
  explicit TextControl(std::string text = {}) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  void setText(std::string text) {
    text_ = std::move(text);
    notify();
  }

 private:
  std::string text_;
};

}  // namespace orvanta
