#pragma once

#include <QString>
#include <string>

/// A text of the core (UTF-8) as Qt shows it.
inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
