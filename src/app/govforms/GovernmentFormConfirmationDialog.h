#pragma once

#include <QDialog>

#include "core/validation/GovernmentFormsCatalog.h"

namespace orvane::app {

// The window-modal sheet between picking an official form and fetching it: which form, the exact
// address, whether the program downloads it or the browser opens it, and that the program is not
// a government agency. It opens nothing itself: accepted means the user chose the primary action.
class GovernmentFormConfirmationDialog : public QDialog {
    Q_OBJECT

  public:
    explicit GovernmentFormConfirmationDialog(const GovernmentFormLink& form,
                                              QWidget* parent = nullptr);
};

} // namespace orvane::app
