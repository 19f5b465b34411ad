/*
 * Builds the real platform, where each callback forwards to the system functions for bridge
 * discovery, tty presence, port opening and the permission check.
 */
#include "uSessionPlatform.h"

#include <QSerialPort>

#include "uSerialPortAdapter.h"

TSessionPlatform TSessionPlatform::System() {
  TSessionPlatform p;
  p.ListBridges = [] { return ::ListBridges(SystemBridgeSources()); };
  p.PortPresent = [](const QString& name) { return ::IsPortPresent(name); };
  p.OpenPort = [](const QString& name, QString* error) -> std::unique_ptr<QIODevice> {
    return OpenLoggerPort(name, error);
  };
  p.AccessDenied = [](const QString& name) { return PortAccessDenied(name); };
  return p;
}
