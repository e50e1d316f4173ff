/*
 * Checks that the bridge passes changes of the profile store on as a Qt signal for as long as it
 * lives, and that it ends its subscription when destroyed.
 */
#include "app/profiles/FormProfileStoreBridge.h"

#include "app/sidebar/SidebarFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(FormProfileStoreBridge, RelaysSaves)
{
    test::TempDir dir;
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(dir / "profiles.json", secrets, test::fixedNow);
    FormProfileStoreBridge bridge(store);
    // The spy is set up before the save, as it records only later signals.
    QSignalSpy changed(&bridge, &FormProfileStoreBridge::changed);
    store.saveProfile("Me", FormProfileType::personal,
                      {FormProfileFieldValue{.id = "first_name",
                                             .label = "First name",
                                             .value = "Jane",
                                             .isSensitive = false,
                                             .updatedAt = {}}});
    // One save may be relayed more than once, so only the lower bound is fixed.
    EXPECT_GE(changed.count(), 1);
}

TEST(FormProfileStoreBridge, StopsListeningWhenDestroyed)
{
    test::TempDir dir;
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(dir / "profiles.json", secrets, test::fixedNow);
    {
        // The inner block ends the bridge while the store lives on.
        FormProfileStoreBridge bridge(store);
    }
    // Would call into the destroyed bridge if its subscription outlived it.
    store.setSelectedProfileID(std::nullopt);
    // Getting this far without a crash is the result.
    SUCCEED();
}

} // namespace
} // namespace orvane::app
