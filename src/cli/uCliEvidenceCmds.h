#pragma once

#include <optional>
#include <span>
#include <string>

#include "uAnalyRec.h"
#include "uAuditLog.h"
#include "uCliEnv.h"
#include "uCliOptions.h"

/// The commands that show the evidence kept for record sets and loggers: verify and audit.
std::span<const TCliCommand> EvidenceCommands();

/// The installation's audit log as the tool writes it.
TAuditLog CliAuditLog(const TCliEnv& env);

/// Appends a line for an action on a record set (save, export, report), naming the logger of its
/// trip block; false with a message on stderr when the line cannot be written.
bool AuditFileAction(const TCliEnv& env, const std::string& action, const std::string& file,
                     const std::optional<TTripInfo>& trip = std::nullopt);
