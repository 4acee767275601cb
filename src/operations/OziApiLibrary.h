#pragma once

// Loading a shared library by name and finding its functions: one form per platform.

#include <string>

namespace velmora::oziapi_library {

/// Opens the library; nullptr on failure with the system's reason in error.
void* Open(const std::string& path, std::string& error);
void* Symbol(void* handle, const char* name);
void Close(void* handle);

} // namespace velmora::oziapi_library
