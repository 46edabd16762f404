#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class KivEditingPanel;

namespace editing
{
/** Lets the picture settle (unless `settleFirst` is false: a state the next turn of the loop
    may end is shot as it stands), then writes `root` as a PNG into `file` and lists the file in
    `written` (nothing listed when it could not be written). Message thread. */
void writeShot (juce::Component& root, const juce::File& file, juce::Array<juce::File>& written, bool settleFirst = true);

/** Like writeShot, with every pop-up menu that is open drawn over the picture where it stands
    (menus are windows of their own, which a snapshot of `root` does not hold); a menu reaching
    past the window's edge makes the picture larger, transparent around the window. */
void writeShotWithMenus (juce::Component& root, const juce::File& file, juce::Array<juce::File>& written);

/** Runs the message loop in steps of 20 ms until `done` returns true or `timeoutMs` passes;
    returns the last answer of `done`. Message thread, where a nested loop is allowed. */
bool settleUntil (const std::function<bool()>& done, int timeoutMs);

/** Waits (up to 20 s) until no operation of the device with id `deviceId` runs and nothing
    waits to go out on the link, then runs the message loop 400 ms more for what follows. Message
    thread. */
void settleOperations (int deviceId);

/** Turns the amp's first control of the current preset of the device with id `deviceId` as its
    knob turns it (stored, then sent), to 17, or 18 where it stands on 17; returns its control
    change, or -1 where the device has none. Message thread. */
int turnAmpControl (int deviceId, int* turnedTo = nullptr);

/** Presses and releases the left button (or the given buttons) at `at` in `target`'s
    coordinates by calling its mouse handlers directly, as a click through the window would
    reach a panel whose children ignore the mouse. Message thread only. */
void clickAt (juce::Component& target, juce::Point<int> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

/** A drag with the left button from `from` to `to` in `target`'s coordinates, in a few steps,
    then the release, through the component's mouse handlers as clickAt does. Message thread. */
void dragAcross (juce::Component& target, juce::Point<int> from, juce::Point<int> to);

/** Steps a loaded shared editing panel through the states worth looking at and writes one
    PNG per state into `folder` (created when missing), each named "<prefix>_<state>.png":
    "loaded"; "block<NN>_<TAG>" for every block in chain order, each clicked with the page of the
    block before it closed (a block without a page shows none); "ampChooser" with the model
    chooser open on the amp block; "routing" and "routingParallel" with the routing box of the
    first pair open before and after its PARALLEL choice, when the preset has that pair;
    "irLibrary" (a generated IR imported into the first empty library slot); on a library that
    takes dropped files, "irLibraryBusy" (the same IR imported into the next empty slot and a
    second file dropped on the panel while it uploads, shot as soon as the drop was refused,
    while the upload still runs; not shot, and said on the error stream, when that state did
    not come) and "irLibraryBusyEnded" (once that upload has ended); "irLibraryExport",
    "presetIR" (the same IR imported as the current preset's), "irPasteTo" and "cabinet" (a
    built-in cabinet's tuning), each with the cabinet type set for it in the edit buffer and
    restored afterwards; "scene2" after a click on the second scene; on the models that reorder
    their chain "chainDragged" (the modulation block dropped before the effect block) and
    "categorySwap" (the first swap slot held until it took the other category). `shotRoot` is what each picture shows (the
    window, or the component that holds the panel and its popups).

    The walk edits the connected device like a user would (block selection, routing, scene).
    Runs the message loop between steps, so it is called on the message thread from a place
    where a nested loop is allowed (a timer callback, a test). Returns the files written, none
    when `editingPanel` is not the shared editing panel. */
/** The cabinet sub-panels' part of the walk (see walkEditingPanel); `shot` writes one picture
    once the screen has settled, `shotAsItStands` one of the screen as it stands. */
void walkCabinetPanels (KivEditingPanel& panel, const std::function<void (const juce::String&)>& shot,
                        const std::function<void (const juce::String&)>& shotAsItStands);

/** The same cabinet panels of a model (by its name) without the shared editing panel, created from the
    sub-panel registry over `holder` (the window's zoom holder) and shot from `shotRoot`: the
    files "<prefix>_irLibrary.png" and so on, none when the model has no IR panels. Runs the
    message loop like walkEditingPanel. */
juce::Array<juce::File> walkIRPanels (const juce::String& modelName, juce::Component& holder, juce::Component& shotRoot,
                                      const juce::File& folder, const juce::String& prefix);

juce::Array<juce::File> walkEditingPanel (juce::Component* editingPanel, juce::Component& shotRoot,
                                          const juce::File& folder, const juce::String& prefix);
} // namespace editing
