#pragma once

// Registers the add-on with the station host: the file ORVANTA.XTR in the
// host's program folder names the add-on and the command that starts it.

#include "services/Services.h"

#include <string>

namespace orvanta {

// Creates ORVANTA.XTR when it is missing; an existing file is left as it is.
// The host's program folder comes from the per-user settings store
// ("Peak Systems", "UI-View32", "Program Folder"); with none stored nothing
// happens. The file name is appended to the folder text unchanged. Gives a
// message for the user when the file cannot be written, else the empty text.
std::string registerWithHost(UserSettingsStore& store, const std::string& applicationDir);

}  // namespace orvanta
