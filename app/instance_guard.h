// The single-instance guard: one setup of ours changes the machine at a
// time, whatever the session or the account it runs in (a person's wizard
// in session 1, a deployment tool as SYSTEM in session 0).
//
// The guard is a named mutex that only administrators and the system may
// open, owned by the Administrators group. Only a process that may change
// the machine can make such an object, so one found with another owner (or
// one that refuses an administrator) was made by an account that may not:
// it is no setup of ours, and it never stops a run. Such a name is passed
// over for the next one of the same row, which every setup of ours tries in
// the same order: two of ours still meet at the first name nobody else took.
//
// In session 0 a plain name and its "Global\" form are one object; in the
// other sessions the plain name is the session's own. The names are told
// apart by the object they resolve to, never by their spelling.
#pragma once

#include <windows.h>

// What one name of the guard turned out to be.
enum class GuardName
{
    Taken,         // made by this run: it holds it now
    SameObject,    // another spelling of an object this run holds already
    HeldBySetup,   // a setup of ours holds it (owned by the Administrators group or the system)
    HeldByOther,   // made by an account that may not change the machine, or not a mutex: no setup of ours
    NoRights,      // this process may not make a guard of ours: it is no administrator
};

// The decision for one name: gotHandle and error are what CreateMutexW gave
// (error ERROR_ALREADY_EXISTS with a handle: the name was there before);
// owner is the found object's owner (null when it cannot be read);
// sameAsHeld says whether it resolves to an object this run holds already.
GuardName JudgeGuardName(bool gotHandle, DWORD error, PSID owner, bool sameAsHeld);

// What taking the guard came to.
enum class GuardOutcome
{
    Held,          // this run holds the guard
    Running,       // another setup of ours holds it: 1618, nothing done
    NotAdministrator,   // no guard could be made by this process; the rights check ends its run
    Unguarded,     // every name of the row was taken by other accounts: the run goes on without
};

// How many names after the first the guard tries when others took them.
constexpr int kGuardFallbacks = 8;

class InstanceGuard
{
public:
    InstanceGuard() = default;
    ~InstanceGuard() { Release(); }
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Takes the guard: machineName (the machine-wide name, or the first of
    // its row ".2", ".3"... when others took it), then sessionName, the name
    // earlier releases hold in their session, unless it resolves to an
    // object already held. A setup of ours holding either gives Running,
    // with nothing held.
    GuardOutcome Take(const wchar_t* machineName, const wchar_t* sessionName);
    void Release();

    // How many names are held (one object counts once).
    int HeldCount() const;
    // Which names were passed over because other accounts took them, for
    // the log: empty when none was.
    const wchar_t* PassedOver() const { return m_passedOver; }

private:
    GuardName TakeName(const wchar_t* name, HANDLE& held);

    HANDLE m_held[2] = {nullptr, nullptr};
    wchar_t m_passedOver[512] = L"";
};

// The name the object behind handle resolves to ("\Sessions\1\BaseNamed
// Objects\Strandvue"); false when the platform does not say.
bool ResolvedObjectName(HANDLE handle, wchar_t (&name)[MAX_PATH]);

// Why a run ends with 1618, in the log's words.
extern const wchar_t kAlreadyRunningText[];

// Says it where an administrator reads it whatever the run's own log: the
// Application event log.
void ReportAlreadyRunningToEventLog();
