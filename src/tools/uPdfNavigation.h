#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <vector>

/// A place in a PDF: a page (0 = the first) and the height on it, in points from the page's top.
struct TPdfPlace {
  int Page = 0;
  double Top = 0;
};

/// An entry of the outline (the reader's bookmarks): its title, its level (1 = top) and where
/// it leads.
struct TPdfBookmark {
  QString Title;
  int Level = 1;
  TPdfPlace Target;
};

/// A clickable area of a page (points from the page's top left corner) that leads to a place.
struct TPdfLink {
  int Page = 0;
  QRectF Area;
  TPdfPlace Target;
};

/// Adds an outline and internal links to a PDF file by an incremental update: the bytes written
/// so far stay as they are, new objects follow them with their own cross-reference section.
///
/// Works on the files Qt's PDF writer makes (a classic cross-reference table, one flat page
/// tree); the bookmarks must come in reading order, each level at most one deeper than the one
/// before. Returns false with a reason in *error when the file cannot be read or understood, or
/// not written; the file is then unchanged.
bool AddPdfNavigation(const QString& path, const std::vector<TPdfBookmark>& bookmarks,
                      const std::vector<TPdfLink>& links, QString* error);
