#include "app/platform_probes.h"

#include <windows.h>

int IsRunningUnderWow64()
{
    // Looked up by name: older Windows has no IsWow64Process.
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    if (isWow64Process == nullptr)
        return 0;
    BOOL wow64 = FALSE;
    isWow64Process(GetCurrentProcess(), &wow64);
    return wow64 ? 1 : 0;
}

int IsWindowsNT6()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return 0;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6 ? 1 : 0;
}

bool HasUserDesktop(HWINSTA station, DWORD sessionId, bool nt6)
{
    if (nt6 && sessionId == 0)
        return false;
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool HasUserDesktop()
{
    DWORD sessionId = 0;
    // A session that cannot be told is not taken for session 0.
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &sessionId))
        sessionId = 1;
    return HasUserDesktop(GetProcessWindowStation(), sessionId, IsWindowsNT6() != 0);
}

bool MayChangeMachine(HANDLE token)
{
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    BOOL member = FALSE;
    // CheckTokenMembership counts enabled groups only: a group present for
    // deny only is no membership.
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
           CheckTokenMembership(token, administrators, &member) && member;
}

void TurnOffVirtualization()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT | TOKEN_QUERY, &token))
        return;
    DWORD off = 0;
    // TokenVirtualizationEnabled (24): unknown before NT 6.x, where the call
    // simply fails.
    SetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(24), &off, sizeof(off));
    CloseHandle(token);
}
