// The setup log that the "log=<file>" switch asks for. One sink for the whole
// process, opened at start-up before any change and closed at its end; with
// no log open every call does nothing, so no log is the default. Each line is
// UTF-8 with its local time stamp and process id, written in one append:
// two setups sharing a file never mix their lines, and earlier runs stay.
// Only paths, command lines, steps and codes are written: nothing secret.
#pragma once

#include <windows.h>

#include <initializer_list>

// Takes file (opened for appending by OpenSetupLog, log_file.h) as the log of this
// process; isNew: it was a new or empty file. The log closes the handle.
void UseSetupLog(HANDLE file, bool isNew);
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

