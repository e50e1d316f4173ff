/*
 * Drives the confirmation dialog and the country menu for government form links as a user would,
 * with key presses, clicks and triggered actions, and reads the outcome from the widgets. Child
 * widgets and link actions are looked up by object name, so those names are part of what the tests
 * hold fixed. The menu takes its locale and its pick handler as callbacks, which lets a test
 * choose the home country and record the picked link.
 */
#include "app/govforms/GovernmentFormConfirmationDialog.h"
#include "app/govforms/GovernmentFormsMenu.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

TEST(GovernmentFormConfirmationDialog, ShowsTheAddressAndAcceptsOnReturnOnly)
{
    const auto link = GovernmentFormLink::make("us-w9", "Form W-9", "IRS",
                                               "https://www.irs.gov/pub/irs-pdf/fw9.pdf");
    GovernmentFormConfirmationDialog dialog(link);
    dialog.show();
    const auto* address = dialog.findChild<QPlainTextEdit*>("government-form-address");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->toPlainText(), QStringLiteral("https://www.irs.gov/pub/irs-pdf/fw9.pdf"));
    EXPECT_TRUE(address->isReadOnly());
    auto* open = dialog.findChild<QPushButton*>("government-form-open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Download and Open"));
    EXPECT_TRUE(open->isDefault());
    EXPECT_TRUE(dialog.findChild<QLabel*>("government-form-notice")
                    ->text()
                    .startsWith(QStringLiteral("Orvane Desk will download")));
    EXPECT_EQ(dialog.result(), 0);
    // The key goes to the dialog and not to the button: QDialog answers Return by clicking its
    // default button, which is why isDefault is checked first.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    GovernmentFormConfirmationDialog page(GovernmentFormLink::make(
        "us-uscis", "USCIS Forms", "USCIS", "https://www.uscis.gov/forms"));
    page.show();
    EXPECT_EQ(page.findChild<QPushButton*>("government-form-open")->text(),
              QStringLiteral("Open Download Page"));
    QTest::mouseClick(page.findChild<QPushButton*>("government-form-cancel"), Qt::LeftButton);
    EXPECT_EQ(page.result(), QDialog::Rejected);
}

TEST(GovernmentFormsMenu, PutsTheHomeCountryFirstAndHandsOnThePickedLink)
{
    std::vector<std::string> picked;
    QWidget parent;
    QMenu* menu = GovernmentFormsMenu::create(
        &parent, [&](const GovernmentFormLink& link) { picked.push_back(link.id); },
        [] { return QLocale(QLocale::English, QLocale::UnitedKingdom); });
    ASSERT_EQ(menu->actions().size(), 9);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("United Kingdom"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Canada"));
    // Two levels down: the third country's submenu, then the submenu of its first entry, which
    // holds the W-9 action under its link id.
    QMenu* usTax = menu->actions()[2]->menu()->actions()[0]->menu();
    ASSERT_NE(usTax, nullptr);
    QAction* w9 = usTax->findChild<QAction*>("us-w9");
    ASSERT_NE(w9, nullptr);
    EXPECT_EQ(w9->text(), QStringLiteral("Form W-9 \u00B7 PDF \u00B7 Enhanced 92"));
    EXPECT_TRUE(w9->toolTip().startsWith(QStringLiteral("IRS\nPDF \u00B7 Official government\n")));
    w9->trigger();
    EXPECT_EQ(picked, std::vector<std::string>{"us-w9"});
}

TEST(GovernmentFormsMenu, EachOpeningReplacesTheCatalogueInsteadOfAddingOne)
{
    QWidget parent;
    QMenu* menu = GovernmentFormsMenu::create(
        &parent, [](const GovernmentFormLink&) {},
        [] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    // The menu is already filled when create returns, before any aboutToShow, so this counts the
    // submenus of a single fill.
    const auto menusAfterOneFill = menu->findChildren<QMenu*>().size();
    for (int opening = 0; opening < 3; ++opening) {
        emit menu->aboutToShow();
        // Objects released with deleteLater go away only when this event is delivered, and no
        // event loop runs here. Without this line such old submenus would still be counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(menu->findChildren<QMenu*>().size(), menusAfterOneFill);
    EXPECT_EQ(menu->actions().size(), 9);
}

} // namespace
} // namespace orvane::app
