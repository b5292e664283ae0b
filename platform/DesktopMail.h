#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tollmeter {

// The phone's mail composer, stood in for by the desktop's mail client: a
// message is handed over through `xdg-email` (found on PATH), which opens the
// owner's mail program with the subject, the body and the attachments filled
// in. Main thread only.
class DesktopMail {
public:
    struct Attachment {
        std::string data;
        std::string mimeType;  // not passed on: the mail program reads the file itself
        std::string fileName;  // the file's name in the mail; only its last part counts
    };

    struct Message {
        std::vector<std::string> toRecipients;
        std::string subject;
        std::string body;
        bool bodyIsHTML = false;
        std::vector<Attachment> attachments;
    };

    // One hand-over: `xdg-email` running, and then its outcome. The
    // attachments are private copies (mode 0600) in a private temporary
    // folder (mode 0700, below $XDG_RUNTIME_DIR when there is one, named
    // "tollmeter-mail-<pid>-XXXXXX" after the process), left in place after
    // a successful hand-over, since the mail program may read them later;
    // the next hand-over of the process removes them, or the end of the
    // application (removeAttachments). A failed hand-over removes its folder
    // at once.
    class HandOver {
    public:
        enum class State { Running, Succeeded, Failed };

        ~HandOver();
        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;

        // Looks whether `xdg-email` has ended, without waiting.
        State poll();
        State state() const { return m_state; }
        // Why the hand-over failed, for a person to read; empty otherwise.
        const std::string& error() const { return m_error; }
        const std::filesystem::path& folder() const { return m_folder; }

    private:
        friend class DesktopMail;
        HandOver() = default;
        void fail(std::string error);

        pid_t m_pid = -1;
        State m_state = State::Running;
        std::string m_error;
        std::filesystem::path m_folder;
    };

    // True when `xdg-email` is installed (an executable on PATH) and the
    // desktop names a handler for mailto: links (`xdg-mime query default
    // x-scheme-handler/mailto` answers with one).
    static bool canSendMail();

    // Writes the attachments and starts `xdg-email --utf8 --subject S --body B
    // --attach FILE ...` with the recipients as its last arguments (no shell
    // takes part). Never null: a hand-over that could not start is Failed,
    // with its reason.
    static std::unique_ptr<HandOver> send(const Message& message);

    // Removes every attachment folder this process made, whatever became of
    // its hand-over: for the end of the application.
    static void removeAttachments();

    // Removes the attachment folders that ended processes of this owner left
    // behind (a crash, a kill), below $XDG_RUNTIME_DIR and in the temporary
    // folder: for the start of the application. The folders of running
    // processes stay, since their mail program may still read them.
    static void removeLeftovers();

    // The program's search of PATH: the first executable regular file of that
    // name, or an empty path.
    static std::filesystem::path findProgram(const std::string& name);
};

}  // namespace tollmeter
