// Starts a windowed program and times two end points from its start, the same way for
// whatever program it is given: a line on its standard error holding a marker (the page's
// first message), and a point of the screen turning a colour (the page painted).
// Prints "MESSAGE_MS PAINT_MS" and ends the program.
// Usage: bench-startup-watch MARKER X Y RRGGBB PROGRAM [ARGS...]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(60);
constexpr int kTolerance = 8;  // per channel: the rasteriser may round a colour

bool near(unsigned long pixel, unsigned long want) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > kTolerance) return false;
  }
  return true;
}

unsigned long pixel_at(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s MARKER X Y RRGGBB PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string marker = argv[1];
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const unsigned long colour = std::strtoul(argv[4], nullptr, 16);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  // The screen must not already show the colour, or the paint would be timed at zero.
  if (near(pixel_at(display, x, y), colour)) {
    std::fprintf(stderr, "the screen shows the colour before the start\n");
    return 2;
  }

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return 2;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // its web processes go with it at the end
    dup2(pipe_fds[1], STDERR_FILENO);
    execv(argv[5], argv + 5);
    _exit(127);
  }
  close(pipe_fds[1]);

  double message_ms = -1, paint_ms = -1;
  std::string seen;
  bool open = true;
  while ((message_ms < 0 || paint_ms < 0) && Clock::now() - start < kTimeout) {
    pollfd reader{pipe_fds[0], POLLIN, 0};
    if (open && poll(&reader, 1, 1) > 0) {
      char buffer[4096];
      const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
      if (got <= 0) {
        open = false;
      } else {
        seen.append(buffer, static_cast<std::size_t>(got));
        if (message_ms < 0 && seen.find(marker) != std::string::npos) message_ms = ms_since(start);
      }
    } else if (!open) {
      usleep(1000);
    }
    if (paint_ms < 0 && near(pixel_at(display, x, y), colour)) paint_ms = ms_since(start);
  }
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (message_ms < 0 || paint_ms < 0) {
    std::fprintf(stderr, "%s: not ready (message %.0f ms, paint %.0f ms)\n%s", argv[5], message_ms, paint_ms,
                 seen.c_str());
    return 1;
  }
  std::printf("%.1f %.1f\n", message_ms, paint_ms);
  return 0;
}
