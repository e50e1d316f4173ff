/*
 * Turns a symbol name into an icon by looking it up in a fixed table, which gives a desktop theme
 * name and a picture of the application style to fall back on. The first call also settles which
 * theme stands in when the session names none of its own.
 */
#include "app/workspace/SymbolIcons.h"

#include <QApplication>
#include <QStyle>

#include <array>
#include <utility>

namespace orvane::app {

namespace {

// One row of the table. The theme name is plain Latin-1 text, and the fallback is kept as an enum
// value, so the table can be built at compile time; the picture itself needs a running
// application.
struct SymbolMapping {
    std::string_view symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// Full-colour theme names: the symbolic variants need an SVG plug-in that a desktop may lack.
constexpr std::array mappings{
    SymbolMapping{"house", "go-home", QStyle::SP_DirHomeIcon},
    SymbolMapping{"folder", "document-open", QStyle::SP_DirOpenIcon},
    SymbolMapping{"arrow.down.doc", "emblem-downloads", QStyle::SP_ArrowDown},
    SymbolMapping{"person.text.rectangle", "user-info", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"rectangle.dashed.and.paperclip", "insert-object",
                  QStyle::SP_FileDialogDetailedView},
    SymbolMapping{"checklist", "emblem-default", QStyle::SP_DialogApplyButton},
    SymbolMapping{"square.and.arrow.down", "document-save", QStyle::SP_DialogSaveButton},
    SymbolMapping{"doc.richtext", "x-office-document", QStyle::SP_FileIcon},
    SymbolMapping{"doc.text", "text-x-generic", QStyle::SP_FileIcon},
    SymbolMapping{"doc", "x-office-document", QStyle::SP_FileIcon},
    SymbolMapping{"doc.text.magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolMapping{"rectangle.and.pencil.and.ellipsis", "accessories-text-editor",
                  QStyle::SP_FileIcon},
    SymbolMapping{"text.viewfinder", "edit-select-all", QStyle::SP_FileDialogContentsView},
    SymbolMapping{"tablecells.badge.ellipsis", "x-office-spreadsheet",
                  QStyle::SP_FileDialogListView},
    SymbolMapping{"tray.and.arrow.down", "emblem-downloads", QStyle::SP_ArrowDown},
    SymbolMapping{"person.crop.rectangle", "avatar-default", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"building.2.crop.circle", "system-users", QStyle::SP_ComputerIcon},
    SymbolMapping{"chevron.right", "go-next", QStyle::SP_ArrowRight},
    SymbolMapping{"person.crop.circle", "avatar-default", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"lock.person", "changes-prevent", QStyle::SP_FileDialogInfoView},
    SymbolMapping{"person.crop.circle.badge.questionmark", "dialog-question",
                  QStyle::SP_MessageBoxQuestion},
    SymbolMapping{"person.badge.plus", "contact-new", QStyle::SP_FileDialogNewFolder},
    SymbolMapping{"tablecells", "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    SymbolMapping{"square.and.arrow.down.on.square", "document-open", QStyle::SP_ArrowDown},
    SymbolMapping{"exclamationmark.circle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    SymbolMapping{"checkmark.shield", "emblem-default", QStyle::SP_DialogApplyButton},
    SymbolMapping{"arrowshape.right.circle", "go-next", QStyle::SP_ArrowForward},
    SymbolMapping{"doc.badge.gearshape", "document-properties", QStyle::SP_FileIcon},
    SymbolMapping{"chevron.left.forwardslash.chevron.right", "text-x-generic", QStyle::SP_FileIcon},
    SymbolMapping{"curlybraces", "text-x-generic", QStyle::SP_FileIcon},
    SymbolMapping{"rectangle.dashed", "insert-object", QStyle::SP_FileDialogDetailedView},
};

} // namespace

QIcon symbolIcon(std::string_view symbolName)
{
    // A static initialiser runs once, at the first call and before any lookup below. A theme that
    // changes later is not examined again.
    static const bool themeChecked = [] {
        // A session without a desktop names no theme (or only the bare "hicolor"); the
        // installed desktop theme still serves as the fallback.
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
            // This sets the fallback theme only; the session's own theme name stays as it is, and
            // icons found there still win.
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)themeChecked;
    // Names are compared whole, so "doc" does not catch "doc.text" and the order of the rows does
    // not matter as long as each symbol appears once. Several symbols may share a theme name, as
    // "doc" and "doc.richtext" do.
    for (const auto& m : mappings) {
        if (m.symbol == symbolName) {
            QIcon fallback;
            // Without an application object there is no style to ask, so the fallback stays an
            // empty icon.
            if (qApp != nullptr) {
                fallback = QApplication::style()->standardIcon(m.fallback);
            }
            // Qt returns the fallback when no theme has the name. For "house" that means "go-home"
            // from the theme, or else the style's home folder picture.
            return QIcon::fromTheme(QString::fromLatin1(m.themeName), fallback);
        }
    }
    // An unknown symbol gives a null icon and no error, so a new symbol needs its own row before
    // it shows anything.
    return {};
}

} // namespace orvane::app
