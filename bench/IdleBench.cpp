#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

extern char** environ;

namespace
{
/** What the scheduler counted for the process, summed over its threads: nanoseconds run on a
    CPU (exact to the nanosecond, unlike the tick counts) and times it was put on a CPU (each
    wake-up of a thread counts at least once). */
struct ProcessRun
{
    long long ns = 0;
    long long runs = 0;
};

ProcessRun processRun (pid_t pid)
{
    ProcessRun total;
    const auto taskDir = "/proc/" + std::to_string (pid) + "/task";
    if (auto* dir = opendir (taskDir.c_str()))
    {
        while (auto* entry = readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream in (taskDir + "/" + entry->d_name + "/schedstat");
            long long runNs = 0, waitNs = 0, runs = 0;
            if (in >> runNs >> waitNs >> runs)
            {
                total.ns += runNs;
                total.runs += runs;
            }
        }
        closedir (dir);
    }
    return total;
}

/** The harness program (the real program over the virtual MIDI service) started as a child with
    its application data in a fresh folder, stopped on destruction. */
struct RunningProgram
{
    explicit RunningProgram (const char* model)
    {
        home = juce::File::createTempFile ("lumen-idle-bench");
        home.createDirectory();
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string (*e).rfind ("HOME=", 0) != 0)
                env.emplace_back (*e);
        env.push_back ("HOME=" + home.getFullPathName().toStdString());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        std::string program = LUMENFOLD_SIM_PATH, modelOption = "--model", modelName = model;
        char* argv[] = { program.data(), modelOption.data(), modelName.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            int status = 0;
            waitpid (pid, &status, 0);
        }
        home.deleteRecursively();
    }

    bool isRunning() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

    pid_t pid = -1;
    juce::File home;
};

/** The whole program's CPU use while nothing happens, in percent of one core: the program is
    started (with the simulated device of model Ostra plugged in, or with no device), left to
    connect and settle for 20 s (the port polling after start-up ends after 12 s), then its
    threads' run time and the times they were woken are read over 30 s. */
void BM_IdleProgramCpu (benchmark::State& state)
{
    const bool connected = state.range (0) != 0;
    for (auto _ : state)
    {
        RunningProgram program (connected ? "Ostra" : "none");
        std::this_thread::sleep_for (std::chrono::seconds (20));
        if (! program.isRunning())
        {
            state.SkipWithError ("the harness program did not start or stopped");
            return;
        }
        const auto start = processRun (program.pid);
        const auto startWall = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (30));
        const auto end = processRun (program.pid);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - startWall;
        state.SetIterationTime (wall.count());
        state.counters["idle_cpu_percent"] = 100.0 * (double) (end.ns - start.ns) / 1.0e9 / wall.count();
        // On a loaded machine the percentage also carries the cost of being scheduled; the
        // count says whether anything ran at all.
        state.counters["wakeups"] = (double) (end.runs - start.runs);
    }
    state.SetLabel (connected ? "connected simulated Ostra" : "no device");
}
} // namespace

BENCHMARK (BM_IdleProgramCpu)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
