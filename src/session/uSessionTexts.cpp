/*
 * Turns the session's message descriptions into display text for language codes 1028, 1033 and
 * 2052, and maps download progress to hint-window steps. Built-in messages come from the fixed
 * per-language functions. Table messages look up their key through the view's table, fall back to
 * the given text or the key, and fill their placeholders with SafeFormat. Several texts are empty
 * for unknown codes, while ConnCaption, SelectPortLabel, PortAccessText and the reply texts fall
 * back to English.
 */
#include "uSessionTexts.h"

#include <string>

#include "uAuditLog.h"

QString HotPlugErrorText(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral(
          "The serial port communication error, serial port does not support hot swappable, please restart the "
          "software!");
    case 1028:
      return QStringLiteral("串口通訊錯誤,串口不支援熱插拔,請重新啟動軟體!");
    case 2052:
      return QStringLiteral("串口通讯错误,串口不支持热插拔,请重新启动软件!");
    default:
      // Any other code yields an empty string, which SessionMessageText passes on unchanged.
      return {};
  }
}

QString RemovalText(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral(
          "Equipment has been pulled out, the program does not close properly, please restart the program");
    case 1028:
      return QStringLiteral("設備已断开,程式未正常關閉,請重新開启程式");
    case 2052:
      return QStringLiteral("设备已断开,程序未正常关闭,请重新启动程序");
    default:
      return {};
  }
}

QString ConnCaption(int langCode, bool connected) {
  switch (langCode) {
    case 1028:
      return connected ? QStringLiteral("已連接") : QStringLiteral("斷開");
    case 2052:
      return connected ? QStringLiteral("已连接") : QStringLiteral("断开");
    default:
      // English for every other code: the link's state is never left unsaid.
      return connected ? QStringLiteral("Connected") : QStringLiteral("DisConn");
  }
}

QString SelectPortLabel(int langCode) {
  switch (langCode) {
    case 1033:
      return QStringLiteral("Please Select CommPort:");
    case 1028:
      return QStringLiteral("請選擇串口:");
    case 2052:
      return QStringLiteral("请选择串口:");
    default:
      // Unlike the 1033 case, this default has no colon.
      return QStringLiteral("Please Select CommPort");
  }
}

QString SelectPortCaption() {
  return QStringLiteral("Select CommPort...");
}

QString OpenPortErrorText() {
  return QStringLiteral("Open Com port Error!");
}

QString PortAccessText(int langCode) {
  switch (langCode) {
    case 1028:
      return QStringLiteral(
          "您沒有使用此串口的權限。請安裝本程式的套件，或執行安裝媒體 driver/ 資料夾中的串口權限安裝程式，"
          "然後拔下記錄器再重新插入；或者把自己加入 dialout 群組（sudo usermod -aG dialout $USER）後重新登入。");
    case 2052:
      return QStringLiteral(
          "您没有使用此串口的权限。请安装本程序的软件包，或运行安装介质 driver/ 文件夹中的串口权限安装程序，"
          "然后拔下记录仪再重新插入；或者把自己加入 dialout 组（sudo usermod -aG dialout $USER）后重新登录。");
    default:
      return QStringLiteral(
          "You have no permission to use this port. Install the program's package, or run the port-access "
          "installer in driver/ of the installation medium; then unplug the logger and plug it in again. "
          "Or add yourself to the group dialout (sudo usermod -aG dialout $USER) and log in again.");
  }
}

QString ReplyTooLongText(int langCode) {
  switch (langCode) {
    case 1028:
      return QStringLiteral("設備回覆超出長度,已放棄本次操作!");
    case 2052:
      return QStringLiteral("设备回复超出长度,已放弃本次操作!");
    default:
      return QStringLiteral("The logger's reply is longer than any reply to this request; the request was abandoned.");
  }
}

QString ReplyTooSlowText(int langCode) {
  switch (langCode) {
    case 1028:
      return QStringLiteral("設備回覆未在時限內結束,已放棄本次操作!");
    case 2052:
      return QStringLiteral("设备回复未在时限内结束,已放弃本次操作!");
    default:
      return QStringLiteral("The logger's reply did not end in time; the request was abandoned.");
  }
}

// The key is read as Latin-1 and the fallback as UTF-8; an empty key makes IsEmpty true and
// SessionMessageText return empty.
TSessionMessage TSessionMessage::Table(const char* key, std::vector<TFmtArg> args, const char* fallback) {
  TSessionMessage m;
  m.Key = QString::fromLatin1(key);
  m.Fallback = QString::fromUtf8(fallback);
  m.Args = std::move(args);
  return m;
}

TSessionMessage TSessionMessage::BuiltIn(TSessionText source, std::vector<TFmtArg> args) {
  TSessionMessage m;
  m.Source = source;
  m.Args = std::move(args);
  return m;
}

namespace {

// Only string arguments yield text; an index past the end or a numeric argument gives an empty
// string.
QString ArgText(const TSessionMessage& m, std::size_t i) {
  if (i >= m.Args.size()) return {};
  if (const auto* s = std::get_if<std::string>(&m.Args[i])) return QString::fromStdString(*s);
  return {};
}

}  // namespace

QString SessionMessageText(const TSessionMessage& m, int langCode,
                           const std::function<QString(const QString& key)>& table) {
  switch (m.Source) {
    case TSessionText::Table: {
      if (m.Key.isEmpty()) return {};
      QString pattern = table ? table(m.Key) : QString();
      // The order of preference is the table's text, then Fallback, then the key itself:
      // "CmdRestart" with no table entry and no fallback shows "CmdRestart".
      if (pattern.isEmpty()) pattern = m.Fallback.isEmpty() ? m.Key : m.Fallback;
      // Without arguments the pattern is returned as it stands, not passed through SafeFormat.
      if (m.Args.empty()) return pattern;
      return QString::fromStdString(SafeFormat(pattern.toStdString(), m.Args));
    }
    case TSessionText::HotPlug:
      return HotPlugErrorText(langCode);
    case TSessionText::Removal:
      return RemovalText(langCode);
    case TSessionText::OpenPortError: {
      // Args: the port, the system's reason (may be empty), and 1 when this user lacks the permission.
      QString text = OpenPortErrorText();
      const QString port = ArgText(m, 0), reason = ArgText(m, 1);
      // With Args {"/dev/ttyUSB0", "Permission denied", 1} the result has the fixed error, then
      // "/dev/ttyUSB0: Permission denied", then the access advice, each on its own line.
      if (!reason.isEmpty()) text += QStringLiteral("\n%1: %2").arg(port, reason);
      // The denied flag must be a long long argument; any other type, or zero, adds nothing.
      const auto* denied = m.Args.size() > 2 ? std::get_if<long long>(&m.Args[2]) : nullptr;
      if (denied != nullptr && *denied != 0) text += QStringLiteral("\n") + PortAccessText(langCode);
      return text;
    }
    case TSessionText::ReplyTooLong:
      return ReplyTooLongText(langCode);
    case TSessionText::ReplyTooSlow:
      return ReplyTooSlowText(langCode);
    case TSessionText::AuditRefused:
      return QString::fromStdString(AuditRefusedText(ArgText(m, 0).toStdString(), langCode));
  }
  // Reached only for a Source value outside the enumerators.
  return {};
}

std::vector<TSessionHint> DownloadHints(const TDownloadProgress& progress) {
  using S = TDownloadProgress::TStage;
  using K = TSessionHint::TKind;
  // Position keeps its default of -1, so these hints carry no bar position, only a Maximum.
  auto hint = [](K kind, TSessionMessage text = {}, int maximum = -1) {
    TSessionHint h;
    h.Kind = kind;
    h.Text = std::move(text);
    h.Maximum = maximum;
    return h;
  };
  switch (progress.Stage) {
    case S::Requested:
      return {
          hint(K::Progress, TSessionMessage::Table("DownLoadStartHint", {}, "Prepare Download data,please wait..."))};
    case S::Receiving:
      // The running byte count goes in as a number argument for the pattern's placeholder.
      return {hint(K::Status, TSessionMessage::Table("DownLoadCount", {static_cast<long long>(progress.Bytes)},
                                                     "Current Download data,receive %d byte"))};
    case S::Retrying:
      return {hint(K::Progress, TSessionMessage::Table("CmdRestart"))};
    case S::Received: {
      std::vector<TSessionHint> hints{hint(K::Progress, TSessionMessage::Table("DownLoadDataOk"))};
      // Records becomes both the Analysis text's argument, as a string, and the progress bar's
      // Maximum; with zero records only the completion hint is sent.
      if (progress.Records > 0)
        hints.push_back(hint(K::Progress, TSessionMessage::Table("Analysis", {std::to_string(progress.Records)}),
                             progress.Records));
      return hints;
    }
    case S::Finished:
    case S::Failed:
      // Both end states only close the window, whether or not records came.
      return {hint(K::Close)};
  }
  return {};
}

// Only the three in-progress stages hold the actions; Received, Finished and Failed release them.
bool DownloadHoldsActions(TDownloadProgress::TStage stage) {
  return stage == TDownloadProgress::TStage::Requested || stage == TDownloadProgress::TStage::Receiving ||
         stage == TDownloadProgress::TStage::Retrying;
}
