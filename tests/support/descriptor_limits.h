#pragma once
// A test's own limit on descriptors, raised where a test needs more, and the tests that a lower
// hard limit of the machine (one a clerk's account cannot raise, `ulimit -Hn 256`) leaves nothing
// to try.
#include <QString>
#include <QtTest>

#include <algorithm>

#include <sys/resource.h>

// Skips the running test (or row) with `reason` (a QString) where the machine's own limits leave
// nothing meaningful to try; in CI (CI=true), which runs as root with the usual limits, the test
// fails instead, so that it is never passed over unseen there.
#define VZ_SKIP_FOR_THIS_MACHINE(reason)                                                           \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("CI")) QFAIL(qPrintable(reason));                            \
        QSKIP(qPrintable(reason));                                                                 \
    } while (0)

namespace vztest {

// Raises this process's limit on descriptors, soft and, where it must and may (root may), hard,
// to at least `wanted`; false when its hard limit stays below it. What it was before is in
// `*before`, for putting back.
inline bool descriptorLimitAtLeast(rlim_t wanted, rlimit* before) {
    if (::getrlimit(RLIMIT_NOFILE, before) != 0) return false;
    rlimit raised = *before;
    if (raised.rlim_max != RLIM_INFINITY && raised.rlim_max < wanted) raised.rlim_max = wanted;
    if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur < wanted) raised.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return true;
    // (a hard limit it may not raise: the soft one as far as that allows)
    raised.rlim_max = before->rlim_max;
    raised.rlim_cur = std::min(raised.rlim_cur, before->rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &raised);
    return false;
}

} // namespace vztest
