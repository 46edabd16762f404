/*
 * Keeps one process-wide factor in an atomic and multiplies millisecond limits by it.
 */
#include "link/DeviceTime.h"

#include <atomic>
#include <cmath>

namespace juce
{
namespace
{
std::atomic<double> deviceTimeScale { 1.0 };
} // namespace

double KivDeviceTime::getScale() noexcept
{
    return deviceTimeScale.load (std::memory_order_relaxed);
}

void KivDeviceTime::setScale (double newScale) noexcept
{
    // NaN fails the first comparison and becomes 0.01.
    deviceTimeScale.store (newScale >= 0.01 ? (newScale <= 1.0 ? newScale : 1.0) : 0.01, std::memory_order_relaxed);
}

int KivDeviceTime::scaled (int ms) noexcept
{
    if (ms <= 0)
        return 0;
    const auto s = getScale();
    if (s >= 1.0)
        return ms;
    // 20 ms at 0.01 rounds to 0 and is raised to 1.
    const auto v = (int) std::lround (ms * s);
    return v > 0 ? v : 1;
}
} // namespace juce
