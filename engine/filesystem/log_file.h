// Where the setup log may be written: only where the administrator named it,
// through no link, and never in the folder the run replaces or removes.
#pragma once

// Opens path for appending, creating it when missing; a new or empty file
// gets the UTF-8 byte-order mark first. False, with nothing opened, when
// the file cannot be opened or written, or when it is not a plain file of
// its own: a folder, a device, a link or a file with other names (hard
// links), where our lines would land in something else; and when its path
// passes through a link anywhere, its last element included. Also false,
// with nothing created or written, when the file would lie in keepOutOf (the
// install folder, which the run replaces or removes, and the log with it)
// or below it, whatever letter case or short names either is written in.
// Alone: only when no other process writes to the file now (the log of a
// setup that runs), and no other may write while it is open.
enum class LogSharing { WithOtherWriters, Alone };
bool OpenSetupLog(const wchar_t* path, const wchar_t* keepOutOf = nullptr,
                  LogSharing sharing = LogSharing::WithOtherWriters);
