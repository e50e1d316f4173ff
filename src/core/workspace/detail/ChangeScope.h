#pragma once

#include <exception>
#include <utility>

#include "core/workspace/FormWorkspaceStore.h"

namespace orvane {

// Collects what an operation changes and tells the observers once when the outermost operation
// ends; nested operations (a profile fill calling updateField) add to the same notification.
class FormWorkspaceStore::ChangeScope {
  public:
    explicit ChangeScope(FormWorkspaceStore& store)
        : m_store(store), m_uncaught(std::uncaught_exceptions())
    {
        if (m_store.m_changeDepth++ == 0) {
            m_store.m_autosaveNoteInOperation.clear();
            m_store.m_drawingNoteInOperation.clear();
            m_store.m_valuePages.clear();
        }
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;
    ~ChangeScope()
    {
        if (--m_store.m_changeDepth != 0) {
            return;
        }
        const auto changes = std::exchange(m_store.m_pendingChanges, {});
        if (!changes.isEmpty() && std::uncaught_exceptions() == m_uncaught) {
            m_store.m_notifiedChanges = changes;
            m_store.m_observers.notify();
        }
    }

  private:
    FormWorkspaceStore& m_store;
    int m_uncaught;
};

} // namespace orvane
