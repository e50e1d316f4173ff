#include "support/OwnKeyring.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace orvane::test {

bool OwnKeyring::isOwn()
{
    return std::getenv("ORVANE_TEST_OWN_KEYRING") != nullptr;
}

void OwnKeyring::restartDaemon(bool unlocked, Connection connection)
{
    // The password is one newline, as run-with-own-keyring gave it.
    const char* command =
        unlocked ? "printf '\\n' | gnome-keyring-daemon --replace --daemonize --unlock "
                   "--components=secrets >/dev/null 2>&1"
                 : "gnome-keyring-daemon --replace --daemonize --components=secrets "
                   "</dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command), 0);
    if (connection == Connection::dropped) {
        secret_service_disconnect();
    }
}

void OwnKeyring::lockEveryCollection()
{
    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GList* collections = secret_service_get_collections(service);
    ASSERT_NE(collections, nullptr);
    GList* locked = nullptr;
    secret_service_lock_sync(service, collections, nullptr, &locked, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    EXPECT_EQ(g_list_length(locked), g_list_length(collections));
    g_list_free_full(locked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
}

} // namespace orvane::test
