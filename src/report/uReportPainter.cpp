/*
 * Lays out a trip report and paints it onto any paged Qt device, for example a printer or a PDF
 * written to memory. Lay walks the report's sections in a fixed order and feeds them to TFlow,
 * which stacks blocks down the page, breaks pages and draws each page's header and footer.
 * PaintTripReport runs Lay twice: first without a painter to count the pages, then with one, so
 * that each footer can say "page x of y". Both passes must reach identical layout decisions, so
 * every height comes from font metrics whether or not anything is painted. PaintTripChart draws
 * the chart inside one of the flow's blocks.
 */
#include "uReportPainter.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "uChartSeries.h"
#include "uDateTime.h"
#include "uLoggerModel.h"
#include "uQtText.h"
#include "uShownRecords.h"

namespace {

// Everything is laid out in points (1/72 inch) on the page's printable rectangle.
constexpr double kMargin = 36;  // inside the printable rectangle
// The body starts at Top(), which is kMargin + kHeaderH, 76 points below the printable top. The
// header rule sits at 66 points.
constexpr double kHeaderH = 40;
// Bottom() leaves kMargin + kFooterH, 58 points, below the body. The footer rule is at 52 points
// from the page bottom, so body content stays 6 points clear of it.
constexpr double kFooterH = 22;
// A full gap follows tables, banners and blocks; half a gap follows pairs and paragraphs.
constexpr double kGap = 8;
const QColor kInk(30, 30, 30);
const QColor kRule(160, 160, 160);
const QColor kOk(0, 120, 60);
const QColor kAlarm(190, 20, 20);
const QColor kCaution(255, 179, 0);  // amber with dark text: an OK of records that are no evidence
// A translucent red that shades excursion periods behind the chart lines.
const QColor kBeyondShade(255, 200, 200, 110);
const QColor kTempColour(200, 0, 0);
const QColor kHumidityColour(0, 128, 0);
const QColor kPressureColour(0, 0, 200);

// Returns empty text rather than a formatted value when HasKnownTime rejects the time, so an
// unknown time leaves its cell blank.
QString TimeText(double dt) {
  return HasKnownTime(dt) ? Q(FormatDateTime(dt)) : QString();
}

// QString::number always writes a dot, independent of the system locale, so the replace only has
// to swap that one dot. For example, 23.456 with 1 decimal and ',' gives "23,5".
QString Number(double v, int decimals, char separator) {
  QString s = QString::number(v, 'f', decimals);
  if (separator != '.') s.replace(QLatin1Char('.'), QLatin1Char(separator));
  return s;
}

// DejaVu Sans for Latin text, a TrueType CJK face for Chinese: the PDF then maps every glyph back
// to its character (the OpenType Noto CJK faces lose digits and some characters on that way), so
// the report can be searched and read out. No ligatures: "fi" stays two letters.
QFont Font(int langCode, double size, bool bold = false) {
  // The pixel size is four times the point size because TFlow scales the painter so that one
  // painter pixel is a quarter point: 9 points become 36. Rounding to a whole pixel size therefore
  // costs at most an eighth of a point. Code 1028 picks the TC family as the last fallback, and
  // any other code picks the SC one.
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback"),
                 langCode == 1028 ? QStringLiteral("Noto Sans CJK TC") : QStringLiteral("Noto Sans CJK SC")});
  f.setStyleStrategy(QFont::PreferNoShaping);
  f.setPixelSize(static_cast<int>(std::lround(size * 4)));  // quarter points: see TFlow's scale
  f.setBold(bold);
  return f;
}

// A page flow: blocks go one under the other, a block that does not fit starts a new page. Run
// once without a painter to count the pages, then again to paint them.
class TFlow {
 public:
  // Converts the printable rectangle from device pixels to points and scales the painter so that
  // later drawing works in quarter points. At 300 dpi the scale is 300 / 72 / 4, about 1.04, and a
  // 2480-pixel-wide rectangle becomes 2480 × 72 / 300 = 595.2 points. The constructor opens page
  // 1, so every flow has at least one page.
  TFlow(QPagedPaintDevice& device, QPainter* painter, const TReportPrintOptions& options, const TTripReport& report,
        int pages)
      : FDevice(device),
        FPainter(painter),
        FOptions(options),
        FReport(report),
        FPages(pages),
        FTexts(ReportTextsOf(options.LangCode)) {
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    FScale = device.logicalDpiX() / 72.0 / 4.0;
    FWidth = paint.width() * 72.0 / device.logicalDpiX();
    FHeight = paint.height() * 72.0 / device.logicalDpiY();
    if (FPainter != nullptr) {
      FPainter->scale(FScale, FScale);
      FPainter->setRenderHint(QPainter::Antialiasing);
    }
    BeginPage();
  }

  // The number of pages begun so far. After Finish on the counting pass, this is the total handed
  // to the painting pass.
  int Pages() const { return FPage; }
  double Width() const { return FWidth - 2 * kMargin; }
  const TReportTexts& Texts() const { return FTexts; }
  char Sep() const { return FOptions.DecimalSeparator; }
  QPainter* Painter() const { return FPainter; }

  // Draws only the footer of the last page. Every earlier footer is drawn by Need when it breaks
  // the page.
  void Finish() { EndPage(); }

  // Makes room for h points; a new page when the rest of this one is too short.
  void Need(double h) {
    // Need also returns when FY is still at the page top. A block taller than a page is then
    // placed there and runs past the bottom, rather than opening empty page after empty page. The
    // 0.5 allows for rounding.
    if (FY + h <= Bottom() || FY <= Top() + 0.5) return;
    EndPage();
    // Only the painting pass asks the device for a new page. The counting pass just advances the
    // number in BeginPage, so both passes break at the same places.
    if (FPainter != nullptr) FDevice.newPage();
    BeginPage();
  }

  void Space(double h) { FY += h; }

  // A heading; keepWith points of what follows stay on its page (a heading never ends a page).
  void Heading(const QString& text, double keepWith = 0) {
    const QFont f = Font(FOptions.LangCode, 12, true);
    const double h = LineHeight(f) + 4;
    // Reserves the heading plus keepWith, or at least three lines of 9-point text, so that a
    // heading never sits alone at the bottom of a page.
    Need(h + std::max(keepWith, 3 * LineHeight(Font(FOptions.LangCode, 9))));
    Text(QRectF(Left(), FY, Width(), h), text, f, kInk);
    FY += h;
    // The rule lies 2 points above the next block, under the heading text.
    Rule(FY - 2);
  }

  // Rows of (label, value) in two columns of pairs.
  void Pairs(const std::vector<std::pair<QString, QString>>& pairs) {
    const QFont label = Font(FOptions.LangCode, 9, true), value = Font(FOptions.LangCode, 9);
    const double h = LineHeight(value) + 2;
    // Labels as wide as the widest needs; two pairs a row while the values fit, else one.
    double labelW = 0, valueW = 0;
    for (const auto& [l, v] : pairs) {
      // Font metrics are in quarter-point pixels, so dividing by 4 gives points. Each column then
      // gets 8 points of padding.
      labelW = std::max(labelW, QFontMetricsF(label).horizontalAdvance(l) / 4.0 + 8);
      valueW = std::max(valueW, QFontMetricsF(value).horizontalAdvance(v) / 4.0 + 8);
    }
    // Example: on a width of 523.2 points, labels up to 80 points and values up to 150 points sum
    // to 230, which is at most 261.6, so the pairs go in two columns of 261.6 points. A single
    // wider pair forces one column for all rows.
    const int columns = labelW + valueW <= Width() / 2 ? 2 : 1;
    const double col = Width() / columns;
    // The label column is capped at 60% of a column so that a long label cannot squeeze out its
    // value. Text elides whatever still does not fit.
    labelW = std::min(labelW, col * 0.6);
    // Each row takes `columns` pairs. With two columns and an odd count, the right half of the
    // last row stays empty.
    for (std::size_t i = 0; i < pairs.size(); i += static_cast<std::size_t>(columns)) {
      Need(h);
      for (std::size_t k = i; k < std::min(pairs.size(), i + static_cast<std::size_t>(columns)); ++k) {
        const double x = Left() + static_cast<double>(k - i) * col;
        Text(QRectF(x, FY, labelW, h), pairs[k].first, label, kInk);
        Text(QRectF(x + labelW, FY, col - labelW - 6, h), pairs[k].second, value, kInk);
      }
      FY += h;
    }
    FY += kGap / 2;
  }

  // A table: widths are shares of the width; the header repeats on a new page.
  void Table(const QStringList& header, const std::vector<QStringList>& rows, const std::vector<double>& shares,
             const std::vector<QColor>& rowInk = {}) {
    const QFont head = Font(FOptions.LangCode, 8.5, true), body = Font(FOptions.LangCode, 8.5);
    const double h = LineHeight(body) + 3;
    auto paintRow = [&](const QStringList& cells, const QFont& f, const QColor& ink, bool shade) {
      if (FPainter != nullptr && shade)
        FPainter->fillRect(QRectF(Left() * 4, FY * 4, Width() * 4, h * 4), QColor(240, 240, 240));
      double x = Left();
      // Cells beyond the number of shares are dropped. Rows with fewer cells leave their
      // right-hand columns blank.
      for (int c = 0; c < cells.size() && c < static_cast<int>(shares.size()); ++c) {
        const double w = shares[static_cast<std::size_t>(c)] * Width();
        Text(QRectF(x + 2, FY, w - 4, h), cells[c], f, ink);
        x += w;
      }
      FY += h;
    };
    // Reserves room for the header and one row, so a header never ends a page on its own.
    Need(2 * h);
    paintRow(header, head, kInk, true);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int before = FPage;
      Need(h);
      // If Need broke the page, FPage has changed and the header is repeated before the row.
      if (FPage != before) paintRow(header, head, kInk, true);
      // Rows without an entry in rowInk use the normal ink.
      paintRow(rows[r], body, r < rowInk.size() ? rowInk[r] : kInk, false);
    }
    FY += kGap;
  }

  void Banner(const QColor& fill, const QString& text, const QStringList& details) {
    // Amber gets dark text; every other fill gets white text.
    const QColor ink = fill == kCaution ? kInk : QColor(Qt::white);
    const QFont big = Font(FOptions.LangCode, 14, true), small = Font(FOptions.LangCode, 9);
    // The height is one large line, one small line per detail and 14 points of padding. The box is
    // painted before the text so that the text lies on top of it.
    const double h = LineHeight(big) + details.size() * LineHeight(small) + 14;
    Need(h);
    if (FPainter != nullptr) {
      const QRectF box(Left(), FY, Width(), h);
      FPainter->setPen(Qt::NoPen);
      FPainter->setBrush(fill);
      // The rectangle is scaled by 4 into painter units, and the radius of 12 quarter points is 3
      // points.
      FPainter->drawRoundedRect(QRectF(box.topLeft() * 4.0, box.size() * 4.0), 12, 12);
    }
    Text(QRectF(Left() + 10, FY + 5, Width() - 20, LineHeight(big)), text, big, ink);
    for (int i = 0; i < details.size(); ++i)
      Text(QRectF(Left() + 10, FY + 7 + LineHeight(big) + i * LineHeight(small), Width() - 20, LineHeight(small)),
           details[i], small, ink);
    FY += h + kGap;
  }

  // Paragraph draws a single line only. Text elides at the right edge instead of wrapping, so long
  // text is cut off with an ellipsis.
  void Paragraph(const QString& text, double size = 9) {
    const QFont f = Font(FOptions.LangCode, size);
    const double h = LineHeight(f) + 2;
    Need(h);
    Text(QRectF(Left(), FY, Width(), h), text, f, kInk);
    FY += h + kGap / 2;
  }

  // A block of height h painted by paint(painter, rect in points, already scaled to quarter points).
  void Block(double h, const std::function<void(QPainter&, const QRectF&)>& paint) {
    Need(h);
    if (FPainter != nullptr) {
      FPainter->save();
      // Scaling by 4 on top of the quarter-point scale lets the callback work in whole points.
      // Restore undoes that scale and any pen, brush or font the callback sets.
      FPainter->scale(4, 4);
      paint(*FPainter, QRectF(Left(), FY, Width(), h));
      FPainter->restore();
    }
    FY += h + kGap;
  }

  // Reserves the heading and all three label-and-line rows at once, so the signature block is
  // never split across pages. The Need inside Heading then always finds room. Each row adds 14
  // points of space, a label in a 120-point box, and a rule from 125 points to the right margin at
  // the label's bottom.
  void Signature() {
    const QFont f = Font(FOptions.LangCode, 9);
    const double h = 3 * (LineHeight(f) + 14);
    Need(h + LineHeight(Font(FOptions.LangCode, 12, true)) + 6);
    Heading(Q(FTexts.Signature));
    for (const std::string* label : {&FTexts.Name, &FTexts.Date, &FTexts.Meaning}) {
      FY += 14;
      Text(QRectF(Left(), FY, 120, LineHeight(f)), Q(*label) + QLatin1Char(':'), f, kInk);
      Rule(FY + LineHeight(f), Left() + 125, Left() + Width());
      FY += LineHeight(f);
    }
  }

 private:
  double Left() const { return kMargin; }
  double Top() const { return kMargin + kHeaderH; }
  double Bottom() const { return FHeight - kMargin - kFooterH; }
  // The metrics come from the quarter-point font without any device, so both passes get the same
  // heights.
  static double LineHeight(const QFont& f) { return QFontMetricsF(f).height() / 4.0; }

  // Text does nothing on the counting pass. It scales the point box by 4, elides text wider than
  // the box and forces a single line, so each text keeps exactly the height the layout reserved.
  void Text(const QRectF& r, const QString& text, const QFont& f, const QColor& ink,
            int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    if (FPainter == nullptr) return;
    FPainter->setFont(f);
    FPainter->setPen(ink);
    const QRectF scaled(r.topLeft() * 4.0, r.size() * 4.0);
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, scaled.width());
    FPainter->drawText(scaled, flags | Qt::TextSingleLine, shown);
  }

  // A negative from or to stands for the content's left or right edge. A pen 2 quarter points wide
  // is half a point.
  void Rule(double y, double from = -1, double to = -1) {
    if (FPainter == nullptr) return;
    FPainter->setPen(QPen(kRule, 2));
    FPainter->drawLine(QPointF((from < 0 ? Left() : from) * 4, y * 4),
                       QPointF((to < 0 ? Left() + Width() : to) * 4, y * 4));
  }

  // The codes 2052 and 1028 pick the two Chinese wordings; every other code gets English. On the
  // counting pass FPages is 0, but nothing is drawn then.
  QString PageText() const {
    switch (FOptions.LangCode) {
      case 2052:
        return QStringLiteral("第 %1 页,共 %2 页").arg(FPage).arg(FPages);
      case 1028:
        return QStringLiteral("第 %1 頁,共 %2 頁").arg(FPage).arg(FPages);
      default:
        return QStringLiteral("Page %1 of %2").arg(FPage).arg(FPages);
    }
  }

  // BeginPage advances the page and resets FY before it draws anything, so it runs identically on
  // both passes. The left header box spans 60% of the width and the right-aligned lines start at
  // 45%, so the two boxes overlap by 15% of the width.
  void BeginPage() {
    ++FPage;
    FY = Top();
    const QFont title = Font(FOptions.LangCode, 14, true), small = Font(FOptions.LangCode, 8);
    QString left = Q(FTexts.Title);
    if (!FOptions.Organisation.empty()) left = Q(FOptions.Organisation) + QStringLiteral(" · ") + left;
    Text(QRectF(Left(), kMargin, Width() * 0.6, 22), left, title, kInk);
    QString made = Q(FTexts.MadeAt) + QStringLiteral(": ") + TimeText(FReport.MadeAt);
    if (FReport.MadeUtcOffsetSeconds)
      made += QStringLiteral(" (UTC") + Q(UtcOffsetText(*FReport.MadeUtcOffsetSeconds)) + ')';
    Text(QRectF(Left() + Width() * 0.45, kMargin, Width() * 0.55, 12), made, small, kInk,
         Qt::AlignRight | Qt::AlignVCenter);
    Text(QRectF(Left() + Width() * 0.45, kMargin + 12, Width() * 0.55, 12),
         Q(FTexts.Program) + QStringLiteral(": ") + Q(FOptions.ProgramVersion), small, kInk,
         Qt::AlignRight | Qt::AlignVCenter);
    Rule(kMargin + kHeaderH - 10);
  }

  // The footer line lies 12 points above the bottom margin. The set name sits on the left and is
  // elided at 60% of the width; the page label is right-aligned across the full width on the same
  // line.
  void EndPage() {
    const QFont small = Font(FOptions.LangCode, 8);
    const double y = FHeight - kMargin - 12;
    Rule(y - 4);
    Text(QRectF(Left(), y, Width() * 0.6, 12), Q(FTexts.SetName) + QStringLiteral(": ") + Q(FReport.SetName), small,
         kInk);
    Text(QRectF(Left(), y, Width(), 12), PageText(), small, kInk, Qt::AlignRight | Qt::AlignVCenter);
  }

  QPagedPaintDevice& FDevice;
  QPainter* FPainter;
  const TReportPrintOptions& FOptions;
  const TTripReport& FReport;
  // The total page count from the counting pass; it is 0 during that pass itself.
  int FPages;
  const TReportTexts& FTexts;
  // FY is the top of the next block in points, measured from the printable rectangle's top edge.
  double FScale = 1, FWidth = 0, FHeight = 0, FY = 0;
  int FPage = 0;
};

// "Temperature > 8 °C": the quantity, the side and the limit.
QString LimitName(const TReportTexts& t, const TLimit& l) {
  // Any channel other than temperature or humidity is named as pressure.
  const int q = l.Channel == TLimitChannel::Temperature ? tqTemp
                : l.Channel == TLimitChannel::Humidity  ? tqHumidity
                                                        : tqPressure;
  // The 'g' format with 6 significant digits prints 8 as "8" and 2.5 as "2.5".
  return Q(t.QuantityNames[static_cast<std::size_t>(q)]) + (l.High ? QStringLiteral(" > ") : QStringLiteral(" < ")) +
         QStringLiteral("%1 %2").arg(QString::number(l.Value, 'g', 6), QString::fromUtf8(QuantityUnit(q)));
}

// The report's sections, in order.
void Lay(TFlow& flow, const TTripReport& r, const TAnalyRec& rec, const TReportPrintOptions&) {
  const TReportTexts& t = flow.Texts();
  const char sep = flow.Sep();
  const TTripAnalysis& a = r.Analysis;
  const QString unknown = Q(t.Unknown);

  // The banner: the answer first.
  QStringList details;
  // The mean kinetic temperature is listed only when it was computed.
  if (a.Mkt.MktC) details << Q(t.Mkt) + QStringLiteral(": ") + Number(*a.Mkt.MktC, 1, sep) + QStringLiteral(" °C");
  QString beyond;
  for (const TLimitResult& l : a.Limits) {
    if (!beyond.isEmpty()) beyond += QStringLiteral("    ");
    // The time beyond each limit goes on a single detail line, with four spaces between limits.
    beyond += LimitName(t, l.Limit) + QStringLiteral(": ") + Q(DurationText(l.MinutesBeyond));
  }
  details << (a.Limits.empty() ? Q(t.NoLimits) : Q(t.TimeBeyond) + QStringLiteral(": ") + beyond);
  // A file whose records differ from their seal is said so before anything else is read from it,
  // and so are readings the program made up; an OK of records that are no evidence is amber.
  const bool emulated = IsEmulatedTrip(r.Trip);
  if (r.SealBroken) flow.Banner(kAlarm, Q(r.SealText), {});
  if (emulated) flow.Banner(kAlarm, Q(t.EmulatedReadings), {});
  if (r.NotEvidence) details << Q(r.SealText);
  // The status is red on alarm. Otherwise it is green only when the seal holds, the readings are
  // real and the records count as evidence, and amber in every other case. For example, no alarm
  // with NotEvidence set gives amber, with the seal text added as a detail.
  const bool sound = !r.SealBroken && !emulated && !r.NotEvidence;
  flow.Banner(a.Alarm ? kAlarm : sound ? kOk : kCaution, Q(a.Alarm ? t.StatusAlarm : t.StatusOk), details);

  // The logger.
  flow.Heading(Q(t.Logger));
  const std::optional<TTripInfo>& trip = r.Trip;
  // A known model number n is shown with the letter 'A' + n, so 2 gives C. Any other number is
  // printed as plain digits.
  const QString model =
      IsLoggerModel(r.Model) ? QStringLiteral("LGR47-%1").arg(QChar('A' + r.Model)) : QString::number(r.Model);
  std::vector<std::pair<QString, QString>> loggerPairs{
      {Q(t.Model), model},
      {Q(t.Serial), trip && !trip->Serial.empty() ? Q(trip->Serial) : unknown},
      {Q(t.UserName), trip && !trip->UserName.empty() ? Q(trip->UserName) : Q(r.DeviceName)},
      {Q(t.SetName), Q(r.SetName)}};
  // Seal state, record digest and key fingerprint rows are added only when their text is
  // non-empty.
  if (!r.SealText.empty()) loggerPairs.emplace_back(Q(t.SealState), Q(r.SealText));
  if (!r.RecordDigest.empty()) loggerPairs.emplace_back(Q(t.RecordDigest), Q(r.RecordDigest));
  if (!r.KeyFingerprint.empty()) loggerPairs.emplace_back(Q(t.KeyFingerprint), Q(r.KeyFingerprint));
  flow.Pairs(loggerPairs);

  // The configuration at download.
  flow.Heading(Q(t.Configuration));
  if (trip) {
    // A missing value shows as unknown, and the unit is appended only to values that are present.
    auto opt = [&](const std::optional<int32_t>& v, const QString& unit = {}) {
      return v ? QString::number(*v) + unit : unknown;
    };
    auto limits = [&](const std::optional<int32_t>& hi, const std::optional<int32_t>& lo, const char* unit) {
      // Low limit first, then high, with the unit once after both; a missing side shows as
      // unknown.
      return QStringLiteral("%1 … %2 %3").arg(opt(lo), opt(hi), QString::fromUtf8(unit));
    };
    QString offsets = unknown;
    // The offsets row appears only if at least one offset is set; any missing offset is then
    // printed as 0.
    if (trip->UserTOffset || trip->UserHOffset || trip->UserPOffset)
      offsets = QStringLiteral("%1 °C, %2 %RH, %3 hPa")
                    .arg(Number(trip->UserTOffset.value_or(0), 1, sep), Number(trip->UserHOffset.value_or(0), 1, sep),
                         Number(trip->UserPOffset.value_or(0), 1, sep));
    QString downloaded = trip->DownloadedAt ? TimeText(*trip->DownloadedAt) : unknown;
    // The UTC offset is shown only together with a download time.
    if (trip->DownloadedAt && trip->UtcOffsetSeconds)
      downloaded += QStringLiteral(" (UTC") + Q(UtcOffsetText(*trip->UtcOffsetSeconds)) + ')';
    flow.Pairs({{Q(t.Interval), opt(trip->LogInterval, QLatin1Char(' ') + Q(t.Seconds))},
                {Q(t.StartMode), trip->StartMode ? Q(*trip->StartMode == 0 ? t.StartNow : t.StartDelayed) : unknown},
                {Q(t.Delay), opt(trip->DelayTime, QLatin1Char(' ') + Q(t.Seconds))},
                {Q(t.RecordMode), trip->RecordMode ? Q(*trip->RecordMode ? t.On : t.Off) : unknown},
                {Q(t.LoggerLimits) + QStringLiteral(" (°C)"), limits(trip->Ch1High, trip->Ch1Low, "°C")},
                {Q(t.LoggerLimits) + QStringLiteral(" (%RH)"), limits(trip->Ch2High, trip->Ch2Low, "%RH")},
                {Q(t.UserOffsets), offsets},
                {Q(t.DownloadedAt), downloaded},
                {Q(t.TimeZone), trip->TimeZone.empty() ? unknown : Q(trip->TimeZone)},
                {Q(t.ClockDifference), trip->ClockDifferenceSeconds ? Number(*trip->ClockDifferenceSeconds, 0, sep) +
                                                                          QLatin1Char(' ') + Q(t.Seconds)
                                                                    : unknown}});
  } else {
    // Without trip information the whole configuration is one unknown line.
    flow.Paragraph(unknown);
  }

  // The recording.
  flow.Heading(Q(t.Recording));
  QString interval =
      a.IntervalKnown ? QString::number(a.IntervalSeconds) + QLatin1Char(' ') + Q(t.Seconds) : Q(t.IntervalAssumed);
  QString gaps = a.Gaps.empty() ? Q(t.NoGaps) : QString::number(a.Gaps.size());
  // The first and last record times are unknown when there are no records.
  std::vector<std::pair<QString, QString>> rec1 = {{Q(t.FirstRecord), a.Records ? TimeText(a.FirstTime) : unknown},
                                                   {Q(t.LastRecord), a.Records ? TimeText(a.LastTime) : unknown},
                                                   {Q(t.Records), QString::number(a.Records)},
                                                   {Q(t.Interval), interval},
                                                   {Q(t.Gaps), gaps}};
  // The query span row appears only for a report restricted to a time filter.
  if (r.Query)
    rec1.push_back(
        {Q(t.QuerySpan), TimeText(r.Query->FilterFrom) + QStringLiteral(" … ") + TimeText(r.Query->FilterTo)});
  flow.Pairs(rec1);
  if (!a.Gaps.empty()) {
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < a.Gaps.size() && i < 20; ++i)
      rows.push_back({TimeText(a.Gaps[i].From), TimeText(a.Gaps[i].To), Q(DurationText(a.Gaps[i].Minutes))});
    // At most 20 gap rows are listed, and the rest are counted in a final row: 23 gaps give 20
    // rows and "+3".
    if (a.Gaps.size() > 20) rows.push_back({QStringLiteral("+%1").arg(a.Gaps.size() - 20), {}, {}});
    flow.Table({Q(t.Gaps), {}, {}}, rows, {0.35, 0.35, 0.3});
  }

  // Statistics and the mean kinetic temperature.
  flow.Heading(Q(t.Statistics));
  std::vector<QStringList> stats;
  for (int q = 0; q < kTripQuantities; ++q) {
    const TReportQuantity& v = r.Quantities[static_cast<std::size_t>(q)];
    // Only quantities marked as shown get a row. Maximum and minimum carry their times, the
    // average has 1 decimal and the time-weighted average 2.
    if (!v.Shown) continue;
    const QString unit = QString::fromUtf8(QuantityUnit(q));
    stats.push_back({Q(t.QuantityNames[static_cast<std::size_t>(q)]) + QStringLiteral(" (") + unit + ')',
                     Number(v.Summary.Max, 1, sep) + QStringLiteral("  ") + TimeText(v.Summary.MaxTime),
                     Number(v.Summary.Min, 1, sep) + QStringLiteral("  ") + TimeText(v.Summary.MinTime),
                     Number(v.Average, 1, sep), Number(v.Summary.TimeWeightedAverage, 2, sep)});
  }
  flow.Table({Q(t.Quantity), Q(t.Maximum), Q(t.Minimum), Q(t.Average), Q(t.TimeWeighted)}, stats,
             {0.22, 0.25, 0.25, 0.12, 0.16});
  const TMktResult& m = a.Mkt;
  QString rolling = m.RollingMaxC ? Number(*m.RollingMaxC, 2, sep) + QStringLiteral(" °C  (") +
                                        TimeText(m.RollingFrom) + QStringLiteral(" … ") + TimeText(m.RollingTo) + ')'
                                  : Q(t.RollingNone);
  flow.Pairs(
      {{Q(t.Mkt), m.MktC ? Number(*m.MktC, 2, sep) + QStringLiteral(" °C") : Q(t.NoTemperature)},
       {Q(t.ActivationEnergy), Number(m.ActivationEnergyKJ, 3, sep) + QStringLiteral(" kJ/mol")},
       {Q(t.Coverage),
        m.SpanMinutes > 0 ? Number(100.0 * m.CoveredMinutes / m.SpanMinutes, 1, sep) + QStringLiteral(" %") : unknown},
       {Q(t.RollingMkt) + QStringLiteral(" (%1 h)").arg(m.RollingWindowHours), rolling}});

  // The alarm table.
  flow.Heading(Q(t.Alarms));
  const QString delay = Q(DurationText(r.Settings.AlarmDelayMinutes)) + QStringLiteral(", ") +
                        Q(r.Settings.AlarmKind == TAlarmKind::Cumulative ? t.Cumulative : t.Single);
  flow.Pairs({{Q(t.AlarmDelay), delay}});
  if (a.Limits.empty()) {
    flow.Paragraph(Q(t.NoLimits));
  } else {
    std::vector<QStringList> rows, times;
    std::vector<QColor> inks;
    const QString none = QStringLiteral("–");
    // Each limit gives one row in each of the first two tables, so the same inks colour both, with
    // alarmed limits in red. The per-day table has no inks.
    for (const TLimitResult& l : a.Limits) {
      rows.push_back({LimitName(t, l.Limit), QString::number(l.Count), Q(DurationText(l.MinutesBeyond)),
                      Number(l.DegreeMinutes, 1, sep), l.Alarm ? TimeText(l.AlarmTime) : Q(t.NotTriggered)});
      times.push_back(
          {LimitName(t, l.Limit), l.FirstBeyondPos ? TimeText(l.FirstBeyondTime) : none,
           l.Longest ? Q(DurationText(l.Longest->Minutes)) : none,
           l.Longest ? TimeText(l.Longest->Start) + QStringLiteral(" … ") + TimeText(l.Longest->End).mid(11) : none});
      inks.push_back(l.Alarm ? kAlarm : kInk);
    }
    flow.Table({Q(t.Limit), Q(t.Excursions), Q(t.TimeBeyond), Q(t.DegreeMinutes), Q(t.AlarmAt)}, rows,
               {0.3, 0.14, 0.18, 0.14, 0.24}, inks);
    flow.Table({Q(t.Limit), Q(t.FirstBeyond), Q(t.Longest), QString()}, times, {0.3, 0.24, 0.14, 0.32}, inks);
    std::vector<QStringList> days;
    for (const TLimitResult& l : a.Limits)
      for (const TDayMinutes& d : l.PerDay)
        days.push_back(
            {LimitName(t, l.Limit), TimeText(static_cast<double>(d.Day)).left(10), Q(DurationText(d.Minutes))});
    if (!days.empty()) flow.Table({Q(t.TimeBeyondPerDay), Q(t.Date), Q(t.TimeBeyond)}, days, {0.45, 0.3, 0.25});
  }

  // The changes made to the logger since its previous download, from the audit log.
  flow.Heading(Q(t.AuditTrail));
  if (r.Audit.empty()) {
    flow.Paragraph(Q(t.NoAuditLines));
  } else {
    std::vector<QStringList> rows;
    for (const TAuditLine& l : r.Audit) {
      QString what = Q(l.Entry.Result);
      for (const TAuditChange& c : l.Entry.Changes)
        what += QStringLiteral("; ") + Q(c.Field) + QStringLiteral(": ") + Q(c.Old) + QStringLiteral(" → ") + Q(c.New);
      if (!l.Entry.Detail.empty()) what += QStringLiteral("; ") + Q(l.Entry.Detail);
      const QString action =
          Q(l.Entry.Action) + (l.Entry.Phase.empty() ? QString() : QStringLiteral(" (%1)").arg(Q(l.Entry.Phase)));
      rows.push_back({Q(l.Time), Q(l.User), action, what});
    }
    flow.Table({Q(t.Time), Q(t.AuditUser), Q(t.AuditAction), Q(t.AuditChanges)}, rows, {0.22, 0.12, 0.24, 0.42});
  }

  // The chart.
  flow.Heading(Q(t.Chart), 250);
  flow.Block(250, [&](QPainter& p, const QRectF& area) { PaintTripChart(p, area, r, rec, t); });

  // The records.
  if (r.Settings.RecordList != TRecordList::None) {
    flow.Heading(Q(r.Settings.RecordList == TRecordList::All ? t.RecordsTable : t.OnlyBeyond));
    TShownRecords shown;
    // Without a query, a default-constructed filter is used, the same as in PaintTripChart.
    shown.Fill(rec.Values, r.Query.value_or(TTimeFilter{}));
    const TChannels ch = ChannelsOf(r.Model);
    const std::vector<TLimit> limits = LimitsOf(r.Settings, ch);
    QStringList header = {QStringLiteral("#"), Q(t.Time), QStringLiteral("°C")};
    // The shares are 0.1 for the number, 0.36 for the time and 0.18 for each quantity, which adds
    // up to 1.0 when both humidity and pressure are present.
    std::vector<double> shares = {0.1, 0.36, 0.18};
    if (ch.Humidity) {
      header << QStringLiteral("%RH");
      shares.push_back(0.18);
    }
    if (ch.Pressure) {
      header << QStringLiteral("hPa");
      shares.push_back(0.18);
    }
    std::vector<QStringList> rows;
    std::vector<QColor> inks;
    for (std::size_t k = 0; k < shown.Positions.size(); ++k) {
      const TAnalyValueRec& v = rec.Values[shown.Positions[k]];
      bool beyond = false;
      // A record is beyond when any configured limit flags the value of its channel.
      for (const TLimit& l : limits) beyond = beyond || IsBeyond(l, v.*LimitField(l.Channel));
      if (r.Settings.RecordList == TRecordList::Beyond && !beyond) continue;
      // The number is the record's position k + 1 among the shown records. In beyond-only mode the
      // numbering therefore has gaps that point back to the full list.
      QStringList row = {QString::number(k + 1), TimeText(v.DateTime), Number(v.TempC, 1, sep)};
      if (ch.Humidity) row << Number(v.Humidity, 1, sep);
      if (ch.Pressure) row << Number(v.Pressure, 1, sep);
      rows.push_back(row);
      inks.push_back(beyond ? kAlarm : kInk);
    }
    flow.Table(header, rows, shares, inks);
  }

  // The signature comes last. Finish then draws the last page's footer, which also completes the
  // page count on the counting pass.
  flow.Signature();
  flow.Finish();
}

}  // namespace

// Letter is used for the four listed territories and A4 for all others, including an unknown
// territory.
QPageSize ReportPageSize(const QLocale& locale) {
  switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
      return QPageSize(QPageSize::Letter);
    default:
      return QPageSize(QPageSize::A4);
  }
}

// Returns the page count, or 0 when the painter cannot begin on the device. In that case only the
// counting pass has run and nothing is painted.
int PaintTripReport(QPagedPaintDevice& device, const TTripReport& report, const TAnalyRec& rec,
                    const TReportPrintOptions& options) {
  // First the pages are counted ("page x of y"), then painted.
  int pages = 0;
  {
    // The counting flow has no painter, so it only needs the device's page layout and resolution.
    TFlow count(device, nullptr, options, report, 0);
    Lay(count, report, rec, options);
    pages = count.Pages();
  }
  QPainter painter;
  if (!painter.begin(&device)) return 0;
  TFlow flow(device, &painter, options, report, pages);
  Lay(flow, report, rec, options);
  painter.end();
  return pages;
}

// Renders the report into a byte array through a QBuffer. At 300 dpi the TFlow scale is 300 / 72 /
// 4. With zero page margins the paint rectangle is the whole paper, so TFlow's 36-point margin is
// the only border.
QByteArray TripReportPdf(const TTripReport& report, const TAnalyRec& rec, const TReportPrintOptions& options,
                         const QPageSize& paper) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer is scoped so that it is destroyed before the buffer closes and the bytes are
    // returned.
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setTitle(QString::fromStdString(ReportTextsOf(options.LangCode).Title + " — " + report.SetName));
    pdf.setCreator(QString::fromStdString(options.ProgramVersion));
    PaintTripReport(pdf, report, rec, options);
  }
  buffer.close();
  return bytes;
}

// Draws within an area given in points. The plot is inset 40 points on each side for the axis
// labels and 26 points below for the time labels. Only records that pass the report's time filter
// and have a known time are plotted, in their stored order. Temperature uses the left axis, and
// humidity the right axis when the model has that channel; pressure is not plotted.
void PaintTripChart(QPainter& p, const QRectF& area, const TTripReport& report, const TAnalyRec& rec,
                    const TReportTexts& texts) {
  TShownRecords shown;
  shown.Fill(rec.Values, report.Query.value_or(TTimeFilter{}));
  std::vector<const TAnalyValueRec*> points;
  for (const uint32_t pos : shown.Positions)
    if (HasKnownTime(rec.Values[pos].DateTime)) points.push_back(&rec.Values[pos]);
  p.save();
  p.setPen(QPen(kRule, 0.5));
  p.setBrush(Qt::NoBrush);
  const QRectF plot = area.adjusted(40, 6, -40, -26);
  p.drawRect(plot);
  // The painter works in points here: a pixel size is a size in points.
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback")});
  f.setStyleStrategy(QFont::PreferNoShaping);
  // A pixel size of 7 is 7 points here.
  f.setPixelSize(7);
  p.setFont(f);
  if (points.empty()) {
    p.drawText(plot, Qt::AlignCenter, QString::fromStdString(texts.Unknown));
    p.restore();
    return;
  }
  const TChannels ch = ChannelsOf(report.Model);
  // t1 is kept at least 1/1440 above t0, so a single record cannot make the span zero, which X
  // divides by.
  const double t0 = points.front()->DateTime, t1 = std::max(points.back()->DateTime, t0 + 1.0 / 1440);
  // Each axis spans its values and its limits.
  auto range = [&](auto value, std::initializer_list<std::optional<double>> limits) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto* r : points) {
      const double v = value(*r);
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    for (const auto& l : limits) {
      if (!l) continue;
      lo = std::min(lo, *l);
      hi = std::max(hi, *l);
    }
    if (!std::isfinite(lo)) lo = 0, hi = 1;
    const double pad = std::max(0.5, (hi - lo) * 0.08);
    return std::pair<double, double>(lo - pad, hi + pad);
  };
  const auto [tLo, tHi] =
      range([](const TAnalyValueRec& r) { return r.TempC; }, {report.Settings.THigh, report.Settings.TLow});
  const auto [hLo, hHi] =
      range([](const TAnalyValueRec& r) { return r.Humidity; }, {report.Settings.HHigh, report.Settings.HLow});
  auto X = [&](double t) { return plot.left() + (t - t0) / (t1 - t0) * plot.width(); };
  auto Y = [&](double v, double lo, double hi) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };

  // Excursions shaded under everything.
  p.setPen(Qt::NoPen);
  p.setBrush(kBeyondShade);
  // Excursions are shaded over the plot's full height before anything else, so the grid and lines
  // draw over them. Each band is at least 0.5 points wide, so a very short excursion still shows.
  for (const TLimitResult& l : report.Analysis.Limits)
    for (const TExcursion& e : l.Excursions)
      p.drawRect(QRectF(QPointF(X(e.Start), plot.top()), QPointF(std::max(X(e.End), X(e.Start) + 0.5), plot.bottom())));

  // Grid and ticks.
  p.setPen(QPen(QColor(220, 220, 220), 0.3));
  const double tStep = RoundValueStep(tHi - tLo, 6);
  // Ticks sit on whole multiples of the step, starting at the first multiple at or above the axis
  // minimum.
  for (double v = std::ceil(tLo / tStep) * tStep; v <= tHi; v += tStep) {
    const double y = Y(v, tLo, tHi);
    p.setPen(QPen(QColor(225, 225, 225), 0.3));
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(kTempColour);
    p.drawText(QRectF(area.left(), y - 5, 36, 10), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 5));
  }
  if (ch.Humidity) {
    const double hStep = RoundValueStep(hHi - hLo, 6);
    p.setPen(kHumidityColour);
    for (double v = std::ceil(hLo / hStep) * hStep; v <= hHi; v += hStep)
      p.drawText(QRectF(plot.right() + 4, Y(v, hLo, hHi) - 5, 36, 10), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(v, 'g', 5));
  }
  p.setPen(kInk);
  // Five time labels are placed at quarter positions. An 80-point label centred on a plot edge
  // reaches exactly the area's edge, because the plot is inset 40 points.
  for (int i = 0; i <= 4; ++i) {
    const double t = t0 + (t1 - t0) * i / 4;
    const QString label = TimeText(t).left(16);
    p.drawText(QRectF(X(t) - 40, plot.bottom() + 3, 80, 10), Qt::AlignCenter, label);
  }
  p.drawText(QRectF(area.left(), plot.top() - 6, 60, 8), Qt::AlignLeft, QStringLiteral("°C"));
  if (ch.Humidity) p.drawText(QRectF(plot.right() - 20, plot.top() - 6, 60, 8), Qt::AlignRight, QStringLiteral("%RH"));

  // The lines, at most four points a column: first, lowest, highest, last.
  auto line = [&](auto value, double lo, double hi, const QColor& colour) {
    QPainterPath path;
    // Columns are a quarter point wide and records fall into them by time. Each column adds its
    // first, lowest, highest and last value at its first record's x, so every peak survives. For
    // example, a 400-point plot has 1600 columns, so a week of one-minute records (10080) becomes
    // at most 6400 points.
    const int columns = std::max(1, static_cast<int>(plot.width() * 4));
    int column = -1;
    double first = 0, mn = 0, mx = 0, last = 0, colT = 0;
    bool open = false, started = false;
    auto flush = [&] {
      if (!open) return;
      const double x = X(colT);
      for (const double v : {first, mn, mx, last}) {
        const QPointF pt(x, Y(v, lo, hi));
        if (started) {
          path.lineTo(pt);
        } else {
          path.moveTo(pt);
          started = true;
        }
      }
      open = false;
    };
    for (const auto* r : points) {
      const double v = value(*r);
      // A non-finite value closes the open column and lifts the pen, so the line shows a gap
      // instead of bridging the missing reading.
      if (!std::isfinite(v)) {
        flush();
        started = false;
        continue;
      }
      const int c = static_cast<int>((r->DateTime - t0) / (t1 - t0) * columns);
      if (c != column) {
        flush();
        column = c;
        first = mn = mx = v;
        colT = r->DateTime;
        open = true;
      }
      mn = std::min(mn, v);
      mx = std::max(mx, v);
      last = v;
    }
    flush();
    p.setPen(QPen(colour, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  };
  // Humidity is drawn first, so the temperature line lies on top of it.
  if (ch.Humidity) line([](const TAnalyValueRec& r) { return r.Humidity; }, hLo, hHi, kHumidityColour);
  line([](const TAnalyValueRec& r) { return r.TempC; }, tLo, tHi, kTempColour);

  // Limits dashed in their quantity's colour.
  auto limitLine = [&](const std::optional<double>& v, double lo, double hi, const QColor& colour) {
    // An absent limit draws nothing. The limit lines are drawn last, so they lie over both curves.
    if (!v) return;
    QPen pen(colour, 0.8, Qt::DashLine);
    p.setPen(pen);
    const double y = Y(*v, lo, hi);
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  };
  limitLine(report.Settings.THigh, tLo, tHi, kTempColour);
  limitLine(report.Settings.TLow, tLo, tHi, kTempColour);
  if (ch.Humidity) {
    limitLine(report.Settings.HHigh, hLo, hHi, kHumidityColour);
    limitLine(report.Settings.HLow, hLo, hHi, kHumidityColour);
  }
  (void)kPressureColour;
  // Restore returns the pen, brush and font to what the caller had.
  p.restore();
}
