// The desktop shortcut of the installing user and the all-users program
// group with the application and Uninstall shortcuts. Link and group names
// must be plain names; any other name does nothing, so no shortcut or group
// folder is ever made or removed outside its folder.
#pragma once

// Creates or replaces Desktop\<linkName>.lnk pointing at target.
void CreateDesktopShortcut(const wchar_t* target, const wchar_t* linkName);

// Deletes Desktop\<linkName>.lnk: 0 when deleted, -1 otherwise.
int DeleteDesktopShortcut(const wchar_t* linkName);

// Creates the group folder below the all-users Programs folder if needed
// and creates or replaces <group>\<linkName>.lnk; arguments may be null.
void CreateProgramsShortcut(const wchar_t* group, const wchar_t* target, const wchar_t* linkName,
                            const wchar_t* arguments);

// Deletes <group>\<linkName>.lnk and, when removeGroup is set, the group
// folder if it is then empty.
void DeleteProgramsShortcut(const wchar_t* group, const wchar_t* linkName, bool removeGroup);

// Loads the shell and COM on a thread of its own while the caller goes on
// (the copy), so that the first shortcut does not wait for them: under Wine
// that first load is a quarter of a whole install. Touches no file; the
// destructor waits for the thread.
class ShellWarmUp
{
public:
    ShellWarmUp();
    ~ShellWarmUp();
    ShellWarmUp(const ShellWarmUp&) = delete;
    ShellWarmUp& operator=(const ShellWarmUp&) = delete;

private:
    void* m_thread;
};
