#include "app/instance_guard.h"

#include <aclapi.h>
#include <sddl.h>

#include "config/compose.h"
#include "engine/report/setup_log.h"
#include "res/version.h"

namespace {

// Owned by the Administrators group, open to it and to the system alone: a
// process that is neither cannot make it (the owner is refused) nor open it.
const wchar_t kGuardSecurity[] = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(known);
    return sid != nullptr && CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// The owner of a kernel object, copied into sid; false when it cannot be read.
bool OwnerOf(HANDLE object, BYTE (&sid)[SECURITY_MAX_SID_SIZE])
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool copied = owner != nullptr && CopySid(sizeof(sid), sid, owner);
    LocalFree(descriptor);
    return copied;
}

}  // namespace

GuardName JudgeGuardName(bool gotHandle, DWORD error, PSID owner, bool sameAsHeld)
{
    if (!gotHandle)
    {
        // An owner this process may not give (ERROR_INVALID_OWNER): it is no
        // administrator. Anything else refused to an administrator (a
        // descriptor that denies it, an object of another kind) was made by
        // someone else than a setup of ours, which always lets it in.
        return error == ERROR_INVALID_OWNER ? GuardName::NoRights : GuardName::HeldByOther;
    }
    if (error != ERROR_ALREADY_EXISTS)
        return GuardName::Taken;
    if (sameAsHeld)
        return GuardName::SameObject;
    return IsWellKnown(owner, WinBuiltinAdministratorsSid) || IsWellKnown(owner, WinLocalSystemSid)
               ? GuardName::HeldBySetup
               : GuardName::HeldByOther;
}

bool ResolvedObjectName(HANDLE handle, wchar_t (&name)[MAX_PATH])
{
    name[0] = L'\0';
    // OBJECT_NAME_INFORMATION: a UNICODE_STRING, its text after it.
    struct NameInformation
    {
        USHORT length;
        USHORT maximumLength;
        wchar_t* buffer;
        wchar_t text[MAX_PATH + 16];
    } info;
    using QueryObjectFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    constexpr int kObjectNameInformation = 1;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll != nullptr ? reinterpret_cast<QueryObjectFn>(
                                        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")))
                                  : nullptr;
    ULONG returned = 0;
    if (query == nullptr || query(handle, kObjectNameInformation, &info, sizeof(info), &returned) < 0 ||
        info.buffer == nullptr || info.length == 0 || info.length / sizeof(wchar_t) >= MAX_PATH)
        return false;
    const size_t count = info.length / sizeof(wchar_t);
    for (size_t i = 0; i < count; ++i)
        name[i] = info.buffer[i];
    name[count] = L'\0';
    return true;
}

GuardName InstanceGuard::TakeName(const wchar_t* name, HANDLE& held)
{
    held = nullptr;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kGuardSecurity, SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
        attributes.lpSecurityDescriptor = nullptr;
    // A guard without its descriptor would be anyone's to open: not made.
    HANDLE handle = attributes.lpSecurityDescriptor != nullptr ? CreateMutexW(&attributes, FALSE, name) : nullptr;
    const DWORD error = attributes.lpSecurityDescriptor != nullptr ? GetLastError() : ERROR_INVALID_OWNER;
    LocalFree(attributes.lpSecurityDescriptor);

    bool sameAsHeld = false;
    BYTE owner[SECURITY_MAX_SID_SIZE];
    const bool ownerRead = handle != nullptr && OwnerOf(handle, owner);
    if (handle != nullptr && error == ERROR_ALREADY_EXISTS)
    {
        wchar_t resolved[MAX_PATH];
        wchar_t heldName[MAX_PATH];
        for (HANDLE other : m_held)
        {
            sameAsHeld |= other != nullptr && ResolvedObjectName(handle, resolved) &&
                          ResolvedObjectName(other, heldName) && lstrcmpW(resolved, heldName) == 0;
        }
    }
    const GuardName verdict = JudgeGuardName(handle != nullptr, error, ownerRead ? owner : nullptr, sameAsHeld);
    if (verdict == GuardName::Taken)
        held = handle;   // the guard keeps it
    else if (handle != nullptr)
        CloseHandle(handle);
    if (verdict == GuardName::HeldByOther)
    {
        wchar_t list[512];
        if (Compose(list, {m_passedOver, m_passedOver[0] != L'\0' ? L", " : L"", name}))
            Compose(m_passedOver, {list});
    }
    return verdict;
}

GuardOutcome InstanceGuard::Take(const wchar_t* machineName, const wchar_t* sessionName)
{
    Release();
    m_passedOver[0] = L'\0';
    GuardOutcome outcome = GuardOutcome::Unguarded;
    for (int i = 0; i <= kGuardFallbacks; ++i)
    {
        wchar_t name[MAX_PATH];
        wchar_t number[16];
        if (!Compose(name, {machineName, i > 0 ? L"." : L"", i > 0 ? Decimal(i + 1, number) : L""}))
            break;
        const GuardName verdict = TakeName(name, m_held[0]);
        if (verdict == GuardName::HeldBySetup)
            return GuardOutcome::Running;
        if (verdict == GuardName::NoRights)
            return GuardOutcome::NotAdministrator;
        if (verdict == GuardName::Taken)
        {
            outcome = GuardOutcome::Held;
            break;
        }
    }
    // The earlier releases' name: a setup of theirs in this session holds it.
    switch (TakeName(sessionName, m_held[1]))
    {
    case GuardName::HeldBySetup:
        Release();
        return GuardOutcome::Running;
    default:
        // Held now, one object with the first, or another account's: not ours
        // to wait for. It guards nothing between sessions: the outcome stays
        // what the machine-wide row gave.
        break;
    }
    return outcome;
}

void InstanceGuard::Release()
{
    for (HANDLE& handle : m_held)
    {
        if (handle != nullptr)
            CloseHandle(handle);
        handle = nullptr;
    }
}

int InstanceGuard::HeldCount() const
{
    return (m_held[0] != nullptr ? 1 : 0) + (m_held[1] != nullptr ? 1 : 0);
}

const wchar_t kAlreadyRunningText[] =
    L"Another setup of " SETUP_PRODUCT_NAME L" is running (an administrator's or the system's process holds its "
    L"guard): this run changed nothing and ends with 1618. Run it again once the other has ended.";

void ReportAlreadyRunningToEventLog()
{
    HANDLE source = RegisterEventSourceW(nullptr, L"" SETUP_PRODUCT_NAME " Setup");
    if (source == nullptr)
        return;
    const wchar_t* strings[] = {kAlreadyRunningText};
    ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 1618, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}
