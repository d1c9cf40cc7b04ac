#include "engine/capture/AutoSnapshotPolicy.h"

#include <algorithm>

namespace kavelo::AutoSnapshotPolicy {

namespace {

bool isListed(std::int64_t minutes)
{
    const std::vector<std::int64_t>& list = intervals();
    return std::find(list.begin(), list.end(), minutes) != list.end();
}

} // namespace

const std::vector<std::int64_t>& intervals()
{
    static const std::vector<std::int64_t> list { 0, 5, 10, 30, 60 };
    return list;
}

std::int64_t interval(std::optional<std::int64_t> stored)
{
    return stored && isListed(*stored) ? *stored : 0;
}

bool shouldCapture(std::int64_t minutes, bool onboarded, bool trusted, bool busy)
{
    return isListed(minutes) && minutes > 0 && onboarded && trusted && !busy;
}

bool captureImmediately(std::int64_t previousMinutes, std::int64_t minutes)
{
    return previousMinutes == 0 && isListed(minutes) && minutes > 0;
}

} // namespace kavelo::AutoSnapshotPolicy
