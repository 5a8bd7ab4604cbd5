#pragma once

// Who runs a process, for the local link's checks of its peer on Windows:
// the pipe's name carries the user, and each side makes sure the process at
// the other end runs as that same user.

#include <string>

namespace orvanta::win32 {

// The user this process runs as, as a SID text ("S-1-5-21-..."); empty when
// it cannot be told.
std::string currentUserSid();

// Whether process `processId` runs as the same user as this one. False when
// it cannot be told (it ended, or it is not ours to look at).
bool runsAsThisUser(unsigned long processId);

}  // namespace orvanta::win32
