#pragma once

#include "platform/system/RandomSource.h"

#include <cstdint>
#include <deque>
#include <random>

namespace kavelo::sim {

// Random choices from a seeded generator: the same seed gives the same sequence. Answers queued
// with `answer` come first (each reduced modulo the count asked for).
class SimRandomSource final : public platform::RandomSource {
public:
    explicit SimRandomSource(std::uint64_t seed = 1)
        : m_engine(seed)
    {
    }

    std::size_t index(std::size_t count) override;

    void answer(std::size_t value) { m_queued.push_back(value); }
    int calls() const { return m_calls; }

private:
    std::mt19937_64 m_engine;
    std::deque<std::size_t> m_queued;
    int m_calls = 0;
};

} // namespace kavelo::sim
