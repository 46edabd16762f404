/*
 * Measures the MIDI port object over a virtual backend in two states: busy with request and reply
 * pairs, and open with nothing to send. Both benchmarks build an OpenPorts, which installs the
 * backend, adds the device's ports and opens them. In the busy case the benchmark thread queues
 * all requests at once, then sleeps on a condition variable while the reply checks count matches
 * under a mutex. The idle case compares the CPU time of the whole process with the wall time over
 * a sleep.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>

#include "link/HotPlugSource.h"
#include "link/KIV_MIDI_IO.h"
#include "link/MidiPortBackend.h"

namespace
{
constexpr const char* deviceName = "KIV OSTRA";

/** A port object whose ports are open on a virtual device. `answer` (optional) maps each
    written message to the device's reply, delivered on the backend's input thread. */
struct OpenPorts
{
    // The backend is made the default and given its ports before the port object is built and
    // opens them by name. The output callback captures `this`, so the object must stay where it
    // was built; without an `answer` the device takes messages and stays silent.
    explicit OpenPorts (std::function<juce::MidiMessage (const juce::MidiMessage&)> answer = nullptr)
    {
        juce::MidiPortBackend::setDefault (backend);
        backend->addInputPort (deviceName);
        backend->addOutputPort (deviceName, [this, answer] (const juce::MidiMessage& m)
        {
            if (answer)
                backend->sendToInput (deviceName, answer (m));
        });
        io = std::make_unique<juce::KIV_MIDI_IO>();
        io->setMidiInput (deviceName, nullptr);
        io->setMidiOutput (deviceName);
    }

    ~OpenPorts()
    {
        // The port object goes first, while its backend is still the default.
        io.reset();
        juce::MidiPortBackend::setDefault (nullptr);
    }

    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    std::unique_ptr<juce::KIV_MIDI_IO> io;
};

// User plus system time of all threads of the process, in milliseconds: 1 s and 250000 us make
// 1250.
double processCpuMs()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}
} // namespace

// A thousand request/reply pairs through the queue, the send thread, a virtual output port and
// a device that answers every request at once on the input thread.
static void BM_PortRoundTrip (benchmark::State& state)
{
    constexpr int pairs = 1000;
    OpenPorts ports ([] (const juce::MidiMessage& request)
    {
        // F0 43 58 hi lo F7 -> F0 43 59 hi lo F7
        auto bytes = juce::MemoryBlock (request.getRawData(), (size_t) request.getRawDataSize());
        // Only the third byte changes; hi and lo return untouched, which lets each reply be
        // matched to its request.
        static_cast<juce::uint8*> (bytes.getData())[2] = 0x59;
        return juce::MidiMessage (bytes.getData(), (int) bytes.getSize());
    });

    std::mutex mutex;
    std::condition_variable finished;
    int answered = 0;

    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> l (mutex);
            answered = 0;
        }

        for (int i = 0; i < pairs; ++i)
        {
            // SysEx data bytes must stay below 0x80, so the index is split into two 7-bit halves:
            // 300 becomes hi 2, lo 44, and the last index, 999, becomes hi 7, lo 103.
            const juce::uint8 hi = (juce::uint8) (i >> 7), lo = (juce::uint8) (i & 0x7F);
            const juce::uint8 request[] = { 0xF0, 0x43, 0x58, hi, lo, 0xF7 };
            // hi and lo are captured by value because the check can run after this pass of the
            // loop has ended; the counter, mutex and condition variable are shared by reference.
            ports.io->addOutputMessageFromData (request, (int) sizeof (request),
                                                [&, hi, lo] (const juce::MidiMessage& m, const juce::KIV_MIDI_IO::SendData*)
                                                {
                                                    auto* d = m.getRawData();
                                                    // The length is tested before the bytes are read. A
                                                    // reply with another index is declined, so each
                                                    // request counts only its own reply.
                                                    if (m.getRawDataSize() != 6 || d[2] != 0x59 || d[3] != hi || d[4] != lo)
                                                        return juce::SEND_CHECK_NOT_MINE;
                                                    {
                                                        // The inner scope releases the mutex before the
                                                        // notification, so the woken thread does not at once
                                                        // block on it.
                                                        std::lock_guard<std::mutex> l (mutex);
                                                        ++answered;
                                                    }
                                                    finished.notify_one();
                                                    return juce::SEND_CHECK_DONE;
                                                },
                                                nullptr, 1000);
        }

        std::unique_lock<std::mutex> l (mutex);
        // The predicate is tested before sleeping and after each wake-up, so replies that all came
        // before the wait are not missed and early notifications just resume it.
        if (! finished.wait_for (l, std::chrono::seconds (30), [&] { return answered == pairs; }))
        {
            state.SkipWithError ("the device's replies did not all arrive");
            break;
        }
    }

    state.SetItemsProcessed (state.iterations() * pairs);
    // Ten iterations in 0.5 s are 10000 pairs, a rate of 20000 per second.
    state.counters["round_trips_per_s"] = benchmark::Counter ((double) (state.iterations() * pairs),
                                                              benchmark::Counter::kIsRate);
    state.counters["us_per_round_trip"] = benchmark::Counter ((double) (state.iterations() * pairs),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PortRoundTrip)->Unit (benchmark::kMillisecond)->UseRealTime();

// Process CPU time while the ports are open and the queue is empty (send thread, the
// backend's input thread and the USB watcher all idle), over 2 s of wall time.
static void BM_PortIdleCpu (benchmark::State& state)
{
    OpenPorts ports;
    double cpuMs = 0.0, wallMs = 0.0;

    for (auto _ : state)
    {
        const auto cpuStart = processCpuMs();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        // The sleeping benchmark thread uses next to no CPU, so the difference comes from the
        // process's other threads.
        std::this_thread::sleep_for (std::chrono::seconds (2));
        cpuMs += processCpuMs() - cpuStart;
        wallMs += juce::Time::getMillisecondCounterHiRes() - wallStart;
    }

    // 10 ms of CPU over 2000 ms of wall time gives 0.5 percent, or 5 ms per second.
    state.counters["idle_cpu_percent"] = 100.0 * cpuMs / wallMs;
    state.counters["idle_cpu_ms_per_s"] = 1000.0 * cpuMs / wallMs;
}
BENCHMARK (BM_PortIdleCpu)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
