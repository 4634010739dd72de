#include "x11/DisplayLoss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace morvek {
namespace {

int lostDisplayExitCode = 1;  //!< set once, before the handler can run

/// Nothing can be drawn or released any more, so the process ends here.
int reportDisplayLost(Display*) {
  std::fputs("morvek: the connection to the display was lost\n", stderr);
  std::_Exit(lostDisplayExitCode);
}

}  // namespace

void exitWhenDisplayIsLost(int exitCode) {
  lostDisplayExitCode = exitCode;
  XSetIOErrorHandler(&reportDisplayLost);
}

}  // namespace morvek
