// The exit code of the test variant of setup.exe that ended itself at a
// crash point (tests/support/end_after_change.cpp).
#pragma once

constexpr unsigned kEndedAtCrashPoint = 0xC0DE;

// The event the test variant sets when it reached the change before which
// it swaps a folder for a link (tests/support/swap_before_change.h).
constexpr wchar_t kSwapReachedEvent[] = L"Local\\SetupVariantSwapReached";
