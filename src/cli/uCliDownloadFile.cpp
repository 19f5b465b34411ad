#include "uCliDownloadFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <utility>
#include <vector>

#include "uCliEnv.h"
#include "uDateTime.h"
#include "uFileStore.h"
#include "uGridExport.h"
#include "uHistoryFile.h"
#include "uLangIniObj.h"
#include "uRecordGrid.h"
#include "uRecordSetAnalysis.h"
#include "uRecordSetName.h"
#include "uShownRecords.h"

namespace {

constexpr int kExitFile = 3;

void PrintErr(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

int RefuseExisting(const std::string& path, int langCode) {
  const QString text = QString::fromStdString(FileExistsText(langCode));
  PrintErr(
      QStringLiteral("%1: %2").arg(QString::fromStdString(path), text.isEmpty() ? QStringLiteral("exists") : text));
  return kExitFile;
}

}  // namespace

std::optional<TDownloadFileKind> DownloadFileKindOf(const std::string& path) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  if (suffix == QLatin1String("log")) return TDownloadFileKind::History;
  if (suffix == QLatin1String("csv")) return TDownloadFileKind::Csv;
  if (suffix == QLatin1String("txt")) return TDownloadFileKind::Text;
  return std::nullopt;
}

int CheckOutputFile(const std::string& path, int langCode) {
  const QFileInfo info(QString::fromStdString(path));
  // A dangling link counts as taken too: writing through it would create a file elsewhere.
  if (info.exists() || info.isSymLink()) return RefuseExisting(path, langCode);
  const QFileInfo dir(info.absolutePath());
  if (!dir.isDir()) {
    PrintErr(QStringLiteral("%1: no such folder").arg(dir.filePath()));
    return kExitFile;
  }
  if (!dir.isWritable()) {
    PrintErr(QStringLiteral("%1: the folder cannot be written").arg(dir.filePath()));
    return kExitFile;
  }
  return 0;
}

int SaveDownloadedSet(TAnalyRec&& downloaded, const std::string& path, TDownloadFileKind kind, const TCliEnv& env) {
  // Filed as the chart window files a download: named after the logger and the moment, every
  // record shown, statistics over all of them. The measurements move into the entry: copying
  // them (3 MB for a full memory) would only add to the wait after the download.
  std::vector<TAnalyValueRec> values = std::move(downloaded.Values);
  downloaded.Values.clear();
  const double now = EncodeDateTime(LocalNow()).value_or(0.0);
  TAnalyRec entry = MakeEntry(downloaded, RecordSetName(downloaded.DeviceName, now));
  entry.Values = std::move(values);
  TShownRecords shown;
  shown.Fill(entry.Values, TTimeFilter{});
  ComputeStats(entry, shown);
  try {
    if (kind == TDownloadFileKind::History) {
      SaveHistoryFile(path, entry, env.LangCode);
    } else {
      const TLangIniObj defaults;
      const TLangIniObj& lang = env.Lang != nullptr ? *env.Lang : defaults;
      const TRecordGridTexts grid(entry.Values, shown.Positions, GridHeaderOf(lang, env.LangCode),
                                  env.DecimalSeparator);
      ExportGrid(path, grid, kind == TDownloadFileKind::Csv ? TExportType::Csv : TExportType::Text, env.LangCode,
                 TSaveMode::KeepExisting);
    }
  } catch (const EFileExists&) {
    return RefuseExisting(path, env.LangCode);
  } catch (const std::exception& e) {
    PrintErr(QString::fromUtf8(e.what()));
    return kExitFile;
  }
  return 0;
}
