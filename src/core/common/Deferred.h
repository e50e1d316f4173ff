#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace orvane {

// A value of a record that is costly to work out and seldom read, worked out on first read.
// Copies share one result, worked out once whichever thread asks first; work that throws reads as
// `fallback`. A plain value reads as itself.
template <typename T> class Deferred {
  public:
    Deferred() = default;
    Deferred(T value) : m_value(std::move(value)) {}

    static Deferred later(std::function<T()> work, T fallback = T{})
    {
        Deferred made;
        made.m_pending = std::make_shared<Pending>();
        made.m_pending->work = std::move(work);
        made.m_pending->result = std::move(fallback);
        return made;
    }

    const T& value() const
    {
        if (!m_pending) {
            return m_value;
        }
        Pending& pending = *m_pending;
        std::call_once(pending.once, [&pending] {
            try {
                pending.result = pending.work();
            } catch (const std::exception&) {
                // result keeps the fallback.
            }
            // What the work held (a copy of a document's bytes, say) is not needed any more.
            pending.work = nullptr;
        });
        return pending.result;
    }

    bool operator==(const Deferred& other) const { return value() == other.value(); }
    bool operator==(const T& other) const { return value() == other; }

  private:
    struct Pending {
        std::once_flag once;
        std::function<T()> work;
        T result{};
    };
    T m_value{};
    std::shared_ptr<Pending> m_pending;
};

} // namespace orvane
