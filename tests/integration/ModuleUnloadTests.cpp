#include "HostProbes.h"
#include "ModuleFixture.h"
#include "support/MessageLoop.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#if ! JUCE_WINDOWS
 #include <dlfcn.h>
#endif

using namespace Integration;

#if JUCE_LINUX
namespace
{
/** The names in a module's dynamic symbol table that it defines. */
std::set<juce::String> unloadTestDefinedDynamicSymbols (const juce::File& binary)
{
    juce::ChildProcess nm;
    std::set<juce::String> names;

    if (! nm.start (juce::StringArray { "nm", "-D", "--defined-only", binary.getFullPathName() }))
        return names;

    for (const auto& line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (line.trim().isNotEmpty())
            names.insert (juce::StringArray::fromTokens (line, false).strings.getLast());

    return names;
}

bool unloadTestIsMapped (const juce::File& binary)
{
    // The loader knows it (a reference is taken and given back), and its pages are mapped.
    if (void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD))
    {
        dlclose (handle);
        return true;
    }

    // (/proc files report a size of 0, so they are read line by line rather than through JUCE.)
    std::ifstream maps ("/proc/self/maps");
    const auto path = binary.getFullPathName().toStdString();

    for (std::string line; std::getline (maps, line);)
        if (line.find (path) != std::string::npos)
            return true;

    return false;
}

/** Waits for the threads of the process to come down to a count: a thread that has been told to
    stop and has left the module may still be finishing in the C library. */
bool unloadTestThreadsComeDownTo (int count)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (HostProbes::countThreads() <= count)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

/** The sockets the process has open. */
int unloadTestSocketCount()
{
    int sockets = 0;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        std::error_code error;
        sockets += std::filesystem::read_symlink (entry.path(), error).string().rfind ("socket:", 0) == 0 ? 1 : 0;
    }

    return sockets;
}

/** Which side of a VST3 instance a host lets go of last. The SDK's own hosting terminates both
    and releases the component last; a host may as well tear the processing side down first and
    the edit side after it, and then the connected controller holds the processor last. */
enum class Vst3LastRelease { component, controller };

/** One host session of the VST3 module without JUCE's hosting, which keeps every VST3 module it
    opened loaded until the host shuts down: entry, factory, a component and its controller
    connected, a few processed blocks, teardown, exit and unload. betweenReleases runs once the
    side released first is gone. */
void unloadTestRunVst3Session (const juce::File& binary, Vst3LastRelease last = Vst3LastRelease::component,
                               const std::function<void()>& betweenReleases = {})
{
    using namespace Steinberg;
    void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    const auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));

    IPluginFactory* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    PClassInfo info {};
    bool found = false;

    for (int32 i = 0; i < factory->countClasses() && ! found; ++i)
        found = factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;

    ASSERT_TRUE (found);
    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent_iid, (void**) &component), kResultOk);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    TUID controllerId {};
    Vst::IEditController* controller = nullptr;
    if (component->getControllerClassId (controllerId) == kResultOk
         && factory->createInstance (controllerId, Vst::IEditController_iid, (void**) &controller) == kResultOk)
        EXPECT_EQ (controller->initialize (nullptr), kResultOk);

    // Connected as hosts connect them: the controller then holds the processor too.
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;

    if (controller != nullptr
         && component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint) == kResultOk
         && controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint) == kResultOk)
    {
        EXPECT_EQ (componentPoint->connect (controllerPoint), kResultOk);
        EXPECT_EQ (controllerPoint->connect (componentPoint), kResultOk);
    }

    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor), kResultOk);
    constexpr int block = 256;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, 48000.0 };
    EXPECT_EQ (processor->setupProcessing (setup), kResultOk);
    EXPECT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    std::vector<float> samples (4 * block, 0.0f);
    samples[0] = 0.5f;
    float* inputs[] = { samples.data(), samples.data() + block };
    float* outputs[] = { samples.data() + 2 * block, samples.data() + 3 * block };
    Vst::AudioBusBuffers in {}, out {};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.channelBuffers32 = outputs;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;

    for (int b = 0; b < 20; ++b)
        EXPECT_EQ (processor->process (data), kResultOk);

    processor->setProcessing (false);
    component->setActive (false);
    processor->release();

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();

    const auto releaseController = [controller]
    {
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
    };

    const auto releaseComponent = [component]
    {
        component->terminate();
        component->release();
    };

    if (last == Vst3LastRelease::component)
        releaseController();
    else
        releaseComponent();

    if (betweenReleases)
        betweenReleases();

    if (last == Vst3LastRelease::component)
        releaseComponent();
    else
        releaseController();

    factory->release();
    EXPECT_TRUE (exit());
    EXPECT_EQ (dlclose (handle), 0) << dlerror();
}

/** One host session of the VST2 module through JUCE's hosting, which unloads a VST2 module with
    its last instance. The editor is open for a moment: what it starts must go with the module. */
void unloadTestRunVst2Session()
{
    auto plugin = load (Format::vst2, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    if (std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() })
    {
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setBounds (40, 40, 800, 494);
        window.addToDesktop (0);
        window.setVisible (true);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return editor->getWidth() == 800; }, 5000));
        TestSupport::pumpMessages (100);
        window.removeChildComponent (editor.get());
    }
    else
    {
        ADD_FAILURE() << "no editor";
    }

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        plugin->processBlock (buffer, midi);
    }

    plugin->releaseResources();
}
} // namespace
#endif

class ModuleUnload : public ::testing::TestWithParam<Format>
{
};

TEST_P (ModuleUnload, exportsOnlyItsEntryPoints)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "reads the ELF dynamic symbol table; tools/windows/check-modules.sh checks the Windows export tables";
   #else
    const std::set<juce::String> expected = GetParam() == Format::vst3
        ? std::set<juce::String> { "GetPluginFactory", "ModuleEntry", "ModuleExit" }
        : std::set<juce::String> { "VSTPluginMain", "main" };

    EXPECT_EQ (unloadTestDefinedDynamicSymbols (moduleBinary (GetParam())), expected);
   #endif
}

TEST_P (ModuleUnload, loadsAndUnloadsTwentyTimesLeavingNothingBehind)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "checks the Linux loader's mappings and the process's threads";
   #else
    const auto binary = moduleBinary (GetParam());

    if (unloadTestIsMapped (binary))
        GTEST_SKIP() << "an earlier test of this process left the module loaded (JUCE's VST3 hosting keeps its modules until shutdown): run this test in a process of its own, as CTest does";
    int baseline = 0;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        if (GetParam() == Format::vst3)
            unloadTestRunVst3Session (binary);
        else
            unloadTestRunVst2Session();

        if (::testing::Test::HasFatalFailure())
            return;

        ASSERT_FALSE (unloadTestIsMapped (binary)) << "the module stayed loaded";

        // The host's own lazily started threads are counted from the first round on; each later
        // round must leave no thread of the module behind.
        if (round == 0)
            baseline = HostProbes::countThreads();
        else
            ASSERT_TRUE (unloadTestThreadsComeDownTo (baseline)) << HostProbes::countThreads() << " threads, " << baseline << " before";
    }
   #endif
}

TEST (ModuleUnload, vst3KeepsJuceUpUntilItsProcessorIsGoneWhicheverSideTheHostReleasesLast)
{
   #if ! JUCE_LINUX
    GTEST_SKIP() << "reads the process's open files";
   #else
    const auto binary = moduleBinary (Format::vst3);

    if (unloadTestIsMapped (binary))
        GTEST_SKIP() << "an earlier test of this process left the module loaded: run this test in a process of its own, as CTest does";

    // JUCE's message loop in the module is a socket pair that its message queue writes one byte
    // into per message (with the X connection of the module's message thread beside it). The
    // processor's threads post into it: were it closed while they run, a post would write into a
    // socket whose peer is gone and SIGPIPE would end the host.
    const int hostSockets = unloadTestSocketCount();
    int threadsAfterFirstSession = 0;

    for (const auto last : { Vst3LastRelease::component, Vst3LastRelease::controller })
    {
        SCOPED_TRACE (last == Vst3LastRelease::component ? "component released last" : "controller released last");
        int socketsWithOneSideLeft = 0;
        unloadTestRunVst3Session (binary, last, [&] { socketsWithOneSideLeft = unloadTestSocketCount(); });

        if (::testing::Test::HasFatalFailure())
            return;

        EXPECT_GT (socketsWithOneSideLeft, hostSockets) << "JUCE's message loop closed while the processor still ran";
        EXPECT_EQ (unloadTestSocketCount(), hostSockets) << "JUCE's message loop stayed open after the processor was gone";
        EXPECT_FALSE (unloadTestIsMapped (binary));

        // The host's own lazily started threads are counted after the first session.
        if (last == Vst3LastRelease::component)
            threadsAfterFirstSession = HostProbes::countThreads();
        else
            EXPECT_TRUE (unloadTestThreadsComeDownTo (threadsAfterFirstSession)) << HostProbes::countThreads() << " threads, " << threadsAfterFirstSession << " before";
    }
   #endif
}

INSTANTIATE_TEST_SUITE_P (Formats, ModuleUnload, ::testing::Values (Format::vst3, Format::vst2), formatTestName);
