#pragma once

#include <QtGlobal>

/// How far a download has come: its stage, and the bytes and records against what is expected.
struct TDownloadProgress {
  enum class TStage {
    Requested,  ///< the request went out; other requests wait until Finished or Failed
    Receiving,  ///< bytes of the reply arrived
    Retrying,   ///< the reply failed its check and the request goes out once more
    Received,   ///< the reply is complete and checked; Records says how many it holds
    Finished,   ///< the records are decoded (or there were none)
    Failed,     ///< the download ended without records (refused, abandoned, or the port went)
  };
  TStage Stage = TStage::Requested;
  qint64 Bytes = 0;          ///< bytes of the reply received so far
  qint64 ExpectedBytes = 0;  ///< the reply's whole length once known (its header, or the last read count); 0 before
  int Records = 0;           ///< records in the reply, once Received
  int ExpectedRecords = -1;  ///< records the reply announces, or the logger held at the last read; -1 unknown
};
