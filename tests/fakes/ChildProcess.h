#pragma once

// Programs a test starts end with the test, even when the test itself dies,
// and can be paused and resumed as a hung program would be.

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
// The host's interface has a DrawText of its own.
#undef DrawText
#else
#include <csignal>
#include <sys/prctl.h>
#endif

namespace orvanta::testing {

#ifdef Q_OS_WIN

// One job for the test's children, closed by the system when the test ends.
inline HANDLE childrenJob() {
  static const HANDLE job = [] {
    const HANDLE made = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

inline void endWithParent(QProcess& process) {
  QObject::connect(&process, &QProcess::started, &process, [&process] {
    if (const HANDLE handle =
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(process.processId()))) {
      AssignProcessToJobObject(childrenJob(), handle);
      CloseHandle(handle);
    }
  });
}

// The system's own calls for a debugger's pause, as SIGSTOP and SIGCONT.
inline void setPaused(const QProcess& process, bool paused) {
  using Call = LONG(NTAPI*)(HANDLE);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto call = reinterpret_cast<Call>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, paused ? "NtSuspendProcess" : "NtResumeProcess")));
  const HANDLE handle = OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, static_cast<DWORD>(process.processId()));
  if (call && handle) call(handle);
  if (handle) CloseHandle(handle);
}

#else

inline void endWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

inline void setPaused(const QProcess& process, bool paused) {
  ::kill(static_cast<pid_t>(process.processId()), paused ? SIGSTOP : SIGCONT);
}

#endif

}  // namespace orvanta::testing
