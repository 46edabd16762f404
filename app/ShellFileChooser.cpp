#include "ShellFileChooser.h"

namespace
{
class NativeFileChooser final : public ShellFileChooser
{
public:
    void chooseFileToOpen (const juce::String& title, const juce::File& initialLocation,
                           const juce::String& pattern, std::function<void (juce::File)> done) override
    {
        launch (title, initialLocation, pattern, juce::FileBrowserComponent::openMode, std::move (done));
    }

    void chooseFileToSave (const juce::String& title, const juce::File& initialLocation,
                           const juce::String& pattern, std::function<void (juce::File)> done) override
    {
        launch (title, initialLocation, pattern,
                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting, std::move (done));
    }

private:
    void launch (const juce::String& title, const juce::File& initialLocation, const juce::String& pattern,
                 int mode, std::function<void (juce::File)> done)
    {
        // One chooser at a time; a second request replaces (and so cancels) the first.
        chooser = std::make_unique<juce::FileChooser> (title, initialLocation, pattern, true);
        chooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles,
                              [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
    }

    std::unique_ptr<juce::FileChooser> chooser;
};

std::shared_ptr<ShellFileChooser>& installed()
{
    static std::shared_ptr<ShellFileChooser> chooser;
    return chooser;
}
} // namespace

void ShellFileChooser::chooseFolder (const juce::String& title, const juce::File& initialLocation,
                                     std::function<void (juce::File)> done)
{
    static std::unique_ptr<juce::FileChooser> chooser;
    chooser = std::make_unique<juce::FileChooser> (title, initialLocation, juce::String(), true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
}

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
