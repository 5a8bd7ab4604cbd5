// Start-up of the add-on against a bare Qt window, as whole processes: from
// exec to the first map of the main window, peak memory by then, and the CPU
// it uses while idle afterwards. Runs the two in turn, so both see the same
// machine. Needs an X display without a window manager (Xvfb) and the
// station host on the session bus; bench/bench.sh sets that up.
//   orvanta_startup_bench [runs]

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double mapMs = 0;
  double peakMb = 0;
  double idleCpuPercent = 0;
};

std::string windowName(Display* dpy, Window w) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(dpy, w, &name) && name) {
    text = name;
    XFree(name);
  }
  return text;
}

double statusMb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  }
  return 0;
}

// User and system CPU time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return utime + stime;
}

// Starts `program` and waits for a top-level window whose title begins with
// `title` to be mapped; nothing when it does not come within 20 s.
std::optional<Run> measure(Display* dpy, const std::string& program, const std::string& title, bool idle) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, True);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::optional<Run> run;
  while (!run && Clock::now() - start < std::chrono::seconds(20)) {
    while (XPending(dpy)) {
      XEvent event{};
      XNextEvent(dpy, &event);
      if (event.type == MapNotify && windowName(dpy, event.xmap.window).rfind(title, 0) == 0) {
        run = Run{std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
      }
    }
    if (!run) {
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, 5);
    }
  }
  if (run) {
    run->peakMb = statusMb(pid, "VmHWM:");
    if (idle) {
      // Settled a moment, then three seconds of doing nothing.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const long before = cpuTicks(pid);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      run->idleCpuPercent =
          100.0 * static_cast<double>(cpuTicks(pid) - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / 3.0;
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup bench: no X display\n");
    return 1;
  }
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string dir =
      std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0).substr(0, std::string(self).rfind('/'));
  std::vector<double> bare, addOn, bareMb, addOnMb;
  double bareIdle = 0, addOnIdle = 0;
  for (int i = 0; i < runs; ++i) {
    const bool idle = i == runs - 1;
    const auto b = measure(dpy, dir + "/orvanta_bare_window", "Orvanta Bare Window", idle);
    const auto a = measure(dpy, dir + "/orvanta", "Orvanta", idle);
    if (!b || !a) {
      std::fprintf(stderr, "startup bench: a window did not appear (is the station host running?)\n");
      return 1;
    }
    bare.push_back(b->mapMs);
    addOn.push_back(a->mapMs);
    bareMb.push_back(b->peakMb);
    addOnMb.push_back(a->peakMb);
    if (idle) {
      bareIdle = b->idleCpuPercent;
      addOnIdle = a->idleCpuPercent;
    }
  }
  std::printf("startup, median of %d runs each, taken in turn:\n", runs);
  std::printf("  exec to main window mapped: bare Qt %.1f ms, add-on %.1f ms, ratio %.2f\n", median(bare),
              median(addOn), median(addOn) / median(bare));
  std::printf("  peak resident memory: bare Qt %.1f MB, add-on %.1f MB, difference %.1f MB\n", median(bareMb),
              median(addOnMb), median(addOnMb) - median(bareMb));
  std::printf("  CPU while idle (3 s, after the last run): bare Qt %.2f%%, add-on %.2f%%\n", bareIdle, addOnIdle);
  XCloseDisplay(dpy);
  return 0;
}
