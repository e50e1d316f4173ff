#include "app/workspace/SymbolIcons.h"

#include <QApplication>
#include <QStyle>

#include <array>
#include <utility>

namespace orvane::app {

namespace {

struct SymbolMapping {
    std::string_view symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

constexpr std::array mappings{
    SymbolMapping{"house", "go-home-symbolic", QStyle::SP_DirHomeIcon},
    SymbolMapping{"folder", "document-open-symbolic", QStyle::SP_DirOpenIcon},
    SymbolMapping{"arrow.down.doc", "document-save-symbolic", QStyle::SP_ArrowDown},
    SymbolMapping{"person.text.rectangle", "avatar-default-symbolic",
                  QStyle::SP_FileDialogInfoView},
    SymbolMapping{"rectangle.dashed.and.paperclip", "view-paged-symbolic",
                  QStyle::SP_FileDialogDetailedView},
    SymbolMapping{"checklist", "view-list-symbolic", QStyle::SP_FileDialogListView},
    SymbolMapping{"square.and.arrow.down", "document-save-symbolic", QStyle::SP_DialogSaveButton},
    SymbolMapping{"doc.richtext", "x-office-document-symbolic", QStyle::SP_FileIcon},
    SymbolMapping{"doc.text", "text-x-generic-symbolic", QStyle::SP_FileIcon},
    SymbolMapping{"doc", "x-office-document-symbolic", QStyle::SP_FileIcon},
    SymbolMapping{"doc.text.magnifyingglass", "edit-find-symbolic",
                  QStyle::SP_FileDialogContentsView},
    SymbolMapping{"rectangle.and.pencil.and.ellipsis", "document-edit-symbolic",
                  QStyle::SP_FileIcon},
    SymbolMapping{"text.viewfinder", "edit-select-all-symbolic", QStyle::SP_FileDialogContentsView},
    SymbolMapping{"tablecells.badge.ellipsis", "view-grid-symbolic", QStyle::SP_FileDialogListView},
    SymbolMapping{"tray.and.arrow.down", "document-save-symbolic", QStyle::SP_ArrowDown},
    SymbolMapping{"person.crop.rectangle", "avatar-default-symbolic",
                  QStyle::SP_FileDialogInfoView},
    SymbolMapping{"building.2.crop.circle", "system-users-symbolic", QStyle::SP_ComputerIcon},
    SymbolMapping{"chevron.right", "go-next-symbolic", QStyle::SP_ArrowRight},
    SymbolMapping{"person.crop.circle", "avatar-default-symbolic", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"lock.person", "changes-prevent-symbolic", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"person.crop.circle.badge.questionmark", "dialog-question-symbolic",
                  QStyle::SP_MessageBoxQuestion},
    SymbolMapping{"person.badge.plus", "contact-new-symbolic", QStyle::SP_FileDialogNewFolder},
    SymbolMapping{"tablecells", "view-grid-symbolic", QStyle::SP_FileDialogListView},
    SymbolMapping{"square.and.arrow.down.on.square", "document-open-symbolic",
                  QStyle::SP_ArrowDown},
    SymbolMapping{"exclamationmark.circle", "dialog-warning-symbolic",
                  QStyle::SP_MessageBoxWarning},
    SymbolMapping{"checkmark.shield", "emblem-ok-symbolic", QStyle::SP_DialogApplyButton},
    SymbolMapping{"arrowshape.right.circle", "go-next-symbolic", QStyle::SP_ArrowForward},
    SymbolMapping{"doc.badge.gearshape", "document-properties-symbolic", QStyle::SP_FileIcon},
    SymbolMapping{"chevron.left.forwardslash.chevron.right", "text-x-generic-symbolic",
                  QStyle::SP_FileIcon},
    SymbolMapping{"curlybraces", "text-x-generic-symbolic", QStyle::SP_FileIcon},
    SymbolMapping{"rectangle.dashed", "view-paged-symbolic", QStyle::SP_FileDialogDetailedView},
};

} // namespace

QIcon symbolIcon(std::string_view symbolName)
{
    if (QIcon::themeName().isEmpty() && QIcon::fallbackThemeName().isEmpty()) {
        // A bare session (no desktop) names no theme; the installed one still serves.
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    }
    for (const auto& m : mappings) {
        if (m.symbol == symbolName) {
            QIcon fallback;
            if (qApp != nullptr) {
                fallback = QApplication::style()->standardIcon(m.fallback);
            }
            return QIcon::fromTheme(QString::fromLatin1(m.themeName), fallback);
        }
    }
    return {};
}

} // namespace orvane::app
