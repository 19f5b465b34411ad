#pragma once

#include "uAnalyRec.h"
#include "uStdParaObj.h"

/// Deviations of one calibration group: standard value minus the logger's value, rounded
/// to one decimal.
struct TGroupDeviation {
  double T = 0;
  double Rh = 0;
  double Hpa = 0;
};

/// Pass (true) or fail of each deviation of one group against the pass limits.
struct TGroupJudgement {
  bool T = false;
  bool Rh = false;
  bool Hpa = false;
};

/// x rounded to one decimal from its second decimal only: halves go away from zero and later
/// digits are ignored (1.249 -> 1.2, 1.25 -> 1.3, -0.25 -> -0.3); a product that lands just
/// below an integer (1.15 * 100) counts as that integer.
double RoundOneDecimal(double x);

/// True when e (at least 0.5) is the largest double below an integer.
bool IsJustBelowInteger(double e);

/// The deviations of a group's standard values from the logger's record.
TGroupDeviation EvaluateGroup(const TStdGroupValues& standard, const TAnalyValueRec& record);

/// True when the rounded deviation d lies within [minLimit, maxLimit] (compared in tenths).
bool DeviationPasses(double d, double minLimit, double maxLimit);

/// The judgement of a group's deviations against the pass limits of para.
TGroupJudgement JudgeGroup(const TGroupDeviation& deviation, const TStdParaObj& para);

/// True when an offset may be written to the logger: -6.0 to +6.0.
bool IsOffsetInRange(double offset);
