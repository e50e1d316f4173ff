#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Where the profile store keeps sensitive values: one value per profile id (upper-case UUID text)
// and profile field id. Called on the GUI thread, one call at a time.
class SecureProfileValueStoring {
  public:
    virtual ~SecureProfileValueStoring() = default;

    // Replaces any value kept for the pair. Throws orvane::Error on failure and then leaves the
    // kept value as it was.
    virtual void save(std::string_view value, std::string_view profileID,
                      std::string_view fieldID) = 0;
    // Never fails: every problem reads as none.
    virtual std::optional<std::string> load(std::string_view profileID,
                                            std::string_view fieldID) const = 0;

    // What a lookup found, telling a store that could not be asked (no service, locked, no answer
    // in time) from one that holds no value.
    struct Lookup {
        std::optional<std::string> value;
        bool failed = false;
    };
    // Never throws. A store that cannot fail reports what load reports.
    virtual Lookup lookup(std::string_view profileID, std::string_view fieldID) const
    {
        return {load(profileID, fieldID), false};
    }
    // Never throws. Whether the value is gone: a missing value is; a store that could not be
    // asked (see lookup) answers false and may still hold it.
    virtual bool deleteValue(std::string_view profileID, std::string_view fieldID) = 0;
};

} // namespace orvane
