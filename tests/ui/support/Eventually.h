#pragma once

#include "support/QtWait.h"

#include <gtest/gtest.h>

#include <chrono>

// Runs the event loop until `condition` holds or `timeoutMs` milliseconds have passed, then asserts
// it (a Google Test failure that ends the test, as ASSERT_TRUE does). QtTest's QTRY_ macros only
// record their failure for QtTest and return, which a Google Test never sees: a test using them
// passes whatever happens after them.
#define KAVELO_ASSERT_EVENTUALLY(condition, timeoutMs)                                                                 \
    ASSERT_TRUE(::kavelo::test::waitUntil([&] { return bool(condition); }, std::chrono::milliseconds(timeoutMs)))      \
        << #condition << ": not within " << (timeoutMs) << " ms"
