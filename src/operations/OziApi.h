#pragma once

// The map viewer's API library (OziExplorer's oziapi), loaded at run time.
//
// The program needs seven of its functions. The library is optional: when it cannot be loaded, or a
// function is missing from it, the version queries answer -1 (the caller then treats the API as absent)
// and the other calls throw OziApiError, so that a command using them stops with that error.
// Every call is made from the main thread.

#include <stdexcept>
#include <string>

namespace velmora {

class OziApiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A version text and the result of the query that gave it (1 = success, -1 = the API is not usable).
struct TOziVersion {
    int Result = -1;
    std::string Text;
};

class TOziApi {
public:
    /// File name of the library: liboziapi.so on Linux, oziapi.dll on Windows.
    static const char* const LibraryName;

    TOziApi() = default;
    ~TOziApi();
    TOziApi(const TOziApi&) = delete;
    TOziApi& operator=(const TOziApi&) = delete;

    /// Loads the library. With a path, exactly that file; without one, the library in the program's
    /// folder first and then the system's library search path. Returns whether it was loaded.
    bool Load(const std::string& libraryPath = {});
    bool IsLoaded() const { return handle_ != nullptr; }
    /// Why the last Load failed, in the system's words.
    const std::string& LoadError() const { return loadError_; }

    TOziVersion GetApiVersion();
    TOziVersion GetOziVersion();
    /// 0 when OziExplorer is running, anything else when it is not.
    int FindOzi();
    void APIsetTimeout(int milliseconds);
    /// 0 when loaded; anything else is the library's error code.
    int LoadMap(const std::string& mapFile);
    /// 0 when saved; anything else is the library's error code.
    int SaveMap(const std::string& mapFile);
    /// Does nothing when the library is not loaded.
    void CloseApi();

private:
    void* Function(const char* name) const;
    void* RequireFunction(const char* name) const;
    TOziVersion QueryVersion(const char* function);

    void* handle_ = nullptr;
    std::string loadError_;
};

} // namespace velmora
