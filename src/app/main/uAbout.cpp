/*
 * Builds the about box at fixed positions: a banner painted at run time across the top, four
 * labels right of the icon filled from the language table, and an OK button that accepts. Banner
 * fills a diagonal gradient, draws a faint wavy line and paints the application icon over it. The
 * caption and button text come from BuiltinText and fall back to English when it returns an empty
 * string.
 */
#include "uAbout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

#include "uAppServices.h"
#include "uCommandImages.h"
#include "uLangIniObj.h"

namespace {

// The dialog's size and the banner's height in pixels; every label's y below is counted from
// kPictureHeight.
constexpr int kWidth = 379;
constexpr int kHeight = 239;
constexpr int kPictureHeight = 92;

// The picture across the top: the program's icon on a blue band with a faint curve.
QPixmap Banner() {
  // The pixmap's contents start undefined; the fillRect below covers all of it.
  QPixmap pm(kWidth, kPictureHeight);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, kWidth, kPictureHeight);
  g.setColorAt(0, QColor(0x2f, 0x6d, 0xb5));
  g.setColorAt(1, QColor(0x1b, 0x3f, 0x6e));
  p.fillRect(pm.rect(), g);
  QPainterPath curve;
  curve.moveTo(0, 70);
  // y is 60 at x 0 and about 55.6 at x 376, a wave of height 18 drifting up to the right. The path
  // starts at y 70, so its first segment is a short vertical stroke at the left edge.
  for (int x = 0; x <= kWidth; x += 8) curve.lineTo(x, 60 - 18 * std::sin(x / 38.0) - x / 30.0);
  p.setPen(QPen(QColor(255, 255, 255, 70), 3));
  p.drawPath(curve);
  ApplicationIcon().paint(&p, QRect(16, 14, 64, 64));
  return pm;
}

}  // namespace

TAboutBoxFrm::TAboutBoxFrm(const TAppServices& services, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBoxFrm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kWidth, kHeight);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgPicture"));
  picture->setGeometry(0, 0, kWidth, kPictureHeight);
  picture->setPixmap(Banner());

  const TLangIniObj& lang = services.Lang();
  // Reads a std::string field of the language table through a pointer to member and passes it to
  // Q.
  auto text = [&lang](const std::string TLangIniObj::*field) { return Q(lang.*field); };
  auto label = [this](const char* name, int y, int h) {
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    // x 96 clears the 16 + 64 px icon; a width of 379 - 110 = 269 ends the labels at 365, leaving
    // a 14 px right margin.
    l->setGeometry(96, y, kWidth - 110, h);
    return l;
  };
  // The labels sit at y 100, 122, 142 and 162; the 40 px comments end at 202, above the OK button
  // at 205.
  lblProduct = label("lblProduct", kPictureHeight + 8, 20);
  QFont bold = lblProduct->font();
  bold.setBold(true);
  bold.setPixelSize(14);
  lblProduct->setFont(bold);
  lblProduct->setText(text(&TLangIniObj::KQBrand));
  lblVersion = label("lblVersion", kPictureHeight + 30, 18);
  lblVersion->setText(Q(lang.VersionText));
  lblCopyright = label("lblCopyright", kPictureHeight + 50, 18);
  lblCopyright->setText(text(&TLangIniObj::KQCopyright));
  lblComments = label("lblComments", kPictureHeight + 70, 40);
  lblComments->setWordWrap(true);
  lblComments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblComments->setText(text(&TLangIniObj::KQComments));

  OKButton = new QPushButton(this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  // 379 / 2 - 38 = 151 and a 75 px width place the button about the middle of the dialog.
  OKButton->setGeometry(kWidth / 2 - 38, kHeight - 34, 75, 25);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  const QString caption = services.BuiltinText("關於...", "About...", "关于...");
  const QString ok = services.BuiltinText("確定", "OK", "确定");
  setWindowTitle(caption.isEmpty() ? QStringLiteral("About") : caption);
  OKButton->setText(ok.isEmpty() ? QStringLiteral("OK") : ok);
}
