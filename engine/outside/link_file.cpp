#include "engine/outside/link_file.h"

// TRUE: the saved file becomes the link's current file.
extern "C" HRESULT SaveLinkFile(IPersistFile* file, const wchar_t* path)
{
    return file->Save(path, TRUE);
}
