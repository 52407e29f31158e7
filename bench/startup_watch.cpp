// Starts a windowed program and times end points from its start, the same way for
// whatever program it is given: a line on its standard error holding a marker (the page's
// first message), and for each area of the screen given, the first moment a pixel in it
// shows that area's colour (a part of the page painted).
// Prints "MESSAGE_MS AREA1_MS AREA2_MS ..." and ends the program.
// Usage: bench-startup-watch MARKER AREAS PROGRAM [ARGS...]
//   AREAS: "X,Y,W,H,RRGGBB" separated by ";", e.g. "500,200,40,40,e7000b;223,400,1,1,e2e8f0"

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
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(60);
constexpr int kTolerance = 8;  // per channel: the rasteriser may round a colour

struct Area {
  int x = 0, y = 0, width = 1, height = 1;
  unsigned long colour = 0;
  double seen_ms = -1;
};

bool near(unsigned long pixel, unsigned long want) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > kTolerance) return false;
  }
  return true;
}

bool area_shows(Display* display, const Area& area) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool found = false;
  for (int y = 0; y < area.height && !found; ++y) {
    for (int x = 0; x < area.width && !found; ++x) found = near(XGetPixel(image, x, y) & 0xFFFFFF, area.colour);
  }
  XDestroyImage(image);
  return found;
}

std::vector<Area> parse_areas(const std::string& text) {
  std::vector<Area> areas;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ';')) {
    Area area;
    char colour[7] = {};
    if (std::sscanf(item.c_str(), "%d,%d,%d,%d,%6s", &area.x, &area.y, &area.width, &area.height, colour) != 5 ||
        area.width < 1 || area.height < 1) {
      std::fprintf(stderr, "bad area \"%s\": want X,Y,W,H,RRGGBB\n", item.c_str());
      std::exit(2);
    }
    area.colour = std::strtoul(colour, nullptr, 16);
    areas.push_back(area);
  }
  return areas;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool all_seen(const std::vector<Area>& areas) {
  for (const Area& area : areas) {
    if (area.seen_ms < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MARKER X,Y,W,H,RRGGBB[;...] PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string marker = argv[1];
  std::vector<Area> areas = parse_areas(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  // The screen must not already show a colour, or its paint would be timed at zero.
  for (const Area& area : areas) {
    if (area_shows(display, area)) {
      std::fprintf(stderr, "the screen shows %06lx at %d,%d before the start\n", area.colour, area.x, area.y);
      return 2;
    }
  }

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return 2;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // its web processes go with it at the end
    dup2(pipe_fds[1], STDERR_FILENO);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  close(pipe_fds[1]);

  double message_ms = -1;
  std::string seen;
  bool open = true;
  while ((message_ms < 0 || !all_seen(areas)) && Clock::now() - start < kTimeout) {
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
    for (Area& area : areas) {
      if (area.seen_ms < 0 && area_shows(display, area)) area.seen_ms = ms_since(start);
    }
  }
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (message_ms < 0 || !all_seen(areas)) {
    std::fprintf(stderr, "%s: not ready (message %.0f ms", argv[3], message_ms);
    for (const Area& area : areas) std::fprintf(stderr, ", %06lx %.0f ms", area.colour, area.seen_ms);
    std::fprintf(stderr, ")\n%s", seen.c_str());
    return 1;
  }
  std::printf("%.1f", message_ms);
  for (const Area& area : areas) std::printf(" %.1f", area.seen_ms);
  std::printf("\n");
  return 0;
}
