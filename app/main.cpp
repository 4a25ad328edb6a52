// The program's entry point and its one application object.
#include "app/setup_app.h"

CSetupApp theApp;

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int)
{
    return AfxWinMain(hInstance);
}
