// The map viewer API as the tests want it to answer.
//
// OZIAPI_SUBSTITUTE_CONTROL names a control file of key=value lines, read anew at every call:
//   api=N               result of oziGetApiVersion (default 1)
//   api_version=TEXT    its version text
//   find=N              result of oziFindOzi (default 0: the viewer is running)
//   ozi_version_result=N, ozi_version=TEXT   the same for oziGetOziVersion
//   load=N, save=N      default results of oziLoadMap and oziSaveMap (default 0)
//   load:PATH=N, save:PATH=N   the result for one map file
//   redirect=1          the version queries point the text at a buffer of the library's own
// Every call is appended as one line to the control file's name + ".calls".

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> ReadControl() {
    std::map<std::string, std::string> values;
    const char* path = std::getenv("OZIAPI_SUBSTITUTE_CONTROL");
    if (!path)
        return values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Keys may hold '=' only through a path, so the value starts after the last '='.
        auto eq = line.rfind('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::string Value(const std::map<std::string, std::string>& values, const std::string& key,
                  const std::string& fallback) {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

int Number(const std::map<std::string, std::string>& values, const std::string& key, int fallback) {
    auto it = values.find(key);
    return it == values.end() ? fallback : std::atoi(it->second.c_str());
}

void Record(const std::string& call) {
    const char* path = std::getenv("OZIAPI_SUBSTITUTE_CONTROL");
    if (!path)
        return;
    std::ofstream(std::string(path) + ".calls", std::ios::app) << call << '\n';
}

int VersionQuery(const char* name, const char* resultKey, const char* textKey, char** text, int* length) {
    auto values = ReadControl();
    Record(std::string(name) + " " + std::to_string(length ? *length : -1));
    int result = Number(values, resultKey, 1);
    std::string version = Value(values, textKey, "");
    static char own[512];
    if (Number(values, "redirect", 0) == 1) {
        std::strncpy(own, version.c_str(), sizeof own - 1);
        *text = own;
    } else if (text && *text && length && *length > 0) {
        std::strncpy(*text, version.c_str(), static_cast<size_t>(*length) - 1);
        (*text)[*length - 1] = '\0';
    }
    return result;
}

int MapCall(const char* name, const char* key, char** mapFile) {
    std::string path = mapFile && *mapFile ? *mapFile : "";
    Record(std::string(name) + " " + path);
    auto values = ReadControl();
    return Number(values, std::string(key) + ":" + path, Number(values, key, 0));
}

} // namespace

#define OZIAPI_EXPORT extern "C" __attribute__((visibility("default")))

OZIAPI_EXPORT int oziGetApiVersion(char** text, int* length) {
    return VersionQuery("oziGetApiVersion", "api", "api_version", text, length);
}

OZIAPI_EXPORT int oziGetOziVersion(char** text, int* length) {
    return VersionQuery("oziGetOziVersion", "ozi_version_result", "ozi_version", text, length);
}

OZIAPI_EXPORT int oziFindOzi() {
    Record("oziFindOzi");
    return Number(ReadControl(), "find", 0);
}

OZIAPI_EXPORT int oziAPIsetTimeout(int milliseconds) {
    Record("oziAPIsetTimeout " + std::to_string(milliseconds));
    return 0;
}

OZIAPI_EXPORT int oziLoadMap(char** mapFile) {
    return MapCall("oziLoadMap", "load", mapFile);
}

OZIAPI_EXPORT int oziSaveMap(char** mapFile) {
    return MapCall("oziSaveMap", "save", mapFile);
}

OZIAPI_EXPORT int oziCloseApi() {
    Record("oziCloseApi");
    return 0;
}
