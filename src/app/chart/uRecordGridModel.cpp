/*
 * Serves TRecordGridTexts to a Qt view. SetRecords and Clear rebuild the texts inside a model
 * reset. data() formats a whole row into a one-row cache, because a view asks for cells one by
 * one. rowCount reports no rows until FRowsOffered is set. A reset sets that flag from FViewShown,
 * and SetViewShown turns it on the first time the view appears.
 */
#include "uRecordGridModel.h"

#include <QApplication>
#include <QPalette>

namespace {

// A static empty vector outlives the model, as the texts built for an empty grid require of their
// values.
const std::vector<TAnalyValueRec>& NoValues() {
  static const std::vector<TAnalyValueRec> none;
  return none;
}

}  // namespace

TRecordGridModel::TRecordGridModel(TGridRow header, QObject* parent)
    : QAbstractTableModel(parent),
      FHeader(std::move(header)),
      FTexts(std::make_unique<TRecordGridTexts>(NoValues(), std::span<const uint32_t>{}, FHeader)) {}

TRecordGridModel::~TRecordGridModel() = default;

void TRecordGridModel::SetRecords(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions,
                                  char decimalSeparator) {
  beginResetModel();
  FTexts = std::make_unique<TRecordGridTexts>(values, positions, FHeader, decimalSeparator);
  // Row numbers now name other records; a kept cache would return cells of the previous set.
  FCachedRow = -1;
  FRowsOffered = FViewShown;
  endResetModel();
}

void TRecordGridModel::Clear() {
  beginResetModel();
  FTexts = std::make_unique<TRecordGridTexts>(NoValues(), std::span<const uint32_t>{}, FHeader);
  FCachedRow = -1;
  FRowsOffered = FViewShown;
  endResetModel();
}

void TRecordGridModel::SetViewShown(bool shown) {
  FViewShown = shown;
  // Hiding changes nothing, since offered rows stay; rows already offered need no reset.
  if (!shown || FRowsOffered) return;
  beginResetModel();
  FRowsOffered = true;
  endResetModel();
}

int TRecordGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FRowsOffered) return 0;
  // The texts hold the header as row 0. With 3 records they have 5 rows, so the model offers 4:
  // the records and the spare row.
  return static_cast<int>(FTexts->RowCount() - 1);
}

int TRecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kGridColumns);
}

QVariant TRecordGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Checked before the display role, so column 0 gets the palette's button brush and looks like
  // the header.
  if (role == Qt::BackgroundRole && index.column() == 0) return QApplication::palette().button();
  if (role != Qt::DisplayRole) return {};
  if (FCachedRow != index.row()) {
    // Model row r is texts row r + 1, because of the header row.
    FTexts->RowInto(static_cast<std::size_t>(index.row()) + 1, FCachedCells);
    FCachedRow = index.row();
  }
  return QString::fromStdString(FCachedCells[static_cast<std::size_t>(index.column())]);
}

QVariant TRecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(kGridColumns))
    return {};
  return QString::fromStdString(FHeader[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags TRecordGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
