// Folders held open while a walk goes through them, and the entries below
// them reached through the held folder, never again by path.
//
// Setup removes and moves trees with an administrator's or the system's
// rights, and parts of those trees (the application's data) may be changed
// by users. A walk by path can be led elsewhere by whoever swaps a folder it
// is about to enter for a junction: what it then removes or moves is
// another's. So every folder is opened without following a link, proven on
// its handle to be the plain folder its parent listed, and held without
// delete sharing, which keeps it from being renamed or replaced while held;
// its entries are opened relative to that handle and removed or renamed
// through their own handles.
#pragma once

#include <windows.h>

#include "engine/filesystem/function_ref.h"

// The error of an entry that is a link, or is no longer what its folder
// listed (swapped since): it is never opened as what it names.
constexpr DWORD kNotAsListed = ERROR_CANT_RESOLVE_FILENAME;

// One entry of a held folder, as the folder listed it.
struct FolderEntry
{
    const wchar_t* name;
    DWORD attributes;
    LONGLONG id;   // the file system's number of the entry; 0 where it keeps none
};

class HeldFolder
{
public:
    // Read: list and enter. Change: also remove, rename and make entries.
    enum class Access { Read, Change };

    HeldFolder() = default;
    ~HeldFolder() { Close(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Holds the folder at path: its parent is opened and lists it, and it is
    // opened through the parent as any entry is. False (GetLastError says
    // why: kNotAsListed for a link) when it is no plain folder.
    bool Open(const wchar_t* path, Access access);

    // Holds entry, listed by this folder, as a folder: false unless it still
    // is the plain folder listed.
    bool Enter(const FolderEntry& entry, HeldFolder& child, Access access) const;

    // Looks name up in this folder: false when there is no such entry.
    bool Find(const wchar_t* name, FunctionRef<void(const FolderEntry&)> found) const;

    // Lists the entries but "." and "..", in the file system's order, until
    // visit returns false. An entry whose name does not fit MAX_PATH comes
    // with a null name. Returns ERROR_SUCCESS once listed, else why not.
    DWORD ForEach(FunctionRef<bool(const FolderEntry&)> visit) const;

    // Removes entry, a file or a link as itself (never what it names) or an
    // empty folder; a read-only file loses that attribute first. Returns
    // ERROR_SUCCESS or why not (kNotAsListed: swapped since it was listed,
    // or a link the platform cannot open as itself).
    DWORD Remove(const FolderEntry& entry) const;

    // Removes this folder, which must be empty by now, and lets it go.
    DWORD RemoveSelf();

    // Renames entry into the held folder to under name (never over an
    // existing entry). Returns ERROR_SUCCESS or why not.
    DWORD Move(const FolderEntry& entry, const HeldFolder& to, const wchar_t* name) const;

    // Makes the folder name in this folder, with the access entries of
    // security (none: inherited) and holds it as child.
    DWORD MakeFolder(const wchar_t* name, PSECURITY_DESCRIPTOR security, HeldFolder& child) const;

    HANDLE Handle() const { return m_handle; }
    bool IsHeld() const { return m_handle != nullptr; }
    void Close();

private:
    HANDLE m_handle = nullptr;
};
