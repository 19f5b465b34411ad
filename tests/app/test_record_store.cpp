// The record-set store: filing, replacing, the set on display, the query's filter, and viewers
// that hear of a set's going while it still exists.
#include <QSignalSpy>
#include <QTest>

#include "uRecordSetStore.h"

namespace {

// Builds a set of the given size, with Count matching. Times step by 1/1440 from 45000.0 and
// temperatures by 1 from 20, so the third value is at 45000.0 + 2/1440 with 22.0.
TAnalyRec Set(const char* device, int records) {
  TAnalyRec rec;
  rec.DeviceName = device;
  rec.Model = 2;
  for (int i = 0; i < records; ++i) {
    TAnalyValueRec v;
    v.DateTime = 45000.0 + i / 1440.0;
    v.TempC = 20.0 + i;
    rec.Values.push_back(v);
  }
  rec.Count = records;
  return rec;
}

}  // namespace

class TestRecordStore : public QObject {
  Q_OBJECT

 private slots:
  // Add returns the given name or, with none, one starting with the device name. Each call emits
  // EntryAdded with the device and makes the new set current, flagged true.
  void filesUnderTheDeviceAndShowsTheNewSet() {
    TRecordSetStore store;
    QSignalSpy added(&store, &TRecordSetStore::EntryAdded);
    QSignalSpy current(&store, &TRecordSetStore::CurrentChanged);
    QCOMPARE(store.Add(Set("LAB1", 3), QStringLiteral("a.log")), QStringLiteral("a.log"));
    const QString generated = store.Add(Set("LAB2", 2));
    QVERIFY(generated.startsWith(QStringLiteral("LAB2")));
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("LAB1"));
    QCOMPARE(current.size(), 2);
    QVERIFY(current.last().at(0).toBool());  // fresh
    QCOMPARE(store.CurrentName(), generated);
    QCOMPARE(store.Current()->Values.size(), std::size_t(2));
    // Names of sets, devices and the root are taken; others are free.
    for (const QString& taken : {QStringLiteral("a.log"), QStringLiteral("LAB1"), TRecordSetStore::RootCaption})
      QVERIFY2(store.IsLoaded(taken), qPrintable(taken));
    QVERIFY(!store.IsLoaded(QStringLiteral("b.log")));
  }

  // Adding under a name already used replaces the entry. EntryRemoved comes first, while the old
  // set with its 3 values is still listed.
  void sameNameReplacesAndViewersHearItFirst() {
    TRecordSetStore store;
    store.Add(Set("LAB1", 3), QStringLiteral("a.log"));
    std::size_t seen = 0;
    QObject::connect(&store, &TRecordSetStore::EntryRemoved, [&](const QString& name) {
      // The entry still exists while its viewers hear of its going.
      for (const auto& e : store.Entries())
        if (e->Name == name) seen = e->Set.Values.size();
    });
    store.Add(Set("LAB9", 5), QStringLiteral("a.log"));
    QCOMPARE(seen, std::size_t(3));
    QCOMPARE(store.Entries().size(), std::size_t(1));
    QCOMPARE(store.Entries().front()->Device, QStringLiteral("LAB9"));
    QCOMPARE(store.Current()->Values.size(), std::size_t(5));
  }

  // The query turns the filter on. Choosing the set already shown changes nothing, choosing
  // another emits CurrentChanged with false and drops the filter, and an unknown name is ignored.
  void choosingASetTurnsTheQueryOff() {
    TRecordSetStore store;
    store.Add(Set("LAB1", 3), QStringLiteral("a.log"));
    store.Add(Set("LAB1", 4), QStringLiteral("b.log"));
    QSignalSpy query(&store, &TRecordSetStore::QueryApplied);
    QSignalSpy current(&store, &TRecordSetStore::CurrentChanged);
    // 45000.0 to 45000.5 covers every value of both sets.
    store.ApplyQuery(45000.0, 45000.5);
    QCOMPARE(query.size(), 1);
    QVERIFY(store.Filter().FilterActive);
    store.SetCurrent(QStringLiteral("b.log"));  // already on display: nothing happens
    QCOMPARE(current.size(), 0);
    QVERIFY(store.Filter().FilterActive);
    store.SetCurrent(QStringLiteral("a.log"));
    QCOMPARE(current.size(), 1);
    QVERIFY(!current.last().at(0).toBool());
    QVERIFY(!store.Filter().FilterActive);
    store.SetCurrent(QStringLiteral("none.log"));
    QCOMPARE(store.CurrentName(), QStringLiteral("a.log"));
  }

  void clearDropsEverySet() {
    TRecordSetStore store;
    store.Add(Set("LAB1", 3), QStringLiteral("a.log"));
    store.Add(Set("LAB2", 3), QStringLiteral("b.log"));
    QSignalSpy removed(&store, &TRecordSetStore::EntryRemoved);
    QSignalSpy current(&store, &TRecordSetStore::CurrentChanged);
    // Clear emits one EntryRemoved for each set but only one CurrentChanged, which leaves no
    // current set.
    store.Clear();
    QCOMPARE(removed.size(), 2);
    QCOMPARE(current.size(), 1);
    QVERIFY(store.Current() == nullptr);
    QVERIFY(store.CurrentName().isEmpty());
    QVERIFY(store.Entries().empty());
    QVERIFY(!store.IsLoaded(QStringLiteral("a.log")));
  }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "test_record_store.moc"
