/*
 * Builds the installer paths by joining strings onto the launcher's folder, so each path needs the
 * trailing "/" that ExeFolderOf always adds.
 */
#include "uLaunchPaths.h"

#include <QDir>
#include <QFileInfo>

QString ExeFolderOf(const QString& programFile) {
  if (programFile.isEmpty()) return {};
  QString folder = QFileInfo(programFile).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');  // "/" itself already ends with it
  return folder;
}

QString DriverInstallerPath(const QString& exePath, bool is64) {
  if (exePath.isEmpty()) return {};
  return exePath +
         (is64 ? QStringLiteral("driver/CP210xVCPInstaller_x64") : QStringLiteral("driver/CP210xVCPInstaller_x86"));
}

QString SoftInstallerPath(const QString& exePath) {
  if (exePath.isEmpty()) return {};
  return exePath + QStringLiteral("soft/Setup");
}

bool InstallerExists(const QString& path) {
  // The empty check comes first. A relative path is refused even if such a file exists under the
  // current folder.
  return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isFile();
}
