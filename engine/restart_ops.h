// What setup leaves to the next restart. The only home of delayed moves:
// each one is logged, and each names only a path this run owns (a folder it
// moved aside under a fresh random name, or an entry in one).
#pragma once

// Schedules path (a file, or a folder emptied by the scheduled deletions
// before it) for deletion at the next restart. False when the system refused.
bool DeleteAtRestart(const wchar_t* path);
