// Linked into every test program that draws or measures widgets: the program's look-and-feel
// and faces are the default for the whole run, as the program makes them at its start, so that
// a text measured in a test measures as it does on screen.
#include "widgets/ProgramLook.h"

#include <gtest/gtest.h>

namespace
{
class ProgramLookEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { look = programlook::installAsDefault(); }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look.reset();
    }

private:
    std::unique_ptr<juce::LookAndFeel> look;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new ProgramLookEnvironment);
} // namespace
