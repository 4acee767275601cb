#pragma once

// Reading and writing steps that the single-thread copier and both block copiers share.
//
// Every read and write of a copier starts at a sector multiple of its memory and of the file and
// moves a sector multiple, so that files opened past the system cache can be used; only a file's
// last read may return less than it asked for.

#include <cstdint>
#include <string>

#include "engine/WorkerMessages.h"
#include "platform/RawFile.h"

namespace tolva::copier {

/// The sector size the copiers align to: ctSupposedSectorSize as planning leaves it.
int64_t SectorSize();

/// remaining rounded up to a whole number of sectors.
int64_t RoundUpToSector(int64_t remaining);

/// Reads up to want bytes of a source of which remaining bytes are still to come.
/// Returns the bytes that belong to the file (never more than remaining, so a source that grew
/// since it was measured is copied at its measured size), or -1 on failure with the system's error
/// code in error. A source that ends before remaining bytes have come, while the read could have
/// brought them, has shrunk since it was measured: that is a failure too, with error 0, because
/// copying on would leave a destination shorter than its recorded size.
int64_t ReadSourceData(platform::FileHandle h, char* buffer, int64_t want, int64_t remaining, int& error);

/// Writes count bytes; the bytes written, or -1 on failure. A write that stops short (the disk
/// filled up) gives its count; WriteErrorCode then says why.
int64_t WriteDestData(platform::FileHandle h, const char* buffer, int64_t count);

/// The system's error code after WriteDestData wrote written bytes instead of count.
int WriteErrorCode(int64_t written);

/// Removes a destination that this task created and did not finish: cut to zero length first, so
/// that its blocks go back to the disk even if removing the name fails, then closed and deleted.
void DiscardDestination(platform::FileHandle h, const std::string& path);

/// Reports to the task's panel; a task without a panel (no port) reports nothing.
void PostTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam);
void SendTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam);

/// Milliseconds of a steady clock, for the writers' progress intervals.
int64_t NowMs();

} // namespace tolva::copier
