// The application object and command-line parsing of our window-class layer.
//
// One global object derived from CWinApp exists per program. The process entry
// point (AfxWinMain) finds it, calls InitInstance, runs a message loop only
// when InitInstance returns TRUE, then calls ExitInstance, whose result is
// the process exit code.
#pragma once

#include <windows.h>

class CWnd;

// Receives the program's arguments one by one from CWinApp::ParseCommandLine.
class CCommandLineInfo
{
public:
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;
    CCommandLineInfo(const CCommandLineInfo&) = delete;
    CCommandLineInfo& operator=(const CCommandLineInfo&) = delete;

    // pszParam is the argument with one leading '-' or '/' stripped (bFlag
    // then TRUE); bLast marks the last argument.
    virtual void ParseParam(const wchar_t* pszParam, BOOL bFlag, BOOL bLast);
};

class CWinApp
{
public:
    explicit CWinApp(const wchar_t* pszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int Run();
    // Returns the exit code of the process.
    virtual int ExitInstance();

    // Hands each argument after the program name to rCmdInfo.ParseParam,
    // split as the runtime splits the command line.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // The same for an explicit argument vector (argv[0] is the program name).
    static void ParseArguments(CCommandLineInfo& rCmdInfo, int argc, const wchar_t* const* argv);

    const wchar_t* m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

protected:
    int m_nExitCode = 0;   // what ExitInstance returns unless overridden
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// The body of the process entry point.
int AfxWinMain(HINSTANCE hInstance);
