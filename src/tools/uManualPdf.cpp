// lgr47-manual: lays the user manual out from its Markdown source into a PDF (a build tool).
//
// Usage: lgr47-manual [--version TEXT] SOURCE.md OUTPUT.pdf [TITLE]
//
// The source may begin with a block of "key: value" lines between two "---" lines:
//   title, subtitle   the title page (TITLE on the command line replaces title)
//   cover             a picture on the title page
//   edition           the version line of the title page, %1 = the --version text
//   contents          the heading of the table of contents
//   page              the footer, %1 = page number, %2 = page count
//   missing           the text shown for a picture that is not there yet, %1 = its file name
//   font, monofont    font families, separated by commas
// Level 1 headings are numbered chapters, each starting a page; level 2 headings are numbered
// sections; both are listed in the table of contents. Pictures are found relative to the
// source's folder and scaled to fit the page; a picture's title may give its size as a percentage
// of its screen size (![text](images/a.png "70%")). A picture that is missing is reported and
// replaced by the "missing" text, so the manual can name pictures that come later. The PDF is
// written beside OUTPUT and renamed at the end.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "uPdfNavigation.h"

namespace {

// Page geometry in millimetres (A4).
constexpr qreal kMarginLeftMm = 20;
constexpr qreal kMarginRightMm = 20;
constexpr qreal kMarginTopMm = 22;
constexpr qreal kMarginBottomMm = 22;
constexpr qreal kHeaderMm = 13;  // base line of the running head, from the top edge
constexpr qreal kFooterMm = 12;  // base line of the footer, from the bottom edge
constexpr int kResolution = 300;

const QColor kChapterColour(0x1b, 0x3f, 0x6e);
const QColor kSectionColour(0x2f, 0x6d, 0xb5);
const QColor kRuleColour(0xa8, 0xb4, 0xc2);
const QColor kQuietColour(0x5a, 0x63, 0x6e);
// Marks the tables that hold code.
constexpr int kCodeBox = QTextFormat::UserProperty + 1;

struct TSource {
  QMap<QString, QString> Keys;
  QString Body;
};

// Splits the "---" block of keys off the Markdown text.
TSource SplitFrontMatter(const QString& text) {
  TSource s;
  s.Body = text;
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("---")) return s;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line == QLatin1String("---")) {
      s.Body = lines.mid(i + 1).join(QLatin1Char('\n'));
      return s;
    }
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) s.Keys.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
  }
  return s;  // no closing line: all of it is text
}

bool IsCjk(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Markdown turns the line break inside a paragraph into a blank, which Chinese text does not
// have between its characters: a line that ends and a line that begins with a Chinese character
// are joined first (code blocks are left as they are).
QString JoinCjkLines(const QString& body) {
  QStringList out;
  bool code = false;
  for (const QString& line : body.split(QLatin1Char('\n'))) {
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
      code = !code;
    } else if (!code && !out.isEmpty() && !text.isEmpty() && IsCjk(text.front())) {
      const QString previous = out.last().trimmed();
      if (!previous.isEmpty() && IsCjk(previous.back()) && !previous.startsWith(QLatin1Char('#')) &&
          !previous.startsWith(QLatin1Char('|'))) {
        out.last() += text;
        continue;
      }
    }
    out << line;
  }
  return out.join(QLatin1Char('\n'));
}

QStringList Families(const QString& list, const QStringList& fallback) {
  QStringList out;
  for (const QString& f : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << f.trimmed();
  return out.isEmpty() ? fallback : out;
}

struct THeading {
  int Level = 0;
  QString Text;        // with its number
  QTextCursor Anchor;  // follows the heading while the document changes
};

class TManual {
 public:
  TManual(const TSource& source, const QString& folder, QPdfWriter& pdf) : FKeys(source.Keys), FFolder(folder) {
    FText = Families(FKeys.value(QStringLiteral("font")), {QStringLiteral("DejaVu Sans")});
    FMono = Families(FKeys.value(QStringLiteral("monofont")), {QStringLiteral("DejaVu Sans Mono")});
    const QPageLayout layout = pdf.pageLayout();
    const qreal dpmm = kResolution / 25.4;
    FPage = QRectF(QPointF(0, 0), layout.fullRectPixels(kResolution).size());
    FBody = QRectF(kMarginLeftMm * dpmm, kMarginTopMm * dpmm, FPage.width() - (kMarginLeftMm + kMarginRightMm) * dpmm,
                   FPage.height() - (kMarginTopMm + kMarginBottomMm) * dpmm);
    FDoc.documentLayout()->setPaintDevice(&pdf);
    FDoc.setDocumentMargin(0);
    FDoc.setDefaultFont(TextFont(10));
    FDoc.setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    FDoc.setMarkdown(JoinCjkLines(source.Body), QTextDocument::MarkdownDialectGitHub);
    Style();
    // Laid out once the styles are in (a relayout of pieces can miss the first block).
    FDoc.setPageSize(FBody.size());
    FDoc.markContentsDirty(0, FDoc.characterCount());
    KeepTogether();
  }

  QString Key(const char* key, const QString& fallback = {}) const { return FKeys.value(QLatin1String(key), fallback); }
  int MissingPictures() const { return FMissing; }
  /// The outline Print found: the contents, then every chapter and its sections.
  const std::vector<TPdfBookmark>& Bookmarks() const { return FBookmarks; }
  /// The contents' entries as links to their chapters and sections.
  const std::vector<TPdfLink>& Links() const { return FLinks; }

  void Print(QPdfWriter& pdf, const QString& title, const QString& version) {
    QTextDocument toc;
    toc.documentLayout()->setPaintDevice(&pdf);
    toc.setDocumentMargin(0);
    toc.setDefaultFont(TextFont(10));
    toc.setPageSize(FBody.size());
    // The contents need their own page count before they can give the chapters' pages. When a
    // few lines would spill onto a page of their own, the entries stand closer together instead.
    qreal spacing = 1.0;
    BuildContents(toc, 0, spacing);
    const int designPages = toc.pageCount();
    const qreal onLastPage = toc.size().height() - (designPages - 1) * FBody.height();
    if (designPages > 1 && onLastPage < FBody.height() / 5) {
      toc.clear();
      BuildContents(toc, 0, 0.5);
      if (toc.pageCount() < designPages) spacing = 0.5;
      toc.clear();
      BuildContents(toc, 0, spacing);
    }
    const int tocPages = toc.pageCount();
    toc.clear();
    BuildContents(toc, 1 + tocPages, spacing);
    Navigation(toc, tocPages);
    const int contentPages = FDoc.pageCount();
    const int total = 1 + tocPages + contentPages;

    QPainter p(&pdf);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Screenshots stay sharp: no JPEG for them.
    p.setRenderHint(QPainter::LosslessImageRendering);
    TitlePage(p, title, version);
    for (int i = 0; i < tocPages; ++i) {
      pdf.newPage();
      DrawDocPage(p, toc, i);
      Footer(p, title, 2 + i, total);
    }
    for (int i = 0; i < contentPages; ++i) {
      pdf.newPage();
      DrawDocPage(p, FDoc, i);
      Header(p, title, ChapterOfPage(i));
      Footer(p, title, 2 + tocPages + i, total);
    }
    p.end();
  }

 private:
  QFont TextFont(qreal points, bool bold = false) const {
    QFont f;
    f.setFamilies(FText);
    f.setPointSizeF(points);
    f.setBold(bold);
    // A trace of letter spacing switches the ligatures off, so that "fi" is found as "fi" when
    // the reader searches the PDF.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return f;
  }

  qreal Mm(qreal mm) const { return mm * kResolution / 25.4; }

  // ----------------------------------------------------------------------------------------------
  // Styling the imported document

  static bool IsCode(const QTextBlock& b) {
    return b.isValid() && b.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
  }

  static bool InCodeBox(const QTextBlock& b) {
    const QTextTable* table = QTextCursor(b).currentTable();
    return table != nullptr && table->format().hasProperty(kCodeBox);
  }

  // A fenced code block comes as one block per line; it becomes one box: a table of one cell with
  // a tinted background and some padding.
  void CodeBoxes() {
    std::vector<QTextCursor> anchors;
    for (QTextBlock b = FDoc.begin(); b.isValid(); b = b.next()) {
      if (!IsCode(b)) continue;
      while (IsCode(b.next())) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock);
        c.deleteChar();
        c.insertText(QString(QChar::LineSeparator));
      }
      anchors.emplace_back(b);
    }
    for (QTextCursor& anchor : anchors) {
      QTextCursor c(anchor.block());
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      const QTextDocumentFragment code = c.selection();
      c.removeSelectedText();
      QTextTableFormat box;
      box.setProperty(kCodeBox, true);
      box.setBorder(0.6);
      box.setBorderBrush(QColor(0xd3, 0xda, 0xe3));
      box.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      box.setBackground(QColor(0xf3, 0xf5, 0xf8));
      box.setCellSpacing(0);
      box.setCellPadding(Pt(4.5));
      box.setTopMargin(Pt(1));
      box.setBottomMargin(Pt(9));
      box.setWidth(QTextLength(QTextLength::PercentageLength, 100));
      QTextTable* table = c.insertTable(1, 1, box);
      QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
      QTextBlockFormat lines;
      lines.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
      cell.setBlockFormat(lines);
      QTextCharFormat chars;
      chars.setFontFamilies(FMono);
      chars.setFontPointSize(8.5);
      chars.setForeground(QColor(0x1f, 0x2a, 0x37));
      cell.insertFragment(code);
      cell.setPosition(table->cellAt(0, 0).firstCursorPosition().position());
      cell.setPosition(table->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
      cell.mergeCharFormat(chars);
    }
  }

  void Style() {
    CodeBoxes();
    int chapter = 0, section = 0;
    QTextBlock previous;
    for (QTextBlock b = FDoc.begin(); b.isValid(); b = b.next()) {
      const int level = b.blockFormat().headingLevel();
      if (level == 1 || level == 2) {
        if (level == 1) {
          ++chapter;
          section = 0;
        } else {
          ++section;
        }
        const QString number =
            level == 1 ? QString::number(chapter) : QStringLiteral("%1.%2").arg(chapter).arg(section);
        QTextCursor c(b);
        c.movePosition(QTextCursor::StartOfBlock);
        c.insertText(number + QStringLiteral("  "));
        FHeadings.push_back({level, b.text(), QTextCursor(b)});
      }
      if (level > 0) {
        StyleHeading(b, level, chapter > 1 || section > 0);
      } else if (InCodeBox(b)) {
        // styled with its box
      } else if (b.text().isEmpty() && !b.textList() && !QTextCursor(b).currentTable()) {
        // The empty block that follows every table takes no room: the table's margin is the gap.
        QTextBlockFormat bf;
        bf.setLineHeight(1, QTextBlockFormat::FixedHeight);
        QTextCursor(b).setBlockFormat(bf);
      } else if (!b.textList() && !QTextCursor(b).currentTable()) {
        StyleParagraph(b, previous);
      } else {
        StyleOther(b);
      }
      previous = b;
    }
    StyleTables(FDoc.rootFrame());
    StylePictures();
  }

  // Merges format into every character of the block. The importer's relative heading sizes
  // would win over any point size, so they are removed.
  void SetBlockChars(const QTextBlock& b, const QTextCharFormat& format) {
    struct TSpan {
      int Position, Length;
      QTextCharFormat Format;
    };
    std::vector<TSpan> spans;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      spans.push_back({it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
    for (TSpan& s : spans) {
      QTextCursor c(&FDoc);
      c.setPosition(s.Position);
      c.setPosition(s.Position + s.Length, QTextCursor::KeepAnchor);
      s.Format.clearProperty(QTextFormat::FontSizeAdjustment);
      s.Format.merge(format);
      c.setCharFormat(s.Format);
    }
    QTextCursor c(b);
    QTextCharFormat f = c.blockCharFormat();
    f.clearProperty(QTextFormat::FontSizeAdjustment);
    f.merge(format);
    c.setBlockCharFormat(f);
  }

  void StyleHeading(const QTextBlock& b, int level, bool notFirst) {
    QTextBlockFormat bf = b.blockFormat();
    QTextCharFormat cf;
    cf.setFontFamilies(FText);
    cf.setFontWeight(QFont::Bold);
    if (level == 1) {
      bf.setPageBreakPolicy(notFirst ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
      bf.setTopMargin(0);
      bf.setBottomMargin(Pt(12));
      cf.setFontPointSize(20);
      cf.setForeground(kChapterColour);
    } else if (level == 2) {
      bf.setTopMargin(Pt(16));
      bf.setBottomMargin(Pt(6));
      cf.setFontPointSize(14);
      cf.setForeground(kSectionColour);
    } else {
      bf.setTopMargin(Pt(10));
      bf.setBottomMargin(Pt(4));
      cf.setFontPointSize(11.5);
      cf.setForeground(kSectionColour);
    }
    QTextCursor(b).setBlockFormat(bf);
    SetBlockChars(b, cf);
  }

  // Lengths in text formats (margins, padding, tab stops) are pixels of a 96 dpi screen; the
  // layout scales them to the paint device.
  static qreal Pt(qreal points) { return points * 96.0 / 72.0; }

  void StyleParagraph(const QTextBlock& b, const QTextBlock& previous) {
    QTextBlockFormat bf = b.blockFormat();
    bf.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
    bf.setTopMargin(0);
    bf.setBottomMargin(Pt(7));
    // A paragraph in italics right after a picture is its caption.
    if (previous.isValid() && HasPicture(previous) && AllItalic(b)) {
      bf.setAlignment(Qt::AlignHCenter);
      bf.setTopMargin(Pt(2));
      bf.setBottomMargin(Pt(12));
      QTextCharFormat cf;
      cf.setFontPointSize(9);
      cf.setForeground(kQuietColour);
      SetBlockChars(b, cf);
    }
    QTextCursor(b).setBlockFormat(bf);
    StyleInlineCode(b);
  }

  void StyleOther(const QTextBlock& b) {
    QTextBlockFormat bf = b.blockFormat();
    bf.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    if (b.textList()) {
      bf.setTopMargin(0);
      bf.setBottomMargin(Pt(3.5));
      // The last item of a list keeps a paragraph's distance to what follows.
      const QTextBlock next = b.next();
      if (!next.isValid() || next.textList() != b.textList()) bf.setBottomMargin(Pt(8));
    }
    QTextCursor(b).setBlockFormat(bf);
    StyleInlineCode(b);
  }

  void StyleInlineCode(const QTextBlock& b) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || !f.charFormat().fontFixedPitch()) continue;
      QTextCursor c(&FDoc);
      c.setPosition(f.position());
      c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
      QTextCharFormat cf;
      cf.setFontFamilies(FMono);
      cf.setFontPointSize(9);
      cf.setForeground(QColor(0x8a, 0x2c, 0x0d));
      c.mergeCharFormat(cf);
    }
  }

  void StyleTables(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
      auto* table = qobject_cast<QTextTable*>(child);
      if (table != nullptr && !table->format().hasProperty(kCodeBox)) {
        QTextTableFormat tf = table->format();
        tf.setBorder(0.8);
        tf.setBorderBrush(kRuleColour);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(Pt(3.5));
        tf.setTopMargin(Pt(2));
        tf.setBottomMargin(Pt(10));
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(tf);
        for (int r = 0; r < table->rows(); ++r) {
          for (int col = 0; col < table->columns(); ++col) {
            QTextTableCell cell = table->cellAt(r, col);
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            if (r == 0)
              cellFormat.setBackground(QColor(0xdc, 0xe8, 0xf6));
            else if (r % 2 == 0)
              cellFormat.setBackground(QColor(0xf6, 0xf8, 0xfb));
            cell.setFormat(cellFormat);
            QTextCursor c = cell.firstCursorPosition();
            c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat cf;
            cf.setFontPointSize(9);
            if (r == 0) cf.setFontWeight(QFont::Bold);
            c.mergeCharFormat(cf);
            for (QTextBlock b = cell.firstCursorPosition().block();
                 b.isValid() && b.position() <= cell.lastCursorPosition().position(); b = b.next()) {
              QTextBlockFormat bf = b.blockFormat();
              bf.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
              QTextCursor(b).setBlockFormat(bf);
              StyleInlineCode(b);
            }
          }
        }
      }
      StyleTables(child);
    }
  }

  static bool HasPicture(const QTextBlock& b) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) return true;
    return false;
  }

  static bool AllItalic(const QTextBlock& b) {
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.text().trimmed().isEmpty()) continue;
      if (!f.charFormat().fontItalic()) return false;
      any = true;
    }
    return any;
  }

  // Pictures at their screen size (a pixel a quarter millimetre), or at the percentage of it that
  // the picture's title gives (![text](file.png "70%")), smaller when the page asks for it.
  void StylePictures() {
    // Image sizes are given in pixels of a 96 dpi screen; the layout scales them to the device.
    const qreal toScreen = 96.0 / kResolution;
    const qreal maxWidth = FBody.width() * toScreen;
    const qreal maxHeight = FBody.height() * 0.62 * toScreen;
    const qreal natural = Mm(0.25) * toScreen;
    struct TPicture {
      int Position;
      QString Name;
    };
    std::vector<TPicture> pictures;
    for (QTextBlock b = FDoc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
          pictures.push_back({it.fragment().position(), it.fragment().charFormat().toImageFormat().name()});
    QStringList missing;
    // From the end, so that replacing a picture by text keeps the earlier positions.
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p) {
      QTextCursor c(&FDoc);
      c.setPosition(p->Position);
      c.setPosition(p->Position + 1, QTextCursor::KeepAnchor);
      QTextBlockFormat bf = c.blockFormat();
      bf.setAlignment(Qt::AlignHCenter);
      bf.setTopMargin(Pt(4));
      bf.setBottomMargin(Pt(2));
      bf.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
      c.setBlockFormat(bf);
      const QString file = FFolder + QLatin1Char('/') + p->Name;
      const QSize size = QImageReader(file).size();
      if (!size.isValid()) {
        missing.prepend(p->Name);
        QTextCharFormat note;
        note.setFontItalic(true);
        note.setFontPointSize(9);
        note.setForeground(kQuietColour);
        const QString pattern = Key("missing", QStringLiteral("[%1]"));
        c.insertText(QStringLiteral("[ ") + pattern.arg(p->Name) + QStringLiteral(" ]"), note);
        continue;
      }
      qreal percent = 100;
      const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s*%\\s*$"))
                                            .match(c.charFormat().property(QTextFormat::ImageTitle).toString());
      if (m.hasMatch()) percent = std::clamp(m.captured(1).toDouble(), 10.0, 100.0);
      const qreal w = size.width() * natural * percent / 100;
      const qreal h = size.height() * natural * percent / 100;
      const qreal scale = std::min({1.0, maxWidth / w, maxHeight / h});
      QTextImageFormat image = c.charFormat().toImageFormat();
      image.setWidth(w * scale);
      image.setHeight(h * scale);
      c.setCharFormat(image);
    }
    for (const QString& name : missing)
      std::fprintf(stderr, "lgr47-manual: warning: picture %s is missing; a note stands in its place\n",
                   qPrintable(name));
    FMissing += static_cast<int>(missing.size());
  }

  // ----------------------------------------------------------------------------------------------
  // Pagination

  // Where a block's first line stands: a block moved to the next page by a page break keeps its
  // top (and its top margin) on the page before, while its lines stand on the next one.
  qreal FirstLineTop(const QTextDocument& doc, const QTextBlock& b) const {
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    const QTextLayout* layout = b.layout();
    return layout != nullptr && layout->lineCount() > 0 ? r.top() + layout->lineAt(0).y() : r.top();
  }

  // The page of a height in the document; a line that starts at a page's top lies a fraction of
  // a pixel either side of the boundary, so half a pixel decides for the later page.
  int PageAt(qreal y) const { return static_cast<int>((y + 0.5) / FBody.height()); }

  int PageOf(const QTextBlock& b) const { return PageAt(FirstLineTop(FDoc, b)); }

  int PageOfEnd(const QTextBlock& b) const {
    const QRectF r = FDoc.documentLayout()->blockBoundingRect(b);
    return static_cast<int>((r.bottom() - 1) / FBody.height());
  }

  // A paragraph that ends with a colon leads into what follows it.
  static bool LeadsIn(const QTextBlock& b) {
    const QString text = b.text().trimmed();
    return b.blockFormat().headingLevel() == 0 && !b.textList() &&
           (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)));
  }

  // The first of the headings and lead-in sentences on b's page that lead into b (b itself when
  // none does); a block that already starts a page ends the walk.
  QTextBlock GroupStart(QTextBlock b) const {
    for (QTextBlock prev = b.previous(); prev.isValid(); prev = prev.previous()) {
      if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) break;
      if (!(prev.blockFormat().headingLevel() > 0 || LeadsIn(prev)) || PageOf(prev) != PageOf(b)) break;
      b = prev;
    }
    return b;
  }

  // A heading or a sentence that leads in stays with what follows it, and a picture with its
  // caption: when they would part at a page's end, the first moves to the next page as well.
  void KeepTogether() {
    for (int pass = 0; pass < 20; ++pass) {
      bool moved = false;
      for (QTextBlock b = FDoc.begin(); b.isValid() && !moved; b = b.next()) {
        const QTextBlock next = b.next();
        if (!next.isValid() || b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
        const bool heading = b.blockFormat().headingLevel() > 0 || LeadsIn(b);
        const bool picture = HasPicture(b) && AllItalic(next);
        if (!heading && !picture) continue;
        // What follows: a caption, or the first line of the next block.
        const QTextLayout* nextLayout = next.layout();
        if (nextLayout == nullptr || nextLayout->lineCount() == 0) continue;
        const QRectF nextRect = FDoc.documentLayout()->blockBoundingRect(next);
        const qreal firstLineBottom = nextRect.top() + nextLayout->lineAt(0).rect().bottom();
        const int nextPage = picture ? PageOfEnd(next) : static_cast<int>((firstLineBottom - 1) / FBody.height());
        if (nextPage > PageOf(b)) {
          // The headings and sentences that lead into this one go with it: moved alone, it would
          // leave its heading behind, and the heading, moved in turn, a page of its own.
          const QTextBlock start = GroupStart(b);
          QTextBlockFormat bf = start.blockFormat();
          bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
          QTextCursor(start).setBlockFormat(bf);
          FDoc.markContentsDirty(0, FDoc.characterCount());
          moved = true;
        }
      }
      // A table of less than three quarters of a page is not split either.
      for (QTextFrame* frame : FDoc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || moved || table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
          continue;
        const QRectF r = FDoc.documentLayout()->frameBoundingRect(table);
        const int first = static_cast<int>(r.top() / FBody.height());
        const int last = static_cast<int>((r.bottom() - 1) / FBody.height());
        if (first == last || r.height() > FBody.height() * 3 / 4) continue;
        // Moved, it would leave most of its page blank: it is split instead.
        if ((first + 1) * FBody.height() - r.top() > FBody.height() / 2) continue;
        // The heading or the sentence that leads into the table goes with it.
        QTextBlock lead = FDoc.findBlock(table->firstPosition() - 1);
        if (lead.isValid() && LeadsIn(lead) && lead.previous().isValid() &&
            lead.previous().blockFormat().headingLevel() > 0)
          lead = lead.previous();
        if (lead.isValid() && (lead.blockFormat().headingLevel() > 0 || LeadsIn(lead)) && PageOf(lead) == first &&
            !(lead.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
          QTextBlockFormat bf = lead.blockFormat();
          bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
          QTextCursor(lead).setBlockFormat(bf);
        } else {
          QTextTableFormat tf = table->format();
          tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
          table->setFormat(tf);
        }
        FDoc.markContentsDirty(0, FDoc.characterCount());
        moved = true;
      }
      if (!moved) return;
    }
  }

  // ----------------------------------------------------------------------------------------------
  // Contents, title page, running heads

  // The contents with their entries' spacing scaled by spacing (1: as designed).
  void BuildContents(QTextDocument& toc, int pageOffset, qreal spacing) {
    QTextCursor c(&toc);
    QTextBlockFormat head;
    head.setBottomMargin(Pt(14));
    QTextCharFormat headChars;
    headChars.setFont(TextFont(20, true));
    headChars.setForeground(kChapterColour);
    c.setBlockFormat(head);
    c.setBlockCharFormat(headChars);
    c.insertText(Key("contents", QStringLiteral("Contents")), headChars);
    for (const THeading& h : FHeadings) {
      QTextBlockFormat bf;
      const qreal indent = h.Level == 1 ? 0 : Pt(16);
      // The page number at the right edge (a tab stop at the very edge would wrap it).
      const qreal width = FBody.width() * 96.0 / kResolution;
      bf.setTabPositions({QTextOption::Tab(width - indent - Pt(1), QTextOption::RightTab)});
      bf.setTopMargin((h.Level == 1 ? Pt(9) : Pt(1.5)) * spacing);
      bf.setLeftMargin(indent);
      QTextCharFormat cf;
      cf.setFont(TextFont(h.Level == 1 ? 10.5 : 9.5, h.Level == 1));
      cf.setForeground(h.Level == 1 ? kChapterColour : QColor(Qt::black));
      c.insertBlock(bf, cf);
      const int page = PageOf(h.Anchor.block()) + 1 + pageOffset;
      c.insertText(h.Text + QLatin1Char('\t') + QString::number(page), cf);
    }
  }

  // The outline and the contents' links of a manual whose contents take tocPages pages.
  void Navigation(const QTextDocument& toc, int tocPages) {
    const qreal pt = 72.0 / kResolution;
    const qreal h = FBody.height();
    FBookmarks.push_back({Key("contents", QStringLiteral("Contents")), 1, {1, FBody.top() * pt}});
    QTextBlock entry = toc.begin().next();  // after the contents' heading, one block per heading
    for (const THeading& heading : FHeadings) {
      const qreal y = FirstLineTop(FDoc, heading.Anchor.block());
      const int page = PageAt(y);
      const TPdfPlace target{1 + tocPages + page, (FBody.top() + y - page * h - Mm(2)) * pt};
      FBookmarks.push_back({heading.Text, heading.Level + 1 > 2 ? 3 : heading.Level + 1, target});
      if (!entry.isValid()) continue;
      const QRectF r = toc.documentLayout()->blockBoundingRect(entry);
      const qreal top = FirstLineTop(toc, entry);
      const int tocPage = PageAt(top);
      const QRectF area(FBody.left() + r.left(), FBody.top() + top - tocPage * h, r.width(), r.bottom() - top);
      FLinks.push_back(
          {1 + tocPage, QRectF(area.left() * pt, area.top() * pt, area.width() * pt, area.height() * pt), target});
      entry = entry.next();
    }
  }

  QString ChapterOfPage(int page) const {
    QString chapter;
    for (const THeading& h : FHeadings)
      if (h.Level == 1 && PageOf(h.Anchor.block()) <= page) chapter = h.Text;
    return chapter;
  }

  void DrawDocPage(QPainter& p, QTextDocument& doc, int index) {
    p.save();
    // Only this page's part of the document: the next page's first line lies right below.
    p.setClipRect(FBody.adjusted(-Mm(2), 0, Mm(2), 0));
    p.translate(FBody.left(), FBody.top() - index * FBody.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    // Lines that touch the page's edges from the pages before and after are left out, not only
    // clipped: a PDF keeps clipped text, which readers find and copy as if it stood there.
    ctx.clip = QRectF(0, index * FBody.height() + 1, FBody.width(), FBody.height() - 2);
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
  }

  void Header(QPainter& p, const QString& title, const QString& chapter) {
    p.save();
    p.setFont(TextFont(8));
    p.setPen(kQuietColour);
    const qreal base = Mm(kHeaderMm);
    const QRectF line(FBody.left(), base - Mm(5), FBody.width(), Mm(5));
    p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, title);
    p.drawText(line, Qt::AlignRight | Qt::AlignBottom, chapter);
    p.setPen(QPen(kRuleColour, Mm(0.25)));
    p.drawLine(QPointF(FBody.left(), base + Mm(1.5)), QPointF(FBody.right(), base + Mm(1.5)));
    p.restore();
  }

  void Footer(QPainter& p, const QString& title, int page, int total) {
    p.save();
    const qreal base = FPage.height() - Mm(kFooterMm);
    p.setPen(QPen(kRuleColour, Mm(0.25)));
    p.drawLine(QPointF(FBody.left(), base - Mm(5)), QPointF(FBody.right(), base - Mm(5)));
    p.setFont(TextFont(8));
    p.setPen(kQuietColour);
    const QRectF line(FBody.left(), base - Mm(4.5), FBody.width(), Mm(4.5));
    p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, title);
    const QString text = Key("page", QStringLiteral("%1 / %2")).arg(page).arg(total);
    p.drawText(line, Qt::AlignRight | Qt::AlignBottom, text);
    p.restore();
  }

  void TitlePage(QPainter& p, const QString& title, const QString& version) {
    p.save();
    // A band of colour across the top, the titles on it.
    const QRectF band(0, 0, FPage.width(), Mm(92));
    p.fillRect(band, kChapterColour);
    p.fillRect(QRectF(0, band.bottom(), FPage.width(), Mm(2.5)), kSectionColour);
    p.setPen(Qt::white);
    p.setFont(TextFont(32, true));
    const QRectF titleRect(FBody.left(), Mm(30), FBody.width(), Mm(22));
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(TextFont(18));
    p.drawText(QRectF(FBody.left(), Mm(54), FBody.width(), Mm(14)), Qt::AlignLeft | Qt::AlignVCenter, Key("subtitle"));
    if (!version.isEmpty()) {
      p.setFont(TextFont(10.5));
      p.setPen(QColor(0xd5, 0xe2, 0xf2));
      p.drawText(QRectF(FBody.left(), Mm(72), FBody.width(), Mm(8)), Qt::AlignLeft | Qt::AlignVCenter,
                 Key("edition", QStringLiteral("%1")).arg(version));
    }
    // The cover picture, framed, in the free space below.
    const QString cover = Key("cover");
    QImage image;
    if (!cover.isEmpty()) image.load(FFolder + QLatin1Char('/') + cover);
    if (!image.isNull()) {
      const QRectF room(FBody.left(), Mm(112), FBody.width(), FPage.height() - Mm(112) - Mm(40));
      QSizeF size = image.size();
      size.scale(room.size(), Qt::KeepAspectRatio);
      const QRectF target(room.left() + (room.width() - size.width()) / 2, room.top(), size.width(), size.height());
      p.drawImage(target, image);
      p.setPen(QPen(kRuleColour, Mm(0.3)));
      p.setBrush(Qt::NoBrush);
      p.drawRect(target);
    } else if (!cover.isEmpty()) {
      std::fprintf(stderr, "lgr47-manual: warning: cover picture %s is missing\n", qPrintable(cover));
      ++FMissing;
    }
    p.restore();
  }

  QMap<QString, QString> FKeys;
  QString FFolder;
  QStringList FText, FMono;
  QRectF FPage, FBody;
  QTextDocument FDoc;
  std::vector<THeading> FHeadings;
  std::vector<TPdfBookmark> FBookmarks;
  std::vector<TPdfLink> FLinks;
  int FMissing = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // No display is needed to lay out a document.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();
  QString version;
  if (args.size() >= 2 && args[0] == QLatin1String("--version")) {
    version = args[1];
    args.remove(0, 2);
  }
  if (args.size() < 2 || args.size() > 3) {
    std::fputs("usage: lgr47-manual [--version TEXT] SOURCE.md OUTPUT.pdf [TITLE]\n", stderr);
    return 2;
  }
  QFile file(args[0]);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "lgr47-manual: %s: %s\n", qPrintable(args[0]), qPrintable(file.errorString()));
    return 3;
  }
  const TSource source = SplitFrontMatter(QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')));
  const QString title =
      args.size() > 2 ? args[2] : source.Keys.value(QStringLiteral("title"), QStringLiteral("Manual"));

  // Written beside the output and renamed at the end, so a failed run leaves no half a manual.
  const QString output = QFileInfo(args[1]).absoluteFilePath();
  const QString partial = output + QStringLiteral(".part");
  QFile::remove(partial);
  std::vector<TPdfBookmark> bookmarks;
  std::vector<TPdfLink> links;
  {
    QPdfWriter pdf(partial);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("lgr47-manual"));
    pdf.setResolution(kResolution);
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    TManual manual(source, QFileInfo(args[0]).absolutePath(), pdf);
    manual.Print(pdf, title, version);
    if (manual.MissingPictures() > 0)
      std::fprintf(stderr, "lgr47-manual: %s: %d picture(s) missing\n", qPrintable(args[1]), manual.MissingPictures());
    bookmarks = manual.Bookmarks();
    links = manual.Links();
  }
  // Qt's writer knows no outline and no link within the document: both are added to its file.
  QString error;
  if (!AddPdfNavigation(partial, bookmarks, links, &error)) {
    std::fprintf(stderr, "lgr47-manual: %s: %s\n", qPrintable(output), qPrintable(error));
    QFile::remove(partial);
    return 3;
  }
  QFile::remove(output);
  if (!QFileInfo(partial).size() || !QFile::rename(partial, output)) {
    std::fprintf(stderr, "lgr47-manual: %s was not written\n", qPrintable(output));
    QFile::remove(partial);
    return 3;
  }
  return 0;
}
