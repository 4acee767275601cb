#pragma once

// Calibration files as bytes for tests: fixture files, their lines, and how a saved file looks.

#include "support/TempDir.h"

#include <map>
#include <string>
#include <vector>

namespace testsupport {

inline std::string FixtureBytes(const std::string& rel) {
    return ReadBytes(std::string(VELMORA_FIXTURES_DIR) + "/maps/" + rel);
}

/// The file's lines without their line ends (CR LF or LF).
inline std::vector<std::string> TextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        auto line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

/// How a saved calibration file looks: every line followed by CR LF.
inline std::string CrLfText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    return text;
}

/// The bytes of a file with some of its lines (0-based) replaced, every other byte as it was.
inline std::string ReplaceLines(const std::string& bytes, const std::map<int, std::string>& replacements) {
    std::string out;
    std::size_t start = 0;
    for (int index = 0; start < bytes.size(); ++index) {
        auto end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end;
        auto lineEnd = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        auto r = replacements.find(index);
        out += r == replacements.end() ? bytes.substr(start, lineEnd - start) : r->second;
        out += bytes.substr(lineEnd, end + 1 - lineEnd);
        start = end + 1;
    }
    return out;
}

/// A map file made from a fixture with the given map name (line 2) and image line (line 3).
inline std::string WriteMap(const TempDir& dir, const std::string& rel, const std::string& mapName,
                            const std::string& imageLine, const std::string& fixture = "gt-ozi/ace.map") {
    return dir.write(rel, ReplaceLines(FixtureBytes(fixture), {{1, mapName}, {2, imageLine}}));
}

} // namespace testsupport
