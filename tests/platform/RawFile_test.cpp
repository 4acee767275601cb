/*
 * Runs the file layer against the temporary folder and against a ramfs mounted for the test.
 * RoundTrip puts both through the same write, cut and read, and is told whether the handle should
 * be direct. Failures are judged by the code, path and text held in each result. stat and inotify
 * show effects from outside the layer, such as reserved blocks or a file that existed only for a
 * moment. The ramfs tests are skipped without root.
 */
#include "MountFixture.h"
#include "platform/Memory.h"
#include "platform/RawFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;

// Page-aligned memory for direct reads and writes, released with the test.
struct Pages {
    explicit Pages(int64_t n) : size(n), p(static_cast<char*>(AllocPages(n, nullptr, false).value())) {}
    // FreePages needs the length as well, so size keeps the one the pages were allocated with.
    ~Pages() { FreePages(p, size); }
    int64_t size;
    char* p;
};

// Writes and reads back 3 pages plus a piece through the given folder; the last write is rounded up
// to whole pages as the block copiers do, and the length cut back afterwards.
void RoundTrip(const std::string& dir, bool expectDirect) {
    const int64_t page = PageSize();
    const int64_t size = 3 * page + 100;
    // Direct I/O wants aligned buffers and lengths, so the tail goes out as a whole page. With
    // 4096-byte pages size is 12388 and padded 16384.
    const int64_t padded = 4 * page;
    Pages out(padded), in(padded);
    for (int64_t i = 0; i < padded; ++i)
        out.p[i] = static_cast<char>(i * 7);
    std::string path = dir + "/f.bin";

    const Result<FileHandle> created = CreateForWriting(path, true);
    ASSERT_TRUE(created.ok()) << created.error().Text;
    const FileHandle w = created.value();
    // Asks what the handle became, not what was requested: the open above asks for direct I/O on
    // ramfs too and succeeds with a cached handle.
    EXPECT_EQ(IsDirect(w), expectDirect);
    EXPECT_EQ(WriteFile(w, out.p, padded).value(), padded);
    // Cuts the 3996 padding bytes off again, 16384 back to 12388 with 4096-byte pages.
    EXPECT_TRUE(SetFileLength(w, size).ok());
    EXPECT_TRUE(CloseFile(w).ok());
    EXPECT_EQ(RegularFileSize(path), size);

    const Result<FileHandle> opened = OpenForReading(path, true);
    ASSERT_TRUE(opened.ok());
    const FileHandle r = opened.value();
    EXPECT_EQ(IsDirect(r), expectDirect);
    EXPECT_EQ(ReadFile(r, in.p, padded).value(), size) << "a read past the end returns what there is";
    EXPECT_EQ(std::memcmp(in.p, out.p, static_cast<size_t>(size)), 0);
    // The position is now 12388, no multiple of a page; the end must still come back as 0 and not
    // as an error.
    EXPECT_EQ(ReadFile(r, in.p, page).value(), 0) << "at the end";
    EXPECT_TRUE(CloseFile(r).ok());
}

} // namespace

TEST(RawFile, DirectIoWhereTheFileSystemAllowsIt) {
    testsupport::TempDir dir;
    // Holds only where the file system of the temporary folder supports direct I/O.
    RoundTrip(dir.str(), true);
}

using RawFileMounts = MountFixture;

// ramfs has no direct I/O: the open falls back to a cached handle and the copy goes on.
TEST_F(RawFileMounts, CachedWhereTheFileSystemRefusesDirectIo) {
    std::string ram = MountMemoryFs("ramfs", "ram");
    // The fixture returns an empty path when the mount fails; going on would make RoundTrip write
    // to /f.bin.
    ASSERT_FALSE(ram.empty());
    RoundTrip(ram, false);
}

TEST(RawFile, OpenFailuresCarryTheReasonAndThePath) {
    testsupport::TempDir dir;
    dir.write("file", "x");
    // The initialisers open all four before the loop checks the first. ENOENT for the second and
    // third shows that creating a file makes no parent folders and that OpenForWriting creates no
    // file.
    const struct {
        const char* name;
        Result<FileHandle> opened;
        std::string path;
        int code;
    } cases[] = {
        {"read missing", OpenForReading(dir.file("missing"), true), dir.file("missing"), ENOENT},
        {"create in missing folder", CreateForWriting(dir.file("no/such/folder/f"), true),
         dir.file("no/such/folder/f"), ENOENT},
        {"write missing", OpenForWriting(dir.file("missing")), dir.file("missing"), ENOENT},
        {"below a file", OpenForReading(dir.file("file/sub"), false), dir.file("file/sub"), ENOTDIR},
    };
    // Every later call failed for a reason of its own; each result still holds the error of its own call.
    for (const auto& c : cases) {
        ASSERT_FALSE(c.opened.ok()) << c.name;
        EXPECT_EQ(c.opened.code(), c.code) << c.name;
        EXPECT_EQ(c.opened.error().Path, c.path) << c.name;
        EXPECT_EQ(c.opened.error().Text, SystemErrorText(c.code)) << c.name;
    }
}

TEST(RawFile, CreateReplacesAnExistingFile) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "old content");
    const Result<FileHandle> h = CreateForWriting(path, false);
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(CloseFile(h.value()).ok());
    EXPECT_EQ(RegularFileSize(path), 0);
}

TEST(RawFile, SeekFromEachOrigin) {
    testsupport::TempDir dir;
    const FileHandle h = OpenForReading(dir.write("f", std::string(1000, 'x')), false).value();
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromStart, 100).value(), 100);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 50).value(), 150);
    // The end is offset 1000, so -1 lands on 999, the last byte.
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromEnd, -1).value(), 999);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromStart, -1).code(), EINVAL);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0).value(), 999) << "a failed seek leaves the position";
    EXPECT_TRUE(CloseFile(h).ok());
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0).code(), EBADF) << "closed handle";
}

TEST(RawFile, LengthGrowsReservedAndShrinks) {
    testsupport::TempDir dir;
    std::string path = dir.file("f");
    const FileHandle h = CreateForWriting(path, false).value();
    ASSERT_TRUE(SetFileLength(h, 1 << 20).ok());
    // A seek by 0 from the current position reports it without moving it.
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0).value(), 0) << "position stays";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1 << 20);
    // st_blocks counts units of 512 bytes on Linux, so 1 MiB needs at least 2048. A sparse file
    // would show the same st_size with fewer blocks.
    EXPECT_GE(st.st_blocks * 512, 1 << 20) << "the blocks are reserved, not a sparse hole";
    ASSERT_TRUE(SetFileLength(h, 10).ok());
    EXPECT_TRUE(CloseFile(h).ok());
    EXPECT_EQ(RegularFileSize(path), 10);
}

TEST(RawFile, LastWriteTimeIsSetAloneAndReadBack) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "x");
    // The first entry is the access time, the second the modification time. Known, differing
    // values show which of them a later call changed.
    struct timespec times[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const FileTime when{1600000000, 123456789};
    const FileHandle h = OpenForWriting(path).value();
    ASSERT_TRUE(SetLastWriteTime(h, when).ok());
    EXPECT_EQ(GetLastWriteTime(h), when);
    EXPECT_TRUE(CloseFile(h).ok());
    // Read once more by path, since closing the handle must not replace the time that was set.
    EXPECT_EQ(GetLastWriteTime(path), when);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_atim.tv_sec, 1000) << "access time untouched";
    // A missing file gives the default FileTime instead of an error.
    EXPECT_EQ(GetLastWriteTime(dir.file("missing")), FileTime{});
}

TEST(RawFile, SizeOnlyOfRegularFiles) {
    testsupport::TempDir dir;
    EXPECT_EQ(RegularFileSize(dir.write("f", std::string(12345, 'a'))), 12345);
    EXPECT_EQ(RegularFileSize(dir.write("empty", "")), 0);
    // -1 stands for anything but a regular file, which keeps it apart from the 0 of an empty one.
    EXPECT_EQ(RegularFileSize(dir.str()), -1);
    EXPECT_EQ(RegularFileSize(dir.file("missing")), -1);
}

TEST(RawFile, MakeDirsCreatesEveryMissingLevel) {
    testsupport::TempDir dir;
    EXPECT_TRUE(MakeDirs(dir.file("a/b/c")).ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(MakeDirs(dir.file("a/b/c/")).ok()) << "an existing folder, trailing separator";
    dir.write("file", "x");
    const Result<void> belowFile = MakeDirs(dir.file("file/sub/deeper"));
    // A plain mkdir on an existing regular file reports EEXIST; MakeDirs gives ENOTDIR for it.
    EXPECT_EQ(belowFile.code(), ENOTDIR);
    EXPECT_EQ(belowFile.error().Path, dir.file("file")) << "the level that could not be made";
    EXPECT_FALSE(MakeDirs("").ok());
}

TEST(RawFile, SameExistingFileSeesThroughLinksAndDots) {
    testsupport::TempDir dir;
    std::string a = dir.write("sub/a", "x");
    std::string b = dir.write("sub/b", "x");
    std::filesystem::create_symlink(a, dir.file("link"));
    std::filesystem::create_hard_link(a, dir.file("hard"));
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("link")));
    // A hard link is a second name of equal standing, so resolving paths would not bring the two
    // together; the identity of the file has to be compared.
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("hard")));
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("sub/../sub/./a")));
    EXPECT_FALSE(IsSameExistingFile(a, b)) << "equal content, different files";
    EXPECT_FALSE(IsSameExistingFile(a, dir.file("missing")));
}

namespace {

// The names made in a folder while work runs, as inotify reports them.
class FolderWatch {
public:
    // Without IN_NONBLOCK the read in Created() would wait forever once the queue is empty, which
    // is the result the test hopes for.
    explicit FolderWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            (void)::inotify_add_watch(fd_, dir.c_str(), IN_CREATE);
    }
    ~FolderWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Reading consumes the events, so a second call returns just the names made since the first.
    std::vector<std::string> Created() const {
        std::vector<std::string> names;
        // The kernel fills the buffer with inotify_event records, which are read in place and so
        // need their alignment. One record takes at most 272 bytes with a 255-byte name, so it
        // fits.
        alignas(inotify_event) char buffer[4096];
        // An empty queue makes read return -1 with EAGAIN, which ends the loop.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name still adds an empty string, so it counts when the caller
                // tests for emptiness.
                names.emplace_back(e->len > 0 ? e->name : "");
                // Records vary in length: len includes the padding after the name, so a 16-byte
                // header with a len of 16 puts the next record 32 bytes on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

private:
    int fd_;
};

} // namespace

// Planning probes the file system of destinations that may not exist yet: nothing it does may show in a
// folder the copy does not write into, on a file system with unnamed files (a disk's) and on one without
// them (ramfs), where a folder not made yet cannot be probed at all.
TEST_F(RawFileMounts, TheDirectIoProbeMakesNothingOutsideTheDestination) {
    testsupport::TempDir disk;
    const std::string ram = MountMemoryFs("ramfs", "ram-probe");
    ASSERT_FALSE(ram.empty());
    for (const std::string& parent : {disk.str(), ram}) {
        SCOPED_TRACE(parent);
        // Set up before the probes, because inotify reports nothing that happened earlier. It also
        // catches a file made and deleted again, which the is_empty check below cannot see.
        FolderWatch watch(parent);
        ASSERT_TRUE(watch.ok());
        const std::string notYet = parent + "/not/yet";
        (void)DirectIoAlignment(notYet);
        (void)DirectIoRefused(notYet);
        EXPECT_TRUE(watch.Created().empty()) << "a probe was made in the nearest existing parent";
        EXPECT_TRUE(std::filesystem::is_empty(parent));
        // The destination folder itself may hold a probe for a moment; it leaves nothing.
        std::filesystem::create_directories(notYet);
        // At least 1 on ramfs too, where direct I/O is refused.
        EXPECT_GE(DirectIoAlignment(notYet), 1);
        EXPECT_TRUE(std::filesystem::is_empty(notYet));
    }
}
