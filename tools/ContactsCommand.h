#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// contacts add | import | list: the phone's address book.
class ContactsCommand : public Command {
public:
    std::string_view name() const override { return "contacts"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;

private:
    // The actions take the arguments without the action word and return the exit status that run()
    // passes on.
    int add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    int import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    int list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

}  // namespace tollmeter::tools
