/*
 * Adapts the descriptor-based atomic save to writers that work on a TStream, and gives the
 * file-exists message by language code.
 */
#include "uFileStore.h"

#include <cerrno>

#include "uFileStream.h"

void SaveFileAtomicWith(const std::string& path, TSaveMode mode, const std::function<void(TStream&)>& write) {
  SaveFileAtomicFd(path, mode, [&write](int fd) {
    TFileStream stream(fd);
    try {
      write(stream);
    } catch (const EStreamError&) {
      // A stream error becomes the save's error number; EIO is used when the stream recorded no
      // system error, as after a failed Seek.
      return stream.LastError() != 0 ? stream.LastError() : EIO;
    }
    return 0;
  });
}

std::string FileExistsText(int langCode) {
  switch (langCode) {
    case 1028:
      return "文檔已存在,請重命名文檔名!";
    case 1033:
      return "File already exists, please rename the file name!";
    case 2052:
      return "文件已存在,请重命名文件名!";
    default:
      return "";
  }
}
