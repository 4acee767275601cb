#include "operations/CatalogueRows.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

// The first byte of the facts: facts of another layout are read as none, and the file is read again.
constexpr char FactsVersion = 1;

enum TFactFlags : uint8_t {
    ffHasCorners = 1,
    ffImageTested = 2, // the reader got to the image line and looked for the image
};

class TFactsWriter {
public:
    void Byte(uint8_t b) { out_ += static_cast<char>(b); }
    void Int32(int32_t v) { Raw(&v, sizeof v); }
    void Text(std::string_view text) {
        const auto n = static_cast<uint32_t>(text.size());
        Raw(&n, sizeof n);
        out_.append(text);
    }
    std::string Take() { return std::move(out_); }

private:
    void Raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    std::string out_;
};

class TFactsReader {
public:
    explicit TFactsReader(std::string_view in) : in_(in) {}
    bool Byte(uint8_t& b) { return Raw(&b, 1); }
    bool Int32(int32_t& v) { return Raw(&v, sizeof v); }
    bool Text(std::string& text) {
        uint32_t n = 0;
        if (!Raw(&n, sizeof n) || n > in_.size() - at_)
            return false;
        text.assign(in_.substr(at_, n));
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == in_.size(); }

private:
    bool Raw(void* p, std::size_t n) {
        if (n > in_.size() - at_)
            return false;
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

bool ImageTested(const mapfiles::TMapTexts& texts) {
    // Once the reader looked for the image, at least one of texts 5 and 6 holds an answer.
    return !texts[mapfiles::colImageFound].empty() || !texts[mapfiles::colImageNear].empty();
}

} // namespace

std::string MapCataloguePath() {
    return platform::JoinPath(platform::CacheDir(), "map-catalogue.sqlite");
}

std::string CatalogueNotWritten(const std::string& path, const platform::Error& error) {
    return "Map catalogue " + path + " cannot be written: " + error.Text;
}

bool EntryHolds(const TCatalogueEntry& entry, const platform::TFileIdentity& now) {
    return entry.Identity == now && std::max(now.MtimeNs, now.CtimeNs) < entry.StoredAtNs - RacyWindowNs;
}

std::string EncodeRowFacts(const TMapRow& row) {
    const mapfiles::TItemData& data = row.Data;
    TFactsWriter w;
    w.Byte(FactsVersion);
    const bool tested = ImageTested(row.Texts) && data.Lines.size() >= 3;
    w.Byte(static_cast<uint8_t>((data.HasCorners ? ffHasCorners : 0) | (tested ? ffImageTested : 0)));
    for (const std::string& text : row.Texts)
        w.Text(text);
    w.Text(row.LoadError);
    w.Text(tested ? data.Lines[2] : std::string_view());
    w.Int32(data.MMPNum);
    int32_t scale = 0;
    static_assert(sizeof scale == sizeof data.Scale);
    std::memcpy(&scale, &data.Scale, sizeof scale);
    w.Int32(scale);
    w.Int32(data.ImgWidth);
    w.Int32(data.ImgHeight);
    w.Int32(static_cast<int32_t>(data.Points.size()));
    for (const mapfiles::TMMPXY& p : data.Points) {
        w.Int32(p.X);
        w.Int32(p.Y);
    }
    return w.Take();
}

bool RowFromFacts(std::string_view facts, const std::string& mapFile, const platform::TFileIdentity& identity,
                  TMapRow& row) {
    TFactsReader r(facts);
    uint8_t version = 0, flags = 0;
    if (!r.Byte(version) || version != FactsVersion || !r.Byte(flags))
        return false;
    row = TMapRow();
    mapfiles::TItemData& data = row.Data;
    data.MapFileName = mapFile;
    for (std::string& text : row.Texts)
        if (!r.Text(text))
            return false;
    std::string imageLine;
    int32_t scale = 0, points = 0;
    if (!r.Text(row.LoadError) || !r.Text(imageLine) || !r.Int32(data.MMPNum) || !r.Int32(scale) ||
        !r.Int32(data.ImgWidth) || !r.Int32(data.ImgHeight) || !r.Int32(points) || points < 0)
        return false;
    std::memcpy(&data.Scale, &scale, sizeof scale);
    data.Points.resize(static_cast<std::size_t>(std::min(points, 1 << 16)));
    for (mapfiles::TMMPXY& p : data.Points)
        if (!r.Int32(p.X) || !r.Int32(p.Y))
            return false;
    if (static_cast<std::size_t>(points) != data.Points.size() || !r.AtEnd())
        return false;
    data.HasCorners = (flags & ffHasCorners) != 0;
    if ((flags & ffImageTested) != 0)
        mapfiles::TestMapImage(imageLine, data, row.Texts);
    data.Stamp.Device = identity.Device;
    data.Stamp.Inode = identity.Inode;
    data.Stamp.Size = identity.Size;
    // Seconds rounded down, as the system gives them: the nanoseconds never negative.
    constexpr int64_t PerSecond = 1'000'000'000;
    data.Stamp.MtimeSec = identity.MtimeNs / PerSecond;
    data.Stamp.MtimeNsec = identity.MtimeNs % PerSecond;
    if (data.Stamp.MtimeNsec < 0) {
        data.Stamp.MtimeNsec += PerSecond;
        --data.Stamp.MtimeSec;
    }
    row.Checked = row.LoadError.empty() && data.Correct;
    return true;
}

} // namespace velmora
