#pragma once

// Programs a test starts end with the test, even when the test itself dies.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace orvanta::testing {

inline void endWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

}  // namespace orvanta::testing
