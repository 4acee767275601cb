#include "operations/OziApiLibrary.h"

#include <dlfcn.h>

namespace velmora::oziapi_library {

platform::Result<void*> Open(const std::string& path) {
    // RTLD_LOCAL: the library's own symbols must not satisfy anybody else's references.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return platform::Error{0, path, why ? why : "cannot load " + path};
    }
    return handle;
}

void* Symbol(void* handle, const char* name) {
    return dlsym(handle, name);
}

void Close(void* handle) {
    dlclose(handle);
}

} // namespace velmora::oziapi_library
