#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "uAnalyRec.h"
#include "uRecordSetAnalysis.h"

class TLangIniObj;

/// The chart's title and its subtitle (summary line and five statistics lines).
struct TChartTitles {
  std::string Title;     ///< ChartCap with the device name, then "(" + entry name + ")"
  std::string Subtitle;  ///< summary, then one line per quantity, each after "\r\n"
  std::string Summary;   ///< the subtitle's first line
  /// The statistics lines as their four padded fields (name, maximum, minimum, average), which
  /// joined make the lines of Subtitle; a window lines them up by their measured widths.
  std::vector<std::array<std::string, 4>> Rows;
};

/// Text cut or padded with blanks to exactly n characters (n below 0 counts as 0).
std::string PadRightCut(std::string_view text, int n);

/// Title and subtitle of a record set after its statistics were computed.
///
/// Texts come from the language table; name and value column widths follow the language code
/// (1028 and 2052: 20 and 15, 1033: 30 and 20, others 0). Begin and end of the summary are empty
/// when either time lies in 1899 (a zero time) or is not a valid time. Numbers use
/// decimalSeparator; the maximum, minimum and average of a quantity marked in noValue (as
/// ComputeStats returns it) are shown as empty values of their width instead of 0.0.
TChartTitles UpdateTitles(const TAnalyRec& rec, const std::string& currentName, const TLangIniObj& lang, int langCode,
                          char decimalSeparator = '.', const TNoValueStats& noValue = {});
