// Process-wide flags and handles. Start-up writes the platform flags once, on
// the main thread, before the configuration is read and before any other
// thread exists; every later reader only reads them.
#pragma once

#include <windows.h>

extern int g_bIsWow64;            // 1: the 32-bit program runs under WOW64 on 64-bit Windows
extern int g_bIsNT6;              // 1: the platform reports NT major version 6
extern HINSTANCE g_hLanguageLib;  // the wizard's language library; null in silent mode
extern int g_bLaunchApp;          // 1: the user asked to start the application after Finish
