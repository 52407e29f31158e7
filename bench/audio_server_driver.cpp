// Starts the loopback audio server on a library folder, prints "PORT TOKEN"
// and keeps serving until standard input closes. For bench/audio_server.sh.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "commands/system/audio_server.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-audio-server LIBRARY_FOLDER\n");
    return 2;
  }
  nubo::AudioServerInfo info;
  try {
    info = nubo::start_audio_server(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("%u %s\n", static_cast<unsigned>(info.port), info.token.c_str());
  std::fflush(stdout);
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  // The server's threads are detached and still running; leave without tearing anything down.
  std::_Exit(0);
}
