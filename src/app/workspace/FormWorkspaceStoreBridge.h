#pragma once

#include "core/common/Subscription.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <QObject>

namespace orvane::app {

// Re-emits the workspace store's notifications as Qt signals, one `changed` per store operation
// and then one signal per kind of change it reported. Lives on the GUI thread with the store; the
// store must outlive the bridge or the bridge simply stops hearing from it.
class FormWorkspaceStoreBridge : public QObject {
    Q_OBJECT

  public:
    explicit FormWorkspaceStoreBridge(FormWorkspaceStore& store, QObject* parent = nullptr);

    FormWorkspaceStore& store() const { return m_store; }

  signals:
    void changed(orvane::FormWorkspaceChanges changes);
    // document, sourceURL, formID, pdfDiagnostic, fieldContexts
    void documentChanged();
    // fields, or values written into the document's widgets
    void fieldsChanged();
    void issuesChanged();
    void selectionChanged();
    void statusMessageChanged();
    void visualFieldsChanged();
    void profileMappingsChanged();
    void autosaveChanged();

  private:
    void relay(FormWorkspaceChanges changes);

    FormWorkspaceStore& m_store;
    Subscription m_subscription;
};

} // namespace orvane::app
