#include "operations/OziApiLibrary.h"

#include "platform/Files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace velmora::oziapi_library {
namespace {

std::wstring Wide(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

} // namespace

platform::Result<void*> Open(const std::string& path) {
    // Never from the current folder, where a planted DLL would run with the user's rights: a full path
    // loads that file, its own dependencies from its folder and the system's; a bare name only from the
    // program's folder.
    const bool fullPath = path.find_first_of(platform::PathSeparators) != std::string::npos;
    const std::wstring name = fullPath ? Wide(platform::AbsolutePath(path)) : Wide(path);
    const DWORD flags = fullPath ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                 : LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    HMODULE module = ::LoadLibraryExW(name.c_str(), nullptr, flags);
    if (!module)
        return platform::Error{static_cast<int>(::GetLastError()), path, "cannot load " + path};
    return static_cast<void*>(module);
}

void* Symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}

void Close(void* handle) {
    ::FreeLibrary(static_cast<HMODULE>(handle));
}

} // namespace velmora::oziapi_library
