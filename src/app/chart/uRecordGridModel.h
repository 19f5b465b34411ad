#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "uRecordGrid.h"

/// The record grid's model: the core's grid texts, a row made only when the view asks for it.
///
/// The header row of the grid texts is the view's header; the model's rows are the records and
/// the spare empty row below them (N + 1 rows for N records). Column 0, the row numbers, is drawn
/// like the header (the grid's fixed column).
class TRecordGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// A model over an empty grid with header.
  explicit TRecordGridModel(TGridRow header, QObject* parent = nullptr);
  ~TRecordGridModel() override;

  /// Shows the rows of values[positions[k]]; both must outlive the model's use of them.
  void SetRecords(const std::vector<TAnalyValueRec>& values, std::span<const uint32_t> positions,
                  char decimalSeparator);
  /// Shows no record: the header and the spare row.
  void Clear();
  /// The grid's texts (row 0 the header, N + 2 rows), as the export writes them.
  const TRecordGridTexts& Texts() const { return *FTexts; }
  /// Whether the view is on screen. Records set while it is not are offered to it (as rows) only
  /// when it is shown: a view keeps an entry for each row in its header, 8 MB and some
  /// milliseconds for a million records nobody looks at. Once offered, the rows stay while the
  /// view is hidden and shown again, and so do its selection and scroll position.
  void SetViewShown(bool shown);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TGridRow FHeader;
  std::unique_ptr<TRecordGridTexts> FTexts;
  bool FViewShown = false;
  bool FRowsOffered = false;  // the view has been told of the records' rows
  // The row last asked for: a view asks for its seven cells one by one.
  mutable int FCachedRow = -1;
  mutable TGridRow FCachedCells;
};
