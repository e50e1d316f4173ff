#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace orvane::app {

// What a pane shows when it has nothing to show: a symbol, a title looked up in the interface
// language, and an optional description the caller localised. Centred, with a 24-point margin.
class ContentUnavailableView : public QWidget {
    Q_OBJECT

  public:
    ContentUnavailableView(const QString& title, const QString& systemImage,
                           QWidget* parent = nullptr);
    // The description wraps and is shown in full.
    ContentUnavailableView(const QString& title, const QString& systemImage,
                           const QString& description, QWidget* parent = nullptr);
    // Any widget as the description (for example a button under a sentence); the view takes it.
    static ContentUnavailableView* withDescriptionWidget(const QString& title,
                                                         const QString& systemImage,
                                                         QWidget* description,
                                                         QWidget* parent = nullptr);

  private:
    struct NoDescription {};
    ContentUnavailableView(NoDescription, QWidget* parent) : QWidget(parent) {}
    void build(const QString& title, const QString& systemImage, QWidget* description);

    QLabel* m_title = nullptr;
};

namespace FormsDistribution {
// The tutorial web page, opened with the desktop's browser.
inline constexpr const char* formsTutorialURL = "https://www.orvanedesk.com/forms/tutorial/";
} // namespace FormsDistribution

} // namespace orvane::app
