#pragma once

#include <QObject>
#include <QTranslator>
#include <memory>
#include <vector>

/// Qt's own texts (file, print and print-setup dialogs, standard buttons, context menus) in the
/// program's language: the translations the distribution ships for Qt (Debian's
/// qt6-translations-l10n), installed for as long as this object lives.
class TQtTexts {
 public:
  /// Installs Qt's translations for the language code (2052 Simplified and 1028 Traditional
  /// Chinese; other codes keep Qt's English). A missing translation changes nothing.
  explicit TQtTexts(int langCode);
  ~TQtTexts();
  TQtTexts(const TQtTexts&) = delete;
  TQtTexts& operator=(const TQtTexts&) = delete;

  /// Whether a translation of Qt's texts was found and installed.
  bool Installed() const { return !FTranslators.empty(); }

 private:
  std::vector<std::unique_ptr<QTranslator>> FTranslators;
};
