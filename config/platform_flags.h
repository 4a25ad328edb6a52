// What the platform is, for the whole process. Start-up writes the flags
// once, on the main thread, before any other thread exists; every later
// reader only reads them.
#pragma once

extern int g_bIsWow64;   // 1: the 32-bit program runs under WOW64 on 64-bit Windows
extern int g_bIsNT6;     // 1: the platform reports NT major version 6
