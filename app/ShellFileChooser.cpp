#include "ShellFileChooser.h"

namespace
{
class NativeFileChooser final : public ShellFileChooser
{
public:
    void chooseFileToOpen (const juce::String& title, const juce::File& initialLocation,
                           const juce::String& pattern, std::function<void (juce::File)> done) override
    {
        // One chooser at a time; a second request replaces (and so cancels) the first.
        chooser = std::make_unique<juce::FileChooser> (title, initialLocation, pattern, true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

std::shared_ptr<ShellFileChooser>& installed()
{
    static std::shared_ptr<ShellFileChooser> chooser;
    return chooser;
}
} // namespace

ShellFileChooser& ShellFileChooser::get()
{
    auto& c = installed();
    if (c == nullptr)
        c = std::make_shared<NativeFileChooser>();
    return *c;
}

void ShellFileChooser::set (std::shared_ptr<ShellFileChooser> chooser)
{
    installed() = std::move (chooser);
}
