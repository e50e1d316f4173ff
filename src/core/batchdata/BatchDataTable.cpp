#include "core/batchdata/BatchDataTable.h"

#include <algorithm>
#include <stdexcept>

namespace orvane {

BatchDataColumns::BatchDataColumns(std::vector<std::string> names) : m_names(std::move(names))
{
    if (m_names.size() >= UINT32_MAX) {
        throw std::length_error("A batch data table has too many columns.");
    }
    m_byName.resize(m_names.size());
    for (std::size_t i = 0; i < m_byName.size(); ++i) {
        m_byName[i] = static_cast<std::uint32_t>(i);
    }
    // Equal names keep their column order, so a lookup lands on the first of them.
    std::stable_sort(m_byName.begin(), m_byName.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return m_names[a] < m_names[b]; });
}

std::optional<std::size_t> BatchDataColumns::find(std::string_view name) const
{
    const auto at = std::lower_bound(
        m_byName.begin(), m_byName.end(), name,
        [this](std::uint32_t column, std::string_view key) { return m_names[column] < key; });
    if (at == m_byName.end() || m_names[*at] != name) {
        return std::nullopt;
    }
    return *at;
}

BatchDataRow::BatchDataRow(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    for (const auto& [header, held] : values) {
        set(header, held);
    }
}

BatchDataRow::BatchDataRow(const std::map<std::string, std::string>& values)
{
    std::vector<std::string> names;
    names.reserve(values.size());
    std::size_t bytes = 0;
    for (const auto& [header, held] : values) {
        names.push_back(header);
        bytes += held.size();
    }
    m_columns = std::make_shared<const BatchDataColumns>(std::move(names));
    reserve(bytes);
    std::size_t column = 0;
    for (const auto& entry : values) {
        set(column++, entry.second);
    }
}

BatchDataRow::BatchDataRow(std::shared_ptr<const BatchDataColumns> columns)
    : m_columns(std::move(columns))
{
}

std::optional<std::string_view> BatchDataRow::cell(std::size_t column) const
{
    if (column >= m_cells.size() || m_cells[column].size == missing) {
        return std::nullopt;
    }
    const Cell& held = m_cells[column];
    if ((held.at & sharedBit) != 0) {
        const SharedPart& part = m_shared[held.at & ~sharedBit];
        return std::string_view(*part.owner).substr(part.offset, held.size);
    }
    return std::string_view(m_text).substr(held.at, held.size);
}

std::optional<std::string_view> BatchDataRow::value(std::string_view header) const
{
    if (!m_columns) {
        return std::nullopt;
    }
    const auto column = m_columns->find(header);
    return column ? cell(*column) : std::nullopt;
}

std::string_view BatchDataRow::at(std::string_view header) const
{
    const auto held = value(header);
    if (!held) {
        throw std::out_of_range("The record has no value under " + std::string(header) + ".");
    }
    return *held;
}

std::string BatchDataRow::text(std::string_view header) const
{
    return std::string(value(header).value_or(std::string_view()));
}

std::size_t BatchDataRow::size() const
{
    std::size_t count = 0;
    forEach([&count](std::string_view, std::string_view) { ++count; });
    return count;
}

std::size_t BatchDataRow::column(std::string_view header)
{
    if (m_columns) {
        if (const auto found = m_columns->find(header)) {
            return *found;
        }
    }
    // A header this row's table does not have: the row gets columns of its own.
    std::vector<std::string> names = m_columns ? m_columns->names() : std::vector<std::string>();
    names.emplace_back(header);
    m_columns = std::make_shared<const BatchDataColumns>(std::move(names));
    return m_columns->size() - 1;
}

void BatchDataRow::set(std::string_view header, std::string_view value)
{
    set(column(header), value);
}

void BatchDataRow::set(std::size_t column, std::string_view value)
{
    column = m_columns->find(m_columns->names().at(column)).value_or(column);
    if (m_cells.size() < m_columns->size()) {
        m_cells.resize(m_columns->size());
    }
    Cell& held = m_cells[column];
    // A value no longer than the one it replaces reuses its bytes, so repeated sets do not grow
    // the row.
    if (held.size != missing && (held.at & sharedBit) == 0 && value.size() <= held.size) {
        std::copy(value.begin(), value.end(), m_text.begin() + held.at);
        held.size = static_cast<std::uint32_t>(value.size());
        return;
    }
    if (m_text.size() + value.size() >= sharedBit) {
        throw std::length_error("A batch data record is too large.");
    }
    held.at = static_cast<std::uint32_t>(m_text.size());
    held.size = static_cast<std::uint32_t>(value.size());
    m_text.append(value);
}

void BatchDataRow::setShared(std::size_t column, std::shared_ptr<const std::string> owner)
{
    const std::string_view whole = *owner;
    setShared(column, std::move(owner), whole);
}

void BatchDataRow::setShared(std::size_t column, std::shared_ptr<const std::string> owner,
                             std::string_view part)
{
    column = m_columns->find(m_columns->names().at(column)).value_or(column);
    if (part.size() >= missing || m_shared.size() >= sharedBit) {
        throw std::length_error("A batch data value is too large.");
    }
    if (m_cells.size() < m_columns->size()) {
        m_cells.resize(m_columns->size());
    }
    const auto offset = static_cast<std::size_t>(part.data() - owner->data());
    if (m_shared.empty() || m_shared.back().owner != owner || m_shared.back().offset != offset) {
        m_shared.push_back({std::move(owner), offset});
    }
    Cell& held = m_cells[column];
    held.at = static_cast<std::uint32_t>(m_shared.size() - 1) | sharedBit;
    held.size = static_cast<std::uint32_t>(part.size());
}

std::map<std::string, std::string> BatchDataRow::toMap() const
{
    std::map<std::string, std::string> values;
    forEach([&values](std::string_view header, std::string_view held) {
        values.emplace(header, held);
    });
    return values;
}

bool BatchDataRow::operator==(const BatchDataRow& other) const
{
    if (size() != other.size()) {
        return false;
    }
    bool same = true;
    forEach([&](std::string_view header, std::string_view held) {
        same = same && other.value(header) == held;
    });
    return same;
}

} // namespace orvane
