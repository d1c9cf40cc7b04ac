#pragma once

#include <QTest>
#include <gtest/gtest.h>

// Runs the event loop until `condition` holds or `timeoutMs` milliseconds have passed, then asserts
// it (a Google Test failure that ends the test, as ASSERT_TRUE does). QtTest's QTRY_ macros only
// record their failure for QtTest and return, which a Google Test never sees: a test using them
// passes whatever happens after them.
#define KAVELO_ASSERT_EVENTUALLY(condition, timeoutMs)                                                                 \
    do {                                                                                                               \
        for (int kaveloWaited = 0; !(condition) && kaveloWaited < (timeoutMs); kaveloWaited += 5)                      \
            QTest::qWait(5);                                                                                           \
        ASSERT_TRUE(condition) << "not within " << (timeoutMs) << " ms";                                               \
    } while (false)
