#pragma once

namespace orvane::test {

// The keyring daemon of a test that runs with a keyring of its own (tests/support/
// run-with-own-keyring sets ORVANE_TEST_OWN_KEYRING). Never call these in a shared session.
namespace OwnKeyring {

// Whether this process runs with a keyring daemon of its own.
bool isOwn();

// Whether a restart leaves this process's libsecret connection as it was (a program running
// while the daemon is killed and started again) or drops it (a program started afterwards).
enum class Connection { dropped, kept };

// Replaces the session's keyring daemon with a new one that reads the keyring files afresh:
// locked, as after a login that did not unlock it, or unlocked with the test password.
void restartDaemon(bool unlocked, Connection connection = Connection::dropped);

// Locks every collection of the running daemon over D-Bus, as a user locking the keyring in the
// middle of a session does; the daemon keeps running.
void lockEveryCollection();

// Unlocks the login collection of the running daemon with the test password over D-Bus, as a
// user typing it into the daemon's prompt does; the daemon keeps running.
void unlockLogin();

} // namespace OwnKeyring

} // namespace orvane::test
