// lgr47abc: the LGR47 companion's windows. Its file name decides the program mode: lgr47abc is
// the ordinary program, any other name the manufacturer's, LGR47ABC_Factory the factory's.
// History files given as arguments are opened once the window is shown.
#include <QApplication>
#include <cstdio>

#include "uAppOptions.h"
#include "uAppStart.h"
#include "uEmuPlatform.h"
#include "uProgramFile.h"

int main(int argc, char** argv) {
  // --help and --version need no display: they are answered before the windows' application
  // object exists.
  QStringList raw;
  for (int i = 0; i < argc; ++i) raw += QString::fromLocal8Bit(argv[i]);
  const TAppArgs early = ParseAppArguments(raw);
  if (early.Help || early.Version) {
    const QString text = early.Help ? AppHelpText() : AppVersionText(ExecutablePath());
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
  const TAppArgs args = ParseAppArguments(QApplication::arguments());
  for (const QString& name : args.Unknown)
    std::fprintf(stderr, "lgr47abc: unknown option %s ignored (see lgr47abc --help)\n", name.toLocal8Bit().constData());
  // Emulated loggers ("emu:C" in LGR47_BRIDGES) are offered beside the real bridges: the demo and
  // a trial without a logger run on them.
  return RunApplication(ExecutablePath(), args.Files, [](TSessionPlatform& p) { UseEmulatedBridges(p); });
}
