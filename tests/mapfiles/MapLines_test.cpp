#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using mapfiles::TLines;

namespace {

std::vector<std::string> Plain(const TLines& lines) {
    return {lines.begin(), lines.end()};
}

} // namespace

// Lines kept in one buffer must behave exactly like a list of separate strings under any run of
// edits: lines that grow move to the end of the buffer, lines that shrink stay, replaced bytes are
// dropped once they outweigh the rest, and a line may be set from another line of the same list.
TEST(TLines, EditsAgreeWithAListOfStrings) {
    std::mt19937 random(20261215);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto text = [&] {
        // Mostly short lines, now and then a long one, so that growing, shrinking and packing all happen.
        const std::size_t length = pick(10) == 0 ? 3000 + pick(3000) : pick(40);
        return std::string(length, static_cast<char>('a' + pick(26)));
    };

    TLines lines =
        mapfiles::SplitLines("OziExplorer Map Data File Version 2.2\r\nname\r\na.jpg\r\n\r\nWGS 84,\r\n");
    std::vector<std::string> model = Plain(lines);
    for (int step = 0; step < 3000; ++step) {
        const std::size_t action = pick(5);
        if (action == 0 || model.empty()) {
            const std::size_t at = pick(model.size() + 1);
            const std::string t = text();
            lines.Insert(at, t);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), t);
        } else if (action == 1 && model.size() > 3) {
            const std::size_t at = pick(model.size());
            lines.Erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (action == 2) {
            // A line set from another line of the same list, or from a part of itself.
            const std::size_t to = pick(model.size()), from = pick(model.size());
            const std::string_view source = lines[from].substr(0, pick(lines[from].size() + 1));
            model[to] = std::string(source);
            lines.Set(to, source);
        } else {
            const std::size_t at = pick(model.size());
            const std::string t = text();
            lines.Set(at, t);
            model[at] = t;
        }
        ASSERT_EQ(Plain(lines), model) << "step " << step;
    }

    std::string joined;
    for (const auto& line : model)
        joined += line + "\r\n";
    EXPECT_EQ(mapfiles::JoinMapLines(lines), joined);
    const TLines copy = lines;
    EXPECT_EQ(copy, lines);
}
