#include <gtest/gtest.h>

#include "ui/editor/UpdateCheck.h"

#include <cstdlib>
#include <thread>

using ZaVoz::MakerAddresses;
using ZaVoz::UpdateCheckInfo;

namespace
{
/** A one-connection HTTP server on the loopback interface: it reads the request, then sends its
    reply and closes, or (with no reply) keeps the connection open without a word. */
class UpdateCheckLocalServer : private juce::Thread
{
public:
    explicit UpdateCheckLocalServer (juce::String replyText) : juce::Thread ("Local update server"), reply (std::move (replyText))
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~UpdateCheckLocalServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::URL url() const { return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/check.php"); }

private:
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
            return;

        juce::String request;
        char buffer[512];
        while (! request.contains ("\r\n\r\n") && ! threadShouldExit())
        {
            if (connection->waitUntilReady (true, 50) != 1)
                continue;
            const int n = connection->read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            request += juce::String::fromUTF8 (buffer, n);
        }

        if (reply.isNotEmpty())
            connection->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        else
            while (! threadShouldExit())
                wait (20);
    }

    juce::StreamingSocket listener;
    const juce::String reply;
};
} // namespace

TEST (UpdateCheckInfo, requestAddressCarriesTheFourKeysInOrderWithEscapedValues)
{
    const juce::String page = "https://update.velmora.example/check.php";
    const auto platform = UpdateCheckInfo::getPlatformName();

    struct Case
    {
        const char* app;
        const char* version;
        const char* extra;
        juce::String query;
    };

    const Case cases[] = {
        // An empty value is written as the bare key, which servers read as an empty value.
        { "ZEP2Processor", "1.0.018", "", "app=ZEP2Processor&version=10018&add&platform=" + platform },
        // Separators and blanks inside values cannot break the query (or the shell command JUCE
        // opens a browser with); round brackets are legal in a query and stay.
        { "A&B=C", "2.0 beta", "$(id) x", "app=A%26B%3DC&version=20%20beta&add=%24(id)%20x&platform=" + platform },
        { "a\"b`c", "1..2", "x;y", "app=a%22b%60c&version=12&add=x%3By&platform=" + platform },
    };

    for (const auto& c : cases)
    {
        const auto url = UpdateCheckInfo (c.app, c.version, c.extra).getRequestUrl();
        EXPECT_EQ (url.toString (true), page + "?" + c.query) << c.app;
        EXPECT_TRUE (MakerAddresses::mayOpenInBrowser (url)) << c.app;
    }

   #if JUCE_WINDOWS
    EXPECT_EQ (platform, "win");
   #elif JUCE_LINUX
    EXPECT_EQ (platform, "linux");
   #endif
}

TEST (UpdateCheckInfo, answersAreReadByKeywordWithANewUpdateWinning)
{
    using Outcome = UpdateCheckInfo::Outcome;

    const std::pair<const char*, Outcome> cases[] = {
        { "", Outcome::noConnection },
        { "newUpdate", Outcome::newUpdate },
        { "<html>status: newUpdate 1.0.019</html>", Outcome::newUpdate },
        { "noUpdate newUpdate", Outcome::newUpdate },
        { "newUpdate noUpdate", Outcome::newUpdate },
        { "noUpdate", Outcome::upToDate },
        { "  noUpdate\r\n", Outcome::upToDate },
        { "404 Not Found", Outcome::unknown },
        { "NEWUPDATE", Outcome::unknown }, // keywords are case-sensitive
        { " ", Outcome::unknown },
    };

    for (const auto& [answer, expected] : cases)
        EXPECT_EQ (UpdateCheckInfo::evaluateAnswer (answer), expected) << "answer: '" << answer << "'";
}

TEST (MakerAddresses, onlyTheUpdatePageAndTheWebSiteMayBeOpened)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://update.velmora.example/check.php", true },
        { "https://update.velmora.example/check.php?app=x&version=1", true },
        { "https://www.velmora.example/", true },
        { "http://update.velmora.example/check.php", false },
        { "https://update.velmora.example/other.php", false },
        { "https://update.velmora.example.evil.test/check.php", false },
        { "https://www.velmora.example/download?file=x", false },
        { "file:///etc/passwd", false },
        { "", false },
    };

    for (const auto& [address, allowed] : cases)
        EXPECT_EQ (MakerAddresses::mayOpenInBrowser (juce::URL (address)), allowed) << address;

    // An address that is refused reaches no browser.
    int opened = 0;
    ZaVoz::UpdateCheckConnections connections;
    connections.openInBrowser = [&] (const juce::URL&) { ++opened; };
    EXPECT_FALSE (connections.openIfAllowed (juce::URL ("https://evil.test/check.php")));
    EXPECT_TRUE (connections.openIfAllowed (juce::URL (MakerAddresses::webSite)));
    EXPECT_EQ (opened, 1);
}

TEST (UpdateRequest, theWebRequestReadsTheAnswerAndGivesUpWhenCancelledOrRefused)
{
    // Loopback only: no test reaches the network (nor a proxy named in the environment).
   #if ! JUCE_WINDOWS
    for (const char* variable : { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" })
        unsetenv (variable);
   #endif
    UpdateCheckLocalServer answering ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nnoUpdate");
    EXPECT_EQ (ZaVoz::UpdateRequest::createWebRequest()->fetch (answering.url()), "noUpdate");

    // A server that never answers: a cancel from another thread ends the wait long before the
    // connection's own timeout would. (Windows aborts a pending WinINet request when its handle
    // is closed, which is what JUCE's cancel does, but Wine's WinINet, where the Windows tests
    // run, keeps waiting.)
   #if ! JUCE_WINDOWS
    UpdateCheckLocalServer silent ({});
    auto stuck = ZaVoz::UpdateRequest::createWebRequest();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::thread canceller ([&] { juce::Thread::sleep (200); stuck->cancel(); });
    EXPECT_EQ (stuck->fetch (silent.url()), "");
    canceller.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, ZaVoz::UpdateRequest::connectionTimeoutMs * 0.8);
   #else
    auto stuck = ZaVoz::UpdateRequest::createWebRequest();
    stuck->cancel();
   #endif

    // A later fetch on a cancelled request returns at once; so does a refused connection.
    EXPECT_EQ (stuck->fetch (answering.url()), "");
    juce::URL refused;
    {
        UpdateCheckLocalServer closed ("unused");
        refused = closed.url();
    }
    EXPECT_EQ (ZaVoz::UpdateRequest::createWebRequest()->fetch (refused), "");
}
