/*
 * Adds a bookmark outline and link annotations to an existing PDF by appending an incremental
 * update, leaving the original bytes in place. Parse reads the chain of classic cross-reference
 * tables, the newest trailer and the page list into a TPdfFile. AddPdfNavigation then builds new
 * objects in one buffer, numbering them from the old /Size. Each new object's offset is the file
 * length plus the buffer's length so far, so objects must be added to the buffer in the order they
 * are written. A new cross-reference section and trailer close the buffer, which is then appended
 * to the file.
 */
#include "uPdfNavigation.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// The parts of the file the update needs.
struct TPdfFile {
  // The whole file as read; every offset indexes into it.
  QByteArray Bytes;
  qint64 StartXref = -1;   // offset of the last cross-reference section
  int Size = 0;            // the trailer's /Size: the next free object number
  int Root = 0, Info = 0;  // the catalog's and the information dictionary's numbers
  // Object number to the byte offset of its "N 0 obj", for in-use entries only.
  QMap<int, qint64> Offsets;
  std::vector<int> Pages;  // page objects in order
};

// The object's text between "N 0 obj" and "endobj", or empty.
QByteArray ObjectBody(const TPdfFile& f, int number) {
  // The offset must point at exactly "N 0 obj" with generation 0, else the result is empty; the
  // body runs to the first "endobj" after it.
  const auto it = f.Offsets.constFind(number);
  if (it == f.Offsets.constEnd()) return {};
  const QByteArray head = QByteArray::number(number) + " 0 obj";
  const qint64 at = it.value();
  if (f.Bytes.mid(at, head.size()) != head) return {};
  const qint64 end = f.Bytes.indexOf("endobj", at);
  if (end < 0) return {};
  return f.Bytes.mid(at + head.size(), end - at - head.size()).trimmed();
}

// The number of the object a dictionary's key refers to ("/Key N 0 R"), or 0.
int Reference(const QByteArray& dict, const char* key) {
  // Only generation-0 references match, and the first occurrence of the key in the text wins.
  const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(dict));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Fills f from f.Bytes; on failure writes the reason to *why, which must not be null, and returns
// false.
bool Parse(TPdfFile& f, QString* why) {
  const qint64 sx = f.Bytes.lastIndexOf("startxref");
  if (sx < 0) return *why = QStringLiteral("no startxref"), false;
  // The number on the first line after the 9 characters of "startxref".
  f.StartXref = f.Bytes.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong();
  // Every cross-reference section, newest first, older ones through /Prev.
  for (qint64 at = f.StartXref; at >= 0;) {
    // Cross-reference streams are refused; only tables that begin with "xref" are read.
    if (f.Bytes.mid(at, 4) != "xref") return *why = QStringLiteral("no classic cross-reference table"), false;
    qint64 pos = f.Bytes.indexOf('\n', at) + 1;
    for (;;) {
      const qint64 eol = f.Bytes.indexOf('\n', pos);
      const QList<QByteArray> head = f.Bytes.mid(pos, eol - pos).trimmed().split(' ');
      // A subsection header holds two numbers, "first count"; any other line ends the subsections.
      if (head.size() != 2) break;  // "trailer"
      const int first = head[0].toInt(), count = head[1].toInt();
      pos = eol + 1;
      // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, the
      // type at index 17 and two end-of-line bytes, as in "0000000015 00000 n \r\n".
      for (int i = 0; i < count; ++i, pos += 20) {
        const QByteArray entry = f.Bytes.mid(pos, 20);
        if (entry.size() < 18) return *why = QStringLiteral("cross-reference table cut short"), false;
        // Sections are read newest first, so an older entry never replaces a number already seen;
        // free entries are skipped.
        if (entry[17] == 'n' && !f.Offsets.contains(first + i))
          f.Offsets.insert(first + i, entry.left(10).toLongLong());
      }
    }
    const qint64 trailer = f.Bytes.indexOf("trailer", pos);
    const qint64 trailerEnd = f.Bytes.indexOf("startxref", trailer);
    if (trailer < 0 || trailerEnd < 0) return *why = QStringLiteral("no trailer"), false;
    const QByteArray dict = f.Bytes.mid(trailer, trailerEnd - trailer);
    // /Size, /Root and /Info come from the newest trailer whose /Size reads as nonzero.
    if (f.Size == 0) {
      const QRegularExpressionMatch size =
          QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(dict));
      f.Size = size.captured(1).toInt();
      f.Root = Reference(dict, "Root");
      f.Info = Reference(dict, "Info");
    }
    const QRegularExpressionMatch prev =
        QRegularExpression(QStringLiteral("/Prev\\s+(\\d+)")).match(QString::fromLatin1(dict));
    // /Prev gives the older section's offset; without it the loop ends.
    at = prev.hasMatch() ? prev.captured(1).toLongLong() : -1;
  }
  // The page list is the /Kids array of the catalog's /Pages object, in its order.
  const int pagesNumber = Reference(ObjectBody(f, f.Root), "Pages");
  const QByteArray pages = ObjectBody(f, pagesNumber);
  const qint64 kids = pages.indexOf("/Kids");
  if (f.Size == 0 || f.Root == 0 || kids < 0) return *why = QStringLiteral("no catalog or page tree"), false;
  // The text between the first '[' and the first ']' after /Kids.
  const QByteArray list =
      pages.mid(pages.indexOf('[', kids) + 1, pages.indexOf(']', kids) - pages.indexOf('[', kids) - 1);
  const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
  for (auto it = ref.globalMatch(QString::fromLatin1(list)); it.hasNext();)
    f.Pages.push_back(it.next().captured(1).toInt());
  if (f.Pages.empty()) return *why = QStringLiteral("no pages"), false;
  return true;
}

// A text string of PDF in UTF-16BE with its mark, as hexadecimal digits.
QByteArray PdfText(const QString& text) {
  // Each QChar is one UTF-16 unit, so "Ab" becomes "<FEFF00410062>".
  QByteArray out = "<FEFF";
  for (QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
  return out + ">";
}

QByteArray Number(double v) {
  // Fixed notation with two decimals, so 12.5 becomes "12.50".
  return QByteArray::number(v, 'f', 2);
}

}  // namespace

// Returns false with a reason in *error when error is given; up to the append, a failure leaves
// the file untouched.
bool AddPdfNavigation(const QString& path, const std::vector<TPdfBookmark>& bookmarks,
                      const std::vector<TPdfLink>& links, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  TPdfFile f;
  f.Bytes = file.readAll();
  file.close();
  QString why;
  if (!Parse(f, &why)) return fail(QStringLiteral("not a PDF file this tool can update: ") + why);

  // A page's height decides where "points from the top" lie for the reader (points from the bottom).
  auto height = [&](int page) {
    // The fourth number of the page's own /MediaBox is its top edge; a page without one in its
    // dictionary gets 842.
    const QByteArray body = ObjectBody(f, f.Pages[static_cast<std::size_t>(page)]);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*[-\\d.]+\\s+[-\\d.]+\\s+[-\\d.]+\\s+([-\\d.]+)"))
            .match(QString::fromLatin1(body));
    return m.hasMatch() ? m.captured(1).toDouble() : 842.0;
  };
  auto dest = [&](const TPdfPlace& p) {
    // Out-of-range pages go to the first or last page; Parse has made sure there is at least one.
    const int page = std::clamp(p.Page, 0, static_cast<int>(f.Pages.size()) - 1);
    // /XYZ with left 0 and a null zoom; with a height of 842 and Top 100 the top is "742.00".
    return "[" + QByteArray::number(f.Pages[static_cast<std::size_t>(page)]) + " 0 R /XYZ 0 " +
           Number(height(page) - p.Top) + " null]";
  };

  QByteArray update;
  QMap<int, qint64> written;  // the new objects and their offsets
  // New objects are numbered from the old /Size so they do not collide with existing ones.
  int next = f.Size;
  auto add = [&](int number, const QByteArray& body) {
    // The update is appended after the whole file, so this is where the object will land.
    written.insert(number, f.Bytes.size() + update.size());
    update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  // The first object starts on a line of its own even if the file does not end with a newline.
  update += "\n";

  // The outline: one item per bookmark, each under the last item of the level above it.
  const int outlines = next++;
  std::vector<int> numbers(bookmarks.size());
  for (int& n : numbers) n = next++;
  std::vector<int> parent(bookmarks.size(), outlines);
  std::vector<std::vector<std::size_t>> children(bookmarks.size() + 1);  // the last holds the top level
  // lastAt[level] is the latest bookmark at that level, or bookmarks.size() for none.
  std::vector<std::size_t> lastAt(8, bookmarks.size());
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    const int level = std::clamp(bookmarks[i].Level, 1, 7);
    // An item whose level above has no open item goes to the top level: levels 1, 2, 2, 1, 3 put
    // items 1 and 2 under item 0, and items 0, 3 and 4 at the top.
    const std::size_t up = level == 1 ? bookmarks.size() : lastAt[static_cast<std::size_t>(level - 1)];
    parent[i] = up == bookmarks.size() ? outlines : numbers[up];
    children[up].push_back(i);
    lastAt[static_cast<std::size_t>(level)] = i;
    for (std::size_t deeper = static_cast<std::size_t>(level) + 1; deeper < lastAt.size(); ++deeper)
      lastAt[deeper] = bookmarks.size();
  }
  // Every descendant, at any depth.
  std::function<int(std::size_t)> count = [&](std::size_t i) {
    int n = 0;
    for (std::size_t c : children[i]) n += 1 + count(c);
    return n;
  };
  auto range = [&](std::size_t i) -> QByteArray {
    if (children[i].empty()) return {};
    return "/First " + QByteArray::number(numbers[children[i].front()]) + " 0 R /Last " +
           QByteArray::number(numbers[children[i].back()]) + " 0 R ";
  };
  add(outlines, "<< /Type /Outlines " + range(bookmarks.size()) + "/Count " +
                    QByteArray::number(count(bookmarks.size())) + " >>");
  // Each bookmark is in exactly one children list, so each item is written once.
  for (std::size_t group = 0; group <= bookmarks.size(); ++group) {
    const auto& siblings = children[group];
    for (std::size_t k = 0; k < siblings.size(); ++k) {
      const std::size_t i = siblings[k];
      QByteArray item =
          "<< /Title " + PdfText(bookmarks[i].Title) + " /Parent " + QByteArray::number(parent[i]) + " 0 R ";
      if (k > 0) item += "/Prev " + QByteArray::number(numbers[siblings[k - 1]]) + " 0 R ";
      if (k + 1 < siblings.size()) item += "/Next " + QByteArray::number(numbers[siblings[k + 1]]) + " 0 R ";
      item += range(i);
      // Chapters open on their sections only when asked: a negative count keeps them closed.
      if (!children[i].empty()) item += "/Count -" + QByteArray::number(count(i)) + " ";
      item += "/Dest " + dest(bookmarks[i].Target) + " >>";
      add(numbers[i], item);
    }
  }

  // The links, page by page: each page's list of annotations gets them beside what it had.
  QMap<int, QList<int>> pageLinks;
  for (const TPdfLink& l : links) {
    // Links on a page out of range are dropped without an error.
    if (l.Page < 0 || l.Page >= static_cast<int>(f.Pages.size())) continue;
    const double h = height(l.Page);
    const int n = next++;
    // The rectangle turns top-based values into PDF's bottom-based ones: with h 842, top 100 and
    // bottom 120 it spans y 722 to 742.
    add(n, "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + Number(l.Area.left()) + " " +
               Number(h - l.Area.bottom()) + " " + Number(l.Area.right()) + " " + Number(h - l.Area.top()) +
               "] /Dest " + dest(l.Target) + " >>");
    pageLinks[l.Page].push_back(n);
  }
  // QMap visits the pages in ascending order.
  for (auto it = pageLinks.cbegin(); it != pageLinks.cend(); ++it) {
    const int pageNumber = f.Pages[static_cast<std::size_t>(it.key())];
    QByteArray refs;
    for (int n : it.value()) refs += " " + QByteArray::number(n) + " 0 R";
    QByteArray page = ObjectBody(f, pageNumber);
    const int annots = Reference(page, "Annots");
    // When /Annots refers to a separate array object, that object gets a new version under the
    // same number.
    if (annots != 0) {
      // The page's own list: a new version of it with the links added.
      QByteArray list = ObjectBody(f, annots);
      const qint64 close = list.lastIndexOf(']');
      if (close < 0) return fail(QStringLiteral("a page's annotations are not a list"));
      // The new references go before the array's last ']'.
      list.insert(close, refs + " ");
      add(annots, list);
    } else {
      // Otherwise the page dictionary itself gets a new version, with /Annots before its last
      // ">>".
      const qint64 close = page.lastIndexOf(">>");
      if (close < 0) return fail(QStringLiteral("a page is not a dictionary"));
      page.insert(close, "/Annots [" + refs + " ]\n");
      add(pageNumber, page);
    }
  }

  // The catalog shows the outline when the reader opens the file.
  QByteArray catalog = ObjectBody(f, f.Root);
  const qint64 close = catalog.lastIndexOf(">>");
  if (close < 0) return fail(QStringLiteral("the catalog is not a dictionary"));
  // /PageMode /UseOutlines asks the reader to show the outline when the file opens.
  catalog.insert(close, "/Outlines " + QByteArray::number(outlines) + " 0 R\n/PageMode /UseOutlines\n");
  add(f.Root, catalog);

  // The cross-reference section of the update, one subsection per object, and the trailer.
  const qint64 xref = f.Bytes.size() + update.size();
  update += "xref\n0 1\n0000000000 65535 f \n";
  // Generation 0, ascending by number; each entry is 20 bytes with the line ending " \n".
  for (auto it = written.cbegin(); it != written.cend(); ++it)
    update +=
        QByteArray::number(it.key()) + " 1\n" + QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
  // /Size is one past the highest number in use.
  update += "trailer\n<< /Size " + QByteArray::number(next) + " /Root " + QByteArray::number(f.Root) + " 0 R ";
  if (f.Info != 0) update += "/Info " + QByteArray::number(f.Info) + " 0 R ";
  // /Prev chains to the old section, so readers still find every object this update leaves alone.
  update += "/Prev " + QByteArray::number(f.StartXref) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

  // Append mode leaves the original bytes in place.
  if (!file.open(QIODevice::Append) || file.write(update) != update.size() || !file.flush())
    return fail(file.errorString());
  return true;
}
