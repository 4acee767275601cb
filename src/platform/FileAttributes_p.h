#pragma once

// Extended attributes (user notes, the POSIX ACL, security labels) handed from a file to the new file that
// replaces it. Private to the POSIX platform files.

#include "platform/Result.h"

#include <string>
#include <vector>

namespace platform::detail {

/// Makes the extended attributes of the file open at toFd those of the file open at fromFd: every
/// attribute of fromFd written with its value, and every one that only toFd has (an ACL it inherited from
/// its folder's default ACL) removed. The ACL is written last: attributes written after it would be
/// checked against the old file's permissions rather than the new file's. Whoever calls this gives the
/// mode afterwards, since an ACL written rewrites the group bits.
/// Attributes of the security and trusted namespaces that toFd refuses are passed over: they belong to
/// the system's policy, which labels the new file itself, and to the administrator, whose attributes a
/// process that may not set them does not even see. Any other attribute refused is an error naming it,
/// given once all the others have been tried. A file system without extended attributes has none to copy.
/// part limits the copy to the access ACL, or to every attribute but it; attributes outside part are left
/// as toFd has them.
enum class TAttributePart { All, AccessAclOnly, AllButAccessAcl };
Result<void> CopyExtendedAttributes(int fromFd, int toFd, TAttributePart part = TAttributePart::All);

/// The names of the extended attributes of the file open at fd; none where its file system has none.
Result<std::vector<std::string>> AttributeNames(int fd);

/// The value of one extended attribute of the file open at fd (ENODATA when it has none of that name).
Result<std::string> AttributeValue(int fd, const std::string& name);

} // namespace platform::detail
