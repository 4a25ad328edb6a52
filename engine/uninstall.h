// The uninstall sequence: everything the install made that can go while the
// setup copy still runs. The rest goes with the self-removal script.
#pragma once

#include "config/setup_config.h"

// Stops and removes the service (NT 6.x), closes the application, deletes
// the installed files (only from a folder that holds an installation of
// ours), the registry entries and the shortcuts. Every
// failure is silent. Returns false only when it could not act at all: the
// configuration names no install folder.
bool RunUninstall(const SetupConfig& config);

// Deletes the installed files that the sequence names one by one.
void RemovePayloadFiles(const SetupConfig& config);
