// lgr47-manual: lays the user manual out from its Markdown source into a PDF (a build tool).
//
// Usage: lgr47-manual SOURCE.md OUTPUT.pdf [TITLE]
// Pictures named in the source are found relative to the source's folder.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdio>

namespace {

// Body text: a sans serif that covers Chinese; headings follow the document's own sizes.
const char* const kStyle = R"(
body { font-family: "Noto Sans", "DejaVu Sans", "Noto Sans CJK SC"; font-size: 10pt; }
h1 { font-size: 20pt; color: #1b3f6e; }
h2 { font-size: 15pt; color: #2f6db5; }
h3 { font-size: 12pt; color: #2f6db5; }
code { font-family: "DejaVu Sans Mono", "Noto Sans Mono CJK SC"; }
pre { font-family: "DejaVu Sans Mono", "Noto Sans Mono CJK SC"; font-size: 8.5pt; background: #f2f4f7; }
table { border-collapse: collapse; }
th { background: #dce8f6; }
)";

// Pictures wider than the text are scaled down to its width, keeping their shape.
void FitPictures(QTextDocument& doc, const QString& folder, qreal width) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || !f.charFormat().isImageFormat()) continue;
      QTextImageFormat image = f.charFormat().toImageFormat();
      const QSize size = QImageReader(folder + QLatin1Char('/') + image.name()).size();
      if (!size.isValid() || size.width() <= width) continue;
      image.setWidth(width);
      image.setHeight(width * size.height() / size.width());
      QTextCursor c(&doc);
      c.setPosition(f.position());
      c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(image);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // No display is needed to lay out a document.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fputs("usage: lgr47-manual SOURCE.md OUTPUT.pdf [TITLE]\n", stderr);
    return 2;
  }
  QFile source(args[1]);
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "lgr47-manual: %s: %s\n", qPrintable(args[1]), qPrintable(source.errorString()));
    return 3;
  }
  QTextDocument doc;
  doc.setDefaultStyleSheet(QLatin1String(kStyle));
  doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absolutePath() + QLatin1Char('/')));
  doc.setMarkdown(QString::fromUtf8(source.readAll()));

  QPdfWriter pdf(args[2]);
  pdf.setTitle(args.size() > 3 ? args[3] : QStringLiteral("LGR47 Companion"));
  pdf.setCreator(QStringLiteral("lgr47-manual"));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter);
  pdf.setResolution(144);
  // The document flows over the pages at the writer's resolution; pictures are scaled to fit.
  const QRectF page = pdf.pageLayout().paintRectPixels(pdf.resolution());
  doc.setPageSize(page.size());
  FitPictures(doc, QFileInfo(args[1]).absolutePath(), page.width() * 0.96);
  doc.print(&pdf);
  if (!QFileInfo::exists(args[2])) {
    std::fprintf(stderr, "lgr47-manual: %s was not written\n", qPrintable(args[2]));
    return 3;
  }
  return 0;
}
