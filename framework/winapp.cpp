/*
 * Keeps the application object in a file-level pointer set by its constructor, drives its lifetime
 * from AfxWinMain, and splits arguments for command-line parsing. AfxWinMain stores the instance
 * handle before InitInstance, so resource lookups made there use it; until then
 * AfxGetInstanceHandle falls back to the executable's module handle.
 */
#include "framework/winapp.h"

#include <stdlib.h>

namespace {
CWinApp* g_pApp = nullptr;
}

void CCommandLineInfo::ParseParam(const wchar_t*, BOOL, BOOL)
{
}

CWinApp::CWinApp(const wchar_t* pszAppName) : m_pszAppName(pszAppName)
{
    g_pApp = this;   // the one application object, built during static initialisation
}

CWinApp::~CWinApp()
{
    // Clears the pointer only when it still names this object, so destroying any other application
    // object leaves it alone.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; testing for a positive result ends the
    // loop in both cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    ParseArguments(rCmdInfo, __argc, __wargv);
}

void CWinApp::ParseArguments(CCommandLineInfo& rCmdInfo, int argc, const wchar_t* const* argv)
{
    // Starts at 1 to skip the program name; a null argv produces no calls.
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        const wchar_t* param = argv[i];
        BOOL bFlag = FALSE;
        // Only one leading marker is stripped: "--x" arrives as "-x" with bFlag TRUE.
        if (param[0] == L'-' || param[0] == L'/')
        {
            ++param;
            bFlag = TRUE;
        }
        // With argc 3, the call for i = 2 gets bLast TRUE.
        rCmdInfo.ParseParam(param, bFlag, i + 1 == argc);
    }
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_pApp != nullptr && g_pApp->m_hInstance != nullptr ? g_pApp->m_hInstance
                                                               : GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

int AfxWinMain(HINSTANCE hInstance)
{
    CWinApp* app = AfxGetApp();
    // Without a constructed application object nothing runs and the exit code is -1.
    if (app == nullptr)
        return -1;
    app->m_hInstance = hInstance;
    if (app->InitInstance())
        return app->Run();
    return app->ExitInstance();
}
