/*
 * Maps command image indexes to icons. A fixed table pairs each index with its own SVG drawing in
 * the compiled-in resources and, where one fits, a standard theme icon name. Lookups search that
 * table, and an unknown index yields an empty icon. The resource is registered once, on the first
 * call that loads a resource file, before any path under the icons prefix is opened.
 */
#include "uCommandImages.h"

#include <QFile>
#include <QString>

// The images are compiled into the static library; its resource must be registered by hand.
static void InitResources() {
  Q_INIT_RESOURCE(icons);
}

namespace {

struct TImage {
  int Index;
  const char* File;       // own drawing in the resources
  const char* ThemeName;  // standard icon name, or nullptr where none fits
};

// Freedesktop standard names where one means the same command.
const TImage kImages[] = {
    {0, "00-quit.svg", "application-exit"},
    {1, "01-delete.svg", "edit-delete"},
    {2, "02-datalist.svg", nullptr},
    {3, "03-print.svg", "document-print"},
    {4, "04-setup.svg", "preferences-system"},
    {5, "05-filelist.svg", nullptr},
    {6, "06-open.svg", "document-open"},
    {7, "07-help.svg", "help-contents"},
    {8, "08-query.svg", "edit-find"},
    {9, "09-chart.svg", nullptr},
    {10, "10-printview.svg", "document-print-preview"},
    {11, "11-bitmap.svg", "image-x-generic"},
    {12, "12-export.svg", nullptr},
    {13, "13-calibrate.svg", nullptr},
    {14, "14-about.svg", "help-about"},
    {15, "15-connect.svg", nullptr},
    {16, "16-disconnect.svg", nullptr},
    {17, "17-save.svg", "document-save"},
    {18, "18-download.svg", nullptr},
    {19, "19-clock.svg", nullptr},
    {20, "20-restore.svg", "edit-undo"},
    {21, "21-recordset.svg", nullptr},
    {22, "22-selected.svg", nullptr},
    {kImageTripReport, "23-report.svg", nullptr},
    {kImageLinkUp, "69-linkup.svg", nullptr},
    {kImageLinkDown, "70-linkdown.svg", nullptr},
    {kImageChartOriginal, "71-chart-original.svg", "zoom-original"},
    {kImageChartZoomIn, "72-chart-zoomin.svg", "zoom-in"},
    {kImageChartZoomOut, "73-chart-zoomout.svg", "zoom-out"},
    {kImageChartRefresh, "74-chart-refresh.svg", "view-refresh"},
    {kImageChartClose, "75-chart-close.svg", "window-close"},
    {kImageChartLimits, "76-chart-limits.svg", nullptr},
    {kImageChartView, "77-chart-view.svg", nullptr},
};

// A linear scan, since the indexes are not contiguous (0 to 23, then 69 to 77) and cannot serve as
// array positions.
const TImage* Find(int index) {
  for (const TImage& i : kImages)
    if (i.Index == index) return &i;
  return nullptr;
}

}  // namespace

QIcon OwnCommandImage(int index) {
  // The function-local static makes the comma expression run InitResources exactly once, on the
  // first call.
  static const bool registered = (InitResources(), true);
  (void)registered;
  const TImage* i = Find(index);
  if (i == nullptr) return {};
  return QIcon(QStringLiteral(":/icons/") + QLatin1String(i->File));
}

QIcon CommandImage(int index) {
  const TImage* i = Find(index);
  if (i == nullptr) return {};
  const QIcon own = OwnCommandImage(index);
  // Without a theme name, the own drawing is the answer. With one, the theme's icon is used and
  // the own drawing is its fallback when the theme lacks that name.
  if (i->ThemeName == nullptr) return own;
  return QIcon::fromTheme(QLatin1String(i->ThemeName), own);
}

QIcon ApplicationIcon() {
  static const bool registered = (InitResources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/icons/lgr47.svg"));
}
