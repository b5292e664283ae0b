/*
 * Puts shell scripts in place of the desktop's mail tools and reads back what they were called
 * with. The constructor writes the scripts into a temporary folder and then points PATH at them,
 * so programs started afterwards find these. The mail script leaves its arguments and copies of
 * the attachments in a record folder, with the argument file appearing last. Once called() is
 * true, arguments() and attachments() can therefore be read in full.
 */
#include "tests/support/MailStandIn.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tollmeter::test {

namespace {

// A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeScript(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed first so that the whole text is on disk before the script becomes executable.
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A program of the machine by its absolute path, found before PATH is
// narrowed to the stand-ins.
std::string tool(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    // Takes the first executable match in PATH order.
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    throw std::runtime_error(std::string("test support: no ") + name + " on PATH");
}

}  // namespace

MailStandIn::MailStandIn() : MailStandIn(Options{}) {}

MailStandIn::MailStandIn(const Options& options) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmeter-mail-standin-XXXXXX").string();
    // mkdtemp creates the folder for this user alone and writes its real name over the X's in
    // `pattern`.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("test support: mkdtemp failed");
    }
    m_folder = pattern;
    const std::filesystem::path bin = m_folder / "bin";
    std::filesystem::create_directories(bin);
    const std::string out = (m_folder / "record").string();
    std::filesystem::create_directories(out);

    if (options.installMailProgram) {
        std::ostringstream script;
        // The stand-in lets go of the test's output at once, so that a test
        // run never waits for one that is still pausing.
        script << "#!/bin/sh\n"
               << "exec >/dev/null 2>&1\n"
               << "out='" << out << "'\n"
               << "n=0\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out/args.tmp\"; done\n"
               << "prev=\n"
               << "for a in \"$@\"; do\n"
               << "  if [ \"$prev\" = --attach ]; then\n"
               << "    n=$((n + 1))\n"
               << "    printf '%s' \"$a\" > \"$out/attachment$n.path\"\n"
               << "    " << tool("cp") << " \"$a\" \"$out/attachment$n\"\n"
               << "    " << tool("stat") << " -c %a \"$a\" > \"$out/attachment$n.mode\"\n"
               << "    " << tool("stat") << " -c %a \"${a%/*}\" > \"$out/attachment$n.folder\"\n"
               << "  fi\n"
               << "  prev=$a\n"
               << "done\n"
               << ": >> \"$out/args.tmp\"\n"
               << tool("mv") << " \"$out/args.tmp\" \"$out/args\"\n";
        // The pause follows the mv, so called() can be true while the program is still running.
        if (options.pauseSeconds > 0) {
            script << tool("sleep") << " " << options.pauseSeconds << "\n";
        }
        script << "exit " << options.exitStatus << "\n";
        writeScript(bin / "xdg-email", script.str());
    }
    // Answers the same whatever it is asked: one desktop entry when there is a handler, nothing
    // when there is none. Both exit with 0.
    writeScript(bin / "xdg-mime", options.mailtoHandler ? "#!/bin/sh\necho thunderbird.desktop\n"
                                                        : "#!/bin/sh\nexit 0\n");
    // The attachments' private folders are made below XDG_RUNTIME_DIR: here,
    // so that they go with the stand-ins.
    const std::filesystem::path runtime = m_folder / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Comes last because tool() above searches the PATH that this replaces.
    m_path = std::make_unique<ScopedEnvironment>(
        ScopedEnvironment::Entries{{"PATH", bin.string()}, {"XDG_RUNTIME_DIR", runtime.string()}});
}

MailStandIn::~MailStandIn() {
    // The environment object goes before the folder that its entries name.
    m_path.reset();
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_folder, ec);
}

bool MailStandIn::called() const {
    return std::filesystem::exists(m_folder / "record" / "args");
}

// Splits at the NULs, so empty arguments are kept: "a", NUL, NUL, "b", NUL gives "a", "" and "b".
// A program called without arguments gives an empty list, as does one not called yet.
std::vector<std::string> MailStandIn::arguments() const {
    const std::string raw = readFile(m_folder / "record" / "args");
    std::vector<std::string> args;
    std::string current;
    for (const char c : raw) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return args;
}

std::vector<MailStandIn::Attachment> MailStandIn::attachments() const {
    std::vector<Attachment> found;
    const std::filesystem::path record = m_folder / "record";
    // The script numbers attachments from 1 in argument order; the first missing number ends the
    // list.
    for (int n = 1; std::filesystem::exists(record / ("attachment" + std::to_string(n))); ++n) {
        const std::string base = "attachment" + std::to_string(n);
        auto trimmed = [](std::string text) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            return text;
        };
        // stat ends its line with a newline, so "600\n" becomes "600". The path and the contents
        // are taken byte for byte, as a newline there would belong to them.
        found.push_back({readFile(record / (base + ".path")), readFile(record / base),
                         trimmed(readFile(record / (base + ".mode"))),
                         trimmed(readFile(record / (base + ".folder")))});
    }
    return found;
}

}  // namespace tollmeter::test
