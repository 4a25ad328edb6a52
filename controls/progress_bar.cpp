/*
 * Wraps the platform's progress bar so that a screen reader gets its role, the name given by
 * SetReaderName, a read-only state and the position as a whole percent. It also hears a
 * value-change event each time a position message really moves the bar.
 */
#include "controls/progress_bar.h"

#include <commctrl.h>
#include <oleacc.h>

#include "controls/accessible.h"

namespace {

// "40 %": the position as a share of the range, in whole percent.
CString PercentText(int position, int lower, int upper)
{
    const int span = upper - lower;
    // MulDiv rounds: in a range of 0 to 200, position 80 gives MulDiv(80, 100, 200) = 40, "40 %".
    // An empty or inverted range reads as 0, and the clamp keeps positions outside the range
    // within 0 to 100.
    int percent = span > 0 ? MulDiv(position - lower, 100, span) : 0;
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    wchar_t text[8];
    wsprintfW(text, L"%d %%", percent);
    return text;
}

}  // namespace

LRESULT CProgressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_GETOBJECT:
        if (const LRESULT answer = AnswerAccessibleObject(m_hWnd, wParam, lParam))
            return answer;
        return Default();
    case WM_DESCRIBE_FOR_READER:
    {
        auto& facts = *reinterpret_cast<AccessibleFacts*>(lParam);
        facts.role = ROLE_SYSTEM_PROGRESSBAR;
        facts.name = m_strReaderName;
        facts.state = STATE_SYSTEM_READONLY;
        PBRANGE range = {};
        SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        facts.value = PercentText(GetPos(), range.iLow, range.iHigh);
        return TRUE;
    }
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
    {
        // The position is compared around the base control's handling, so a message that leaves
        // the bar where it was raises no event.
        const int before = GetPos();
        const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
        if (GetPos() != before)
            AnnounceChange(m_hWnd, EVENT_OBJECT_VALUECHANGE);
        return result;
    }
    default:
        return CProgressCtrl::WindowProc(message, wParam, lParam);
    }
}
