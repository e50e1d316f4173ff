/*
 * Keeps an editable copy of the selected profile (name, type, values by field id) apart from the
 * store until it is saved. Selecting a profile only changes the store; the bridge's signal then
 * leads through onStoreChanged() to syncSelection(), which reloads the copy. Saving goes the other
 * way, turning the copy into drafts that the store writes. Failures from saving, deleting and
 * unreadable secrets end up in one error message, which stays until it is dismissed or replaced.
 */
#include "app/profiles/ProfileManagerModel.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/profiles/FormProfileStoreBridge.h"
#include "core/common/Error.h"
#include "core/profiles/FormProfileBuilder.h"
#include "core/profiles/FormProfileStore.h"
#include "core/semantics/ProfileFieldSchema.h"

namespace orvane::app {

// m_lastSelectedID is read through m_store, so m_store must stay declared before it in the class.
ProfileManagerModel::ProfileManagerModel(FormProfileStoreBridge& profiles,
                                         std::vector<PDFFormField> currentFields, Clock now,
                                         QObject* parent)
    : QObject(parent), m_store(profiles.store()), m_currentFields(std::move(currentFields)),
      m_now(std::move(now)), m_lastSelectedID(m_store.selectedProfileID())
{
    connect(&profiles, &FormProfileStoreBridge::changed, this,
            &ProfileManagerModel::onStoreChanged);
    syncSelection();
}

void ProfileManagerModel::onStoreChanged()
{
    // The editor reloads only when the selected id differs. Other store changes, such as a new
    // status message, leave unsaved typing alone and merely pass the signal on.
    if (m_store.selectedProfileID() != m_lastSelectedID) {
        m_lastSelectedID = m_store.selectedProfileID();
        syncSelection();
    }
    emit changed();
}

void ProfileManagerModel::setProfileName(const QString& name)
{
    // No signal goes out here: the sheet's name field already shows the text, and canSave() does
    // not look at the name.
    m_profileName = name;
}

void ProfileManagerModel::setProfileType(FormProfileType type)
{
    m_profileType = type;
    emit changed();
}

QString ProfileManagerModel::fieldValue(const std::string& id) const
{
    const auto found = m_fieldValues.find(id);
    return found == m_fieldValues.end() ? QString() : found->second;
}

void ProfileManagerModel::setFieldValue(const std::string& id, const QString& value)
{
    // Emptied text stays as an entry; it only drops out of the drafts.
    m_fieldValues[id] = value;
    emit changed();
}

void ProfileManagerModel::setRevealed(const std::string& id, bool revealed)
{
    if (revealed) {
        m_revealed.insert(id);
    } else {
        m_revealed.erase(id);
    }
    emit changed();
}

void ProfileManagerModel::dismissError()
{
    m_errorMessage.reset();
    emit changed();
}

QString ProfileManagerModel::rowSubtitle(const FormProfile& profile)
{
    return InterfaceLocalization::format(QStringLiteral("%@ \u00b7 %@ fields \u00b7 %@ sensitive"),
                                         {toQString(FormProfileTypes::title(profile.type)),
                                          QString::number(profile.visibleFieldCount()),
                                          QString::number(profile.sensitiveFieldCount())});
}

std::vector<ProfileManagerModel::SummaryRow> ProfileManagerModel::selectedProfileSummary() const
{
    // Takes the first summaryFieldLimit fields in stored order, so a profile with ten fields
    // yields eight rows. The mask is shown for a sensitive field whether or not it holds a value.
    std::vector<SummaryRow> rows;
    const FormProfile* profile = m_store.selectedProfile();
    if (!profile) {
        return rows;
    }
    for (const auto& field : profile->fields) {
        if (rows.size() == summaryFieldLimit) {
            break;
        }
        rows.push_back({toQString(field.label),
                        field.isSensitive ? toQString(mask) : toQString(field.value.value_or(""))});
    }
    return rows;
}

void ProfileManagerModel::setCurrentBindings(std::map<std::string, std::string> bindings)
{
    m_currentBindings = std::move(bindings);
    emit changed();
}

std::vector<FormProfileFieldValue> ProfileManagerModel::drafts() const
{
    // An empty map still counts as a binding; only a model that was never given one takes the call
    // without it.
    if (m_currentBindings) {
        return FormProfileBuilder::drafts(m_currentFields, *m_currentBindings, m_now());
    }
    return FormProfileBuilder::drafts(m_currentFields, m_now());
}

std::vector<FormProfileFieldValue> ProfileManagerModel::manualProfileDrafts() const
{
    // One timestamp is taken up front, so the drafts of a single save share it.
    const auto now = m_now();
    std::vector<FormProfileFieldValue> result;
    // Walks the schema rather than m_fieldValues, so the result follows schema order and ids
    // outside the default fields are left out. Text of "  Ana " is drafted as "Ana", while three
    // spaces produce no draft.
    for (const auto& definition : ProfileFieldSchema::defaultFields()) {
        const QString value = fieldValue(definition.id).trimmed();
        if (value.isEmpty()) {
            continue;
        }
        result.push_back(
            {definition.id, definition.label, toStdString(value), definition.isSensitive(), now});
    }
    return result;
}

bool ProfileManagerModel::canDelete() const
{
    return m_store.selectedProfile() != nullptr;
}

void ProfileManagerModel::selectProfile(const std::optional<std::string>& id)
{
    m_store.setSelectedProfileID(id);
}

void ProfileManagerModel::syncSelection()
{
    const FormProfile* profile = m_store.selectedProfile();
    // With nothing selected the editor keeps its contents; a caller that wants it empty clears it
    // first, as deleteSelected() does.
    if (!profile) {
        emit changed();
        return;
    }
    m_profileName = toQString(profile->name);
    m_profileType = profile->type;
    const auto read = m_store.readValues(*profile);
    const auto& secure = read.values.values;
    if (!read.unreadableFieldIDs.empty()) {
        // Shown empty, but saved all the same: the store keeps them on the next save.
        m_errorMessage = toQString(unreadableSecretsMessage);
    }
    // Plain values come from the profile itself, sensitive ones from the result of readValues(). A
    // missing value becomes an empty string in either case.
    std::map<std::string, QString> values;
    for (const auto& field : profile->fields) {
        std::string value;
        if (field.isSensitive) {
            const auto found = secure.find(field.id);
            value = found == secure.end() ? std::string() : found->second;
        } else {
            value = field.value.value_or("");
        }
        values[field.id] = toQString(value);
    }
    m_fieldValues = std::move(values);
    // Reveals belong to the profile just left; without this, the same field of the next profile
    // would open in clear.
    m_revealed.clear();
    m_savesAsNewProfile = false;
    emit changed();
}

void ProfileManagerModel::saveProfile()
{
    try {
        const FormProfile saved =
            m_store.saveProfile(toStdString(m_profileName), m_profileType, manualProfileDrafts(),
                                m_savesAsNewProfile ? std::nullopt : m_store.selectedProfileID());
        m_profileName = toQString(saved.name);
        m_profileType = saved.type;
        m_savesAsNewProfile = false;
    } catch (const Error& error) {
        m_errorMessage = toQString(error.what());
    }
    emit changed();
}

void ProfileManagerModel::deleteSelected()
{
    const FormProfile* profile = m_store.selectedProfile();
    if (!profile) {
        return;
    }
    // Copied because the pointer leads into the store, whose profiles change during the delete.
    const std::string id = profile->id;
    try {
        m_store.deleteProfile(id);
    } catch (const Error& error) {
        // The editor stays as it was, unless the store's selection moved before it failed.
        m_errorMessage = toQString(error.what());
        emit changed();
        return;
    }
    // Needed for when the last profile goes: syncSelection() then returns early and would leave
    // the deleted profile's values in the editor.
    m_profileName.clear();
    m_profileType = FormProfileType::personal;
    m_fieldValues.clear();
    m_revealed.clear();
    // The store has moved its selection to the next profile: the editor shows that one.
    m_lastSelectedID = m_store.selectedProfileID();
    syncSelection();
}

void ProfileManagerModel::mergeCapturedValues()
{
    // The editor now holds the current form's values: saving them must not overwrite the
    // profile they were merged into.
    m_savesAsNewProfile = true;
    for (const auto& draft : drafts()) {
        // Only captured text replaces an entry. If the form has a city but an empty phone field,
        // the city is overwritten and the phone already in the editor stays.
        if (draft.value && !draft.value->empty()) {
            m_fieldValues[draft.id] = toQString(*draft.value);
        }
    }
    emit changed();
}

} // namespace orvane::app
