#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"

namespace tollmeter::test {

// Stand-ins for the desktop's xdg-email and xdg-mime, alone on PATH for the
// life of the object (so that no real mail program is ever started): the
// xdg-email stand-in records the arguments it was given and a copy of each
// attachment with the modes of the file and its folder, then ends with the
// chosen status (after an optional pause); the xdg-mime stand-in names a
// mailto: handler or none. XDG_RUNTIME_DIR points into the stand-ins'
// folder, so that the attachments handed over are removed with it.
class MailStandIn {
public:
    struct Options {
        bool installMailProgram = true;  // xdg-email on PATH at all
        bool mailtoHandler = true;       // xdg-mime names a handler
        int exitStatus = 0;              // what xdg-email ends with
        double pauseSeconds = 0;         // how long xdg-email runs first
    };

    MailStandIn();
    explicit MailStandIn(const Options& options);
    ~MailStandIn();
    MailStandIn(const MailStandIn&) = delete;
    MailStandIn& operator=(const MailStandIn&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    // True once xdg-email has recorded its arguments.
    bool called() const;
    std::vector<std::string> arguments() const;
    // The attachments as xdg-email found them: contents, file mode, folder
    // mode (octal texts such as "600").
    struct Attachment {
        std::string path;
        std::string contents;
        std::string mode;
        std::string folderMode;
    };
    std::vector<Attachment> attachments() const;

private:
    std::filesystem::path m_folder;
    std::unique_ptr<ScopedEnvironment> m_path;
};

}  // namespace tollmeter::test
