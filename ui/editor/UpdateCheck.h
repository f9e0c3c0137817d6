#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ZaVoz
{
/** The maker's addresses: the update server's page and the web site. Nothing else is ever opened
    in a browser (on Linux JUCE opens an address through a shell). */
struct MakerAddresses
{
    /** The update server's base: always https. */
    static constexpr const char* updateServer = "https://update.velmora.example/";
    /** The page the update check asks, below the base. */
    static constexpr const char* updatePage = "check.php";
    /** The maker's web site, as the about box's button shows it and as it is opened. */
    static constexpr const char* webSiteText = "www.velmora.example";
    static constexpr const char* webSite = "https://www.velmora.example/";

    /** The update page's full address, without a query. */
    static juce::String getUpdatePageAddress();

    /** True for the web site and for the update page with any (escaped) query: the only
        addresses a browser is asked to open. */
    static bool mayOpenInBrowser (const juce::URL& url);
};

/** One GET request of the update check. The real one reads through JUCE's web stream (libcurl on
    Linux, WinINet on Windows); tests put their own in its place, so that no test touches the
    network. */
class UpdateRequest
{
public:
    virtual ~UpdateRequest() = default;

    /** Background thread: the whole answer as text, or empty when none came (no network, no
        server, a timeout, cancelled). */
    virtual juce::String fetch (const juce::URL& url) = 0;

    /** Any thread: makes a running fetch return soon, and a later one at once. */
    virtual void cancel() = 0;

    /** The real request: connection timeout connectionTimeoutMs, at most maxAnswerBytes read. */
    static std::unique_ptr<UpdateRequest> createWebRequest();

    static constexpr int connectionTimeoutMs = 10000;
    static constexpr int maxAnswerBytes = 65536; // the answer is one keyword; a longer one is cut
};

class UpdateCheck;
struct UpdateCheckConnections;

/** What the update check asks about, and how it reads the answer. */
struct UpdateCheckInfo
{
    enum class Outcome
    {
        noConnection, // empty answer: "Could not connect to server."
        newUpdate,    // "newUpdate" anywhere (it wins over "noUpdate")
        upToDate,     // "noUpdate"
        unknown       // neither keyword: nothing is shown
    };

    UpdateCheckInfo (juce::String appName, juce::String version, juce::String extra);

    /** The update page with "app", "version" (without its dots), "add" and "platform", in this
        order, each value escaped by juce::URL. */
    juce::URL getRequestUrl() const;

    static Outcome evaluateAnswer (const juce::String& answer);

    /** Message thread: starts a check (see UpdateCheck); destroying the result cancels it. */
    std::unique_ptr<UpdateCheck> checkForUpdates (const UpdateCheckConnections& connections,
                                                  juce::Component* associatedComponent) const;

    /** The platform the module was built for: "win", "mac" or "linux". */
    static juce::String getPlatformName();

    juce::String appName; // the processor's identifier: the product name without blanks
    juce::String version; // the processor's version text, e.g. "1.0.018"
    juce::String extra;   // the "add" value (empty in this product)
};

/** How the update check and the about box reach outside the process; tests replace both. */
struct UpdateCheckConnections
{
    std::function<std::unique_ptr<UpdateRequest>()> makeRequest = [] { return UpdateRequest::createWebRequest(); };
    /** Opens an address in the default browser (only those MakerAddresses allows reach it). */
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    /** Opens the address when MakerAddresses allows it; false (nothing opened) otherwise. */
    bool openIfAllowed (const juce::URL& url) const;
};

/** A bare alert window with a title and a full progress bar, shown (not modal) while the request
    runs. */
class UpdateCheckBusyWindow
{
public:
    UpdateCheckBusyWindow (const juce::String& text, juce::Component* associatedComponent);
    ~UpdateCheckBusyWindow();

    juce::AlertWindow* getWindow() const noexcept { return window.get(); }

private:
    double progress = 1.0;                   // the bar is bound to it
    std::unique_ptr<juce::AlertWindow> window;
};

/** One run of the update check. Construction (message thread) shows the busy window and starts
    the request on a thread of its own; the answer comes back to the message thread through
    juce::MessageManager::callAsync, the busy window goes, and the outcome is shown in an
    asynchronous (modal, loop-free) alert window. Nothing here blocks the message thread, which in
    a plug-in is the host's. Destroying the check cancels the request and waits for its thread
    (about a second at most), and closes its windows; an answer that arrives after that is
    dropped. */
class UpdateCheck : private juce::Thread
{
public:
    UpdateCheck (const UpdateCheckInfo& info, const UpdateCheckConnections& connections,
                 juce::Component* associatedComponent);
    ~UpdateCheck() override;

    /** Message thread: true once the outcome has been shown. */
    bool isFinished() const noexcept { return finished; }

    juce::URL getRequestUrl() const { return requestUrl; }
    UpdateCheckBusyWindow* getBusyWindow() const noexcept { return busyWindow.get(); }
    /** The alert showing the outcome while it is open, else null. */
    juce::AlertWindow* getOutcomeWindow() const noexcept { return outcomeWindow.getComponent(); }

private:
    void run() override;
    void finish (const juce::String& answer);
    /** Shows the alert window for an outcome (the "Yes" of a new update opens the request
        address). */
    void showOutcome (UpdateCheckInfo::Outcome outcome);
    void openAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                    const juce::StringArray& buttons, std::function<void (int)> onClose);

    const juce::URL requestUrl;
    const UpdateCheckConnections connections;
    juce::Component::SafePointer<juce::Component> associatedComponent; // alerts are centred on it
    std::unique_ptr<UpdateRequest> request;   // made on the message thread, fetched on this thread
    std::unique_ptr<UpdateCheckBusyWindow> busyWindow;
    // The alert deletes itself when dismissed; one still open when the check goes is deleted
    // with it, because an alert keeps a plain pointer to its associated component.
    juce::Component::SafePointer<juce::AlertWindow> outcomeWindow;
    bool finished = false;                    // message thread

    // Taken on the message thread, copied by the request thread into its callAsync message and
    // read on the message thread again: an answer for a check already destroyed finds it empty.
    juce::WeakReference<UpdateCheck> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateCheck)
    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};
} // namespace ZaVoz
