#include "config/platform_flags.h"

int g_bIsWow64 = 0;
int g_bIsNT6 = 0;
