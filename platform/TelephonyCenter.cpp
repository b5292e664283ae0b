#include "platform/TelephonyCenter.h"

#include "platform/CallHistoryStore.h"
#include "platform/RunLoop.h"
#include "platform/SystemVersion.h"

namespace tollmeter {

TelephonyCenter& TelephonyCenter::getDefault() {
    static TelephonyCenter center;
    return center;
}

TelephonyCenter::~TelephonyCenter() = default;

bool TelephonyCenter::addObserver(const std::string& notification, Callback callback) {
    if (notification != kCTCallHistoryRecordAddNotification) {
        return false;
    }
    if (!m_watching) {
        std::string error;
        // A history, or folder, that does not exist yet is waited for.
        if (!m_watch.start(CallHistoryStore::pathFor(SystemVersion::systemVersion()), error) &&
            m_watch.descriptor() < 0) {
            return false;
        }
        m_watching = true;
        RunLoop::current().addSource(m_watch.descriptor(), [this] { onInput(); });
    }
    m_observers.push_back(std::move(callback));
    return true;
}

void TelephonyCenter::onInput() {
    // Let the rest of one write arrive before telling anybody.
    if (!m_watch.changed()) {
        return;
    }
    for (const Callback& observer : m_observers) {
        observer();
    }
}

}  // namespace tollmeter
