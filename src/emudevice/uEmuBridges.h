#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

struct TEmuLine;

/// Emulated loggers inside the program, reached as virtual bridges named "emu:...".
///
/// A name is "emu:" followed by the model letter and, separated by commas, options of lgr47-emu
/// without their dashes ("emu:C", "emu:B,records=1440,interval=60,live"). Each name is one logger
/// for the whole run: it is made on first use and keeps its state (records, parameters, offsets)
/// across disconnects, as a logger left plugged in does.

/// Whether a port name names an emulated logger.
bool IsEmulatedPortName(const QString& portName);

/// Whether an emulated logger of that name is plugged in (a valid name that was not unplugged).
bool IsEmulatedPortPresent(const QString& portName);

/// Opens the line to the emulated logger of that name; null and a reason when the name is not valid.
std::unique_ptr<QIODevice> OpenEmulatedPort(const QString& portName, QString* error = nullptr);

/// The line of the emulated logger of that name (made on first use); null when the name is not valid.
TEmuLine* EmulatedLine(const QString& portName, QString* error = nullptr);

/// Pulls the emulated logger out: its open line ends and the name is no longer present.
void UnplugEmulatedPort(const QString& portName);

/// Forgets every emulated logger (tests start from a fresh one).
void ResetEmulatedPorts();
