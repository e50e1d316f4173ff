#pragma once

#include <functional>
#include <memory>

namespace orvane {

// Tells when the keyring may take values it refused before: any signal of a collection or of
// the Secret Service (an unlock shows as a property change, ItemChanged or CollectionChanged,
// depending on the daemon), or a keyring daemon taking the Secret Service's name on the session
// bus (started again after it was killed). It does not tell whether the keyring is unlocked: the
// listener tries again and finds out. Listens without
// waiting: the session bus is reached in the background, and a bus that never answers only means
// nothing is told. `onUnlocked` runs on the thread that made the watcher, from its GLib main
// context (the GUI thread's, which the Qt event loop runs).
class KeyringUnlockWatcher {
  public:
    explicit KeyringUnlockWatcher(std::function<void()> onUnlocked);
    ~KeyringUnlockWatcher();
    KeyringUnlockWatcher(const KeyringUnlockWatcher&) = delete;
    KeyringUnlockWatcher& operator=(const KeyringUnlockWatcher&) = delete;

    // Whether the watcher listens on the session bus yet.
    bool isListening() const;

    struct State;

  private:
    std::shared_ptr<State> m_state;
};

} // namespace orvane
