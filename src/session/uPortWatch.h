#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSocketNotifier;
struct udev;
struct udev_monitor;

/// Watches one open port for going away: its node is polled and udev remove events are matched.
class TPortWatch : public QObject {
  Q_OBJECT

 public:
  /// Watches portPath; present tells whether it is still there, checked every pollMs milliseconds.
  TPortWatch(const QString& portPath, std::function<bool(const QString&)> present, int pollMs, bool useUdev,
             QObject* parent = nullptr);
  ~TPortWatch() override;

 signals:
  /// The port went away (emitted once).
  void Gone();

 private:
  void Poll();
  void OnUdevEvent();
  void Fire();

  QString FPath;
  QString FCanonical;
  std::function<bool(const QString&)> FPresent;
  QTimer FPoll;
  udev* FUdev = nullptr;
  udev_monitor* FMonitor = nullptr;
  QSocketNotifier* FNotifier = nullptr;
  bool FFired = false;
};
