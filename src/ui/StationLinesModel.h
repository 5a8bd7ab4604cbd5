#pragma once

// The station list's lines for the view. A reload of thousands of lines is
// one copy and one reset: only the rows on screen are ever made into text,
// where a list of items would make and lay out an object for every line.

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace orvanta {

class StationLinesModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void show(const std::vector<std::string>& lines) {
    beginResetModel();
    lines_ = lines;
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return QString::fromStdString(lines_[static_cast<std::size_t>(index.row())]);
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace orvanta
