// Watches one screen pixel and the growth of SDL's disk-audio file, a millisecond apart,
// until the pixel lights up; prints when that happened and how the file grew until then.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: morvek-av-probe AUDIO_FILE X Y TIMEOUT_SECONDS\n");
    return 2;
  }
  const char* audioFile = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const auto timeout = std::chrono::seconds(std::atoi(argv[4]));

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "morvek-av-probe: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::vector<std::pair<double, long long>> growth;  // seconds since start, bytes written
  long long lastSize = -1;
  while (Clock::now() - start < timeout) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    struct stat info {};
    const long long size = stat(audioFile, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    if (size != lastSize) growth.emplace_back(now, size);
    lastSize = size;

    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
    if (image != nullptr) XDestroyImage(image);
    if (pixel != 0) {
      std::printf("lit %.4f\n", now);
      for (const auto& [when, bytes] : growth) std::printf("size %.4f %lld\n", when, bytes);
      XCloseDisplay(display);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
  std::fprintf(stderr, "morvek-av-probe: the pixel never lit\n");
  return 1;
}
