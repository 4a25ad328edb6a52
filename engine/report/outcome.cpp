#include "engine/report/outcome.h"

#include <wchar.h>

#include "config/compose.h"
#include "res/english_texts.h"
#include "res/resource.h"

namespace {

// In the order of FailureReason, None left out.
const FailureText kFailureTexts[] = {
    {IDS_FAIL_SETTING, L"" TEXT_FAIL_SETTING},
    {IDS_FAIL_MISSING_FILE, L"" TEXT_FAIL_MISSING_FILE},
    {IDS_FAIL_FOREIGN_FOLDER, L"" TEXT_FAIL_FOREIGN_FOLDER},
    {IDS_FAIL_COPY, L"" TEXT_FAIL_COPY},
    {IDS_FAIL_NO_SPACE, L"" TEXT_FAIL_NO_SPACE},
    {IDS_FAIL_IN_USE, L"" TEXT_FAIL_IN_USE},
    {IDS_FAIL_SERVICE, L"" TEXT_FAIL_SERVICE},
    {IDS_FAIL_APP_RUNNING, L"" TEXT_FAIL_APP_RUNNING},
    {IDS_REMOVE_NOTHING, L"" TEXT_REMOVE_NOTHING},
    {IDS_FAIL_NOT_REGISTERED, L"" TEXT_FAIL_NOT_REGISTERED},
    {IDS_FAIL_DAMAGED, L"" TEXT_FAIL_DAMAGED},
};
static_assert(sizeof(kFailureTexts) / sizeof(kFailureTexts[0]) ==
                  static_cast<size_t>(FailureReason::DamagedPackage),
              "one text for each reason");

}  // namespace

bool Fail(SetupOutcome& outcome, FailureReason reason, const wchar_t* detail)
{
    outcome.reason = reason;
    if (!Compose(outcome.detail, {detail}))
        outcome.detail[0] = L'\0';
    return false;
}

const FailureText* FailureTextOf(FailureReason reason)
{
    const size_t index = static_cast<size_t>(reason);
    return index == 0 || index > sizeof(kFailureTexts) / sizeof(kFailureTexts[0]) ? nullptr
                                                                                  : &kFailureTexts[index - 1];
}

bool PutDetail(const wchar_t* text, const wchar_t* detail, wchar_t* out, size_t capacity)
{
    const wchar_t* mark = wcsstr(text, L"%1");
    if (mark == nullptr)
        return ComposeInto(out, capacity, {text});
    const size_t head = static_cast<size_t>(mark - text);
    if (head >= capacity)
    {
        out[0] = L'\0';
        return false;
    }
    wmemcpy(out, text, head);
    if (!ComposeInto(out + head, capacity - head, {detail, mark + 2}))
    {
        out[0] = L'\0';
        return false;
    }
    return true;
}

void EnglishFailureReason(const SetupOutcome& outcome, wchar_t (&reason)[1024])
{
    const FailureText* text = FailureTextOf(outcome.reason);
    if (text == nullptr || !PutDetail(text->english, outcome.detail, reason, 1024))
        reason[0] = L'\0';
}
