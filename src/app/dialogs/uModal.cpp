#include "uModal.h"

#include <utility>

namespace {

TModalResponder& Responder() {
  static TModalResponder responder;
  return responder;
}

}  // namespace

TModalResponder SetModalResponder(TModalResponder responder) {
  return std::exchange(Responder(), std::move(responder));
}

int ExecModal(QDialog& dialog) {
  // A copy: the responder may replace itself while it answers.
  const TModalResponder responder = Responder();
  if (responder) {
    if (const std::optional<int> answer = responder(dialog)) {
      dialog.setResult(*answer);
      return *answer;
    }
  }
  return dialog.exec();
}
