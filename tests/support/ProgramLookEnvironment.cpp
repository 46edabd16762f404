// Linked into every test program that draws or measures widgets: the program's look-and-feel
// and faces are the default for the whole run, as the program makes them at its start, so that
// a text measured in a test measures as it does on screen. The look records every text it could
// not draw whole, for the tests that check what was drawn.
#include "widgets/ProgramLook.h"

#include <gtest/gtest.h>

namespace
{
class ProgramLookEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        look = programlook::installAsDefault();
        textfit::setRecording (true);
    }
    void TearDown() override
    {
        textfit::setRecording (false);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look.reset();
    }

private:
    std::unique_ptr<juce::LookAndFeel> look;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new ProgramLookEnvironment);
} // namespace
