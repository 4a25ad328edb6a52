// The setup log that the "log=<file>" switch asks for. One sink for the whole
// process, opened at start-up before any change and closed at its end; with
// no log open every call does nothing, so no log is the default. Each line is
// UTF-8 with its local time stamp and process id, written in one append:
// two setups sharing a file never mix their lines, and earlier runs stay.
// Only paths, command lines, steps and codes are written: nothing secret.
#pragma once

#include <initializer_list>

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
void CloseSetupLog();
bool IsSetupLogOpen();
// True when the open log was a new (or empty) file: what is said once per
// log file is said in it now.
bool IsSetupLogNew();

// Writes one line made of parts (a null part counts as empty).
void LogLine(std::initializer_list<const wchar_t*> parts);
// Writes "step: done" or "step: FAILED" and returns done.
bool LogStep(const wchar_t* step, bool done);
// Writes number in decimal into digits and returns digits: a part of a line.
const wchar_t* Decimal(unsigned long number, wchar_t (&digits)[16]);

