// Whether a wizard's window can be seen, decided on real window stations.
// Wine runs no service in session 0 and shows every window on its one
// interactive station, so a service's case is made here from a window
// station this test creates: like a service's own, it is not interactive.
#include "app/platform_probes.h"

#include <gtest/gtest.h>

TEST(DesktopProbe, ServiceStationAndSessionZeroHaveNoUserDesktop)
{
    HWINSTA interactive = GetProcessWindowStation();
    ASSERT_NE(nullptr, interactive);
    HWINSTA service = CreateWindowStationW(L"DeployProbeStation", 0, WINSTA_ALL_ACCESS, nullptr);
    ASSERT_NE(nullptr, service) << GetLastError();
    const struct { const char* what; HWINSTA station; DWORD session; bool nt6; bool expected; } cases[] = {
        {"a user's session", interactive, 1, true, true},
        {"the console session of NT 5.x", interactive, 0, false, true},
        {"session 0 of NT 6.x, the services'", interactive, 0, true, false},
        {"a service's own station", service, 1, true, false},
        {"a service's own station on NT 5.x", service, 0, false, false},
        {"flags that cannot be read", nullptr, 1, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HasUserDesktop(c.station, c.session, c.nt6)) << c.what;
    CloseWindowStation(service);
    EXPECT_TRUE(HasUserDesktop()) << "the test runs in a user's session";
}
