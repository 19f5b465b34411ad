// Flushing a file while it is written: a flush only once enough bytes have been written, and a
// failed flush reaching the writer, since the system reports it only once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "uWriteBehind.h"

namespace {

// A pipe cannot be flushed (fdatasync fails with EINVAL): any flush shows as that error.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(0, ::pipe(FFds)); }
  ~Pipe() {
    ::close(FFds[0]);
    ::close(FFds[1]);
  }
  int Fd() const { return FFds[1]; }

 private:
  int FFds[2] = {-1, -1};
};

TEST(WriteBehind, FlushesOnceEnoughIsWrittenAndKeepsItsFailure) {
  struct Case {
    const char* What;
    std::size_t Every;
    std::size_t Pieces[4];
    int Expected;  // from Finish
  };
  const Case cases[] = {
      {"nothing written", 100, {0, 0, 0, 0}, 0},
      {"short of the first flush", 100, {40, 59, 0, 0}, 0},
      {"exactly enough", 100, {40, 60, 0, 0}, EINVAL},
      {"one large piece", 100, {1000, 0, 0, 0}, EINVAL},
      {"flush asked for again and again", 1, {5, 5, 5, 5}, EINVAL},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    TWriteBehind behind(pipe.Fd(), c.Every);
    for (const std::size_t piece : c.Pieces) behind.Wrote(piece);
    EXPECT_EQ(c.Expected, behind.Finish()) << c.What;
    EXPECT_EQ(c.Expected, behind.Error()) << c.What;
    behind.Wrote(c.Every);  // after Finish: no thread, no flush
    EXPECT_EQ(c.Expected, behind.Finish()) << c.What;
  }
}

TEST(WriteBehind, ARegularFileIsFlushedWithoutError) {
  char name[] = "/tmp/lgr47_write_behind_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  {
    TWriteBehind behind(fd, 4);
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(3, ::write(fd, "abc", 3));
      behind.Wrote(3);
    }
    EXPECT_EQ(0, behind.Finish());
  }
  EXPECT_EQ(300, ::lseek(fd, 0, SEEK_END));
  ::close(fd);
  ::unlink(name);
}

}  // namespace
