#pragma once

#include <QByteArray>

class QCustomPlot;
class QPrinter;

/// The chart as a Windows bitmap file's bytes: rendered at its size on screen, on white, without
/// the value cursor (outputs never carry it, nor the tip, which is a widget of the screen).
QByteArray ChartBmp(QCustomPlot& plot);

/// Prints the chart (title, statistics, series and captions) on one page of printer, drawn as
/// vectors at the printer's resolution and scaled to fit the page with its proportions kept.
/// Without the value cursor. False when the printer could not be started.
bool PrintChart(QCustomPlot& plot, QPrinter& printer);
