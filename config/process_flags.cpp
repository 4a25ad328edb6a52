#include "config/process_flags.h"

int g_bIsWow64 = 0;
int g_bIsNT6 = 0;
HINSTANCE g_hLanguageLib = nullptr;
int g_bLaunchApp = 0;
