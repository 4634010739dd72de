// Drops files on a window as a file manager does, for the measurement scripts in tools/.
// Usage: morvek-drop WINDOW_ID FILE...   Exit status 0 when the window finished the drop.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileDrop.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: morvek-drop WINDOW_ID FILE...\n", stderr);
    return 2;
  }
  const std::vector<std::filesystem::path> files(argv + 2, argv + argc);
  const morvek::e2e::DropOutcome outcome = morvek::e2e::dropFiles(argv[1], files);
  if (outcome == morvek::e2e::DropOutcome::kFinished) return 0;
  std::fputs(outcome == morvek::e2e::DropOutcome::kRefused ? "morvek-drop: refused\n" : "morvek-drop: no answer\n",
             stderr);
  return 1;
}
