#pragma once

// The per-user settings store of the platform the programs are built for: on
// Windows the registry, where the host's generation keeps its settings;
// elsewhere Qt's INI files.

#ifdef _WIN32
#include "platform/win32/RegistryUserSettingsStore.h"
namespace orvanta {
using PlatformUserSettingsStore = RegistryUserSettingsStore;
}
#else
#include "platform/qt/QtUserSettingsStore.h"
namespace orvanta {
using PlatformUserSettingsStore = QtUserSettingsStore;
}
#endif
