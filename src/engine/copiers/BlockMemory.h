#pragma once

// The copy memory of the copiers: page-aligned pieces straight from the system, so that reads and
// writes past the system cache can use them.

#include "platform/Result.h"
#include <cstdint>

namespace tolva {

/// Obtains size bytes of page-aligned memory straight from the system. noCache (ctMemAllocNoCache of
/// the task's settings) asks for uncached memory where the system has it. The error's text is
/// "Could not reserve or commit memory" when the system refuses, or "Pointer not assigned" when there
/// is nothing to allocate (a size of 0 or less).
platform::Result<void*> AllocBlock(int32_t size, bool noCache);

/// Returns a piece from AllocBlock, whole, with the size it was asked for. nullptr is ignored.
void FreeBlock(void* p, int32_t size);

} // namespace tolva
