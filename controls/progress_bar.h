// The platform's progress bar that tells a screen reader what it measures
// and how far the work has come ("40 %"), and announces each move.
#pragma once

#include <windows.h>

#include "framework/ctrls.h"

class CProgressBar : public CProgressCtrl
{
public:
    // What the bar measures, read as its name.
    void SetReaderName(const wchar_t* name) { m_strReaderName = name; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CString m_strReaderName;
};
