#include "link/BackgroundWork.h"

namespace juce
{
namespace
{
/** The worker; deleted, with what waits for it, when the framework shuts down. */
class BackgroundWorker final : public DeletedAtShutdown
{
public:
    ~BackgroundWorker() override
    {
        // Asks the running piece to stop and waits for it: a piece that checks shouldStop
        // ends within moments; the limit only keeps a broken one from holding the exit.
        pool.removeAllJobs (true, 20000);
        clearSingletonInstance();
    }

    void add (KivBackgroundWork::Work work)
    {
        pool.addJob ([work = std::move (work)]
        {
            auto* job = ThreadPoolJob::getCurrentThreadPoolJob();
            work ([job] { return job != nullptr && job->shouldExit(); });
        });
    }


    JUCE_DECLARE_SINGLETON (BackgroundWorker, false)

private:
    ThreadPool pool { 1 };
};

JUCE_IMPLEMENT_SINGLETON (BackgroundWorker)
} // namespace

void KivBackgroundWork::start (Work work)
{
    if (work != nullptr)
        BackgroundWorker::getInstance()->add (std::move (work));
}
} // namespace juce
