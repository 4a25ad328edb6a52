// The exit code of the test variant of setup.exe that ended itself at a
// crash point (tests/support/end_after_change.cpp).
#pragma once

constexpr unsigned kEndedAtCrashPoint = 0xC0DE;
