// The sample application's runtime library.
#pragma once

#ifdef BUILDING_RUNTIME
#define RUNTIME_API __declspec(dllexport)
#else
#define RUNTIME_API __declspec(dllimport)
#endif

extern "C" {
// The version text the application shows in its window.
RUNTIME_API const wchar_t* RuntimeVersionText();
}
