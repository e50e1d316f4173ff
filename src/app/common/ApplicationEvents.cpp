/*
 * Holds the process-wide signal object and its run flag, which is stored before the signal so that
 * slots read the new value.
 */
#include "app/common/ApplicationEvents.h"

namespace orvane::app {

ApplicationEvents& ApplicationEvents::shared()
{
    static ApplicationEvents instance;
    return instance;
}

void ApplicationEvents::setBusinessRunInProgress(bool running)
{
    if (running == m_businessRunInProgress) {
        return;
    }
    m_businessRunInProgress = running;
    emit businessRunInProgressChanged(running);
}

} // namespace orvane::app
