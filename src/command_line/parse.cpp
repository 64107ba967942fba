#include "command_line/parse.h"

#include "command_line/usage_error.h"

namespace pulsegram {

std::optional<std::string> ParseOrTell(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return app.help();
    } catch (const CLI::CallForVersion& version) {
        return std::string(version.what()) + "\n";
    } catch (const CLI::ParseError& error) {
        throw EUsageError(error.what());
    }
    return std::nullopt;
}

}  // namespace pulsegram
