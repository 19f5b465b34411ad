/*
 * Gives the chart window's strips, fonts, limit colours and tree icons their look, using the
 * tables in the header. A strip takes a TStripLook through its palette and font, and each is
 * changed only where it differs. Fonts are built from ordered family lists, and the CJK face is
 * picked by the language code passed in.
 */
#include "uChartLook.h"

#include <QLabel>
#include <QPalette>

#include "uCommandImages.h"

void SetStripLook(QLabel* strip, const TStripLook& look) {
  // The palette and font are cheap to change, unlike a style sheet, which restyles the label each
  // time it is set.
  QPalette p = strip->palette();
  // Setting the palette only when a colour differs avoids a palette change event on each call; the
  // same test guards the font below.
  if (p.color(QPalette::Window) != look.Back || p.color(QPalette::WindowText) != look.Text) {
    p.setColor(QPalette::Window, look.Back);
    p.setColor(QPalette::WindowText, look.Text);
    strip->setPalette(p);
  }
  if (strip->font().bold() != look.Bold) {
    QFont f = strip->font();
    f.setBold(look.Bold);
    strip->setFont(f);
  }
  // Without auto fill the label paints no background, so the Window colour set above would not
  // show.
  strip->setAutoFillBackground(true);
}

void ShowStrip(QLabel* strip, const QString& text, const TStripLook& look) {
  strip->setText(text);
  strip->setAccessibleDescription(text);
  SetStripLook(strip, look);
  strip->show();
}

// Any channel other than temperature and humidity takes the pressure series' colour.
int SeriesOfLimit(const TLimit& l) {
  return l.Channel == TLimitChannel::Temperature ? csTempC
         : l.Channel == TLimitChannel::Humidity  ? csHumidity
                                                 : csPressure;
}

namespace {

QStringList SerifFamilies(int langCode) {
  // Code 1028 picks the TC face; any other code, including 0, picks the SC face.
  const QString cjk = langCode == 1028 ? QStringLiteral("Noto Serif CJK TC") : QStringLiteral("Noto Serif CJK SC");
  // The order is the fallback order: a face missing on the system passes to the next one.
  return {QStringLiteral("Times New Roman"), QStringLiteral("Nimbus Roman"), cjk};
}

}  // namespace

QFont ChartFont(int langCode, int pixels, bool bold) {
  QFont f;
  f.setFamilies(SerifFamilies(langCode));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

QFont SubTitleFont(int langCode) {
  // The CJK mono face keeps a Chinese character at two columns.
  QFont f;
  const QString cjk =
      langCode == 1028 ? QStringLiteral("Noto Sans Mono CJK TC") : QStringLiteral("Noto Sans Mono CJK SC");
  f.setFamilies({cjk, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(13);
  return f;
}

QIcon NodeIcon(int image, int selected) {
  QIcon icon;
  // Both sizes are given for each state, so the tree can pick a sharp pixmap at either icon size.
  for (const QSize& size : {QSize(16, 16), QSize(32, 32)}) {
    icon.addPixmap(CommandImage(image).pixmap(size), QIcon::Normal);
    icon.addPixmap(CommandImage(selected).pixmap(size), QIcon::Selected);
  }
  return icon;
}
