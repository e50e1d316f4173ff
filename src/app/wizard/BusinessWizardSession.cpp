/*
 * Gives a new session its starting draft and deletes the folders kept for recovery.
 */
#include "app/wizard/BusinessWizardSession.h"

#include <system_error>

namespace orvane::app {

BusinessWizardSession::BusinessWizardSession()
{
    draft.step = BusinessWizardStep::task;
    draft.inputDataLayout = BusinessDataLayout::multipleRecordsPerFile;
    draft.recoveryOutputLayout = BusinessDataLayout::multipleRecordsPerFile;
}

void BusinessWizardSession::removeRecoveryTemporaryRoots()
{
    for (const auto& root : recoveryTemporaryRoots) {
        // With an error_code, remove_all() reports a file-system error instead of throwing, so one
        // stubborn folder does not keep the others.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    recoveryTemporaryRoots.clear();
}

} // namespace orvane::app
