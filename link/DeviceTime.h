#pragma once

namespace juce
{
/** The one scale of every device time limit: the link's wait after each sending of a request,
    the protocol objects' transfer limits and their delayed steps, and the simulated device's
    delayed answers. It is 1 in the program. The test programs shorten it so that waits for a
    silent device pass quickly; every limit keeps its proportion to the others, so a check that
    holds at 1 holds at the shortened scale. Any thread. */
struct KivDeviceTime
{
    /** The factor, 1 unless setScale changed it. */
    static double getScale() noexcept;

    /** Sets the factor (clamped to 0.01 ... 1). Call before any device time is used, while no
        request is queued and no transfer runs. */
    static void setScale (double newScale) noexcept;

    /** `ms` at the current scale, in milliseconds; at least 1 for a positive `ms`, 0 otherwise. */
    static int scaled (int ms) noexcept;
};
} // namespace juce
