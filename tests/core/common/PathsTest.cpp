/*
 * Checks how the XDG base folders and the resource folder are found from environment variables,
 * and what stands in when a variable is of no use. The fixture changes the real environment of the
 * test process, so each variable has to go through set(), which remembers the old value for
 * TearDown() to put back. The lookups read the environment when called, so a test sets its
 * variables first.
 */
#include "core/common/Paths.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentTest : public ::testing::Test {
  protected:
    void set(const std::string& name, const char* value)
    {
        // Only the first change of a name is saved. The table test sets the same variables once
        // per case, and saving again would replace the original value with one from an earlier
        // case.
        if (!m_saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // The value is copied because a later setenv may invalidate the pointer from getenv. A
            // nullopt records that the variable was not set, which differs from being set to an
            // empty string.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    // Original values by variable name; nullopt means the variable has to be unset again.
    std::map<std::string, std::optional<std::string>> m_saved;
};

using XdgFoldersTest = EnvironmentTest;

TEST_F(XdgFoldersTest, ReadsTheEnvironmentWithXdgDefaults)
{
    struct Case {
        const char* name;
        const char* data;
        const char* cache;
        const char* config;
        // The one folder without a fallback: unset, empty or relative, it comes back as an empty
        // path.
        const char* runtime;
        XdgFolders expected;
    };
    const Case cases[] = {
        {"all set",
         "/x/data",
         "/x/cache",
         "/x/config",
         "/run/user/1000",
         {"/x/data", "/x/cache", "/x/config", "/run/user/1000"}},
        {"none set",
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         {"/home/u/.local/share", "/home/u/.cache", "/home/u/.config", ""}},
        {"empty values ignored",
         "",
         "",
         "",
         "",
         {"/home/u/.local/share", "/home/u/.cache", "/home/u/.config", ""}},
        {"relative values ignored",
         "data",
         "./cache",
         "config/",
         "run",
         {"/home/u/.local/share", "/home/u/.cache", "/home/u/.config", ""}},
    };
    set("HOME", "/home/u");
    // Each case sets all four variables, null included, so nothing is carried over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("XDG_DATA_HOME", c.data);
        set("XDG_CACHE_HOME", c.cache);
        set("XDG_CONFIG_HOME", c.config);
        set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(XdgFolders::fromEnvironment(), c.expected);
    }
}

TEST_F(XdgFoldersTest, FallsBackToThePasswordDatabaseWithoutHome)
{
    set("HOME", nullptr);
    set("XDG_DATA_HOME", nullptr);
    // With no HOME the home folder depends on the account running the test, so just the shape of
    // the result is checked: absolute, and ending in the "share" of the .local/share default.
    const XdgFolders folders = XdgFolders::fromEnvironment();
    EXPECT_TRUE(folders.dataHome.is_absolute());
    EXPECT_EQ(folders.dataHome.filename(), "share");
}

TEST(XdgFolders, PlacesEveryFolderUnderOneRootAndNamesTheAppFolders)
{
    const XdgFolders folders = XdgFolders::under("/t");
    EXPECT_EQ(folders.dataHome, "/t/data");
    EXPECT_EQ(folders.cacheHome, "/t/cache");
    EXPECT_EQ(folders.configHome, "/t/config");
    EXPECT_EQ(folders.runtimeDir, "/t/runtime");
    EXPECT_EQ(folders.formsDataFolder(), "/t/data/Orvane AI Forms");
    EXPECT_EQ(folders.deskDataFolder(), "/t/data/Orvane Desk");
}

using ResourcesTest = EnvironmentTest;

TEST_F(ResourcesTest, PrefersTheEnvironmentVariable)
{
    set("ORVANE_RESOURCE_DIR", "/opt/orvane/resources");
    EXPECT_EQ(Resources::folder(), "/opt/orvane/resources");
    EXPECT_EQ(Resources::file("catalogue.json"), "/opt/orvane/resources/catalogue.json");
}

TEST_F(ResourcesTest, FallsBackToAnExistingFolder)
{
    set("ORVANE_RESOURCE_DIR", nullptr);
    // The fallback depends on where the test runs, so only its last part and its being absolute
    // are fixed here.
    const auto folder = Resources::folder();
    EXPECT_EQ(folder.filename(), "resources");
    EXPECT_TRUE(folder.is_absolute());
}

} // namespace
} // namespace orvane
