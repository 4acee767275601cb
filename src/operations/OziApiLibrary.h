#pragma once

// Loading a shared library by name and finding its functions: one form per platform.

#include "platform/Result.h"

#include <string>

namespace velmora::oziapi_library {

/// Opens the library; a failure carries the loader's reason.
platform::Result<void*> Open(const std::string& path);
void* Symbol(void* handle, const char* name);
void Close(void* handle);

} // namespace velmora::oziapi_library
