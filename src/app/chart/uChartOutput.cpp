#include "uChartOutput.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>

#include "uRecordSeries.h"

namespace {

// A chart that was never laid out on screen is drawn at the main window's start size.
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 700;

// Draws the chart at w x h as an output (a picture, a page): without the value cursor, which
// belongs to the screen, and with the time labels spaced for that width. The screen's view is
// as it was afterwards.
void DrawOutput(QCustomPlot& plot, QCPPainter& painter, int w, int h) {
  QCPLayer* cursor = plot.layer(QStringLiteral("cursor"));
  const bool cursorShown = cursor != nullptr && cursor->visible();
  if (cursor != nullptr) cursor->setVisible(false);
  auto* ticker = dynamic_cast<TTimeTicker*>(plot.xAxis->ticker().data());
  const QMargins m = plot.axisRect()->margins();
  if (ticker != nullptr) ticker->SetLayout(w - m.left() - m.right(), plot.xAxis->tickLabelFont());
  plot.toPainter(&painter, w, h);
  if (ticker != nullptr) ticker->SetLayout(plot.width() - m.left() - m.right(), plot.xAxis->tickLabelFont());
  if (cursor != nullptr) cursor->setVisible(cursorShown);
}

}  // namespace

QByteArray ChartBmp(QCustomPlot& plot) {
  const int w = plot.width() > 0 ? plot.width() : kDefaultWidth;
  const int h = plot.height() > 0 ? plot.height() : kDefaultHeight;
  // White under everything, whatever the widget's own background says; 24 bits as bitmaps are.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QCPPainter painter(&image);
    DrawOutput(plot, painter, w, h);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return {};
  return bytes;
}

bool PrintChart(QCustomPlot& plot, QPrinter& printer) {
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  if (page.isEmpty()) return false;
  // The page is laid out for itself, not copied from the screen: the chart is laid out as if it
  // were 1100 pixels wide and as high as the page's shape allows, so the title and the statistics
  // find their room whatever size the window has.
  const int w = kDefaultWidth;
  const int h = std::clamp(static_cast<int>(w * page.height() / page.width()), kDefaultHeight * 3 / 4, w * 3 / 2);
  QCPPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  // The chart keeps its proportions and fills the page's width or height, whichever comes first;
  // drawn as vectors, its lines and texts are as sharp as the printer makes them.
  const double scale = std::min(page.width() / w, page.height() / h);
  painter.scale(scale, scale);
  DrawOutput(plot, painter, w, h);
  painter.end();
  return true;
}

QByteArray ChartPicture(QCustomPlot& plot, TChartPictureType type, int w, int h) {
  if (w <= 0 || h <= 0) {
    w = plot.width() > 0 ? plot.width() : kDefaultWidth;
    h = plot.height() > 0 ? plot.height() : kDefaultHeight;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  switch (type) {
    case TChartPictureType::Png: {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QCPPainter painter(&image);
        DrawOutput(plot, painter, w, h);
      }
      if (!image.save(&buffer, "PNG")) return {};
      break;
    }
    case TChartPictureType::Svg: {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      svg.setTitle(QStringLiteral("LGR47 chart"));
      QCPPainter painter;
      if (!painter.begin(&svg)) return {};
      painter.setMode(QCPPainter::pmVectorized);
      painter.setMode(QCPPainter::pmNoCaching);
      painter.fillRect(QRect(0, 0, w, h), Qt::white);
      DrawOutput(plot, painter, w, h);
      painter.end();
      break;
    }
    case TChartPictureType::Pdf: {
      // One page of the chart's own size (at 96 dots an inch), its texts as text and its lines as lines.
      QPdfWriter pdf(&buffer);
      pdf.setResolution(96);
      pdf.setPageSize(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setCreator(QStringLiteral("LGR47 Companion"));
      QCPPainter painter;
      if (!painter.begin(&pdf)) return {};
      painter.setMode(QCPPainter::pmVectorized);
      painter.setMode(QCPPainter::pmNoCaching);
      DrawOutput(plot, painter, w, h);
      painter.end();
      break;
    }
  }
  return bytes;
}
