#include "engine/filesystem/held_folder.h"

#include <winternl.h>
#include <wchar.h>

#include "engine/filesystem/files.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS infoClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING mask, BOOLEAN restartScan);

namespace {

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);

// Every open goes through the parent's handle and never follows a link at
// its end; the backup intent lets an administrator reach what an access
// entry of the user's would hide.
constexpr ULONG kOpenOptions = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

// Held folders share reading and writing, never deletion: while held, no
// one renames or replaces them.
constexpr ULONG kHeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD Failed(NTSTATUS status)
{
    const DWORD error = RtlNtStatusToDosError(status);
    SetLastError(error);
    return error;
}

DWORD Succeeded()
{
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}

UNICODE_STRING NameOf(const wchar_t* name)
{
    UNICODE_STRING text;
    const size_t bytes = wcslen(name) * sizeof(wchar_t);
    text.Buffer = const_cast<wchar_t*>(name);
    text.Length = text.MaximumLength = static_cast<USHORT>(bytes < 0xFFFE ? bytes : 0xFFFE);
    return text;
}

NTSTATUS OpenBelow(HANDLE parent, const wchar_t* name, ACCESS_MASK access, ULONG sharing, ULONG disposition,
                   ULONG options, PSECURITY_DESCRIPTOR security, HANDLE& opened)
{
    UNICODE_STRING text = NameOf(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, security);
    IO_STATUS_BLOCK io;
    opened = nullptr;
    NTSTATUS status = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                   sharing, disposition, options | kOpenOptions, nullptr, 0);
    if (status < 0)
        opened = nullptr;
    return status;
}

// True when the handle holds what entry listed: a folder a folder, a link a
// link, and the same file system number where there is one. A folder
// swapped for a junction since it was listed fails this; so does, under
// Wine, a link that the platform opens as what it names.
bool IsAsListed(HANDLE handle, const FolderEntry& entry)
{
    IO_STATUS_BLOCK io;
    FILE_BASIC_INFORMATION basic;
    FILE_INTERNAL_INFORMATION internal;
    if (NtQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation) < 0 ||
        NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation) < 0)
        return false;
    const DWORD kind = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return (basic.FileAttributes & kind) == (entry.attributes & kind) &&
           (entry.id == 0 || internal.IndexNumber.QuadPart == entry.id);
}

// Opens entry below parent for access and proves it as listed.
DWORD OpenAsListed(HANDLE parent, const FolderEntry& entry, ACCESS_MASK access, ULONG sharing, ULONG options,
                   HANDLE& opened)
{
    NTSTATUS status = OpenBelow(parent, entry.name, access | FILE_READ_ATTRIBUTES, sharing, FILE_OPEN, options,
                                nullptr, opened);
    if (status < 0)
        return Failed(status);
    if (!IsAsListed(opened, entry))
    {
        CloseHandle(opened);
        opened = nullptr;
        SetLastError(kNotAsListed);
        return kNotAsListed;
    }
    return Succeeded();
}

ACCESS_MASK FolderAccess(HeldFolder::Access access)
{
    const ACCESS_MASK read = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
    return access == HeldFolder::Access::Change ? read | DELETE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | READ_CONTROL
                                                : read;
}

DWORD SetDisposition(HANDLE handle)
{
    IO_STATUS_BLOCK io;
    FILE_DISPOSITION_INFORMATION disposition = {TRUE};
    NTSTATUS status = NtSetInformationFile(handle, &io, &disposition, sizeof disposition, FileDispositionInformation);
    return status < 0 ? Failed(status) : Succeeded();
}

// Lists the entries through folder, a handle of this listing's own.
DWORD ListThrough(HANDLE folder, const wchar_t* mask, FunctionRef<bool(const FolderEntry&)> visit)
{
    alignas(8) BYTE buffer[8192];
    UNICODE_STRING maskText;
    if (mask != nullptr)
        maskText = NameOf(mask);
    for (BOOLEAN first = TRUE;; first = FALSE)
    {
        IO_STATUS_BLOCK io;
        NTSTATUS status =
            NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                 FileIdBothDirectoryInformation, FALSE, mask != nullptr ? &maskText : nullptr, first);
        if (status == kNoMoreFiles || (mask != nullptr && !first && status < 0))
            return Succeeded();
        if (status < 0)
            return Failed(status);
        for (ULONG offset = 0;;)
        {
            auto* listed = reinterpret_cast<FILE_ID_BOTH_DIR_INFORMATION*>(buffer + offset);
            const size_t length = listed->FileNameLength / sizeof(wchar_t);
            const bool dots = (length == 1 && listed->FileName[0] == L'.') ||
                              (length == 2 && listed->FileName[0] == L'.' && listed->FileName[1] == L'.');
            if (!dots)
            {
                wchar_t name[MAX_PATH];
                const bool fits = length < MAX_PATH;
                if (fits)
                {
                    wmemcpy(name, listed->FileName, length);
                    name[length] = L'\0';
                }
                const FolderEntry entry = {fits ? name : nullptr, listed->FileAttributes, listed->FileId.QuadPart};
                if (!visit(entry))
                    return Succeeded();
            }
            if (listed->NextEntryOffset == 0)
                break;
            offset += listed->NextEntryOffset;
        }
    }
}

// Lists the held folder's entries; mask, when given, names the one entry
// wanted. A handle keeps the mask of its first listing for good, so each
// listing reads through a handle of its own to the same folder, opened
// relative to the held one (an empty name).
DWORD List(HANDLE held, const wchar_t* mask, FunctionRef<bool(const FolderEntry&)> visit)
{
    HANDLE folder;
    NTSTATUS opened = OpenBelow(held, L"", FILE_LIST_DIRECTORY, kAllSharing, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr,
                                folder);
    if (opened < 0)
        return Failed(opened);
    DWORD listed = ListThrough(folder, mask, visit);
    CloseHandle(folder);
    SetLastError(listed);
    return listed;
}

}  // namespace

void HeldFolder::Close()
{
    if (m_handle != nullptr)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

bool HeldFolder::Open(const wchar_t* path, Access access)
{
    Close();
    if (access == Access::Read)
    {
        // A listing goes where the path leads, as a search by path does (the
        // Program Files folder may be a volume mounted there); what it
        // enters below, it enters through handles.
        HANDLE folder = CreateFileW(path, FolderAccess(access), kAllSharing, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        m_handle = folder != INVALID_HANDLE_VALUE ? folder : nullptr;
        return m_handle != nullptr;
    }
    // A folder to change is opened through its parent as any entry is, and
    // proven the plain folder the parent lists. The parent is named by path:
    // the walks that change start in folders of setup's own (an install
    // folder, a tagged folder beside it), whose parents only an
    // administrator may change.
    wchar_t parentPath[MAX_PATH];
    const wchar_t* name = wcsrchr(path, L'\\');
    if (name == nullptr || name[1] == L'\0' || !ParentOf(path, parentPath))
    {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    HeldFolder parent;
    if (!parent.Open(parentPath, Access::Read))
        return false;
    DWORD error = ERROR_FILE_NOT_FOUND;
    parent.Find(name + 1, [&](const FolderEntry& entry) {
        error = parent.Enter(entry, *this, access) ? ERROR_SUCCESS : GetLastError();
    });
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

bool HeldFolder::Enter(const FolderEntry& entry, HeldFolder& child, Access access) const
{
    child.Close();
    if (entry.name == nullptr)
    {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        SetLastError(kNotAsListed);
        return false;
    }
    if (OpenAsListed(m_handle, entry, FolderAccess(access), kHeldSharing, FILE_DIRECTORY_FILE, child.m_handle) ==
        ERROR_SUCCESS)
        return true;
    // Another program holds the folder without delete sharing (its current
    // folder): no one can rename or replace it meanwhile. It is held without
    // the right to delete it, which that program refuses to everyone.
    return access == Access::Change && GetLastError() == ERROR_SHARING_VIOLATION &&
           OpenAsListed(m_handle, entry, FolderAccess(access) & ~DELETE, kAllSharing, FILE_DIRECTORY_FILE,
                        child.m_handle) == ERROR_SUCCESS;
}

bool HeldFolder::Find(const wchar_t* name, FunctionRef<void(const FolderEntry&)> found) const
{
    bool any = false;
    List(m_handle, name, [&](const FolderEntry& entry) {
        if (entry.name != nullptr && _wcsicmp(entry.name, name) == 0)
        {
            any = true;
            found(entry);
        }
        return !any;
    });
    return any;
}

DWORD HeldFolder::ForEach(FunctionRef<bool(const FolderEntry&)> visit) const
{
    return List(m_handle, nullptr, visit);
}

DWORD HeldFolder::Remove(const FolderEntry& entry) const
{
    if (entry.name == nullptr)
        return ERROR_BUFFER_OVERFLOW;
    HANDLE handle;
    DWORD error = OpenAsListed(m_handle, entry, DELETE | FILE_WRITE_ATTRIBUTES, kAllSharing, 0, handle);
    if (error != ERROR_SUCCESS)
        return error;
    if ((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        IO_STATUS_BLOCK io;
        FILE_BASIC_INFORMATION basic = {};
        basic.FileAttributes = entry.attributes & ~FILE_ATTRIBUTE_READONLY;
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        NtSetInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation);
    }
    error = SetDisposition(handle);
    CloseHandle(handle);
    SetLastError(error);
    return error;
}

DWORD HeldFolder::RemoveSelf()
{
    if (m_handle == nullptr)
        return ERROR_INVALID_HANDLE;
    DWORD error = SetDisposition(m_handle);
    if (error == ERROR_ACCESS_DENIED)
    {
        // Held without the right to delete (see Enter): asked through a
        // handle of its own, once that program has let go.
        HANDLE deletable;
        NTSTATUS status = OpenBelow(m_handle, L"", DELETE, kAllSharing, FILE_OPEN, FILE_DIRECTORY_FILE, nullptr,
                                    deletable);
        error = status < 0 ? Failed(status) : SetDisposition(deletable);
        if (status >= 0)
            CloseHandle(deletable);
    }
    Close();
    SetLastError(error);
    return error;
}

DWORD HeldFolder::Move(const FolderEntry& entry, const HeldFolder& to, const wchar_t* name) const
{
    if (entry.name == nullptr)
        return ERROR_BUFFER_OVERFLOW;
    HANDLE handle;
    DWORD error = OpenAsListed(m_handle, entry, DELETE, kAllSharing, 0, handle);
    if (error != ERROR_SUCCESS)
        return error;
    // The rename names its target relative to the held folder to.
    const size_t length = wcslen(name);
    alignas(8) BYTE buffer[sizeof(FILE_RENAME_INFORMATION) + MAX_PATH * sizeof(wchar_t)];
    if (length >= MAX_PATH)
    {
        CloseHandle(handle);
        return ERROR_BUFFER_OVERFLOW;
    }
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer);
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = to.m_handle;
    rename->FileNameLength = static_cast<ULONG>(length * sizeof(wchar_t));
    wmemcpy(rename->FileName, name, length);
    IO_STATUS_BLOCK io;
    NTSTATUS status = NtSetInformationFile(handle, &io, rename, sizeof(FILE_RENAME_INFORMATION) + length * sizeof(wchar_t),
                                           FileRenameInformation);
    CloseHandle(handle);
    return status < 0 ? Failed(status) : Succeeded();
}

DWORD HeldFolder::MakeFolder(const wchar_t* name, PSECURITY_DESCRIPTOR security, HeldFolder& child) const
{
    child.Close();
    NTSTATUS status = OpenBelow(m_handle, name, FolderAccess(Access::Change), kHeldSharing, FILE_CREATE,
                                FILE_DIRECTORY_FILE, security, child.m_handle);
    return status < 0 ? Failed(status) : Succeeded();
}
