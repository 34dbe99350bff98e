#pragma once

#include <algorithm>

// What the benchmarks print of their rounds.
namespace benchmarkFigures {

// The middle value of the rounds (the upper one of an even count); the container must not be empty.
template <typename Container> typename Container::value_type median(Container values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace benchmarkFigures
