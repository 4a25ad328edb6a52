// Process-wide platform flags. Start-up writes each once, on the main thread,
// before the configuration is read and before any other thread exists; every
// later reader only reads them.
#pragma once

extern int g_bIsWow64;  // 1: the 32-bit program runs under WOW64 on 64-bit Windows
extern int g_bIsNT6;    // 1: the platform reports NT major version 6
