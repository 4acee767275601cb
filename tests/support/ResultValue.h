#pragma once

// Commands give their outcome as a platform::Result: tests that expect success take the value through Ok,
// which fails the test with the error's text otherwise.

#include "platform/Result.h"

#include <gtest/gtest.h>

#include <utility>

namespace testsupport {

/// The value of a result that should be a success; a failure is reported and gives T().
template <class T> T Ok(platform::Result<T> result) {
    if (!result) {
        ADD_FAILURE() << "unexpected error: " << platform::Describe(result.error());
        return T();
    }
    return std::move(result).value();
}

} // namespace testsupport
