#pragma once

#include <QDialog>
#include <functional>
#include <optional>

/// How a modal dialog is answered: given the dialog (built, not yet shown), a result code, or
/// nullopt to run the dialog's own modal loop. Tests install one so that no person is needed.
using TModalResponder = std::function<std::optional<int>(QDialog& dialog)>;

/// Replaces the responder of every modal dialog of the program; an empty one restores the normal
/// modal loop. Returns the responder that was in place.
TModalResponder SetModalResponder(TModalResponder responder);

/// Runs a dialog modally through the responder: its result code (QDialog::Accepted, Rejected or
/// a button's own code).
int ExecModal(QDialog& dialog);
