#include "mapfiles/MapItem.h"

#include "mapfiles/Utils.h"
#include "platform/Files.h"

#include <stdexcept>

namespace mapfiles {

namespace {

// The reader stops at the first fault from deep inside its steps; the fault carries the reason out.
struct TReadFault {
    std::string Reason;
};

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

class Reader {
public:
    Reader(TItemData& item, TMapTexts& texts) : item_(item), texts_(texts) {}

    [[noreturn]] void Fail(const std::string& reason) const { throw TReadFault{reason}; }

    /// Line n of the file, counted from 1.
    std::string_view Line(size_t n) const {
        if (item_.Lines.size() < n)
            Fail("the file has " + std::to_string(item_.Lines.size()) + " lines, at least 5 are needed");
        return item_.Lines[n - 1];
    }

    int32_t ToInt(const std::string& text, const char* what) const {
        int32_t v = 0;
        if (!TryStrToInt(text, v))
            Fail(std::string(what) + ": '" + text + "' is not a valid integer");
        return v;
    }

    std::string RequiredKey(const char* key) const {
        std::string v = GetKeyValue(item_.Lines, key);
        if (v.empty())
            Fail(std::string("no \"") + key + "\" line with a value");
        return v;
    }

    void Run(std::string_view bytes) {
        auto& t = texts_;
        auto& it = item_;
        try {
            it.Lines.AssignBytes(bytes);
        } catch (const std::length_error&) {
            Fail("the file is too large");
        }

        it.HasCorners = false;
        for (std::string_view line : it.Lines)
            if (line.starts_with("MMPLL")) {
                it.HasCorners = true;
                break;
            }

        t[colMapPath] = platform::PathDir(it.MapFileName);
        t[colMapFile] = platform::PathName(it.MapFileName);
        t[colMapName] = Line(2);
        const std::string_view imageLine = Line(3);
        t[colImageName] = ExtractImageName(imageLine);
        t[colImagePath] = ExtractImageDir(imageLine);

        TestMapImage(imageLine, it, t);

        TFields datum = SplitByComma(Line(5));
        if (datum.empty())
            Fail("line 5 (the datum) is empty");
        t[colDatum] = datum[0];

        TFields projection = SplitByComma(GetKeyValue(it.Lines, "Map Projection"));
        if (projection.empty())
            Fail("no \"Map Projection\" line with a value");
        t[colProjection] = projection[0];

        t[colMovingMap] = GetKeyValue(it.Lines, "MM0");

        t[colScale] = RequiredKey("MM1B");
        if (!TryStrToFloat(t[colScale], it.Scale))
            Fail("\"MM1B\": '" + t[colScale] + "' is not a valid number");

        t[colMMPNum] = RequiredKey("MMPNUM");
        it.MMPNum = ToInt(t[colMMPNum], "\"MMPNUM\"");
        if (it.MMPNum < 0)
            Fail("\"MMPNUM\": negative point count " + t[colMMPNum]);

        TFields iwh = SplitByComma(RequiredKey("IWH"));
        if (iwh.size() < 3)
            Fail("\"IWH\" has fewer than three fields");
        it.ImgWidth = ToInt(iwh[1], "\"IWH\" width");
        it.ImgHeight = ToInt(iwh[2], "\"IWH\" height");
        t[colIWH] = std::to_string(it.ImgWidth) + "x" + std::to_string(it.ImgHeight);

        bool read = false;
        try {
            read = ReadMMPXY(it.Lines, it.Points);
        } catch (const ConvertError& e) {
            Fail(e.what());
        }
        if (!read) {
            t[colDefaultBorders] = "???";
        } else if (it.Points.size() != 4) {
            t[colDefaultBorders] = "no";
        } else {
            const int32_t w = it.ImgWidth, h = it.ImgHeight;
            const TMMPXY corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            bool same = true;
            for (size_t i = 0; i < 4; ++i)
                same = same && it.Points[i] == corners[i];
            t[colDefaultBorders] = YesNo(same);
        }
    }

private:
    TItemData& item_;
    TMapTexts& texts_;
};

} // namespace

platform::Result<void> LoadMapItemFromBytes(TItemData& item, TMapTexts& texts, std::string_view bytes) {
    try {
        Reader(item, texts).Run(bytes);
    } catch (const TReadFault& fault) {
        return platform::Error{0, item.MapFileName, fault.Reason};
    }
    return {};
}

platform::Result<void> LoadMapItem(TItemData& item, TMapTexts& texts) {
    // One read buffer per thread serves every file: the lines keep a copy of their own.
    thread_local std::string bytes;
    struct TTrim {
        ~TTrim() {
            if (bytes.capacity() > (std::size_t{1} << 20))
                std::string().swap(bytes); // a rare huge file does not stay in memory
        }
    } trim;
    if (const auto read = platform::ReadWholeFile(item.MapFileName, bytes, &item.Stamp); !read)
        return platform::Error{read.code(), item.MapFileName, "cannot be read: " + read.error().Text};
    return LoadMapItemFromBytes(item, texts, bytes);
}

void TestMapImage(std::string_view imageLine, TItemData& item, TMapTexts& texts) {
    auto& t = texts;
    if (t[colImagePath].empty())
        t[colImageFound].clear();
    else
        t[colImageFound] = YesNo(platform::IsRegularFile(std::string(imageLine)));
    if (t[colImageFound] == "yes")
        t[colImageNear].clear();
    else
        t[colImageNear] = YesNo(platform::IsRegularFile(platform::JoinPath(t[colMapPath], t[colImageName])));
    item.Correct = t[colImageFound] == "yes" || t[colImageNear] == "yes";
}

std::string GetImageDir(const TMapTexts& texts, const TItemData& item) {
    if (!item.Correct)
        return {};
    if (texts[colImageFound] == "yes")
        return texts[colImagePath];
    return platform::PathDir(item.MapFileName);
}

} // namespace mapfiles
