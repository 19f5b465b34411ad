/*
 * Keeps the run's record sets as owned entries in the order they were filed, together with a raw
 * pointer and name for the set on display and the query's time filter. Add files a set, replacing
 * any set of the same name, and makes it current; SetCurrent and Clear move or drop the display.
 * Every change is announced by a signal, and a removal is emitted while the entry still exists.
 * Calls that take an unknown name do nothing, or answer null, an empty set or the stats' NoValue.
 */
#include "uRecordSetStore.h"

#include <algorithm>

#include "uDateTime.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetName.h"

const QString TRecordSetStore::RootCaption = QStringLiteral("Log Files");

TRecordSetStore::TRecordSetStore(QObject* parent) : QObject(parent) {}

TRecordSetStore::~TRecordSetStore() = default;

namespace {

// A set's head without its measurements.
TAnalyRec FiguresOf(const TAnalyRec& set) {
  TAnalyRec f;
  f.Stats = set.Stats;
  f.FirstTime = set.FirstTime;
  f.LastTime = set.LastTime;
  f.Model = set.Model;
  f.Count = set.Count;
  f.DeviceName = set.DeviceName;
  f.FileName = set.FileName;
  return f;
}

}  // namespace

// A linear search; Add replaces a set of the same name, so at most one entry carries each name.
TRecordSetStore::TEntry* TRecordSetStore::Find(const QString& name) const {
  for (const auto& e : FEntries)
    if (e->Name == name) return e.get();
  return nullptr;
}

QString TRecordSetStore::Add(TAnalyRec&& rec, const QString& name, TEvidence evidence) {
  // With no name given, the name comes from the device name and the local time now, encoded as 0
  // when encoding fails.
  const QString entryName =
      name.isEmpty() ? QString::fromStdString(RecordSetName(rec.DeviceName, EncodeDateTime(LocalNow()).value_or(0)))
                     : name;
  // A set of the same name is replaced. Its viewers hear of it while it still exists, so nothing
  // reads it once it is gone.
  if (TEntry* old = Find(entryName)) {
    // The current pointer is dropped before the erase below destroys its entry; otherwise it would
    // dangle.
    if (old == FCurrent) {
      FCurrent = nullptr;
      FCurrentName.clear();
    }
    emit EntryRemoved(entryName);
    std::erase_if(FEntries, [old](const auto& e) { return e.get() == old; });
  }
  auto entry = std::make_unique<TEntry>();
  entry->Name = entryName;
  entry->Device = QString::fromStdString(rec.DeviceName);
  entry->Set = MakeEntry(std::move(rec), entryName.toStdString());
  // Taken from the stored set after MakeEntry has built it, so the head matches what is kept.
  entry->Figures = FiguresOf(entry->Set);
  entry->Evidence = std::move(evidence);
  FCurrent = entry.get();
  FCurrentName = entryName;
  FFilter.FilterActive = false;
  FEntries.push_back(std::move(entry));
  emit EntryAdded(FCurrent->Device, entryName);
  emit CurrentChanged(true);
  return entryName;
}

const TRecordSetStore::TEvidence* TRecordSetStore::EvidenceOf(const QString& name) const {
  const TEntry* e = Find(name);
  return e != nullptr ? &e->Evidence : nullptr;
}

void TRecordSetStore::MarkSaved(const QString& name, const QString& path, const std::optional<TTripInfo>& trip) {
  TEntry* e = Find(name);
  if (e == nullptr) return;
  e->Evidence.Unsaved = false;
  e->Evidence.SavedPath = path;
  // From now on the set is the file just written, sealed as it was written.
  e->Evidence.Opened = false;
  e->Evidence.Note.clear();
  if (trip) e->Set.Trip = trip;
  emit EvidenceChanged(name);
}

void TRecordSetStore::SetEvidence(const QString& name, TSetEvidence evidence, const std::optional<TTripInfo>& trip) {
  TEntry* e = Find(name);
  if (e == nullptr) return;
  e->Evidence = std::move(evidence);
  if (trip) e->Set.Trip = trip;
  emit EvidenceChanged(name);
}

std::size_t TRecordSetStore::UnsavedCount() const {
  return static_cast<std::size_t>(
      std::count_if(FEntries.begin(), FEntries.end(), [](const auto& e) { return e->Evidence.Unsaved; }));
}

void TRecordSetStore::SetCurrent(const QString& name) {
  TEntry* e = Find(name);
  // The check compares names, so reselecting the current set neither resets the filter nor emits a
  // signal.
  if (e == nullptr || name == FCurrentName) return;
  FCurrent = e;
  FCurrentName = name;
  FFilter.FilterActive = false;
  emit CurrentChanged(false);
}

void TRecordSetStore::Clear() {
  const bool hadCurrent = FCurrent != nullptr;
  FCurrent = nullptr;
  FCurrentName.clear();
  FFilter.FilterActive = false;
  // The entries still exist while their viewers hear of their going.
  std::vector<std::unique_ptr<TEntry>> gone;
  // The swap leaves the store empty before any signal goes out; the entries die only when gone
  // leaves scope.
  gone.swap(FEntries);
  for (const auto& e : gone) emit EntryRemoved(e->Name);
  if (hadCurrent) emit CurrentChanged(false);
}

bool TRecordSetStore::IsLoaded(const QString& name) const {
  // A name is taken when it matches a set's name or a device's name, as well as the root caption.
  if (name == RootCaption) return true;
  return std::any_of(FEntries.begin(), FEntries.end(),
                     [&](const auto& e) { return e->Name == name || e->Device == name; });
}

std::vector<const TRecordSetStore::TEntry*> TRecordSetStore::Entries() const {
  std::vector<const TEntry*> out;
  out.reserve(FEntries.size());
  for (const auto& e : FEntries) out.push_back(e.get());
  return out;
}

const TAnalyRec* TRecordSetStore::CurrentFigures() const {
  return FCurrent != nullptr ? &FCurrent->Figures : nullptr;
}

TNoValueStats TRecordSetStore::SetFigures(const QString& name, const TShownStats& stats) {
  TEntry* e = Find(name);
  // For an unknown name the stats' NoValue comes back unchanged and nothing is stored.
  return e != nullptr ? StoreStats(e->Figures, stats) : stats.NoValue;
}

TAnalyRec TRecordSetStore::SetToSave(const QString& name) const {
  const TEntry* e = Find(name);
  if (e == nullptr) return {};
  // Model, device name and file name stay as they are in the set; only stats, times and count come
  // from Figures.
  TAnalyRec rec = e->Set;
  rec.Stats = e->Figures.Stats;
  rec.FirstTime = e->Figures.FirstTime;
  rec.LastTime = e->Figures.LastTime;
  rec.Count = e->Figures.Count;
  return rec;
}

const TAnalyRec* TRecordSetStore::Current() const {
  return FCurrent != nullptr ? &FCurrent->Set : nullptr;
}

void TRecordSetStore::SetReportSettings(const TReportSettings& settings) {
  if (FCurrent == nullptr) return;
  // A set without a trip block gets an empty one, so the settings have a place to go.
  if (!FCurrent->Set.Trip) FCurrent->Set.Trip = TTripInfo{};
  FCurrent->Set.Trip->Settings = settings;
  emit ReportSettingsChanged();
}

void TRecordSetStore::ApplyQuery(double from, double to) {
  // The filter is set and announced even when no set is on display.
  FFilter = {true, from, to};
  emit QueryApplied();
}
