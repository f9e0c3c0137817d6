// Fuzz target bodies over readers that need the whole library: the settings file, the stored
// skin appearance and impulse files on disk rendered through the arrangement. Each input goes
// through the same entry the product uses, with files in a scratch folder of the process.

#include "FuzzTargets.h"

#include "engine/AudioSampleBufferZn.h"
#include "impulses/AudioFileArrangement.h"
#include "impulses/UntrustedXml.h"
#include "impulses/ValueTreeValidator.h"
#include "impulses/WellFormedUtf8.h"
#include "processor/PluginProperties.h"
#include "tests/impulses/CraftedImpulseFiles.h"
#include "tests/impulses/ImpulseTestSupport.h"
#include "tests/ui/skins/ProductSkinDescriptor.h"
#include "ui/skins/SkinDb.h"
#include "ui/skins/StandardSkin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace juce
{
// Defined by JUCE's message loop on Linux and Windows.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace ZEP2Fuzz
{
namespace
{
    /** A folder of this process for the files the targets write; removed at exit. */
    struct LibraryFuzzScratch
    {
        LibraryFuzzScratch()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zep2-fuzz-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~LibraryFuzzScratch() { folder.deleteRecursively(); }

        juce::File folder;
    };

    const juce::File& libraryFuzzScratch()
    {
        static LibraryFuzzScratch scratch;
        return scratch.folder;
    }

    /** The skin database and the properties file need a message thread: this one. Messages they
        post are run after each input, so that nothing piles up. */
    void libraryFuzzMessageThread()
    {
        static auto* messageManager = juce::MessageManager::getInstance();
        juce::ignoreUnused (messageManager);
    }

    void libraryFuzzRunPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** What a product processor does with the skin: standard skin, stored appearance, reset; and
        what it writes back when it goes. Returns the number of presets the appearance brought. */
    int libraryFuzzUseSkin (juce::PropertySet& properties)
    {
        const auto descriptor = SkinTest::productDescriptor();
        ZaVoz::SkinDb db;
        db->installStandardSkin (descriptor, ZaVoz::StandardSkin::getText());
        db->loadAppearance (descriptor, properties);
        const int presets = db->getPresetStore (descriptor).getNumPresets();
        db->resetToDefaultColours (descriptor);
        db->saveAppearance (descriptor, properties);
        return presets;
    }

    const char* const settingsApplication = "ZEP2 Processor";
    const char* const settingsFolder = "Velmora";

    struct LibraryFuzzFolderCallback : ZaVoz::FileAccessCallback
    {
        juce::String getReferencePath() override { return libraryFuzzScratch().getFullPathName(); }
        juce::Identifier getReferencePathType() override { return "FuzzScratch"; }
    };

    /** The readers choose a format by the file's extension: taken from the bytes' signature. */
    const char* impulseFileExtension (const std::uint8_t* data, size_t size)
    {
        auto startsWith = [data, size] (const char* magic)
        {
            const auto n = std::strlen (magic);
            return size >= n && std::memcmp (data, magic, n) == 0;
        };

        if (startsWith ("RIFF") || startsWith ("RF64"))
            return ".wav";
        if (startsWith ("FORM"))
            return ".aiff";
        if (startsWith ("fLaC"))
            return ".flac";
        if (startsWith ("OggS"))
            return ".ogg";
        if (startsWith ("ID3") || (size > 0 && data[0] == 0xff))
            return ".mp3";
        if (startsWith ("<"))
            return ".tovan";
        return ".tovan3";
    }
}

int settingsFile (const std::uint8_t* data, size_t size)
{
    libraryFuzzMessageThread();
    const auto root = libraryFuzzScratch().getChildFile ("settings");
    const auto file = ZaVoz::PluginProperties::findSettingsFile (root, settingsApplication, settingsFolder);

    if (! file.create().wasOk() || ! file.replaceWithData (data, size))
        return 0;

    bool refused = false;
    {
        ZaVoz::PluginProperties properties (settingsApplication, settingsFolder, root);
        refused = properties.getLoadError().isNotEmpty();

        if (refused && properties.getPropertiesFile().getAllProperties().size() != 0)
            __builtin_trap();

        libraryFuzzUseSkin (properties.getPropertiesFile());
        properties.setValue ("ScaleFactor", "1.25");
    } // saved here unless refused: JUCE parses every value again while saving

    libraryFuzzRunPendingMessages();

    if (refused)
    {
        juce::MemoryBlock after;
        if (! file.loadFileAsData (after) || after != juce::MemoryBlock (data, size))
            __builtin_trap();
    }
    else if (ZaVoz::PluginProperties::checkSettingsFile (file).isNotEmpty())
    {
        __builtin_trap();   // what was written would be refused next time
    }

    return 0;
}

int skinAppearance (const std::uint8_t* data, size_t size)
{
    // A value of the settings file is text JUCE read from the gated file: UTF-8.
    if (! ZaVoz::isWellFormedUtf8 (reinterpret_cast<const char*> (data), reinterpret_cast<const char*> (data + size)))
        return 0;

    libraryFuzzMessageThread();
    juce::PropertySet properties (true);
    const auto descriptor = SkinTest::productDescriptor();
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    properties.setValue (descriptor.getPropertyKey(), text);

    const int presets = libraryFuzzUseSkin (properties);
    libraryFuzzRunPendingMessages();

    // A refused text restores nothing.
    if (presets != 0 && ZaVoz::UntrustedXml::check (text, {}).isNotEmpty())
        __builtin_trap();

    // The next processor reads what this one wrote.
    if (ZaVoz::UntrustedXml::check (properties.getValue (descriptor.getPropertyKey()), {}).isNotEmpty())
        __builtin_trap();

    return 0;
}

int impulseFile (const std::uint8_t* data, size_t size)
{
    const auto file = libraryFuzzScratch().getChildFile (juce::String ("impulse") + impulseFileExtension (data, size));

    if (! file.replaceWithData (data, size))
        return 0;

    // The MP3 reader keys its decoder by the modification time (in whole seconds on some file
    // systems): every input is a new version of the file.
    static juce::int64 modified = juce::Time::currentTimeMillis();
    modified += 1000;
    file.setLastModificationTime (juce::Time (modified));

    static LibraryFuzzFolderCallback callback;
    ZaVoz::AudioFileArrangement arrangement (juce::Array<ZaVoz::FileAccessCallback*> { &callback });
    arrangement.addItem ({ ZaVoz::MultiPlatformFileLocation (file.getFullPathName(), {}, &callback), 1 });
    arrangement.addItem ({ ZaVoz::MultiPlatformFileLocation (file.getFullPathName(), {}, &callback), 0 });

    juce::String error;
    std::unique_ptr<ZaVoz::AudioSampleBufferZn> rendered (arrangement.renderToBuffer (48000.0, error));

    if (rendered == nullptr || rendered->getSizeInBytes() > ZaVoz::maxAudioDataBytes)
        __builtin_trap();

    return 0;
}

//==============================================================================
namespace
{
    bool writeLibrarySeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        return folder.createDirectory() && folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    juce::MemoryBlock textBytes (const std::string& text)
    {
        return { text.data(), text.size() };
    }

    /** An appearance as the product stores it: the standard skin's colours and a user preset. */
    juce::String storedAppearance()
    {
        libraryFuzzMessageThread();
        const auto descriptor = SkinTest::productDescriptor();
        juce::PropertySet properties (true);
        {
            ZaVoz::SkinDb db;
            db->installStandardSkin (descriptor, ZaVoz::StandardSkin::getText());
            db->getPresetStore (descriptor).addPreset (db->createSkinTree (descriptor), "Mine & \"quoted\" <one>");
            db->saveAppearance (descriptor, properties);
        }
        libraryFuzzRunPendingMessages();
        return properties.getValue (descriptor.getPropertyKey());
    }

    /** JUCE's Ogg writer numbers the stream at random: a fixed number (and each page's checksum
        again) keeps the seed the same from run to run. */
    void fixOggSerialNumber (juce::MemoryBlock& bytes)
    {
        auto* data = static_cast<std::uint8_t*> (bytes.getData());
        const auto size = bytes.getSize();

        for (size_t page = 0; page + 27 <= size && std::memcmp (data + page, "OggS", 4) == 0;)
        {
            const size_t segments = data[page + 26];
            size_t length = 27 + segments;
            for (size_t i = 0; i < segments && page + 27 + i < size; ++i)
                length += data[page + 27 + i];

            if (page + length > size)
                break;

            const std::uint32_t serial = 0x7a657032;
            std::memcpy (data + page + 14, &serial, 4);
            std::memset (data + page + 22, 0, 4);

            std::uint32_t crc = 0;
            for (size_t i = 0; i < length; ++i)
            {
                crc ^= (std::uint32_t) data[page + i] << 24;
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
            }

            for (int i = 0; i < 4; ++i)
                data[page + 22 + (size_t) i] = (std::uint8_t) (crc >> (8 * i));

            page += length;
        }
    }

    juce::MemoryBlock encoded (juce::AudioFormat& format, int numChannels, int numSamples, double rate, int bits,
                               int quality = 0)
    {
        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) numChannels,
                                        bits, {}, quality));
            if (writer == nullptr)
                return {};

            writer->writeFromAudioSampleBuffer (ImpulseTest::makeImpulse (numChannels, numSamples, 7), 0, numSamples);
        }
        return bytes;
    }
}

bool makeLibrarySeeds (const juce::File& root, const juce::File& mp3Fixture)
{
    bool ok = true;

    // The settings file as the product writes it, and damaged ones that hung or crashed JUCE's
    // XML parser while the plug-in was created.
    {
        const auto folder = root.getChildFile ("settingsFile");
        const auto scratch = libraryFuzzScratch().getChildFile ("seed-settings");
        {
            ZaVoz::PluginProperties properties (settingsApplication, settingsFolder, scratch);
            properties.setValue ("ScaleFactor", "1.5");
            properties.setValue ("OpenGLEnabled", "0");
            properties.setValue ("Appearance", storedAppearance());
        }
        juce::MemoryBlock valid;
        ok &= ZaVoz::PluginProperties::findSettingsFile (scratch, settingsApplication, settingsFolder).loadFileAsData (valid);
        ok &= writeLibrarySeed (folder, "valid", valid);

        const std::string value = "<PROPERTIES><VALUE name=\"ScaleFactor\" val=\"1.5\"/><VALUE name=\"Appearance\" val=\"";
        ok &= writeLibrarySeed (folder, "bad-pi-in-content", textBytes ("<PROPERTIES>=<?-\"?>=\n"));
        ok &= writeLibrarySeed (folder, "bad-utf8-lead-byte", textBytes ("<PROPERTIES>E\xff"));
        ok &= writeLibrarySeed (folder, "bad-utf8-after-declaration", textBytes ("<?<?xml>\xff"));
        ok &= writeLibrarySeed (folder, "bad-recursive-entity",
                                textBytes ("<!DOCTYPE x [<!ENTITY a \"&xa;\">]><PROPERTIES><VALUE name=\"k\" val=\"&a;\"/></PROPERTIES>"));
        ok &= writeLibrarySeed (folder, "bad-appearance-pi-in-content",
                                textBytes (value + "&lt;PROPERTIES&gt;=&lt;?-&quot;?&gt;=&#10;\"/></PROPERTIES>"));
        ok &= writeLibrarySeed (folder, "bad-appearance-recursive-entity",
                                textBytes (value + "&lt;!DOCTYPE x [&lt;!ENTITY a &quot;&amp;xa;&quot;&gt;]&gt;"
                                                   "&lt;CurrentState a=&quot;&amp;a;&quot;/&gt;\"/></PROPERTIES>"));
        ok &= writeLibrarySeed (folder, "bad-character-cut-at-8k",
                                textBytes ("<!--" + std::string (8187, 'x') + "\xe2\x82\xac--><PROPERTIES/>"));
        ok &= writeLibrarySeed (folder, "bad-surrogate-reference",
                                textBytes ("<PROPERTIES><VALUE name=\"k\" val=\"&#xD800;\"/></PROPERTIES>"));
    }

    // The stored skin appearance.
    {
        const auto folder = root.getChildFile ("skinAppearance");
        const auto appearance = storedAppearance();
        ok &= writeLibrarySeed (folder, "valid", juce::MemoryBlock (appearance.toRawUTF8(), appearance.getNumBytesAsUTF8()));
        ok &= writeLibrarySeed (folder, "bad-pi-in-content", textBytes ("<PROPERTIES>=<?-\"?>=\n"));
        ok &= writeLibrarySeed (folder, "bad-recursive-entity",
                                textBytes ("<!DOCTYPE x [<!ENTITY a \"&xa;\">]><CurrentState><Presets><Skin name=\"&a;\"/></Presets></CurrentState>"));
        ok &= writeLibrarySeed (folder, "bad-character-reference-beyond-unicode",
                                textBytes ("<CurrentState><Presets><Skin name=\"&#x7FFFFFFF;\"/></Presets></CurrentState>"));
    }

    // Impulse files of every kind the arrangement reads, and headers that claim more than the
    // file holds (these made the render allocate gigabytes).
    {
        const auto folder = root.getChildFile ("impulseFile");
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;

        ok &= writeLibrarySeed (folder, "wav-16bit-stereo", encoded (wav, 2, 64, 48000.0, 16));
        ok &= writeLibrarySeed (folder, "aiff-24bit-mono", encoded (aiff, 1, 64, 44100.0, 24));
        ok &= writeLibrarySeed (folder, "flac-16bit-stereo", encoded (flac, 2, 256, 48000.0, 16));
        auto oggBytes = encoded (ogg, 2, 1024, 44100.0, 16);
        fixOggSerialNumber (oggBytes);
        ok &= writeLibrarySeed (folder, "ogg-stereo", oggBytes);

        juce::MemoryBlock mp3;
        ok &= mp3Fixture.loadFileAsData (mp3);
        ok &= writeLibrarySeed (folder, "mp3-head", juce::MemoryBlock (mp3.getData(), juce::jmin<size_t> (mp3.getSize(), 3000)));

        ok &= writeLibrarySeed (folder, "tovan3-small", ImpulseTest::makeImpulseTreeData (ImpulseTest::makeImpulse (2, 64, 5), 96000.0));
        ok &= writeLibrarySeed (folder, "tovan-small", CraftedImpulseFiles::legacyImpulse ("44100", 64));

        ok &= writeLibrarySeed (folder, "bad-wav-8bit-at-1hz", CraftedImpulseFiles::wavAtOneHertz());
        ok &= writeLibrarySeed (folder, "bad-wav-claims-1gib", CraftedImpulseFiles::wavClaimingOneGigabyte());
        ok &= writeLibrarySeed (folder, "bad-aiff-claims-frames", CraftedImpulseFiles::aiffClaimingMoreFrames());
        ok &= writeLibrarySeed (folder, "bad-flac-claims-samples", CraftedImpulseFiles::flacClaimingMoreSamples());
        ok &= writeLibrarySeed (folder, "bad-tovan3-at-1hz",
                                ImpulseTest::makeImpulseTreeData (ImpulseTest::makeImpulse (1, 1000, 4), 1.0));
        ok &= writeLibrarySeed (folder, "bad-tovan-at-1hz", CraftedImpulseFiles::legacyImpulse ("1", 1000));
    }

    return ok;
}

} // namespace ZEP2Fuzz
