#include "engine/report/notices.h"

#include <windows.h>

namespace {
bool g_messagesShown = true;
}

void SetFailureMessagesShown(bool shown)
{
    g_messagesShown = shown;
}

void ShowFailureMessage(const wchar_t* text)
{
    if (g_messagesShown)
        MessageBoxW(nullptr, text, L"Fail", MB_OK | MB_ICONWARNING);
}
