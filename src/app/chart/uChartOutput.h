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

/// The types a chart is saved as besides the bitmap.
enum class TChartPictureType { Png = 0, Svg = 1, Pdf = 2 };

/// The chart as a PNG picture, or as SVG or PDF vector drawings, at w x h (0: its size on screen),
/// on white, without the value cursor; empty when it could not be drawn.
QByteArray ChartPicture(QCustomPlot& plot, TChartPictureType type, int w = 0, int h = 0);
