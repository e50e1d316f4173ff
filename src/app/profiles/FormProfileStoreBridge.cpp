/*
 * Turns each callback from the profile store's subscription into the Qt signal changed().
 */
#include "app/profiles/FormProfileStoreBridge.h"

namespace orvane::app {

FormProfileStoreBridge::FormProfileStoreBridge(FormProfileStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_subscription(store.subscribe([this] { emit changed(); }))
{
}

} // namespace orvane::app
