#pragma once

#include "app/workspace/FormLoadSummary.h"

#include <QDialog>

namespace orvane::app {

// The sheet that tells what an opening brought in. It only reads the summary; its two buttons
// end it with their own result codes so the window decides what follows.
class FormLoadSummaryDialog : public QDialog {
    Q_OBJECT

  public:
    // The result when the user asked for the Visual Fields editor.
    static constexpr int visualFieldsResult = 2;

    explicit FormLoadSummaryDialog(const FormLoadSummary& summary, QWidget* parent = nullptr);
};

} // namespace orvane::app
