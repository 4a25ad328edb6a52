// The wizard: one borderless dialog, shaped and painted from its background
// picture, that serves both the install and the uninstall mode.
#pragma once

#include <windows.h>

#include "controls/bmp_btn_ctrl.h"
#include "controls/progress_bar.h"
#include "controls/skin_label.h"
#include "framework/ctrls.h"
#include "framework/dialog.h"
#include "framework/gdi.h"
#include "wizard/setup_worker.h"

// The wizard's language library, which holds every text it shows; loaded by
// start-up before the wizard opens, freed at the process's end.
extern HINSTANCE g_hLanguageLib;

class CSetupDlg : public CDialog
{
public:
    // moduleDir is the folder of setup.exe with its final backslash; config
    // the configuration start-up read from its setup.ini.
    CSetupDlg(const wchar_t* moduleDir, const SetupConfig& config, int bUninstall, CWnd* pParent = nullptr);
    ~CSetupDlg() override;

    // True once an uninstall sequence has run to its end in this dialog.
    bool RemovalCompleted() const { return m_bRemovalCompleted; }
    // True once an install sequence has completed in this dialog.
    bool InstallCompleted() const { return m_bFinished != 0; }
    // True when the user left the completed install's screen with Finish and
    // the box that starts the application ticked.
    bool LaunchRequested() const { return m_bLaunchRequested; }
    // The folder the uninstall moved aside, for the exit step to hand over;
    // empty when nothing was moved.
    const wchar_t* UninstallAside() const { return m_work.aside; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Message handlers.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnInstall();
    LRESULT OnSetupProgress(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnEraseBkgnd(HDC hdc);
    void OnLButtonDown(UINT nFlags, LPARAM point);
    void OnCloseButton();

private:
    void LoadSkinBitmaps();
    void InitTexts();
    void ApplyWindowShape();
    void LayoutControls();
    // Creates the progress bar the first time, then shows it at 0 of 100.
    void ShowProgressBar();
    // The screen while the worker runs, and the last screen once it has
    // ended (completed or not), which only Finish or Close leave.
    void ShowWorkingScreen(bool install);
    void ShowLastScreen(bool install, bool completed);
    void StartSetupThread();
    // Makes button the screen's default action, the one Enter presses, and
    // gives it the focus.
    void FocusDefaultAction(CBmpBtnCtrl& button);
    // The dialog itself got the focus: TRUE when the default action took it.
    BOOL OnSetFocus();

    // Declared in the order of construction; destroyed in reverse.
    BITMAP m_bmBackground = {};
    HBITMAP m_hBackground = nullptr;
    SetupWork m_work;   // the worker's: see SetupWork for who uses it when
    wchar_t m_szTitle[MAX_PATH];
    int m_bUninstall;
    int m_bFinished = 0;
    CBmpBtnCtrl m_chkLaunch;
    CBmpBtnCtrl m_btnClose;
    CSkinLabel m_lblTitle;
    CProgressBar m_progress;
    CSkinLabel m_lblDetail;
    CBmpBtnCtrl m_btnFinish;
    CBmpBtnCtrl m_btnCancel;
    CSkinLabel m_lblStatus;
    CBmpBtnCtrl m_btnInstall;
    HICON m_hIcon = nullptr;
    // The template's font at the size it has at 96 DPI: the buttons draw
    // their captions in the dialog's font, on a picture of fixed pixels.
    CFont m_fontSkin;

    // One worker per dialog; while it runs the dialog cannot be closed, so
    // no sequence is cut off half way.
    bool m_bWorkerStarted = false;
    HANDLE m_hWorker = nullptr;   // waited for when the dialog goes
    bool m_bWorking = false;
    bool m_bRemovalCompleted = false;
    bool m_bLaunchRequested = false;
    // The screen's default action: Install or Remove, then Finish.
    CBmpBtnCtrl* m_pDefaultAction = nullptr;
};
