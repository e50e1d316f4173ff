/*
 * Builds the nested menu of countries, categories and forms from GovernmentFormsCatalog. create()
 * fills it once straight away and again on each aboutToShow, asking for the locale anew every
 * time. Whoever emits aboutToShow on the menu therefore gets fresh entries, even if the menu
 * itself is never shown. Picking an entry passes its link to the caller's callback; nothing is
 * downloaded here.
 */
#include "app/govforms/GovernmentFormsMenu.h"

#include <QMenu>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"
#include "app/govforms/GovernmentFormFlow.h"

namespace orvane::app::GovernmentFormsMenu {

namespace {

void fill(QMenu* menu, const std::function<void(const GovernmentFormLink&)>& onPick,
          const QLocale& locale)
{
    // clear() drops the submenus' entries but not the submenus, which the menu owns: without
    // this every opening would keep another copy of the whole catalogue.
    for (QMenu* submenu : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // Deferred until control returns to the event loop, so a submenu that is still handling an
        // event is not destroyed under it.
        submenu->deleteLater();
    }
    menu->clear();
    const std::string localeName = toStdString(locale.name());
    const auto region = GovernmentFormsCatalog::regionCode(localeName);
    for (const auto& country :
         GovernmentFormsCatalog::countriesPrioritizingCurrentLocale(localeName)) {
        // `region` may be empty, and then every country gets the globe. With region "US", only the
        // country whose id is "US" gets the location symbol.
        const bool isHome = region && *region == country.id;
        QMenu* countryMenu = menu->addMenu(
            SymbolIcon::icon(isHome ? QStringLiteral("location.fill") : QStringLiteral("globe")),
            interfaceLocalized(toQString(country.displayName)));
        countryMenu->setToolTipsVisible(true);
        for (const auto& category : country.categories) {
            QMenu* categoryMenu = countryMenu->addMenu(
                SymbolIcon::icon(
                    toQString(GovernmentFormsMenuModel::iconNameForCategory(category.id))),
                toQString(category.title));
            categoryMenu->setToolTipsVisible(true);
            for (const auto& link : category.forms) {
                const auto intelligence = GovernmentFormsCatalog::intelligence(link);
                QAction* action = categoryMenu->addAction(
                    SymbolIcon::icon(
                        toQString(GovernmentFormsMenuModel::iconNameForLink(link, intelligence))),
                    GovernmentFormsMenuModel::entryLabel(link, intelligence));
                action->setObjectName(toQString(link.id));
                // Three lines: the agency, then file type and source trust side by side, then the
                // catalogue's note.
                action->setToolTip(InterfaceLocalization::format(
                    QStringLiteral("%@\n%@ \u00B7 %@\n%@"),
                    {toQString(link.agency),
                     toQString(FormLibraryFileTypes::rawValue(link.fileType)),
                     toQString(FormLibrarySourceTrusts::rawValue(link.sourceTrust)),
                     toQString(intelligence.note)}));
                // The lambda holds its own copies of the callback and the link, because it runs
                // long after the loop's references are gone. With `menu` as context, the
                // connection ends when the menu is destroyed.
                QObject::connect(action, &QAction::triggered, menu,
                                 [onPick, link] { onPick(link); });
            }
        }
    }
}

} // namespace

// `systemLocale` is called during creation and on every opening, so it must hold a function. The
// parent owns the returned menu; with a null parent the caller does.
QMenu* create(QWidget* parent, std::function<void(const GovernmentFormLink&)> onPick,
              std::function<QLocale()> systemLocale)
{
    auto* menu = new QMenu(interfaceLocalized(QStringLiteral("Download Forms")), parent);
    menu->setObjectName(QStringLiteral("download-forms-menu"));
    menu->setIcon(SymbolIcon::icon(QStringLiteral("arrow.down.doc")));
    // QMenu does not show its actions' tooltips by default, so each level has to switch them on
    // for itself.
    menu->setToolTipsVisible(true);
    fill(menu, onPick, systemLocale());
    // The system region may change while the program runs.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, onPick, systemLocale] { fill(menu, onPick, systemLocale()); });
    return menu;
}

} // namespace orvane::app::GovernmentFormsMenu
