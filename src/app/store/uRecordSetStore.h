#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "uAnalyRec.h"
#include "uRecordSetAnalysis.h"
#include "uSeal.h"
#include "uShownRecords.h"

/// Where a set is kept and whether the file it came from held its seal.
struct TSetEvidence {
  TSealCheck Seal;             ///< the seal of the file it was opened from (unsealed for downloads)
  std::optional<bool> OwnKey;  ///< whether that seal's key is this installation's, when known
  bool Opened = false;         ///< opened from a file (its seal state is worth telling)
  bool Unsaved = false;        ///< a download that is on no disk yet
  QString SavedPath;           ///< the file it was last written to (auto-save or save)
  QString Note;                ///< what the user is told of it besides (new records, a failed auto-save)
};

/// The record sets of the run (the history entries), the one on display and its time filter.
///
/// It owns every set it was handed and hands them out read-only: the chart window, the grid and the
/// tree show what it holds and follow its signals, and save, export, print and calibration read its
/// current set. What a view works out of a set (the statistics of what it shows) is kept beside
/// the set in its entry, never written into it. The sets live until Clear (the chart window's close
/// command) or the end of the program.
class TRecordSetStore : public QObject {
  Q_OBJECT

 public:
  /// The caption of the tree's root; a set cannot be loaded under it either.
  static const QString RootCaption;

  /// Where a set is kept and whether the file it came from held its seal.
  using TEvidence = TSetEvidence;

  /// One history entry: its name, the device it is filed under, its records and its evidence.
  struct TEntry {
    QString Name;
    QString Device;
    TAnalyRec Set;
    TEvidence Evidence;
    /// The chart's last analysis of the set: statistics, first and last time and count of the
    /// records it showed (no measurements). A history file keeps these in its head, so Save
    /// writes them (SetToSave).
    TAnalyRec Figures;
  };

  /// An empty store.
  explicit TRecordSetStore(QObject* parent = nullptr);
  ~TRecordSetStore() override;

  /// Files rec under name (a name from the device and the moment when empty) and makes it the one
  /// on display with the filter off. The set is taken over (its measurements are moved, not
  /// copied). A set of the same name is replaced. Returns the entry's name.
  QString Add(TAnalyRec&& rec, const QString& name = {}, TEvidence evidence = {});
  /// The evidence of the set of that name, or null.
  const TEvidence* EvidenceOf(const QString& name) const;
  /// The set of that name was written to path with this trip block (its seal): it is no longer
  /// unsaved, and its trip block is the one written.
  void MarkSaved(const QString& name, const QString& path, const std::optional<TTripInfo>& trip);
  /// Replaces the evidence of the set of that name (and its trip block, when trip has one).
  void SetEvidence(const QString& name, TSetEvidence evidence, const std::optional<TTripInfo>& trip = std::nullopt);
  /// How many sets are on no disk (downloads whose auto-save failed or was switched off).
  std::size_t UnsavedCount() const;
  /// Makes the set of that name the one on display, the filter off; nothing when it is already
  /// on display or there is no such set.
  void SetCurrent(const QString& name);
  /// Drops every set (the chart window's close command).
  void Clear();

  /// Whether the name is taken: a set, a device or the root carries it.
  bool IsLoaded(const QString& name) const;
  /// The set on display, or null.
  const TAnalyRec* Current() const;
  /// The chart's last analysis of the set on display (no measurements), or null.
  const TAnalyRec* CurrentFigures() const;
  /// Keeps a view's analysis of the set of that name beside it (its statistics of what is shown);
  /// returns the quantities left without a value. The set itself stays as it is.
  TNoValueStats SetFigures(const QString& name, const TShownStats& stats);
  /// The set of that name as a history file keeps it: its measurements with the chart's last
  /// analysis in its head (a copy); an empty set when there is no such entry.
  TAnalyRec SetToSave(const QString& name) const;
  /// The name of the set on display (empty when none).
  const QString& CurrentName() const { return FCurrentName; }
  /// Every entry, in the order they were filed.
  std::vector<const TEntry*> Entries() const;

  /// The time filter of the query.
  const TTimeFilter& Filter() const { return FFilter; }
  /// Shows the set on display through the span from..to (the query).
  void ApplyQuery(double from, double to);
  /// Switches the filter off without showing anything again (a cancelled query, an opened file).
  void DropQuery() { FFilter.FilterActive = false; }
  /// Gives the set on display its own report settings (kept in its trip block).
  void SetReportSettings(const TReportSettings& settings);

 signals:
  /// An entry was filed under device.
  void EntryAdded(const QString& device, const QString& name);
  /// An entry was dropped (replaced by one of the same name, or cleared).
  void EntryRemoved(const QString& name);
  /// The set on display changed; fresh when it was just filed.
  void CurrentChanged(bool fresh);
  /// The query's filter was applied to the set on display.
  void QueryApplied();
  /// The report settings of the set on display changed.
  void ReportSettingsChanged();
  /// What is known of where the set of that name is kept changed (MarkSaved).
  void EvidenceChanged(const QString& name);

 private:
  TEntry* Find(const QString& name) const;

  std::vector<std::unique_ptr<TEntry>> FEntries;
  TEntry* FCurrent = nullptr;
  QString FCurrentName;
  TTimeFilter FFilter;
};
