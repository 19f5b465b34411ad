#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "uAnalyRec.h"
#include "uComPortIntf.h"
#include "uDateTime.h"
#include "uDeviceValues.h"
#include "uUnits.h"

/// Codes of the outstanding request (TComPortCmd::CmdType).
enum TCmdType : int32_t {
  ctNone = -1,
  ctConnect = 1,
  ctReadInfo = 3,
  ctSyncTime = 4,
  ctPassword = 5,
  ctReadOffset = 6,
  ctWriteUserOffset = 7,
  ctDeleteData = 8,
  ctDownload = 9,
  ctRestoreFactory = 10,
  ctWriteInfo = 11,
  ctWriteMfrOffset = 77,
  ctDisconnect = 99,
};

/// Command bytes of the logger's requests.
enum TCmdCode : uint8_t {
  ccWriteInfo = 0x10,
  ccReadInfo = 0x11,
  ccSyncTime = 0x12,
  ccPassword = 0x14,
  ccWriteUserOffset = 0x16,
  ccReadOffset = 0x17,
  ccDeleteData = 0x18,
  ccDownload = 0x19,
  ccRestoreFactory = 0x20,
  ccWriteMfrOffset = 0x22,
  ccConnect = 0x51,
  ccDisconnect = 0x54,
};

/// What DecodeRecords needs from the rest of the program.
struct TDecodeContext {
  int32_t Model = 0;  ///< current device model of the shared settings
  /// Cuts the device name to its short-string form (at most maxBytes in the code page in effect).
  std::function<std::string(const std::string& text, std::size_t maxBytes)> ShortText;
  /// Sets up the progress bar of the hint window: maximum, position 0.
  std::function<void(int32_t maximum)> ProgressSetup;
  /// Switches the busy cursor on (true) and off (false).
  std::function<void(bool on)> BusyCursor;
};

/// The logger's command set: request builders and reply decoders with the decoded device data.
class TComPortCmd {
 public:
  TComPortCmd();
  virtual ~TComPortCmd();
  TComPortCmd(const TComPortCmd&) = delete;
  TComPortCmd& operator=(const TComPortCmd&) = delete;

  int32_t CmdType = ctNone;  ///< code of the outstanding request
  /// Items of the last complete reply, one byte each (the reply text in byte form).
  std::vector<uint8_t> ReplyText;
  std::vector<uint8_t> TxBytes;    ///< the request while it is being built
  std::vector<uint8_t> SentFrame;  ///< the last request sent, whole (what an acknowledgement confirms)
  TComPortIntf* Port = nullptr;    ///< not owned; builders do nothing while unset
  int32_t ReplyLength = 0;         ///< length byte of the last reply whose header passed
  std::string Password;            ///< current device password as known to the session
  TDeviceInfo Info;                ///< what the last accepted information reply (or connect reply: the name) gave
  TDeviceOffsets Offsets;          ///< what the last accepted read-offsets reply gave
  TAnalyRec AnalyRec;
  std::vector<uint8_t> DownloadItems;  ///< items of the last download reply
  int32_t RecordCount = 0;             ///< records announced by the last download reply

  /// Source of the local time for SendSyncTime (replaceable in tests).
  std::function<TCivilTime()> Clock = LocalNow;

  /// Sets the reply from its text form ("AB CD 04 ..."), as received.
  void SetReplyText(std::string_view text);
  /// The reply text form of ReplyText.
  std::string ReplyHexText() const;

  bool SendConnect();
  bool SendReadInfo();
  bool SendSyncTime();
  bool SendPassword(const std::string& newPassword);
  bool SendReadOffset();
  bool SendWriteUserOffset(double t, double h, double p);
  bool SendWriteMfrOffset(double t, double h, double p);
  bool SendDeleteData();
  bool SendDownload();
  bool SendRestoreFactory();
  bool SendWriteInfo(const std::string& userName, const std::string& logInterval, int recordMode, int startMode,
                     const std::string& delay, const std::string& ch1High, const std::string& ch1Low,
                     const std::string& ch2High, const std::string& ch2Low);
  bool SendDisconnect();

  bool DecodeAck();
  bool DecodeConnectReply();
  bool DecodeInfoReply();
  bool DecodeOffsetReply();
  /// After the logger acknowledged the write just sent (parameters, offsets, clock, delete), makes
  /// Info and Offsets hold what that request sent, so they describe the logger as it now is. The
  /// user name is left as it is: the front end knows the form it was typed in.
  void ApplyAcceptedWrite();
  /// Checks a download reply (header, announced length, additive checksum); sets RecordCount.
  bool CheckDownloadReply();
  /// Rebuilds AnalyRec from DownloadItems and RecordCount.
  void DecodeRecords(const TDecodeContext& ctx);

 private:
  enum class TPurge { None, TxOnly, Both };
  bool SendFixed(std::initializer_list<uint8_t> frame, TPurge purge, int32_t cmdType);
  bool SendBuilt(TPurge purge, int32_t cmdType, bool stopOnError);
  bool SendOffsets(uint8_t cmd, double t, double h, double p, int32_t cmdType);
  bool CheckCrcFrame(bool checkCount);
  bool Fail();
};

/// Bytes of a request or reply frame: AB CD, length, command, payload and CRC (low byte first).
std::vector<uint8_t> BuildFrame(uint8_t cmd, std::span<const uint8_t> payload);

/// BuildFrame for a payload written out in place.
inline std::vector<uint8_t> BuildFrame(uint8_t cmd, std::initializer_list<uint8_t> payload) {
  return BuildFrame(cmd, std::span<const uint8_t>(payload.begin(), payload.size()));
}
