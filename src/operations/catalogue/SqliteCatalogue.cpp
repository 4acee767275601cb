#include "operations/MapCatalogue.h"

#include "platform/FileMove.h"
#include "platform/Files.h"
#include "platform/RawFile.h"

#include <sqlite3.h>

#include <unordered_map>

namespace velmora {
namespace {

// The file says whose it is in its header: a database of any other application, or of another layout of
// ours, is never read as a catalogue.
constexpr int32_t ApplicationId = 0x564c4d43; // "VLMC"
constexpr int32_t SchemaVersion = 1;
// Another program loading at the same time holds the file only while it writes its entries.
constexpr int BusyTimeoutMs = 5000;
// A load of a large collection writes its entries in one transaction: the path index's pages stay in memory
// meanwhile (kibibytes, as SQLite takes a negative size).
constexpr const char* CacheSize = "PRAGMA cache_size=-32768";
constexpr const char* AsideSuffix = ".damaged";

constexpr const char* Schema =
    "CREATE TABLE maps(path BLOB PRIMARY KEY, device INTEGER NOT NULL, inode INTEGER NOT NULL, "
    "size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, stored INTEGER NOT NULL, "
    "facts BLOB NOT NULL)";

struct TDbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using TDb = std::unique_ptr<sqlite3, TDbCloser>;

struct TStatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;

/// What SQLite says when the file is not a sound database.
bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

/// A failed step of the catalogue: SQLite's code and its text.
struct TFault {
    int Code = SQLITE_OK;
    std::string Text;
    explicit operator bool() const { return Code != SQLITE_OK; }
};

TFault FaultOf(sqlite3* db, int code) {
    return TFault{code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

TFault Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? TFault{} : FaultOf(db, rc);
}

TFault Prepare(sqlite3* db, const char* sql, TStatement& statement) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    statement.reset(s);
    return rc == SQLITE_OK ? TFault{} : FaultOf(db, rc);
}

/// The one integer a PRAGMA or a count gives.
TFault QueryInt(sqlite3* db, const char* sql, int64_t& value) {
    TStatement s;
    if (TFault f = Prepare(db, sql, s))
        return f;
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW)
        return FaultOf(db, rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
    value = sqlite3_column_int64(s.get(), 0);
    return {};
}

/// An open catalogue, or why there is none: a file that is not ours (Foreign) is set aside, any other fault
/// leaves the load without a catalogue.
struct TOpened {
    TDb Db;
    TFault Fault;
    std::string Foreign; // why the file is not a catalogue of ours
};

TOpened OpenChecked(const std::string& path) {
    TOpened o;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    o.Db.reset(db);
    if (rc != SQLITE_OK) {
        o.Fault = FaultOf(db, rc);
        return o;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    int64_t app = 0, version = 0, objects = 0;
    TFault f = QueryInt(db, "PRAGMA application_id", app);
    if (!f)
        f = QueryInt(db, "PRAGMA user_version", version);
    if (!f)
        f = QueryInt(db, "SELECT count(*) FROM sqlite_master", objects);
    if (f) {
        if (IsDamage(f.Code))
            o.Foreign = f.Text;
        else
            o.Fault = f;
        return o;
    }
    if (app == 0 && version == 0 && objects == 0) {
        // A new file (or one left empty): it becomes a catalogue. WAL lets loads read while another writes.
        const std::string make = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") +
                                 CacheSize + "; BEGIN IMMEDIATE; " + Schema +
                                 "; PRAGMA application_id=" + std::to_string(ApplicationId) +
                                 "; PRAGMA user_version=" + std::to_string(SchemaVersion) + "; COMMIT";
        if (TFault made = Exec(db, make.c_str())) {
            (void)Exec(db, "ROLLBACK");
            if (IsDamage(made.Code))
                o.Foreign = made.Text;
            else
                o.Fault = made;
        }
        return o;
    }
    if (app != ApplicationId) {
        o.Foreign = "the file belongs to another application";
        return o;
    }
    if (version != SchemaVersion) {
        o.Foreign = "the file is of another version (" + std::to_string(version) + ")";
        return o;
    }
    // The table and nothing else: the index of its key is SQLite's own, with no statement of its own.
    TStatement s;
    bool same = false;
    if (TFault g = Prepare(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL", s)) {
        o.Foreign = g.Text;
        return o;
    }
    int step = SQLITE_ROW;
    int64_t seen = 0;
    while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        same = same || (sql && std::string_view(sql) == Schema);
        ++seen;
    }
    if (step != SQLITE_DONE) {
        if (IsDamage(step))
            o.Foreign = sqlite3_errmsg(db);
        else
            o.Fault = FaultOf(db, step);
        return o;
    }
    if (!same || seen != 1) {
        o.Foreign = "the file holds other tables";
        return o;
    }
    if (TFault w = Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"))
        o.Fault = w;
    else if (TFault c = Exec(db, CacheSize))
        o.Fault = c;
    return o;
}

/// Moves a file that is not our catalogue out of the way, beside it, and drops what SQLite kept with it.
platform::Result<std::string> SetAside(const std::string& path) {
    const std::string aside = path + AsideSuffix;
    (void)platform::RemoveFileName(aside);
    if (auto moved = platform::MoveFileNoReplace(path, aside); !moved)
        return moved.error();
    (void)platform::RemoveFileName(path + "-wal");
    (void)platform::RemoveFileName(path + "-shm");
    return aside;
}

class TSqliteCatalogue final : public TMapCatalogue {
public:
    TSqliteCatalogue(std::string path, TDb db) : path_(std::move(path)), db_(std::move(db)) {}

    /// Opens the catalogue at path, setting aside a file that is not one and making a new one.
    static std::unique_ptr<TSqliteCatalogue> Open(const std::string& path, std::vector<std::string>& notes) {
        if (auto made = platform::MakeDirs(platform::PathDir(path)); !made) {
            notes.push_back(CannotUse(path, made.error().Text));
            return nullptr;
        }
        TOpened opened = OpenChecked(path);
        if (!opened.Foreign.empty()) {
            opened.Db.reset();
            if (!SetAsideNoted(path, opened.Foreign, notes))
                return nullptr;
            opened = OpenChecked(path);
        }
        if (opened.Fault || !opened.Foreign.empty()) {
            notes.push_back(CannotUse(path, opened.Fault ? opened.Fault.Text : opened.Foreign));
            return nullptr;
        }
        return std::make_unique<TSqliteCatalogue>(path, std::move(opened.Db));
    }

    void LoadFolder(const std::string& dir, bool recursive, std::vector<std::string>& notes) override {
        if (!db_)
            return;
        const std::string from = dir + platform::PathSeparator;
        std::string to = from;
        to.back() = static_cast<char>(to.back() + 1); // every path that starts with from sorts below
        TStatement s;
        TFault f = Prepare(db_.get(),
                           "SELECT path, device, inode, size, mtime, ctime, stored, facts FROM maps "
                           "WHERE path >= ?1 AND path < ?2",
                           s);
        int step = SQLITE_DONE;
        if (!f) {
            sqlite3_bind_blob(s.get(), 1, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
            sqlite3_bind_blob(s.get(), 2, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
            while ((step = sqlite3_step(s.get())) == SQLITE_ROW)
                Take(s.get(), from.size(), recursive);
            if (step != SQLITE_DONE)
                f = FaultOf(db_.get(), step);
        }
        if (!f)
            return;
        // Without its entries the load reads the files; a damaged file is replaced for the next one.
        s.reset();
        db_.reset();
        entries_.clear();
        if (!IsDamage(f.Code)) {
            notes.push_back(CannotUse(path_, f.Text));
            return;
        }
        if (!SetAsideNoted(path_, f.Text, notes))
            return;
        TOpened opened = OpenChecked(path_);
        if (opened.Fault || !opened.Foreign.empty())
            notes.push_back(CannotUse(path_, opened.Fault ? opened.Fault.Text : opened.Foreign));
        else
            db_ = std::move(opened.Db);
    }

    void ForgetLoaded() override { std::unordered_map<std::string, TCatalogueEntry>().swap(entries_); }

    const TCatalogueEntry* Find(const std::string& path) const override {
        const auto it = entries_.find(path);
        return it == entries_.end() ? nullptr : &it->second;
    }

    platform::Result<void> Write(const std::vector<std::pair<std::string, TCatalogueEntry>>& fresh,
                                 const std::vector<std::string>& gone) override {
        if (!db_)
            return platform::Error{0, path_, "the catalogue could not be opened"};
        if (TFault f = WriteAll(fresh, gone)) {
            (void)Exec(db_.get(), "ROLLBACK");
            return platform::Error{0, path_, f.Text};
        }
        return {};
    }

    void ForEachLoaded(const std::function<void(const std::string& path)>& f) const override {
        for (const auto& [path, entry] : entries_)
            f(path);
    }

private:
    static std::string CannotUse(const std::string& path, const std::string& why) {
        return "Map catalogue " + path + " cannot be used (" + why + "): every map file is read";
    }

    static bool SetAsideNoted(const std::string& path, const std::string& why,
                              std::vector<std::string>& notes) {
        const platform::Result<std::string> aside = SetAside(path);
        if (!aside) {
            notes.push_back(CannotUse(path, why + "; it cannot be set aside: " + aside.error().Text));
            return false;
        }
        notes.push_back("Map catalogue " + path + " is not usable (" + why + "): set aside as " +
                        aside.value() + ", a new one is built");
        return true;
    }

    void Take(sqlite3_stmt* s, std::size_t prefix, bool recursive) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 0));
        const std::string_view path(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        if (!recursive && path.find(platform::PathSeparator, prefix) != std::string_view::npos)
            return; // a file of a folder below
        TCatalogueEntry entry;
        entry.Identity.Device = static_cast<uint64_t>(sqlite3_column_int64(s, 1));
        entry.Identity.Inode = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
        entry.Identity.Size = sqlite3_column_int64(s, 3);
        entry.Identity.MtimeNs = sqlite3_column_int64(s, 4);
        entry.Identity.CtimeNs = sqlite3_column_int64(s, 5);
        entry.StoredAtNs = sqlite3_column_int64(s, 6);
        const auto* facts = static_cast<const char*>(sqlite3_column_blob(s, 7));
        entry.Facts.assign(facts ? facts : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 7)));
        entries_.insert_or_assign(std::string(path), std::move(entry));
    }

    TFault WriteAll(const std::vector<std::pair<std::string, TCatalogueEntry>>& fresh,
                    const std::vector<std::string>& gone) {
        sqlite3* db = db_.get();
        if (TFault f = Exec(db, "BEGIN IMMEDIATE"))
            return f;
        TStatement put, drop;
        if (TFault f =
                Prepare(db,
                        "INSERT OR REPLACE INTO maps(path, device, inode, size, mtime, ctime, stored, facts) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                        put))
            return f;
        for (const auto& [path, entry] : fresh) {
            sqlite3_stmt* s = put.get();
            sqlite3_bind_blob(s, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(entry.Identity.Device));
            sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(entry.Identity.Inode));
            sqlite3_bind_int64(s, 4, entry.Identity.Size);
            sqlite3_bind_int64(s, 5, entry.Identity.MtimeNs);
            sqlite3_bind_int64(s, 6, entry.Identity.CtimeNs);
            sqlite3_bind_int64(s, 7, entry.StoredAtNs);
            sqlite3_bind_blob(s, 8, entry.Facts.data(), static_cast<int>(entry.Facts.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return FaultOf(db, rc);
        }
        if (TFault f = Prepare(db, "DELETE FROM maps WHERE path = ?1", drop))
            return f;
        for (const std::string& path : gone) {
            sqlite3_stmt* s = drop.get();
            sqlite3_bind_blob(s, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE)
                return FaultOf(db, rc);
        }
        return Exec(db, "COMMIT");
    }

    std::string path_;
    TDb db_;
    std::unordered_map<std::string, TCatalogueEntry> entries_;
};

} // namespace

std::unique_ptr<TMapCatalogue> OpenMapCatalogue(const std::string& path, std::vector<std::string>& notes) {
    return TSqliteCatalogue::Open(path, notes);
}

} // namespace velmora
