// The Program Compatibility Assistant marker of NT 6.x.
#pragma once

// Records programPath (as given, letter case kept) under the assistant's
// "Persisted" key of the current user, so that Windows does not ask whether
// the program installed correctly. Failures are ignored.
void WriteCompatibilityMarker(const wchar_t* programPath);
