/*
 * Checks that the current user's SID comes in its textual form and that a process id is matched
 * against its owner, an unused id giving false.
 */
#include "platform/win32/ProcessUser.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(ProcessUserTest, ThisUserIsKnownAndItsOwnProcessesAreTold) {
  EXPECT_EQ(win32::currentUserSid().rfind("S-1-", 0), 0u) << win32::currentUserSid();
  EXPECT_TRUE(win32::runsAsThisUser(GetCurrentProcessId()));
  EXPECT_FALSE(win32::runsAsThisUser(0xFFFFFFF0ul));  // no such process
}

}  // namespace
}  // namespace orvanta
