#include "engine/Period.h"

namespace tollmeter {

std::string Period::description() const {
    return m_start.description() + " - " + m_end.description();
}

}  // namespace tollmeter
