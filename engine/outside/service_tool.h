// The service setup tool Zerbex.exe, run from the install folder on NT 6.x.
#pragma once

// The tool's file name in the install folder; the service it installs runs
// this program too.
inline constexpr wchar_t kServiceToolName[] = L"Zerbex.exe";

// Stops and removes the service: runs the tool with -k, then -u, each
// time waiting for it to end (at most two minutes). True when both ran,
// ended and answered 0; a tool that is missing, fails or hangs is a failure.
// The log says each state reached (stopped, removed) or which step failed,
// with the tool's exit code, and that -u follows a failed -k.
bool StopAndRemoveServiceAndWait(const wchar_t* installDir);

// Runs the tool with -i and waits for it (at most two minutes); the log
// says the service installed and whether the service manager shows it
// started, or the tool's exit code. When it
// cannot start, fails, or hangs, shows "Fail to install the service!" and
// returns false.
bool InstallService(const wchar_t* installDir);

// True when installDir holds the tool.
bool HasServiceTool(const wchar_t* installDir);

// True when a service of the platform has its program in installDir or
// below it: the installation's service, whatever the tool named it. With
// Running, only one that is not stopped counts. False when there is none,
// or when the service manager cannot tell.
enum class ServiceStates { Any, Running };
bool HasServiceIn(const wchar_t* installDir, ServiceStates states = ServiceStates::Any);
