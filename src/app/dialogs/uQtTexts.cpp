/*
 * Installs Qt's own translation catalogue for one of two Chinese locales while the object lives,
 * and removes it on destruction.
 */
#include "uQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

TQtTexts::TQtTexts(int langCode) {
  QLocale locale;
  if (langCode == 2052)
    locale = QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  else if (langCode == 1028)
    locale = QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  else
    return;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" is the catalogue of every Qt module's catalogue (qtbase for the dialogs and buttons).
  auto translator = std::make_unique<QTranslator>();
  // The translator is kept only if both loading and installing succeed; otherwise it is destroyed
  // here and Installed stays false.
  if (translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
      QCoreApplication::installTranslator(translator.get()))
    FTranslators.push_back(std::move(translator));
}

TQtTexts::~TQtTexts() {
  for (const auto& t : FTranslators) QCoreApplication::removeTranslator(t.get());
}
