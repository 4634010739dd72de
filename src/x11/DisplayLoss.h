/// @file DisplayLoss.h
/// @brief What the show does when its X server goes away: one line and the failure's exit code.
#pragma once

namespace morvek {

/// Xlib would exit with 1 (the code of a cancelled settings window) when the connection to the X
/// server breaks; from now on it says so in one line and exits with `exitCode` instead. The
/// handler is process-wide in Xlib, so it covers SDL's connection whichever client set one before.
void exitWhenDisplayIsLost(int exitCode);

}  // namespace morvek
