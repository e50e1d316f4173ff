#include "app/common/ApplicationEvents.h"

namespace orvane::app {

ApplicationEvents& ApplicationEvents::shared()
{
    static ApplicationEvents instance;
    return instance;
}

} // namespace orvane::app
