#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/common/Clock.h"
#include "core/common/Paths.h"
#include "core/documents/FormFileAccessAdapter.h"
#include "core/documents/FormFileAccessScope.h"
#include "core/profiles/SecureProfileValueStoring.h"
#include "core/workspace/FormWorkspaceSnapshot.h"

namespace orvane {

// What reading a snapshot file found.
struct FormAutosaveReadResult {
    std::optional<FormWorkspaceSnapshot> snapshot;
    // A file exists but could not be read or decoded. It is never overwritten: the next save
    // moves it aside first.
    bool isUnreadable = false;
    // The keyring items the secret store could not be asked for (locked, no service, no answer):
    // their fields stay empty, and a save given this set leaves those items alone.
    std::set<std::string> unreadableKeyringItems;
};

// What a save did besides writing the snapshot.
struct FormAutosaveSaveResult {
    // The unreadable file that was kept ("<name>.json.unreadable-20250131T093000Z").
    std::optional<std::filesystem::path> unreadableFileMovedTo;
    // The secret store refused a value no earlier save had stored: the snapshot was written
    // without it.
    bool sensitiveValuesLeftOut = false;
    // The secret store refused a value whose item an earlier save had stored: the snapshot still
    // names that item, which keeps the earlier value until a save stores the new one.
    bool sensitiveValuesKeptInKeyring = false;
};

// The autosave snapshots: one JSON file per source document in one folder (0700, files 0600),
// named "<FNV-1a 64 of the standardised path, 16 hex digits>-<sanitised name>.json". Values of
// sensitive fields go to the secret store (keyed by snapshot id and field id) and never into the
// file. Holds no state of its own beyond its collaborators; every call reads or writes afresh.
class FormAutosaveStore {
  public:
    static constexpr std::string_view folderName = "Autosave";
    // The Business template's snapshots. One file may be open as the Personal form and as the
    // Business template at once; in one folder each store would restore the other's values and
    // overwrite the other's snapshot.
    static constexpr std::string_view businessFolderName = "Business Autosave";
    // A larger file is unreadable rather than loaded whole into memory.
    static constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;

    // The secret store is shared with every copy of this store; its items are keyed by snapshot
    // id and field id.
    FormAutosaveStore(std::filesystem::path storageDirectory,
                      std::shared_ptr<const FormFileAccessAdapting> fileAccessAdapter,
                      std::shared_ptr<SecureProfileValueStoring> secrets,
                      Clock now = std::chrono::system_clock::now);
    // The application's store: <data home>/Orvane AI Forms/<folder>, the desktop keyring and
    // the default file-access adapter.
    static FormAutosaveStore standard(const XdgFolders& folders,
                                      std::string_view folder = folderName);
    // The keyring service of the autosave items, apart from the profiles' items. Both folders
    // share it: items are keyed by the snapshot's own id.
    static constexpr std::string_view keyringService = "com.orvane.OrvaneAIForms.autosave";
    static std::filesystem::path defaultStorageDirectory(const XdgFolders& folders,
                                                         std::string_view folder = folderName);

    const std::filesystem::path& storageDirectory() const { return m_storageDirectory; }

    std::filesystem::path snapshotURL(const std::filesystem::path& sourceURL) const;
    static std::string snapshotFileName(const std::filesystem::path& sourceURL);

    // Never fails: a missing, unreadable or undecodable file gives no snapshot. A sensitive value
    // the secret store no longer has is left out (the field keeps its scanned value).
    FormAutosaveReadResult readSnapshot(const std::filesystem::path& sourceURL) const;
    std::optional<FormWorkspaceSnapshot> loadSnapshot(const std::filesystem::path& sourceURL) const;

    // Writes the snapshot atomically, the values of `sensitiveFieldIDs` and of Visual Fields whose
    // label the sensitive-field test marks into the secret store (an empty value removes its
    // item). A value the secret store refuses is left out of the file, and the result says so,
    // unless the present file of this snapshot names its item: that reference is kept.
    // An item of `unreadableKeyringItems` whose value is still empty is left as it is.
    // `existingFileIsUnreadable` moves the present file aside first. Throws orvane::Error when
    // the folder, the move or the file cannot be written, or a number is not finite; the
    // previous file is then as it was.
    FormAutosaveSaveResult save(const FormWorkspaceSnapshot& snapshot,
                                const std::filesystem::path& sourceURL,
                                const std::set<std::string>& sensitiveFieldIDs,
                                bool existingFileIsUnreadable = false,
                                const std::set<std::string>& unreadableKeyringItems = {}) const;
    // Removes the file and the secrets of the snapshot it holds; nothing when there is no file.
    // Throws orvane::Error when the file exists and cannot be removed.
    void deleteSnapshot(const std::filesystem::path& sourceURL) const;

    // The bookmark's file when it resolves, else the fallback path when a file is there.
    std::optional<std::filesystem::path>
    resolvedSourceURL(const FormWorkspaceSnapshot& snapshot) const;
    std::unique_ptr<FormFileAccessScope>
    scopedSourceAccess(const FormWorkspaceSnapshot& snapshot) const;

    // The name part of a snapshot file: separators and controls split, white space runs made "-",
    // ".", " " and "-" trimmed, cut to 72 characters; "form" when nothing is left.
    static std::string sanitize(std::string_view name);

  private:
    std::filesystem::path m_storageDirectory;
    std::shared_ptr<const FormFileAccessAdapting> m_fileAccessAdapter;
    std::shared_ptr<SecureProfileValueStoring> m_secrets;
    Clock m_now;
};

} // namespace orvane
