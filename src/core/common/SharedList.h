#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace orvane {

// A list made once and then only read: copies share it, so thousands of items pass between the
// GUI thread and a worker without being copied.
template <typename T> class SharedList {
  public:
    SharedList() = default;
    SharedList(std::vector<T> items)
        : m_items(std::make_shared<const std::vector<T>>(std::move(items)))
    {
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    const std::vector<T>& items() const
    {
        static const std::vector<T> none;
        return m_items ? *m_items : none;
    }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    void clear() { m_items.reset(); }

  private:
    std::shared_ptr<const std::vector<T>> m_items;
};

} // namespace orvane
