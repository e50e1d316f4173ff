#pragma once

#include "core/common/Subscription.h"
#include "core/profiles/FormProfileStore.h"

#include <QObject>

namespace orvane::app {

// Re-emits the profile store's notifications as a Qt signal. Lives on the GUI thread with the
// store; the store must outlive the bridge or the bridge simply stops hearing from it.
class FormProfileStoreBridge : public QObject {
    Q_OBJECT

  public:
    explicit FormProfileStoreBridge(FormProfileStore& store, QObject* parent = nullptr);

    FormProfileStore& store() const { return m_store; }

  signals:
    // Profiles, selection or status changed.
    void changed();

  private:
    FormProfileStore& m_store;
    Subscription m_subscription;
};

} // namespace orvane::app
