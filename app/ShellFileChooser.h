#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/** How the shell asks the user for a file: the system's native chooser, asynchronously, in the
    program; tests install an edition that answers with a fixed path or "cancelled". */
class ShellFileChooser
{
public:
    virtual ~ShellFileChooser() = default;

    /** Asks for one existing file to open. `done` runs later on the message thread with the
        chosen file, or with File() when the user cancelled. */
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& initialLocation,
                                   const juce::String& pattern, std::function<void (juce::File)> done) = 0;

    /** Asks where to save one file (the chooser warns before replacing one). `done` runs later
        on the message thread with the chosen file, or with File() when the user cancelled. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initialLocation,
                                   const juce::String& pattern, std::function<void (juce::File)> done) = 0;

    /** Asks for one folder. `done` runs later on the message thread with the chosen folder, or
        with File() when the user cancelled. The default opens the system's native chooser. */
    virtual void chooseFolder (const juce::String& title, const juce::File& initialLocation,
                               std::function<void (juce::File)> done);

    /** As chooseFileToOpen, asked by `owner` (a panel) for itself: the chooser lives no longer
        than its owner. When the owner goes while the chooser is still open (a device pulled
        takes its panels with it), the chooser closes unanswered and `done` never runs, so no
        file is chosen for a panel that is gone. Message thread. */
    void chooseFileToOpenFor (juce::Component& owner, const juce::String& title, const juce::File& initialLocation,
                              const juce::String& pattern, std::function<void (juce::File)> done);

    /** Where a chooser opens that was asked to open at `named` (a folder, or a file to save
        into its folder): there when its folder exists; otherwise in `lastFolder` (the folder
        last used in a chooser) when that exists, else in the home folder, a file's name kept. */
    static juce::File startingLocation (const juce::File& named, const juce::File& lastFolder);

    /** The installed edition (the native one unless replaced). Message thread. */
    static ShellFileChooser& get();
    /** Installs an edition; null restores the native one. */
    static void set (std::shared_ptr<ShellFileChooser> chooser);

protected:
    /** Closes the chooser of the latest open or save request, unanswered: its `done` never runs.
        The default closes nothing. */
    virtual void closeChooser() {}

    /** An edition that keeps one chooser at a time calls this for each open or save request it
        opens (the request replaces the chooser open before it, which then is not closed for
        the earlier request's owner). */
    void requestOpened() { ++openedRequests; }

private:
    int openedRequests = 0;
};
