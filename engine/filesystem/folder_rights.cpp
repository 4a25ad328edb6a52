#include "engine/filesystem/folder_rights.h"

#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

#include "config/compose.h"
#include "engine/filesystem/owned.h"

namespace {

// The rights that change a folder or what it holds, generic ones included.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                      WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

const wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(known);
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

bool IsTrustedInstaller(PSID sid)
{
    OwnedLocal trustedInstaller;
    return ConvertStringSidToSidW(kTrustedInstaller, trustedInstaller.Put()) &&
           EqualSid(sid, trustedInstaller.Get()) != FALSE;
}

// The trustee of an allowed entry whose layout names one (the plain and
// the conditional kinds); null for the object kinds, whose trustee sits
// elsewhere.
PSID TrusteeOf(const ACE_HEADER* ace)
{
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE && ace->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
        return nullptr;
    PSID sid = const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace)->SidStart);
    return IsValidSid(sid) ? sid : nullptr;
}

bool IsAllowedAce(BYTE type)
{
    return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_COMPOUND_ACE_TYPE ||
           type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
           type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
}

// Calls visit(trustee or null, inheritOnly) for each allowed entry of the
// DACL that grants a right of kChangeRights, until visit returns false.
// False when there is no DACL or it cannot be read.
template <typename Visit>
bool ForEachChangeGrant(PSECURITY_DESCRIPTOR descriptor, Visit visit)
{
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (descriptor == nullptr || !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
        dacl == nullptr)
        return false;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            return false;
        const ACE_HEADER* ace = static_cast<const ACE_HEADER*>(entry);
        // Every allowed kind keeps its mask right after the header.
        const ACCESS_MASK mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace)->Mask;
        if (!IsAllowedAce(ace->AceType) || (mask & kChangeRights) == 0)
            continue;
        if (!visit(TrusteeOf(ace), (ace->AceFlags & INHERIT_ONLY_ACE) != 0))
            break;
    }
    return true;
}

// Whoever holds the system already: the Windows folder's owner, or one whom
// its descriptor lets change that folder itself.
bool HoldsTheWindowsFolder(PSID sid, PSECURITY_DESCRIPTOR windowsFolder)
{
    if (windowsFolder == nullptr)
        return false;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(windowsFolder, &owner, &defaulted) && owner != nullptr && IsValidSid(owner) &&
        EqualSid(sid, owner))
        return true;
    bool holds = false;
    ForEachChangeGrant(windowsFolder, [&](PSID trustee, bool inheritOnly) {
        holds = !inheritOnly && trustee != nullptr && EqualSid(sid, trustee);
        return !holds;
    });
    return holds;
}

bool IsSystemTrustee(PSID sid, PSECURITY_DESCRIPTOR windowsFolder)
{
    return sid != nullptr && IsValidSid(sid) &&
           (IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
            IsWellKnown(sid, WinCreatorOwnerSid) || IsTrustedInstaller(sid) ||
            HoldsTheWindowsFolder(sid, windowsFolder));
}

// The descriptor of path with its owner and DACL, to be freed with
// LocalFree; null when it cannot be read (status says why).
PSECURITY_DESCRIPTOR DescriptorOf(const wchar_t* path, DWORD& status)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    status = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, nullptr, nullptr, &descriptor);
    return status == ERROR_SUCCESS ? descriptor : nullptr;
}

// True when the volume of folder keeps no rights (FAT); false where it
// keeps them (NTFS) and where that cannot be told: the descriptor decides.
bool KeepsNoRights(const wchar_t* folder)
{
    wchar_t volume[MAX_PATH];
    DWORD flags = 0;
    return GetVolumePathNameW(folder, volume, MAX_PATH) &&
           GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_PERSISTENT_ACLS) == 0;
}

}  // namespace

bool OnlySystemMayChange(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR windowsFolder)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // A descriptor read without its owner says nothing of it; one read
    // with it always names one.
    if (descriptor == nullptr || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        (owner != nullptr && !IsSystemTrustee(owner, windowsFolder)))
        return false;
    bool onlySystem = true;
    bool read = ForEachChangeGrant(descriptor, [&](PSID trustee, bool) {
        onlySystem = IsSystemTrustee(trustee, windowsFolder);
        return onlySystem;
    });
    return read && onlySystem;
}

bool OnlySystemMayChangeFolder(const wchar_t* folder)
{
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    if (KeepsNoRights(folder))
        return true;
    DWORD status = ERROR_SUCCESS;
    OwnedLocal descriptor(DescriptorOf(folder, status));
    if (!descriptor.Held())
        return status == ERROR_NOT_SUPPORTED;   // no security on this file system
    wchar_t windowsDir[MAX_PATH];
    OwnedLocal windowsFolder;
    UINT length = GetSystemWindowsDirectoryW(windowsDir, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        windowsFolder.Reset(DescriptorOf(windowsDir, status));
    return OnlySystemMayChange(descriptor.Get(), windowsFolder.Get());
}
