// The few failures the engine reports to the user: message boxes with no
// owner, the caption "Fail" and the warning icon. The silent install shows
// no window at all; its exit code carries the failure instead.
#pragma once

// Whether failure messages are shown (the default) or suppressed. Set once
// on the main thread before a sequence runs.
void SetFailureMessagesShown(bool shown);

// Shows text in a "Fail" box and returns when it is dismissed, unless
// messages are suppressed.
void ShowFailureMessage(const wchar_t* text);
