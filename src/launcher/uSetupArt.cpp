/*
 * Paints the setup window's artwork in code with QPainter: a 568 x 470 background picture and an
 * icon in several sizes. DrawSetupPicture opens one antialiased painter on an image and hands it
 * in turn to the background, chart, logger and title helpers, so each later layer covers the
 * earlier ones. Each helper sets the pen, brush or font it needs before drawing, and none saves or
 * restores painter state. DrawSetupIcon renders one drawing laid out on a 64-unit grid at each
 * icon size by scaling the painter, so every pixmap shows the same shapes.
 */
#include "uSetupArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <cmath>

namespace {

// Picture size in pixels. DrawBackground fills exactly this area, and DrawLogger ends the cable 4
// pixels past the right edge so that its round cap falls outside the picture.
constexpr int kWidth = 568;
constexpr int kHeight = 470;

/// A smooth curve through y = base + amp * sin(...) across [left, right], as a chart line.
QPainterPath Curve(double left, double right, double base, double amp, double phase, double waves) {
  QPainterPath path;
  // Sampling 121 points (steps 0 to 120, both ends included) joined by straight segments gives a
  // line that reads as smooth at this size. For example, with left 222 and right 540, step 60
  // gives t 0.5 and x 381.
  const int steps = 120;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = left + t * (right - left);
    // The first sine makes `waves` full periods across the span. The second adds irregularity: it
    // has 0.35 of the amplitude, a fixed 7 radians across the span and a phase of 3.1 times the
    // first. Base is an absolute y in pixels, and y grows downward, so a positive sine moves the
    // point down.
    const double y = base + amp * std::sin(phase + t * waves * 2 * M_PI) + 0.35 * amp * std::sin(3.1 * phase + t * 7.0);
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  return path;
}

// Layers a vertical opaque gradient, a translucent white radial glow and a faint rounded panel at
// the top left where the buttons sit. The glow is filled over the whole picture, but its end
// colour has alpha 0, so outside its 260-pixel radius nothing changes.
void DrawBackground(QPainter& p) {
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0.0, QColor(0x0b, 0x2e, 0x4f));
  sky.setColorAt(0.6, QColor(0x13, 0x55, 0x7a));
  sky.setColorAt(1.0, QColor(0x1d, 0x7a, 0x8c));
  p.fillRect(0, 0, kWidth, kHeight, sky);

  // A soft light behind the chart.
  QRadialGradient glow(QPointF(390, 170), 260);
  glow.setColorAt(0.0, QColor(255, 255, 255, 46));
  glow.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.fillRect(0, 0, kWidth, kHeight, glow);

  // A calm band behind the buttons.
  p.setPen(Qt::NoPen);
  // The pen was cleared just before, so the panel has no outline. Alpha 30 of 255 keeps it faint.
  p.setBrush(QColor(255, 255, 255, 30));
  p.drawRoundedRect(QRectF(12, 26, 179, 148), 10, 10);
}

// Draws a dark translucent panel 10 pixels larger than the area on every side, then a 5 x 8 grid,
// then three decorative curves. The curve bases 82, 140 and 192 are absolute y values inside the
// area's 36 to 226 span, and the curves show no data.
void DrawChart(QPainter& p) {
  const QRectF area(222, 36, 318, 190);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(6, 24, 40, 120));
  p.drawRoundedRect(area.adjusted(-10, -10, 10, 10), 8, 8);

  p.setPen(QPen(QColor(255, 255, 255, 38), 1));
  for (int i = 0; i <= 5; ++i) {
    // i * height / 5 for i from 0 to 5 puts the lines at 36, 74, 112, 150, 188 and 226, so the
    // last one lies on the bottom edge.
    const double y = area.top() + i * area.height() / 5;
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  for (int i = 0; i <= 8; ++i) {
    const double x = area.left() + i * area.width() / 8;
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }

  // The brush is cleared because drawPath would otherwise fill the region enclosed by each open
  // curve.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xff, 0x8a, 0x3d), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Curve(area.left(), area.right(), 82, 26, 0.4, 1.3));
  p.setPen(QPen(QColor(0x5f, 0xd3, 0xf3), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Curve(area.left(), area.right(), 140, 22, 2.2, 1.1));
  p.setPen(QPen(QColor(0x9b, 0xe5, 0x6a), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Curve(area.left(), area.right(), 192, 9, 1.0, 0.6));
}

// Painted back to front: cable, plug, body, display, name plate. The plug covers the cable's start
// at x 186, and the body, which ends at x 172, overlaps the plug's left 4 pixels so that the plug
// looks inserted.
void DrawLogger(QPainter& p) {
  // The cable from the logger's plug out to the right edge, where the computer would be.
  QPainterPath cable;
  cable.moveTo(186, 318);
  cable.cubicTo(260, 318, 270, 380, 340, 380);
  // The cable ends 4 pixels beyond the right edge so that its round cap is cut off by the picture
  // border.
  cable.cubicTo(420, 380, 470, 330, kWidth + 4, 330);
  p.setBrush(Qt::NoBrush);
  // The same path is stroked twice, 7 pixels dark and then 3 pixels lighter on top, which leaves a
  // 2-pixel dark rim on each side of the cable.
  p.setPen(QPen(QColor(20, 20, 24), 7, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(cable);
  p.setPen(QPen(QColor(90, 96, 104), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(cable);

  // The USB plug.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 204, 210));
  p.drawRoundedRect(QRectF(168, 306, 22, 24), 3, 3);

  // The logger's body.
  const QRectF body(40, 252, 132, 132);
  QLinearGradient shell(body.topLeft(), body.bottomRight());
  shell.setColorAt(0.0, QColor(0xf4, 0xf6, 0xf8));
  shell.setColorAt(1.0, QColor(0xb9, 0xc3, 0xcc));
  p.setPen(QPen(QColor(40, 60, 80), 1.5));
  p.setBrush(shell);
  p.drawRoundedRect(body, 18, 18);

  // Its display: temperature, humidity and pressure.
  const QRectF lcd(54, 268, 104, 68);
  p.setPen(QPen(QColor(30, 50, 40), 1));
  p.setBrush(QColor(0xb8, 0xd8, 0xa8));
  p.drawRoundedRect(lcd, 5, 5);
  // If this family is not installed, Qt substitutes another font, so the width of the digits can
  // vary between systems.
  QFont digits(QStringLiteral("DejaVu Sans Mono"));
  digits.setPixelSize(15);
  digits.setBold(true);
  p.setFont(digits);
  p.setPen(QColor(0x1d, 0x33, 0x25));
  // The display shows fixed text made for the picture; nothing is read from a device.
  p.drawText(lcd.adjusted(8, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("23.5") + QChar(0x00B0) + 'C');
  digits.setPixelSize(12);
  digits.setBold(false);
  p.setFont(digits);
  p.drawText(lcd.adjusted(8, 26, -6, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("48.2 %RH"));
  p.drawText(lcd.adjusted(8, 44, -6, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("1013 hPa"));

  // The name plate and the status light.
  QFont plate(QStringLiteral("DejaVu Sans"));
  plate.setPixelSize(13);
  plate.setBold(true);
  p.setFont(plate);
  p.setPen(QColor(0x24, 0x3b, 0x53));
  p.drawText(QRectF(54, 344, 80, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("LGR47"));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3c, 0xc8, 0x5a));
  p.drawEllipse(QPointF(146, 357), 5, 5);
}

// The title sits in the box 392 to 432 and the subtitle in 430 to 454, both inside the 470-pixel
// height. Both are right-aligned to x 550, clear of the logger on the left.
void DrawTitle(QPainter& p) {
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(255, 255, 255, 235));
  p.drawText(QRectF(200, 392, 350, 40), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("LGR47 Companion"));
  QFont subtitle(QStringLiteral("DejaVu Sans"));
  subtitle.setPixelSize(14);
  p.setFont(subtitle);
  p.setPen(QColor(255, 255, 255, 190));
  p.drawText(QRectF(200, 430, 350, 24), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Installation of the data logger software"));
}

// Lays out the drawing on a 64 x 64 grid and scales by size / 64. At 16 pixels the scale is 0.25,
// so the 6-unit chart line becomes 1.5 pixels wide. The transparent fill keeps the corners outside
// the rounded tile see-through.
QPixmap DrawIconAt(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient tile(0, 0, 0, 64);
  tile.setColorAt(0.0, QColor(0x13, 0x55, 0x7a));
  tile.setColorAt(1.0, QColor(0x1d, 0x7a, 0x8c));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  QPainterPath line;
  line.moveTo(10, 42);
  line.lineTo(22, 30);
  line.lineTo(32, 36);
  line.lineTo(44, 18);
  line.lineTo(54, 24);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xff, 0x8a, 0x3d), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(line);
  p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 52), QPointF(54, 52));
  return pixmap;
}

}  // namespace

// The image is not filled before painting. DrawBackground's opaque gradient covers every pixel, so
// the image's initial contents never show. The call order sets the stacking: background, chart,
// logger, title.
QImage DrawSetupPicture() {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawBackground(p);
  DrawChart(p);
  DrawLogger(p);
  DrawTitle(p);
  return image;
}

QIcon DrawSetupIcon() {
  QIcon icon;
  // Adding one pixmap per size lets QIcon pick an exactly matching one for each requested size
  // instead of scaling a single image.
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIconAt(size));
  return icon;
}
