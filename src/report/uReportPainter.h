#pragma once

#include <QPageSize>
#include <QString>
#include <string>

#include "uTripReport.h"

class QLocale;
class QPagedPaintDevice;
class QPainter;
class QRectF;

/// What a trip report is printed with besides its figures.
struct TReportPrintOptions {
  int LangCode = 1033;         ///< language of its words
  std::string Organisation;    ///< named in the header (left out when empty)
  std::string ProgramVersion;  ///< "LGR47 Companion 1.2.3"
  char DecimalSeparator = '.';
};

/// The paper of a report for a locale: Letter in the United States, Canada, Mexico and the
/// Philippines, A4 elsewhere.
QPageSize ReportPageSize(const QLocale& locale);

/// Paints the report page by page on device (a PDF writer or a printer, whose page layout it
/// keeps): header and footer with "page x of y" on each page, the OK/ALARM banner, the logger,
/// its configuration, the recording, the statistics with the mean kinetic temperature, the alarm
/// table, the chart with its limit lines, the records when asked for, and a signature line. rec
/// is the set the report was made of (its records are drawn). Returns the number of pages.
int PaintTripReport(QPagedPaintDevice& device, const TTripReport& report, const TAnalyRec& rec,
                    const TReportPrintOptions& options);

/// The report as the bytes of a PDF file on paper of the given size.
QByteArray TripReportPdf(const TTripReport& report, const TAnalyRec& rec, const TReportPrintOptions& options,
                         const QPageSize& paper);

/// Draws the report's chart into area: temperature (and humidity on its own axis) over the shown
/// records, each limit as a dashed line in its quantity's colour, excursions shaded.
void PaintTripChart(QPainter& painter, const QRectF& area, const TTripReport& report, const TAnalyRec& rec,
                    const TReportTexts& texts);
