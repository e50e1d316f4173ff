#include "app/workspace/FormWorkspaceStoreBridge.h"

namespace orvane::app {

FormWorkspaceStoreBridge::FormWorkspaceStoreBridge(FormWorkspaceStore& store, QObject* parent)
    : QObject(parent), m_store(store),
      m_subscription(store.subscribe([this](FormWorkspaceChanges changes) { relay(changes); }))
{
}

void FormWorkspaceStoreBridge::relay(FormWorkspaceChanges changes)
{
    emit changed(changes);
    if (changes.contains(FormWorkspaceChange::document)) {
        emit documentChanged();
    }
    if (changes.contains(FormWorkspaceChange::fields) ||
        changes.contains(FormWorkspaceChange::documentContent)) {
        emit fieldsChanged();
    }
    if (changes.contains(FormWorkspaceChange::issues)) {
        emit issuesChanged();
    }
    if (changes.contains(FormWorkspaceChange::selection)) {
        emit selectionChanged();
    }
    if (changes.contains(FormWorkspaceChange::status)) {
        emit statusMessageChanged();
    }
    if (changes.contains(FormWorkspaceChange::visualFields)) {
        emit visualFieldsChanged();
    }
    if (changes.contains(FormWorkspaceChange::profileMappings)) {
        emit profileMappingsChanged();
    }
    if (changes.contains(FormWorkspaceChange::autosave)) {
        emit autosaveChanged();
    }
}

} // namespace orvane::app
