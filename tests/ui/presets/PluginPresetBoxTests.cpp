/*
 * Tests for PluginPresetBox: the order of its preset list, which files it lists, how it saves and
 * loads presets, and how it behaves when closed during a load. The fixture provides a temporary
 * root holding the preset folder "Test Presets", a processor factory and helpers that write and
 * snapshot presets. Files are put on disk before a box is built, so its listing includes them. A
 * plain rule-by-rule comparison, referencePresetOrder, is checked against both comparePresetFiles
 * and a real listing. The loading tests hold the processor at its gate so the box can be inspected
 * while a load is still in progress.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "processor/StateTestProduct.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/presets/PresetLoadTestSupport.h"
#include "ui/presets/PluginPresetBox.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h> // mkfifo
#endif

using namespace ZaVoz;
using TestSupport::GatedPresetProduct;
using TestSupport::PresetAudioFeeder;
using TestSupport::StateTestProduct;

namespace
{
struct PluginPresetBoxTest : public TestSupport::PresetLoaderTest
{
    // The name is handed to the loader fixture, which supplies root, folder and the processor
    // factory used by every test below.
    PluginPresetBoxTest() : PresetLoaderTest ("preset-box") {}

    // Tests write names with '/', so each one is turned into the platform's separator before it is
    // compared with the box's names; e.g. "Sub/Organ.TestPreset" becomes "Sub\Organ.TestPreset" on
    // Windows. An absent name gives -1, which the tests check with ASSERT_GE before using it as an
    // index.
    static int indexOf (const PluginPresetBox& box, const juce::String& presetName)
    {
        for (int i = 0; i < box.getNumPresets(); ++i)
            if (box.getPresetName (i) == presetName.replaceCharacter ('/', juce::File::getSeparatorChar()))
                return i;
        return -1;
    }
};

// This goes the opposite way from indexOf: backslashes become '/', so the expected lists are
// written once and hold on every platform.
std::vector<juce::String> presetNamesOf (const PluginPresetBox& box)
{
    std::vector<juce::String> names;
    for (int i = 0; i < box.getNumPresets(); ++i)
        names.push_back (box.getPresetName (i).replaceCharacter ('\\', '/'));
    return names;
}
} // namespace

//==================================================================================================
TEST (PluginPresetBoxOrder, presetsSortByGroupThenNameWithFactoryAndSnapshotsLast)
{
    // Nothing is created on disk here, so the comparison is exercised on paths alone.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("order");
    // The expected order, traced through the rules. "Pad.x" comes before "Pad extra.x" because a
    // stem that begins the other stem comes first. "Piano.x" and "piano.x" tie when case is
    // ignored, so the full path decides, and 'P' sorts before 'p'. "Piano 2" comes before "Piano
    // 10" because digit runs compare as numbers. "Factory Presets/Sub/Keys.x" is an ordinary group
    // because only a file's direct parent counts as special. Snapshot folders at any depth come
    // after the factory folder.
    const char* expected[] = {
        "Pad.x", "Pad extra.x", "Piano.x", "piano.x", "Piano 2.x", "Piano 10.x", // the folder itself
        "brass/Horn.x", "Factory Presets/Sub/Keys.x", "Strings/Viola.x", "Strings/violin.x", "Sub 9/a.x",
        "Sub 10/a.x",                                                           // groups by natural order
        "Factory Presets/Default.x", "Factory Presets/Cello.x",                 // factory, "Default." first
        "Snapshots/s1.x", "Strings/Snapshots/deep.x",                           // snapshot folders last
    };

    // The files are added in the expected order, so the index of each one is its correct position.
    juce::Array<juce::File> files;
    for (const auto* name : expected)
        files.add (folder.getChildFile (name));

    juce::Array<juce::File> shuffled (files);
    // The seed is fixed, so a failing shuffle repeats on every run.
    juce::Random random (7);
    // This is a Fisher–Yates shuffle: each position swaps with a random position at or below it.
    for (int i = shuffled.size() - 1; i > 0; --i)
        shuffled.swap (i, random.nextInt (i + 1));

    // std::sort needs a strict weak order, and a comparator that broke it could leave the files
    // out of order or fail outright.
    std::sort (shuffled.begin(), shuffled.end(), [&] (const juce::File& a, const juce::File& b)
               { return PluginPresetBox::comparePresetFiles (a, b, folder) < 0; });

    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (shuffled[i], files[i]) << expected[i];
}

// Every ordered pair and triple among 60 generated files is checked. Together these checks show
// that no two distinct files tie, that swapping the arguments flips the sign, and that the order
// is transitive. With such an order each file has exactly one place in the list.
TEST (PluginPresetBoxOrder, comparisonIsAStrictTotalOrder)
{
    // Names built to meet every rule and every tie: case, blank runs, leading zeros, digit runs,
    // punctuation, prefixes, "Default." in and outside the factory folder.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("order");
    // These include groups named like the special folders at deeper levels, groups that differ
    // only by case, and groups that differ only by blanks.
    const char* groups[] = { "", "Sub", "sub", "Sub 2", "Sub 10", "Factory Presets", "Snapshots", "a/Snapshots",
                             "Sub/Factory Presets", "sub  2" };
    const char* tokens[] = { "a", "A", "b", "0", "01", "1", "2", "10", " ", "  ", "-", "_", "Default.", "Default", "é" };

    juce::Random random (2024);
    juce::Array<juce::File> files;

    // addIfNotAlreadyThere skips repeated draws, so the loop stops only once there are 60 distinct
    // paths.
    while (files.size() < 60)
    {
        juce::String stem;
        for (int n = 1 + random.nextInt (3); --n >= 0;)
            stem << juce::String (juce::CharPointer_UTF8 (tokens[random.nextInt ((int) std::size (tokens))]));

        const juce::String group (groups[random.nextInt ((int) std::size (groups))]);
        files.addIfNotAlreadyThere (folder.getChildFile ((group.isEmpty() ? "" : group + "/") + stem + ".x"));
    }

    // The comparison works on indices, so the assertions below can name the files involved.
    const auto cmp = [&] (int i, int j) { return PluginPresetBox::comparePresetFiles (files[i], files[j], folder); };
    const int n = files.size();

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (cmp (i, i), 0) << files[i].getFullPathName();

        for (int j = 0; j < n; ++j)
        {
            if (i == j)
                continue;

            // Distinct files must never compare equal, even "Sub/a.x" and "sub/a.x", which the
            // final full-path tie-break keeps apart.
            ASSERT_NE (cmp (i, j), 0) << files[i].getFullPathName() << " | " << files[j].getFullPathName();
            // The result must be exactly negated, not just opposite in sign, when the arguments
            // are swapped.
            ASSERT_EQ (cmp (i, j), -cmp (j, i)) << files[i].getFullPathName() << " | " << files[j].getFullPathName();

            // Only pairs with i below j go on to the transitivity check. Every k above j must then
            // also be above i, which costs n³ = 216000 comparisons in the worst case.
            if (cmp (i, j) > 0)
                continue;

            for (int k = 0; k < n; ++k)
                if (cmp (j, k) < 0)
                    ASSERT_LT (cmp (i, k), 0) << files[i].getFullPathName() << " < " << files[j].getFullPathName()
                                              << " < " << files[k].getFullPathName();
        }
    }
}

namespace
{
/** The list order written out plainly with JUCE's file calls, rule by rule: the reference the
    box's own order is checked against. */
int referencePresetOrder (const juce::File& a, const juce::File& b, const juce::File& folder)
{
    // Files directly in the folder get an empty group. Others get their folder's path relative to
    // the preset folder, e.g. "Sub/Deeper".
    const auto groupOf = [&] (const juce::File& f)
    {
        const auto parent = f.getParentDirectory();
        return parent == folder ? juce::String() : parent.getRelativePathFrom (folder);
    };
    // Results are reduced to -1, 0 or 1, because the checks below require comparePresetFiles to
    // return exactly the same values.
    const auto sign = [] (int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };

    // "Snapshots" is checked first, so a snapshot file sorts after even a factory file. Only the
    // direct parent's name counts, so "a/Snapshots/x" is a snapshot file and "Sub/Factory
    // Presets/x" is a factory file.
    for (const char* lastFolder : { "Snapshots", "Factory Presets" })
    {
        const bool inA = a.getParentDirectory().getFileName() == lastFolder;
        const bool inB = b.getParentDirectory().getFileName() == lastFolder;

        if (inA != inB)
            return inA ? 1 : -1;

        // Inside the factory folder, a name starting with "Default." goes first: "Default.x" comes
        // before "Cello.x", but "Defaults.x" has no such priority.
        if (inA && juce::String (lastFolder) == "Factory Presets"
            && a.getFileName().startsWith ("Default.") != b.getFileName().startsWith ("Default."))
            return a.getFileName().startsWith ("Default.") ? -1 : 1;
    }

    // Group and stem are compared only after the special folders have been decided.
    const auto groupA = groupOf (a), groupB = groupOf (b);

    if (groupA != groupB)
    {
        // Top-level files come before any group.
        if (groupA.isEmpty() || groupB.isEmpty())
            return groupA.isEmpty() ? -1 : 1;

        // Groups compare naturally without regard to case. A tie such as "Sub" against "sub" falls
        // to a case-sensitive comparison, which puts "Sub" first.
        const int natural = groupA.compareNatural (groupB, false);
        return natural != 0 ? sign (natural) : sign (groupA.compare (groupB));
    }

    const auto stemA = a.getFileNameWithoutExtension(), stemB = b.getFileNameWithoutExtension();

    // When one stem begins the other, the shorter file name comes first. For example, "Pad.x" (5
    // characters) comes before "Pad extra.x" (11), whatever the natural order of the blank against
    // the dot would say.
    if (a.getFileName().length() != b.getFileName().length() && (stemA.startsWith (stemB) || stemB.startsWith (stemA)))
        return a.getFileName().length() < b.getFileName().length() ? -1 : 1;

    const int natural = stemA.compareNatural (stemB, false);
    // Two different files always have different full paths, so the last step never returns 0 for
    // distinct files.
    return natural != 0 ? sign (natural) : sign (a.getFullPathName().compare (b.getFullPathName()));
}
} // namespace

TEST_F (PluginPresetBoxTest, theListOfAMixedLibraryFollowsTheOrderRulesExactly)
{
    // Names built to meet every rule and every tie, in folders at several depths (some named
    // like the special ones), as files on disk.
    const char* groups[] = { "", "Sub", "sub", "Sub 2", "Sub 10", "Factory Presets", "Snapshots", "a/Snapshots",
                             "Sub/Factory Presets", "sub  2", "Sub/Deeper", "Bank 9", "Bank 10" };
    // Blanks and digits as the natural order takes them, ASCII or not (no-break and ideographic
    // spaces, a superscript two, an accented capital).
    const char* tokens[] = { "a", "A", "b", "0", "01", "1", "2", "10", " ", "-", "_", "Default.", "Default", "é",
                             "  ", "007", "\xc3\x89", "\xc2\xa0", "\xe3\x80\x80", "\xc2\xb2" };

    // The processor is made before any file is written, and the box is built only after all 200
    // files exist.
    auto p = makeProcessor();
    juce::Random random (41);

    for (int n = 0; n < 200; ++n)
    {
        juce::String stem;
        for (int k = 1 + random.nextInt (3); --k >= 0;)
            stem << juce::String (juce::CharPointer_UTF8 (tokens[random.nextInt ((int) std::size (tokens))]));

        const juce::String group (groups[random.nextInt ((int) std::size (groups))]);
        // Random draws can repeat a name, and creating an existing file succeeds, so fewer than
        // 200 distinct files may result.
        ASSERT_TRUE (folder.getChildFile ((group.isEmpty() ? "" : group + "/") + stem + ".TestPreset").create().wasOk());
    }

    // The box scans the folder once it is built, after the disk is fully populated.
    PluginPresetBox box (*p);

    // On a file system that ignores case some names above are one file: the files are what is there.
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.TestPreset");
    // The disk listing is sorted by the reference rules, giving the order the box must reproduce
    // entry for entry.
    std::sort (files.begin(), files.end(), [&] (const juce::File& a, const juce::File& b)
               { return referencePresetOrder (a, b, folder) < 0; });

    ASSERT_EQ (box.getNumPresets(), files.size());

    for (int i = 0; i < files.size(); ++i)
    {
        const auto parent = files[i].getParentDirectory();
        // A preset's name is its path relative to the preset folder, with the platform's separator
        // and with the extension kept.
        ASSERT_EQ (box.getPresetName (i), files[i].getRelativePathFrom (folder)) << i;
        // The group is empty for top-level files and the relative folder path otherwise, matching
        // groupOf in the reference.
        EXPECT_EQ (box.getPresetGroupName (i), parent == folder ? juce::String() : parent.getRelativePathFrom (folder)) << i;
        // The file name is the stem only, without folder or extension.
        EXPECT_EQ (box.getPresetFileName (i), files[i].getFileNameWithoutExtension()) << i;
    }

    // The comparison offered for two files agrees with the rules on every pair.
    for (const auto& a : files)
        for (const auto& b : files)
            ASSERT_EQ (PluginPresetBox::comparePresetFiles (a, b, folder), referencePresetOrder (a, b, folder))
                << a.getFullPathName() << " | " << b.getFullPathName();
}

//==================================================================================================
TEST_F (PluginPresetBoxTest, listHoldsRegularPresetFilesBelowTheFolderAndSkipsEverythingElse)
{
    auto p = makeProcessor();
    // This escaped name is expected to be shown to the user as "a/z", as getDisplayName checks
    // below.
    ASSERT_TRUE (folder.getChildFile ("b.TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("a__slash__z.TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Sub/Deeper/c.TestPreset").create().wasOk());
    // The wrong extension, a directory carrying the preset extension, hidden entries, a FIFO and a
    // link cycle are all expected to be left out of the list.
    ASSERT_TRUE (folder.getChildFile ("notes.txt").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("Folder.TestPreset").createDirectory().wasOk());
   #if ! JUCE_WINDOWS
    ASSERT_TRUE (folder.getChildFile (".hidden.TestPreset").create().wasOk());
    ASSERT_TRUE (folder.getChildFile (".hiddenFolder/d.TestPreset").create().wasOk());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe.TestPreset").getFullPathName().toRawUTF8(), 0600), 0);
    // This link points to the preset folder from inside it, so a scan that followed it without
    // limit would never finish.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Sub/loop"), false)); // a cycle
   #endif

    PluginPresetBox box (*p);

    // Only regular preset files outside hidden entries are listed, plus the factory default the
    // processor provides.
    EXPECT_EQ (presetNamesOf (box), (std::vector<juce::String> { "a__slash__z.TestPreset", "b.TestPreset",
                                                                 "Sub/Deeper/c.TestPreset",
                                                                 "Factory Presets/Default.TestPreset" }));
    EXPECT_EQ (box.getPresetGroupName (0), "");
    // The group of a nested file is its whole relative folder path, not just the innermost folder.
    EXPECT_EQ (box.getPresetGroupName (2).replaceCharacter ('\\', '/'), "Sub/Deeper");
    EXPECT_EQ (box.getPresetFileName (2), "c");
    EXPECT_EQ (box.getDisplayName (box.getPresetFileName (0)), "a/z");
    EXPECT_FALSE (box.isFactoryPreset (2));
    // Only entries in the "Factory Presets" folder are marked as factory presets.
    EXPECT_TRUE (box.isFactoryPreset (3));
    // Index 4 is past the end of the list and -1 is before its start; both give empty strings
    // rather than failing.
    EXPECT_EQ (box.getPresetName (4), "");
    EXPECT_EQ (box.getPresetGroupName (-1), "");
    EXPECT_EQ (box.getAddButton().getButtonText(), "add  Preset");

    // A deleted entry goes with its file; an index outside the list only rescans.
    ASSERT_TRUE (folder.getChildFile ("e.TestPreset").create().wasOk());
    box.deletePreset (1);
    // An index outside the list deletes nothing, as the file counts in the expected list show.
    box.deletePreset (99);
    EXPECT_FALSE (folder.getChildFile ("b.TestPreset").exists());
    EXPECT_EQ (presetNamesOf (box), (std::vector<juce::String> { "a__slash__z.TestPreset", "e.TestPreset",
                                                                 "Sub/Deeper/c.TestPreset",
                                                                 "Factory Presets/Default.TestPreset" }));

    // Without a preset folder the list is empty.
    StateTestProduct noFolder;
    // A product made with default options has no preset folder, so the box lists nothing and has
    // nothing to reveal.
    PluginPresetBox empty (noFolder);
    EXPECT_EQ (empty.getNumPresets(), 0);
    EXPECT_EQ (empty.getFileToReveal(), juce::File());
}

TEST_F (PluginPresetBoxTest, linksAreFollowedButEveryRealFolderIsEnteredAndEveryPresetListedOnce)
{
    // "alias" gives the temporary root, and the preset folder in it, a second name that a link's
    // target compared as text never matches.
    ASSERT_TRUE (root.getChildFile ("Outside/Hall.TestPreset").create().wasOk());
    ASSERT_TRUE (root.getChildFile ("Outside/Inner/Solo.TestPreset").create().wasOk());
    // Without links none of the cases can be set up, so the test is skipped rather than failed.
    if (! root.createSymbolicLink (root.getChildFile ("alias"), false))
        GTEST_SKIP() << "this file system makes no links";

    struct Link { const char* name; const char* target; }; // in the preset folder; below root (or absolute)
    struct Case
    {
        const char* name;
        std::vector<Link> links;
        std::vector<juce::String> expected;
    };

    // This is the plain library. Any case whose links add only cycles or duplicates must leave
    // exactly this list.
    const std::vector<juce::String> eachOnce { "Piano.TestPreset", "Sub/Organ.TestPreset",
                                               "Factory Presets/Default.TestPreset" };
    // Each case names what it expects: links reaching the same real folder twice are entered once,
    // and links to content outside the preset folder are listed under the first link's name.
    // Folders that contain the preset folder, including the file system's root, are never entered.
    const Case cases[] = {
        { "two links to an alias of the preset folder",
          { { "Factory Presets/a", "alias/Test Presets" }, { "Factory Presets/b", "alias/Test Presets" } }, eachOnce },
        { "loops deep inside, plain and through the alias",
          { { "Sub/Deep/Deeper/up", "Test Presets/Sub" }, { "Sub/Deep/Deeper/round", "alias/Test Presets/Sub/Deep" } },
          eachOnce },
        { "links to a folder and a preset inside: listed where they really are",
          { { "Also Sub", "Test Presets/Sub" }, { "Sub/Piano again.TestPreset", "Test Presets/Piano.TestPreset" } },
          eachOnce },
        { "a folder outside: listed under the first link's name, once",
          { { "Packs", "Outside" }, { "Sub/Packs again", "alias/Outside" } },
          { "Piano.TestPreset", "Packs/Hall.TestPreset", "Packs/Inner/Solo.TestPreset", "Sub/Organ.TestPreset",
            "Factory Presets/Default.TestPreset" } },
        { "a preset outside: listed under the link's name",
          { { "Solo.TestPreset", "Outside/Inner/Solo.TestPreset" } },
          { "Piano.TestPreset", "Solo.TestPreset", "Sub/Organ.TestPreset", "Factory Presets/Default.TestPreset" } },
        { "folders that hold the preset folder, also under another name and the file system's root: not entered",
          { { "Sub/up", "" }, { "Sub/Deep/alias", "alias" }, { "Factory Presets/root", "/" } }, eachOnce },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively(); // links inside go, their targets stay
        ASSERT_TRUE (folder.getChildFile ("Piano.TestPreset").create().wasOk());
        ASSERT_TRUE (folder.getChildFile ("Sub/Organ.TestPreset").create().wasOk());

        for (const auto& link : c.links)
        {
            const auto file = folder.getChildFile (link.name);
            // Links such as "Sub/Deep/Deeper/up" need their parent folders in place before they
            // can be created.
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (juce::File::createSymbolicLink (file, root.getChildFile (link.target).getFullPathName(), false))
                << link.name;
        }

        // A fresh processor is made for each case after the folder is rebuilt. The expected lists
        // show the factory default back in place.
        auto p = makeProcessor();
        PluginPresetBox box (*p);
        EXPECT_EQ (presetNamesOf (box), c.expected);
        // In every case the factory default stays last, so no link target is mistaken for the
        // factory folder.
        EXPECT_TRUE (box.isFactoryPreset (box.getNumPresets() - 1));
    }
}

TEST_F (PluginPresetBoxTest, savedPresetsStayInsideTheFolderAndNeverTouchAnExistingFile)
{
    auto p = makeProcessor();
    // A non-default value makes the saved state distinct, so its bytes are compared against this
    // exact state.
    p->productValue = 42;
    const auto state = p->state();

    // With "Piano" taken, a save under that name must pick "Piano (1)".
    ASSERT_TRUE (folder.getChildFile ("Piano.TestPreset").replaceWithText ("old piano"));
    ASSERT_TRUE (folder.getChildFile ("Full.TestPreset").replaceWithText ("full"));
    // "Full" and "Full (1)" to "Full (99)" are all taken, so the next free name is "Full (100)":
    // counting continues past two digits.
    for (int n = 1; n <= 99; ++n)
        ASSERT_TRUE (folder.getChildFile ("Full (" + juce::String (n) + ").TestPreset").replaceWithText ("full " + juce::String (n)));
   #if ! JUCE_WINDOWS
    // A dangling link is a taken name too: writing through it would create a file elsewhere.
    ASSERT_TRUE (root.getChildFile ("elsewhere").createSymbolicLink (folder.getChildFile ("Link.TestPreset"), false));
   #endif

    PluginPresetBox box (*p);
    // The bytes of every existing file are recorded, so any overwrite shows up later.
    const auto before = snapshot (folder);
    const auto rootBefore = root.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

    struct Case
    {
        const char* name;
        juce::String group;
        juce::String expected; // relative to the folder; empty: refused
    };

    // Separators are escaped rather than used as folders; "~x" stays a literal name. Dot names,
    // empty names, names that climb out of the folder and a top-level "Snapshots" are refused,
    // while "Snapshots" inside the Snapshots group is allowed.
    const Case cases[] = {
        { "a/b", "", "a__slash__b.TestPreset" },
        { "a\\b", "", "a__backslash__b.TestPreset" },
        { "~x", "", "~x.TestPreset" },
        { "Piano", "", "Piano (1).TestPreset" },
        { "Full", "", "Full (100).TestPreset" },
        { "..", "", "" },
        { "../x", "", "" },
        { ".hidden", "", "" },
        { "", "", "" },
        { "Snapshots", "", "" },
        { "Snapshots", "Snapshots", "Snapshots/Snapshots.TestPreset" },
        { "x", "../Outside", "" },
        { "x", "Sub/../..", "" },
       #if ! JUCE_WINDOWS
        { "Link", "", "Link (1).TestPreset" },
       #endif
    };

    for (const auto& c : cases)
    {
        // Each save must add exactly one file when it succeeds and none when it is refused.
        const auto countBefore = folder.findChildFiles (juce::File::findFiles, true, "*").size();
        const bool saved = box.savePreset (c.name, c.group);
        EXPECT_EQ (saved, c.expected.isNotEmpty()) << c.name;

        const auto countAfter = folder.findChildFiles (juce::File::findFiles, true, "*").size();
        EXPECT_EQ (countAfter, countBefore + (saved ? 1 : 0)) << c.name;

        if (saved)
        {
            // Not getChildFile, which would take "~x" for a home folder.
            const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString()
                                   + c.expected.replaceCharacter ('/', juce::File::getSeparatorChar()));
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes)) << c.name;
            EXPECT_EQ (bytes, state) << c.name;
            // A saved preset is listed immediately, without a new box.
            EXPECT_GE (indexOf (box, c.expected), 0) << c.name; // listed after the save
        }
    }

    // Nothing was written beside the folder, no existing byte changed, no temporary file is left.
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"), rootBefore);
   #if ! JUCE_WINDOWS
    EXPECT_FALSE (juce::File ("~x.TestPreset").exists()); // where getChildFile would have put "~x"
   #endif
    const auto after = snapshot (folder);
    // Every file present before the saves still holds its original bytes.
    for (const auto& [path, bytes] : before)
        EXPECT_EQ (after.at (path), bytes) << path;
    // No ".tmp" file may remain after any save, whether it succeeded or was refused.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);

    // Through the naming dialog: a refused name is not marked as the active preset.
    p->setActivePreset ("Piano.TestPreset");
    p->setActivePresetModified (true);
    box.getNameInputBox().getTextEditor().setText ("..");
    box.handleCommandMessage (PresetBox::presetNameEntered);
    EXPECT_EQ (p->getActivePreset(), "Piano.TestPreset");
    EXPECT_TRUE (p->isActivePresetModified());

    box.getNameInputBox().getTextEditor().setText ("a/b");
    box.handleCommandMessage (PresetBox::presetNameEntered);
    EXPECT_TRUE (folder.getChildFile ("a__slash__b (1).TestPreset").existsAsFile());
    // The active preset keeps the name that was typed, while the file on disk got " (1)" because
    // "a__slash__b" was already taken by the first save.
    EXPECT_EQ (p->getActivePreset(), "a/b"); // the typed name; the file got the number
    EXPECT_FALSE (p->isActivePresetModified());
}

TEST_F (PluginPresetBoxTest, aTopLevelSnapshotsNameIsWrittenOnlyWithANumberWhenTheListHasPresets)
{
    auto p = makeProcessor();
    // With the factory folder removed the list starts empty.
    folder.getChildFile ("Factory Presets").deleteRecursively();
    PluginPresetBox box (*p);
    ASSERT_EQ (box.getNumPresets(), 0);

    // The first "Snapshots" is typed while the list is empty and writes nothing. "Factory Presets"
    // is then saved as an ordinary top-level file. The second "Snapshots" is typed once the list
    // holds a preset, and is written as "Snapshots (1)".
    for (const char* name : { "Snapshots", "Factory Presets", "Snapshots" })
    {
        box.getNameInputBox().getTextEditor().setText (name);
        box.handleCommandMessage (PresetBox::presetNameEntered);
    }

    EXPECT_EQ (presetNamesOf (box), (std::vector<juce::String> { "Factory Presets.TestPreset",
                                                                 "Snapshots (1).TestPreset" }));
}

//==================================================================================================
TEST_F (PluginPresetBoxTest, aPresetLoadsOnItsThreadBehindTheOverlayWithFadesAndDropsASecondRequest)
{
    auto p = makeProcessor();
    // The two presets hold different gain and value pairs, so the result shows which one actually
    // loaded.
    writePreset (*p, folder.getChildFile ("First.TestPreset"), 0.9f, 7);
    writePreset (*p, folder.getChildFile ("Second.TestPreset"), 0.1f, 3);
    p->prepare (48000.0, 256);
    // The feeder runs audio through the prepared processor, so the fade-out and the return to full
    // level can be observed.
    PresetAudioFeeder audio (*p);

    PluginPresetBox box (*p);
    // The box is given bounds and made visible so the overlay's size and hit testing can be
    // checked. handleUpdateNowIfNeeded applies any pending update at once.
    box.setBounds (0, 0, 300, 400);
    box.setVisible (true);
    box.handleUpdateNowIfNeeded();
    const int first = indexOf (box, "First.TestPreset"), second = indexOf (box, "Second.TestPreset");
    ASSERT_GE (first, 0);

    // With the gate closed, the restore blocks on the box's thread. The restoring event shows that
    // the load has reached that point.
    p->gate.reset();
    box.selectPreset (first);
    ASSERT_TRUE (p->restoring.wait (5000));

    // Loading: the output faded to silence before the suspension, the overlay covers the box.
    EXPECT_TRUE (audio.sawSilenceWhileRunning.load());
    EXPECT_TRUE (p->isSuspended());
    EXPECT_TRUE (box.isThreadRunning());
    EXPECT_EQ (box.getThreadName(), "Preset setter");
    EXPECT_TRUE (box.getWaitComponent().isVisible());
    EXPECT_TRUE (box.getWaitComponent().getSpinner().isSpinning());
    EXPECT_EQ (box.getWaitComponent().getBounds(), box.getLocalBounds());
    // The overlay covers the whole box, so clicks on the list land on it instead.
    EXPECT_EQ (box.getComponentAt (20, 100), &box.getWaitComponent()); // clicks do not reach the list
    // The active preset is set when the request is accepted, before the load has finished.
    EXPECT_EQ (p->getActivePreset(), "First.TestPreset");

    // A second request while the first loads is dropped and not marked.
    box.selectPreset (second);
    EXPECT_EQ (p->getActivePreset(), "First.TestPreset");

    p->gate.signal();
    // Once the gate opens, the overlay hides and the fade-ins run down to zero.
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return ! box.getWaitComponent().isVisible(); }, 5000));
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getPendingFadeIns() == 0; }, 5000));
    EXPECT_FALSE (box.getWaitComponent().getSpinner().isSpinning());

    // The file's state came in; the second one never loaded; the output comes back.
    EXPECT_FLOAT_EQ (p->gain->get(), 0.9f);
    EXPECT_EQ (p->productValue.load(), 7);
    EXPECT_TRUE (TestSupport::pumpUntil ([&] { return audio.outputAtFullLevel(); }, 5000));

    // The next request is taken once the load has ended.
    box.selectPreset (second);
    EXPECT_EQ (p->getActivePreset(), "Second.TestPreset");
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getPendingFadeIns() == 0 && ! box.isThreadRunning(); }, 5000));
    EXPECT_EQ (p->productValue.load(), 3);
}

TEST_F (PluginPresetBoxTest, aStepWithoutAnActivePresetLoadsOnlyTheSecondPreset)
{
    auto p = makeProcessor();
    writePreset (*p, folder.getChildFile ("A.TestPreset"), 0.9f, 1);
    writePreset (*p, folder.getChildFile ("B.TestPreset"), 0.1f, 2);

    PluginPresetBox box (*p);
    // The names sort as "A" then "B", so B sits at index 1.
    ASSERT_EQ (indexOf (box, "B.TestPreset"), 1);
    ASSERT_TRUE (p->getActivePreset().isEmpty());
    const int restores = p->restoreCount.load();

    // Held at the gate: a load of the first preset would still run when the step asks for its own.
    p->gate.reset();
    // With no active preset, a forward step goes straight to index 1.
    box.stepPreset (true);
    ASSERT_TRUE (p->restoring.wait (5000));
    EXPECT_EQ (p->getActivePreset(), "B.TestPreset");

    p->gate.signal();
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getPendingFadeIns() == 0 && ! box.isThreadRunning(); }, 5000));
    EXPECT_EQ (p->productValue.load(), 2);
    // Exactly one restore happened, which shows that preset A was never loaded.
    EXPECT_EQ (p->restoreCount.load(), restores + 1); // the first preset never loaded
}

TEST_F (PluginPresetBoxTest, anEmptyDefaultFileRestoresTheDefaultsAtOnceAndAFilledOneLoadsLikeAnyPreset)
{
    auto p = makeProcessor();
    // The defaults are stored and then changed, so their return is visible afterwards.
    p->storeDefaultState();
    p->gain->setValue (0.8f);
    p->productValue = 5;

    PluginPresetBox box (*p);
    const int defaults = indexOf (box, "Factory Presets/Default.TestPreset");
    ASSERT_GE (defaults, 0);

    // The default file is empty, so the defaults come back synchronously: no thread, no overlay
    // and no pending fade-ins.
    box.selectPreset (defaults);
    EXPECT_FLOAT_EQ (p->gain->get(), 0.5f);
    EXPECT_EQ (p->productValue.load(), 0);
    EXPECT_FALSE (box.isThreadRunning());
    EXPECT_FALSE (box.getWaitComponent().isVisible());
    EXPECT_EQ (box.getPendingFadeIns(), 0);
    EXPECT_EQ (p->getActivePreset().replaceCharacter ('\\', '/'), "Factory Presets/Default.TestPreset");

    // Once the file holds a state, selecting it goes through the thread and the overlay like any
    // other preset.
    writePreset (*p, folder.getChildFile ("Factory Presets/Default.TestPreset"), 0.25f, 9);
    box.selectPreset (defaults);
    EXPECT_TRUE (box.getWaitComponent().isVisible());
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getPendingFadeIns() == 0 && ! box.isThreadRunning(); }, 5000));
    EXPECT_FLOAT_EQ (p->gain->get(), 0.25f);
    EXPECT_EQ (p->productValue.load(), 9);
}

TEST_F (PluginPresetBoxTest, closingTheBoxDuringALoadWaitsForItAndBringsTheOutputBack)
{
    /** Opens the gate only once the box's destruction has begun. */
    struct ClosingBox : public PluginPresetBox
    {
        // The event is signalled when destruction of the box begins.
        ClosingBox (ZNAudioProcessor& p, juce::WaitableEvent& e) : PluginPresetBox (p), closing (e) {}
        ~ClosingBox() override { closing.signal(); }
        juce::WaitableEvent& closing;
    };

    // The box is closed at two different moments: while the load is still running, and after the
    // load has finished but before its command has reached the box.
    for (const auto when : { TestSupport::LoaderClosed::stillLoading, TestSupport::LoaderClosed::loadedButCommandNotDelivered })
    {
        SCOPED_TRACE (when == TestSupport::LoaderClosed::stillLoading ? "still loading" : "command not delivered");
        auto p = makeProcessor();
        writePreset (*p, folder.getChildFile ("Preset.TestPreset"), 0.9f, 7);
        p->prepare (48000.0, 256);

        juce::WaitableEvent closing;
        // The lambda starts a load of the only preset and reports true; the helper then closes the
        // box at the chosen moment.
        TestSupport::closeLoaderDuringALoad<ClosingBox> (*p, std::make_unique<ClosingBox> (*p, closing), closing,
            [] (ClosingBox& box) { box.selectPreset (indexOf (box, "Preset.TestPreset")); return true; }, when);
    }
}

TEST_F (PluginPresetBoxTest, theFolderButtonShowsTheFirstEntryOrTheFolderItself)
{
    auto p = makeProcessor();
    PluginPresetBox box (*p);
    // The same box is used throughout, so its answer is seen to follow the disk without a rescan.
    EXPECT_EQ (box.getFileToReveal(), folder.getChildFile ("Factory Presets"));

    folder.getChildFile ("Factory Presets").deleteRecursively();
    EXPECT_EQ (box.getFileToReveal(), folder);

    // Even after the preset folder itself is deleted, the answer is that folder's path and not an
    // empty file.
    folder.deleteRecursively();
    EXPECT_EQ (box.getFileToReveal(), folder);
}

#if ! JUCE_WINDOWS // Windows names are UTF-16: no such name reaches a listing there
// Names a check that refused every byte from 0x80 on would lose: two-, three- and four-byte forms
// and the lowest three-byte and highest four-byte sequences.
TEST_F (PluginPresetBoxTest, wellFormedNonAsciiNamesAreSavedListedAndLoadedInTheFolderAndAmongTheFactoryPresets)
{
    const std::string names[] = { "Caf\xc3\xa9", "\xe2\x82\xac 1", "Horn \xf0\x9f\x8e\xba", "\xe0\xa0\x80",
                                  "\xf4\x8f\xbf\xbf" };
    // Every name is saved both at the top level and in the factory folder.
    const juce::String groups[] = { {}, "Factory Presets" };

    auto p = makeProcessor();
    PluginPresetBox box (*p);

    // Each save stores a different value, from 1 to 10, so each later load can be checked against
    // the file it came from.
    int value = 0;
    for (const auto& group : groups)
    {
        for (const auto& raw : names)
        {
            const auto name = juce::String::fromUTF8 (raw.c_str());
            p->productValue = ++value;
            ASSERT_TRUE (box.savePreset (name, group)) << raw;

            // On disk under the name's own bytes, listed under its own name and group.
            const auto subFolder = group.isEmpty() ? std::string() : group.toStdString() + "/";
            // std::filesystem::u8path checks the exact UTF-8 bytes on disk, independently of
            // JUCE's string conversion.
            EXPECT_TRUE (std::filesystem::is_regular_file (std::filesystem::u8path (
                folder.getFullPathName().toStdString() + "/" + subFolder + raw + ".TestPreset"))) << raw;

            const int index = indexOf (box, (group.isEmpty() ? "" : group + "/") + name + ".TestPreset");
            ASSERT_GE (index, 0) << raw;
            EXPECT_EQ (box.getPresetFileName (index), name);
            EXPECT_EQ (box.getPresetGroupName (index), group);
        }
    }

    // The value is reset, and the presets are loaded in the same order they were saved, so they
    // must yield 1 to 10 again.
    p->productValue = 0;
    value = 0;
    for (const auto& group : groups)
    {
        for (const auto& raw : names)
        {
            const auto name = juce::String::fromUTF8 (raw.c_str());
            box.selectPreset (indexOf (box, (group.isEmpty() ? "" : group + "/") + name + ".TestPreset"));
            ASSERT_TRUE (TestSupport::pumpUntil ([&] { return box.getPendingFadeIns() == 0 && ! box.isThreadRunning(); }, 5000));
            EXPECT_EQ (p->productValue.load(), ++value) << raw;
        }
    }
}

TEST_F (PluginPresetBoxTest, namesThatAreNotUtf8StayOutOfEveryListingAndAreLeftAsTheyAre)
{
    // Raw names as archives and other systems leave them. An overlong NUL decodes to a
    // terminator, an overlong "A" to one byte fewer than it holds: either overran the heap when
    // a listing made a name of it.
    const std::string badNames[] = {
        "\xc0\x80" + std::string (200, 'A'), // overlong NUL
        "\xc1\x81",                          // overlong "A"
        "\x80x",                             // stray continuation byte
        "ab\xe2\x82",                        // cut short
        "\xed\xa0\x80",                      // surrogate
        "\xf5\x80\x80\x80",                  // beyond U+10FFFF
    };

    const auto factory = folder.getChildFile ("Factory Presets");
    makeProcessor();
    ASSERT_TRUE (folder.getChildFile ("Good.TestPreset").replaceWithText ("good"));
    ASSERT_TRUE (factory.getChildFile ("Old.TestPreset").replaceWithText ("old"));

    // std::filesystem writes the raw bytes, which a juce::String could not hold unchanged.
    std::vector<std::filesystem::path> badFiles;
    for (const auto& under : { folder, factory })
    {
        for (const auto& name : badNames)
        {
            badFiles.emplace_back (under.getFullPathName().toStdString() + "/" + name + ".TestPreset");
            std::ofstream (badFiles.back(), std::ios::binary) << "bad";
            ASSERT_TRUE (std::filesystem::exists (badFiles.back()));
        }
    }

    // Links with good names, in the preset folder, to a bad-named folder outside it holding a
    // preset and to a bad-named file: the scan follows links, resolving them to such a path.
    const auto outside = root.getFullPathName().toStdString() + "/" + badNames[0];
    std::filesystem::create_directory (outside);
    std::ofstream (outside + "/Inside.TestPreset") << "bad";
    std::filesystem::create_symlink (outside, folder.getChildFile ("Linked").getFullPathName().toStdString());
    // One link points to a folder outside the preset folder and one to a bad-named file. Both
    // links have valid names, but what they resolve to does not.
    std::filesystem::create_symlink (badFiles.front(), folder.getChildFile ("Linked.TestPreset").getFullPathName().toStdString());
    badFiles.emplace_back (outside + "/Inside.TestPreset");

    // A stale factory hash: creation clears the factory folder, listing it.
    {
        // The product is scoped so it is destroyed, with its property change, before the next
        // processor is made.
        StateTestProduct staleHash (StateTestProduct::Options(), root);
        staleHash.properties->setValue ("FactoryPresetHash", "stale");
    }
    auto p = makeProcessor();
    // The stale hash makes the new processor clear the factory folder, which removes Old. Good, at
    // the top level, is left alone.
    EXPECT_FALSE (factory.getChildFile ("Old.TestPreset").exists());
    EXPECT_EQ (folder.getChildFile ("Good.TestPreset").loadFileAsString(), "good");

    // The box's scan lists the rest.
    PluginPresetBox box (*p);
    // Only the valid names are listed: the bad-named files and both links into bad-named paths are
    // absent.
    EXPECT_EQ (presetNamesOf (box), (std::vector<juce::String> { "Good.TestPreset", "Factory Presets/Default.TestPreset" }));

    // Nothing could name those files faithfully, so nothing touched them.
    for (const auto& file : badFiles)
    {
        // Every bad-named file, including the one inside the linked folder, still holds exactly
        // "bad".
        std::ifstream in (file, std::ios::binary);
        EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), {}), "bad") << file;
    }
}
#endif
