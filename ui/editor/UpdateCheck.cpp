/*
 * Runs an update check. UpdateCheckInfo builds a GET address carrying the app, its version, an
 * extra value and the platform. UpdateCheck fetches that address through an UpdateRequest on its
 * own thread while a busy window shows, and the answer returns to the message thread to choose an
 * alert. The request comes from UpdateCheckConnections, so the web request made here can be
 * replaced, and the same connections open a browser only at addresses MakerAddresses allows.
 * Destroying an UpdateCheck cancels the request, waits for the thread and closes both windows; a
 * weak reference drops any answer that arrives later.
 */
#include "ui/editor/UpdateCheck.h"

namespace ZaVoz
{
//==============================================================================
juce::String MakerAddresses::getUpdatePageAddress()
{
    return juce::String (updateServer) + updatePage;
}

// toString (false) leaves out the query, so the update page passes with any parameters; the web
// site is compared with its query included, so it passes only bare.
bool MakerAddresses::mayOpenInBrowser (const juce::URL& url)
{
    // The query values are escaped by juce::URL, so only the address in front of them matters.
    return url.toString (false) == getUpdatePageAddress() || url.toString (true) == webSite;
}

//==============================================================================
namespace
{
/** Reads through JUCE's web stream. cancel() may come from the message thread while fetch()
    waits on the network: the stream is reached only under the lock, and JUCE's stream is made
    to be cancelled from another thread. */
class UpdateCheckWebRequest : public UpdateRequest
{
public:
    juce::String fetch (const juce::URL& url) override
    {
        // The stream lives on this thread's stack, so it is published to cancel() through current
        // only under the lock.
        juce::WebInputStream stream (url, false);
        stream.withConnectionTimeout (connectionTimeoutMs);

        {
            const juce::ScopedLock sl (lock);
            // A cancel() that came before this point returns empty without ever connecting.
            if (cancelled)
                return {};
            current = &stream;
        }

        juce::String answer;

        // A failed or cancelled connection leaves the answer empty, which evaluateAnswer reads as
        // no connection.
        if (stream.connect (nullptr))
        {
            juce::MemoryOutputStream bytes;
            bytes.writeFromInputStream (stream, maxAnswerBytes);
            answer = bytes.toString();
        }

        // current is cleared under the lock before the local stream dies, so a later cancel()
        // never reaches it; a cancel that came during the read still empties the answer.
        const juce::ScopedLock sl (lock);
        current = nullptr;
        return cancelled ? juce::String() : answer;
    }

    void cancel() override
    {
        const juce::ScopedLock sl (lock);
        cancelled = true;

        if (current != nullptr)
            current->cancel();
    }

private:
    juce::CriticalSection lock;
    juce::WebInputStream* current = nullptr; // the stream fetch() is reading, under lock
    bool cancelled = false;                  // under lock
};
} // namespace

std::unique_ptr<UpdateRequest> UpdateRequest::createWebRequest()
{
    return std::make_unique<UpdateCheckWebRequest>();
}

//==============================================================================
UpdateCheckInfo::UpdateCheckInfo (juce::String app, juce::String ver, juce::String add)
    : appName (std::move (app)), version (std::move (ver)), extra (std::move (add))
{
}

juce::URL UpdateCheckInfo::getRequestUrl() const
{
    // Example: version "1.0.018" is sent as "10018".
    return juce::URL (MakerAddresses::getUpdatePageAddress())
        .withParameter ("app", appName)
        .withParameter ("version", version.removeCharacters ("."))
        .withParameter ("add", extra)
        .withParameter ("platform", getPlatformName());
}

UpdateCheckInfo::Outcome UpdateCheckInfo::evaluateAnswer (const juce::String& answer)
{
    // An empty answer, which fetch returns on any failure or cancel, counts as no connection.
    if (answer.isEmpty())
        return Outcome::noConnection;
    // Tested before "noUpdate", so an answer holding both keywords counts as a new update.
    if (answer.contains ("newUpdate"))
        return Outcome::newUpdate;
    if (answer.contains ("noUpdate"))
        return Outcome::upToDate;
    return Outcome::unknown;
}

std::unique_ptr<UpdateCheck> UpdateCheckInfo::checkForUpdates (const UpdateCheckConnections& connections,
                                                               juce::Component* associatedComponent) const
{
    return std::make_unique<UpdateCheck> (*this, connections, associatedComponent);
}

juce::String UpdateCheckInfo::getPlatformName()
{
   #if JUCE_WINDOWS
    return "win";
   #elif JUCE_MAC
    return "mac";
   #else
    // Any build that is neither Windows nor macOS reports "linux".
    return "linux";
   #endif
}

//==============================================================================
bool UpdateCheckConnections::openIfAllowed (const juce::URL& url) const
{
    // Also false when no opener was given, so nothing is launched then.
    if (! MakerAddresses::mayOpenInBrowser (url) || openInBrowser == nullptr)
        return false;

    openInBrowser (url);
    return true;
}

//==============================================================================
UpdateCheckBusyWindow::UpdateCheckBusyWindow (const juce::String& text, juce::Component* associatedComponent)
{
    // The window takes the text as its title and has no message and no buttons. progress stays
    // 1.0, so the bar shows full rather than counting.
    window.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        text, {}, {}, {}, {}, juce::MessageBoxIconType::NoIcon, 0, associatedComponent));
    window->addProgressBarComponent (progress);
    window->setVisible (true);
    window->toFront (false);
}

UpdateCheckBusyWindow::~UpdateCheckBusyWindow() = default;

//==============================================================================
UpdateCheck::UpdateCheck (const UpdateCheckInfo& info, const UpdateCheckConnections& c,
                          juce::Component* associated)
    : juce::Thread ("Update check"),
      requestUrl (info.getRequestUrl()),
      connections (c),
      associatedComponent (associated)
{
    // Set before startThread so that run() can copy it into its message.
    self = this;
    request = connections.makeRequest != nullptr ? connections.makeRequest() : nullptr;
    // Made before the possible finish() below, which removes it again, so a missing factory or a
    // null request shows the no-connection alert at once.
    busyWindow = std::make_unique<UpdateCheckBusyWindow> ("Check for Updates...", associated);

    if (request == nullptr)
        finish ({});
    else
        startThread();
}

UpdateCheck::~UpdateCheck()
{
    // Signalled first so that run() posts nothing once fetch returns; cancel() then cuts the fetch
    // short.
    signalThreadShouldExit();

    if (request != nullptr)
        request->cancel();

    // A cancelled request returns within about a second; a thread killed in the middle of a
    // network call would leave its locks taken, so wait for it.
    waitForThreadToExit (-1);

    // The windows go only after the thread has stopped. deleteAndZero closes an outcome alert that
    // is still open and does nothing if the alert already deleted itself.
    busyWindow.reset();
    outcomeWindow.deleteAndZero();
}

void UpdateCheck::run()
{
    const auto answer = request->fetch (requestUrl);

    if (threadShouldExit())
        return;

    // Copies of the weak reference and the answer travel with the message; if the check was
    // destroyed first, get() returns null and the answer is dropped.
    juce::MessageManager::callAsync ([ref = self, answer]
    {
        if (auto* check = ref.get())
            check->finish (answer);
    });
}

void UpdateCheck::finish (const juce::String& answer)
{
    // finished is set for every outcome, including an unknown answer that shows nothing.
    busyWindow.reset();
    finished = true;
    showOutcome (UpdateCheckInfo::evaluateAnswer (answer));
}

void UpdateCheck::openAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                             const juce::StringArray& buttons, std::function<void (int)> onClose)
{
    // What juce::AlertWindow's asynchronous calls do, keeping hold of the window.
    auto* associated = associatedComponent.getComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    // For a one-button list, buttons[1] is an empty string because StringArray's index operator
    // returns one out of range; buttons.size() tells the window how many buttons to make.
    auto* alert = lookAndFeel.createAlertWindow (title, message, buttons[0], buttons[1], {}, icon, buttons.size(), associated);
    outcomeWindow = alert;
    // The alert is modal without a loop: the callback runs on dismissal, and the final true makes
    // it delete itself, which nulls outcomeWindow.
    alert->enterModalState (true, onClose != nullptr ? juce::ModalCallbackFunction::create (std::move (onClose)) : nullptr,
                            true);
}

void UpdateCheck::showOutcome (UpdateCheckInfo::Outcome outcome)
{
    using Outcome = UpdateCheckInfo::Outcome;

    switch (outcome)
    {
        case Outcome::noConnection:
            openAlert (juce::MessageBoxIconType::InfoIcon, "Update Check", "Could not connect to server.", { "OK" }, {});
            break;

        case Outcome::newUpdate:
            // The callback may outlive this check and the about box: it holds copies only. A
            // window deleted before a click reports 0.
            openAlert (juce::MessageBoxIconType::QuestionIcon, "New Update available.", "Download now?", { "Yes", "No" },
                       [url = requestUrl, c = connections] (int result)
                       {
                           // 1 is the value of the first button, "Yes". The copied connections
                           // still refuse any address MakerAddresses does not allow.
                           if (result == 1)
                               c.openIfAllowed (url);
                       });
            break;

        case Outcome::upToDate:
            openAlert (juce::MessageBoxIconType::InfoIcon, "Update Check",
                       "No updates available. Your software is up-to-date.", { "OK" }, {});
            break;

        // Neither keyword was found, so no alert opens; the busy window is already gone.
        case Outcome::unknown:
            break;
    }
}
} // namespace ZaVoz
