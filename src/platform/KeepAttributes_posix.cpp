#include "platform/KeepAttributes.h"

#include "platform/FileAttributes_p.h"
#include "platform/KeepAttributes_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace detail {

namespace {

// The ACL belongs with the permission bits, as cp keeps it with the mode; the other attributes are a part
// of their own.
std::optional<TAttributePart> AttributePart(const TKeptAttributes& keep) {
    if (keep.Mode && keep.ExtendedAttributes)
        return TAttributePart::All;
    if (keep.Mode)
        return TAttributePart::AccessAclOnly;
    if (keep.ExtendedAttributes)
        return TAttributePart::AllButAccessAcl;
    return std::nullopt;
}

} // namespace

void KeepAttributes(int fromFd, const struct stat& from, int toFd, std::vector<std::string>& warnings,
                    const TKeptAttributes& keep) {
    // The owner goes first: giving a file away clears its setuid and setgid bits.
    const uid_t user = ::geteuid();
    bool ownerKept = false;
    bool groupKept = false;
    if (!keep.Owner) {
        ownerKept = from.st_uid == user;
        groupKept = from.st_gid == ::getegid();
    } else if (user == 0) {
        ownerKept = groupKept = ::fchown(toFd, from.st_uid, from.st_gid) == 0;
        if (!ownerKept)
            warnings.push_back("cannot keep its owner and group: " + SystemErrorText(errno));
    } else {
        ownerKept = from.st_uid == user;
        // Anyone may give a file one of the groups they belong to.
        groupKept = from.st_gid == ::getegid() || ::fchown(toFd, static_cast<uid_t>(-1), from.st_gid) == 0;
    }
    if (const auto part = AttributePart(keep)) {
        if (Result<void> copied = CopyExtendedAttributes(fromFd, toFd, *part); !copied)
            warnings.push_back(copied.error().Text);
    }
    // After the ACL, which rewrites the group bits: the mode is the source's own, or a new file's.
    mode_t mode = keep.Mode ? from.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (!ownerKept)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (!groupKept)
        mode &= ~static_cast<mode_t>(S_ISGID);
    if (::fchmod(toFd, mode) != 0)
        warnings.push_back("cannot keep its permissions: " + SystemErrorText(errno));
}

} // namespace detail

void KeepAttributes(const std::string& source, FileHandle to, std::vector<std::string>& warnings,
                    const TKeptAttributes& keep) {
    detail::UniqueFd from(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (from.get() < 0 || ::fstat(from.get(), &st) != 0) {
        warnings.push_back("cannot keep its attributes: " + SystemErrorText(errno));
        return;
    }
    detail::KeepAttributes(from.get(), st, static_cast<int>(to), warnings, keep);
}

} // namespace platform
