#pragma once

#include <QString>

// Where LaunchPad finds the installers on its medium. The medium is the launcher's own folder with
// the sub-folders driver/ and soft/ beside it; every path is built from the launcher's folder, never
// from the current folder, so the launcher works however it was started.

/// The folder of the program file programFile, absolute and ending with "/"; empty when programFile
/// is empty (the launcher then finds nothing rather than falling back to the current folder).
QString ExeFolderOf(const QString& programFile);

/// The port-access installer for the machine: driver/CP210xVCPInstaller_x64 on a 64-bit machine,
/// driver/CP210xVCPInstaller_x86 otherwise, below exePath (a folder ending with "/"); empty when
/// exePath is empty.
QString DriverInstallerPath(const QString& exePath, bool is64);

/// The application's installer soft/Setup below exePath; empty when exePath is empty.
QString SoftInstallerPath(const QString& exePath);

/// Whether path names an existing file (a folder of that name does not count). Only absolute paths
/// count, so an empty launcher folder can never make a relative path look up the current folder.
bool InstallerExists(const QString& path);
