#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// The header names of one table, kept once and shared by all its rows.
class BatchDataColumns {
  public:
    explicit BatchDataColumns(std::vector<std::string> names);

    const std::vector<std::string>& names() const { return m_names; }
    std::size_t size() const { return m_names.size(); }
    // The first column with that name: a later column of the same name is never looked up.
    std::optional<std::size_t> find(std::string_view name) const;
    bool isFirstOfName(std::size_t column) const { return find(m_names[column]) == column; }

  private:
    std::vector<std::string> m_names;
    // Column indexes ordered by name, for lookups in log time without a second copy of the names.
    std::vector<std::uint32_t> m_byName;
};

// One record of a batch data table: a value per header, or none. A missing value is not the same
// as an empty one. Rows read from one file share its columns, and a value the file stores once
// (a workbook's shared string) stays one string however many cells refer to it.
class BatchDataRow {
  public:
    BatchDataRow() = default;
    BatchDataRow(std::initializer_list<std::pair<std::string_view, std::string_view>> values);
    BatchDataRow(const std::map<std::string, std::string>& values);
    explicit BatchDataRow(std::shared_ptr<const BatchDataColumns> columns);

    // The value under that header; none when the record has no value for it.
    std::optional<std::string_view> value(std::string_view header) const;
    // Throws std::out_of_range when the record has no value under that header.
    std::string_view at(std::string_view header) const;
    // The value, or empty when the record has none.
    std::string text(std::string_view header) const;
    bool contains(std::string_view header) const { return value(header).has_value(); }
    // The number of headers holding a value.
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // Replaces the value under that header, adding the header to this row when it is new.
    void set(std::string_view header, std::string_view value);
    void set(std::size_t column, std::string_view value);
    // Refers to a value kept once for many cells instead of copying it: `part` lies within
    // `*owner` (all of it when not given).
    void setShared(std::size_t column, std::shared_ptr<const std::string> owner);
    void setShared(std::size_t column, std::shared_ptr<const std::string> owner,
                   std::string_view part);
    void reserve(std::size_t textBytes) { m_text.reserve(textBytes); }

    // Calls visit(header, value) for every held value, in column order.
    template <class Visit> void forEach(Visit&& visit) const
    {
        for (std::size_t column = 0; column < m_cells.size(); ++column) {
            if (const auto held = cell(column); held && m_columns->isFirstOfName(column)) {
                visit(std::string_view(m_columns->names()[column]), *held);
            }
        }
    }
    std::map<std::string, std::string> toMap() const;

    // Same headers with the same values, whatever the storage.
    bool operator==(const BatchDataRow& other) const;

  private:
    struct Cell {
        // With sharedBit: an index into m_shared; else an offset into m_text.
        std::uint32_t at = 0;
        std::uint32_t size = missing;
    };
    static constexpr std::uint32_t missing = UINT32_MAX;
    static constexpr std::uint32_t sharedBit = 0x80000000U;

    std::optional<std::string_view> cell(std::size_t column) const;
    std::size_t column(std::string_view header);

    std::shared_ptr<const BatchDataColumns> m_columns;
    std::vector<Cell> m_cells;
    std::string m_text;
    struct SharedPart {
        std::shared_ptr<const std::string> owner;
        std::size_t offset = 0;
    };
    std::vector<SharedPart> m_shared;
};

// The common input table of batch work.
struct BatchDataTable {
    std::string sourceName;
    std::vector<std::string> headers;
    std::vector<BatchDataRow> rows;
    // Complete sentences about what the importer left out or could not read (rows past a
    // reader's limit, formulas without a cached value), in the order found.
    std::vector<std::string> warnings = {};

    std::int64_t rowCount() const { return static_cast<std::int64_t>(rows.size()); }

    bool operator==(const BatchDataTable&) const = default;
};

} // namespace orvane
