/*
 * Holds the lines of a valid map file in a vector and lets a test change them before Bytes joins
 * them into file content. The changing methods work in place and return the object itself, so
 * calls can be chained on a temporary and end in Bytes or Lines. Nothing checks that the result is
 * still valid, which is what lets tests build faulty files.
 */
#pragma once

// A small, complete calibration file as OziExplorer writes it, for tests to vary line by line.

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class MapText {
public:
    explicit MapText(std::string image = "a.jpg") {
        lines_ = {
            "OziExplorer Map Data File Version 2.2",
            "Test map",
            std::move(image),
            "1 ,Map Code,",
            "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
            "Reserved 1",
            "Reserved 2",
            "Magnetic Variation,,,E",
            "Map Projection,Transverse Mercator,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No",
            "Point01,xy,    0,    0,in, deg,  60, 0.0,N,  30, 0.0,E, grid,   ,           ,           ,N",
            "Projection Setup,     0.000000000,    33.000000000,     1.000000000,    500000.00,0.00,,,,,",
            "Map Feature = MF ; Map Comment = MC     These follow if they exist",
            "Track File = TF      These follow if they exist",
            "Moving Map Parameters = MM?    These follow if they exist",
            "MM0,Yes",
            "MMPNUM,4",
            "MMPXY,1,0,0",
            "MMPXY,2,8000,0",
            "MMPXY,3,8000,6000",
            "MMPXY,4,0,6000",
            "MMPLL,1,  30.000000,  60.000000",
            "MMPLL,2,  31.000000,  60.000000",
            "MMPLL,3,  31.000000,  59.000000",
            "MMPLL,4,  30.000000,  59.000000",
            "MM1B,4.583996",
            "MOP,Map Open Position,0,0",
            "IWH,Map Image Width/Height,8000,6000",
        };
    }

    /// Replaces line n (counted from 1).
    MapText& Line(size_t n, std::string text) {
        // at() throws for a number past the end, and for 0 too, since 0 - 1 wraps to the largest
        // size_t.
        lines_.at(n - 1) = std::move(text);
        return *this;
    }
    /// Replaces the first line that starts with prefix; an empty text removes it.
    MapText& Set(std::string_view prefix, std::string text) {
        // The prefix is compared literally and the search stops at the first hit, so \"MMPXY,2\"
        // picks one point line. Returning at once also matters because erase invalidates the
        // iterator.
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            if (it->starts_with(prefix)) {
                if (text.empty())
                    lines_.erase(it);
                else
                    *it = std::move(text);
                return *this;
            }
        }
        // With no line to replace, the text becomes the new last line.
        lines_.push_back(std::move(text));
        return *this;
    }
    /// Replaces the border lines after MMPNUM by these.
    MapText& Points(const std::string& count, std::vector<std::string> points) {
        // The MMPLL lines go as well and do not come back unless they are among the given points.
        // The count is written as given and not compared with the number of points, so a test can
        // make the two disagree.
        std::vector<std::string> kept;
        for (auto& l : lines_)
            if (!l.starts_with("MMPXY") && !l.starts_with("MMPLL"))
                kept.push_back(l);
        lines_.clear();
        for (auto& l : kept) {
            if (l.starts_with("MMPNUM")) {
                lines_.push_back("MMPNUM," + count);
                lines_.insert(lines_.end(), points.begin(), points.end());
            } else {
                lines_.push_back(l);
            }
        }
        return *this;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

    std::string Bytes(std::string_view eol = "\r\n") const {
        std::string out;
        // The line end also follows the last line.
        for (const auto& l : lines_)
            out.append(l).append(eol);
        return out;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace testsupport
