/*
 * Lists, reads and copies extended attributes through open file descriptors, so no path is looked
 * up again on the way. Listing and reading share one routine that asks the size first and then
 * fetches the bytes. A copy lists both files, removes from the target what the source lacks, then
 * writes the source's values one by one. A refused attribute does not end the copy; the first
 * refusal worth reporting becomes its result.
 */
#include "platform/FileAttributes_p.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <sys/xattr.h>
#include <vector>

namespace platform::detail {
namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kPolicyNamespaces[] = {"security.", "trusted."};

// A list or a value can grow between asking its size and reading it (another process setting an
// attribute): it is asked again, a few times, rather than forever.
constexpr int kSizeAttempts = 4;

// Matches the prefix with its dot. The answer only decides whether a refusal is reported: these
// attributes are still removed and written like the others.
bool IsPolicyAttribute(std::string_view name) {
    return std::any_of(std::begin(kPolicyNamespaces), std::end(kPolicyNamespaces),
                       [name](std::string_view ns) { return name.starts_with(ns); });
}

// Reads what get writes into a buffer whose size it first reports when given none (flistxattr,
// fgetxattr).
template <class Get> Result<std::string> ReadSized(Get get) {
    for (int attempt = 1;; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return Error::FromLastErrno();
        std::string bytes(static_cast<size_t>(size), '\0');
        // A size of 0 must not lead to a second call: given a zero-length buffer, the call would
        // report the size again instead of reading.
        const ssize_t got = size == 0 ? 0 : get(bytes.data(), bytes.size());
        if (got >= 0) {
            // The value may have shrunk since it was measured, so the unused tail is cut off.
            bytes.resize(static_cast<size_t>(got));
            return bytes;
        }
        if (errno != ERANGE || attempt == kSizeAttempts)
            return Error::FromLastErrno();
    }
}

bool InPart(std::string_view name, TAttributePart part) {
    switch (part) {
    case TAttributePart::AccessAclOnly:
        return name == kAccessAcl;
    case TAttributePart::AllButAccessAcl:
        return name != kAccessAcl;
    case TAttributePart::All:
        break;
    }
    return true;
}

Result<std::vector<std::string>> ListNames(int fd, TAttributePart part) {
    Result<std::string> list =
        ReadSized([fd](char* buf, size_t size) { return ::flistxattr(fd, buf, size); });
    if (!list.ok())
        return list.code() == ENOTSUP ? Result<std::vector<std::string>>(std::vector<std::string>())
                                      : list.error();
    std::vector<std::string> names;
    const std::string& all = list.value();
    for (size_t start = 0; start < all.size();) {
        // For "user.a\0user.b\0" the first name is bytes 0 to 6 and the next starts at 7. Without
        // a final NUL, the end of the list closes the last name.
        const size_t end = std::min(all.find('\0', start), all.size());
        if (end > start && InPart(std::string_view(all).substr(start, end - start), part))
            names.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return names;
}

Error Refusal(const std::string& name, int code) {
    return Error{code, {}, "cannot keep its extended attribute " + name + ": " + SystemErrorText(code)};
}

} // namespace

Result<std::vector<std::string>> AttributeNames(int fd) {
    return ListNames(fd, TAttributePart::All);
}

Result<std::string> AttributeValue(int fd, const std::string& name) {
    return ReadSized(
        [fd, &name](char* buf, size_t size) { return ::fgetxattr(fd, name.c_str(), buf, size); });
}

Result<void> CopyExtendedAttributes(int fromFd, int toFd, TAttributePart part) {
    Result<std::vector<std::string>> from = ListNames(fromFd, part);
    if (!from.ok())
        return from.error();
    // Filtered by the same part as the source's list, so an attribute outside it is never taken
    // for an extra one and removed.
    Result<std::vector<std::string>> to = ListNames(toFd, part);
    if (!to.ok())
        return to.error();
    std::vector<std::string>& names = from.value();
    std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n != kAccessAcl; });

    Result<void> outcome;
    // Keeps only the first reportable refusal; later ones leave it unchanged.
    const auto refused = [&outcome](const std::string& name, int code) {
        if (outcome.ok() && !IsPolicyAttribute(name))
            outcome = Refusal(name, code);
    };
    // The extra ones go first, so that the space they hold is free for the old file's.
    for (const std::string& name : to.value()) {
        // ENODATA means the attribute is already gone, which is the result wanted.
        if (std::find(names.begin(), names.end(), name) == names.end() &&
            ::fremovexattr(toFd, name.c_str()) != 0 && errno != ENODATA)
            refused(name, errno);
    }
    for (const std::string& name : names) {
        Result<std::string> value = AttributeValue(fromFd, name);
        if (!value.ok()) {
            // Gone since it was listed: the old file no longer has it either.
            if (value.code() != ENODATA)
                refused(name, value.code());
            continue;
        }
        // Flags of 0 create the attribute or replace its value.
        if (::fsetxattr(toFd, name.c_str(), value.value().data(), value.value().size(), 0) != 0)
            refused(name, errno);
    }
    return outcome;
}

} // namespace platform::detail
