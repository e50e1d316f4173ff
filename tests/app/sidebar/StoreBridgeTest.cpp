/*
 * Checks that two Qt bridge objects turn store changes into signals, counted with QSignalSpy. The
 * workspace tests change a real store and watch the bridge built on it, including after that
 * bridge is gone. The profile test does the same for one save into a temporary directory.
 */
#include "app/profiles/FormProfileStoreBridge.h"
#include "app/workspace/FormWorkspaceStoreBridge.h"

#include "app/sidebar/SidebarFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(FormWorkspaceStoreBridge, RelaysEachOperationOnceWithItsKinds)
{
    test::SidebarWorkspace workspace;
    workspace.open(test::sidebarForm());
    FormWorkspaceStoreBridge bridge(*workspace.store);
    QSignalSpy changed(&bridge, &FormWorkspaceStoreBridge::changed);
    QSignalSpy fields(&bridge, &FormWorkspaceStoreBridge::fieldsChanged);
    QSignalSpy selection(&bridge, &FormWorkspaceStoreBridge::selectionChanged);

    // Spy counts add up over the test, so the update further down expects 2 from `changed`, not 1.
    workspace.store->selectField(workspace.field("ssn").id);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(fields.count(), 0);

    workspace.store->updateField(workspace.field("ssn").id, "1");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(fields.count(), 1);
}

TEST(FormWorkspaceStoreBridge, StopsListeningWhenDestroyed)
{
    test::SidebarWorkspace workspace;
    workspace.open(test::sidebarForm());
    {
        // The inner scope ends the bridge while the store lives on, which is the order under test.
        FormWorkspaceStoreBridge bridge(*workspace.store);
    }
    // Would call into the destroyed bridge if its subscription outlived it.
    workspace.store->updateField(workspace.field("name").id, "Jane");
    SUCCEED();
}

TEST(FormProfileStoreBridge, RelaysSaves)
{
    test::TempDir dir;
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(dir / "profiles.json", secrets, test::sidebarNow);
    FormProfileStoreBridge bridge(store);
    QSignalSpy changed(&bridge, &FormProfileStoreBridge::changed);
    store.saveProfile("Me", FormProfileType::personal,
                      {FormProfileFieldValue{.id = "first_name",
                                             .label = "First name",
                                             .value = "Jane",
                                             .isSensitive = false,
                                             .updatedAt = {}}});
    // At least one signal is required, so a save that notifies more than once still passes.
    EXPECT_GE(changed.count(), 1);
}

} // namespace
} // namespace orvane::app
