#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "uDownloadProgress.h"
#include "uSafeFormat.h"

/// Where the text of a session message comes from.
enum class TSessionText {
  Table,          ///< the language table's "message" section, by Key
  HotPlug,        ///< HotPlugErrorText
  Removal,        ///< RemovalText
  OpenPortError,  ///< OpenPortErrorText with the port, the reason and, when denied, PortAccessText
  ReplyTooLong,   ///< ReplyTooLongText
  ReplyTooSlow,   ///< ReplyTooSlowText
  AuditRefused,   ///< AuditRefusedText with the reason the audit log could not be written
};

/// A message the session reports; the front end turns it into text (SessionMessageText) and shows it.
struct TSessionMessage {
  TSessionText Source = TSessionText::Table;
  QString Key;                ///< language key when Source is Table; empty for no message
  QString Fallback;           ///< text when the table has none; empty: the key itself
  std::vector<TFmtArg> Args;  ///< the arguments of the text's placeholders, in order
  bool WithCancel = false;    ///< shown with OK and Cancel (the answer changes nothing)

  /// Whether there is nothing to show.
  bool IsEmpty() const { return Source == TSessionText::Table && Key.isEmpty(); }
  /// A message of the language table.
  static TSessionMessage Table(const char* key, std::vector<TFmtArg> args = {}, const char* fallback = "");
  /// A built-in message.
  static TSessionMessage BuiltIn(TSessionText source, std::vector<TFmtArg> args = {});
};

/// What a hint window is to show during a request.
struct TSessionHint {
  enum class TKind {
    Progress,  ///< the hint window with Text and a progress bar at Position (none when -1)
    Status,    ///< Text in the hint window (the running byte count)
    Close,     ///< the hint window goes
  };
  TKind Kind = TKind::Close;
  TSessionMessage Text;
  int Position = -1;
  int Maximum = -1;  ///< the progress bar's end (-1: as it is)
};

/// What the hint window shows at a step of a download, in order.
std::vector<TSessionHint> DownloadHints(const TDownloadProgress& progress);

/// Whether the other actions wait while a download is at this step (false: they are back).
bool DownloadHoldsActions(TDownloadProgress::TStage stage);

/// The text of a message in a language; table gives a key's text of the "message" section (empty
/// when the table has none). Empty when there is nothing to show in that language.
QString SessionMessageText(const TSessionMessage& message, int langCode,
                           const std::function<QString(const QString& key)>& table);

/// Message when the port in use vanished or cannot be used (empty for other language codes).
QString HotPlugErrorText(int langCode);

/// Message when the logger's port was pulled out while connected (empty for other language codes).
QString RemovalText(int langCode);

/// Connection caption of the status bar; empty for other language codes (the caption stays as it is).
QString ConnCaption(int langCode, bool connected);

/// Label of the port choice ("Please Select CommPort" for other language codes).
QString SelectPortLabel(int langCode);

/// Caption of the port choice.
QString SelectPortCaption();

/// Message when the port could not be opened.
QString OpenPortErrorText();

/// What to do when the logger's port exists but this user may not open it (English for other codes).
QString PortAccessText(int langCode);

/// Message when a reply grew past the longest reply its request can have (English for other codes).
QString ReplyTooLongText(int langCode);

/// Message when a reply did not end within its request's deadline (English for other codes).
QString ReplyTooSlowText(int langCode);
