// Command-line PCX writer: raw 8-bit grey pixels on stdin, the PCX file on stdout.
#include <cstdint>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "GreyPcx.h"

// Reads all of stdin, encodes it and writes the result only once encoding has succeeded, so bad
// sizes leave stdout empty. The exit code is 2 for a wrong argument count and 1 for other failures
// it reports.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " WIDTH HEIGHT < pixels.gray > picture.pcx\n";
    return 2;
  }
  try {
    const int width = std::stoi(argv[1]);
    const int height = std::stoi(argv[2]);
    // Stream buffer iterators skip no whitespace, so pixels of value 10 or 32 are kept.
    const std::vector<std::uint8_t> pixels{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const std::vector<std::uint8_t> file = morvek::encodeGreyPcx(pixels, width, height);
    std::cout.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::cout.flush();
    // Tested after the flush, because buffered output may fail only then.
    if (!std::cout) {
      std::cerr << "encode-grey-pcx: writing failed\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "encode-grey-pcx: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
