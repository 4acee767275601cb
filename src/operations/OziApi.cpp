#include "operations/OziApi.h"

#include "operations/OziApiLibrary.h"
#include "platform/AppPaths.h"

#include <array>
#include <cstring>

namespace velmora {
namespace {

#ifdef _WIN32
#define OZIAPI_CALL __stdcall
#else
#define OZIAPI_CALL
#endif

using TTextQuery = int(OZIAPI_CALL*)(char** text, int* length);
using TNoArgs = int(OZIAPI_CALL*)();
using TSetTimeout = int(OZIAPI_CALL*)(int milliseconds);
using TMapCall = int(OZIAPI_CALL*)(char** mapFile);

constexpr int VersionBufferSize = 512;

} // namespace

#ifdef _WIN32
const char* const TOziApi::LibraryName = "oziapi.dll";
#else
const char* const TOziApi::LibraryName = "liboziapi.so";
#endif

TOziApi::~TOziApi() {
    if (handle_)
        oziapi_library::Close(handle_);
}

bool TOziApi::Load(const std::string& libraryPath) {
    if (handle_)
        return true;
    auto open = [&](const std::string& path) {
        if (auto opened = oziapi_library::Open(path))
            handle_ = opened.value();
        else
            loadError_ = opened.error().Text;
        return handle_ != nullptr;
    };
    if (!libraryPath.empty())
        return open(libraryPath);
    // The copy beside the program wins over one installed elsewhere.
    return open(platform::ProgramFilePath(LibraryName)) || open(LibraryName);
}

void* TOziApi::Function(const char* name) const {
    return handle_ ? oziapi_library::Symbol(handle_, name) : nullptr;
}

void* TOziApi::RequireFunction(const char* name) const {
    void* f = Function(name);
    if (!f)
        throw OziApiError(handle_ ? std::string("The map viewer API has no function ") + name
                                  : std::string("The map viewer API is not loaded"));
    return f;
}

TOziVersion TOziApi::QueryVersion(const char* function) {
    auto query = reinterpret_cast<TTextQuery>(Function(function));
    if (!query)
        return {};
    std::array<char, VersionBufferSize> buffer{};
    char* text = buffer.data();
    int length = VersionBufferSize;
    TOziVersion version;
    version.Result = query(&text, &length);
    if (!text)
        return version;
    // The library may point the text elsewhere; inside our buffer the text cannot run past its end.
    if (text == buffer.data())
        version.Text.assign(text, strnlen(text, buffer.size()));
    else
        version.Text = text;
    return version;
}

TOziVersion TOziApi::GetApiVersion() {
    return QueryVersion("oziGetApiVersion");
}

TOziVersion TOziApi::GetOziVersion() {
    return QueryVersion("oziGetOziVersion");
}

int TOziApi::FindOzi() {
    return reinterpret_cast<TNoArgs>(RequireFunction("oziFindOzi"))();
}

void TOziApi::APIsetTimeout(int milliseconds) {
    reinterpret_cast<TSetTimeout>(RequireFunction("oziAPIsetTimeout"))(milliseconds);
}

int TOziApi::LoadMap(const std::string& mapFile) {
    auto load = reinterpret_cast<TMapCall>(RequireFunction("oziLoadMap"));
    char* path = const_cast<char*>(mapFile.c_str());
    return load(&path);
}

int TOziApi::SaveMap(const std::string& mapFile) {
    auto save = reinterpret_cast<TMapCall>(RequireFunction("oziSaveMap"));
    char* path = const_cast<char*>(mapFile.c_str());
    return save(&path);
}

void TOziApi::CloseApi() {
    if (auto close = reinterpret_cast<TNoArgs>(Function("oziCloseApi")))
        close();
}

} // namespace velmora
