// What the platform is: WOW64 and the NT version it reports to this program.
#pragma once

// 1 when the 32-bit program runs under WOW64 on 64-bit Windows.
int IsRunningUnderWow64();

// 1 when the platform is NT with major version exactly 6 (as reported to a
// program without a manifest).
int IsWindowsNT6();
