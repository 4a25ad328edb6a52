// The floor of the benchmark: creates the install folders and copies the
// payload's files into the installed layout with CopyFileW, and nothing else
// (no configuration file read, no registry, no shortcuts). No installer of
// this payload can be faster than this.
//
// usage: floor.exe SOURCE_DIR INSTALL_DIR APP_EXE
// Exit code 0 when every folder and file is in place, 1 otherwise.
#include <windows.h>

#include "bench/floor/bare_copy.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    return CopyBare(argv[1], argv[2], argv[3]) ? 0 : 1;
}
