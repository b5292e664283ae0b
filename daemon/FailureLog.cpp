#include "daemon/FailureLog.h"

#include <utility>

#include "platform/SystemLog.h"

namespace tollmeter::tollwatch {

void FailureLog::tell(std::string failure) {
    if (failure == m_told) {
        return;
    }
    SystemLog::log(failure);
    m_told = std::move(failure);
}

}  // namespace tollmeter::tollwatch
