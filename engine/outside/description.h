// What describes a release outside its install folder: the Programs-list
// entry, the Run value (not on NT 6.x) or the service (NT 6.x), the
// shortcuts and the compatibility marker. Made for the release in the
// install folder, removed with it, and for a renamed product removed by the
// earlier release's own names.
#pragma once

#include "config/setup_config.h"
#include "engine/report/outcome.h"

// Makes everything outside the install folder describe the release in it
// (config is that release's). Registry writes are flushed. The reason of
// the first step that failed (NotRegistered, ServiceFailed); None when
// every step was done.
FailureReason DescribeRelease(const SetupConfig& config);

// Removes what an installation made outside its folder: the shortcuts, the
// Run value (not on NT 6.x) and, last, the Programs-list entry; the removal
// is flushed to the disk.
void RemoveOutsideEntries(const SetupConfig& config);

// After an upgrade: what the earlier release made outside its folder under
// names the new release no longer uses (a product renamed: its shortcuts,
// its Start-menu group, its Run value) goes, by the earlier release's own
// names. The Programs-list entry is the install folder's and stays.
void RemoveEntriesNoLongerNamed(const SetupConfig& earlier, const SetupConfig& now);
