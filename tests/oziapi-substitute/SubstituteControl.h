#pragma once

// Steers the substitute map viewer API from a test: writes its control file into the test's
// temporary folder, points the library at it, and reads back the calls it recorded.

#include "support/Env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class OziApiSubstitute {
public:
    static std::string Library() { return OZIAPI_SUBSTITUTE_LIBRARY; }

    /// The control file lives in folder; the answers start as "API present, viewer running".
    explicit OziApiSubstitute(const std::string& folder) : control_(folder + "/oziapi-control.txt") {
        testsupport::SetEnv("OZIAPI_SUBSTITUTE_CONTROL", control_);
        std::remove((control_ + ".calls").c_str());
        Flush();
    }
    ~OziApiSubstitute() { testsupport::UnsetEnv("OZIAPI_SUBSTITUTE_CONTROL"); }

    void Set(const std::string& key, const std::string& value) {
        values_[key] = value;
        Flush();
    }

    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        std::ifstream in(control_ + ".calls");
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }

private:
    void Flush() const {
        std::ofstream out(control_, std::ios::trunc);
        for (const auto& [k, v] : values_)
            out << k << '=' << v << '\n';
    }

    std::string control_;
    std::map<std::string, std::string> values_;
};

} // namespace testsupport
