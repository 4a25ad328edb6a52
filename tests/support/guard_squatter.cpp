// Holds named mutexes as an account that may not change the machine could:
// with the platform's default descriptor ("-") or with the descriptor SDDL,
// then sets the event READY and waits. It stands for a user who squats the
// names of setup's guard. usage: guard_squatter.exe READY SDDL|- NAME...
#include <windows.h>
#include <sddl.h>
#include <stdlib.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (__argc < 4)
        return 2;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (lstrcmpW(__wargv[2], L"-") != 0 &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(__wargv[2], SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
        return 3;
    for (int i = 3; i < __argc; ++i)
    {
        if (CreateMutexW(attributes.lpSecurityDescriptor != nullptr ? &attributes : nullptr, FALSE, __wargv[i]) ==
            nullptr)
            return 4;
    }
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, __wargv[1]);
    if (ready != nullptr)
        SetEvent(ready);
    Sleep(120000);
    return 0;
}
