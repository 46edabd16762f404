#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include "DisplayConfig.h"
#include "KivCutNewsPanel.h"
#include "KivHintPanel.h"
#include "KivPresetProgressPanel.h"
#include "KivTipsComponent.h"
#include "OverlayHost.h"
#include "ServiceBridges.h"

class MainWindow;
class StandaloneFilterWindow;
class KivToggleLanguage;

/** The process-wide interface services: the version lock flag, the last file-chooser folder,
    the window pointers, the single popup-panel slot, hints, value tips, the progress panel,
    image lookup by resource name, name filters and the display documents of all six models.

    Created by the top-level window while it is constructed (which parses the display
    documents) and deleted by its destructor. Everything runs on the message thread, except the
    lock flag, which the version and current-preset reply checks use on the MIDI input thread. */
class CommonCode : public Singleton<CommonCode>
{
public:
    CommonCode();
    ~CommonCode() override;

    //==============================================================================
    /** True while the connected device refuses this editor's version. Written and read on the
        MIDI input thread inside reply checks; the shell resets it at each connect. */
    virtual bool getLockApp() const;
    virtual void setLockApp (bool locked);

    /** The folder the next file chooser opens in; empty until the first successful choice. */
    virtual juce::String getLastFileChooserDirectory() const;
    virtual void setLastFileChooserDirectory (juce::String folder);

    virtual MainWindow* getMainWindow() const;
    virtual void setMainWindow (MainWindow* window);
    virtual StandaloneFilterWindow* getStandaloneFilterWindow() const;
    virtual void setStandaloneFilterWindow (StandaloneFilterWindow* window);

    /** The magnifier, black strip and panel state of the top-level window (not owned). */
    void setOverlayHost (OverlayHost* host);
    OverlayHost* getOverlayHost() const { return overlayHost; }

    //==============================================================================
    /** The settings-panel popups that the factories below create, by kind. */
    enum class PopupKind
    {
        bootUpPicture,   // Ostra, OstraPlus
        midiSetting,     // Ostra, OstraPlus
        midiList,        // Elvar, Cindra, BorelPlus; shows the black strip
        factoryRestore   // the five framing-A models; shows the black strip
    };

    /** What a factory-restore message panel offers: its finished state. */
    class RestoreMessage
    {
    public:
        virtual ~RestoreMessage() = default;
        /** Stops the waiting animation and shows the finished text. */
        virtual void restoreEnd() = 0;
    };

    using PopupCreator = std::function<std::unique_ptr<juce::Component>()>;

    /** Registers the panel class that a factory builds for one model. The panels' subsystems
        register their classes; a factory whose model has no registered class creates nothing. */
    void registerPopupPanel (PopupKind kind, int deviceId, PopupCreator creator);
    /** Registers a panel class for every CommonCode of the process (the program's parts register
        theirs once at start-up, before the window creates the services); a class registered on
        the instance takes precedence. */
    static void registerDefaultPopupPanel (PopupKind kind, int deviceId, PopupCreator creator);

    void showBootUpPicturePanel();
    void showMidiSettingPanel();
    void showMidiListPanel();
    /** Opens the connected model's factory-restore message (a RestoreMessage component). */
    void showRestorePanel();
    /** Switches the open factory-restore message to its finished state; nothing when the slot
        holds no restore message. */
    void showRestorePanelEnd();

    /** The steps every popup factory shares: the previous panel leaves the slot, the strip is
        shown when asked, the panel takes the slot, keeps its position, takes the magnifier's
        size and becomes the magnifier's topmost child. Null only empties the slot. */
    void openPopupPanel (std::unique_ptr<juce::Component> panel, bool showBlackStrip);

    /** Hides the black strip, takes the popup panel off the magnifier and empties the slot.
        The panel itself is deleted on the next turn of the message loop, so a panel may call
        this from one of its own event handlers and still return through its own code. */
    void closePopupPanel();

    /** As closePopupPanel, only while `panel` is the one in the slot (an operation closing its
        own panel leaves a later one alone). */
    void closePopupPanel (const juce::Component* panel);

    /** The panel in the `current popup panel` slot, or null. */
    juce::Component* getCurrentPopupPanel() const { return currentPopupPanel.get(); }

    //==============================================================================
    /** A success hint (2000 ms). */
    void showHints (HintType kind);
    /** An error hint (2000 ms). */
    void showHints (LumenfoldCode code);
    /** An error hint with a text of its own, translated by the caller (2000 ms). */
    void showErrorText (const juce::String& text);
    /** The hint card on screen, or null. */
    KivHintPanel* getHintPanel() const { return hintPanel.get(); }

    /** The news of an operation that a lost connection cut (already in the user's language):
        over everything, until the user closes it; a newer one takes its place. */
    void showCutNews (const juce::String& text);
    /** Closes the news (its OK button); deleted on the next turn of the message loop. */
    void closeCutNews();
    /** The news on screen, or null. */
    KivCutNewsPanel* getCutNewsPanel() const { return cutNews.get(); }

    //==============================================================================
    /** A value bubble with a ready text; an empty text or "nan" shows nothing. `placement` is
        a set of juce::BubbleComponent placement flags. */
    void showGlobalTips (juce::Component* target, const juce::String& text, int placement);
    /** A bubble with the connected model's tip for control change `cc` (its stored value, or
        the equaliser's gain); nothing where the source gives no text. */
    void showGlobalTips (juce::Component* target, unsigned char cc, int placement);
    /** The value bubble on screen, or null. */
    KivTipsComponent* getTipsComponent() const { return tipsComponent.get(); }
    /** Deletes the value bubble (a drag takes it away); the next tip makes a new one. */
    void removeGlobalTips();

    /** The tip text of a control change (empty: no tip). */
    using ValueTipSource = std::function<juce::String (unsigned char cc)>;
    /** Where the control-change tips take their text (the shell: the connected device). */
    void setValueTipSource (ValueTipSource source) { valueTipSource = std::move (source); }

    /** Milliseconds since 1970 of the device's last block-controller change (protocol objects
        write it on the MIDI input thread; the value tips read it). */
    std::atomic<juce::int64> lastBlockChangeTime { 0 };

    //==============================================================================
    /** Opens the progress panel for `total` items into the popup slot and returns it. */
    KivPresetProgressPanel* showPresetProgressPanel (short total, KivPresetProgressPanel::Type type);
    /** Advances the progress panel by one item; ignored when the slot holds none. */
    void addPresetProgress();
    /** Closes the progress panel in the slot once its transfer has finished: another file
        operation starts, and the panel left open would read as that one's result. A transfer
        under way keeps its panel. */
    void closeFinishedProgressPanel();
    /** What an earlier operation left open goes as the next one starts from the toolbar: a
        finished transfer's progress panel and the news of an operation a lost connection cut.
        Left open, either would cover the new operation's result or read as it. */
    void clearForNextOperation();

    //==============================================================================
    /** The picture of an embedded resource, decoded once while anything shows it and kept a
        while after (the pictures nothing shows, newest first, up to `keptPictureBytes`), so
        that a panel opened again does not decode its artwork again; a null image when no
        resource has that name. (Not the framework's image cache: its timer would wake the
        program every two seconds for as long as a picture is on screen.) */
    juce::Image getImageFromMemory (const juce::String& name) const;

    /** The current language's picture suffix followed by "_png". */
    juce::String getCurrentLanguageSuffix() const;

    /** Prepares a language toggle: draw type 2, names and suffix stored, pictures set, size
        half the off picture, scale 2, `listener` added. */
    void initToggleLanguage (KivToggleLanguage* toggle, juce::String offName, juce::String onName,
                             juce::String suffix, juce::Button::Listener* listener);

    /** Splits at a one-character separator; keeps empty pieces; always separators + 1 pieces. */
    static juce::StringArray stringSplit (juce::String text, const char* separator);

    //==============================================================================
    /** The IR name filter: of each character the low eight bits, kept where they are a letter, a
        digit or one of " -.:_" (device::names). */
    static juce::String censorStrWithOutSymbolIR (const juce::String& text);

    //==============================================================================
    /** Display records of the connected model by entry name; null when absent or while no model
        is recognised. Borrowed, valid until quit. */
    ImageDisplayConfig* getDisplayConfig (juce::String name) const;
    MicDisplayConfig* getMicDisplayConfig (juce::String name) const;
    AmpCabinetDisplayConfig* getAmpCabinetDisplayConfig (juce::String name) const;


private:
    struct ModelDisplayMaps
    {
        DisplayMap<ImageDisplayConfig> modules;
        DisplayMap<MicDisplayConfig> mics;
        DisplayMap<AmpCabinetDisplayConfig> ampCabinets;
    };

    const ModelDisplayMaps* mapsOfConnectedModel() const;
    void showPopupFromTable (PopupKind kind, bool showBlackStrip);
    void discardPopupPanel();
    void showHintWithKey (const char* key, const char* iconResource);
    void showHintText (const juce::String& text, const char* iconResource);
    KivTipsComponent* getTipsFor (juce::Component* target, int placement);
    void showTipText (KivTipsComponent* tips, juce::Component* target, const juce::String& text);
    bool controlTipsSuppressed() const;
    void removeHint();
    void removeTips (KivTipsComponent* tips);

    friend class KivTipsComponent;

    std::unique_ptr<KivTipsComponent> tipsComponent;
    std::unique_ptr<KivHintPanel> hintPanel;
    std::unique_ptr<KivCutNewsPanel> cutNews;
    juce::uint32 hintToken = 0;   ///< counts the hints shown; the removal timer of each knows its own
    std::unique_ptr<juce::Component> currentPopupPanel;
    std::atomic<bool> lockApp { false };
    juce::String lastFileChooserDirectory;
    MainWindow* mainWindow = nullptr;
    StandaloneFilterWindow* standaloneFilterWindow = nullptr;
    OverlayHost* overlayHost = nullptr;
    ValueTipSource valueTipSource;
    std::map<std::pair<PopupKind, int>, PopupCreator> popupCreators;
    std::map<int, ModelDisplayMaps> displayMaps;
    struct DecodedImage
    {
        juce::Image image;
        juce::uint64 lastUse = 0;
    };
    /** Pixel bytes of the decoded pictures kept while nothing shows them. */
    static constexpr juce::int64 keptPictureBytes = 64 * 1024 * 1024;
    mutable std::map<const void*, DecodedImage> decodedImages;   // by resource data
    mutable juce::uint64 imageLookUps = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CommonCode)
    JUCE_DECLARE_NON_COPYABLE (CommonCode)
};
