// What a run did, carried from the step that decided it up to the log, the
// wizard's last screen and the exit code: the one record of it.
#pragma once

#include <windows.h>

// Why a run did not do what it was asked. Each reason has one text
// (FailureTextOf), which the log gives in English and the wizard in the
// user's language.
enum class FailureReason
{
    None,
    UnsafeSetting,   // detail: the key of setup.ini
    MissingFile,     // detail: the file's path in the package
    ForeignFolder,   // detail: the install folder
    CopyFailed,      // no detail: a file of the release or of the application's data could not be copied or moved
    NotEnoughSpace,  // detail: the Program Files folder
    FolderInUse,     // detail: the install folder, held by another program
    ServiceFailed,   // no detail: the service tool failed
    AppStillRunning, // detail: the program of the earlier release that did not close when asked
    NothingInstalled,// detail: the install folder, which holds no installation of this product (uninstall)
    NotRegistered,   // no detail: the Programs-list entry of the new release could not be written
    DamagedPackage,  // detail: a file of the package and what is wrong with it ("setup.ini differs from the release")
};

struct SetupOutcome
{
    FailureReason reason;
    wchar_t detail[MAX_PATH];
    // Files held by other programs wait for the next restart to be replaced
    // or removed: the run is complete only after it.
    bool restartNeeded;
};

// Sets outcome's reason and detail (empty when it does not fit) and returns
// false, for the step that fails: "return Fail(outcome, ...);".
bool Fail(SetupOutcome& outcome, FailureReason reason, const wchar_t* detail);

// The text of a reason: the language library's string and the same words in
// English (the log's). Null for None.
struct FailureText
{
    UINT stringId;
    const wchar_t* english;
};
const FailureText* FailureTextOf(FailureReason reason);

// text with detail in place of its %1 (text as it is when it has none).
// False, out empty, when the result does not fit.
bool PutDetail(const wchar_t* text, const wchar_t* detail, wchar_t* out, size_t capacity);

// The reason in English, as the failure screen gives it in the user's
// language, with its detail in place of %1. Empty when there is no failure
// or the text does not fit.
void EnglishFailureReason(const SetupOutcome& outcome, wchar_t (&reason)[1024]);
