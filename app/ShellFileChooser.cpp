#include "ShellFileChooser.h"

namespace
{
/** The folder of the last file or folder chosen in any chooser (message thread). */
juce::File& lastFolderUsed()
{
    static juce::File folder;
    return folder;
}

/** Remembers where the user went, then hands on the answer. */
std::function<void (const juce::FileChooser&)> remembering (std::function<void (juce::File)> done)
{
    return [done = std::move (done)] (const juce::FileChooser& fc)
    {
        const auto result = fc.getResult();
        if (result != juce::File())
            lastFolderUsed() = result.isDirectory() ? result : result.getParentDirectory();
        done (result);
    };
}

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

protected:
    void closeChooser() override
    {
        // Deleting the chooser closes its window (or ends the system's chooser) without calling back.
        chooser.reset();
    }

private:
    void launch (const juce::String& title, const juce::File& initialLocation, const juce::String& pattern,
                 int mode, std::function<void (juce::File)> done)
    {
        // One chooser at a time; a second request replaces (and so cancels) the first.
        requestOpened();
        chooser = std::make_unique<juce::FileChooser> (title, startingLocation (initialLocation, lastFolderUsed()), pattern, true);
        chooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles, remembering (std::move (done)));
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
    chooser = std::make_unique<juce::FileChooser> (title, startingLocation (initialLocation, lastFolderUsed()), juce::String(), true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          remembering (std::move (done)));
}

juce::File ShellFileChooser::startingLocation (const juce::File& named, const juce::File& lastFolder)
{
    // A name with an extension is a file (to save, or to open), anything else a folder.
    const bool namesAFile = named != juce::File() && named.getFileExtension().isNotEmpty();
    if (named.isDirectory() || (namesAFile && named.getParentDirectory().isDirectory()))
        return named;
    const auto folder = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return namesAFile ? folder.getChildFile (named.getFileName()) : folder;
}

namespace
{
/** Watches the owner of an open request: when the owner goes before the answer, the chooser
    that asks for it closes. */
class OwnerWatch final : public juce::ComponentListener, public std::enable_shared_from_this<OwnerWatch>
{
public:
    OwnerWatch (juce::Component& c, std::function<void()> gone) : owner (&c), ownerGone (std::move (gone))
    {
        c.addComponentListener (this);
    }

    ~OwnerWatch() override
    {
        if (owner != nullptr)
            owner->removeComponentListener (this);
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        owner = nullptr;
        // Closing the chooser drops its answer, which holds this watch.
        const auto keep = shared_from_this();
        if (! answered && ownerGone)
            ownerGone();
    }

    bool ownerAlive() const { return owner != nullptr; }
    bool answered = false;

private:
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> ownerGone;
};
} // namespace

void ShellFileChooser::chooseFileToOpenFor (juce::Component& owner, const juce::String& title, const juce::File& initialLocation,
                                            const juce::String& pattern, std::function<void (juce::File)> done)
{
    const int request = openedRequests + 1;
    auto watch = std::make_shared<OwnerWatch> (owner, [this, request]
    {
        // Only while this edition is installed and no later request has replaced this one.
        if (installed().get() == this && openedRequests <= request)
            closeChooser();
    });
    chooseFileToOpen (title, initialLocation, pattern, [watch, done = std::move (done)] (juce::File file)
    {
        watch->answered = true;
        if (watch->ownerAlive())
            done (file);
    });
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
