// lgr47abc: the LGR47 companion's windows. Its file name decides the program mode: lgr47abc is
// the ordinary program, any other name the manufacturer's, LGR47ABC_Factory the factory's.
#include <QApplication>

#include "uAppStart.h"
#include "uSysFunc.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunApplication(ExecutablePath());
}
