/*
 * Keeps a process-wide table of emulated loggers, keyed by their "emu:" port name, and hands out
 * in-process devices for them. Find is the one way into the table: it checks the prefix and
 * returns an existing entry. Failing that, it turns the name into emulator options, builds the
 * logger's state and faults from them, and stores the new line. OpenEmulatedPort wraps a stored
 * line in a TEmuDevice, refusing while the logger is unplugged or another device on it is open.
 * UnplugEmulatedPort and ResetEmulatedPorts hang up the open device, and the reset also empties
 * the table.
 */
#include "uEmuBridges.h"

#include <QPointer>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "uEmuDevice.h"
#include "uEmuOptions.h"

namespace {

const QLatin1String kPrefix("emu:");

struct TEmulated {
  std::unique_ptr<TEmuLine> Line;
  // QPointer becomes null once the device is destroyed, so a freed device is never reached through
  // this field.
  QPointer<TEmuDevice> Device;  // the open line, if any
  // Set by UnplugEmulatedPort and never cleared; only ResetEmulatedPorts removing the entry brings
  // the name back.
  bool Unplugged = false;
};

// Emulated loggers live as long as the program, like loggers left plugged in.
std::map<QString, TEmulated>& Registry() {
  // Built on the first call and kept until the program ends.
  static std::map<QString, TEmulated> registry;
  return registry;
}

// The emulator's command-line arguments of a name: "emu:C,records=10,live" gives
// --model C --records 10 --live.
std::vector<std::string> ArgumentsOf(const QString& portName) {
  std::vector<std::string> args;
  // Everything after the prefix is split on commas. The first item is the model and the rest are
  // key or key=value options, so "emu:B,live,records=5" gives --model B --live --records 5. An
  // empty first item adds no --model.
  const QStringList items = portName.mid(kPrefix.size()).split(QLatin1Char(','));
  const QString model = items.value(0).trimmed();
  if (!model.isEmpty()) {
    args.push_back("--model");
    args.push_back(model.toStdString());
  }
  for (qsizetype i = 1; i < items.size(); ++i) {
    const QString item = items[i].trimmed();
    if (item.isEmpty()) continue;
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    args.push_back("--" + (eq < 0 ? item : item.left(eq)).toStdString());
    if (eq >= 0) args.push_back(item.mid(eq + 1).toStdString());
  }
  return args;
}

TEmulated* Find(const QString& portName, QString* error) {
  if (!IsEmulatedPortName(portName)) {
    if (error) *error = QStringLiteral("not an emulated logger");
    return nullptr;
  }
  auto& registry = Registry();
  auto it = registry.find(portName);
  if (it != registry.end()) return &it->second;
  try {
    const TEmuOptions options = ParseEmuOptions(ArgumentsOf(portName));
    // A help request or a link only has meaning for the standalone emulator, so either makes the
    // name invalid.
    if (options.Help || !options.Link.empty()) throw std::invalid_argument("help and link have no meaning here");
    auto line = std::make_unique<TEmuLine>(BuildEmuState(options, LocalSeconds()));
    for (const TEmuFault& f : options.Faults) line->Logger.AddFault(f);
    line->Logger.SetPace(options.Pace);
    line->Logger.SetLiveLogging(options.Live);
    // The entry is added only after the options parse and the state is built, so a bad name leaves
    // no entry and fails again on every call.
    TEmulated& e = registry[portName];
    e.Line = std::move(line);
    return &e;
  } catch (const std::exception& ex) {
    if (error) *error = QString::fromStdString(ex.what());
    return nullptr;
  }
}

}  // namespace

bool IsEmulatedPortName(const QString& portName) {
  return portName.startsWith(kPrefix);
}

bool IsEmulatedPortPresent(const QString& portName) {
  const TEmulated* e = Find(portName, nullptr);
  return e != nullptr && !e->Unplugged;
}

std::unique_ptr<QIODevice> OpenEmulatedPort(const QString& portName, QString* error) {
  TEmulated* e = Find(portName, error);
  if (e == nullptr) return nullptr;
  if (e->Unplugged) {
    if (error) *error = QStringLiteral("the emulated logger was unplugged");
    return nullptr;
  }
  // Only one open device per logger at a time. A device that was closed but still exists does not
  // block a new one.
  if (e->Device && e->Device->isOpen()) {
    if (error) *error = QStringLiteral("the emulated logger is in use");
    return nullptr;
  }
  // A new connection starts on a line that is up, whatever an earlier one did.
  e->Line->Down = false;
  // The device holds a reference to the line. The line sits in the table behind a unique_ptr, so
  // its address stays the same while the map changes.
  auto device = std::make_unique<TEmuDevice>(*e->Line);
  e->Device = device.get();
  return device;
}

TEmuLine* EmulatedLine(const QString& portName, QString* error) {
  TEmulated* e = Find(portName, error);
  return e != nullptr ? e->Line.get() : nullptr;
}

void UnplugEmulatedPort(const QString& portName) {
  auto& registry = Registry();
  auto it = registry.find(portName);
  if (it == registry.end()) return;
  it->second.Unplugged = true;
  // The hang-up ends the read channel of an open device right away. A later open is refused
  // through Unplugged.
  if (it->second.Device) it->second.Device->HangUp();
}

void ResetEmulatedPorts() {
  // HangUp works on each device's line, so every device is hung up while the lines still exist,
  // before the table is cleared.
  for (auto& [name, e] : Registry())
    if (e.Device) e.Device->HangUp();
  Registry().clear();
}
