#include "uStartInstaller.h"

#include <QProcess>
#include <QStringList>

void StartInstaller(const QString& path) {
  // The program and its (empty) argument list are passed apart, so a medium mounted at a path with
  // blanks or quotes is never split into words; an empty working folder keeps the current one.
  // startDetached reparents the child, so no zombie is left when it ends.
  const bool started = QProcess::startDetached(path, QStringList{}, QString{});
  static_cast<void>(started);
}
