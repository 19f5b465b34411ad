#pragma once

#include <QString>

/// Starts the installer at path as a program of its own and returns at once. No arguments are passed,
/// the installer inherits the current folder and the environment, and LaunchPad neither waits for it
/// nor looks at whether it could be started: the installer reports for itself.
void StartInstaller(const QString& path);
