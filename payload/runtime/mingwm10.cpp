/*
 * Exports the version text that the application's window draws.
 */
#define BUILDING_RUNTIME
#include "payload/runtime/mingwm10.h"

extern "C" const wchar_t* RuntimeVersionText()
{
    return L"Strandvue runtime 1.0";
}
