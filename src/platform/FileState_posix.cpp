/*
 * Captures a regular file's bytes, stamp and attributes, and later puts the attributes back on a
 * file of that name. Both directions open the name through OpenLeaf, which turns away links and
 * whatever is not a regular file, and then work on that one descriptor, so a rename in between
 * cannot mix two files. Reading takes the stamp and attributes first, because the size decides
 * whether the bytes are loaded at all. Restoring carries on past most failed steps and reports the
 * first failure, so the order of its steps matters.
 */
#include "platform/FileState.h"

#include "platform/FileAttributes_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/UniqueFd_posix_p.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

using Fd = detail::UniqueFd;

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
FileTime TimeOf(const struct timespec& t) {
    return FileTime{t.tv_sec, static_cast<int32_t>(t.tv_nsec)};
}

struct timespec SpecOf(const FileTime& t) {
    struct timespec s {};
    s.tv_sec = t.Seconds;
    s.tv_nsec = t.Nanoseconds;
    return s;
}

// Gives an open descriptor that the caller must close; here both callers hand it to Fd at once.
Result<int> OpenLeaf(const TFolder& folder, std::string_view name, int access) {
    if (!IsLeafName(name))
        return Error{EINVAL, folder.PathOf(name), "not a file name"};
    // O_NOFOLLOW makes a link in the last component fail instead of being followed. O_NONBLOCK
    // keeps the open of a pipe from waiting for a writer, so that the type check below gets to
    // refuse it.
    const int fd = ::openat(static_cast<int>(folder.Native()), std::string(name).c_str(),
                            access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(folder.PathOf(name));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Error{EINVAL, folder.PathOf(name), "not a regular file"};
    }
    return fd;
}

} // namespace

namespace {

// The stamp and attributes of the file open as fd.
Result<void> StateOf(int fd, const TFolder& folder, std::string_view name, TFileStamp& stamp,
                     TFileAttributes& attributes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Error::FromLastErrno(folder.PathOf(name));
    stamp = TFileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                       st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    // The mask drops the file type and keeps the rest: a regular file's 0100644 becomes 0644.
    attributes.Mode = st.st_mode & 07777;
    attributes.Owner = st.st_uid;
    attributes.Group = st.st_gid;
    attributes.Accessed = TimeOf(st.st_atim);
    attributes.Modified = TimeOf(st.st_mtim);
    attributes.Extended.clear();
    Result<std::vector<std::string>> names = detail::AttributeNames(fd);
    if (!names)
        return Error{names.code(), folder.PathOf(name), names.error().Text};
    for (const std::string& attr : names.value()) {
        Result<std::string> value = detail::AttributeValue(fd, attr);
        if (!value && value.code() == ENODATA)
            continue; // gone since it was listed
        if (!value)
            return Error{value.code(), folder.PathOf(name), "cannot read its extended attribute " + attr};
        attributes.Extended.push_back({attr, std::move(value.value())});
    }
    return {};
}

} // namespace

Result<void> ReadFileState(const TFolder& folder, std::string_view name, std::string& bytes,
                           TFileStamp& stamp, TFileAttributes& attributes, int64_t bytesBelow) {
    bytes.clear();
    Result<int> opened = OpenLeaf(folder, name, O_RDONLY);
    if (!opened)
        return opened.error();
    Fd fd(opened.value());
    // Either a failure or a file at the limit ends here. With bytesBelow at 100, a file of 99
    // bytes is read, while one of 100 returns success with bytes empty and stamp and attributes
    // filled in.
    if (auto state = StateOf(fd.get(), folder, name, stamp, attributes); !state || stamp.Size >= bytesBelow)
        return state;
    bytes.reserve(static_cast<size_t>(stamp.Size));
    return detail::ReadToEnd(fd.get(), bytes, folder.PathOf(name));
}

Result<void> RestoreAttributes(const TFolder& folder, std::string_view name,
                               const TFileAttributes& attributes) {
    // Reading access is enough: the system checks attribute changes against the file's owner and
    // permissions, not against the mode of the descriptor.
    Result<int> opened = OpenLeaf(folder, name, O_RDONLY);
    if (!opened)
        return opened.error();
    Fd fd(opened.value());
    const std::string path = folder.PathOf(name);
    Result<void> outcome;
    // Only the first failure is kept, since outcome stops being a success once set; later steps
    // still run.
    const auto failed = [&](int code, const std::string& what) {
        if (outcome)
            outcome = Error{code, path, what + ": " + SystemErrorText(code)};
    };
    Result<std::vector<std::string>> present = detail::AttributeNames(fd.get());
    if (present) {
        for (const std::string& attr : present.value()) {
            const bool kept = std::any_of(attributes.Extended.begin(), attributes.Extended.end(),
                                          [&attr](const TExtendedAttribute& a) { return a.Name == attr; });
            // ENODATA means the attribute has already gone, which is the result wanted.
            if (!kept && ::fremovexattr(fd.get(), attr.c_str()) != 0 && errno != ENODATA)
                failed(errno, "cannot remove its extended attribute " + attr);
        }
    }
    // The ACL last: attributes written after it would be checked against the old permissions.
    std::vector<const TExtendedAttribute*> ordered;
    ordered.reserve(attributes.Extended.size());
    for (const auto& a : attributes.Extended)
        ordered.push_back(&a);
    // Moves the ACL behind the others, which keep their order: ACL, user.a, user.b becomes user.a,
    // user.b, ACL.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const TExtendedAttribute* a) { return a->Name != kAccessAcl; });
    for (const TExtendedAttribute* a : ordered) {
        // Flags of 0 create the attribute or replace its value, whichever applies.
        if (::fsetxattr(fd.get(), a->Name.c_str(), a->Value.data(), a->Value.size(), 0) != 0)
            failed(errno, "cannot give back its extended attribute " + a->Name);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error::FromLastErrno(path);
    // Skipped when both ids already match, so a process that may not change owners gets no
    // needless error.
    if ((st.st_uid != attributes.Owner || st.st_gid != attributes.Group) &&
        ::fchown(fd.get(), attributes.Owner, attributes.Group) != 0)
        failed(errno, "cannot give back its owner and group");
    // After the owner: a change of owner clears the setuid and setgid bits.
    if (::fchmod(fd.get(), static_cast<mode_t>(attributes.Mode)) != 0)
        failed(errno, "cannot give back its permissions");
    // futimens takes the access time first, then the modification time.
    const struct timespec times[2] = {SpecOf(attributes.Accessed), SpecOf(attributes.Modified)};
    if (::futimens(fd.get(), times) != 0)
        failed(errno, "cannot give back its times");
    return outcome;
}

} // namespace platform
