/*
 * Emits Gone once when an open port goes away. It notices this either by a presence callback
 * polled on a timer or by a udev remove event for the port's device node. Both routes end in Fire,
 * which latches FFired and stops the timer and the notifier, so later ticks or events emit
 * nothing. If the udev monitor cannot be created, filtered to tty or enabled, only the poll is
 * left.
 */
#include "uPortWatch.h"

#include <libudev.h>

#include <QFileInfo>
#include <QSocketNotifier>
#include <cstring>

TPortWatch::TPortWatch(const QString& portPath, std::function<bool(const QString&)> present, int pollMs, bool useUdev,
                       QObject* parent)
    : QObject(parent), FPath(portPath), FPresent(std::move(present)) {
  // udev names the device node; the port may have been opened through a symlink (/dev/serial/by-id/...).
  FCanonical = QFileInfo(portPath).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not resolve, so the path as given is compared
  // instead.
  if (FCanonical.isEmpty()) FCanonical = portPath;
  if (FPresent && pollMs > 0) {
    connect(&FPoll, &QTimer::timeout, this, &TPortWatch::Poll);
    FPoll.start(pollMs);
  }
  if (!useUdev) return;
  FUdev = udev_new();
  if (FUdev) FMonitor = udev_monitor_new_from_netlink(FUdev, "udev");
  // Without udev (a container, no netlink) the poll alone notices the removal.
  if (!FMonitor || udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(FMonitor) < 0) {
    if (FMonitor) udev_monitor_unref(FMonitor);
    FMonitor = nullptr;
    return;
  }
  FNotifier = new QSocketNotifier(udev_monitor_get_fd(FMonitor), QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TPortWatch::OnUdevEvent);
}

TPortWatch::~TPortWatch() {
  // Deleted before the monitor is released, while the descriptor it watches is still open.
  delete FNotifier;
  if (FMonitor) udev_monitor_unref(FMonitor);
  if (FUdev) udev_unref(FUdev);
}

void TPortWatch::Poll() {
  if (!FPresent(FPath)) Fire();
}

void TPortWatch::OnUdevEvent() {
  udev_device* dev = udev_monitor_receive_device(FMonitor);
  if (!dev) return;
  const char* action = udev_device_get_action(dev);
  const char* node = udev_device_get_devnode(dev);
  const bool ours = action && std::strcmp(action, "remove") == 0 && node && QString::fromLocal8Bit(node) == FCanonical;
  udev_device_unref(dev);
  if (ours) Fire();
}

void TPortWatch::Fire() {
  if (FFired) return;
  FFired = true;
  FPoll.stop();
  if (FNotifier) FNotifier->setEnabled(false);
  emit Gone();
}
