#include "app/instance_guard.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "tests/support/windows_side.h"

namespace {

// A mutex made by "another account": with the descriptor sddl (default
// when empty), as a squatter would make it.
HANDLE MakeMutex(const std::wstring& name, const wchar_t* sddl)
{
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (sddl != nullptr && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                               sddl, SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr))
        return nullptr;
    HANDLE mutex = CreateMutexW(sddl != nullptr ? &attributes : nullptr, FALSE, name.c_str());
    LocalFree(attributes.lpSecurityDescriptor);
    return mutex;
}

}  // namespace

// The decision on what CreateMutexW gave and whose the object is, on the
// account SIDs the platform gives.
TEST(JudgeGuardName, TellsOursFromOthers)
{
    SidBuffer administrators = WellKnownSid(WinBuiltinAdministratorsSid);
    SidBuffer system = WellKnownSid(WinLocalSystemSid);
    SidBuffer users = WellKnownSid(WinBuiltinUsersSid);
    SidBuffer everyone = WellKnownSid(WinWorldSid);
    SidBuffer user = OwnUserSid();
    const struct
    {
        const char* what;
        bool gotHandle;
        DWORD error;
        PSID owner;
        bool sameAsHeld;
        GuardName expected;
    } cases[] = {
        {"made now", true, ERROR_SUCCESS, nullptr, false, GuardName::Taken},
        {"a setup of an administrator", true, ERROR_ALREADY_EXISTS, administrators.get(), false,
         GuardName::HeldBySetup},
        {"a setup of the system", true, ERROR_ALREADY_EXISTS, system.get(), false, GuardName::HeldBySetup},
        {"session 0: the plain name is the Global\\ one", true, ERROR_ALREADY_EXISTS, administrators.get(), true,
         GuardName::SameObject},
        {"a user's own mutex", true, ERROR_ALREADY_EXISTS, user.get(), false, GuardName::HeldByOther},
        {"owned by Users", true, ERROR_ALREADY_EXISTS, users.get(), false, GuardName::HeldByOther},
        {"owned by Everyone", true, ERROR_ALREADY_EXISTS, everyone.get(), false, GuardName::HeldByOther},
        {"an owner that cannot be read", true, ERROR_ALREADY_EXISTS, nullptr, false, GuardName::HeldByOther},
        {"a descriptor that refuses administrators", false, ERROR_ACCESS_DENIED, nullptr, false,
         GuardName::HeldByOther},
        {"another kind of object", false, ERROR_INVALID_HANDLE, nullptr, false, GuardName::HeldByOther},
        {"this process may not make it", false, ERROR_INVALID_OWNER, nullptr, false, GuardName::NoRights},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.expected, JudgeGuardName(c.gotHandle, c.error, c.owner, c.sameAsHeld)) << c.what;
    }
}

// Two spellings of one object (Wine shows a plain name and its "Local\"
// form as one, as session 0 shows a plain name and its "Global\" form):
// the guard holds it once and runs; a second guard meets it as a setup's.
TEST(InstanceGuard, OneObjectUnderTwoNamesIsHeldOnce)
{
    wchar_t plain[MAX_PATH];
    wchar_t local[MAX_PATH];
    HANDLE a = MakeMutex(L"GuardSpelling", nullptr);
    HANDLE b = MakeMutex(L"Local\\GuardSpelling", nullptr);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_TRUE(ResolvedObjectName(a, plain) && ResolvedObjectName(b, local));
    EXPECT_STREQ(plain, local) << "the platform names them as one object";
    CloseHandle(a);
    CloseHandle(b);

    InstanceGuard first;
    EXPECT_EQ(GuardOutcome::Held, first.Take(L"Local\\GuardOne", L"GuardOne"));
    EXPECT_EQ(1, first.HeldCount());
    EXPECT_STREQ(L"", first.PassedOver());
    InstanceGuard second;
    EXPECT_EQ(GuardOutcome::Running, second.Take(L"Local\\GuardOne", L"GuardOne"));
    EXPECT_EQ(0, second.HeldCount());
    EXPECT_EQ(GuardOutcome::Running, second.Take(L"Global\\GuardOther", L"GuardOne")) << "by the session's name";
    EXPECT_EQ(0, second.HeldCount());
    first.Release();
    EXPECT_EQ(GuardOutcome::Held, second.Take(L"Local\\GuardOne", L"GuardOne")) << "once the first has gone";
}

// Two names that are two objects (a user's session): both are held.
TEST(InstanceGuard, MachineAndSessionNamesAreBothHeld)
{
    InstanceGuard guard;
    EXPECT_EQ(GuardOutcome::Held, guard.Take(L"Global\\GuardBoth", L"GuardBoth"));
    EXPECT_EQ(2, guard.HeldCount());
}

// A name taken by an account that may not change the machine, in every
// way it can be taken, never stops a run: the guard passes over it to the
// next name of its row, which a second setup of ours meets in turn.
TEST(InstanceGuard, NamesOthersTookArePassedOver)
{
    const struct
    {
        const char* what;
        const wchar_t* sddl;   // null: the platform's default, a user's own
        bool event;            // an event of the name, not a mutex
    } cases[] = {
        {"a user's mutex", nullptr, false},
        {"a mutex that denies everyone", L"D:P(D;;GA;;;WD)", false},
        {"a mutex owned by Users that lets everyone in", L"O:BUD:P(A;;GA;;;WD)", false},
        {"an event of the name", nullptr, true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring name = L"Global\\GuardSquat" + std::to_wstring(++n);
        HANDLE squat = c.event ? CreateEventW(nullptr, TRUE, FALSE, name.c_str()) : MakeMutex(name, c.sddl);
        ASSERT_NE(nullptr, squat);
        const std::wstring sessionName = L"GuardSquatSession" + std::to_wstring(n);
        InstanceGuard guard;
        EXPECT_EQ(GuardOutcome::Held, guard.Take(name.c_str(), sessionName.c_str()));
        EXPECT_EQ(2, guard.HeldCount());
        EXPECT_EQ(name, guard.PassedOver());
        InstanceGuard second;
        EXPECT_EQ(GuardOutcome::Running, second.Take(name.c_str(), sessionName.c_str()))
            << "two setups of ours still meet at the next name";
        guard.Release();
        CloseHandle(squat);
    }
}

// Every name of the row taken by others: the run goes on, unguarded,
// rather than wait for ever; a squatter of the session's name is passed over
// too.
TEST(InstanceGuard, EveryNameTakenLeavesTheRunUnguarded)
{
    std::vector<HANDLE> squats;
    squats.push_back(MakeMutex(L"Global\\GuardFull", nullptr));
    for (int i = 2; i <= kGuardFallbacks + 1; ++i)
        squats.push_back(MakeMutex(L"Global\\GuardFull." + std::to_wstring(i), nullptr));
    squats.push_back(MakeMutex(L"GuardFullSession", L"D:P(D;;GA;;;WD)"));
    for (HANDLE squat : squats)
        ASSERT_NE(nullptr, squat);
    InstanceGuard guard;
    EXPECT_EQ(GuardOutcome::Unguarded, guard.Take(L"Global\\GuardFull", L"GuardFullSession"));
    EXPECT_EQ(0, guard.HeldCount());
    const std::wstring passed = guard.PassedOver();
    EXPECT_NE(std::wstring::npos, passed.find(L"Global\\GuardFull.9")) << passed;
    EXPECT_NE(std::wstring::npos, passed.find(L"GuardFullSession")) << passed;
    for (HANDLE squat : squats)
        CloseHandle(squat);
}
