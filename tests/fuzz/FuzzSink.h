#pragma once

#include <cstddef>

#include "importers/CallSink.h"

namespace tollmeter::fuzz {

// Takes every call and forgets it: the fuzz targets exercise the readers,
// not the history.
class FuzzSink : public importers::CallSink {
public:
    bool take(const importers::ImportedCall& call) override {
        m_taken += call.address.size() + 1;
        return true;
    }
    void unreadable(std::string place, std::string reason) override {
        m_taken += place.size() + reason.size();
    }
    void leftOut(std::string_view kind) override { m_taken += kind.size(); }

private:
    std::size_t m_taken = 0;
};

}  // namespace tollmeter::fuzz
