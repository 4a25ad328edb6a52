#include "wizard/setup_dlg.h"

#include <commctrl.h>
#include <oleacc.h>

#include "config/compose.h"
#include "controls/accessible.h"
#include "controls/region_bitmap.h"
#include "controls/skin_font.h"
#include "framework/winapp.h"
#include "res/resource.h"
#include "wizard/setup_worker.h"

HINSTANCE g_hLanguageLib = nullptr;

namespace {

constexpr UINT_PTR kProgressTimer = 100;
constexpr UINT kProgressTickMs = 200;
constexpr int kProgressStep = 5;
constexpr int kProgressHold = 95;      // the bar waits here for the end notice
constexpr COLORREF kShapeKey = RGB(255, 0, 255);
constexpr int kCaptionChars = 128;
// The launch check box's room for its caption, in pixels: what the
// template's 180 dialog units give at 96 DPI. Taken from the template, the
// width would grow with the screen's DPI over the picture's frame.
constexpr int kLaunchCaptionRoom = 315;
constexpr int kTextChars = 1024;

// A text of the language library. A missing string shows as empty text,
// never as whatever the buffer held.
template <size_t N>
void LoadText(UINT id, wchar_t (&buffer)[N])
{
    if (LoadStringW(g_hLanguageLib, id, buffer, static_cast<int>(N)) <= 0)
        buffer[0] = L'\0';
}

// source with only keep of its characters, the rest replaced in its middle
// by "\u2026": the start (a drive) and more of the end (a file or folder's own
// name) stay.
void ShortenInMiddle(const wchar_t* source, size_t keep, wchar_t (&out)[MAX_PATH])
{
    const size_t length = wcslen(source);
    if (keep >= length || keep + 2 > MAX_PATH)
    {
        Compose(out, {source});
        return;
    }
    const size_t head = keep / 3;
    wmemcpy(out, source, head);
    out[head] = L'\u2026';
    wmemcpy(out + head + 1, source + length - (keep - head), keep - head + 1);
}

// The reason of a failed install in the user's language, its detail (a file,
// a key, a folder) put in place of %1. The whole sentence is shown: a detail
// too long for the label is shortened in its middle, as little as it takes
// (the log keeps it whole). A library without the text, or a text that does
// not fit, leaves detail as it was.
template <size_t N>
void LoadFailureReason(const SetupOutcome& outcome, const CSkinLabel& label, wchar_t (&detail)[N])
{
    const FailureText* failure = FailureTextOf(outcome.reason);
    if (failure == nullptr)
        return;
    wchar_t text[N];
    LoadText(failure->stringId, text);
    if (text[0] == L'\0')
        return;
    wchar_t reason[N];
    wchar_t shown[MAX_PATH];
    const auto composeKeeping = [&](size_t keep) {
        ShortenInMiddle(outcome.detail, keep, shown);
        return PutDetail(text, shown, reason, N);
    };
    const size_t whole = wcslen(outcome.detail);
    if (!composeKeeping(whole))
        return;
    constexpr size_t kShortest = 12;
    if (whole > kShortest && !label.Fits(reason))
    {
        // The longest shortening that fits: fitting only gets easier as the
        // detail gets shorter.
        size_t fits = kShortest;
        size_t low = kShortest + 1;
        size_t high = whole - 1;
        while (low <= high)
        {
            const size_t keep = low + (high - low) / 2;
            composeKeeping(keep);
            if (label.Fits(reason))
            {
                fits = keep;
                low = keep + 1;
            }
            else
            {
                high = keep - 1;
            }
        }
        composeKeeping(fits);
    }
    Compose(detail, {reason});
}

// The three labels: bold Arial over the background, each in its colour and size.
void StyleLabel(CSkinLabel& label, const wchar_t* text, COLORREF colour, int points)
{
    label.SetText(text)
        .SetTextColor(colour)
        .SetFontName(L"Arial", 0)
        .SetFontSize(points)
        .SetFontBold(TRUE)
        .SetTransparent(TRUE);
}

}  // namespace

CSetupDlg::CSetupDlg(const wchar_t* moduleDir, const SetupConfig& config, int bUninstall, CWnd* pParent)
    : CDialog(IDD_SETUP_DIALOG, pParent), m_bUninstall(bUninstall)
{
    m_hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    m_work.config = config;
    Compose(m_work.moduleDir, {moduleDir});
    m_work.dialog = nullptr;
    m_work.uninstall = bUninstall != 0;
    m_work.aside[0] = L'\0';   // the rest is the worker's to write
    m_szTitle[0] = L'\0';
}

CSetupDlg::~CSetupDlg()
{
    // The worker writes into m_work until its end: however the dialog ended,
    // the sequence runs to its end before the dialog goes.
    if (m_hWorker != nullptr)
    {
        WaitForSingleObject(m_hWorker, INFINITE);
        CloseHandle(m_hWorker);
    }
    if (m_hBackground != nullptr)
        DeleteObject(m_hBackground);
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LAUNCH, m_chkLaunch);
    DDX_Control(pDX, IDC_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_TITLE, m_lblTitle);
    DDX_Control(pDX, IDC_DETAIL, m_lblDetail);
    DDX_Control(pDX, IDOK, m_btnFinish);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_STATUS, m_lblStatus);
    DDX_Control(pDX, IDC_INSTALL, m_btnInstall);
}

LRESULT CSetupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_SETUP_PROGRESS:
        return OnSetupProgress(wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_SETFOCUS:
        if (OnSetFocus())
            return 0;
        break;
    case WM_GETFONT:
        if (m_fontSkin.m_hObject != nullptr)
            return reinterpret_cast<LRESULT>(static_cast<HFONT>(m_fontSkin));
        break;
    case WM_GETOBJECT:
        if (const LRESULT answer = AnswerAccessibleObject(m_hWnd, wParam, lParam))
            return answer;
        break;
    case WM_DESCRIBE_FOR_READER:
    {
        // A dialog named by its title, which the borderless window only paints.
        auto& facts = *reinterpret_cast<AccessibleFacts*>(lParam);
        facts.role = ROLE_SYSTEM_DIALOG;
        facts.name = m_szTitle;
        return TRUE;
    }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_INSTALL:
            OnInstall();
            return TRUE;
        case IDC_CLOSE:
            OnCloseButton();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSetupDlg::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return FALSE;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // Without it the captions keep the dialog manager's font.
    CreateSkinDialogFont(reinterpret_cast<HFONT>(DefWindowProc(WM_GETFONT, 0, 0)), m_fontSkin);
    LoadSkinBitmaps();
    InitTexts();
    ApplyWindowShape();
    LayoutControls();
    FocusDefaultAction(m_btnInstall);
    return FALSE;   // the focus is set
}

void CSetupDlg::FocusDefaultAction(CBmpBtnCtrl& button)
{
    m_pDefaultAction = &button;
    SendMessage(DM_SETDEFID, static_cast<WPARAM>(button.GetDlgCtrlID()));
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button.m_hWnd), TRUE);
}

BOOL CSetupDlg::OnSetFocus()
{
    // The window was activated with no control focused (the focus given
    // while it was still hidden did not hold, or it was lost): the default
    // action takes it, not the platform's first tab stop. A control the user
    // chose is given back by the dialog manager on activation.
    if (m_pDefaultAction == nullptr || !m_pDefaultAction->IsWindowVisible() || !m_pDefaultAction->IsWindowEnabled())
        return FALSE;
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_pDefaultAction->m_hWnd), TRUE);
    return TRUE;
}

void CSetupDlg::LoadSkinBitmaps()
{
    m_hBackground = LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDB_BACKGROUND));
    if (m_hBackground == nullptr)
        AfxMessageBox(L"Error loading bitmap", MB_OK);

    m_btnClose.SetBitmaps(IDB_CLOSE_NORMAL, IDB_CLOSE_NORMAL, IDB_CLOSE_HOVER, 0, IDB_CLOSE_DISABLED, 0);
    m_btnInstall.SetBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_HOVER, 0, 0, 0);
    m_btnFinish.SetBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_HOVER, 0, 0, 0);
    m_btnCancel.SetBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_HOVER, 0, 0, 0);
    m_chkLaunch.SetBitmaps(IDB_CHECK_OFF, IDB_CHECK_OFF, IDB_CHECK_OFF, IDB_CHECK_ON, 0, 0);
}

void CSetupDlg::InitTexts()
{
    // The title is the product's name from setup.ini, with the mode's
    // suffix; a title too long for the suffix keeps the name alone.
    const wchar_t* appName = m_work.config.AppName;
    if (appName[0] != L'\0')
    {
        const wchar_t* suffix = m_bUninstall ? L" - Uninstallation Wizard" : L" - Installation Wizard";
        if (!Compose(m_szTitle, {appName, suffix}))
            Compose(m_szTitle, {appName});
    }
    StyleLabel(m_lblTitle, m_szTitle, RGB(85, 0, 0), 11);
    SetWindowText(m_szTitle);

    wchar_t action[kCaptionChars];
    wchar_t headline[kTextChars];
    wchar_t detail[kTextChars];
    if (m_bUninstall)
    {
        LoadText(IDS_REMOVE, action);
        LoadText(IDS_REMOVE_READY, headline);
        LoadText(IDS_REMOVE_DETAIL, detail);
    }
    else
    {
        LoadText(IDS_INSTALL, action);
        LoadText(IDS_INSTALL_READY, headline);
        LoadText(IDS_INSTALL_DETAIL, detail);
        wchar_t launch[kTextChars];
        LoadText(IDS_LAUNCH_NOW, launch);
        m_chkLaunch.SetWindowText(launch);
    }
    wchar_t finish[kCaptionChars];
    wchar_t cancel[kCaptionChars];
    wchar_t close[kCaptionChars];
    LoadText(IDS_FINISH, finish);
    LoadText(IDS_CANCEL, cancel);
    LoadText(IDS_CLOSE, close);
    m_btnClose.SetReaderName(close);
    m_btnInstall.SetWindowText(action);
    m_btnFinish.SetWindowText(finish);
    m_btnCancel.SetWindowText(cancel);

    StyleLabel(m_lblStatus, headline, RGB(255, 255, 255), 10);
    StyleLabel(m_lblDetail, detail, RGB(255, 255, 255), 9);
}

void CSetupDlg::LayoutControls()
{
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int right = client.right;
    const UINT flags = SWP_NOZORDER | SWP_NOOWNERZORDER;

    m_lblTitle.SetWindowPos(nullptr, 14, 7, width - 60, 15, flags);
    m_lblStatus.SetWindowPos(nullptr, 35, 55, width - 70, 35, flags);
    m_lblDetail.SetWindowPos(nullptr, 200, 170, width - 230, 60, flags);
    m_btnClose.SizeToBitmap(right - 32, 11);
    m_btnInstall.SizeToBitmap(right - 272, 380);
    m_btnFinish.SizeToBitmap(right - 272, 380);
    m_btnCancel.SizeToBitmap(right - 133, 380);
    m_btnFinish.ShowWindow(SW_HIDE);
    // SizeToBitmap puts the picture beside the room the check box has (its
    // width; the height comes from the picture).
    m_chkLaunch.SetWindowPos(nullptr, 0, 0, kLaunchCaptionRoom, 0, flags | SWP_NOMOVE | SWP_NOREDRAW);
    m_chkLaunch.SizeToBitmap(200, 235);
    m_chkLaunch.ShowWindow(SW_HIDE);
    // The progress bar (205, 235, W - 245 wide, 30 high) comes with the work:
    // ShowProgressBar.
}

void CSetupDlg::ShowProgressBar()
{
    // Made on the working screen, the first one that shows it: the first
    // screen then waits neither for the bar nor for its library (comctl32).
    if (m_progress.m_hWnd == nullptr)
    {
        // Bound as the template's controls are, by subclassing.
        RECT client;
        GetClientRect(&client);
        AfxInitCommonControls(ICC_PROGRESS_CLASS);
        HWND bar = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_BORDER, 205, 235,
                                     client.right - 245, 30, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PROGRESS)),
                                     AfxGetInstanceHandle(), nullptr);
        if (bar == nullptr || !m_progress.SubclassWindow(bar))
            return;   // the work goes on without it
    }
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_progress.SendMessage(PBM_SETSTEP, kProgressStep);
    m_progress.SendMessage(PBM_SETPOS, 0);
    m_progress.ShowWindow(SW_SHOW);
}

void CSetupDlg::OnOK()
{
    if (m_bWorking)
        return;
    if (m_bFinished)
        m_bLaunchRequested = m_chkLaunch.GetCheck() != 0;
    CDialog::OnOK();
}

void CSetupDlg::OnCancel()
{
    if (m_bWorking)
        return;
    CDialog::OnCancel();
}

void CSetupDlg::OnCloseButton()
{
    // The platform's dialog handling turns the close command into IDCANCEL.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CSetupDlg::OnInstall()
{
    StartSetupThread();
}

void CSetupDlg::StartSetupThread()
{
    // One worker per dialog: a second press before the start notice, or
    // Enter on the default button later, starts nothing.
    if (m_bWorkerStarted)
        return;
    m_work.dialog = m_hWnd;
    DWORD threadId = 0;
    m_hWorker = CreateThread(nullptr, 0, SetupThreadProc, &m_work, 0, &threadId);
    if (m_hWorker == nullptr)
        return;
    m_bWorkerStarted = true;
    m_bWorking = true;
}

LRESULT CSetupDlg::OnSetupProgress(WPARAM wParam, LPARAM lParam)
{
    const int code = static_cast<int>(wParam & 0xFF);
    if (code == kInstallStarted || code == kUninstallStarted)
        ShowWorkingScreen(code == kInstallStarted);
    else if (code == kInstallEnded || code == kUninstallEnded)
        ShowLastScreen(code == kInstallEnded, lParam == 1);
    return 0;
}

// Both screens are built once each, from OnSetupProgress alone.
inline void CSetupDlg::ShowWorkingScreen(bool install)
{
    wchar_t headline[kTextChars];
    wchar_t detail[kTextChars];
    ShowProgressBar();
    m_btnInstall.EnableWindow(FALSE);
    m_btnCancel.EnableWindow(FALSE);
    m_btnClose.EnableWindow(FALSE);
    LoadText(install ? IDS_INSTALL_WORKING : IDS_REMOVE_WORKING, headline);
    LoadText(install ? IDS_COPYING : IDS_REMOVING, detail);
    m_progress.SetReaderName(detail);
    m_lblStatus.SetText(headline);
    m_lblDetail.SetText(detail);
    SetTimer(kProgressTimer, kProgressTickMs);
}

inline void CSetupDlg::ShowLastScreen(bool install, bool completed)
{
    wchar_t headline[kTextChars];
    wchar_t detail[kTextChars];
    KillTimer(kProgressTimer);
    m_bWorking = false;
    LoadText(IDS_CLICK_FINISH, detail);
    if (!completed)
    {
        LoadText(install ? IDS_INSTALL_FAILED : IDS_REMOVE_FAILED, headline);
        LoadFailureReason(m_work.outcome, m_lblDetail, detail);
    }
    else if (install)
    {
        m_progress.SendMessage(PBM_SETPOS, 100);
        m_bFinished = 1;
        m_progress.ShowWindow(SW_HIDE);
        if (m_work.outcome.restartNeeded)
        {
            // Files of the old version stay in use until the restart: the
            // application is not offered now.
            m_chkLaunch.SetCheck(0);
            LoadText(IDS_INSTALL_RESTART, headline);
        }
        else
        {
            m_chkLaunch.ShowWindow(SW_SHOW);
            m_chkLaunch.SetCheck(1);
            LoadText(IDS_INSTALL_DONE, headline);
        }
    }
    else
    {
        m_progress.SendMessage(PBM_SETPOS, 100);
        m_bRemovalCompleted = true;
        LoadText(m_work.outcome.restartNeeded ? IDS_REMOVE_RESTART : IDS_REMOVE_DONE, headline);
    }
    m_lblStatus.SetText(headline);
    m_lblDetail.SetText(detail);
    m_btnInstall.ShowWindow(SW_HIDE);
    m_btnCancel.EnableWindow(FALSE);
    m_btnClose.EnableWindow(TRUE);
    m_btnFinish.ShowWindow(SW_SHOW);
    FocusDefaultAction(m_btnFinish);
}

void CSetupDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kProgressTimer && m_progress.SendMessage(PBM_GETPOS) < kProgressHold)
        m_progress.SendMessage(PBM_STEPIT);
    Default();
}

void CSetupDlg::ApplyWindowShape()
{
    if (m_hBackground == nullptr || GetObjectW(m_hBackground, sizeof(m_bmBackground), &m_bmBackground) == 0)
        return;   // without its picture the window keeps the template's size and shape
    const int width = m_bmBackground.bmWidth;
    const int height = m_bmBackground.bmHeight;

    HDC windowDc = ::GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(windowDc);
    ::ReleaseDC(m_hWnd, windowDc);
    HGDIOBJ previous = SelectObject(memory, m_hBackground);
    HRGN shape = CreateRunRegion(memory, width, height, kShapeKey);
    SelectObject(memory, previous);
    DeleteDC(memory);
    if (shape != nullptr && SetWindowRgn(shape, TRUE) == 0)
        DeleteObject(shape);   // the window owns the region only when it took it

    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
    SetWindowPos(nullptr, x, y, width, height, 0);
}

BOOL CSetupDlg::OnEraseBkgnd(HDC hdc)
{
    if (m_hBackground == nullptr)
        return static_cast<BOOL>(Default());
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ previous = SelectObject(memory, m_hBackground);
    BitBlt(hdc, 0, 0, m_bmBackground.bmWidth, m_bmBackground.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return TRUE;
}

void CSetupDlg::OnLButtonDown(UINT, LPARAM point)
{
    // Pressing the background drags the window as a caption would.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, point);
    Default();
}

void CSetupDlg::OnPaint()
{
    if (!IsIconic())
    {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
}

HCURSOR CSetupDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
