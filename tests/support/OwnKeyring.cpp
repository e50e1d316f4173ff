/*
 * Drives the keyring daemon of a test's own session: by shell command to replace it, through
 * libsecret to lock it, and by raw D-Bus calls to unlock it. Failures are reported as gtest
 * assertions. An ASSERT leaves only the helper it stands in, so the calling test runs on unless it
 * checks for a fatal failure itself.
 */
#include "support/OwnKeyring.h"

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace orvane::test {

bool OwnKeyring::isOwn()
{
    // Only the variable's presence counts; an empty value also means yes.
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
        // Drops libsecret's cached service, so the next call connects to the new daemon instead of
        // using a session the old one held.
        secret_service_disconnect();
    }
}

void OwnKeyring::lockEveryCollection()
{
    GError* error = nullptr;
    // Without the load flag the service would hold no collections to list.
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    GList* collections = secret_service_get_collections(service);
    ASSERT_NE(collections, nullptr);
    GList* locked = nullptr;
    secret_service_lock_sync(service, collections, nullptr, &locked, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    // Comparing the counts catches a daemon that locked only some of the collections.
    EXPECT_EQ(g_list_length(locked), g_list_length(collections));
    g_list_free_full(locked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
}

} // namespace orvane::test

namespace orvane::test {

void OwnKeyring::unlockLogin()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(bus, nullptr) << error->message;
    constexpr const char* service = "org.freedesktop.secrets";
    constexpr const char* servicePath = "/org/freedesktop/secrets";
    GVariant* opened = g_dbus_connection_call_sync(
        bus, service, servicePath, "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, &error);
    ASSERT_NE(opened, nullptr) << error->message;
    GVariant* output = nullptr;
    const gchar* session = nullptr;
    // The output is a new reference, but the session path points into the reply, so the reply must
    // outlive the building of the secret.
    g_variant_get(opened, "(v&o)", &output, &session);
    // The password is one newline, as run-with-own-keyring gave it; the prompt's own road is
    // gnome-keyring's internal interface, which takes it in the clear over a plain session.
    constexpr std::string_view password = "\n";
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
        "text/plain");
    GVariant* unlocked = g_dbus_connection_call_sync(
        bus, service, servicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
        "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", secret), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    // An EXPECT lets the releases below run after a failed unlock too.
    EXPECT_NE(unlocked, nullptr) << (error ? error->message : "");
    if (unlocked != nullptr) {
        g_variant_unref(unlocked);
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    g_variant_unref(output);
    g_variant_unref(opened);
    g_object_unref(bus);
}

} // namespace orvane::test
